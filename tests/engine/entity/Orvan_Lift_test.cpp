// Lifts: the motion rule over a track of lift splines, stops, targets,
// ping-pong, blocking, activation, the options, the client update with its
// sounds, the record; the client half.
#include "engine/core/Orvan_CommandConsole.h"
#include "engine/entity/Orvan_ClientEntity_Lift.h"
#include "engine/entity/Orvan_ServerEntity_Lift.h"
#include "engine/entity/Orvan_ServerNode_LiftNode.h"
#include "engine/entity/Orvan_ServerNode_LiftSpline.h"
#include "engine/physics/Orvan_Collision_Object.h"
#include "engine/physics/Orvan_Physics_Object.h"
#include "engine/physics/Orvan_Physics_System.h"
#include "engine/sound/Orvan_Sound_Event_System.h"
#include "tests/engine/entity/LevelLogicTestSupport.h"
#include "tests/engine/entity/NodeTestSupport.h"
#include "tests/engine/sound/SoundTestSupport.h"
#include "tools/ObjectChunkWriter.h"

using namespace LevelLogicTest;

namespace
{
typedef Orvan_ServerEntity_Lift L;

// Nodes and splines are told apart by guid alone. The lift and the client half that records its
// messages share LIFT.
constexpr u32 N1 = 6001, N2 = 6002, N3 = 6003, N4 = 6004;
constexpr u32 S1 = 6101, S2 = 6102, S3 = 6103;
constexpr u32 LIFT = 7000;

class Lift : public Orvan_ServerEntity_Lift
{
public:
    // The two other bases are virtual, so this class has to construct them itself, each with the
    // guid.
    explicit Lift(u32 uGUID) : Orvan_Entity_Server(uGUID), Orvan_ServerEntity_PhysicalObject(uGUID, 0), Orvan_ServerEntity_Lift(uGUID)
    {
    }
    using Orvan_ServerEntity_Lift::SetLiftFlag;
};

// A track N1 -S1 (2 s)-> N2 -S2 (1 s)-> N3 -S3 (1 s)-> N4; arriving at node
// n sends block n; N4 has no way on.
class LiftTrack : public LogicFixture
{
protected:
    void SetUp() override
    {
        LogicFixture::SetUp();
        Orvan_CommandConsole::EarlyInitialise();
        Orvan_Physics_Object::SetDefaultFlagsOfPolysToIgnoreCallback(nullptr);
        Orvan_Physics_System::Initialise();
        AddNode(N1, 1, {S1});
        AddNode(N2, 2, {S2});
        AddNode(N3, 3, {S3});
        AddNode(N4, 4, {});
        AddSpline(S1, N1, N2, 2.0f);
        AddSpline(S2, N2, N3, 1.0f);
        AddSpline(S3, N3, N4, 1.0f);
        // A plain client half under the lift's guid. It keeps the messages the lift sends, which
        // ClientTypes reads back.
        new EntityTest::Client(LIFT, 21);
    }
    void TearDown() override
    {
        // Not the reverse of SetUp: the base goes first, so that what it still holds is released
        // while the physics system is running.
        LogicFixture::TearDown();
        Orvan_Physics_System::Reset();
        Orvan_Physics_System::Shutdown();
        Orvan_CommandConsole::Shutdown();
    }

    // Loads a node whose arrival event fires block uBlock, so Fired() names the nodes reached by
    // number. xLinks are the splines that lead away from the node; an empty list makes it the end
    // of the track.
    static void AddNode(u32 uGUID, u16 uBlock, const std::vector<u32>& xLinks, u32 uFlags = 0)
    {
        NodeChunkWriter::LiftNode x;
        x.xOrientedNode.xNode.xEvents = {{Orvan_ServerNode_LiftNode::EVENT_ARRIVAL, uBlock}};
        x.xOrientedNode.xNode.xLinks = xLinks;
        x.uFlags = uFlags;
        ASSERT_NE(NodeTest::Load<Orvan_ServerNode_LiftNode>(63, uGUID, NodeChunkWriter::LiftNodeBuffer(x)), nullptr);
    }
    // All splines get the same straight curve of length 6 and differ in guid, end nodes and
    // duration. Positions therefore do not tell which spline a lift is on; the tests compare
    // GetCurrentSpline for that.
    static void AddSpline(u32 uGUID, u32 uStart, u32 uEnd, float fDuration)
    {
        NodeChunkWriter::LiftSpline x;
        x.xSpline = NodeChunkWriter::StraightSpline(6);
        x.xSpline.uStartNode = uStart;
        x.xSpline.uEndNode = uEnd;
        x.fDuration = fDuration;
        ASSERT_NE(NodeTest::Load<Orvan_ServerNode_LiftSpline>(64, uGUID, NodeChunkWriter::LiftSplineBuffer(x)),
                  nullptr);
    }
    // A lift read from its part.
    static Lift* MakeLift(const L::Part& xPart)
    {
        // Every lift made here has the same guid. Where a test goes on to use Post, any earlier
        // lift has to be deleted first, or the message may reach the wrong one.
        Lift* pxLift = new Lift(LIFT);
        const std::vector<u8> x = ObjectChunkWriter::LiftPartBuffer(xPart);
        const char* p = reinterpret_cast<const char*>(x.data());
        EXPECT_TRUE(EntityTest::ReadRecord(*pxLift, p, p + x.size()));
        return pxLift;
    }
    // fProgress is the part of the spline already covered, from 0 to 1, not a time: 0.5 on S1 lies
    // one second along its two.
    static L::Part On(u32 uSpline, float fProgress, u32 uFlags = L::FLAG_ACTIVE | L::FLAG_MOVING)
    {
        L::Part x;
        x.uFlags = uFlags;
        x.uSpline = uSpline;
        x.fProgress = fProgress;
        return x;
    }
    // Runs one update that lasts fSeconds. The time goes back to 0 afterwards, so a plain Update()
    // elsewhere moves nothing.
    static void Step(Lift& rxLift, float fSeconds)
    {
        Orvan_Timers::s_fGameTime = fSeconds;
        rxLift.Update();
        Orvan_Timers::s_fGameTime = 0.0f;
    }
    // Types of the messages the client half has received, in order of arrival. LIFT must still
    // have a live client half that is an EntityTest::Client.
    static std::vector<u16> ClientTypes()
    {
        std::vector<u16> x;
        for (const Orvan_Message& m :
             static_cast<EntityTest::Client*>(Orvan_Entity_Client::s_xList.FindLive(LIFT))->m_axReceived)
            x.push_back(m.uType);
        return x;
    }
    static Orvan_ServerNode_LiftNode* Node(u32 uGUID) { return Orvan_ServerNode_LiftNode::s_xNodeList.FindLive(uGUID); }
};

std::vector<u8> Word(u32 u) { return Bytes().U32(u); }
} // namespace

TEST_F(LiftTrack, ACrossingCarriesTheTimeLeftAndReportsTheLastNode)
{
    Lift* pxLift = MakeLift(On(S1, 0.0f));
    // S1 takes 2 s and S2 takes 1 s, which leaves 0.5 s for S3, half of its duration. Three nodes
    // would be wrong here: N2 and N3 are both passed, but only N3 is reported.
    Step(*pxLift, 3.5f);
    EXPECT_EQ(pxLift->GetCurrentSpline(), S3);
    EXPECT_FLOAT_EQ(pxLift->GetProgress(), 0.5f);
    EXPECT_EQ(Fired(), std::vector<u16>{3}) << "only the last node reached";
    Orvan_Vector_3 xExpected;
    Orvan_ServerNode_LiftSpline::s_xLiftSplineList.FindLive(S3)->GetPositionFromTime(0.5f, xExpected, nullptr);
    EXPECT_EQ(pxLift->GetPosition(), xExpected);
    EXPECT_TRUE(pxLift->GetLiftFlags() & L::FLAG_MOVING);

    // A lift that does not move stays; one without a spline stops.
    Lift* pxIdle = MakeLift(On(S1, 0.25f, L::FLAG_ACTIVE));
    // An update at time 0, followed by one of a full second: without the moving flag neither
    // changes the progress.
    pxIdle->Update();
    Step(*pxIdle, 1.0f);
    EXPECT_EQ(pxIdle->GetProgress(), 0.25f);
    delete pxIdle;
    // No spline has guid 9999. The lift has to give up moving instead of looking for it again in
    // every update.
    Lift* pxLost = MakeLift(On(9999, 0.0f));
    Step(*pxLost, 0.1f);
    EXPECT_FALSE(pxLost->GetLiftFlags() & L::FLAG_MOVING);
}

TEST_F(LiftTrack, AStopHereNodeIsPassedOnlyRightAfterAStart)
{
    Node(N2)->HandleMessage(nullptr);
    // Marks N2 as a place to stop by message, as a level would do at run time.
    Post(N2, Orvan_ServerNode_LiftNode::MSG_SET_STOP, Word(Orvan_ServerNode_LiftNode::PAYLOAD_SET_STOP));
    ASSERT_TRUE(Node(N2)->IsStopHere());
    Lift* pxLift = MakeLift(On(S1, 0.9f, L::FLAG_ACTIVE));
    Post(LIFT, L::MSG_START);
    EXPECT_EQ(pxLift->GetLiftFlags() & (L::FLAG_MOVING | L::FLAG_JUST_STARTED | L::FLAG_START_PENDING),
              L::FLAG_MOVING | L::FLAG_JUST_STARTED | L::FLAG_START_PENDING);
    // The last tenth of S1 takes 0.2 s, so 0.3 s are left for S2. The just started flag lets the
    // lift through N2; otherwise a lift waiting short of a stop could never get past it.
    Step(*pxLift, 0.5f);
    EXPECT_EQ(pxLift->GetCurrentSpline(), S2) << "passed right after the start";
    EXPECT_EQ(Fired(), std::vector<u16>{2});
    delete pxLift;

    pxLift = MakeLift(On(S1, 0.9f));
    // A lift read as moving has its start pending. Clearing that makes it a lift already under
    // way, whose stop is news of its own.
    pxLift->SetLiftFlag(L::FLAG_START_PENDING, false);
    Step(*pxLift, 0.5f);
    EXPECT_EQ(pxLift->GetCurrentSpline(), S1);
    // The lift is held at the end of S1 and the 0.3 s left over are dropped, not saved for the
    // next start.
    EXPECT_EQ(pxLift->GetProgress(), 1.0f);
    EXPECT_EQ(pxLift->GetLiftFlags() & (L::FLAG_MOVING | L::FLAG_STOP_PENDING), L::FLAG_STOP_PENDING);
    EXPECT_EQ(pxLift->GetTargetNode(), 999u);
    // The arrival is sent even though the lift stops there. Fired() returns only the blocks since
    // its last call, so the 2 checked earlier is not counted again.
    EXPECT_EQ(Fired(), std::vector<u16>{2});
}

TEST_F(LiftTrack, PingPongTurnsBackWithinTheStep)
{
    Lift* pxLift = MakeLift(On(S3, 0.5f, L::FLAG_ACTIVE | L::FLAG_MOVING | L::FLAG_PING_PONG));
    // Half a second brings the lift to N4, and the other half takes it back along the same spline
    // to 0.5.
    Step(*pxLift, 1.0f);
    EXPECT_EQ(pxLift->GetCurrentSpline(), S3);
    EXPECT_FLOAT_EQ(pxLift->GetProgress(), 0.5f);
    EXPECT_TRUE(pxLift->GetLiftFlags() & L::FLAG_REVERSING);
    EXPECT_EQ(Fired(), std::vector<u16>{4});
    // Reversing, the next spline is the one that ends at the node.
    Step(*pxLift, 1.0f);
    // Half a second back to N3, then half a second into S2 from its far end: the progress runs
    // down from 1 to 0.5.
    EXPECT_EQ(pxLift->GetCurrentSpline(), S2);
    EXPECT_FLOAT_EQ(pxLift->GetProgress(), 0.5f);
    // Without ping-pong, no way on stops the lift.
    Lift* pxEnd = MakeLift(On(S3, 0.5f));
    delete pxLift;
    Step(*pxEnd, 1.0f);
    EXPECT_FALSE(pxEnd->GetLiftFlags() & L::FLAG_MOVING);
    EXPECT_EQ(pxEnd->GetProgress(), 1.0f);
}

TEST_F(LiftTrack, GotoNodeSearchesTheTrackBothWays)
{
    // Each case starts on S1 at rest with ping-pong on. The lift sets off only if the node is on
    // the track and it is not already there: at progress 1 it stands at N2, at 0 it stands at N1.
    struct Case
    {
        float fProgress;
        u32 uNode;
        bool bMoving;
        bool bReversing;
    };
    const Case axCases[] = {
        {0.5f, N4, true, false}, {0.5f, N1, true, true}, {0.5f, N2, true, false},
        {1.0f, N2, false, false}, {0.0f, N1, false, false}, {0.5f, 9999, false, false},
    };
    for (const Case& c : axCases)
    {
        Lift* pxLift = MakeLift(On(S1, c.fProgress, L::FLAG_ACTIVE | L::FLAG_PING_PONG));
        // The node is the second word of the payload; the first is left at 0 here.
        Post(LIFT, L::MSG_GOTO_NODE, Bytes().U32(0).U32(c.uNode));
        EXPECT_EQ((pxLift->GetLiftFlags() & L::FLAG_MOVING) != 0, c.bMoving) << c.uNode;
        EXPECT_EQ((pxLift->GetLiftFlags() & L::FLAG_REVERSING) != 0, c.bReversing) << c.uNode;
        // Ping-pong is dropped only when the lift sets off, as it would otherwise turn around on a
        // trip with a fixed end.
        EXPECT_EQ((pxLift->GetLiftFlags() & L::FLAG_PING_PONG) != 0, !c.bMoving) << c.uNode;
        // The target is stored in every case, even when the node is unknown or the lift already
        // stands there.
        EXPECT_EQ(pxLift->GetTargetNode(), c.uNode);
        delete pxLift;
    }
    // Sent to N3, the lift stops there, sends only N3's arrival and forgets the target.
    Lift* pxLift = MakeLift(On(S1, 0.0f, L::FLAG_ACTIVE));
    Post(LIFT, L::MSG_GOTO_NODE, Bytes().U32(0).U32(N3));
    // The trip takes 2 + 1 = 3 s of the 10. The rest must not carry the lift past its target onto
    // S3.
    Step(*pxLift, 10.0f);
    EXPECT_EQ(pxLift->GetCurrentSpline(), S2);
    EXPECT_EQ(pxLift->GetProgress(), 1.0f);
    EXPECT_EQ(Fired(), std::vector<u16>{3});
    EXPECT_EQ(pxLift->GetTargetNode(), 999u);
    // A track of splines without duration that comes round is searched and crossed once round.
    AddNode(6010, 5, {6110});
    AddNode(6011, 6, {6111});
    AddSpline(6110, 6010, 6011, 0.0f);
    AddSpline(6111, 6011, 6010, 0.0f);
    // These splines use up no time, so a step would go round this ring without end if the time
    // left were the only limit.
    Lift* pxRound = MakeLift(On(6110, 0.0f, L::FLAG_ACTIVE));
    delete pxLift;
    // N4 is not on the ring. The search has to notice that it has come round and give up, leaving
    // the lift at rest.
    Post(LIFT, L::MSG_GOTO_NODE, Bytes().U32(0).U32(N4));
    EXPECT_FALSE(pxRound->GetLiftFlags() & L::FLAG_MOVING);
    Post(LIFT, L::MSG_START);
    // The lift sets off, goes round once within the step and is then stopped.
    Step(*pxRound, 0.1f);
    EXPECT_FALSE(pxRound->GetLiftFlags() & L::FLAG_MOVING);
}

TEST_F(LiftTrack, OptionsMessagePairsAndTheClearBitWins)
{
    // Each option has two neighbouring bits, counted from the top of the word: the higher sets it,
    // the lower clears it. For ping-pong these are 0x80000000 and 0x40000000, so 0xC0000000 asks
    // for both and ends cleared. 0xAA800000 holds the five set bits and 0x55400000 the five clear
    // bits; a word of 0 changes nothing.
    struct Case
    {
        u32 uWord;
        u32 uBefore;
        u32 uAfter;
    };
    // Only the five options are compared, as the active flag is set throughout.
    const u32 ALL = L::FLAG_PING_PONG | L::FLAG_WAIT_WHEN_BLOCKED | L::FLAG_PLACEMENT_TEST |
                    L::FLAG_FIRST_BODY_FILTER | L::FLAG_SECOND_BODY_FILTER;
    const Case axCases[] = {
        {0xC0000000u, L::FLAG_PING_PONG, 0},
        {0x80000000u, 0, L::FLAG_PING_PONG},
        {0xAA800000u, 0, ALL},
        {0x55400000u, ALL, 0},
        {0xFFC00000u, ALL, 0},
        {0, ALL, ALL},
    };
    for (const Case& c : axCases)
    {
        Lift* pxLift = MakeLift(On(S1, 0.0f, L::FLAG_ACTIVE | c.uBefore));
        Post(LIFT, L::MSG_OPTIONS, Word(c.uWord));
        EXPECT_EQ(pxLift->GetLiftFlags() & ALL, c.uAfter) << std::hex << c.uWord;
        delete pxLift;
    }
    Lift* pxLift = MakeLift(On(S1, 0.0f, L::FLAG_ACTIVE | L::FLAG_MOVING));
    Post(LIFT, L::MSG_REVERSE);
    EXPECT_TRUE(pxLift->GetLiftFlags() & L::FLAG_REVERSING);
    EXPECT_FALSE(pxLift->HandleMessage(nullptr));
    Orvan_Message* pxOther = Make(2, LIFT, LIFT);
    EXPECT_FALSE(pxLift->HandleMessage(pxOther)) << "other types are left to derived classes";
    // It was handed to the lift directly and never sent, so the test has to return it to the pool.
    Orvan_Network::DestroyMessage(pxOther);
}

TEST_F(LiftTrack, StartAndStopSoundsGoWithTheUpdate)
{
    L::Part x = On(S1, 0.0f, L::FLAG_ACTIVE);
    x.uStartSound = 0xAAAA;
    Lift* pxLift = MakeLift(x);
    auto* pxClient = static_cast<EntityTest::Client*>(Orvan_Entity_Client::s_xList.FindLive(LIFT));
    Post(LIFT, L::MSG_START);
    // The second start finds the lift already moving and must not lead to a second sound.
    Post(LIFT, L::MSG_START);
    pxLift->MakeClientUpdateMessage();
    Post(LIFT, L::MSG_STOP);
    pxLift->MakeClientUpdateMessage();
    pxLift->MakeClientUpdateMessage();
    // Start and stop each give one update (0x5B) followed by one sound (0x8E). The third update
    // finds nothing pending and goes out alone.
    EXPECT_EQ(ClientTypes(), (std::vector<u16>{0x5B, 0x8E, 0x5B, 0x8E, 0x5B}));
    const std::vector<Orvan_Message>& xGot = pxClient->m_axReceived;
    EXPECT_EQ(xGot[0].uDataSize, 68u);
    EXPECT_EQ(xGot[0].uClassification, 21);
    // Start sound only when there is one; the stop sound also when it is 0.
    x.uStartSound = 0;
    delete pxLift;
    // A new client half begins with no messages, and ClientTypes finds this one from here on.
    pxClient = new EntityTest::Client(LIFT, 21);
    pxLift = MakeLift(x);
    Post(LIFT, L::MSG_START);
    pxLift->MakeClientUpdateMessage();
    Post(LIFT, L::MSG_STOP);
    pxLift->MakeClientUpdateMessage();
    EXPECT_EQ(ClientTypes(), (std::vector<u16>{0x5B, 0x5B, 0x8E}));
}

TEST_F(LiftTrack, DeactivatedLiftsHideAndLeaveTheUpdates)
{
    Orvan_Collision_Box xBox(-1, 1, -0.2f, 0, -1, 1);
    Lift* pxLift = MakeLift(On(S1, 0.0f, L::FLAG_ACTIVE));
    pxLift->GetPhysicsObject()->SetCollisionObject(&xBox);
    // Message 4 deactivates the lift and message 3, below, activates it again.
    Post(LIFT, 4);
    EXPECT_FALSE(pxLift->IsActive());
    EXPECT_TRUE(pxLift->GetPhysicalObjectFlags() & Orvan_ServerEntity_PhysicalObject::FLAG_INVISIBLE);
    // A hidden lift must not stay behind as an unseen obstacle, so its physics object is ignored
    // as well.
    EXPECT_TRUE(pxLift->GetPhysicsObject()->IsIgnore());
    EXPECT_EQ(ClientTypes(), std::vector<u16>{0x5B}) << "the update that hides it";
    // 999 is no entity, so its mode is the one given to a guid that is not in the periodic list.
    EXPECT_EQ(pxLift->GetClientUpdateMode(), Orvan_Entity_System::s_xPeriodicClientUpdateList.GetUpdateMode(999));
    Post(LIFT, 3);
    EXPECT_TRUE(pxLift->IsActive());
    EXPECT_FALSE(pxLift->GetPhysicsObject()->IsIgnore());
    EXPECT_FALSE(pxLift->GetPhysicalObjectFlags() & Orvan_ServerEntity_PhysicalObject::FLAG_INVISIBLE);
}

TEST_F(LiftTrack, BlockedLiftsWaitTurnBackOrStop)
{
    Orvan_Collision_Box xBox(-1, 1, -0.2f, 0, -1, 1);
    // A box on the track where the lift would be after a second.
    Orvan_Physics_Object* pxCrate = Orvan_Physics_Object::Create(ORVAN_PHYSICS_OBJECT_TYPE_DYNAMIC);
    pxCrate->SetCollisionObject(&xBox);
    pxCrate->TeleportTo({3.0f, 0, 0});
    // What a blocked lift does depends on its option: wait and keep the moving flag, turn back
    // with ping-pong, or stop when it has neither.
    struct Case
    {
        u32 uOptions;
        bool bMoving;
        bool bReversing;
    };
    const Case axCases[] = {{L::FLAG_WAIT_WHEN_BLOCKED, true, false}, {L::FLAG_PING_PONG, true, true}, {0, false, false}};
    for (const Case& c : axCases)
    {
        Lift* pxLift = MakeLift(On(S1, 0.0f, L::FLAG_ACTIVE | L::FLAG_MOVING | L::FLAG_SECOND_BODY_FILTER | c.uOptions));
        pxLift->GetPhysicsObject()->SetCollisionObject(&xBox);
        // At time 0 this puts the lift at its place on the spline without progress, so xBefore is
        // the true starting point.
        pxLift->Update();
        const Orvan_Vector_3 xBefore = pxLift->GetPosition();
        // One second is half of S1, so the lift would be at x = 3, right on the crate. At the
        // start its box reaches only to x = 1 and the crate begins at 2.
        Step(*pxLift, 1.0f);
        EXPECT_EQ(pxLift->GetProgress(), 0.0f) << "the step is dropped";
        EXPECT_EQ(pxLift->GetPosition(), xBefore);
        EXPECT_EQ((pxLift->GetLiftFlags() & L::FLAG_MOVING) != 0, c.bMoving) << c.uOptions;
        EXPECT_EQ((pxLift->GetLiftFlags() & L::FLAG_REVERSING) != 0, c.bReversing) << c.uOptions;
        delete pxLift;
    }
    // Overlapping a body: standing still blocks, moving towards it blocks,
    // moving away from it does not.
    pxCrate->TeleportTo({10, 0, 0});
    Lift* pxLift = MakeLift(On(S1, 0.0f));
    pxLift->GetPhysicsObject()->SetCollisionObject(&xBox);
    const Orvan_Matrix_3x3 I(1, 0, 0, 0, 1, 0, 0, 0, 1);
    struct Move
    {
        float fFrom, fTo;
        bool bBlocks;
    };
    // The crate now covers x from 9 to 11 and the lift one unit to each side. At 8.6 it reaches
    // 9.6 and overlaps, so standing still or going on to 8.8 blocks. From 11.2 to 11.4 it still
    // overlaps but is leaving. From 18 to 20 it touches nothing.
    const Move axMoves[] = {{8.6f, 8.6f, true}, {8.6f, 8.8f, true}, {11.2f, 11.4f, false}, {11.4f, 11.2f, true},
                            {18.0f, 20.0f, false}};
    for (const Move& m : axMoves)
    {
        pxLift->SetPosition({m.fFrom, 0, 0});
        EXPECT_EQ(pxLift->IsInstanceBlockingMovement(pxCrate->GetBody(), {m.fTo, 0, 0}, I), m.bBlocks) << m.fFrom;
    }
    // The same destination, 8.6, blocked in the table above; now the crate ignores the lift's
    // handle.
    pxCrate->SetHandleToIgnore(pxLift->GetPhysicsObject()->GetHandle());
    EXPECT_FALSE(pxLift->IsInstanceBlockingMovement(pxCrate->GetBody(), {8.6f, 0, 0}, I)) << "it ignores the lift";
    // The crate was created by the test and belongs to no entity, so nothing else would release it
    // here.
    Orvan_Physics_Object::Destroy(pxCrate);
}

TEST_F(LiftTrack, TheRecordOfEveryVersion)
{
    L::Part x = On(S2, 0.25f, L::FLAG_ACTIVE | L::FLAG_MOVING | L::FLAG_PING_PONG);
    x.uTargetNode = N4;
    x.iCollisionProxy = 1;
    x.uStartSound = 7;
    x.uStopSound = 8;
    // The record grew with its versions: the target node counts from 1, the collision proxy from 2
    // and the stop sound from 3. Older records get 999, the box and 0 instead.
    for (i32 iVersion : {0, 1, 2, 3})
    {
        x.iVersion = iVersion;
        Lift* pxLift = MakeLift(x);
        EXPECT_EQ(pxLift->GetTargetNode(), iVersion >= 1 ? N4 : 999u);
        EXPECT_EQ(pxLift->GetPhysicsObject()->GetCollisionProxy(),
                  iVersion >= 2 ? Orvan_Physics_Object::COLLISION_PROXY_SPHERE : Orvan_Physics_Object::COLLISION_PROXY_BOX);
        EXPECT_EQ(pxLift->GetStopSound(), iVersion >= 3 ? 8u : 0u);
        EXPECT_EQ(pxLift->GetLiftFlags(), x.uFlags | L::FLAG_START_PENDING) << "a moving lift announces its start";
        if (iVersion == 3)
        {
            // Streaming writes the start that loading made pending, so the expected record needs
            // that flag too. This is the last round of the loop, so the change affects no other
            // version.
            x.uFlags |= L::FLAG_START_PENDING;
            EXPECT_EQ(Streamed(pxLift), ObjectChunkWriter::LiftPartBuffer(x));
        }
        delete pxLift;
    }
    // An inactive lift read from its record is hidden and ignored.
    Lift* pxLift = MakeLift(On(S1, 0.0f, 0));
    EXPECT_TRUE(pxLift->GetPhysicsObject()->IsIgnore());
    // x is still at version 3 here, so the proxy is read and its range checked.
    x.iCollisionProxy = 9;
    Lift xRefused(LIFT + 1);
    const std::vector<u8> xBytes = ObjectChunkWriter::LiftPartBuffer(x);
    const char* p = reinterpret_cast<const char*>(xBytes.data());
    EXPECT_FALSE(EntityTest::ReadRecord(xRefused, p, p + xBytes.size())) << "a proxy out of range";
}

TEST_F(LiftTrack, TheClientHalfTakesUpdatesAndSounds)
{
    // The default constructor takes the pending guid. LIFT itself already belongs to the recording
    // client half from SetUp.
    Orvan_Entity_System::NextClientGuid = LIFT + 1;
    Orvan_ClientEntity_Lift* pxClient = new Orvan_ClientEntity_Lift();
    Orvan_Entity_System::NextClientGuid = 999;
    EXPECT_EQ(pxClient->GetClassification(), 21);
    Orvan_Message* pxUpdate = Orvan_Network::CreateMessage(0x5B, 68, 21, nullptr);
    // The update holds the x position as a big-endian float at byte 16.
    Orvan_BE_WriteF32(pxUpdate->GetData() + 16, 4.0f);
    EXPECT_TRUE(pxClient->HandleMessage(pxUpdate));
    Orvan_Network::DestroyMessage(pxUpdate);
    EXPECT_EQ(pxClient->GetCurrentPosition().x, 4.0f);
    Orvan_Message* pxSound = Orvan_Network::CreateMessage(L::MSG_SOUND, 4, 21, nullptr);
    EXPECT_TRUE(pxClient->HandleMessage(pxSound)) << "taken although no event is found";
    Orvan_Network::DestroyMessage(pxSound);
    // -1 means that no sound is held.
    EXPECT_EQ(pxClient->GetSoundHandle(), -1);
    Orvan_Message* pxOther = Orvan_Network::CreateMessage(0x1B, 0, 21, nullptr);
    EXPECT_FALSE(pxClient->HandleMessage(pxOther));
    Orvan_Network::DestroyMessage(pxOther);
    delete pxClient;
}

namespace
{
// The client half with the sound system running: a looping sound is held
// until the next sound message or the lift goes; others play out alone.
class LiftSounds : public SoundTest
{
protected:
    void SetUp() override
    {
        // This fixture does not build on LogicFixture, so it starts the lists, the entity system
        // and the network itself, in addition to the sound system.
        SoundTest::SetUp();
        Orvan_ClassifiedList_System::Initialise();
        Orvan_Entity_System::Initialise();
        Orvan_Network::Initialise(false, true, nullptr, nullptr, 2, 2, 1, nullptr);
        ChunkFileWriter xLevel;
        // The two events share one tone and differ only in name and looping, so a difference in
        // how they are held comes from looping alone.
        for (bool bLooping : {false, true})
        {
            SoundChunkWriter::Event e;
            e.xName = bLooping ? "lift_hum" : "lift_clunk";
            e.iPlaybackType = 2;
            e.iSpatialMode = 3;
            e.bLooping = bLooping;
            e.xChildren = {{Orvan_GetHashID("s_fx\\tone"), 0}};
            SoundChunkWriter::AddEvent(xLevel, e);
        }
        ASSERT_TRUE(LoadLevel(xLevel));
    }
    void TearDown() override
    {
        // The entity system goes first and the sound system last, because a client lift stops its
        // held sound when it is deleted.
        Orvan_Entity_System::Shutdown();
        Orvan_Network::Shutdown();
        Orvan_ClassifiedList_System::Shutdown();
        SoundTest::TearDown();
    }
    // Hands the lift a sound message with the hash of the event's name as its payload, without
    // going through the network.
    static void Sound(Orvan_ClientEntity_Lift& rxLift, const char* pszEvent)
    {
        Orvan_Message* pxSound = Orvan_Network::CreateMessage(L::MSG_SOUND, 4, 21, nullptr);
        Orvan_BE_WriteU32(pxSound->GetData(), Orvan_GetHashID(pszEvent));
        EXPECT_TRUE(rxLift.HandleMessage(pxSound));
        Orvan_Network::DestroyMessage(pxSound);
    }
};
} // namespace

TEST_F(LiftSounds, ALoopingSoundIsHeldUntilTheNextOrTheLiftGoes)
{
    typedef Orvan_Sound_Event_System OSES;
    Orvan_ClientEntity_Lift* pxClient = new Orvan_ClientEntity_Lift();
    Sound(*pxClient, "lift_hum");
    const int iHum = pxClient->GetSoundHandle();
    ASSERT_NE(iHum, -1);
    EXPECT_TRUE(OSES::IsPlaying(iHum));
    // The new message ends the held hum before the clunk starts. The clunk does not loop and ends
    // by itself, so the lift keeps no handle for it.
    Sound(*pxClient, "lift_clunk");
    EXPECT_EQ(pxClient->GetSoundHandle(), -1) << "not held";
    EXPECT_EQ(OSES::GetNumInstancesInUse(), 1) << "the hum stopped, the clunk plays out";
    // 30 frames are enough for the tone to play to its end.
    Frames(30);
    EXPECT_EQ(OSES::GetNumInstancesInUse(), 0);
    Sound(*pxClient, "lift_hum");
    EXPECT_EQ(OSES::GetNumInstancesInUse(), 1);
    // A looping sound never ends by itself, so the destructor has to stop it; otherwise its
    // instance would stay in use.
    delete pxClient;
    EXPECT_EQ(OSES::GetNumInstancesInUse(), 0) << "stopped with the lift";
}
