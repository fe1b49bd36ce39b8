// The move base and the movement system: approach, stuck and time-out
// rules, successors, animation play flags, initial moves, move messages and
// the attractor cache.
#include "engine/entity/Orvan_Attractor_System.h"
#include "engine/physics/Orvan_Physics_Object.h"
#include "tests/game/actors/ActorTestSupport.h"

#include <cmath>

using namespace ActorTest;

namespace
{
typedef Dosk_Move M;
const Orvan_Matrix_3x3 kIdentity(1, 0, 0, 0, 1, 0, 0, 0, 1);

// Runs the movement system of one test actor with MoveSpy moves, whose answers the test sets and
// whose calls are counted and logged in g_asMoveLog: "?x" when a move is asked whether it would
// start, then "start x", "finish x" and "abort x". A frame lasts 0.25 s.
class Moves : public ActorTest::Fixture
{
protected:
    void SetUp() override
    {
        ActorTest::Fixture::SetUp();
        m_pxActor = NewActor();
        m_pxSystem = m_pxActor->GetMovementSystem();
    }

    // A move started by message, so that the system runs it.
    void StartByMessage(MoveSpy& rxMove)
    {
        // The spy goes on accepting after this call, so it can be started again later in a test.
        // The message is a forced one and replaces even a running move that would not give way.
        rxMove.m_bShouldStart = true;
        ASSERT_TRUE(Send(*m_pxSystem, 0x8040, StartPayload(rxMove.GetHash(), false, true)));
        ASSERT_EQ(m_pxSystem->GetCurrentMove(), &rxMove);
    }

    TestActor* m_pxActor = nullptr;
    Dosk_Movement_System* m_pxSystem = nullptr;
};
} // namespace

TEST_F(Moves, AWalkedMoveReachesItsTargetAtTheApproachSpeed)
{
    // Hold is set and velocity-based is cleared, so the move puts out positions itself. At 4 units
    // a second a frame covers one unit: 2.0 after two frames, 3.0 after three, and there it stays
    // instead of overshooting.
    MoveSpy* pxMove = new MoveSpy(m_pxSystem, 0x100, "walk", M::FLAG_HOLD, M::FLAG_VELOCITY_BASED);
    pxMove->SetTargetPosAndOri(Orvan_Vector_3(3, 0, 0), kIdentity);
    StartByMessage(*pxMove);
    m_pxSystem->Update(); // 0.25 s
    m_pxSystem->Update(); // 0.5 s
    EXPECT_NEAR(m_pxSystem->m_xOutputPosition.x, 2.0f, 1e-5f);
    EXPECT_EQ(m_pxActor->GetCurrentPosition().x, m_pxSystem->m_xOutputPosition.x);
    m_pxSystem->Update(); // 0.75 s
    EXPECT_NEAR(m_pxSystem->m_xOutputPosition.x, 3.0f, 1e-5f);
    m_pxSystem->Update();
    EXPECT_NEAR(m_pxSystem->m_xOutputPosition.x, 3.0f, 1e-5f);
    EXPECT_TRUE(pxMove->HasFlag(M::FLAG_FINISHED)) << "held at its target once there";
    EXPECT_EQ(m_pxSystem->GetCurrentMove(), pxMove);
}

TEST_F(Moves, AVelocityBasedMoveSlowsInsideTheLastUnit)
{
    // L -> asked speed: 4.0 outside one unit, 4 (L + 0.01)^2 inside.
    const struct
    {
        // At exactly 1.0 the outer rule holds, as the inner one would give 4.0804. For 0.3 the
        // inner one gives 4 x 0.31 x 0.31 = 0.3844.
        float fDistance, fSpeed;
    } axCases[] = {{3.0f, 4.0f}, {1.0f, 4.0f}, {0.3f, 0.3844f}, {0.5f, 4.0f * 0.51f * 0.51f}};
    MoveSpy* pxMove = new MoveSpy(m_pxSystem, 0x100, "approach", M::FLAG_HOLD);
    for (const auto& c : axCases)
    {
        pxMove->SetTargetPosAndOri(Orvan_Vector_3(0, 0, c.fDistance), kIdentity);
        Orvan_Vector_3 v(9, 9, 9);
        pxMove->GetVelocity(v);
        EXPECT_NEAR(v.z, c.fSpeed, 1e-4f) << c.fDistance;
        EXPECT_EQ(v.x, 0.0f);
        Orvan_Vector_3 p;
        pxMove->GetPosition(p);
        EXPECT_EQ(p.z, 0.0f) << "a velocity-based move stays at its start";
    }
}

TEST_F(Moves, StuckAndTimeOutRulesAbortOnlyMovesShortOfTheirTarget)
{
    // Frames of 0.25 s: stuck after more than 1 s below 0.1 u/s, timed out
    // after more than 5 s without arriving; a move without target never.
    const struct
    {
        const char* pszCase;
        bool bTarget;
        float fSpeed;
        // The frame after these is the one that aborts: five frames make 1.25 s for the blocked
        // move, and 21 make 5.25 s for the moving one. The move without a target runs 41 frames,
        // 10.25 s, untouched.
        int iFramesAlive;
    } axCases[] = {{"blocked", true, 0.05f, 4}, {"moving", true, 1.0f, 20}, {"no target", false, 0.0f, 40}};
    for (const auto& c : axCases)
    {
        // Each row needs a hash of its own, 0x200 to 0x202, because the system does not register a
        // second move under a used one.
        MoveSpy* pxMove = new MoveSpy(m_pxSystem, 0x200 + (&c - axCases), c.pszCase, M::FLAG_HOLD);
        if (c.bTarget)
            pxMove->SetTargetPosAndOri(Orvan_Vector_3(0, 0, 5), kIdentity);
        m_pxActor->SetVelocity(Orvan_Vector_3(c.fSpeed, 0, 0));
        StartByMessage(*pxMove);
        for (int i = 0; i < c.iFramesAlive; ++i)
            m_pxSystem->Update();
        EXPECT_EQ(m_pxSystem->GetCurrentMove(), pxMove) << c.pszCase;
        EXPECT_EQ(pxMove->m_iAborts, 0) << c.pszCase;
        m_pxSystem->Update();
        EXPECT_EQ(pxMove->m_iAborts, c.bTarget ? 1 : 0) << c.pszCase;
        EXPECT_EQ(m_pxSystem->GetCurrentMove() == nullptr, c.bTarget) << c.pszCase;
        m_pxSystem->AbortCurrentMove(true);
    }
}

TEST_F(Moves, SuccessorsTakeOverByTheRulesOfTheRunningMove)
{
    const struct
    {
        const char* pszCase;
        u32 uFlags;
        bool bStartOk;
        // The calls expected within one frame. In the rows with the hold or loop flag, a is also
        // aborted, after n2 has accepted and before it starts; without these flags finishing is
        // enough. If n2 then fails to start, it is aborted itself and no move runs.
        const char* pszLog;
        bool bNextRuns;
    } axCases[] = {
        {"finished", 0, true, "finish a,?n1,?n2,start n2", true},
        {"held and finished", M::FLAG_HOLD, true, "finish a,?n1,?n2,abort a,start n2", true},
        {"looping", M::FLAG_LOOP_ANIM, true, "finish a,?n1,?n2,abort a,start n2", true},
        {"always checked", M::FLAG_ALWAYS_CHECK_NEXT_MOVES | M::FLAG_HOLD, true,
         "finish a,?n1,?n2,abort a,start n2", true},
        {"refused start", 0, false, "finish a,?n1,?n2,start n2,abort n2", false},
    };
    for (const auto& c : axCases)
    {
        Dosk_Movement_System xSystem(m_pxActor);
        MoveSpy* pxA = new MoveSpy(&xSystem, 1, "a", c.uFlags);
        MoveSpy* pxN1 = new MoveSpy(&xSystem, 2, "n1");
        MoveSpy* pxN2 = new MoveSpy(&xSystem, 3, "n2");
        pxN2->m_bShouldStart = true;
        pxN2->m_bStartOk = c.bStartOk;
        // The null entry stays in the list, so the size is 3, but it is passed over when the
        // successors are asked in order.
        pxA->SetNextMoves({pxN1, nullptr, pxN2});
        pxA->SetNextMoves({});
        ASSERT_EQ(pxA->GetNextMoves().size(), 3u) << "an empty list keeps the old one";
        pxA->m_bShouldStart = true;
        Send(xSystem, 0x8040, StartPayload(1));
        // Drops the entries from starting a, so the log covers the single Update() below. Having
        // no target, a finishes in that very frame.
        g_asMoveLog.clear();
        xSystem.Update();
        std::string sLog;
        for (const std::string& s : g_asMoveLog)
            sLog += (sLog.empty() ? "" : ",") + s;
        EXPECT_EQ(sLog, c.pszLog) << c.pszCase;
        EXPECT_EQ(xSystem.GetCurrentMove(), c.bNextRuns ? pxN2 : nullptr) << c.pszCase;
        if (c.bNextRuns)
        {
            EXPECT_EQ(pxN2->GetPreviousMove(), pxA) << c.pszCase;
        }
    }
}

TEST_F(Moves, AnAlwaysCheckedMoveIsFinishedWhenASuccessorAcceptsEarly)
{
    MoveSpy* pxA = new MoveSpy(m_pxSystem, 1, "a", M::FLAG_ALWAYS_CHECK_NEXT_MOVES);
    MoveSpy* pxNext = new MoveSpy(m_pxSystem, 2, "next");
    // Five units are too far to reach in the two frames run here, so arrival cannot end the move.
    // Its successor is asked all the same, and once that accepts, the move ends by Finish()
    // without an abort, since hold is not set.
    pxA->SetTargetPosAndOri(Orvan_Vector_3(0, 0, 5), kIdentity);
    pxA->SetNextMoves({pxNext});
    StartByMessage(*pxA);
    m_pxSystem->Update();
    EXPECT_EQ(m_pxSystem->GetCurrentMove(), pxA) << "kept while short of its target and nobody accepts";
    pxNext->m_bShouldStart = true;
    m_pxSystem->Update();
    EXPECT_EQ(m_pxSystem->GetCurrentMove(), pxNext);
    EXPECT_EQ(pxA->m_iFinishes, 1);
    EXPECT_EQ(pxA->m_iAborts, 0);
}

TEST_F(Moves, StartAnimPassesThePlayFlagsOfTheMovesBits)
{
    const struct
    {
        // uFlags is put together from bits. A velocity-based move gets 0x400000, as in the first
        // row; clearing that flag gives 0x1000000 instead. In the fourth row 0x40000 and 0x20000
        // come from the move's flags, and the extra 0x2 turns the last digit from D to F, which
        // makes 0x106000F.
        u32 uSet, uClear, uExtra, uFlags;
        bool bRestart, bMain;
    } axCases[] = {
        {0, 0, 0, 0x40000D, true, true},
        {0, M::FLAG_VELOCITY_BASED, 0, 0x100000D, true, true},
        {M::FLAG_LOOP_ANIM, 0, 0, 0x41000D, false, true},
        {M::FLAG_ANIM_PLAY_FLAG_40000 | M::FLAG_ANIM_PLAY_FLAG_20000, M::FLAG_VELOCITY_BASED, 0x2, 0x106000F, true,
         true},
        {M::FLAG_LAYERED_ANIM, 0, 0, 0x40000D, true, false},
    };
    for (const auto& c : axCases)
    {
        Dosk_Movement_System xSystem(m_pxActor);
        MoveSpy* pxMove = new MoveSpy(&xSystem, 7, "anim", c.uSet, c.uClear);
        pxMove->SetAnim(12, c.uExtra);
        m_pxActor->m_axPlays.clear();
        pxMove->StartAnim();
        ASSERT_EQ(m_pxActor->m_axPlays.size(), 1u);
        const TestActor::PlayCall& x = m_pxActor->m_axPlays[0];
        EXPECT_EQ(x.uAnim, 12u);
        EXPECT_EQ(x.uFlags, c.uFlags) << std::hex << c.uSet;
        EXPECT_EQ(x.bRestart, c.bRestart);
        EXPECT_EQ(x.bMain, c.bMain);
        EXPECT_EQ(x.uPriority, 16u);
        EXPECT_EQ(x.fBlendIn, 0.2f);
        EXPECT_EQ(x.fDuration, -1.0f);
        EXPECT_FALSE(x.bActualHash);
    }
    // No animation: nothing is played.
    MoveSpy xNone(nullptr, 8, "none");
    m_pxActor->m_axPlays.clear();
    xNone.StartAnim();
    EXPECT_TRUE(m_pxActor->m_axPlays.empty());
}

TEST_F(Moves, AMoveEndedByFinishStartsAtItsTargetAndOneEndedByAbortTestsAfresh)
{
    MoveSpy* pxMove = new MoveSpy(m_pxSystem, 1, "m", M::FLAG_HOLD);
    EXPECT_EQ(pxMove->GetFlags() & ~(M::FLAG_HOLD), M::CONSTRUCTED_FLAGS);
    m_pxActor->SetPlace(Orvan_Vector_3(0, 0, 0));
    pxMove->Finish();
    // Raised by hand, so that the check after Start() shows the flag being cleared.
    pxMove->SetFlags(M::FLAG_FINISHED);
    pxMove->SetTargetPosAndOri(Orvan_Vector_3(0, 0, 4), kIdentity);
    // The target is 4 units off, yet a start that follows Finish() counts as arrived. After
    // Abort() the next start compares for real: the position is still 4 off, while the orientation
    // matches.
    ASSERT_TRUE(pxMove->Start(nullptr));
    EXPECT_TRUE(pxMove->HasFlag(M::FLAG_AT_TARGET_POSITION));
    EXPECT_TRUE(pxMove->HasFlag(M::FLAG_AT_TARGET_ORIENTATION));
    EXPECT_FALSE(pxMove->HasFlag(M::FLAG_FINISHED));
    pxMove->Abort();
    pxMove->SetTargetPosAndOri(Orvan_Vector_3(0, 0, 4), kIdentity);
    ASSERT_TRUE(pxMove->Start(nullptr));
    EXPECT_FALSE(pxMove->HasFlag(M::FLAG_AT_TARGET_POSITION));
    EXPECT_TRUE(pxMove->HasFlag(M::FLAG_AT_TARGET_ORIENTATION));
}

TEST_F(Moves, ThePositionToleranceWidensBelowTwentyFramesASecond)
{
    const struct
    {
        // Below 20 frames a second the tolerance grows by 20 / rate: 10 gives 0.0001 x 2 = 0.0002.
        // A rate of 0 gives 0.002, as a rate of 1 would, so even a zero rate yields a finite
        // tolerance.
        float fRate, fTolerance;
    } axCases[] = {{60.0f, 0.0001f}, {20.0f, 0.0001f}, {10.0f, 0.0002f}, {0.0f, 0.002f}};
    for (const auto& c : axCases)
    {
        Orvan_Timers::s_fSmoothedFrameRate = c.fRate;
        EXPECT_NEAR(M::GetPositionTolerance(), c.fTolerance, 1e-7f) << c.fRate;
    }
}

TEST_F(Moves, ASecondMoveUnderAHashIsNotRegistered)
{
    MoveSpy* pxFirst = new MoveSpy(m_pxSystem, 5, "first");
    // The system keeps the first move and makes no entry for this one, so it can live on the
    // stack.
    MoveSpy xSecond(m_pxSystem, 5, "second");
    EXPECT_EQ(m_pxSystem->GetMove(5), pxFirst);
    EXPECT_EQ(m_pxSystem->GetMove(6), nullptr);
}

TEST_F(Moves, InitialMovesAreTriedNewestFirstAndNotWhilePaused)
{
    MoveSpy* pxA = new MoveSpy(m_pxSystem, 1, "A");
    MoveSpy* pxB = new MoveSpy(m_pxSystem, 2, "B");
    MoveSpy* pxC = new MoveSpy(m_pxSystem, 3, "C");
    for (MoveSpy* p : {pxA, pxB, pxC})
        m_pxSystem->AddInitialMove(p);
    // A would accept too but is never asked: the search goes C, B, A and stops at the first move
    // that accepts.
    pxA->m_bShouldStart = true;
    pxB->m_bShouldStart = true;

    Dosk_Game_Core::s_bRequestPause = true;
    m_pxSystem->Update();
    EXPECT_TRUE(g_asMoveLog.empty());
    Dosk_Game_Core::s_bRequestPause = false;

    m_pxSystem->Update();
    EXPECT_EQ(g_asMoveLog, (std::vector<std::string>{"?C", "?B", "start B"}));
    EXPECT_EQ(m_pxSystem->GetCurrentMove(), pxB);
    EXPECT_EQ(m_pxSystem->m_xOutputVelocity, Orvan_Vector_3(0, 0, 0));
}

TEST_F(Moves, AnOwnerThatCannotUseMovesDropsTheMoveAndTheDeferredMessage)
{
    MoveSpy* pxMove = new MoveSpy(m_pxSystem, 1, "m", M::FLAG_HOLD);
    StartByMessage(*pxMove);
    m_pxActor->m_bCanUseMoves = false;
    m_pxSystem->Update();
    EXPECT_EQ(m_pxSystem->GetCurrentMove(), nullptr);
    EXPECT_EQ(pxMove->m_iAborts, 1);
    EXPECT_TRUE(Send(*m_pxSystem, 0x8040, StartPayload(1, false, true)));
    EXPECT_EQ(m_pxSystem->GetCurrentMove(), nullptr) << "a start is taken and ignored";
}

TEST_F(Moves, MoveMessagesStartAndAbortByTheirFlags)
{
    MoveSpy* pxStubborn = new MoveSpy(m_pxSystem, 1, "stubborn", M::FLAG_HOLD);
    MoveSpy* pxOther = new MoveSpy(m_pxSystem, 2, "other", M::FLAG_HOLD);
    pxOther->m_bShouldStart = true;
    StartByMessage(*pxStubborn);

    // After the hash the payload's arguments are echo, forced and length. A start that is ignored
    // still returns true, so the result does not tell whether a move began; type 0x8042 returns
    // false because the system does not take it.
    EXPECT_TRUE(Send(*m_pxSystem, 0x8040, StartPayload(2, true, true)));
    EXPECT_EQ(m_pxSystem->GetCurrentMove(), pxStubborn) << "an echo is ignored";
    EXPECT_TRUE(Send(*m_pxSystem, 0x8040, StartPayload(2, false, false)));
    EXPECT_EQ(m_pxSystem->GetCurrentMove(), pxStubborn) << "not abortable, not forced";
    EXPECT_TRUE(Send(*m_pxSystem, 0x8040, StartPayload(2, false, true, 35)));
    EXPECT_EQ(m_pxSystem->GetCurrentMove(), pxStubborn) << "a short payload is ignored";
    EXPECT_FALSE(Send(*m_pxSystem, 0x8042, StartPayload(2, false, true)));

    EXPECT_TRUE(Send(*m_pxSystem, 0x8040, StartPayload(2, false, true, 44)));
    EXPECT_EQ(m_pxSystem->GetCurrentMove(), pxOther);
    EXPECT_EQ(pxStubborn->m_iAborts, 1);
    EXPECT_EQ(pxOther->GetPreviousMove(), pxStubborn);

    pxOther->m_bAbortable = true;
    // The unforced start is let through because pxOther now gives way. The running move is aborted
    // even though no move has the asked hash, so a wrong hash costs it its place.
    EXPECT_TRUE(Send(*m_pxSystem, 0x8040, StartPayload(0xBAD)));
    EXPECT_EQ(m_pxSystem->GetCurrentMove(), nullptr) << "an unknown move leaves the system idle";

    StartByMessage(*pxStubborn);
    EXPECT_TRUE(Send(*m_pxSystem, 0x8041, {0, 0, 0, 0}));
    EXPECT_EQ(m_pxSystem->GetCurrentMove(), nullptr) << "an abort needs no consent";
    EXPECT_EQ(pxStubborn->m_iAborts, 2);
}

TEST_F(Moves, AStartArrivingDuringTheUpdateIsHandledAfterItAndTheLastWins)
{
    MoveSpy* pxRunning = new MoveSpy(m_pxSystem, 1, "running", M::FLAG_HOLD);
    MoveSpy* pxFirst = new MoveSpy(m_pxSystem, 2, "first", M::FLAG_HOLD);
    MoveSpy* pxSecond = new MoveSpy(m_pxSystem, 3, "second", M::FLAG_HOLD);
    pxFirst->m_bShouldStart = pxSecond->m_bShouldStart = true;
    StartByMessage(*pxRunning);
    // Both messages arrive inside the running move's update, so neither may switch moves at once.
    // One deferred message is kept: the second replaces the first, whose move is never started.
    pxRunning->m_fnOnUpdate = [&] {
        Send(*m_pxSystem, 0x8040, StartPayload(2, false, true));
        Send(*m_pxSystem, 0x8040, StartPayload(3, false, true));
        EXPECT_EQ(m_pxSystem->GetCurrentMove(), pxRunning);
    };
    // Counted beforehand because a deferred start is held as a copy from the message pool. The
    // replaced copy has to be released as well as the handled one.
    const u32 uMessagesBefore = Orvan_Network::GetMessagesInUse();
    m_pxSystem->Update();
    EXPECT_EQ(m_pxSystem->GetCurrentMove(), pxSecond);
    EXPECT_EQ(pxFirst->m_iStarts, 0);
    EXPECT_EQ(Orvan_Network::GetMessagesInUse(), uMessagesBefore) << "the deferred copies go back to the pool";
}

TEST_F(Moves, TheAttractorCacheKeepsSixteenAndIsRefreshedOnlyWithABody)
{
    // The cache stores the attractors' addresses, so this array has to live as long as the cache
    // is used. Of the 20 offered, 16 are kept.
    Orvan_Attractor_Compiled axAttractors[20];
    for (Orvan_Attractor_Compiled& x : axAttractors)
        Dosk_Movement_System::_AttractorMove_CacheCallback(m_pxSystem, &x);
    EXPECT_EQ(m_pxSystem->GetNumCachedAttractors(), 16u);
    m_pxSystem->Update();
    EXPECT_EQ(m_pxSystem->GetNumCachedAttractors(), 16u) << "no body: last frame's cache stays";

    Orvan_Physics_Object* pxBody = Orvan_Physics_Object::Create(ORVAN_PHYSICS_OBJECT_TYPE_ACTOR);
    ASSERT_NE(pxBody, nullptr);
    m_pxActor->SetPhysics(pxBody);
    Dosk_Game_Core::s_bRequestPause = true;
    m_pxSystem->Update();
    EXPECT_EQ(m_pxSystem->GetNumCachedAttractors(), 0u) << "refreshed even while paused";
    m_pxActor->SetPhysics(nullptr);
    Orvan_Physics_Object::Destroy(pxBody);
}

namespace
{
// A filter is given the attractor but not the actor, which it has to ask the system for during the
// query. This records the answer; once the query is over the system reports null again.
Dosk_ClientEntity_Actor* g_pxSeenActor = nullptr;
bool OddIds(const Orvan_Attractor_Compiled* p)
{
    g_pxSeenActor = Dosk_Movement_System::GetCallbackActor();
    return (p->m_uID & 1) != 0;
}
// Compares in the manner of qsort: the arguments point to cache entries, which are pointers
// themselves. The ids are unsigned, so they are compared rather than subtracted; 1 minus 5 would
// wrap to a large number.
int ByIdDescending(const void* a, const void* b)
{
    const u32 uA = (*static_cast<const Orvan_Attractor_Compiled* const*>(a))->m_uID;
    const u32 uB = (*static_cast<const Orvan_Attractor_Compiled* const*>(b))->m_uID;
    return uA < uB ? 1 : (uA > uB ? -1 : 0);
}
} // namespace

TEST_F(Moves, CachedAttractorQueriesMoveTheirMatchesToTheFront)
{
    Orvan_Attractor_Compiled axAttractors[6];
    for (u32 i = 0; i < 6; ++i)
    {
        axAttractors[i].m_uID = i;
        axAttractors[i].m_uType = i == 4 ? 0xBEEF : 0x1ADD;
        Dosk_Movement_System::_AttractorMove_CacheCallback(m_pxSystem, &axAttractors[i]);
    }
    const Orvan_Attractor_Compiled* const* ppxFound = nullptr;
    unsigned int uCount = 0;
    // Without a comparator one match is enough, here id 1. With one, all matches are collected and
    // sorted into 5, 3, 1; id 4 is of another type. The result points into the cache, so read it
    // before the next query rearranges the entries.
    ASSERT_TRUE(m_pxSystem->GetCachedAttractors(0x1ADD, &OddIds, nullptr, &ppxFound, &uCount));
    EXPECT_EQ(uCount, 1u);
    EXPECT_EQ(ppxFound[0]->m_uID, 1u);
    EXPECT_EQ(g_pxSeenActor, m_pxActor);
    EXPECT_EQ(Dosk_Movement_System::GetCallbackActor(), nullptr);

    ASSERT_TRUE(m_pxSystem->GetCachedAttractors(0x1ADD, &OddIds, &ByIdDescending, &ppxFound, &uCount));
    ASSERT_EQ(uCount, 3u);
    EXPECT_EQ(ppxFound[0]->m_uID, 5u);
    EXPECT_EQ(ppxFound[1]->m_uID, 3u);
    EXPECT_EQ(ppxFound[2]->m_uID, 1u);
    // A null filter accepts on the type alone. When no cached attractor has the type, the result
    // is null.
    EXPECT_EQ(m_pxSystem->GetBestCachedAttractor(0xBEEF, nullptr, nullptr), &axAttractors[4]);
    EXPECT_EQ(m_pxSystem->GetBestCachedAttractor(0xF00D, nullptr, nullptr), nullptr);
}

TEST_F(Moves, TheAnimEndPositionOfAMissingAnimationIsTheGivenPosition)
{
    Orvan_Vector_3 xOut;
    const Orvan_Vector_3 xFrom(1, 2, 3);
    // No animation 500 is loaded, so there is no movement to add and the starting point comes back
    // unchanged.
    m_pxSystem->GetAnimEndPosition(xOut, 500, xFrom, kIdentity, 1.0f);
    EXPECT_EQ(xOut, xFrom);
}
