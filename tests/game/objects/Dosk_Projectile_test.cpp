// Projectiles: what a request makes of each type, aiming at a moving
// target, what they damage and what they pass over, blocks, lifetimes and
// fuses, the save record, the update, and the client half's sounds and
// effects.
#include "ai/core/Rulk_Project_Brain.h"
#include "engine/core/Orvan_Random.h"
#include "engine/entity/Orvan_Chunk_Entity.h"
#include "engine/entity/Orvan_ClientEntity_PhysicalObject.h"
#include "engine/entity/Orvan_Entity_System.h"
#include "engine/files/Orvan_SaveBlock.h"
#include "engine/physics/Orvan_Physics_RigidBodyInstance.h"
#include "game/objects/Dosk_ClientEntity_Projectile.h"
#include "game/objects/Dosk_ServerEntity_Projectile.h"
#include "tests/game/objects/GameObjectTestSupport.h"
#include "tools/ObjectChunkWriter.h"

#include <cmath>
#include <numbers>
#include <string>

namespace
{
using namespace GameObjectTest;
typedef Dosk_ServerEntity_Projectile P;
typedef Dosk_ClientEntity_Projectile C;
typedef Dosk_ServerEntity_PhysicalObject SPO;
typedef Orvan_ServerEntity_PhysicalObject PO;

// Half a unit each way from the centre, so a crate placed at z 3 fills z 2.5 to 3.5.
const Orvan_Collision_Box UNIT_BOX(-0.5f, 0.5f, -0.5f, 0.5f, -0.5f, 0.5f);
// The GUID of the default shooter that SetUp places. The damage checks expect it back as the
// attacker, and the client updates carry it as the owner.
constexpr u32 OWNER = 100;
// Exact in binary, so that ages add up exactly.
constexpr float DT = 0.25f;

// Compares each component on its own with an absolute tolerance, so a failure tells which axis is
// off.
void ExpectNear(const Orvan_Vector_3& a, const Orvan_Vector_3& b, float fTolerance = 1e-3f)
{
    EXPECT_NEAR(a.x, b.x, fTolerance);
    EXPECT_NEAR(a.y, b.y, fTolerance);
    EXPECT_NEAR(a.z, b.z, fTolerance);
}

// Reads the velocity the body has now, not the copy that GetStoredVelocity returns. The angular
// part, w, is dropped here; the halo check reads it itself.
Orvan_Vector_3 Velocity(const P& rxShot)
{
    Orvan_Vector_3 v, w;
    rxShot.GetPhysicsObject()->GetVelocities(v, w);
    return v;
}

// A test places bodies, turns a Request into message bytes and lets Shoot make the projectile from
// them. Touch and HitWall then put collision reports on the shot's body by hand, because Step runs
// only the shot's own update and no physics frame. That update reads the reports, and the damage
// it sends is looked up with DamageTo. What was sent piles up in g_axDamaged, so a test that
// counts hits over several shots clears it in between.
class Projectile : public Fixture
{
protected:
    // The time step is set after the base set-up, so DT holds whatever the base put there. The
    // owner stands at the origin, two units behind the point where the requests start their shots.
    void SetUp() override
    {
        Fixture::SetUp();
        Orvan_Timers::s_fGameTime = DT;
        Orvan_Random::Initialise();
        P::AddConsoleCommands();
        m_pxOwner = Place<Object>(OWNER, {0, 0, 0});
    }
    // T needs a constructor that takes a GUID. The health of 1000 is far above the 25 that a plain
    // request deals, so a placed entity survives such a hit and can be hit again. The tests don't
    // delete what they get from here.
    template <class T> T* Place(u32 uGUID, const Orvan_Vector_3& xAt)
    {
        T* pxEntity = new T(uGUID);
        pxEntity->GiveBody(UNIT_BOX, ORVAN_PHYSICS_OBJECT_TYPE_EXTERNALLY_CONTROLLED);
        pxEntity->SetPosition(xAt);
        pxEntity->SetHealth(1000);
        pxEntity->SetTakesDamage(true);
        return pxEntity;
    }
    // Unless told otherwise, a shot starts at z 2 and flies along +z at 20 units a second with a
    // damage of 25. The target 999 stands for no entity; it is also what a barrel's parent GUID
    // goes back to once it is thrown.
    static Dosk_Msg_ProjectileRequest Request(u32 uType, float fSpeed = 20.0f, u32 uTarget = 999)
    {
        Dosk_Msg_ProjectileRequest x;
        x.uType = uType;
        x.uTarget = uTarget;
        x.xStart = {0, 0, 2};
        x.xDirection = {0, 0, 1};
        x.fSpeed = fSpeed;
        x.fDamage = 25.0f;
        return x;
    }
    // The request in its message form, exactly SIZE bytes long. Tests that need a bad request
    // shorten this buffer.
    static std::vector<u8> Bytes(const Dosk_Msg_ProjectileRequest& x)
    {
        std::vector<u8> a(Dosk_Msg_ProjectileRequest::SIZE);
        x.Write(a.data());
        return a;
    }
    // The message is destroyed before the shot is returned, so a projectile must not keep a
    // pointer into its data. Both GUIDs in the message are OWNER even when another shooter is
    // given; that shooter is handed over as the entity itself. The result is whatever
    // CreateFromMessage gives, so it can be null.
    P* Shoot(const Dosk_Msg_ProjectileRequest& x, SPO* pxOwner = nullptr)
    {
        const std::vector<u8> a = Bytes(x);
        Orvan_Message* pxMessage = Make(Dosk_Msg_ProjectileRequest::TYPE, OWNER, OWNER, static_cast<u32>(a.size()));
        std::copy(a.begin(), a.end(), pxMessage->GetData());
        P* pxShot = P::CreateFromMessage(pxMessage, pxOwner ? pxOwner : m_pxOwner);
        Orvan_Network::DestroyMessage(pxMessage);
        return pxShot;
    }
    // A destroyed projectile may still be in the list, so it counts as 0 here.
    static int Count()
    {
        int i = 0;
        for (Orvan_Hashed_List_It<P> it(&P::s_xList); !it.Done(); it.Next())
            i += it.GetCurrent()->IsDestroyed() ? 0 : 1;
        return i;
    }
    // The body touches the entity this frame.
    static void Touch(P& rxShot, const SPO& rxOther)
    {
        // The GUID on the touched body is what links it to its entity, so it is set before the
        // report is made. Only the shot's body gets a report; the other side isn't told of the
        // contact.
        rxOther.GetPhysicsObject()->SetAssociatedEntityGuid(rxOther.GetGUID());
        rxShot.GetPhysicsObject()->GetBody()->AddObjectCollisionReport(*rxOther.GetPhysicsObject()->GetBody());
    }
    // The normal points along -z, against a shot flying along +z, as a wall straight ahead would
    // give. There is no real wall in the world, only the report.
    static void HitWall(P& rxShot)
    {
        rxShot.GetPhysicsObject()->GetBody()->AddEnvironmentCollisionReport(1, Orvan_AVector3(0, 0, -1));
    }
    // The shot's update; then, as the physics world's next frame would, the
    // body forgets what it touched.
    static void Step(P& rxShot)
    {
        // The update has to come before the clearing, since it is what reads the reports.
        rxShot.Update();
        Orvan_Physics_RigidBodyInstance& b = *rxShot.GetPhysicsObject()->GetBody();
        // Without this a single Touch would be seen again by each later Step, and the tests that
        // count updates after one contact would measure repeated contacts instead.
        b.ClearCollisionReports();
        b.m_bHitSomething = 0;
        b.m_bHitObject = 0;
    }
    // Frames until the shot goes (-1 when the count runs out).
    static int FramesUntilDestroyed(P& rxShot, int iMax)
    {
        // Counting starts at 1, so a shot that goes in its first update gives 1. An iMax of 1
        // therefore asks whether the very next update destroys it.
        for (int i = 1; i <= iMax; ++i)
        {
            Step(rxShot);
            if (rxShot.IsDestroyed())
                return i;
        }
        return -1;
    }

    // The shooter that Shoot uses when it is given none.
    Object* m_pxOwner = nullptr;
};

// A client half that notes its sounds and effects.
class WatchedClient : public C
{
public:
    // The client takes its GUID from a static, not from a constructor argument. The static is set
    // just before the constructor runs and put back to NO_GUID after it, so that a client made
    // later doesn't pick up the same GUID.
    static WatchedClient* Make(u32 uGUID)
    {
        Orvan_Entity_System::NextClientGuid = uGUID;
        WatchedClient* pxClient = new WatchedClient();
        Orvan_Entity_System::NextClientGuid = Orvan_Entity::NO_GUID;
        return pxClient;
    }
    // Sounds, material impacts and effects go into one log, so the tests check their order as well
    // as their content.
    void PlaySoundHere(u32 uHash, float fVolume) override { m_asLog.push_back("sound " + Hex(uHash) + " " + Vol(fVolume)); }
    void PlayMaterialImpactHere(u32 uMaterial, u32 uOwner, float fVolume) override
    {
        m_asLog.push_back("material " + std::to_string(uMaterial) + " " + std::to_string(uOwner) + " " + Vol(fVolume));
    }
    // Only the sign of the direction's z is noted: above 0 reads "forward", and anything else, 0
    // included, reads "down".
    void CreateEffectHere(u32 uHash, const Orvan_Vector_3& d) override
    {
        m_asLog.push_back("effect " + Hex(uHash) + (d.z > 0 ? " forward" : " down"));
    }
    static std::string Hex(u32 u)
    {
        char a[16];
        std::snprintf(a, sizeof(a), "%08X", u);
        return a;
    }
    // Two decimals hide the rounding of floats such as 0.2, which has no exact binary form, so the
    // log can be compared as text.
    static std::string Vol(float f)
    {
        char a[16];
        std::snprintf(a, sizeof(a), "%.2f", static_cast<double>(f));
        return a;
    }
    std::vector<std::string> m_asLog;
};
} // namespace

// Values that the request or the type decides are written out in the cases; elasticity, mass and
// skin are compared with the type's own row in the table.
TEST_F(Projectile, EachTypeIsMadeFromItsRow)
{
    struct Case
    {
        u32 uType;
        float fSpeed;
        float fDamage;
        u32 uCollideWith;
        float fGravity;
    };
    // The requests all ask for speed 20 and damage 25, so any other number shows a type that
    // overrides them: the M80 flies at a third of the speed, about 6.67, and the gummi shot at 30
    // with no contact damage. In the collision masks 0x1B is bits 0, 1, 3 and 4, and 0xB is the
    // same without bit 4.
    const Case axCases[] = {
        {0, 20.0f, 25.0f, 0x1B, 1.0f},
        {5, 20.0f, 25.0f, 0x1B, 1.0f},
        {11, 20.0f / 3.0f, 5.0f, 0x1B, 1.0f},   // the M80 is slow and its damage fixed
        {14, 30.0f, 0.0f, 0x1B, 1.0f},          // the gummi shot from its tuning
        {16, 20.0f, 25.0f, 0xB, 0.0f},          // the laser passes over group 4
        {37, 20.0f, 25.0f, 0x1B, 1.0f},
    };
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.uType);
        P* pxShot = Shoot(Request(c.uType));
        ASSERT_NE(pxShot, nullptr);
        const P::TypeInfo& t = P::axDOSK_PROJECTILES[c.uType];
        const Orvan_Physics_Object* pxBody = pxShot->GetPhysicsObject();
        ASSERT_NE(pxBody, nullptr);
        EXPECT_EQ(pxShot->GetClassification(), P::CLASS_ID);
        EXPECT_EQ(pxShot->GetOwnerGuid(), OWNER);
        EXPECT_EQ(pxBody->GetType(), ORVAN_PHYSICS_OBJECT_TYPE_DYNAMIC);
        EXPECT_EQ(pxBody->GetCollisionGroupsToCollideWith(), c.uCollideWith);
        EXPECT_EQ(pxBody->GetGravityScale(), c.fGravity);
        EXPECT_EQ(pxBody->GetElasticity(), t.fElasticity);
        EXPECT_FLOAT_EQ(pxBody->GetInvMass(false), 1.0f / t.fMass);
        EXPECT_EQ(pxBody->GetFriction(), 1000.0f);
        EXPECT_FLOAT_EQ(pxBody->GetAngularDrag(), 0.1f);
        // Comparing two truths checks both directions at once: the gummi shot has no drag, and
        // each other type listed has some.
        EXPECT_EQ(pxBody->GetDrag() == 0.0f, c.uType == P::TYPE_GUMMI);
        // Masked, so other ignore flags may be set beside this one.
        EXPECT_EQ(pxBody->GetFlagsOfPolysToIgnore() & P::POLY_FLAG_0x1000, P::POLY_FLAG_0x1000);
        EXPECT_EQ(pxBody->GetHandleToIgnore(), m_pxOwner->GetPhysicsObject()->GetHandle()) << "not its own shooter";
        // Only a row with the flag promises a sphere; for the others the test claims nothing about
        // the proxy.
        if (t.uFlags & P::TYPE_PROXY_SPHERE)
        {
            EXPECT_EQ(pxBody->GetCollisionProxy(), Orvan_Physics_Object::COLLISION_PROXY_SPHERE);
        }
        EXPECT_EQ(pxShot->GetSkinHash(), t.uSkin);
        EXPECT_NE(pxShot->GetPhysicalObjectFlags() & PO::FLAG_HAS_SKIN, 0u);
        EXPECT_EQ(pxShot->GetDamage(), c.fDamage);
        // An exact match: making the shot doesn't move it from the requested start.
        EXPECT_EQ(pxShot->GetPosition(), Orvan_Vector_3(0, 0, 2));
        ExpectNear(Velocity(*pxShot), {0, 0, c.fSpeed});
        ExpectNear(pxShot->GetStoredVelocity(), {0, 0, c.fSpeed});
    }
    // Orientations: along the flight, the coin on its edge, the halo flat and spinning.
    Dosk_Msg_ProjectileRequest xSide = Request(5);
    // Sideways, because a shot along +z could not be told from one whose orientation was never
    // set.
    xSide.xDirection = {1, 0, 0};
    const Orvan_Matrix_3x3& m5 = Shoot(xSide)->GetOrientation();
    // Elements 2, 5 and 8 form the column that says where the model's own z axis points in the
    // world, here along the flight.
    ExpectNear({m5[2], m5[5], m5[8]}, {1, 0, 0});
    const Orvan_Matrix_3x3& m6 = Shoot(Request(P::TYPE_COIN))->GetOrientation();
    // Fired along +z, the coin's z axis points along -y instead of along its path.
    ExpectNear({m6[2], m6[5], m6[8]}, {0, -1, 0});
    P* pxHalo = Shoot(Request(P::TYPE_HALO));
    const Orvan_Matrix_3x3& m13 = pxHalo->GetOrientation();
    // In a rotation matrix three ones on the diagonal leave only the identity, so the halo isn't
    // turned at all.
    ExpectNear({m13[0], m13[4], m13[8]}, {1, 1, 1});
    Orvan_Vector_3 v, w;
    pxHalo->GetPhysicsObject()->GetVelocities(v, w);
    // The spin is the angular velocity, 30 about the y axis.
    ExpectNear(w, {0, 30, 0});
}

// Deliver gives true for each of these: the shooter takes the message even when no projectile
// comes of it. Only the count tells whether one was made.
TEST_F(Projectile, RequestsThatMakeNothing)
{
    // Through the shooter's own message handler a request makes one.
    EXPECT_TRUE(Deliver(*m_pxOwner, Dosk_Msg_ProjectileRequest::TYPE, Bytes(Request(0))));
    EXPECT_EQ(Count(), 1);
    // One byte short of SIZE is enough for the request to be turned down.
    std::vector<u8> xShort = Bytes(Request(0));
    xShort.pop_back();
    EXPECT_TRUE(Deliver(*m_pxOwner, Dosk_Msg_ProjectileRequest::TYPE, xShort));
    // NUM_TYPES is the first index past the table. The all-ones value below would be -1 if it were
    // compared as a signed number, and so would slip under an upper bound.
    EXPECT_TRUE(Deliver(*m_pxOwner, Dosk_Msg_ProjectileRequest::TYPE, Bytes(Request(P::NUM_TYPES))));
    EXPECT_TRUE(Deliver(*m_pxOwner, Dosk_Msg_ProjectileRequest::TYPE, Bytes(Request(0xFFFFFFFFu))));
    // No stubborn ape holds barrels yet.
    EXPECT_TRUE(Deliver(*m_pxOwner, Dosk_Msg_ProjectileRequest::TYPE, Bytes(Request(P::TYPE_BARREL, 0.0f))));
    // Still just the shot from the first, complete request.
    EXPECT_EQ(Count(), 1);
}

TEST_F(Projectile, AimingLeadsAMovingTargetAndAllowsForGravity)
{
    // Made by hand and not with Place, because the target needs a dynamic body whose velocity the
    // aiming can read.
    Object* pxTarget = new Object(200);
    pxTarget->GiveBody(UNIT_BOX, ORVAN_PHYSICS_OBJECT_TYPE_DYNAMIC);
    // Twenty units ahead of the shots' start at z 2, so a shot at 20 units a second takes one
    // second to get there.
    pxTarget->SetPosition({0, 0, 22});
    pxTarget->GetPhysicsObject()->SetLinVelocity({5, 0, 0});
    // A laser feels no gravity: it goes where the target will be.
    P* pxLaser = Shoot(Request(P::TYPE_LASER, 20.0f, 200));
    // In that second the target moves 5 along x, so the aim is (5, 0, 20). Scaled to a speed of 20
    // this gives a velocity of about (4.85, 0, 19.40).
    Orvan_Vector_3 xAim(20.0f * 5.0f / 20.0f, 0, 20);
    xAim.Normalise();
    ExpectNear(Velocity(*pxLaser), xAim * 20.0f);
    // A shot under gravity is aimed higher by half the fall over the flight time.
    pxTarget->GetPhysicsObject()->SetLinVelocity({0, 0, 0});
    P* pxShot = Shoot(Request(0, 20.0f, 200));
    // Up is -y. Over one second gravity pulls the shot down by half of 10, so it starts with 5
    // units a second upward. The lift is added to the 20 forward and the sum isn't scaled back, so
    // the shot leaves a little faster than requested.
    ExpectNear(Velocity(*pxShot), {0, -0.5f * 10.0f * 1.0f, 20});
    // The gummi shot never aims far upward at a near target.
    pxTarget->SetPosition({10, -20, 2});
    // The request's speed of 0 doesn't count, as this type flies at 30. The target is 10 away
    // along x and 20 up, yet the expected velocity has nothing of the height: the flight takes 10
    // / 30 s, and the lift for it is 0.5 * 10 / 3, about 1.67.
    P* pxGummi = Shoot(Request(P::TYPE_GUMMI, 0.0f, 200));
    ExpectNear(Velocity(*pxGummi), {30, -0.5f * 10.0f * (10.0f / 30.0f), 0});
    // No speed: no aiming, and nothing infinite.
    P* pxStill = Shoot(Request(0, 0.0f, 200));
    // The flight time would be the distance of 20 divided by a speed of 0.
    ExpectNear(Velocity(*pxStill), {0, 0, 0});
    // A target that names nothing: straight along the direction.
    ExpectNear(Velocity(*Shoot(Request(0, 20.0f, 4242))), {0, 0, 20});
}

TEST_F(Projectile, WhatItDamagesAndWhatItPassesOver)
{
    Object* pxCrate = Place<Object>(300, {0, 0, 3});
    Object* pxBox = Place<Object>(301, {0, 0, 4});
    // Twice the usual speed, to take the impact volume up to its cap.
    P* pxShot = Shoot(Request(0, 40.0f));
    // Its shooter and another projectile are passed over; the crate is hit.
    Touch(*pxShot, *m_pxOwner);
    Touch(*pxShot, *Shoot(Request(1)));
    Touch(*pxShot, *pxCrate);
    // One update works through all three contacts, so passing over the first two must not end the
    // search.
    Step(*pxShot);
    EXPECT_TRUE(DamageTo(OWNER).empty());
    ASSERT_EQ(DamageTo(300).size(), 1u);
    const Dosk_Msg_Damage d = DamageTo(300)[0];
    EXPECT_EQ(d.fDamage, 25.0f);
    EXPECT_EQ(d.uType, static_cast<u32>(DOSK_DAMAGETYPE_ACTOR_ATTACK));
    EXPECT_EQ(d.uAttacker, OWNER);
    EXPECT_EQ(d.uFlags, 0u);
    // The direction is the shot's velocity with its full length, not a unit vector.
    ExpectNear(d.xDirection, {0, 0, 40});
    EXPECT_EQ(pxShot->GetLastHitGuid(), 300u);
    EXPECT_EQ(pxShot->GetImpactVolume(), 1.0f) << "40 units a second is loud, but no louder than 1";
    EXPECT_EQ(pxShot->GetImpactMaterial(), P::MATERIAL_OBJECT);
    EXPECT_EQ(pxShot->GetFlags(), P::FLAG_HAS_IMPACTED) << "the impact went with the update at once";
    // The entity hit last is not hit again; the next one is.
    Touch(*pxShot, *pxCrate);
    Step(*pxShot);
    EXPECT_EQ(DamageTo(300).size(), 1u);
    Touch(*pxShot, *pxBox);
    Step(*pxShot);
    EXPECT_EQ(DamageTo(301).size(), 1u);
    // Slowed to a roll it never deals damage again, even when it speeds up.
    pxShot->GetPhysicsObject()->SetLinVelocity({0, 0, 0.5f});
    Step(*pxShot);
    pxShot->GetPhysicsObject()->SetLinVelocity({0, 0, 30});
    Step(*pxShot);
    // The box was the last entity hit, so the rule against hitting the same entity twice doesn't
    // protect the crate here. That it takes nothing shows that the shot's damage is gone.
    Touch(*pxShot, *pxCrate);
    Step(*pxShot);
    EXPECT_EQ(pxShot->GetDamage(), 0.0f);
    EXPECT_EQ(DamageTo(300).size(), 1u);
}

TEST_F(Projectile, ActorsAreHitOnlyWhenHostile)
{
    NPC* pxShooter = Place<NPC>(110, {0, 0, 0});
    pxShooter->m_eAllegiance = 1;
    // Reactions are looked up by the other actor's allegiance. Entry 2 is hostile, so the foe with
    // allegiance 2 is hit, while the friend with allegiance 3 is passed over.
    pxShooter->m_aeReactions[2] = Dosk_ServerEntity_Actor::RELATION_HOSTILE;
    pxShooter->SetNPCFlag(0x80000000u, true);
    Actor* pxFriend = Place<Actor>(310, {0, 0, 3});
    pxFriend->m_eAllegiance = 3;
    Actor* pxFoe = Place<Actor>(311, {0, 0, 3});
    pxFoe->m_eAllegiance = 2;
    // One type outside the range 18 to 20 and one inside it, as only the damage type should differ
    // between the rounds.
    for (u32 uType : {0u, 19u})
    {
        SCOPED_TRACE(uType);
        g_axDamaged.clear();
        P* pxShot = Shoot(Request(uType), pxShooter);
        // The friend is touched first, so being passed over must not keep the foe behind it from
        // being hit.
        Touch(*pxShot, *pxFriend);
        Touch(*pxShot, *pxFoe);
        // The foe is shared by both rounds and its count carries over, so the test looks at the
        // increase.
        const int iLines = static_cast<int>(pxFoe->m_uDialogueRequests);
        Step(*pxShot);
        EXPECT_TRUE(DamageTo(310).empty());
        ASSERT_EQ(DamageTo(311).size(), 1u);
        EXPECT_EQ(DamageTo(311)[0].uType, uType == 19 ? 2u : 9u) << "the NPCs' shots 18 to 20 do NPC damage";
        EXPECT_EQ(DamageTo(311)[0].uFlags, Dosk_Msg_Damage::HEAVY) << "from the shooter's flag";
        EXPECT_EQ(pxShot->GetActorHitVolume(), 1.0f);
        EXPECT_EQ(pxShot->GetImpactVolume(), 0.0f) << "an actor is no impact";
        EXPECT_EQ(pxFoe->m_iLastDialogueAction, Dosk_Damage_System::DIALOGUE_ATTACKED_PROJECTILE);
        EXPECT_EQ(static_cast<int>(pxFoe->m_uDialogueRequests), iLines + 1) << "the friend says nothing";
    }
}

TEST_F(Projectile, ActorsWithABrainBlockShotsTheyFace)
{
    Actor* pxShooter = Place<Actor>(110, {0, 0, 0});
    // Without this the target would be passed over as no enemy, and a missing hit would look like
    // a block.
    pxShooter->m_aeReactions[2] = Dosk_ServerEntity_Actor::RELATION_HOSTILE;
    Actor* pxTarget = Place<Actor>(311, {0, 0, 3});
    pxTarget->m_eAllegiance = 2;
    Rulk_Project_Brain* pxBrain = new Rulk_Project_Brain(nullptr);
    pxTarget->SetBrain(pxBrain);
    // A half turn about y: the target's z axis points along -z, back to the shooter at the origin
    // and against the flight of the shot.
    const Orvan_Matrix_3x3 FACING_BACK(-1, 0, 0, 0, 1, 0, 0, 0, -1);
    struct Case
    {
        const char* pszWhat;
        float fChance;
        bool bFacing;
        float fAccumulator;
    };
    const Case axCases[] = {
        {"the roll decides", 50.0f, true, 0.0f},
        {"a sure block", 100.0f, true, 0.0f},
        {"never at chance 0 but for a roll of 0", 0.0f, true, 0.0f},
        {"facing away", 100.0f, false, 0.0f},
        {"still reeling from type-3 damage", 100.0f, true, 1.0f},
    };
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.pszWhat);
        g_axDamaged.clear();
        // Blocking from an earlier case would otherwise still be set and be taken for a block in
        // this one.
        pxTarget->SetIsBlocking(false);
        pxBrain->SetBlockChance(c.fChance);
        pxTarget->SetOrientation(c.bFacing ? FACING_BACK : Orvan_Matrix_3x3(1, 0, 0, 0, 1, 0, 0, 0, 1));
        pxTarget->m_fDamageAccumulator = c.fAccumulator;
        // The generator is copied before the shot is made, and only the copy is advanced. The test
        // thus knows the coming roll without using it up, and making the shot must not draw a
        // number either.
        const Orvan_RandomGenerator xBefore = Orvan_Random::s_xSeededGenerator;
        Orvan_RandomGenerator xNext = xBefore;
        const float fRoll = 100.0f * xNext.GetFloat01();
        // Damage still in the accumulator rules out a block before any number is drawn.
        const bool bReady = c.fAccumulator <= 0.0f;
        // The comparison includes equality: a chance of 100 covers any roll from 0 to 100, and a
        // chance of 0 blocks only on a roll of exactly 0.
        const bool bBlocks = bReady && c.bFacing && fRoll <= c.fChance;
        P* pxShot = Shoot(Request(0), pxShooter);
        Touch(*pxShot, *pxTarget);
        Step(*pxShot);
        EXPECT_EQ(DamageTo(311).empty(), bBlocks);
        EXPECT_EQ(pxTarget->IsBlocking(), bBlocks);
        if (bBlocks)
        {
            EXPECT_NE(pxBrain->GetBrainFlags() & P::BRAIN_BLOCKED, 0u);
        }
        // The target that faces away still uses up a number, because its accumulator is empty; the
        // reeling one doesn't. Moving the draw behind the facing check would change the sequence
        // for whatever draws next.
        EXPECT_EQ(Orvan_Random::s_xSeededGenerator.a, bReady ? xNext.a : xBefore.a) << "one draw when it may block";
    }
    // A shooter that is gone has no facing: no block.
    pxBrain->SetBlockChance(100.0f);
    pxTarget->SetOrientation(FACING_BACK);
    // The last case left 1 here, which would prevent a block by itself and hide what is tested.
    pxTarget->m_fDamageAccumulator = 0.0f;
    P* pxShot = Shoot(Request(0), pxShooter);
    // The shot is made while the shooter still lives and loses it in flight. Apart from that the
    // set-up is that of the sure block.
    pxShooter->SetAsDestroyed();
    g_axDamaged.clear();
    Touch(*pxShot, *pxTarget);
    Step(*pxShot);
    EXPECT_EQ(DamageTo(311).size(), 1u);
}

TEST_F(Projectile, LifetimesAndFuses)
{
    // Three units in front of the shots' start, close enough to be caught by the explosions below.
    Place<Object>(300, {0, 0, 5});
    // Frames until each goes, at a quarter second a frame.
    EXPECT_EQ(FramesUntilDestroyed(*Shoot(Request(0)), 100), 26) << "older than 6 s";
    // The counts fit a strict test on the age before the frame's time is added. Update 33 finds
    // exactly 8 s and lets the shot live; update 34 finds 8.25 s and ends it. In the same way 6 s
    // gives 26 updates, 20 s gives 82, and the M80's 4 s gives 18.
    EXPECT_EQ(FramesUntilDestroyed(*Shoot(Request(P::TYPE_BIG_LASER)), 100), 34) << "older than 8 s";
    EXPECT_EQ(FramesUntilDestroyed(*Shoot(Request(P::TYPE_GUMMI)), 100), 82) << "the gummi fuse at 20 s";
    // The M80 goes off after 4 s with its explosion.
    g_axDamaged.clear();
    EXPECT_EQ(FramesUntilDestroyed(*Shoot(Request(P::TYPE_M80)), 100), 18);
    ASSERT_EQ(DamageTo(300).size(), 1u);
    EXPECT_EQ(DamageTo(300)[0].uType, static_cast<u32>(DOSK_DAMAGETYPE_BERSERK));
    // Both bits of 0x300 must be set; other flags are left open.
    EXPECT_EQ(DamageTo(300)[0].uFlags & 0x300u, 0x300u);
    // ... 0.4 s after touching an actor ...
    Actor* pxActor = Place<Actor>(310, {0, 0, 30});
    P* pxM80 = Shoot(Request(P::TYPE_M80));
    Step(*pxM80);
    Touch(*pxM80, *pxActor);
    // With 0.4 s of the fuse left, the age goes from about 3.6 to 3.85 and then to 4.1, and the
    // third update finds it past 4.
    EXPECT_EQ(FramesUntilDestroyed(*pxM80, 100), 3);
    // ... or 0.1 s after being damaged.
    pxM80 = Shoot(Request(P::TYPE_M80));
    Dosk_Msg_Damage xHurt;
    xHurt.fDamage = 1.0f;
    pxM80->TakeDamageByMessage(&xHurt);
    EXPECT_EQ(pxM80->GetAge(), P::M80_AGE_WHEN_DAMAGED);
    // With 0.1 s left, the first update still finds the age under 4 and adds its quarter second;
    // the second one finds it past the fuse.
    EXPECT_EQ(FramesUntilDestroyed(*pxM80, 100), 2);
    // The gummi shot goes off at its first impact, with the tuning's radius and damage.
    g_axDamaged.clear();
    // A value other than the 140 put back below, so the check shows that the blast takes its
    // damage from the tuning and not from a fixed number.
    P::dbg_fDosk_Dorb_GummiShotDamage = 60.0f;
    Dosk_Msg_ProjectileRequest xGummi = Request(P::TYPE_GUMMI);
    // The shot starts at the crate's own position, so the distance to the blast is 0 and the full
    // 60 is expected.
    xGummi.xStart = {0, 0, 5};
    P* pxGummi = Shoot(xGummi);
    HitWall(*pxGummi);
    EXPECT_EQ(FramesUntilDestroyed(*pxGummi, 1), 1);
    ASSERT_EQ(DamageTo(300).size(), 1u);
    EXPECT_EQ(DamageTo(300)[0].uType, static_cast<u32>(DOSK_DAMAGETYPE_BALL_BLAST));
    EXPECT_FLOAT_EQ(DamageTo(300)[0].fDamage, 60.0f);
    // The tuning is static and outlives this test, so tests that run later in the same process
    // would see the changed value.
    P::dbg_fDosk_Dorb_GummiShotDamage = 140.0f;
    // Type 10 flies at exactly 60 units a second.
    P* pxFast = Shoot(Request(P::TYPE_CONSTANT_SPEED, 5.0f));
    Step(*pxFast);
    ExpectNear(Velocity(*pxFast), {0, 0, 60});
}

TEST_F(Projectile, ImpactsDestroyByTheTypesRules)
{
    // Far from the shots' start. Touch writes the contact by hand, so the distance doesn't matter
    // for it.
    Object* pxCrate = Place<Object>(300, {0, 0, 30});
    struct Case
    {
        u32 uType;
        bool bObject;
        bool bDestroyed;
    };
    // The atom's two rows tell objects from the world: the same type goes on one contact and stays
    // on the other.
    const Case axCases[] = {
        {0, true, false}, {0, false, false}, // a shot lives on after its impacts
        {2, true, true},  {2, false, true},  // the egg breaks at any impact
        {7, true, true},  {7, false, false}, // the atom at objects only
        {16, false, true},                   // the laser explodes and goes
    };
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.uType);
        P* pxShot = Shoot(Request(c.uType));
        if (c.bObject)
            Touch(*pxShot, *pxCrate);
        else
            HitWall(*pxShot);
        Step(*pxShot);
        EXPECT_EQ(pxShot->IsDestroyed(), c.bDestroyed);
        // The impact is recorded whether or not it ends the shot. Masked, as other flags may be
        // set too.
        EXPECT_EQ(pxShot->GetFlags() & P::FLAG_HAS_IMPACTED, P::FLAG_HAS_IMPACTED);
    }
    // An environment impact is reported at most every 0.2 s of age.
    P* pxShot = Shoot(Request(0));
    HitWall(*pxShot);
    Step(*pxShot);
    EXPECT_EQ(pxShot->GetImpactVolume(), 1.0f);
    EXPECT_EQ(pxShot->GetImpactMaterial(), 0u) << "no face of the world lies ahead";
}

TEST_F(Projectile, TheApesBarrelIsHeldThenThrown)
{
    Object* pxApe = Place<Object>(400, {0, 0, 0});
    Place<Object>(300, {0, 0, 2.5f});
    // Holds the GUID of the barrel in the ape's hands, with 999 for none. CreateBarrelFromMessage
    // both reads and writes it, which is how one call knows what an earlier one made.
    u32 uHeld = 999;
    const std::vector<u8> xGrab = Bytes(Request(P::TYPE_BARREL, 0.0f));
    Orvan_Message* pxMessage = Make(Dosk_Msg_ProjectileRequest::TYPE, 400, 400, Dosk_Msg_ProjectileRequest::SIZE);
    std::copy(xGrab.begin(), xGrab.end(), pxMessage->GetData());
    // Throwing what is not held does nothing.
    Dosk_Msg_ProjectileRequest xThrow = Request(P::TYPE_BARREL, 10.0f);
    std::vector<u8> xThrowBytes = Bytes(xThrow);
    Orvan_Message* pxThrow = Make(Dosk_Msg_ProjectileRequest::TYPE, 400, 400, Dosk_Msg_ProjectileRequest::SIZE);
    std::copy(xThrowBytes.begin(), xThrowBytes.end(), pxThrow->GetData());
    EXPECT_EQ(P::CreateBarrelFromMessage(pxThrow, *pxApe, uHeld), nullptr);
    P* pxBarrel = P::CreateBarrelFromMessage(pxMessage, *pxApe, uHeld);
    ASSERT_NE(pxBarrel, nullptr);
    EXPECT_EQ(uHeld, pxBarrel->GetGUID());
    EXPECT_EQ(pxBarrel->GetParentGUID(), 400u);
    EXPECT_EQ(pxBarrel->GetParentAttachID(), P::BARREL_MARKER);
    EXPECT_EQ(pxBarrel->GetPhysicsObject()->GetInvMass(false), 9999.0f);
    EXPECT_EQ(pxBarrel->GetPhysicsObject()->GetHandleToIgnore(), pxApe->GetPhysicsObject()->GetHandle());
    // 200 updates are 50 s, well past the 6 s after which a plain shot goes.
    EXPECT_EQ(FramesUntilDestroyed(*pxBarrel, 200), -1) << "held, it never ages out";
    P* pxThrown = P::CreateBarrelFromMessage(pxThrow, *pxApe, uHeld);
    // The throw gives back the entity made by the grab; no second barrel is made.
    EXPECT_EQ(pxThrown, pxBarrel);
    EXPECT_EQ(uHeld, 999u);
    EXPECT_EQ(pxBarrel->GetParentGUID(), 999u);
    // The age starts again at the throw. The time spent in the ape's hands would otherwise count
    // against the flight.
    EXPECT_EQ(pxBarrel->GetAge(), 0.0f);
    ExpectNear(Velocity(*pxBarrel), {0, 0, 10});
    g_axDamaged.clear();
    HitWall(*pxBarrel);
    EXPECT_EQ(FramesUntilDestroyed(*pxBarrel, 1), 1) << "its first impact";
    ASSERT_EQ(DamageTo(300).size(), 1u);
    EXPECT_EQ(DamageTo(300)[0].uType, static_cast<u32>(DOSK_DAMAGETYPE_GORGAN));
    // CreateBarrelFromMessage leaves the messages to its caller, which is why the throw could be
    // used twice above.
    Orvan_Network::DestroyMessage(pxMessage);
    Orvan_Network::DestroyMessage(pxThrow);
}

TEST_F(Projectile, ImpulsesAreIgnored)
{
    P* pxShot = Shoot(Request(0));
    const Orvan_Vector_3 v = Velocity(*pxShot);
    // The push is 100 along x, across the flight, so any effect would show. The message is still
    // reported as taken.
    EXPECT_TRUE(Deliver(*pxShot, SPO::MSG_IMPULSE, ObjectTest::Payload().F32(100).F32(0).F32(0).U32(0)));
    ExpectNear(Velocity(*pxShot), v);
}

TEST_F(Projectile, TheSaveRecordIsThePhysicsObjects)
{
    P* pxShot = Shoot(Request(0));
    pxShot->SetPosition({1, 2, 3});
    P* pxCopy = new P(6000);
    // The copy has another GUID, and yet the two sides must match byte for byte.
    EXPECT_EQ(Restored(*pxShot, *pxCopy), Saved(*pxShot));
    const std::vector<u8> xSaved = Saved(*pxShot);
    ASSERT_GE(xSaved.size(), 8u);
    // The record starts with two big-endian words: the projectile's own version, then that of the
    // physics object's record which follows it.
    EXPECT_EQ(Orvan_BE_ReadU32(xSaved.data()), 2u);
    EXPECT_EQ(Orvan_BE_ReadU32(xSaved.data() + 4), static_cast<u32>(Dosk_ServerEntity_PhysicsObject::CHUNK_VERSION));
    // Any version word; physics records of every version.
    for (i32 iWord : {0, 1, 2, 7})
        for (i32 iVersion : {0, 1, 2, 3, 4, 5})
        {
            SCOPED_TRACE(iWord * 10 + iVersion);
            ObjectChunkWriter::GamePhysicsObject x;
            x.iVersion = iVersion;
            x.xObject.xPosition = {4, 5, 6};
            x.fAlpha = 0.25f;
            const std::vector<u8> xBuffer = ObjectChunkWriter::ProjectileBuffer(x, iWord);
            // A GUID of its own for each pair. Versions stay below 10, so 10 * word + version
            // doesn't repeat; the values run from 6001 to 6076 and miss the 6000 used above.
            P* pxRead = new P(6001 + iWord * 10 + iVersion);
            const char* p = reinterpret_cast<const char*>(xBuffer.data());
            EXPECT_TRUE(pxRead->InitialiseFromChunkBuffer(p, p + xBuffer.size()));
            EXPECT_EQ(pxRead->GetPosition(), Orvan_Vector_3(4, 5, 6));
            // Alpha is read from version 2 on; older records leave it at 1.
            EXPECT_EQ(pxRead->GetAlpha(), iVersion >= 2 ? 0.25f : 1.0f);
        }
}

TEST_F(Projectile, ACheckpointLeavesShotsInFlightOut)
{
    // Nothing makes a projectile from a checkpoint's entity chunk, so none
    // is written there: a restored level has no shots in flight.
    P* pxShot = Shoot(Request(0));
    Orvan_StaticSaveBlock xBlock(4096);
    // The fill level is noted first and compared afterwards, so that even a stray header would be
    // noticed.
    const u32 uUsed = xBlock.GetUsed();
    EXPECT_EQ(Orvan_Chunk_Entity::Create(pxShot, xBlock), 0);
    EXPECT_EQ(xBlock.GetUsed(), uUsed);
}

TEST_F(Projectile, TheClientHalfFollowsTheUpdates)
{
    P* pxShot = Shoot(Request(P::TYPE_LASER));
    // The client half comes into being when a frame carries the server's state across.
    Frame();
    // The cast gives null both when no client has this GUID and when it has another class, so the
    // check below covers both.
    auto* pxClient = dynamic_cast<C*>(Orvan_ClientEntity_PhysicalObject::s_xList.FindLive(pxShot->GetGUID()));
    ASSERT_NE(pxClient, nullptr);
    EXPECT_EQ(pxClient->GetType(), static_cast<u32>(P::TYPE_LASER));
    EXPECT_EQ(pxClient->GetCurrentPosition(), Orvan_Vector_3(0, 0, 2));
    // Destroyed on the server, gone on the client.
    const u32 uGUID = pxShot->GetGUID();
    pxShot->SetThisAndClientsAsDestroyed();
    Frame();
    EXPECT_EQ(Orvan_ClientEntity_PhysicalObject::s_xList.FindLive(uGUID), nullptr);
}

TEST_F(Projectile, TheClientPlaysItsTypesSoundsAndEffects)
{
    struct Case
    {
        u32 uType;
        float fActorHit;
        float fImpact;
        std::vector<std::string> xLog;
    };
    // Each sound is logged with the volume from the update, and a volume of 0 brings no sound, as
    // the last row shows. Type 0 plays by the material it struck, here 3, while types 5 and 10
    // have a sound of their own. Type 22 gets both volumes at once and plays the impact before the
    // actor hit.
    const Case axCases[] = {
        {0, 0.0f, 0.5f, {"material 3 100 0.50", "effect B9AEEBBB down"}},
        {0, 0.2f, 0.0f, {"sound 202659DF 0.20"}},
        {5, 0.0f, 1.0f, {"sound AA309926 1.00", "effect B9AEEBBB down"}},
        {10, 0.0f, 0.1f, {"sound 6928E8F7 0.10"}},
        {22, 0.3f, 0.1f, {"sound 0E1ECBCD 0.10", "sound 0E21F3B9 0.30", "effect B9AEEBBB down"}},
        {35, 0.0f, 0.0f, {}},
    };
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.uType);
        WatchedClient* pxClient = WatchedClient::Make(7000);
        // Everything not written below stays 0. The fields from byte 80 on are big-endian words:
        // actor hit volume, impact volume, material, type and owner.
        std::vector<u8> a(C::UPDATE_SIZE, 0);
        Orvan_BE_WriteF32(a.data() + 80, c.fActorHit);
        Orvan_BE_WriteF32(a.data() + 84, c.fImpact);
        Orvan_BE_WriteU32(a.data() + 88, 3);
        Orvan_BE_WriteU32(a.data() + 92, c.uType);
        Orvan_BE_WriteU32(a.data() + 96, OWNER);
        EXPECT_TRUE(Deliver(*pxClient, PO::MSG_CLIENT_UPDATE, a));
        EXPECT_EQ(pxClient->m_asLog, c.xLog);
        EXPECT_EQ(pxClient->GetType(), c.uType);
        // A short update is taken and changes nothing.
        a.pop_back();
        EXPECT_TRUE(Deliver(*pxClient, PO::MSG_CLIENT_UPDATE, a));
        EXPECT_EQ(pxClient->m_asLog.size(), c.xLog.size());
        // Deleted by hand, because the next round makes another client with the same GUID.
        delete pxClient;
    }
    // Destruction effects by type.
    const std::pair<u32, std::vector<std::string>> axDestroyed[] = {
        {11, {"effect 084AD3A7 down", "sound 214CBEAC 1.00"}},
        {16, {"effect 8813AF9C forward"}},
        {31, {"effect 3265221E down"}},
        {0, {}},
    };
    for (const auto& x : axDestroyed)
    {
        SCOPED_TRACE(x.first);
        WatchedClient* pxClient = WatchedClient::Make(7001);
        std::vector<u8> a(C::UPDATE_SIZE, 0);
        Orvan_BE_WriteU32(a.data() + 92, x.first);
        // The client learns its type from an update, so one has to arrive before the destruction.
        // Its volumes are 0, which keeps the log empty until then.
        Deliver(*pxClient, PO::MSG_CLIENT_UPDATE, a);
        Deliver(*pxClient, 2);
        EXPECT_EQ(pxClient->m_asLog, x.second);
        EXPECT_TRUE(pxClient->IsDestroyed());
        // Lets the entity system clear away the destroyed client before GUID 7001 is used again.
        Orvan_Entity_System::Update();
    }
}
