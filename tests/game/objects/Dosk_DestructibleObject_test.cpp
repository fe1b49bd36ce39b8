// Destructible objects: their records, the fire rule and the damage rules,
// death with its linked entities or a respawn, self-destruct timers, the
// impact explosion, mob slots with their level events, and the update.
#include "engine/core/Orvan_Endian.h"
#include "engine/core/Orvan_Timers.h"
#include "engine/entity/Orvan_Entity_Client.h"
#include "engine/physics/Orvan_Collision_Object.h"
#include "engine/physics/Orvan_Physics_Object.h"
#include "engine/physics/Orvan_Physics_RigidBodyInstance.h"
#include "game/core/Dosk_AI_World.h"
#include "game/frontend/Dosk_PlayerUpgrades.h"
#include "game/objects/Dosk_ServerEntity_DestructibleObject.h"
#include "tests/game/objects/GameObjectTestSupport.h"
#include "tools/ObjectChunkWriter.h"

#include <algorithm>

namespace
{
using namespace GameObjectTest;
typedef Dosk_ServerEntity_DestructibleObject D;

constexpr u32 HIT_SOUND = 0x4711;

// Notes the activations reaching it.
class Linked : public Orvan_Entity_Server
{
public:
    explicit Linked(u32 uGUID) : Orvan_Entity_Server(uGUID) { SetClassification(104); }
    bool HandleMessage(const Orvan_Message* pxMessage) override
    {
        // Message type 3 is what counts as an activation. Null is tolerated, and other types are
        // accepted without being counted.
        if (pxMessage && pxMessage->uType == 3)
            ++m_iActivations;
        return true;
    }
    int m_iActivations = 0;
};

// Objects are loaded from a chunk record, driven by messages or by Update, and judged by their
// health and settings and by two records: g_asLog, where the level's event blocks leave their
// names, and the ear, which hears what is sent to the client half. Both records keep growing, so
// tests clear them before a step whose effects they count.
class Destructible : public Fixture
{
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        // This is the time one Update adds, not a running clock: four updates at 0.25 make one
        // second in the burn test, and a single one at 5.1 runs out a self-destruct timer.
        Orvan_Timers::s_fGameTime = 0.1f;
    }
    static D* Load(u32 uGUID, const ObjectChunkWriter::Destructible& x)
    {
        LevelTest::ProcessEntity(0, uGUID, D::CLASS_ID, ObjectChunkWriter::DestructibleBuffer(x));
        // Null when the record was refused or the GUID belongs to another class, so a test can
        // assert on the result.
        return dynamic_cast<D*>(Orvan_Entity_Server::s_xList.FindLive(uGUID));
    }
    // Health 10 of 10, a hit sound.
    static ObjectChunkWriter::Destructible Crate(u32 uSettings = D::DEFAULT_SETTINGS, u32 uTask = D::TASK_DESTROY)
    {
        ObjectChunkWriter::Destructible x;
        x.xPhysics.xObject.fHealth = 10;
        // The bit that says the object takes damage travels in the record's link word.
        x.xPhysics.xObject.uLinkWord = Dosk_ServerEntity_PhysicalObject::TAKES_DAMAGE;
        x.xPhysics.fMaxHealth = 10;
        x.uHitSound = HIT_SOUND;
        x.uSettings = uSettings;
        x.uMobTask = uTask;
        return x;
    }
    static std::vector<u8> DamagePayload(float fDamage, u32 uType, u32 uAttacker = 999)
    {
        // The default attacker 999 is a GUID without an entity in these tests, so rules that look
        // at the attacker's class do not apply to it.
        Dosk_Msg_Damage x;
        x.fDamage = fDamage;
        x.uType = uType;
        x.uAttacker = uAttacker;
        std::vector<u8> a(Dosk_Msg_Damage::SIZE);
        x.Write(a.data());
        return a;
    }
    // The object with an ear for its client half.
    D* LoadHeard(u32 uGUID, const ObjectChunkWriter::Destructible& x)
    {
        D* pxObject = Load(uGUID, x);
        // Made with the object's GUID, the ear receives what is sent to the client half. It comes
        // after the load and so misses what was sent during it.
        m_pxEar = new ClientEar(uGUID);
        return pxObject;
    }
    // Needs a LoadHeard first, because m_pxEar is null until then.
    int Sounds(u32 uHash) const { return m_pxEar->Sounds(uHash); }
    // Points to the ear of the latest LoadHeard. A further call replaces it, and the sounds
    // counted then belong to the newer object.
    ClientEar* m_pxEar = nullptr;
    static D::MobAttractor Slot(const Orvan_Vector_3& xAt, u32 uMember = D::NO_MEMBER, u32 uStatus = 0)
    {
        D::MobAttractor s;
        s.xPosition = xAt;
        s.uMemberGuid = uMember;
        s.uStatus = uStatus;
        return s;
    }
};
} // namespace

TEST_F(Destructible, RecordsOfEveryVersion)
{
    // What a record of the given version should load as. The same content is handed to the writer
    // for each row; a row says which parts come through and which are filled in by the loader.
    struct Case
    {
        i32 iVersion;
        u32 uSettings;
        u32 uMobTask;
        u32 uDestructionSound, uMarker;
        float fRadius;
        u32 uSlots;
        bool bOrientationRead;
    };
    const u32 S = D::SETTING_TARGETABLE;
    const u32 DV = D::SETTING_DIES_IN_DEATH_VOLUMES;
    // The rows show slots from version 3, the mob task from 4, destruction sound and radius by 6,
    // stored slot angles from 7 and the effect marker from 8; a field that a version lacks loads
    // as 0. Settings are filled in as well: version 1 gets the defaults, rows 2 to 9 gain dying in
    // death volumes, rows 4 to 8 also the health bar, and row 13 keeps what was written.
    const std::vector<Case> axCases = {
        {1, D::DEFAULT_SETTINGS, 0, 0, 0, 0, 0, false},
        {2, S | DV, 0, 0, 0, 0, 0, false},
        {3, S | DV, 0, 0, 0, 0, 2, false},
        {4, S | DV | D::SETTING_HEALTH_BAR, 3, 0, 0, 0, 2, false},
        {6, S | DV | D::SETTING_HEALTH_BAR, 3, 0x51, 0, 2.5f, 2, false},
        {7, S | DV | D::SETTING_HEALTH_BAR, 3, 0x51, 0, 2.5f, 2, true},
        {8, S | DV | D::SETTING_HEALTH_BAR, 3, 0x51, 0x52, 2.5f, 2, true},
        {9, S | DV, 3, 0x51, 0x52, 2.5f, 2, true},
        {13, S, 3, 0x51, 0x52, 2.5f, 2, true},
    };
    // Raised after each load, so behind the loop uGUID - 1 names the version 13 object, which the
    // round trip uses.
    u32 uGUID = 7000;
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.iVersion);
        ObjectChunkWriter::Destructible x = Crate(S, 3);
        x.iVersion = c.iVersion;
        x.uDestructionSound = 0x51;
        x.uDestructionEffectMarker = 0x52;
        x.fExplosionRadius = 2.5f;
        x.xLinked = {5, 6};
        // The arrived bit is written together with another, 0x100, to tell dropping that one bit
        // from dropping the whole status.
        D::MobAttractor xFirst = Slot({1, 0, 0}, 4000, D::SLOT_ARRIVED | 0x100);
        xFirst.xOrientation = {0.25f, 0.5f, 0.75f};
        x.xSlots = {xFirst, Slot({0, -2, 0})};
        D* pxObject = Load(uGUID++, x);
        ASSERT_NE(pxObject, nullptr);
        const D::Own& o = pxObject->GetOwn();
        EXPECT_EQ(o.uSettings, c.uSettings);
        EXPECT_EQ(o.uMobTask, c.uMobTask);
        EXPECT_EQ(o.uHitSound, HIT_SOUND);
        EXPECT_EQ(o.uDestructionSound, c.uDestructionSound);
        EXPECT_EQ(o.uDestructionEffectMarker, c.uMarker);
        EXPECT_EQ(o.fExplosionRadius, c.fRadius);
        EXPECT_EQ(o.auLinked.Size(), 2u);
        ASSERT_EQ(pxObject->GetSlotCount(), c.uSlots);
        // Versions 1 and 2 load no slots, so there is nothing to index below.
        if (!c.uSlots)
            continue;
        const D::MobAttractor* s = pxObject->GetSlots();
        EXPECT_EQ(s[0].uMemberGuid, 4000u);
        // Arrival is not carried over a load: the arrived bit goes, while 0x100 survives from
        // version 12 on. The assignment to member 4000 is kept, hence one assigned and none
        // arrived.
        EXPECT_EQ(s[0].uStatus, c.iVersion >= 12 ? 0x100u : 0u) << "no member has arrived after loading";
        EXPECT_EQ(pxObject->GetAssignedCount(), 1u);
        EXPECT_EQ(pxObject->GetArrivedCount(), 0u);
        // From version 7 the stored angle is kept. Before that it is worked out from the slot's
        // place: the slot at +x looks back along -x, which is 2 pi - pi / 2, about 4.712, so the
        // result is given as a positive angle.
        if (c.bOrientationRead)
            EXPECT_EQ(s[0].xOrientation.y, 0.5f);
        else
        {
            // Facing the object: from +x, and straight above it.
            EXPECT_NEAR(s[0].xOrientation.y, 6.2831855f - 1.5707964f, 1e-6f);
            // This slot has no horizontal offset from the object and so no direction to face
            // along. The angle about y comes out as pi / 2, and x stays 0 instead of tilting
            // toward the object.
            EXPECT_NEAR(s[1].xOrientation.y, 1.5707964f, 1e-6f);
            EXPECT_EQ(s[1].xOrientation.x, 0.0f);
        }
    }
    EXPECT_TRUE(D(7050).TakesDamage()) << "a new object takes damage";
    // The newest round-trips byte for byte.
    D* pxObject = dynamic_cast<D*>(Orvan_Entity_Server::s_xList.FindLive(uGUID - 1));
    D* pxCopy = new D(7100);
    // Comparing the saved bytes covers the whole record, including fields that have no getter.
    EXPECT_EQ(Restored(*pxObject, *pxCopy), Saved(*pxObject));
    // A slot count beyond the record makes nothing.
    ObjectChunkWriter::Destructible x = Crate();
    x.xSlots = {Slot({1, 0, 0})};
    std::vector<u8> xBytes = ObjectChunkWriter::DestructibleBuffer(x);
    // One byte short: the count promises a slot whose data is cut off. The load is refused as a
    // whole instead of leaving a half-read object.
    xBytes.resize(xBytes.size() - 1);
    LevelTest::ProcessEntity(0, 7200, D::CLASS_ID, xBytes);
    EXPECT_EQ(Orvan_Entity_Server::s_xList.FindLive(7200), nullptr);
}

TEST_F(Destructible, FireRule)
{
    // The rule goes by the attacker's classification, so a plain NPC given that class is enough.
    NPC* pxGorgan = new NPC(3000);
    pxGorgan->SetClassification(D::CLASS_GORGAN);
    NPC* pxBevvy = new NPC(3001);
    pxBevvy->SetClassification(D::CLASS_BEVVY);
    struct Case
    {
        const char* pszName;
        u32 uImmunity;
        u32 uType;
        u32 uAttacker;
        bool bBurning;
        float fHealth;
    };
    // Type 10 is the fire, and the immunity mask has one bit per type, so 1 << 10 covers it. An
    // immune object takes the ordinary path, where it loses no health yet still sounds its hit.
    // The Gorgan's fire costs 4 of 10 and leaves 6, just like type 9. Being set on fire costs no
    // health at the moment of the hit.
    const std::vector<Case> axCases = {
        {"fire sets it burning", 0, 10, 999, true, 10},
        {"immune to fire: ordinary damage", 1u << 10, 10, 999, false, 10},
        {"the Gorgan's fire is ordinary damage", 0, 10, 3000, false, 6},
        {"the Bevvy burns at its own rate", 0, 10, 3001, true, 10},
        {"other types are ordinary damage", 0, 9, 999, false, 6},
    };
    u32 uGUID = 7000;
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.pszName);
        D* pxObject = LoadHeard(uGUID++, Crate());
        ASSERT_NE(pxObject, nullptr);
        pxObject->SetDamageImmunityMask(c.uImmunity);
        // Whatever the ear heard before the hit must not be counted with it.
        m_pxEar->m_axHeard.clear();
        EXPECT_TRUE(Deliver(*pxObject, Dosk_Msg_Damage::TYPE, DamagePayload(4, c.uType, c.uAttacker)));
        EXPECT_EQ((pxObject->GetSettings() & D::SETTING_BURNING) != 0, c.bBurning);
        EXPECT_EQ(pxObject->GetHealth(), c.fHealth);
        EXPECT_EQ(Sounds(HIT_SOUND), c.bBurning ? 0 : 1) << "no hit sound for the hit that sets it burning";
        if (c.bBurning)
        {
            // The burn damage has nothing to do with the 4 of the hit. Both burning rows give 20;
            // the next test uses a rate of 7 to show that a Bevvy's figure comes from the
            // attacker.
            EXPECT_EQ(pxObject->GetBurnDamage(), 20.0f);
        }
    }
    // A burning object keeps its first burn damage; ticks once a second, silently.
    D* pxObject = LoadHeard(7100, Crate());
    Deliver(*pxObject, Dosk_Msg_Damage::TYPE, DamagePayload(4, 10));
    // With 10 health the first tick of 20 would be the end of the object; 100 leaves room to see
    // it.
    pxObject->SetMaxHealth(100);
    pxObject->SetHealth(100);
    // Further fire on a burning object is accepted but changes nothing: the rate stays, and the
    // health is still 100 after the updates below.
    EXPECT_TRUE(Deliver(*pxObject, Dosk_Msg_Damage::TYPE, DamagePayload(4, 10, 3001)));
    EXPECT_EQ(pxObject->GetBurnDamage(), 20.0f);
    m_pxEar->m_axHeard.clear();
    // 0.25 is exact in binary, so four steps add up to exactly 1.0. The tick needs more than that,
    // so it falls in the fifth update and leaves 100 - 20 = 80.
    Orvan_Timers::s_fGameTime = 0.25f;
    for (int i = 0; i < 4; ++i)
        pxObject->Update();
    EXPECT_EQ(pxObject->GetHealth(), 100.0f) << "1.0 s is not past the second";
    pxObject->Update();
    EXPECT_EQ(pxObject->GetHealth(), 80.0f);
    EXPECT_EQ(Sounds(HIT_SOUND), 0);
}

TEST_F(Destructible, BevvyAimingAtAnActorIsSwallowed)
{
    class Bevvy : public NPC
    {
    public:
        // The first two bases are virtual, so the most derived class has to construct them itself;
        // whatever NPC's constructor names for them is not used.
        explicit Bevvy(u32 uGUID) : Orvan_Entity_Server(uGUID), Orvan_ServerEntity_PhysicalObject(uGUID, 0), NPC(uGUID)
        {
            SetClassification(D::CLASS_BEVVY);
        }
        bool IsTargettingAnActor() const override { return m_bAiming; }
        // Differs from the 20 seen in the fire rule test, so the check at the end can tell whose
        // rate was taken.
        float GetFireDamageRate() const override { return 7.0f; }
        bool m_bAiming = true;
    };
    Bevvy* pxBevvy = new Bevvy(3001);
    D* pxObject = Load(7000, Crate());
    // The answer is true although nothing happens: the message counts as handled, and neither fire
    // nor ordinary damage follows.
    EXPECT_TRUE(Deliver(*pxObject, Dosk_Msg_Damage::TYPE, DamagePayload(4, 10, 3001)));
    EXPECT_FALSE(pxObject->GetSettings() & D::SETTING_BURNING);
    EXPECT_EQ(pxObject->GetHealth(), 10.0f);
    pxBevvy->m_bAiming = false;
    EXPECT_TRUE(Deliver(*pxObject, Dosk_Msg_Damage::TYPE, DamagePayload(4, 10, 3001)));
    EXPECT_EQ(pxObject->GetBurnDamage(), 7.0f);
}

TEST_F(Destructible, BuildByDamageAndOneBlow)
{
    // Mob task 3: damage fills the health up to the maximum, ends burning
    // and targetability; no events.
    LoadBlocks(1);
    ObjectChunkWriter::Destructible x = Crate(D::DEFAULT_SETTINGS | D::SETTING_TARGETABLE, D::TASK_BUILD_BY_DAMAGE);
    x.xPhysics.xObject.fHealth = 2;
    // Event 10000 would run block 0 on a hit, as it does for the second object below. Here the log
    // has to stay empty.
    x.xPhysics.xObject.xEvents = {{10000, 0}};
    D* pxBuilt = LoadHeard(7000, x);
    ASSERT_NE(pxBuilt, nullptr);
    // Fire sets an object under construction burning as well, but adds no health: it is still at
    // 2, which the 2 + 5 = 7 below confirms.
    Deliver(*pxBuilt, Dosk_Msg_Damage::TYPE, DamagePayload(1, 10));
    ASSERT_TRUE(pxBuilt->GetSettings() & D::SETTING_BURNING);
    EXPECT_TRUE(pxBuilt->GetIsTargetable());
    m_pxEar->m_axHeard.clear();
    Deliver(*pxBuilt, Dosk_Msg_Damage::TYPE, DamagePayload(5, 9));
    EXPECT_EQ(pxBuilt->GetHealth(), 7.0f);
    // 7 + 5 would be 12, but health stops at the maximum of 10. Reaching it completes the
    // building, and burning and targetability both end.
    Deliver(*pxBuilt, Dosk_Msg_Damage::TYPE, DamagePayload(5, 9));
    EXPECT_EQ(pxBuilt->GetHealth(), 10.0f);
    EXPECT_FALSE(pxBuilt->GetSettings() & D::SETTING_BURNING);
    EXPECT_FALSE(pxBuilt->GetIsTargetable());
    EXPECT_TRUE(g_asLog.empty()) << "no level events";
    EXPECT_EQ(Sounds(HIT_SOUND), 2);
    // One blow: 5 of 10 changes nothing but still fires event 10000; 10 destroys.
    ObjectChunkWriter::Destructible y = Crate(D::DEFAULT_SETTINGS | D::SETTING_ONE_BLOW);
    y.xPhysics.xObject.xEvents = {{10000, 0}};
    D* pxOneBlow = Load(7001, y);
    ASSERT_NE(pxOneBlow, nullptr);
    g_asLog.clear();
    // A blow is measured against the health of 10. One of 5 falls short and leaves no partial
    // damage behind, so the object still stands at 10 when the next blow comes.
    Deliver(*pxOneBlow, Dosk_Msg_Damage::TYPE, DamagePayload(5, 9));
    EXPECT_EQ(pxOneBlow->GetHealth(), 10.0f);
    EXPECT_EQ(g_asLog, std::vector<std::string>{"block 0"});
    Deliver(*pxOneBlow, Dosk_Msg_Damage::TYPE, DamagePayload(10, 9));
    EXPECT_TRUE(pxOneBlow->IsDestroyed());
}

TEST_F(Destructible, DeathActivatesLinkedEntitiesOrRespawns)
{
    Linked* pxFirst = new Linked(5001);
    Linked* pxSecond = new Linked(5002);
    ObjectChunkWriter::Destructible x = Crate(D::DEFAULT_SETTINGS | D::SETTING_RESPAWN);
    // 5003 names no entity: a link to nothing is passed over and does not keep the other two from
    // being activated.
    x.xLinked = {5001, 5002, 5003};
    x.uDestructionSound = 0x5151;
    x.xPhysics.xObject.xEvents = {{3, 0}};
    LoadBlocks(1);
    D* pxObject = LoadHeard(7000, x);
    ASSERT_NE(pxObject, nullptr);
    m_pxEar->m_axHeard.clear();
    for (int i = 0; i < 2; ++i)
    {
        // 20 against 10 is a death in both rounds. Respawning restores the health without
        // destroying the object, so the second round goes through activation, event and sound once
        // more.
        Deliver(*pxObject, Dosk_Msg_Damage::TYPE, DamagePayload(20, 9));
        EXPECT_FALSE(pxObject->IsDestroyed());
        EXPECT_EQ(pxObject->GetHealth(), 10.0f) << "back at full health";
    }
    EXPECT_EQ(pxFirst->m_iActivations, 2);
    EXPECT_EQ(pxSecond->m_iActivations, 2);
    EXPECT_EQ(std::count(g_asLog.begin(), g_asLog.end(), "block 0"), 2) << "event 3 every time";
    EXPECT_EQ(Sounds(0x5151), 2);
    // Without the respawn setting: destroyed.
    D* pxOther = Load(7001, Crate());
    // Message 2 ends the object without a damage payload.
    EXPECT_TRUE(Deliver(*pxOther, 2));
    EXPECT_TRUE(pxOther->IsDestroyed());
}

TEST_F(Destructible, SelfDestructKeepsAtMostSixTimers)
{
    std::vector<D*> apxObjects;
    for (u32 i = 0; i < 7; ++i)
    {
        D* pxObject = Load(7000 + i, Crate(D::DEFAULT_SETTINGS | D::SETTING_SELF_DESTRUCT));
        ASSERT_NE(pxObject, nullptr);
        // Asserted here because the loop below sets velocities through this pointer.
        ASSERT_NE(pxObject->GetPhysicsObject(), nullptr);
        apxObjects.push_back(pxObject);
    }
    // Still: nothing starts.
    apxObjects[0]->Update();
    EXPECT_EQ(D::s_uNumSelfDestructTiming, 0u);
    // Movement starts an object's timer. The seventh start would make seven, so the object whose
    // timer has run longest is destroyed and the count stays at 6. The limit is checked after each
    // update, not just at the end.
    for (D* pxObject : apxObjects)
    {
        pxObject->GetPhysicsObject()->SetLinVelocity({1, 0, 0});
        pxObject->Update();
        EXPECT_LE(D::s_uNumSelfDestructTiming, 6u);
    }
    EXPECT_TRUE(apxObjects[0]->IsDestroyed()) << "the longest-running went";
    for (u32 i = 1; i < 7; ++i)
        EXPECT_FALSE(apxObjects[i]->IsDestroyed());
    EXPECT_EQ(D::s_uNumSelfDestructTiming, 6u);
    // Past 5 s the object goes.
    Orvan_Timers::s_fGameTime = 5.1f;
    apxObjects[1]->GetPhysicsObject()->SetLinVelocity({1, 0, 0});
    // A single update of 5.1 s carries the timer past its limit in one step.
    apxObjects[1]->Update();
    EXPECT_TRUE(apxObjects[1]->IsDestroyed());
    // A destroyed object gives its place among the timers back. The count is shared by the whole
    // class, so a place that was kept would leave fewer for the others.
    EXPECT_EQ(D::s_uNumSelfDestructTiming, 5u);
}

TEST_F(Destructible, ImpactExplosionOnAFloorLikeContact)
{
    D* pxObject = Load(7000, Crate(D::DEFAULT_SETTINGS | D::SETTING_EXPLODE_ON_IMPACT));
    ASSERT_NE(pxObject, nullptr);
    Orvan_Physics_RigidBodyInstance* pxBody = pxObject->GetPhysicsObject()->GetBody();
    // The contacts are put straight into the body's reports, so the test needs no physics step.
    ASSERT_NE(pxBody, nullptr);
    // As the hand power does when it takes the object.
    pxObject->GetPhysicsObject()->SetReportEnvironmentCollisions(true);
    // A wall does not set it off.
    pxBody->AddEnvironmentCollisionReport(1, Orvan_AVector3(1, 0, 0));
    // A normal of (1, 0, 0) has no part along y. The object stays whole and keeps its setting, so
    // a later contact can still set it off.
    pxObject->Update();
    EXPECT_FALSE(pxObject->IsDestroyed());
    EXPECT_TRUE(pxObject->GetSettings() & D::SETTING_EXPLODE_ON_IMPACT);
    // A floor (its normal up, -y) does.
    pxBody->AddEnvironmentCollisionReport(2, Orvan_AVector3(0, -0.8f, 0.6f));
    // The floor need not be level: -0.8 in y is a slope of about 37 degrees and still counts.
    pxObject->Update();
    EXPECT_TRUE(pxObject->IsDestroyed());
}

TEST_F(Destructible, MobSlotsAndTheirEvents)
{
    LoadBlocks(12);
    ObjectChunkWriter::Destructible x = Crate();
    // Slot 0 lies at z 5, slot 1 at x 5 and slot 2 at x -5, each 5 units from the object at the
    // origin.
    x.xSlots = {Slot({0, 0, 5}), Slot({5, 0, 0}), Slot({-5, 0, 0})};
    // Events: arrived 0 and 1, assigned 0, 1, 2 and a second assigned-2 pair.
    x.xPhysics.xObject.xEvents = {{10124, 0}, {10125, 1}, {10136, 2}, {10137, 3}, {10138, 4}, {10138, 5}};
    D* pxObject = Load(7000, x);
    ASSERT_NE(pxObject, nullptr);
    // Events are numbered by count: 10124 plus the arrived and 10136 plus the assigned. Both
    // counts start at 0 and have not been announced yet, so 10124 and 10136 run blocks 0 and 2.
    pxObject->Update();
    EXPECT_EQ(g_asLog, (std::vector<std::string>{"block 0", "block 2"})) << "the first update announces";
    g_asLog.clear();
    const Orvan_Collision_Box xBox(-0.5f, 0.5f, -0.5f, 0.5f, -0.5f, 0.5f);
    NPC* pxNear = new NPC(3000);
    pxNear->GiveBody(xBox, ORVAN_PHYSICS_OBJECT_TYPE_EXTERNALLY_CONTROLLED);
    pxNear->SetPosition({4, 0, 0});
    NPC* pxFar = new NPC(3001);
    pxFar->GiveBody(xBox, ORVAN_PHYSICS_OBJECT_TYPE_EXTERNALLY_CONTROLLED);
    // 3000 at x 4 is 1 away from slot 1 and takes it. 3001, never moved from the origin, then
    // finds slots 0 and 2 both 5 away and gets the lower index. 999 and 4242 have no entity and
    // take no slot, so the third stays free.
    pxObject->AddMobMember(3000);
    pxObject->AddMobMember(3001);
    pxObject->AddMobMember(999);
    pxObject->AddMobMember(4242);
    ASSERT_NE(pxObject->GetMyAttractorPosition(3000), nullptr);
    EXPECT_EQ(pxObject->GetMyAttractorPosition(3000)->x, 5.0f) << "the nearest free slot";
    EXPECT_EQ(pxObject->GetMyAttractorPosition(3001)->z, 5.0f) << "ties keep the lower index";
    EXPECT_EQ(pxObject->GetMyAttractorPosition(4242), nullptr);
    // Counts are compared at the update, not at each join. Going from 0 to 2 at once runs 10138
    // and skips 10137, and of the two pairs for 10138 the first, block 4, is used. Nobody has
    // arrived, so 10124 is not repeated.
    pxObject->Update();
    EXPECT_EQ(g_asLog, std::vector<std::string>{"block 4"}) << "only the new count, first pair only";
    g_asLog.clear();
    EXPECT_TRUE(pxObject->UpdateMobMemberStatus(3001, true));
    EXPECT_FALSE(pxObject->UpdateMobMemberStatus(4242, true));
    EXPECT_EQ(pxObject->GetArrivedCount(), 1u);
    // One arrival makes 10124 + 1 = 10125, block 1. The assigned count is still 2 and is not
    // announced again.
    pxObject->Update();
    EXPECT_EQ(g_asLog, std::vector<std::string>{"block 1"});
    // The slots travel with the object.
    pxObject->SetPosition({0, 0, 1});
    // Slot positions are kept in world space and carried along by the update: z 5 becomes 6 as the
    // object moves by 1.
    pxObject->Update();
    EXPECT_EQ(pxObject->GetMyAttractorPosition(3001)->z, 6.0f);
    // Removing and recalling.
    EXPECT_TRUE(pxObject->RemoveMobMember(3000));
    // The member's slot is already free, so a second removal answers false and the assigned count
    // does not fall twice.
    EXPECT_FALSE(pxObject->RemoveMobMember(3000));
    EXPECT_EQ(pxObject->GetAssignedCount(), 1u);
    // A recall frees the slot 3001 still holds, clears the arrivals and leaves SETTING_RECALLED as
    // its mark.
    pxObject->RecallMobMembers();
    EXPECT_EQ(pxObject->GetMyAttractorPosition(3001), nullptr);
    EXPECT_EQ(pxObject->GetArrivedCount(), 0u);
    EXPECT_TRUE(pxObject->GetSettings() & D::SETTING_RECALLED);
}

TEST_F(Destructible, ClientUpdate)
{
    ObjectChunkWriter::Destructible x =
        Crate(D::DEFAULT_SETTINGS | D::SETTING_TARGETABLE | D::SETTING_HEALTH_BAR | D::SETTING_SHOWN_WHILE_HIDDEN, 2);
    D* pxObject = LoadHeard(7000, x);
    ASSERT_NE(pxObject, nullptr);
    // Cleared so that the update is the one message heard and sits at index 0.
    m_pxEar->m_axHeard.clear();
    pxObject->MakeClientUpdateMessage();
    ASSERT_EQ(m_pxEar->m_axHeard.size(), 1u);
    const std::vector<u8>& a = m_pxEar->m_axHeard[0].second;
    ASSERT_EQ(a.size(), D::UPDATE_SIZE);
    const u8* p = a.data();
    // These offsets are the layout in which the two halves exchange the update, with numbers in
    // big-endian order. The 2 at byte 84 is the mob task given to Crate. Moving a field fails here
    // even when sender and receiver are changed together.
    EXPECT_EQ(p[80], 1);
    EXPECT_EQ(Orvan_BE_ReadU32(p + 84), 2u);
    EXPECT_EQ(Orvan_BE_ReadF32(p + 88), 10.0f);
    EXPECT_EQ(p[92], 0);
    EXPECT_EQ(p[93], 1);
    EXPECT_EQ(p[94], 1);
}

TEST_F(Destructible, TheAIReachesItsMobSlotsThroughTheGamesWorld)
{
    ObjectChunkWriter::Destructible x = Crate(D::DEFAULT_SETTINGS, D::TASK_BUILD);
    x.xPhysics.xObject.xPosition = {3, 0, 4};
    x.xSlots = {Slot({1, 0, 0})};
    D* pxObject = Load(7000, x);
    ASSERT_NE(pxObject, nullptr);
    // The AI knows the object by GUID alone. Queries fill a structure passed in and answer false
    // when the GUID fits no object.
    const Dosk_AI_World& rxWorld = Dosk_AI_World::Get();
    Rulk_Project_MobObject o;
    EXPECT_FALSE(rxWorld.FindMobObject(7001, o));
    ASSERT_TRUE(rxWorld.FindMobObject(7000, o));
    // The action kind handed to the AI is the mob task from the record.
    EXPECT_EQ(o.uActionKind, D::TASK_BUILD);
    EXPECT_EQ(o.fHealth, 10.0f);
    EXPECT_EQ(o.fFullHealth, 10.0f);
    EXPECT_EQ(o.afPosition[0], 3.0f);
    EXPECT_EQ(o.afPosition[2], 4.0f);
    EXPECT_FALSE(o.bWaitOver);
    float afAt[3], afFacing[3];
    // A slot is asked for by object and member together, because it belongs to one member; before
    // joining there is none to give.
    EXPECT_FALSE(rxWorld.GetMobSlot(7000, 4000, afAt, afFacing)) << "no slot before joining";
    NPC* pxMember = new NPC(4000);
    pxMember->GiveBody(Orvan_Collision_Box(-0.5f, 0.5f, -0.5f, 0.5f, -0.5f, 0.5f),
                       ORVAN_PHYSICS_OBJECT_TYPE_EXTERNALLY_CONTROLLED);
    // The member has a body and a place by now, from which the nearest free slot is chosen.
    rxWorld.AddMobMember(7000, 4000);
    ASSERT_TRUE(rxWorld.GetMobSlot(7000, 4000, afAt, afFacing));
    const Orvan_Vector_3* pxSlot = pxObject->GetMyAttractorPosition(4000);
    ASSERT_NE(pxSlot, nullptr);
    // Compared with the object's own answer instead of a written-out position, so the check is
    // that both ways lead to the same slot.
    EXPECT_EQ(afAt[0], pxSlot->x);
    EXPECT_EQ(afAt[2], pxSlot->z);
    rxWorld.UpdateMobMemberStatus(7000, 4000, true);
    EXPECT_EQ(pxObject->GetArrivedCount(), 1u);
    // Leaving frees the slot, so the pointer fetched above no longer speaks for this member and
    // the query fails again.
    rxWorld.RemoveMobMember(7000, 4000);
    EXPECT_FALSE(rxWorld.GetMobSlot(7000, 4000, afAt, afFacing));
    // Recalling the members ends a wait at the object.
    pxObject->RecallMobMembers();
    ASSERT_TRUE(rxWorld.FindMobObject(7000, o));
    EXPECT_TRUE(o.bWaitOver);
    // The level is kept outside the objects of this test, so it is set to 1 again at the end; a
    // leftover 2 would reach whatever runs next.
    Dosk_PlayerUpgrades::SetTruneMobLevel(2);
    EXPECT_EQ(rxWorld.GetMobLevel(), 2u);
    Dosk_PlayerUpgrades::SetTruneMobLevel(1);
}
