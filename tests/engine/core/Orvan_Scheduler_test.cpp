#include "console/os/Console_OS.h"
#include "engine/core/Orvan_Callback.h"
#include "engine/core/Orvan_Scheduler.h"
#include "engine/core/Orvan_Timers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
constexpr u32 kTicksPerMilliSecond = 60750;

// A callback target that records its runs and can act on the scheduler.
struct Recorder
{
    std::string* log = nullptr;
    char name = '?';
    u32 costTicks = 0; // how long a run takes on the stepped clock
    std::vector<float> elapsed;
    Orvan_Scheduler* scheduler = nullptr;
    int unregisterId = -1;
    std::vector<Recorder*> toRegister;

    void Run(float fElapsed)
    {
        elapsed.push_back(fElapsed);
        if (log)
            *log += name;
        Console::OS::AdvanceTime(costTicks);
        if (unregisterId >= 0)
            scheduler->UnregisterCallback(unregisterId);
        for (Recorder* another : toRegister)
        {
            Orvan_Callback_Float<Recorder> callback(another, &Recorder::Run);
            scheduler->RegisterCallback(0.0f, &callback);
        }
        toRegister.clear();
    }
};

class SchedulerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Console::OS::SetManualTime(true);
        Orvan_Timers::Reset();
        SetNow(10.0f);
    }

    static void SetNow(float now) { Orvan_Timers::s_fLocalScaledTime = now; }

    int Add(Recorder& recorder, float period, char name)
    {
        recorder.log = &log;
        recorder.name = name;
        recorder.scheduler = &scheduler;
        Orvan_Callback_Float<Recorder> callback(&recorder, &Recorder::Run);
        return scheduler.RegisterCallback(period, &callback);
    }

    // The frame's start: the stepped clock's mark moves to now.
    void Frame(float now)
    {
        Orvan_Timers::HandlePrimaryTimer();
        SetNow(now);
        scheduler.Update();
    }

    std::string log;
    Orvan_Scheduler scheduler;
};
} // namespace

TEST_F(SchedulerTest, ANewCallbackIsFirstDueWithinOnePeriod)
{
    std::vector<Recorder> recorders(50);
    for (Recorder& recorder : recorders)
        Add(recorder, 0.1f, 'x');
    const Orvan_Scheduler::List& queue = scheduler.GetQueue();
    ASSERT_EQ(queue.uCount, 50u);
    float previous = 0.0f;
    bool spread = false;
    for (const Orvan_Scheduler::Node* node = queue.pxHead; node; node = node->pxNext)
    {
        const Orvan_Scheduler::Entry& entry = *node->pxEntry;
        EXPECT_GE(entry.fDue, 10.0f);
        EXPECT_LT(entry.fDue, 10.1f);
        EXPECT_GE(entry.fDue, previous); // the queue is in due order
        spread |= previous != 0.0f && entry.fDue != previous;
        previous = entry.fDue;
        EXPECT_FLOAT_EQ(entry.fLastRun, entry.fDue - 0.1f);
        EXPECT_EQ(entry.fCost, 0.1f);
    }
    EXPECT_TRUE(spread);
}

TEST_F(SchedulerTest, EqualDueTimesRunInQueueOrderAndDueEqualToNowWaits)
{
    Recorder a, b, c;
    EXPECT_EQ(Add(a, 0.0f, 'a'), 0);
    EXPECT_EQ(Add(b, 0.0f, 'b'), 1);
    EXPECT_EQ(Add(c, 0.0f, 'c'), 2);

    Frame(10.0f); // due == now: nothing runs
    EXPECT_EQ(log, "");
    Frame(10.5f);
    EXPECT_EQ(log, "abc");
    ASSERT_EQ(a.elapsed.size(), 1u);
    EXPECT_FLOAT_EQ(a.elapsed[0], 0.5f);
    Frame(10.75f);
    EXPECT_EQ(log, "abcabc");
    EXPECT_FLOAT_EQ(c.elapsed[1], 0.25f);
}

TEST_F(SchedulerTest, SlowCallbacksRunOnePerUpdateAndTheRestGoFirstNextTime)
{
    Recorder a, b, c;
    Add(a, 0.01f, 'a');
    Add(b, 0.01f, 'b');
    Add(c, 0.01f, 'c');
    a.costTicks = b.costTicks = c.costTicks = 20 * kTicksPerMilliSecond;

    // Every estimate and every measured run is above the 7.5 ms budget.
    for (int frame = 0; frame < 9; ++frame)
        Frame(12.0f + frame * 0.1f);
    EXPECT_EQ(log.size(), 9u);
    EXPECT_EQ(a.elapsed.size() + b.elapsed.size() + c.elapsed.size(), 9u);
    // Postponed callbacks stay due: each ran three times, in turn.
    EXPECT_EQ(log.substr(3), log.substr(0, 3) + log.substr(0, 3));
}

TEST_F(SchedulerTest, CheapCallbacksShareAnUpdateOnceTheirCostIsMeasured)
{
    Recorder a, b;
    Add(a, 0.05f, 'a');
    Add(b, 0.05f, 'b');
    // The first estimates are the period (50 ms): one run, then the budget
    // stops the update.
    Frame(11.0f);
    EXPECT_EQ(log.size(), 1u);
    // The unmeasured one runs first (it is due earlier); the measured one
    // (0 ms runs, factor 0.9 after a long wait) fits in after it.
    Frame(12.0f);
    EXPECT_EQ(log.size(), 3u);
    EXPECT_EQ(log[1], log[0] == 'a' ? 'b' : 'a');
    EXPECT_EQ(log[2], log[0]);
    Frame(13.0f);
    EXPECT_EQ(log.size(), 5u);
    const Orvan_Scheduler::Entry& entry = *scheduler.GetQueue().pxHead->pxEntry;
    EXPECT_LT(entry.fCost, 0.0075f);
}

TEST_F(SchedulerTest, TheCostEstimateIsSmoothedByTheTimeSinceTheLastRun)
{
    Recorder a;
    Add(a, 0.0f, 'a');
    a.costTicks = 4 * kTicksPerMilliSecond;
    const Orvan_Scheduler::Entry& entry = *scheduler.GetQueue().pxHead->pxEntry;
    Frame(10.2f); // factor 0.1 + 0.2: 0 + (0.004 - 0) * 0.3
    EXPECT_NEAR(entry.fCost, 0.0012f, 1e-6);
    Frame(12.0f); // factor capped at 0.9
    EXPECT_NEAR(entry.fCost, 0.0012f + (0.004f - 0.0012f) * 0.9f, 1e-6);
    // Rescheduled at now + time in frame (4 ms of this frame) + period.
    EXPECT_NEAR(entry.fDue, 12.004f, 1e-5);
}

TEST_F(SchedulerTest, UnregisteringDuringAnUpdateSkipsTheEntryAndRemovesItAfter)
{
    Recorder a, b, c;
    Add(a, 0.0f, 'a');
    const int idB = Add(b, 0.0f, 'b');
    const int idC = Add(c, 0.0f, 'c');
    a.unregisterId = idB; // a removes b before b's turn
    c.unregisterId = idC; // c removes itself while it runs

    Frame(11.0f);
    EXPECT_EQ(log, "ac");
    EXPECT_EQ(scheduler.GetQueue().uCount, 1u);
    a.unregisterId = -1;
    Frame(12.0f);
    EXPECT_EQ(log, "aca");

    scheduler.UnregisterCallback(12345); // unknown: nothing happens
    scheduler.UnregisterCallback(idB);   // already gone
    EXPECT_EQ(scheduler.GetQueue().uCount, 1u);
}

TEST_F(SchedulerTest, RegisteringDuringAnUpdateWaitsForTheNextOne)
{
    Recorder a, late1, late2;
    for (auto [recorder, name] : {std::pair{&late1, '1'}, std::pair{&late2, '2'}})
    {
        recorder->log = &log;
        recorder->name = name;
        recorder->scheduler = &scheduler;
    }
    Add(a, 0.0f, 'a');
    a.toRegister = {&late1, &late2};

    Frame(11.0f);
    EXPECT_EQ(log, "a");
    EXPECT_EQ(scheduler.GetQueue().uCount, 3u);
    // All three are due at 11, in the order they reached the queue: the
    // pending list is taken from its front, so the later registration first.
    Frame(12.0f);
    EXPECT_EQ(log, "aa21");
}

TEST_F(SchedulerTest, EntriesLeftInTheSchedulerAreFreedWithIt)
{
    Recorder a;
    auto* own = new Orvan_Scheduler;
    Orvan_Callback_Float<Recorder> callback(&a, &Recorder::Run);
    for (int i = 0; i < 40; ++i)
        EXPECT_EQ(own->RegisterCallback(0.1f, &callback), i);
    EXPECT_GT(Orvan_Scheduler::QueueEntryMempool().GetNodeCount(), 1u);
    delete own;
    EXPECT_EQ(Orvan_Scheduler::QueueEntryMempool().GetNodeCount(), 0u);
    EXPECT_EQ(Orvan_Scheduler::CallbackMempool().GetNodeCount(), 0u);
    EXPECT_EQ(Orvan_Scheduler::QueueListNodeMempool().GetNodeCount(), 0u);
}
