// The game's physics objects as the level makes them: the record around the
// engine's parts, the body it sets up, and the client half made from the
// first update.
#include "engine/animation/Orvan_Animation.h"
#include "engine/entity/Orvan_ClientEntity_PhysicalObject.h"
#include "engine/entity/Orvan_EntityFactories.h"
#include "engine/render/Orvan_Material_System.h"
#include "game/core/Dosk_LOS.h"
#include "game/core/Dosk_ProjectHooks.h"
#include "game/objects/Dosk_ClientEntity_PhysicsObject.h"
#include "game/objects/Dosk_Message_PhysicalObject_ClientUpdate.h"
#include "game/objects/Dosk_ServerEntity_PhysicsObject.h"
#include "game/characters/Dosk_ServerEntity_HandOfOshan_SnapToPoint.h"
#include "game/render/Dosk_SpecialFX.h"

#include <cmath>
#include "tests/engine/animation/AnimationTestSupport.h"
#include "tests/engine/entity/LevelEntityTestSupport.h"
#include "tests/engine/entity/PhysicalObjectTestSupport.h"
#include "tests/engine/physics/PhysicsTestSupport.h"
#include "tests/game/objects/GameObjectTestSupport.h"
#include "tests/support/ConsoleCapture.h"
#include "tests/support/VerboseOutput.h"
#include "tools/ObjectChunkWriter.h"

namespace
{
typedef Orvan_ServerEntity_PhysicalObject PO;

class GamePhysicsObject : public ObjectTest::Fixture
{
protected:
    void SetUp() override
    {
        ObjectTest::Fixture::SetUp();
        // Runs after the engine fixture's own set-up and before a test body loads its first
        // record.
        Dosk_ProjectHooks::Install();
    }

    // Sends the record through the level's own entity path instead of constructing the object
    // directly. The result is null if no entity was made or if it is of another class, so callers
    // assert it before use.
    static Dosk_ServerEntity_PhysicsObject* Load(u32 uGUID, const ObjectChunkWriter::GamePhysicsObject& x)
    {
        LevelTest::ProcessEntity(0, uGUID, 7, ObjectChunkWriter::GamePhysicsObjectBuffer(x));
        return dynamic_cast<Dosk_ServerEntity_PhysicsObject*>(Orvan_Entity_Server::s_xList.FindLive(uGUID));
    }
};

// The record most tests start from, changing only the fields they are about. Health (20) and
// maximum health (25) differ on purpose, so that a mix-up of the two shows.
ObjectChunkWriter::GamePhysicsObject Crate()
{
    ObjectChunkWriter::GamePhysicsObject x;
    x.xObject.xPosition = {1, -3, 2};
    x.xObject.fHealth = 20;
    x.xObject.iBBIndex = 8;
    x.uObjectFlags = 0x10000000;
    x.uDamageImmunityMask = 0x5;
    x.fMaxHealth = 25;
    x.fAlpha = 0.5f;
    x.uPhysicsFlags = 0xFA000001;
    return x;
}
} // namespace

// Loads the newest record, then an old one, then one cut short, and checks what each leaves on the
// object and its body.
TEST_F(GamePhysicsObject, TheLevelsRecordMakesAnObjectOnADynamicBody)
{
    Dosk_ServerEntity_PhysicsObject* pxCrate = Load(5000, Crate());
    ASSERT_NE(pxCrate, nullptr);
    ASSERT_NE(pxCrate->GetPhysicsObject(), nullptr);
    EXPECT_EQ(pxCrate->GetPhysicsObject()->GetType(), ORVAN_PHYSICS_OBJECT_TYPE_DYNAMIC);
    EXPECT_EQ(pxCrate->GetPosition(), Orvan_Vector_3(1, -3, 2));
    EXPECT_EQ(pxCrate->GetClassification(), 7);
    EXPECT_EQ(pxCrate->GetHealth(), 20.0f);
    EXPECT_EQ(pxCrate->GetMaxHealth(), 25.0f);
    EXPECT_EQ(pxCrate->GetDamageImmunityMask(), 0x5u);
    EXPECT_EQ(pxCrate->GetAlpha(), 0.5f);
    // 0xFA000001 has bits 27 to 30 set, together 0x78000000; taking them out leaves 0x82000001.
    // The other bits pass through unchanged.
    EXPECT_EQ(pxCrate->GetPhysicsFlags(), 0x82000001u) << "run-time bits 27 to 30 are dropped";
    EXPECT_EQ(pxCrate->GetPhysicsObject()->GetFlagsOfPolysToIgnore() & 0x8000, 0x8000);
    EXPECT_NE(pxCrate->GetPhysicsObject()->GetCollisionObject(), nullptr);

    // Older records: no opacity or flags, the maximum health is the health read.
    ObjectChunkWriter::GamePhysicsObject xOld = Crate();
    // Each part of the record has its own version number, and all three are lowered here. The
    // values Crate() sets for opacity, flags and maximum health must then have no effect on the
    // object.
    xOld.iVersion = 1;
    xOld.iObjectVersion = 16;
    xOld.xPhysics.iVersion = 0;
    Dosk_ServerEntity_PhysicsObject* pxOld = Load(5001, xOld);
    ASSERT_NE(pxOld, nullptr);
    EXPECT_EQ(pxOld->GetPhysicsObject()->GetType(), ORVAN_PHYSICS_OBJECT_TYPE_STATIC);
    EXPECT_EQ(pxOld->GetMaxHealth(), 20.0f);
    EXPECT_EQ(pxOld->GetAlpha(), 1.0f);
    EXPECT_EQ(pxOld->GetPhysicsFlags(), Dosk_ServerEntity_PhysicsObject::DEFAULT_PHYSICS_FLAGS);
    // A record cut short makes nothing.
    std::vector<u8> xShort = ObjectChunkWriter::GamePhysicsObjectBuffer(Crate());
    // A single missing byte at the very end is enough to refuse the whole record; no half-read
    // entity may remain in the list.
    xShort.resize(xShort.size() - 1);
    LevelTest::ProcessEntity(0, 5002, 7, xShort);
    EXPECT_EQ(Orvan_Entity_Server::s_xList.FindLive(5002), nullptr);
}

// Saves one object and reads the bytes into another that was made without a record, so what the
// copy knows about position, health, opacity and flags came from the stream.
TEST_F(GamePhysicsObject, SavesAndRestoresThroughTheStream)
{
    Dosk_ServerEntity_PhysicsObject* pxCrate = Load(5000, Crate());
    ASSERT_NE(pxCrate, nullptr);
    Orvan_Chunk_Memory_Stream xStream;
    pxCrate->WriteToChunkStream(xStream);
    Dosk_ServerEntity_PhysicsObject* pxCopy = new Dosk_ServerEntity_PhysicsObject(6000);
    Orvan_Chunk_Memory_Stream xReader(static_cast<const void*>(xStream.GetBuffer()), xStream.GetPosition());
    pxCopy->ReadFromChunkStream(xReader);
    // The read must end exactly where the write ended. A difference would shift everything that
    // follows this object in a longer stream.
    EXPECT_EQ(xReader.GetPosition(), xStream.GetPosition());
    EXPECT_EQ(pxCopy->GetPosition(), pxCrate->GetPosition());
    EXPECT_EQ(pxCopy->GetMaxHealth(), 25.0f);
    EXPECT_EQ(pxCopy->GetAlpha(), 0.5f);
    EXPECT_EQ(pxCopy->GetObjectFlags(), 0x10000000u);
}

// The level makes only the server object. One Frame() carries its update across, and the client
// half is then found under the same GUID in the client's own list.
TEST_F(GamePhysicsObject, ItsClientHalfComesWithTheFirstUpdate)
{
    Dosk_ServerEntity_PhysicsObject* pxCrate = Load(5000, Crate());
    ASSERT_NE(pxCrate, nullptr);
    Frame();
    auto* pxClient = dynamic_cast<Dosk_ClientEntity_PhysicsObject*>(Orvan_ClientEntity_PhysicalObject::s_xList.FindLive(5000));
    ASSERT_NE(pxClient, nullptr);
    EXPECT_EQ(pxClient->GetCurrentPosition(), Orvan_Vector_3(1, -3, 2));
    EXPECT_EQ(pxClient->GetHealth(), 20.0f);
    EXPECT_EQ(pxClient->GetClassification(), 7);
    // A hide message reaches the client half through the physical object's handler.
    pxCrate->HandleMessage(nullptr);
    // Addressed by hand to GUID 5000, which both halves share, and sent over the network layer, so
    // it takes the route to the client half instead of being handed to it directly.
    Orvan_Message* pxMessage = Orvan_Network::CreateMessage(PO::MSG_HIDE, 0, 0, nullptr);
    pxMessage->uDestination = 5000;
    pxMessage->uSender = 5000;
    Orvan_Network::Send(pxMessage, true, true);
    EXPECT_NE(pxClient->GetInvisibility(), 0);
}

// Asks the ray queries about one crate while its state changes from resting to awake, static and
// finally ignored. In these results GUID 0 means that nothing was hit.
TEST_F(GamePhysicsObject, TheGamesRayQueriesFindPhysicsObjects)
{
    ObjectChunkWriter::GamePhysicsObject x = Crate();
    x.xObject.xPosition = {5, 0, 0};
    x.uObjectFlags = 0x40000000; // the hand power can pick it up
    Dosk_ServerEntity_PhysicsObject* pxCrate = Load(5000, x);
    ASSERT_NE(pxCrate, nullptr);
    // Starts at the origin's side and runs along +x for 10 units, with the crate at x = 5 well
    // inside that reach. 999 names no entity, so nobody is left out of the query.
    const Orvan_LOS_InputData xRay({0, -0.5f, 0}, {1, 0, 0}, 999, 10.0f);
    EXPECT_EQ(Dosk_LOS::TestAgainstEverythingExceptActors(&xRay)->m_uGUID, 5000u);
    EXPECT_EQ(Dosk_LOS::TestAgainstPhysicsObjectsLiftsSeeSawsAndActors(&xRay)->m_uGUID, 5000u);
    EXPECT_EQ(Dosk_LOS::TestAgainstEnvironmentAndStatics(&xRay)->m_uGUID, 0u) << "not static";
    // The crate hasn't moved and the ray is the same; being awake is what takes it out of the next
    // query.
    pxCrate->GetPhysicsObject()->WakeUp();
    EXPECT_EQ(Dosk_LOS::TestAgainstEverythingExceptActorsAndAwakeHooObjects(&xRay)->m_uGUID, 0u) << "awake";
    // Adds the flag to those already there; setting it is enough for the query of statics to find
    // the crate that it passed over before.
    pxCrate->SetPhysicalObjectFlags(pxCrate->GetPhysicalObjectFlags() | PO::FLAG_STATIC);
    EXPECT_EQ(Dosk_LOS::TestAgainstEnvironmentAndStatics(&xRay)->m_uGUID, 5000u);
    // Replaces all the flags, so the static flag goes too. What counts below is that a body which
    // ignores collisions can't be hit by a ray.
    pxCrate->SetPhysicalObjectFlags(PO::FLAG_NO_COLLISIONS);
    EXPECT_EQ(Dosk_LOS::TestAgainstEverythingExceptActors(&xRay)->m_uGUID, 0u) << "an ignored body";
}

// The payload is three floats and a flag word, 16 bytes. The cases go from a short one through a
// plain push and a limited push to a body that impulses must not move.
TEST_F(GamePhysicsObject, ImpulsesMoveOnlyDynamicAndActorBodies)
{
    auto Push = [](Dosk_ServerEntity_PhysicsObject& rxObject, const std::vector<u8>& xPayload) {
        return Deliver(rxObject, Dosk_ServerEntity_PhysicalObject::MSG_IMPULSE, xPayload);
    };
    Dosk_ServerEntity_PhysicsObject* pxCrate = Load(5000, Crate());
    ASSERT_NE(pxCrate, nullptr);
    Orvan_Physics_Object* pxBody = pxCrate->GetPhysicsObject();
    EXPECT_TRUE(pxBody->IsAsleep());
    EXPECT_FALSE(Push(*pxCrate, ObjectTest::Payload().F32(1).F32(0).F32(0))) << "short";
    // With flag word 0 the impulse is added as a velocity without mass scaling: 3 along x gives a
    // speed of 3 along x. It also wakes the body, which was asleep after loading.
    EXPECT_TRUE(Push(*pxCrate, ObjectTest::Payload().F32(3).F32(0).F32(4).U32(0)));
    EXPECT_FALSE(pxBody->IsAsleep());
    Orvan_Vector_3 xLinear, xAngular;
    pxBody->GetVelocities(xLinear, xAngular);
    EXPECT_NEAR(xLinear.x, 3.0f, 1e-4f);
    // Zeroed first and limited to a length of 100.
    EXPECT_TRUE(Push(*pxCrate, ObjectTest::Payload().F32(0).F32(300).F32(400).U32(0xA0000000)));
    pxBody->GetVelocities(xLinear, xAngular);
    EXPECT_NEAR(xLinear.x, 0.0f, 1e-4f);
    EXPECT_NEAR(xLinear.Length(), 100.0f, 1e-2f);
    // An externally controlled body takes the message and stays as it is.
    pxBody->ChangeType(ORVAN_PHYSICS_OBJECT_TYPE_EXTERNALLY_CONTROLLED);
    EXPECT_TRUE(Push(*pxCrate, ObjectTest::Payload().F32(5).F32(0).F32(0).U32(0x80000000)));
}

// Runs a movable crate from awake to asleep. Only when its body sleeps does Update turn it into an
// externally controlled one, count it as a blocker on the waypoint links beneath it and report the
// place.
TEST_F(GamePhysicsObject, AMovableObjectAsleepSettlesAndBlocksTheLinksUnderIt)
{
    // Waypoint 0 under the crate, linked both ways with 1; 2 far away.
    m_xNav.m_axWaypoints = {{{2, 0, 0}, {1}}, {{6, 0, 0}, {0, 2}}, {{6, 0, 40}, {1}}};
    ObjectChunkWriter::GamePhysicsObject x = Crate();
    x.xObject.xPosition = {2, -1, 0};
    x.xObject.uFlags = PO::FLAG_BLOCK_WAYPOINT_LINKS;
    x.uObjectFlags = Dosk_ServerEntity_PhysicalObject::FLAG_CAN_BE_PICKED_UP;
    Dosk_ServerEntity_PhysicsObject* pxCrate = Load(5000, x);
    ASSERT_NE(pxCrate, nullptr);
    Orvan_Physics_Object* pxBody = pxCrate->GetPhysicsObject();
    // An awake body must not settle, or an object still in motion would be frozen in mid-air.
    pxBody->WakeUp();
    pxCrate->Update();
    EXPECT_EQ(pxBody->GetType(), ORVAN_PHYSICS_OBJECT_TYPE_DYNAMIC) << "awake: still moving";
    // Held still, the body falls asleep and the object settles where it lies.
    pxBody->SetGravityScale(0.0f);
    Orvan_Timers::s_fGameTime = 0.02f;
    for (int i = 0; i < 60; ++i)
        Orvan_Physics_System::Update();
    ASSERT_TRUE(pxBody->IsAsleep());
    // Throws away the lines printed so far, so that the comparison below sees just the one that
    // settling prints.
    NewConsoleLines();
    const VerboseOutput xVerbose; // the line that says so
    pxCrate->Update();
    EXPECT_EQ(pxBody->GetType(), ORVAN_PHYSICS_OBJECT_TYPE_EXTERNALLY_CONTROLLED);
    // The arguments are a waypoint and the index of one of its links. (0, 0) is the link from 0 to
    // 1 and (1, 0) the way back, both blocked once; (1, 1) leads from 1 to 2, away from the crate,
    // and stays free.
    EXPECT_EQ(m_xNav.Blockers(0, 0), 1);
    EXPECT_EQ(m_xNav.Blockers(1, 0), 1);
    EXPECT_EQ(m_xNav.Blockers(1, 1), 0);
    EXPECT_EQ(NewConsoleLines(), std::vector<std::string>{"Physics object 5000 settled at 2.00, -1.00, 0.00"});
    // Once fixed it settles no more.
    pxCrate->Update();
    EXPECT_TRUE(NewConsoleLines().empty());
}

// Loads records from before certain flags existed and checks which ones are filled in. In the
// table, 0x02000000 appears up to version 3 whether or not the object can be picked up, and
// 0x01000000 up to version 4 for objects that can. A version 2 record of a pickable object
// therefore gets both, 0x03000000, and version 5 gets nothing.
TEST_F(GamePhysicsObject, OlderRecordsGainTheirFlagDefaults)
{
    struct Case
    {
        i32 iVersion;
        u32 uObjectFlags;
        u32 uFlags;
    };
    const u32 PICKABLE = Dosk_ServerEntity_PhysicalObject::FLAG_CAN_BE_PICKED_UP;
    const std::vector<Case> axCases = {
        {2, 0, 0x02000000u},        {2, PICKABLE, 0x03000000u}, {3, 0, 0x02000000u},
        {4, PICKABLE, 0x01000000u}, {5, PICKABLE, 0x00000000u},
    };
    u32 uGUID = 5000;
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.iVersion);
        ObjectChunkWriter::GamePhysicsObject x = Crate();
        x.iVersion = c.iVersion;
        x.uObjectFlags = c.uObjectFlags;
        // Zero here means that each bit found after loading was added by the version rules.
        x.uPhysicsFlags = 0; // written from version 3
        Dosk_ServerEntity_PhysicsObject* pxObject = Load(uGUID++, x);
        ASSERT_NE(pxObject, nullptr);
        EXPECT_EQ(pxObject->GetPhysicsFlags(), c.uFlags);
    }
    // A version-0 record fixes an object the hand can move, which then blocks links.
    ObjectChunkWriter::GamePhysicsObject x = Crate();
    // The outer record and the physics part are both set to version 0. The pickable flag makes the
    // difference: the old record in the first test, which lacks it, ends up on a static body
    // instead.
    x.iVersion = 0;
    x.xPhysics.iVersion = 0;
    x.uObjectFlags = PICKABLE;
    Dosk_ServerEntity_PhysicsObject* pxFixed = Load(uGUID++, x);
    ASSERT_NE(pxFixed, nullptr);
    EXPECT_EQ(pxFixed->GetPhysicsObject()->GetType(), ORVAN_PHYSICS_OBJECT_TYPE_EXTERNALLY_CONTROLLED);
    EXPECT_TRUE(pxFixed->GetPhysicalObjectFlags() & PO::FLAG_BLOCK_WAYPOINT_LINKS);
}

// Walks through the calls in their order of use: picked up, dropped, snapped for a while and
// released. After each one it checks the state that later updates depend on.
TEST_F(GamePhysicsObject, TheHandPowersMomentsSetTheirStates)
{
    ObjectChunkWriter::GamePhysicsObject x = Crate();
    x.uObjectFlags = Dosk_ServerEntity_PhysicalObject::FLAG_CAN_BE_PICKED_UP;
    Dosk_ServerEntity_PhysicsObject* pxObject = Load(5000, x);
    ASSERT_NE(pxObject, nullptr);
    typedef Dosk_ServerEntity_PhysicsObject P;
    pxObject->OnHoOPickedUp(321);
    EXPECT_EQ(pxObject->GetHolderGuid(), 321u);
    // Both bits must be set. Masking first keeps the record's other flags out of the comparison.
    EXPECT_EQ(pxObject->GetPhysicsFlags() & (P::FLAG_HELD | P::FLAG_WATCHING_GROUND), P::FLAG_HELD | P::FLAG_WATCHING_GROUND);
    EXPECT_TRUE(pxObject->GetObjectFlags() & Dosk_ServerEntity_PhysicalObject::FLAG_IMPACT_SOUND_ENABLED);
    pxObject->OnHoODropped();
    // Dropping forgets the holder: 999 is the GUID that names no entity.
    EXPECT_EQ(pxObject->GetHolderGuid(), 999u);
    EXPECT_TRUE(pxObject->GetPhysicsFlags() & P::FLAG_JUST_DROPPED);
    Orvan_Vector_3 xLinear, xAngular;
    // +y points down, so the 5 along y is a push toward the ground, with nothing sideways.
    pxObject->GetPhysicsObject()->GetVelocities(xLinear, xAngular);
    EXPECT_NEAR(xLinear.y, 5.0f, 1e-4f) << "dropped objects start downward";
    EXPECT_NEAR(xLinear.x, 0.0f, 1e-4f);
    // The flag lasts until the next update, which uses it to look for a snap point. None exists
    // here, so the flag goes and the object simply falls.
    pxObject->Update();
    EXPECT_FALSE(pxObject->GetPhysicsFlags() & P::FLAG_JUST_DROPPED) << "no snap point takes it";
    pxObject->OnHoOTemporarySnap();
    EXPECT_TRUE(pxObject->GetPhysicsFlags() & P::FLAG_SNAPPED);
    pxObject->OnHoOTemporaryUnsnap();
    EXPECT_FALSE(pxObject->GetPhysicsFlags() & P::FLAG_SNAPPED);
    // One made at run time stands on a dynamic body and ignores damage of type 3.
    Dosk_ServerEntity_PhysicsObject* pxMade = Dosk_ServerEntity_PhysicsObject::Create();
    ASSERT_NE(pxMade, nullptr);
    EXPECT_NE(pxMade->GetGUID(), 999u);
    EXPECT_EQ(pxMade->GetPhysicsObject()->GetType(), ORVAN_PHYSICS_OBJECT_TYPE_DYNAMIC);
    // The whole mask is compared, so the new object is immune to this one type and to no other.
    EXPECT_EQ(pxMade->GetDamageImmunityMask(), P::DAMAGE_TYPE_3);
}

// Starts a snap, stops the clock half way and then moves it just past the end. The duration comes
// from the squared distance the caller passes, not from the positions: the point is 4 units away
// in all three cases, yet they take 5, 1 and 0 seconds.
TEST_F(GamePhysicsObject, SnapsTakeTheirTimeAndArrive)
{
    typedef Dosk_ServerEntity_HandOfOshan_SnapToPoint Snap;
    struct Case
    {
        float fDistanceSquared;
        float fSeconds;
    };
    u32 uGUID = 5000;
    for (const Case& c : {Case{300, 5}, Case{30, 1}, Case{0, 0}})
    {
        SCOPED_TRACE(c.fDistanceSquared);
        ObjectChunkWriter::GamePhysicsObject x = Crate();
        x.xObject.xPosition = {0, 0, 0};
        x.uObjectFlags = Dosk_ServerEntity_PhysicalObject::FLAG_CAN_BE_PICKED_UP;
        Dosk_ServerEntity_PhysicsObject* pxObject = Load(uGUID, x);
        ASSERT_NE(pxObject, nullptr);
        // The offset of 100 keeps the snap points' GUIDs clear of the objects', which count up
        // from 5000.
        Snap* pxSnap = new Snap(uGUID + 100);
        pxSnap->m_xPosition = {4, 0, 0};
        // A quarter turn about y, while the object starts unturned, so the snap has to turn it as
        // well as move it.
        pxSnap->m_xOrientation = {0, 0, 1, 0, 1, 0, -1, 0, 0};
        // Only the case with 30 is permanent. The last check of the loop depends on it: after a
        // permanent snap the hand can't take the object again, after the others it can.
        pxSnap->SetSnapsPermanently(c.fDistanceSquared == 30);
        ++uGUID;
        // Starts the clock at 10, so that progress has to be measured from the start of the snap
        // and not from time 0.
        Orvan_Timers::s_fLocalScaledTime = 10.0f;
        ASSERT_TRUE(pxObject->StartSnap(*pxSnap, c.fDistanceSquared));
        EXPECT_NEAR(pxObject->GetSnapDuration(), c.fSeconds, 1e-5f);
        EXPECT_EQ(pxObject->GetPhysicsObject()->GetType(), ORVAN_PHYSICS_OBJECT_TYPE_EXTERNALLY_CONTROLLED);
        // With a duration of 0 there is no half way; the single update below must bring the object
        // straight to its place.
        if (c.fSeconds > 0)
        {
            Orvan_Timers::s_fLocalScaledTime = 10.0f + c.fSeconds * 0.5f;
            pxObject->Update();
            EXPECT_NEAR(pxObject->GetPosition().x, 2.0f, 1e-4f) << "half way";
            // Half of the quarter turn is 45°, and element 2 of a turn about y is the sine of its
            // angle.
            EXPECT_NEAR(pxObject->GetOrientation()[2], std::sin(3.14159265f / 4), 1e-4f);
            Orvan_Timers::s_fLocalScaledTime = 10.0f + c.fSeconds + 0.01f;
        }
        pxObject->Update();
        EXPECT_EQ(pxObject->GetPosition(), Orvan_Vector_3(4, 0, 0));
        // Arriving clears the target, so that later updates don't go on pulling the object.
        EXPECT_EQ(pxObject->GetSnapTargetGuid(), 999u);
        EXPECT_TRUE(pxObject->GetPhysicsFlags() & Dosk_ServerEntity_PhysicsObject::FLAG_SNAPPED);
        EXPECT_EQ(pxObject->CanBePickedUpByHandOfOshan(), !pxSnap->DoObjectsSnapPermanently());
    }
    Orvan_Timers::s_fLocalScaledTime = 0.0f;
}

// The sweep toward a snap point starts at the object, wherever it stands: a
// crate between the object and the snap point blocks it, one beyond does not.
TEST_F(GamePhysicsObject, ASnapIsBlockedOnlyByWhatLiesOnItsPath)
{
    typedef Dosk_ServerEntity_HandOfOshan_SnapToPoint Snap;
    struct Case
    {
        float fBlockerX;
        bool bSnaps;
    };
    u32 uGUID = 6000;
    float fZ = 0;
    for (const Case& c : {Case{22, true}, Case{12, false}})
    {
        SCOPED_TRACE(c.fBlockerX);
        ObjectChunkWriter::GamePhysicsObject x = Crate();
        x.xObject.xPosition = {10, 0, fZ};
        x.uObjectFlags = Dosk_ServerEntity_PhysicalObject::FLAG_CAN_BE_PICKED_UP;
        Dosk_ServerEntity_PhysicsObject* pxObject = Load(uGUID, x);
        ObjectChunkWriter::GamePhysicsObject xBlocker = Crate();
        xBlocker.xObject.xPosition = {c.fBlockerX, 0, fZ};
        ASSERT_NE(Load(uGUID + 1, xBlocker), nullptr);
        ASSERT_NE(pxObject, nullptr);
        ASSERT_NE(pxObject->GetPhysicsObject()->GetCollisionObject(), nullptr);
        Snap* pxSnap = new Snap(uGUID + 100);
        pxSnap->m_xPosition = {14, 0, fZ};
        pxSnap->m_xOrientation = {1, 0, 0, 0, 1, 0, 0, 0, 1};
        // Each case uses two GUIDs in a row, the object's and the blocker's, so the count moves on
        // by two.
        uGUID += 2;
        fZ += 50; // the cases' objects stay in the world: keep them apart
        // 16 is the squared distance from 10 to 14.
        EXPECT_EQ(pxObject->StartSnap(*pxSnap, 16), c.bSnaps);
    }
}

// Checks what the first update gives the client half beyond place and health, and that a short
// update changes none of it.
TEST_F(GamePhysicsObject, TheClientHalfTakesOpacityAndFlagsAndFiltersRays)
{
    ObjectChunkWriter::GamePhysicsObject x = Crate();
    x.uPhysicsFlags = 0x82000000u;
    Dosk_ServerEntity_PhysicsObject* pxCrate = Load(5000, x);
    ASSERT_NE(pxCrate, nullptr);
    Frame();
    auto* pxClient = dynamic_cast<Dosk_ClientEntity_PhysicsObject*>(Orvan_ClientEntity_PhysicalObject::s_xList.FindLive(5000));
    ASSERT_NE(pxClient, nullptr);
    EXPECT_EQ(pxClient->GetAlpha(), 0.5f);
    // Not a copy of the server's word: 0x82000000 arrives as 0xC0000000, so the two halves number
    // their bits differently and a constant of one must not be used on the other.
    EXPECT_EQ(pxClient->GetClientPhysicsFlags(), 0xC0000000u);
    EXPECT_EQ(pxClient->GetDamageImmunityMask(), 0x5u) << "the record's mask";
    // Aimed straight at the crate at (1, -3, 2), so the ray does not miss it by position; the
    // option bit added below is what lets it pass.
    Orvan_LOS_InputData xRay({1, -3, -5}, {0, 0, 1}, 999, 10.0f);
    xRay.m_uOptions |= Dosk_ClientEntity_PhysicsObject::LOS_QUERY_FLAG_0x80;
    Orvan_LOS_OutputData xOut;
    EXPECT_FALSE(pxClient->LOSTest(&xRay, &xOut)) << "queries with flag 0x80 pass through";
    // A short update is taken and ignored.
    EXPECT_TRUE(Deliver(*pxClient, PO::MSG_CLIENT_UPDATE, std::vector<u8>(79)));
    EXPECT_EQ(pxClient->GetAlpha(), 0.5f);
}

// Drops a crate on a floor three times: on plain ground, on the answering material, and on that
// material with a face flag that silences it. The effect and the sound must each come once in the
// second case and not at all in the others.
TEST_F(GamePhysicsObject, AThrownObjectLandingOnTheAnsweringGroundPlaysItsEffectAndSoundOnce)
{
    typedef Dosk_ServerEntity_PhysicsObject P;
    // File materials 0 (plain ground) and 1 (the answering type).
    Orvan_Material_System::Initialise();
    // Makes room for the two material numbers the faces use. Number 1 is then marked with the type
    // that the landing check looks for.
    Orvan_Material_System::NewConversionList(2);
    Orvan_Material_System::CreateMaterial(0);
    Orvan_Material_System::GetMaterial(Orvan_Material_System::CreateMaterial(1))->m_uProjectFlags =
        P::LANDING_MATERIAL_TYPE;
    struct Case
    {
        i16 iMaterial;
        u16 uFaceFlags;
        bool bAnswers;
    };
    u32 uGUID = 5000;
    for (const Case& c : {Case{0, 0, false}, Case{1, 0, true}, Case{1, P::POLY_FLAG_0x2000, false}})
    {
        SCOPED_TRACE(testing::Message() << c.iMaterial << " " << c.uFaceFlags);
        PhysicsEnvironmentWriter::World w;
        PhysicsEnvironmentWriter::Sector xFloor;
        PhysicsEnvironmentWriter::Face xFace = PhysicsEnvironmentWriter::FloorQuad(xFloor, {0, 0, 0}, 20.0f);
        xFace.iMaterial = c.iMaterial;
        xFace.uFlags = c.uFaceFlags;
        xFloor.xFaces.push_back(xFace);
        w.xSectors.push_back(xFloor);
        const LoadedWorld xWorld(w);
        ObjectChunkWriter::GamePhysicsObject x = Crate();
        // +y points down, so -2 is two units above the floor, which lies at y = 0.
        x.xObject.xPosition = {0, -2, 0};
        x.uObjectFlags = Dosk_ServerEntity_PhysicalObject::FLAG_CAN_BE_PICKED_UP;
        P* pxCrate = Load(uGUID, x);
        ASSERT_NE(pxCrate, nullptr);
        // Listens under the crate's own GUID, so the effects and sounds sent to the crate's client
        // half are counted here. It is made before the first Frame(), so that no message is
        // missed.
        GameObjectTest::ClientEar* pxEar = new GameObjectTest::ClientEar(uGUID++);
        // Picking the crate up starts the watch on the ground and dropping it lets it fall. A
        // crate merely loaded above the floor would not be watching.
        pxCrate->OnHoOPickedUp(77);
        pxCrate->OnHoODropped();
        pxCrate->GetPhysicsObject()->WakeUp();
        Orvan_Timers::s_fGameTime = 0.02f;
        // 120 steps of 0.02 are 2.4 seconds, enough to fall two units and lie still. Physics goes
        // first so that Update sees the new contacts, and Frame() then carries what Update has
        // sent. The many steps after landing are what prove "once".
        for (int i = 0; i < 120; ++i)
        {
            Orvan_Physics_System::Update();
            pxCrate->Update();
            Frame();
        }
        const int iAnswers = c.bAnswers ? 1 : 0;
        EXPECT_EQ(pxEar->Sounds(P::LANDING_SOUND), iAnswers);
        EXPECT_EQ(pxEar->Heard(Dosk_ServerEntity_PhysicalObject::MSG_PFX, P::LANDING_EFFECT), iAnswers);
        EXPECT_EQ((pxCrate->GetPhysicsFlags() & P::FLAG_WATCHING_GROUND) == 0, c.bAnswers || pxCrate->GetPhysicsObject()->GetType() != ORVAN_PHYSICS_OBJECT_TYPE_DYNAMIC)
            << "the watch ends with the answer or when the object settles";
        // Each case drops its crate at the same spot, so this one has to go before the next is
        // loaded.
        pxCrate->MakeDead();
    }
    Orvan_Material_System::Shutdown();
}

// An update can set the mark on the model but not take it away: the client's flag word follows the
// latest update while the mark remains.
TEST_F(GamePhysicsObject, TheClientMarksItsModelForGoodWhenTheUpdateAsks)
{
    Orvan_Animation_System::Initialise();
    // The smallest skin that will do: a single bone that is its own parent, at the origin and
    // unturned. Without a loaded skin the client half would have no model to mark.
    HierarchyWriter::Skin k;
    k.xName = "crate";
    k.xParents = {0};
    k.xFrames = {{{0, 0, 0}, Orvan_Quat(0, 0, 0, 1)}};
    ASSERT_EQ(AddSkinChunk(k), 1);
    for (u32 uFlags : {0x80000000u, 0u})
    {
        SCOPED_TRACE(uFlags);
        ObjectChunkWriter::GamePhysicsObject x = Crate();
        x.xObject.uSkinHash = Orvan_GetHashID("crate");
        x.uPhysicsFlags = uFlags;
        Dosk_ServerEntity_PhysicsObject* pxCrate = Load(uFlags ? 5000 : 5001, x);
        ASSERT_NE(pxCrate, nullptr);
        Frame();
        auto* pxClient =
            dynamic_cast<Dosk_ClientEntity_PhysicsObject*>(Orvan_ClientEntity_PhysicalObject::s_xList.FindLive(pxCrate->GetGUID()));
        ASSERT_NE(pxClient, nullptr);
        Orvan_Animation* pxModel = pxClient->GetShapeInstance().GetAnimation();
        ASSERT_NE(pxModel, nullptr);
        EXPECT_EQ(Dosk_SpecialFX::GetAnimationProjectFlag(pxModel, Dosk_SpecialFX::FLAG_PHYSICS_OBJECT), uFlags != 0);
        if (!uFlags)
            continue;
        // A later update without the bit leaves the mark.
        std::vector<u8> xUpdate(Dosk_ClientEntity_PhysicsObject::UPDATE_SIZE, 0);
        pxCrate->FillPhysicsUpdate(xUpdate.data());
        Orvan_BE_WriteU32(xUpdate.data() + Dosk_Message_PhysicalObject_ClientUpdate::SIZE + 4, 0);
        EXPECT_TRUE(Deliver(*pxClient, PO::MSG_CLIENT_UPDATE, xUpdate));
        // It must still be the same model. A newly made one would say nothing about whether the
        // old mark had lasted.
        ASSERT_EQ(pxClient->GetShapeInstance().GetAnimation(), pxModel);
        EXPECT_TRUE(Dosk_SpecialFX::GetAnimationProjectFlag(pxModel, Dosk_SpecialFX::FLAG_PHYSICS_OBJECT));
        EXPECT_EQ(pxClient->GetClientPhysicsFlags() & 0x80000000u, 0u);
    }
    Orvan_Animation_System::Shutdown();
}
