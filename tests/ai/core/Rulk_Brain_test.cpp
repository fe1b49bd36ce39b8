/*
 * Drives a brain's behaviour stack from outside: messages sent in mid-update, a top that ends,
 * orders to the brain itself, saving, and the sharing of frames between brains. The pushed
 * behaviours write short strings to the shared g_asLog, such as 1000u for an update of type 1000
 * or 1000m102 for message 102, and the tests compare them in order. Log() hands over the strings
 * and empties the log, so a test calls it once to drop what its preparation logged and again after
 * the step it checks.
 */
#include "engine/files/Orvan_RecordCodec.h"
#include "engine/files/Orvan_Chunk_Stream.h"
#include "tests/ai/core/AITestSupport.h"
#include "tests/ai/core/BrainTestSupport.h"

#include <set>

using namespace BrainTest;

namespace
{
class Brains : public AITest::Fixture
{
protected:
    // The log is a global shared by all cases, so it is emptied here; otherwise strings from an
    // earlier case would turn up in this one's first Log().
    void SetUp() override
    {
        AITest::Fixture::SetUp();
        g_asLog.clear();
    }
    static bool Send(Rulk_Brain& rxBrain, u16 uType, const AITest::Payload& xPayload = {})
    {
        return AITest::Deliver(xPayload.Make(uType), [&](Orvan_Message* m) { return rxBrain.DoHandleMessage(m); });
    }
    static std::vector<std::string> Log()
    {
        std::vector<std::string> x;
        x.swap(g_asLog);
        return x;
    }
};

// The update hook below captures nothing, so it finds the brain through this pointer, which has to
// be set before the update runs.
Rulk_Brain* g_pxBrain = nullptr;
} // namespace

TEST_F(Brains, MessagesDuringAnUpdateWaitInArrivalOrder)
{
    Brain xBrain;
    xBrain.Initialise();
    ASSERT_TRUE(xBrain.PushNewBehaviour(1000, nullptr));
    auto* pxTop = static_cast<Stand*>(xBrain.GetTopBehaviour());
    g_pxBrain = &xBrain;
    pxTop->m_pfnOnUpdate = [] {
        // Sent to its own actor from inside the update.
        for (u16 uType : {100, 101})
        {
            Orvan_Message* pxMessage = Orvan_Network::CreateMessage(uType, 4, 0, nullptr);
            EXPECT_TRUE(g_pxBrain->DoHandleMessage(pxMessage));
            // The sender destroys its message straight after handing it over, so a delivery made
            // later cannot lean on the sender's message.
            Orvan_Network::DestroyMessage(pxMessage);
        }
    };
    Log();
    // Taken before the update and compared after it: whatever the brain holds for waiting messages
    // must be given back once they are delivered.
    const u32 uInUse = Orvan_Network::GetMessagesInUse();
    xBrain.UpdateBehaviours(0.1f);
    EXPECT_EQ(Log(), (std::vector<std::string>{"1000u", "1000m100", "1000m101"}));
    EXPECT_EQ(xBrain.GetQueuedMessageCount(), 0u);
    EXPECT_EQ(Orvan_Network::GetMessagesInUse(), uInUse);
    // Outside an update the same message is handled at once.
    EXPECT_TRUE(Send(xBrain, 102));
    EXPECT_EQ(Log(), std::vector<std::string>{"1000m102"});
}

TEST_F(Brains, ATopThatEndsIsPoppedAndTheOneBelowResumes)
{
    Brain xBrain;
    xBrain.Initialise();
    xBrain.PushNewBehaviour(1001, nullptr);
    xBrain.PushNewBehaviour(1002, nullptr);
    // Fetched while it is still one below the top, so that it can be compared with the new top
    // after the pop.
    Rulk_Behaviour* pxLower = xBrain.GetTopBehaviour()->GetNextOnStack();
    EXPECT_TRUE(pxLower->IsPaused());
    xBrain.GetTopBehaviour()->SetFailed();
    Log();
    xBrain.UpdateBehaviours(0.1f);
    // The failed top updates, is popped; the lower one is unpaused first and
    // updated only by the next update.
    EXPECT_EQ(Log(), (std::vector<std::string>{"1002u", "1002-"}));
    EXPECT_EQ(xBrain.GetTopBehaviour(), pxLower);
    EXPECT_FALSE(pxLower->IsPaused());
    EXPECT_EQ(xBrain.m_iLive, 1);
}

TEST_F(Brains, BrainLevelMessages)
{
    Brain xBrain;
    // Composite type 7 is not a composite: not taken, nothing made.
    EXPECT_FALSE(Send(xBrain, 41, AITest::Payload().U32(0).U32(7).U32(0)));
    EXPECT_EQ(xBrain.m_iLive, 0);
    // Pausing an inactive brain changes nothing but is taken.
    EXPECT_TRUE(Send(xBrain, 42, AITest::Payload().U32(0).U8(1)));
    EXPECT_FALSE(xBrain.IsPaused());
    EXPECT_TRUE(Send(xBrain, 3));
    EXPECT_TRUE(xBrain.IsActive());
    // A handle of -1 means that no update callback is registered. The handle follows activation
    // and pausing: set here, -1 once the brain is paused.
    EXPECT_NE(xBrain.GetBehaviourCallbackHandle(), -1);
    xBrain.PushNewBehaviour(1011, nullptr);
    EXPECT_TRUE(Send(xBrain, 42, AITest::Payload().U32(0).U8(1)));
    EXPECT_TRUE(xBrain.IsPaused() && xBrain.GetTopBehaviour()->IsPaused());
    EXPECT_EQ(xBrain.GetBehaviourCallbackHandle(), -1);
    EXPECT_TRUE(Send(xBrain, 42, AITest::Payload().U32(0).U8(0)));
    EXPECT_FALSE(xBrain.IsPaused() || xBrain.GetTopBehaviour()->IsPaused());
    // A gamescene message to a brain without a gamescene tree pushes one
    // above the grunt manager and offers it the message.
    Log();
    EXPECT_TRUE(Send(xBrain, 62, AITest::Payload().U32(0).U32(600)));
    EXPECT_EQ(xBrain.GetTopBehaviour()->GetType(), 5u);
    EXPECT_TRUE(xBrain.GetTopBehaviour()->GetNextOnStack()->IsPaused());
    EXPECT_EQ(Log(), (std::vector<std::string>{"5+", "5m62"}));
    EXPECT_TRUE(Send(xBrain, 4));
    EXPECT_EQ(xBrain.m_iLive, 0);
}

TEST_F(Brains, RootsAreSavedAndReadBackInOrder)
{
    Brain xBrain;
    xBrain.Initialise();
    // The last one pushed ends on top. Walking down from the top of the loaded brain must
    // therefore give 1003, 1002, 1001, with only 1003 not paused.
    for (u32 uType : {1001u, 1002u, 1003u})
        xBrain.PushNewBehaviour(uType, nullptr);
    Orvan_Chunk_Memory_Stream xStream;
    xBrain.WriteToChunkStream(xStream);

    Brain xLoaded;
    Orvan_Chunk_Memory_Stream xRead(static_cast<const void*>(xStream.GetBuffer()), xStream.GetPosition());
    xLoaded.ReadFromChunkStream(xRead);
    std::vector<std::pair<u32, bool>> xRoots;
    for (const Rulk_Behaviour* p = xLoaded.GetTopBehaviour(); p; p = p->GetNextOnStack())
        xRoots.push_back({p->GetType(), p->IsPaused()});
    EXPECT_EQ(xRoots, (std::vector<std::pair<u32, bool>>{{1003, false}, {1002, true}, {1001, true}}));
    EXPECT_TRUE(xLoaded.IsActive());
    EXPECT_NE(xLoaded.GetBehaviourCallbackHandle(), -1);

    // A root the factory cannot make refuses the record.
    Brain xBroken;
    // Five big-endian words: 2, 1, 9, 1, 0. After the refusal the brain must have no top at all,
    // not a partly read stack.
    const u8 aucRecord[] = {0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 9, 0, 0, 0, 1, 0, 0, 0, 0};
    Orvan_RecordCodec xReader = Orvan_RecordCodec::Reader(aucRecord, aucRecord + sizeof aucRecord);
    xBroken.DescribeRecord(xReader);
    EXPECT_FALSE(xReader.Ok());
    EXPECT_EQ(xBroken.GetTopBehaviour(), nullptr);
}

TEST_F(Brains, TheSchedulerSpreadsNewBrainsOverFrames)
{
    std::vector<std::unique_ptr<Brain>> xBrains;
    for (u32 i = 0; i < 10; ++i)
    {
        xBrains.push_back(std::make_unique<Brain>(4000 + i));
        xBrains.back()->Initialise();
        // Each brain gets its own type, 1000 to 1009, so the log strings tell the brains apart.
        xBrains.back()->PushNewBehaviour(1000 + i, nullptr);
    }
    Log();
    std::set<std::string> xSeen;
    size_t uBusiest = 0;
    for (int iFrame = 0; iFrame < 30; ++iFrame)
    {
        Frame();
        size_t uFirsts = 0;
        // insert reports true only for a string not seen before, so uFirsts counts the brains
        // updated for the first time in this frame. If all ten came together, uBusiest would reach
        // 10 and the last check would fail.
        for (const std::string& s : Log())
            uFirsts += xSeen.insert(s).second ? 1 : 0;
        uBusiest = std::max(uBusiest, uFirsts);
    }
    // Every brain had its first update, and they came in different frames.
    EXPECT_EQ(xSeen.size(), 10u);
    EXPECT_LT(uBusiest, 10u);
}
