// The game's lifts as the level makes them: the record around the engine's
// lift part, the ride along the track, the client half made from the first
// update, and the game's ray queries.
#include "engine/entity/Orvan_ClientEntity_PhysicalObject.h"
#include "engine/entity/Orvan_ServerNode_LiftNode.h"
#include "engine/entity/Orvan_ServerNode_LiftSpline.h"
#include "game/core/Dosk_LOS.h"
#include "game/core/Dosk_ProjectHooks.h"
#include "game/objects/Dosk_ClientEntity_Lift.h"
#include "game/objects/Dosk_ServerEntity_Lift.h"
#include "tests/engine/entity/NodeTestSupport.h"
#include "tests/engine/entity/PhysicalObjectTestSupport.h"
#include "tests/game/objects/CrateTestSupport.h"
#include "tools/ObjectChunkWriter.h"

#include <algorithm>
#include <cmath>

namespace
{
typedef Orvan_ServerEntity_Lift L;

constexpr u32 N1 = 6001, N2 = 6002, S1 = 6101;
constexpr u32 LIFT = 5000;

// N1 -S1 (2 s)-> N2, a straight spline.
class GameLift : public ObjectTest::Fixture
{
protected:
    void SetUp() override
    {
        ObjectTest::Fixture::SetUp();
        Dosk_ProjectHooks::Install();
        for (u32 uNode : {N1, N2})
        {
            NodeChunkWriter::LiftNode x;
            if (uNode == N1)
                x.xOrientedNode.xNode.xLinks = {S1};
            ASSERT_NE(NodeTest::Load<Orvan_ServerNode_LiftNode>(63, uNode, NodeChunkWriter::LiftNodeBuffer(x)),
                      nullptr);
        }
        NodeChunkWriter::LiftSpline x;
        x.xSpline = NodeChunkWriter::StraightSpline(6);
        x.xSpline.uStartNode = N1;
        x.xSpline.uEndNode = N2;
        x.fDuration = 2.0f;
        ASSERT_NE(NodeTest::Load<Orvan_ServerNode_LiftSpline>(64, S1, NodeChunkWriter::LiftSplineBuffer(x)), nullptr);
    }

    static Dosk_ServerEntity_Lift* Load(u32 uGUID, const ObjectChunkWriter::GameLift& x)
    {
        LevelTest::ProcessEntity(0, uGUID, 21, ObjectChunkWriter::GameLiftBuffer(x));
        return dynamic_cast<Dosk_ServerEntity_Lift*>(Orvan_Entity_Server::s_xList.FindLive(uGUID));
    }
    // Seconds into the ride.
    static Orvan_Vector_3 OnTrack(float fTime)
    {
        Orvan_Vector_3 x;
        Orvan_ServerNode_LiftSpline::s_xLiftSplineList.FindLive(S1)->GetPositionFromTime(fTime, x, nullptr);
        return x;
    }
};

ObjectChunkWriter::GameLift Platform(float fProgress, u32 uFlags)
{
    ObjectChunkWriter::GameLift x;
    x.xObject.fHealth = 10;
    x.xObject.iBBIndex = 8;
    x.fMaxHealth = 10;
    x.fOpacity = 0.25f;
    x.xLift.uFlags = uFlags;
    x.xLift.uSpline = S1;
    x.xLift.fProgress = fProgress;
    return x;
}
} // namespace

TEST_F(GameLift, TheLevelsRecordMakesALiftOnItsTrack)
{
    Dosk_ServerEntity_Lift* pxLift = Load(LIFT, Platform(0.5f, L::FLAG_ACTIVE));
    ASSERT_NE(pxLift, nullptr);
    EXPECT_EQ(pxLift->GetClassification(), 21);
    EXPECT_EQ(pxLift->GetCurrentSpline(), S1);
    EXPECT_EQ(pxLift->GetProgress(), 0.5f);
    EXPECT_EQ(pxLift->GetOpacity(), 0.25f);
    EXPECT_EQ(pxLift->GetMaxHealth(), 10.0f);
    ASSERT_NE(pxLift->GetPhysicsObject(), nullptr);
    EXPECT_EQ(pxLift->GetPhysicsObject()->GetType(), ORVAN_PHYSICS_OBJECT_TYPE_EXTERNALLY_CONTROLLED);
    EXPECT_NE(pxLift->GetPhysicsObject()->GetCollisionObject(), nullptr);
    EXPECT_EQ(Dosk_ServerEntity_Lift::s_xList.FindLive(LIFT), pxLift);
    EXPECT_EQ(Orvan_ServerEntity_Lift::s_xList.FindLive(LIFT), pxLift);

    // Version 0 has no opacity; a record cut short makes nothing.
    ObjectChunkWriter::GameLift xOld = Platform(0.5f, L::FLAG_ACTIVE);
    xOld.iVersion = 0;
    Dosk_ServerEntity_Lift* pxOld = Load(LIFT + 1, xOld);
    ASSERT_NE(pxOld, nullptr);
    EXPECT_EQ(pxOld->GetOpacity(), 1.0f);
    std::vector<u8> xShort = ObjectChunkWriter::GameLiftBuffer(Platform(0.5f, L::FLAG_ACTIVE));
    xShort.resize(xShort.size() - 1);
    LevelTest::ProcessEntity(0, LIFT + 2, 21, xShort);
    EXPECT_EQ(Orvan_Entity_Server::s_xList.FindLive(LIFT + 2), nullptr);

    // The save stream keeps the ride and the opacity.
    Orvan_Chunk_Memory_Stream xStream;
    pxLift->WriteToChunkStream(xStream);
    Dosk_ServerEntity_Lift* pxCopy = new Dosk_ServerEntity_Lift(LIFT + 3);
    Orvan_Chunk_Memory_Stream xReader(static_cast<const void*>(xStream.GetBuffer()), xStream.GetPosition());
    pxCopy->ReadFromChunkStream(xReader);
    EXPECT_EQ(xReader.GetPosition(), xStream.GetPosition());
    EXPECT_EQ(pxCopy->GetCurrentSpline(), S1);
    EXPECT_EQ(pxCopy->GetProgress(), 0.5f);
    EXPECT_EQ(pxCopy->GetOpacity(), 0.25f);
}

TEST_F(GameLift, ItRidesTheTrackAndItsClientHalfFollows)
{
    Dosk_ServerEntity_Lift* pxLift = Load(LIFT, Platform(0.0f, L::FLAG_ACTIVE | L::FLAG_MOVING));
    ASSERT_NE(pxLift, nullptr);
    Orvan_Timers::s_fGameTime = 0.5f;
    Frame();
    EXPECT_FLOAT_EQ(pxLift->GetProgress(), 0.25f) << "a quarter of the 2 s ride";
    EXPECT_EQ(pxLift->GetPosition(), OnTrack(0.5f));
    auto* pxClient = dynamic_cast<Dosk_ClientEntity_Lift*>(Orvan_ClientEntity_PhysicalObject::s_xList.FindLive(LIFT));
    ASSERT_NE(pxClient, nullptr) << "made from the first update";
    EXPECT_EQ(pxClient->GetClassification(), 21);
    EXPECT_EQ(pxClient->GetOpacity(), 0.25f) << "the game's word behind the update";
    for (int i = 0; i < 4; ++i)
        Frame();
    EXPECT_EQ(pxLift->GetProgress(), 1.0f);
    EXPECT_FALSE(pxLift->GetLiftFlags() & L::FLAG_MOVING) << "no way on from N2";
    Orvan_Timers::s_fGameTime = 0.0f;
    Frame();
    EXPECT_EQ(pxClient->GetCurrentPosition(), OnTrack(2.0f));
}

TEST_F(GameLift, TheGamesRayQueriesFindLifts)
{
    Dosk_ServerEntity_Lift* pxLift = Load(LIFT, Platform(1.0f, L::FLAG_ACTIVE | L::FLAG_MOVING));
    ASSERT_NE(pxLift, nullptr);
    Frame();
    const Orvan_Vector_3 xAt = pxLift->GetPosition();
    const Orvan_LOS_InputData xRay(xAt - Orvan_Vector_3(5, 0.5f, 0), {1, 0, 0}, 999, 10.0f);
    EXPECT_EQ(Dosk_LOS::TestAgainstPhysicsObjectsLiftsSeeSawsAndActors(&xRay)->m_uGUID, LIFT);
    EXPECT_EQ(Dosk_LOS::TestAgainstEverythingExceptActors(&xRay)->m_uGUID, LIFT);
    EXPECT_EQ(Dosk_LOS::TestAgainstEnvironmentAndStatics(&xRay)->m_uGUID, 0u);
    // Deactivated, the lift hides and rays pass.
    Deliver(*pxLift, L::MSG_DEACTIVATE);
    EXPECT_EQ(Dosk_LOS::TestAgainstEverythingExceptActors(&xRay)->m_uGUID, 0u);
}

// Crates ride a lift as the first level's lift goes: straight up 3.75 in
// 2 s. One crate stands on the platform and one on that one, its support
// taking none of its weight: the lower crate, carried by the platform, pushes
// the upper one up with it. Both keep their height over the platform at every
// frame of the ride to within the 3.75 cm the lift moves in a frame, keep
// their places across it, and stand on it as they did at the top.
TEST_F(GameLift, CratesStackedOnTheLiftRideItUp)
{
    constexpr u32 BOTTOM = 6011, TOP = 6012, TRACK = 6111, CRATE = 5100;
    const Orvan_Vector_3 xBottom(0.0f, 0.0f, 0.0f), xRise(0.0f, -3.75f, 0.0f);
    for (u32 uNode : {BOTTOM, TOP})
    {
        NodeChunkWriter::LiftNode x;
        x.xOrientedNode.xNode.xPosition = uNode == BOTTOM ? xBottom : xBottom + xRise;
        if (uNode == BOTTOM)
            x.xOrientedNode.xNode.xLinks = {TRACK};
        x.uFlags = Orvan_ServerNode_LiftNode::FLAG_STOP_HERE;
        ASSERT_NE(NodeTest::Load<Orvan_ServerNode_LiftNode>(63, uNode, NodeChunkWriter::LiftNodeBuffer(x)), nullptr);
    }
    ASSERT_NE(NodeTest::Load<Orvan_ServerNode_LiftSpline>(
                  64, TRACK,
                  NodeChunkWriter::LiftSplineBuffer(
                      NodeChunkWriter::StraightLiftTrack(BOTTOM, TOP, xBottom, xBottom + xRise, 2.0f))),
              nullptr);
    ObjectChunkWriter::GameLift xLift = Platform(0.0f, L::FLAG_ACTIVE);
    xLift.xLift.uSpline = TRACK;
    xLift.xObject.xPosition = xBottom;
    Dosk_ServerEntity_Lift* pxLift = Load(LIFT, xLift);
    ASSERT_NE(pxLift, nullptr);
    // A platform 2 by 2, its top where the lift stands (y points down).
    const Orvan_Collision_Box xPlatform(-1.0f, 1.0f, 0.0f, 0.25f, -1.0f, 1.0f);
    pxLift->GetPhysicsObject()->SetCollisionObject(&xPlatform);
    const Orvan_Vector_3 axSet[2] = {{0.0f, -0.501f, 0.0f}, {0.15f, -1.503f, -0.1f}};
    Orvan_Physics_Object* apxCrates[2] = {};
    for (u32 i = 0; i < 2; ++i)
    {
        apxCrates[i] = CrateTest::LoadCrate(CRATE + i, xBottom + axSet[i]);
        ASSERT_NE(apxCrates[i], nullptr);
    }
    auto Over = [&](int i) { return apxCrates[i]->GetPosition() - pxLift->GetPosition(); };

    CrateTest::Play(50);
    const Orvan_Vector_3 axSettled[2] = {Over(0), Over(1)};
    for (int i = 0; i < 2; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_NEAR(axSettled[i].y, axSet[i].y, 0.005f) << "standing on what it was set on";
    }
    Deliver(*pxLift, L::MSG_START);
    float afWorst[2] = {0.0f, 0.0f};
    CrateTest::Play(110, [&] {
        for (int i = 0; i < 2; ++i)
            afWorst[i] = std::max(afWorst[i], std::fabs(Over(i).y - axSettled[i].y));
    });
    ASSERT_EQ(pxLift->GetPosition(), xBottom + xRise) << "at the top";
    CrateTest::Play(50);
    for (int i = 0; i < 2; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_LT(afWorst[i], 0.0375f) << "left behind by the platform";
        const Orvan_Vector_3 xOver = Over(i);
        EXPECT_NEAR(xOver.y, axSettled[i].y, 0.005f);
        EXPECT_NEAR(xOver.x, axSet[i].x, 0.01f);
        EXPECT_NEAR(xOver.z, axSet[i].z, 0.01f);
    }
}
