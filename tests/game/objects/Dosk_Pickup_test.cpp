// Pickups: their records, who may take them and from where, what taking
// them does, the arc spawn, respawning, the limited power orbs, the update
// and the client's use animation.
#include "engine/animation/Orvan_Animation.h"
#include "engine/animation/Orvan_AnimationAttachment_PFX.h"
#include "engine/core/Orvan_Endian.h"
#include "engine/core/Orvan_Timers.h"
#include "engine/entity/Orvan_Entity_Client.h"
#include "engine/entity/Orvan_Entity_System.h"
#include "engine/physics/Orvan_Collision_Object.h"
#include "game/characters/Dosk_ServerEntity_Dorb.h"
#include "game/characters/Dosk_ServerEntity_Pimm.h"
#include "game/core/Dosk_Settings.h"
#include "game/frontend/Dosk_PlayerProfile.h"
#include "game/objects/Dosk_ClientEntity_PickupObject.h"
#include "game/objects/Dosk_ServerEntity_DestructibleObject.h"
#include "game/objects/Dosk_ServerEntity_PickupObject.h"
#include "tests/engine/particles/PfxTestSupport.h"
#include "tests/game/objects/GameObjectTestSupport.h"
#include "tools/ObjectChunkWriter.h"

namespace
{
using namespace GameObjectTest;
typedef Dosk_ServerEntity_PickupObject P;

// It is passed by address to the bodies below, so it has to outlive every actor that uses it; at
// namespace scope it does. Half a unit on each side makes it a cube of side 1.
const Orvan_Collision_Box UNIT_BOX(-0.5f, 0.5f, -0.5f, 0.5f, -0.5f, 0.5f);

// A character of the given class standing at a place.
class Taker : public PlainActor
{
public:
    // The entity and physical object classes are virtual bases, so the most derived class has to
    // construct them itself. The GUID is therefore handed to all three, and initialisers further
    // down the hierarchy do not count. The same pattern recurs in the actors below.
    Taker(u32 uGUID, u16 uClass) : Orvan_Entity_Server(uGUID), Orvan_ServerEntity_PhysicalObject(uGUID, 0), PlainActor(uGUID)
    {
        SetClassification(uClass);
        // The body goes in first because the next line reaches through m_pxPhysicsObject to attach
        // the collision box.
        SetPhysicsObject(Orvan_Physics_Object::Create(ORVAN_PHYSICS_OBJECT_TYPE_EXTERNALLY_CONTROLLED));
        m_pxPhysicsObject->SetCollisionObject(&UNIT_BOX);
    }
};
class PlainPimm : public Dosk_ServerEntity_Pimm
{
public:
    explicit PlainPimm(u32 uGUID)
        : Orvan_Entity_Server(uGUID), Orvan_ServerEntity_PhysicalObject(uGUID, 0), Dosk_ServerEntity_Pimm(uGUID)
    {
        // Assigns rather than ors, so an active state is the only flag the actor starts with,
        // whatever the base constructor left there.
        m_uStateFlags = STATE_ACTIVE;
    }
};
class Pimm : public Logged<PlainPimm>
{
public:
    explicit Pimm(u32 uGUID)
        : Orvan_Entity_Server(uGUID), Orvan_ServerEntity_PhysicalObject(uGUID, 0), Logged<PlainPimm>(uGUID)
    {
        // Runs after the whole PlainPimm part is built, so the actor is already active when it
        // gets its body.
        GiveBody(UNIT_BOX, ORVAN_PHYSICS_OBJECT_TYPE_EXTERNALLY_CONTROLLED);
    }
};
// An active actor with a body that also exposes its dialogue members, so that a test can tell
// which line was asked for last and how many requests there were.
class Dorb : public Dosk_ServerEntity_Dorb
{
public:
    explicit Dorb(u32 uGUID)
        : Orvan_Entity_Server(uGUID), Orvan_ServerEntity_PhysicalObject(uGUID, 0), Dosk_ServerEntity_Dorb(uGUID)
    {
        m_uStateFlags = STATE_ACTIVE;
        SetPhysicsObject(Orvan_Physics_Object::Create(ORVAN_PHYSICS_OBJECT_TYPE_EXTERNALLY_CONTROLLED));
        m_pxPhysicsObject->SetCollisionObject(&UNIT_BOX);
    }
    int LastLine() const { return m_iLastDialogueAction; }
    u32 Lines() const { return m_uDialogueRequests; }
};

class Pickup : public Fixture
{
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        // Serves as the length of one update. The arc and hide delay tests count their Update
        // calls from it: four updates are 0.4 of a second.
        Orvan_Timers::s_fGameTime = 0.1f;
        // The list is static and outlives a single test. Orbs left in it by an earlier test would
        // count towards the limit of twelve and shift the front entry.
        P::s_xLimitedPickups.clear();
    }
    // Sends a record through the same path as level data and looks the result up by GUID. It gives
    // null if no entity was made or if the one found is not a pickup, so callers assert on it
    // before use.
    static P* Load(u32 uGUID, const ObjectChunkWriter::Pickup& x)
    {
        LevelTest::ProcessEntity(0, uGUID, P::CLASS_ID, ObjectChunkWriter::PickupBuffer(x));
        return dynamic_cast<P*>(Orvan_Entity_Server::s_xList.FindLive(uGUID));
    }
    static ObjectChunkWriter::Pickup Item(u32 uType, const Orvan_Vector_3& xAt = {0, 0, 0}, bool bActive = true)
    {
        ObjectChunkWriter::Pickup x;
        // Whether the pickup is active is a flag of the usable part of the record. The arc and
        // respawn bits live in the tail's own flags, so a test can set those without touching this
        // one.
        x.xUsable.uUsableFlags = bActive ? P::FLAG_ACTIVE : 0;
        x.xTail.uType = uType;
        x.xTail.xPosition = xAt;
        x.xTail.fUseRadius = 1.0f;
        return x;
    }
};
} // namespace

// Loads the same contents under six version numbers and checks which fields are read. Version 5
// takes the type but no position, 6 places the pickup at the arc's end, and 7 and 8 use the stored
// position. Versions 4 and 9 keep the defaults, so a number past the newest one is not read as if
// it were the newest.
TEST_F(Pickup, RecordsOfEveryVersion)
{
    struct Case
    {
        i32 iVersion;
        u32 uType;
        Orvan_Vector_3 xPosition;
    };
    // The tail holds type 7 at (1, 2, 3) with its arc ending at (4, 5, 6).
    const std::vector<Case> axCases = {{4, 0, {0, 0, 0}}, {5, 7, {0, 0, 0}}, {6, 7, {4, 5, 6}},
                                       {7, 7, {1, 2, 3}}, {8, 7, {1, 2, 3}}, {9, 0, {0, 0, 0}}};
    u32 uGUID = 8000;
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.iVersion);
        ObjectChunkWriter::Pickup x = Item(7, {1, 2, 3});
        x.iVersion = c.iVersion;
        x.xTail.xArcEnd = {4, 5, 6};
        P* pxPickup = Load(uGUID++, x);
        ASSERT_NE(pxPickup, nullptr);
        EXPECT_EQ(pxPickup->GetTail().uType, c.uType);
        EXPECT_EQ(pxPickup->GetPosition().x, c.xPosition.x);
        EXPECT_EQ(pxPickup->GetPosition().z, c.xPosition.z);
        EXPECT_EQ(pxPickup->GetPhysicsObject(), nullptr) << "a pickup has no body";
        EXPECT_TRUE(pxPickup->GetAutoUse());
        // The length has a floor because progress advances by speed times time over length; a
        // start and end at the same point would otherwise divide by zero.
        EXPECT_GE(pxPickup->GetTail().fArcLength, 0.01f);
    }
    // The newest round-trips byte for byte.
    P* pxPickup = dynamic_cast<P*>(Orvan_Entity_Server::s_xList.FindLive(8004));
    P* pxCopy = new P(8100);
    EXPECT_EQ(Restored(*pxPickup, *pxCopy), Saved(*pxPickup));
    // Cut short: nothing is made.
    std::vector<u8> xShort = ObjectChunkWriter::PickupBuffer(Item(0));
    // One missing byte is enough for the record to be refused as a whole. The bytes go to
    // ProcessEntity directly because Load takes a record and does its own writing.
    xShort.pop_back();
    LevelTest::ProcessEntity(0, 8200, P::CLASS_ID, xShort);
    EXPECT_EQ(Orvan_Entity_Server::s_xList.FindLive(8200), nullptr);
    // A collected collectable loads inactive and ignores activation.
    Dosk_Settings::s_axPlayerProfile[0] = Dosk_PlayerProfile();
    Dosk_Settings::s_axPlayerProfile[0].SetDorbCollected(3, false);
    ObjectChunkWriter::Pickup xCollected = Item(DOSK_PICKUP_COLLECTABLE_DORB);
    // For a collectable the amount is the index looked up in the profile, here the 3 marked as
    // collected above.
    xCollected.xTail.iAmount = 3;
    P* pxCollected = Load(8300, xCollected);
    ASSERT_NE(pxCollected, nullptr);
    EXPECT_FALSE(pxCollected->IsActive());
    Deliver(*pxCollected, 3);
    EXPECT_FALSE(pxCollected->IsActive());
    // The profile is static, so it is put back for the tests that follow.
    Dosk_Settings::s_axPlayerProfile[0] = Dosk_PlayerProfile();
}

TEST_F(Pickup, WhoMayTakeIt)
{
    Taker* pxNPC = new Taker(3000, 0x8003);
    Pimm* pxPimm = new Pimm(2000);
    Dorb* pxDorb = new Dorb(2001);
    Taker* pxYela = new Taker(2002, 0x800B);
    Taker* pxWibb = new Taker(2003, 0x800C);
    struct Case
    {
        u32 uType;
        const Dosk_ServerEntity_Actor* pxActor;
        bool bCan;
        u32 uReason;
    };
    // A refusal's reason goes with what the pickup is, not with who asks: 1 for types 5 and 19,
    // which the Pimm takes, 2 for types 1 and 20, which the Dorb takes, 3 for type 21 and 5 for
    // type 22. Some refusals stay silent and leave 0, such as type 0 for the Pimm, so a 0 does not
    // mean the pickup may be taken.
    const std::vector<Case> axCases = {
        {0, pxDorb, true, 0},    {0, pxNPC, true, 0},      {0, pxPimm, false, 0},    {1, pxDorb, true, 0},
        {1, pxPimm, false, 2},   {2, pxDorb, true, 0},     {2, pxYela, false, 0},    {5, pxPimm, true, 0},
        {5, pxDorb, false, 1},   {16, pxPimm, false, 0},   {19, pxPimm, true, 0},    {19, pxDorb, false, 1},
        {20, pxDorb, true, 0},   {20, pxPimm, false, 2},   {21, pxYela, true, 0},    {21, pxPimm, false, 3},
        {22, pxWibb, true, 0},   {22, pxYela, false, 5},   {23, pxPimm, true, 0},    {23, pxNPC, false, 0},
        {24, pxPimm, true, 0},   {24, pxNPC, false, 0},    {26, pxPimm, false, 0},
    };
    pxPimm->SetMaxHealth(100);
    u32 uGUID = 8000;
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(::testing::Message() << "type " << c.uType << " for " << c.pxActor->GetGUID());
        // Each pickup lies exactly where its actor stands, so distance cannot decide a row and
        // only type and actor matter.
        P* pxPickup = Load(uGUID++, Item(c.uType, c.pxActor->Orvan_ServerEntity_PhysicalObject::GetPosition()));
        ASSERT_NE(pxPickup, nullptr);
        unsigned int uReason = 0;
        EXPECT_EQ(pxPickup->CanUse(c.pxActor, &uReason), c.bCan);
        EXPECT_EQ(uReason, c.uReason);
        EXPECT_EQ(pxPickup->CanUse(c.pxActor, nullptr), c.bCan) << "no reason asked";
    }
    // Full: 99 of an ammunition; calories at 1000 unless the control says 2.
    P* pxAmmo = Load(8100, Item(5));
    // Type 5 was allowed for this Pimm in the table, so the ammunition added here is what turns
    // the answer round.
    pxPimm->AddAmmo(99, 4);
    EXPECT_FALSE(pxAmmo->CanUse(pxPimm, nullptr));
    P* pxFood = Load(8101, Item(0, pxDorb->Orvan_ServerEntity_PhysicalObject::GetPosition()));
    pxDorb->AddCalories(1000, 0);
    EXPECT_FALSE(pxFood->CanUse(pxDorb, nullptr));
    pxDorb->m_iCalorieControl = 2;
    EXPECT_TRUE(pxFood->CanUse(pxDorb, nullptr));
    // Downed, inactive or out of reach: no.
    pxWibb->SetDowned(true);
    // Type 22 was allowed for this actor in the table while it was on its feet.
    EXPECT_FALSE(Load(8102, Item(22))->CanUse(pxWibb, nullptr));
    EXPECT_FALSE(Load(8103, Item(23, {0, 0, 0}, false))->CanUse(pxPimm, nullptr));
    // Just past the use radius of 1.0 that Item gives.
    EXPECT_FALSE(Load(8104, Item(23, {1.01f, 0, 0}))->CanUse(pxPimm, nullptr));
}

TEST_F(Pickup, ReachOfBallsAndOrbs)
{
    Dorb* pxDorb = new Dorb(2001);
    pxDorb->SetPosition({0, 0, 0});
    // 1.9 lies between the radius of 1.0 and a ball's reach of 2.0, so the same food at the same
    // place is refused on foot and accepted once the Dorb rolls.
    P* pxFood = Load(8000, Item(0, {1.9f, 0, 0}));
    EXPECT_FALSE(pxFood->IsInUseArea(pxDorb));
    pxDorb->AddCalories(100.0f, 0);
    pxDorb->ChangeBallState(DOSK_DORB_BALL, true);
    EXPECT_TRUE(pxFood->IsInUseArea(pxDorb)) << "a rolling ball reaches 2.0 whatever the radius";
    P* pxOrb = Load(8001, Item(24, {0, -1.5f, 0}));
    EXPECT_TRUE(pxOrb->IsInUseArea(pxDorb)) << "orbs are reached 0.8 lower";
}

TEST_F(Pickup, ArcSpawnGatesUseAndReportsTheLanding)
{
    Pimm* pxPimm = new Pimm(2000);
    pxPimm->SetMaxHealth(100);
    // Stands at the arc's end, so the orb comes within reach by landing.
    pxPimm->SetPosition({4, 0, 0});
    P* pxOrb = P::Create();
    ASSERT_NE(pxOrb, nullptr);
    // A reference into the orb itself: the writes below, and those late in the test, change the
    // live pickup without any setter.
    P::Tail& t = pxOrb->GetTail();
    t.xArcStart = {0, 0, 0};
    t.xArcEnd = {4, 0, 0};
    t.fArcHeight = 0;
    t.fArcSpeed = 10;
    t.uFlags |= P::FLAG_ARC_SPAWN;
    pxOrb->SetType(DOSK_PICKUP_POWER_SMALL);
    // Activation measures the arc, so both ends have to be set before this message. From (0, 0, 0)
    // to (4, 0, 0) it gives 4.
    Deliver(*pxOrb, 3);
    EXPECT_NEAR(t.fArcLength, 4.0f, 1e-6f);
    // One update covers 10 * 0.1 = 1 unit of 4, a quarter of the arc, which puts the orb at x = 1.
    // The three updates in the loop add the other quarters and bring progress to 1.
    pxOrb->Update();
    EXPECT_NEAR(pxOrb->GetPosition().x, 1.0f, 1e-5f);
    EXPECT_FALSE(pxOrb->CanUse(pxPimm, nullptr)) << "not before it arrives";
    for (int i = 0; i < 3; ++i)
        pxOrb->Update();
    EXPECT_EQ(t.fArcProgress, 1.0f);
    EXPECT_TRUE(t.uFlags & P::FLAG_ARRIVED);
    EXPECT_TRUE(pxOrb->CanUse(pxPimm, nullptr));
    // The update carries the orbs' landing sound once.
    class Ear : public Orvan_Entity_Client
    {
    public:
        explicit Ear(u32 uGUID) : Orvan_Entity_Client(uGUID) {}
        bool HandleMessage(const Orvan_Message* m) override
        {
            // The size is checked before the read at offset 100, so messages of other kinds are
            // accepted without being recorded.
            if (m && m->HasData(P::UPDATE_SIZE))
                m_auLanding.push_back(Orvan_BE_ReadU32(m->GetData() + 100));
            return true;
        }
        std::vector<u32> m_auLanding;
    };
    // Shares the orb's GUID, which is how the server's update finds its client side.
    Ear* pxEar = new Ear(pxOrb->GetGUID());
    pxOrb->MakeClientUpdateMessage();
    pxOrb->MakeClientUpdateMessage();
    // The first update hands the sound over and clears it, so the second carries 0 and the sound
    // is not played again.
    EXPECT_EQ(pxEar->m_auLanding, (std::vector<u32>{P::ORB_LANDING_SOUND, 0}));
    // Half way along an arc of height 2: 2 higher (the y axis points down).
    t.fArcHeight = 2;
    // One update adds 0.5 * 0.1 / 1.0 = 0.05 and lands on 0.5 exactly half way. The position comes
    // from progress and the two ends, so x is 2 although the length was overwritten with 1.
    t.fArcProgress = 0.45f;
    t.fArcLength = 1.0f;
    t.fArcSpeed = 0.5f;
    pxOrb->Update();
    EXPECT_NEAR(pxOrb->GetPosition().x, 2.0f, 1e-5f);
    EXPECT_NEAR(pxOrb->GetPosition().y, -2.0f, 1e-5f);
}

// The list holds GUIDs in order of creation and is capped at twelve. The thirteenth orb pushes out
// the front one, leaving orbs 1 to 12.
TEST_F(Pickup, TheThirteenthOrbDestroysTheOldest)
{
    std::vector<P*> apxOrbs;
    for (int i = 0; i < 13; ++i)
    {
        P* pxOrb = P::Create();
        ASSERT_NE(pxOrb, nullptr);
        pxOrb->SetType(DOSK_PICKUP_POWER_LARGE);
        apxOrbs.push_back(pxOrb);
        EXPECT_LE(P::s_xLimitedPickups.size(), 12u);
    }
    // The orb pushed out is marked as destroyed but not yet freed, so it can still be asked here.
    EXPECT_TRUE(apxOrbs[0]->IsDestroyed());
    EXPECT_FALSE(apxOrbs[1]->IsDestroyed());
    EXPECT_EQ(P::s_xLimitedPickups.front(), apxOrbs[1]->GetGUID());
    EXPECT_EQ(P::s_xLimitedPickups.back(), apxOrbs[12]->GetGUID());
    // A destroyed orb takes its GUID with it.
    delete apxOrbs[5];
    EXPECT_EQ(P::s_xLimitedPickups.size(), 11u);
}

TEST_F(Pickup, FoodLinesAndRespawn)
{
    LoadBlocks(1);
    Dorb* pxDorb = new Dorb(2001);
    // Two foods within 5.0: the first eaten says nothing, the last its line.
    ObjectChunkWriter::Pickup x = Item(0);
    x.xUsable.xPhysics.xObject.uSkinHash = 0xB7CA71CFu;
    x.xTail.iAmount = 250;
    P* pxFirst = Load(8000, x);
    x.xTail.xPosition = {3, 0, 0};
    P* pxSecond = Load(8001, x);
    ASSERT_NE(pxFirst, nullptr);
    ASSERT_NE(pxSecond, nullptr);
    // The second food is 3.0 away and still active, so the line is held back.
    pxFirst->Use(pxDorb);
    EXPECT_EQ(pxDorb->GetCalories(), 250.0f);
    EXPECT_EQ(pxDorb->Lines(), 0u) << "another food is near";
    EXPECT_FALSE(pxFirst->IsActive());
    EXPECT_EQ(pxFirst->GetHideDelay(), 0.175f);
    EXPECT_EQ(pxFirst->GetPhysicalObjectFlags() & Orvan_ServerEntity_PhysicalObject::FLAG_INVISIBLE, 0u)
        << "still seen while the hide delay runs";
    // The delay runs down, then it hides; it never comes back without bit 30.
    for (int i = 0; i < 3; ++i)
        pxFirst->Update();
    EXPECT_NE(pxFirst->GetPhysicalObjectFlags() & Orvan_ServerEntity_PhysicalObject::FLAG_INVISIBLE, 0u);
    // The first food is inactive by now and no longer counts as near, so this one speaks.
    pxSecond->Use(pxDorb);
    EXPECT_EQ(pxDorb->GetCalories(), 500.0f);
    EXPECT_EQ(pxDorb->Lines(), 1u);
    EXPECT_EQ(pxDorb->LastLine(), 64) << "the hot dog's line";
    EXPECT_EQ(P::FoodDialogueFor(0xB7CA71CFu), 64);
    EXPECT_EQ(P::FoodDialogueFor(0x116D0298u), 56);
    // One away from the hash above and yet a different line: the whole hash has to match.
    EXPECT_EQ(P::FoodDialogueFor(0x116D0299u), 53);
    // Respawning: time 0 and bit 30 → back on the frame after it hides.
    ObjectChunkWriter::Pickup y = Item(23);
    y.xTail.uFlags = P::FLAG_RESPAWNS;
    P* pxPowerUp = Load(8002, y);
    Pimm* pxPimm = new Pimm(2000);
    pxPowerUp->Use(pxPimm);
    EXPECT_FALSE(pxPowerUp->IsActive());
    EXPECT_NE(pxPowerUp->GetPhysicalObjectFlags() & Orvan_ServerEntity_PhysicalObject::FLAG_INVISIBLE, 0u)
        << "hidden at once without a hide delay";
    pxPowerUp->Update();
    EXPECT_TRUE(pxPowerUp->IsActive());
    // A run-time pickup that does not respawn goes when used.
    P* pxOnce = P::Create();
    pxOnce->SetActive(true);
    // The type is written straight into the tail here, not through SetType as for the orbs.
    pxOnce->GetTail().uType = DOSK_PICKUP_INVINCIBILITY;
    pxOnce->Use(pxPimm);
    EXPECT_TRUE(pxOnce->IsDestroyed());
}

TEST_F(Pickup, ClientTakesTheUpdate)
{
    P* pxServer = Load(8000, Item(2, {1, 0, 1}));
    ASSERT_NE(pxServer, nullptr);
    // The next client entity built takes its GUID from here. It is set just before construction
    // and cleared right after, so that no later client picks up 8000 by accident.
    Orvan_Entity_System::NextClientGuid = 8000;
    Dosk_ClientEntity_PickupObject* pxClient = new Dosk_ClientEntity_PickupObject();
    Orvan_Entity_System::NextClientGuid = Orvan_Entity::NO_GUID;
    pxServer->MakeClientUpdateMessage();
    EXPECT_EQ(pxClient->GetType(), 2u);
    EXPECT_TRUE(pxClient->IsEdible());
    EXPECT_TRUE(pxClient->GetAutoUse());
    EXPECT_EQ(pxClient->GetUseAnimID(nullptr), 0);
    // A short update is taken and ignored.
    EXPECT_TRUE(Deliver(*pxClient, Orvan_ServerEntity_PhysicalObject::MSG_CLIENT_UPDATE, std::vector<u8>(107)));
    EXPECT_EQ(pxClient->GetType(), 2u);
}

TEST_F(Pickup, OtherPickupsGlintOnTheirModelWhileShown)
{
    typedef Dosk_ClientEntity_PickupObject C;
    // Gives the client a model without loading one, or leaves it bare when bModel is false, so
    // both cases run through the same update code.
    class Modelled : public C
    {
    public:
        explicit Modelled(bool bModel)
        {
            if (!bModel)
                return;
            m_xShapeInstance.SetAnimation(new Orvan_Animation(0x51u), 0x51u);
            SetKeepModel(true);
        }
        Orvan_Animation* Model() const { return m_xShapeInstance.GetAnimation(); }
    };
    Orvan_PFX_System::Initialise();
    PfxTest::LoadPlainEffect(C::GLINT_EFFECT);
    P* pxServer = Load(8000, Item(2, {1, 0, 1}));
    ASSERT_NE(pxServer, nullptr);
    {
        // Without a model there is nothing to glint on.
        Orvan_Entity_System::NextClientGuid = 8000;
        // Lives on the stack in its own block, so it is gone before the second client takes the
        // same GUID.
        Modelled xPlain(false);
        Orvan_Entity_System::NextClientGuid = Orvan_Entity::NO_GUID;
        pxServer->MakeClientUpdateMessage();
        EXPECT_EQ(xPlain.GetOrbEffect(), 0u);
    }
    Orvan_Entity_System::NextClientGuid = 8000;
    Modelled* pxClient = new Modelled(true);
    Orvan_Entity_System::NextClientGuid = Orvan_Entity::NO_GUID;
    pxServer->MakeClientUpdateMessage();
    const u32 uGlint = pxClient->GetOrbEffect();
    ASSERT_NE(uGlint, 0u);
    // Looks the attachment up afresh on every call and gives null if it is absent or of another
    // kind, so each check sees the model's present state.
    auto Glint = [&] {
        return dynamic_cast<Orvan_AnimationAttachment_BoneRelativePFX*>(
            pxClient->Model()->GetAttachmentByID(C::GLINT_ATTACHMENT_ID));
    };
    ASSERT_NE(Glint(), nullptr);
    EXPECT_EQ(Glint()->GetEffectID(), uGlint);
    EXPECT_EQ(Glint()->GetBoneID(), 0);
    const u32 RESTART = Orvan_AttachedEffect::START_AT_NEXT_UPDATE;
    EXPECT_EQ(Glint()->m_xEffect.m_uEffectFlags & RESTART, RESTART) << "shown at the first update";
    // Hidden by an update, the glint stops and is not restarted; shown again, it restarts.
    SendTo(*pxServer, 4);
    pxServer->MakeClientUpdateMessage();
    ASSERT_NE(pxClient->GetInvisibility(), 0);
    EXPECT_EQ(Glint()->m_xEffect.m_uEffectFlags & RESTART, 0u);
    SendTo(*pxServer, 3);
    pxServer->MakeClientUpdateMessage();
    EXPECT_EQ(Glint()->m_xEffect.m_uEffectFlags & RESTART, RESTART);
    // One glint for good: later updates make no other.
    pxServer->MakeClientUpdateMessage();
    EXPECT_EQ(pxClient->GetOrbEffect(), uGlint);
    // The client goes first, while the particle system its glint belongs to is still running.
    delete pxClient;
    Orvan_PFX_System::Shutdown();
}

TEST_F(Pickup, ABrokenDestructibleDropsItsPickupsWhereItStood)
{
    ObjectChunkWriter::Pickup x = Item(24, {0, 0, 0}, false);
    x.xTail.uFlags = P::FLAG_ARC_SPAWN;
    // Far from the crate on purpose: had the pickup kept its arc, it would start from here and not
    // from (3, 0, 4).
    x.xTail.xArcStart = {9, 9, 9};
    P* pxPickup = Load(8000, x);
    ASSERT_NE(pxPickup, nullptr);
    ObjectChunkWriter::Destructible y;
    y.xPhysics.xObject.xPosition = {3, 0, 4};
    y.uSettings |= Dosk_ServerEntity_DestructibleObject::SETTING_PICKUPS_AT_POSITION;
    // The crate knows its pickups by GUID; this is the one loaded above.
    y.xLinked = {8000};
    LevelTest::ProcessEntity(0, 7000, Dosk_ServerEntity_DestructibleObject::CLASS_ID,
                             ObjectChunkWriter::DestructibleBuffer(y));
    Dosk_ServerEntity_DestructibleObject* pxCrate = Dosk_ServerEntity_DestructibleObject::FindEntity(7000);
    ASSERT_NE(pxCrate, nullptr);
    // Breaking the crate activates the linked pickup, moves it to the crate's place and clears its
    // arc flag, so it lies there at once with no flight to wait for.
    Deliver(*pxCrate, 2);
    EXPECT_TRUE(pxPickup->IsActive()) << "activated by the break";
    EXPECT_FALSE(pxPickup->GetTail().uFlags & P::FLAG_ARC_SPAWN);
    EXPECT_EQ(pxPickup->GetPosition().x, 3.0f);
    EXPECT_EQ(pxPickup->GetPosition().z, 4.0f);
}
