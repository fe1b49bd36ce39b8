/*
 * Checks the countdown timer and the timeline, the two triggers driven by game time. The tests
 * load an entity from record bytes, set the length of a frame in s_fGameTime, run frames and read
 * the blocks sent from Fired(). A timer sends its block when its time runs out; a timeline sends
 * the block of each enabled event as its current time moves past it. Messages can move, pause or
 * restart that time between frames. Both kinds are loaded under the same GUID, so one has to be
 * deleted before a test loads the next.
 */
#include "engine/entity/Orvan_ServerEntity_TimeTrigger.h"
#include "engine/entity/Orvan_ServerEntity_TimelineTrigger.h"
#include "engine/render/Orvan_Render.h"
#include "tests/engine/entity/LevelLogicTestSupport.h"

using namespace LevelLogicTest;
using LevelLogicWriter::TimelineEvent;

namespace
{
constexpr u32 TIMER = 7000;
constexpr u16 TRIGGER_BLOCK = 3;

class TimeTriggers : public LogicFixture
{
protected:
    void TearDown() override
    {
        // This flag is static. Left true, it would hold timers in later tests that pause during
        // cutscenes.
        Orvan_Render::s_bCutsceneHasCameraControl = false;
        LogicFixture::TearDown();
    }
    static Orvan_ServerEntity_TimeTrigger* MakeTimer(f32 fSeconds, u32 uSettings)
    {
        ProcessEntity(2, TIMER, 1, EntityChunkWriter::TimeTriggerBuffer(true, 65535, TRIGGER_BLOCK, fSeconds, uSettings));
        return Server<Orvan_ServerEntity_TimeTrigger>(TIMER);
    }
    // Steps game time and returns the frames (from 1) on which the trigger block went out.
    static std::vector<int> FramesFired(int iFrames, f32 fStep)
    {
        std::vector<int> x;
        // s_fGameTime is the length of one frame, not a running total, so one value serves the
        // whole loop. It stays set after the return.
        Orvan_Timers::s_fGameTime = fStep;
        for (int i = 1; i <= iFrames; ++i)
        {
            Frame();
            // Fired() is emptied on each frame, so a block is credited to the frame that sent it.
            // Several blocks in one frame count once.
            if (!Fired().empty())
                x.push_back(i);
        }
        return x;
    }
    static Orvan_ServerEntity_TimelineTrigger* MakeTimeline(u32 uSettings)
    {
        // Each event is an id, a time and a block: 10 at 0 s, 11 at 1 s and 12 at 2 s send blocks
        // 1, 2 and 3.
        const std::vector<TimelineEvent> xEvents = {{10, 0.0f, 1}, {11, 1.0f, 2}, {12, 2.0f, 3}};
        ProcessEntity(2, TIMER, 42, LevelLogicWriter::TimelineTriggerBuffer(true, 0.0f, xEvents, uSettings));
        return Server<Orvan_ServerEntity_TimelineTrigger>(TIMER);
    }
    static std::vector<u8> F(f32 f) { return Bytes().F32(f); }
};
} // namespace

TEST_F(TimeTriggers, RepeatingTimerKeepsItsPhase)
{
    ASSERT_NE(MakeTimer(1.0f, Orvan_ServerEntity_TimeTrigger::SETTING_REPEATING), nullptr);
    // 0.375 s steps: 1.125, 2.25 and 3.0 s.
    EXPECT_EQ(FramesFired(8, 0.375f), (std::vector<int>{3, 6, 8}));
}

TEST_F(TimeTriggers, OneShotStopsAndRestarts)
{
    Orvan_ServerEntity_TimeTrigger* t = MakeTimer(3.0f, 0);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(FramesFired(5, 1.0f), (std::vector<int>{3}));
    EXPECT_FALSE(t->IsActive());
    // On firing, a one-shot timer switches itself off and refills its countdown, ready for a
    // restart.
    EXPECT_EQ(t->GetTimeLeft(), 3.0f);
    Post(TIMER, Orvan_ServerEntity_TimeTrigger::MSG_RESTART);
    EXPECT_TRUE(t->IsActive());
    EXPECT_EQ(FramesFired(3, 1.0f), (std::vector<int>{3}));
}

TEST_F(TimeTriggers, MessagesMoveTheCountdown)
{
    Orvan_ServerEntity_TimeTrigger* t = MakeTimer(4.0f, 0);
    ASSERT_NE(t, nullptr);
    Post(TIMER, Orvan_ServerEntity_TimeTrigger::MSG_SET_ELAPSED, F(3.0f));
    EXPECT_EQ(t->GetTimeLeft(), 1.0f);
    Post(TIMER, Orvan_ServerEntity_TimeTrigger::MSG_SET_DURATION, F(10.0f));
    // A new duration keeps the elapsed time: 3 of 10 seconds are gone, so 7 are left.
    EXPECT_EQ(t->GetTimeLeft(), 7.0f);
    EXPECT_EQ(t->GetDuration(), 10.0f);
    Post(TIMER, Orvan_ServerEntity_TimeTrigger::MSG_SET_ELAPSED, F(8.0f));
    Post(TIMER, Orvan_ServerEntity_TimeTrigger::MSG_ADD_TIME, F(-5.0f));
    // 8 of 10 seconds elapsed leave 2, and adding -5 would give -3; the time left stops at 0.
    EXPECT_EQ(t->GetTimeLeft(), 0.0f);
    // Running out through a message does not fire the timer by itself. The next frame does, even
    // one of zero length.
    EXPECT_EQ(FramesFired(1, 0.0f), (std::vector<int>{1}));
    // Pause and resume send no blocks.
    Post(TIMER, Orvan_ServerEntity_TimeTrigger::MSG_RESTART);
    Post(TIMER, Orvan_ServerEntity_TimeTrigger::MSG_PAUSE);
    EXPECT_TRUE(FramesFired(20, 1.0f).empty());
    Post(TIMER, Orvan_ServerEntity_TimeTrigger::MSG_RESUME);
    // The restart set the full 10 seconds and the 20 paused frames used none of them, so it takes
    // all ten frames.
    EXPECT_EQ(FramesFired(10, 1.0f), (std::vector<int>{10}));
}

TEST_F(TimeTriggers, CutsceneHoldsOnlyTimersThatAskForIt)
{
    for (u32 uSettings : {0u, Orvan_ServerEntity_TimeTrigger::SETTING_PAUSED_IN_CUTSCENES})
    {
        Orvan_ServerEntity_TimeTrigger* t = MakeTimer(2.0f, uSettings);
        ASSERT_NE(t, nullptr);
        Orvan_Render::s_bCutsceneHasCameraControl = true;
        Orvan_Timers::s_fGameTime = 0.5f;
        Frame();
        // One frame of 0.5 s passes: the timer without the setting drops to 1.5, the other keeps
        // its 2 seconds.
        EXPECT_EQ(t->GetTimeLeft(), uSettings ? 2.0f : 1.5f);
        Orvan_Render::s_bCutsceneHasCameraControl = false;
        delete t;
    }
}

TEST_F(TimeTriggers, EveryVersionReadsAndTheNewestIsWrittenBack)
{
    const std::vector<u8> xTrigger = LevelLogicWriter::TriggerPart(true, {});
    struct Case
    {
        std::vector<u8> xBlock;
        f32 fTimeLeft;
        u32 uSettings;
    };
    // Version 0 stores no time left, so the countdown starts at the full duration. Version 3 has
    // one byte for the settings, where 7 becomes plain 1; version 4 has a whole word and keeps 3.
    const Case axCases[] = {
        {Bytes().I32(0).F32(5.0f), 5.0f, 0},
        {Bytes().I32(2).F32(5.0f).F32(2.0f), 2.0f, 0},
        {Bytes().I32(3).F32(5.0f).F32(2.0f).Raw({7}), 2.0f, 1},
        {Bytes().I32(4).F32(5.0f).F32(2.0f).U32(3), 2.0f, 3},
    };
    for (const Case& c : axCases)
    {
        ProcessEntity(2, TIMER, 1, Bytes(xTrigger).Raw(c.xBlock));
        Orvan_ServerEntity_TimeTrigger* t = Server<Orvan_ServerEntity_TimeTrigger>(TIMER);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->GetDuration(), 5.0f);
        EXPECT_EQ(t->GetTimeLeft(), c.fTimeLeft);
        EXPECT_EQ(t->GetSettings(), c.uSettings);
        delete t;
    }
    const std::vector<u8> xNewest = Bytes(xTrigger).I32(4).F32(5.0f).F32(2.0f).U32(3);
    ProcessEntity(2, TIMER, 1, xNewest);
    Orvan_ServerEntity_TimeTrigger* t = Server<Orvan_ServerEntity_TimeTrigger>(TIMER);
    ASSERT_NE(t, nullptr);
    // Filling a buffer and streaming must both give the same bytes as the record that was read.
    EXPECT_EQ(Filled(t), xNewest);
    EXPECT_EQ(Streamed(t), xNewest);
}

TEST_F(TimeTriggers, TimelineSendsEventsItPasses)
{
    Orvan_ServerEntity_TimelineTrigger* t = MakeTimeline(0);
    ASSERT_NE(t, nullptr);
    Orvan_Timers::s_fGameTime = 0.5f;
    std::vector<std::vector<u16>> axSent;
    for (int i = 0; i < 6; ++i)
    {
        Frame();
        axSent.push_back(Fired());
    }
    // 0.5, 1.0 (the event at 1 waits), 1.5, 2.0, 2.5 (stops), then nothing.
    EXPECT_EQ(axSent, (std::vector<std::vector<u16>>{{1}, {}, {2}, {}, {3}, {}}));
    EXPECT_FALSE(t->IsActive());
}

TEST_F(TimeTriggers, LoopingTimelineWraps)
{
    Orvan_ServerEntity_TimelineTrigger* t = MakeTimeline(Orvan_ServerEntity_TimelineTrigger::SETTING_LOOPING);
    ASSERT_NE(t, nullptr);
    Post(TIMER, Orvan_ServerEntity_TimelineTrigger::MSG_SET_TIME, F(2.0f));
    // The jump stops exactly on the event at 2 s, which therefore stays unsent until the next
    // frame.
    EXPECT_EQ(Fired(), (std::vector<u16>{1, 2}));
    Orvan_Timers::s_fGameTime = 0.5f;
    Frame();
    // The step from 2.0 to 2.5 passes the last event, wraps at 2 s and ends at 0.5, passing the
    // event at 0 on the way.
    EXPECT_EQ(Fired(), (std::vector<u16>{3, 1}));
    EXPECT_EQ(t->GetCurrentTime(), 0.5f);
    EXPECT_TRUE(t->IsActive());
}

TEST_F(TimeTriggers, TimelineMessages)
{
    Orvan_ServerEntity_TimelineTrigger* t = MakeTimeline(0);
    ASSERT_NE(t, nullptr);
    Post(TIMER, Orvan_ServerEntity_TimelineTrigger::MSG_SET_TIME, F(1.5f));
    EXPECT_EQ(Fired(), (std::vector<u16>{1, 2}));
    // Backwards sends nothing and moves the timeline back.
    Post(TIMER, Orvan_ServerEntity_TimelineTrigger::MSG_SET_TIME, F(0.5f));
    EXPECT_TRUE(Fired().empty());
    EXPECT_EQ(t->GetCurrentTime(), 0.5f);
    // An event still ahead moved to a passed time goes out at once; one
    // already passed does not.
    Post(TIMER, Orvan_ServerEntity_TimelineTrigger::MSG_MOVE_EVENT, Bytes().U32(12).F32(0.25f));
    // Event 12 was due at 2 s and the timeline stands at 0.5, so moving it to 0.25 puts it behind
    // the current time.
    EXPECT_EQ(Fired(), (std::vector<u16>{3}));
    Post(TIMER, Orvan_ServerEntity_TimelineTrigger::MSG_MOVE_EVENT, Bytes().U32(10).F32(0.1f));
    EXPECT_TRUE(Fired().empty());
    // A disabled event is passed over; an unknown id changes nothing.
    Post(TIMER, Orvan_ServerEntity_TimelineTrigger::MSG_DISABLE_EVENT, Bytes().U32(11));
    Post(TIMER, Orvan_ServerEntity_TimelineTrigger::MSG_DISABLE_EVENT, Bytes().U32(99));
    // The way from 0.5 to 1.5 passes only event 11, now disabled; event 12 already lies behind at
    // 0.25.
    Post(TIMER, Orvan_ServerEntity_TimelineTrigger::MSG_SET_TIME, F(1.5f));
    EXPECT_TRUE(Fired().empty());
    Post(TIMER, Orvan_ServerEntity_TimelineTrigger::MSG_RESTART);
    EXPECT_EQ(t->GetCurrentTime(), 0.0f);
}

TEST_F(TimeTriggers, TimelineVersionsAndWriteBack)
{
    const std::vector<u8> xActivatable = EntityChunkWriter::ActivatablePart(true);
    // Version 0: no settings word.
    ProcessEntity(2, TIMER, 42, Bytes(xActivatable).U32(0).F32(1.0f).U32(1).U32(5).F32(2.0f).U16(4).U16(0x8000).U32(0));
    Orvan_ServerEntity_TimelineTrigger* t = Server<Orvan_ServerEntity_TimelineTrigger>(TIMER);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->GetCurrentTime(), 1.0f);
    ASSERT_EQ(t->GetEventCount(), 1u);
    EXPECT_EQ(t->GetEvents()[0].uBlock, 4);
    delete t;
    // The inactive state, the time of 0.5 and the second event's flags of 0 all differ from what
    // the other tests use, and all must survive the round trip.
    const std::vector<u8> xNewest =
        LevelLogicWriter::TimelineTriggerBuffer(false, 0.5f, {{1, 2.0f, 5, 0x8000}, {2, 3.0f, 6, 0}}, 1);
    ProcessEntity(2, TIMER, 42, xNewest);
    t = Server<Orvan_ServerEntity_TimelineTrigger>(TIMER);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(Filled(t), xNewest);
    // Frees the GUID, so that the null below can only mean that the record was refused.
    delete t;
    // A count the record cannot hold creates nothing.
    ProcessEntity(2, TIMER, 42, Bytes(xActivatable).U32(1).F32(0.0f).U32(1000).U32(0).U32(0));
    EXPECT_EQ(Server<Orvan_ServerEntity_TimelineTrigger>(TIMER), nullptr);
}
