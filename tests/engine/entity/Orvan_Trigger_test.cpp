/*
 * Checks which message block a trigger sends, and in what order relative to its own handlers, when
 * it is driven by control messages, by frames or by saved bytes. The fixture loads five blocks
 * whose messages go to one recorder, so the types received tell which blocks ran and how often.
 * TestTrigger adds a second record, g_asCalls, which puts handler calls in order together with the
 * number of messages received so far. Both records are global and grow during a test, so
 * expectations cover what came since the last clear.
 */
#include "engine/entity/Orvan_ClientEntity_Trigger.h"
#include "engine/entity/Orvan_ServerEntity_TimeTrigger.h"
#include "engine/entity/Orvan_ServerEntity_Trigger.h"
#include "engine/core/Orvan_Timers.h"
#include "engine/files/Orvan_Chunk_Stream.h"
#include "tests/engine/entity/LevelEntityTestSupport.h"

#include <string>

using namespace LevelTest;
using EntityChunkWriter::Message;

namespace
{
constexpr u32 WATCHER = 5000;
// Block indices, not message types: message 5 sends block 3 (TRIGGER), while message 3 sends block
// 1 (ACTIVATION).
constexpr u16 ACTIVATION = 1, DEACTIVATION = 2, TRIGGER = 3, DESTRUCTION = 4, UNTRIGGER = 5;

std::vector<std::string> g_asCalls;

// A trigger whose condition the test sets; it logs its handlers and resets.
class TestTrigger : public Orvan_ServerEntity_Trigger
{
public:
    explicit TestTrigger(u32 uGUID) : Orvan_ServerEntity_Trigger(uGUID) { SetClassification(200); }
    bool IsTriggered() override
    {
        // Logged even when the answer is false, so an empty log after a frame shows that the
        // condition was not asked at all.
        g_asCalls.push_back("IsTriggered");
        return m_bCondition;
    }
    bool IsUnTriggered() override { return m_bUnCondition; }
    // The number is the count of messages received before the reset, so "Reset:1" means that the
    // activation block had already arrived.
    void Reset() override { g_asCalls.push_back("Reset:" + std::to_string(g_axReceived.size())); }
    void OnTrigger() override
    {
        g_asCalls.push_back("OnTrigger");
        Orvan_ServerEntity_Trigger::OnTrigger();
    }
    void OnDestruction() override
    {
        // The base runs first, so the logged flag and count show the state after the destruction
        // block went out and the object was marked destroyed.
        Orvan_ServerEntity_Trigger::OnDestruction();
        g_asCalls.push_back(std::string("destroyed:") + (IsDestroyed() ? "1" : "0") + ":" +
                            std::to_string(g_axReceived.size()));
    }
    bool m_bCondition = false;
    bool m_bUnCondition = false;
};

class TestClientTrigger : public Orvan_ClientEntity_Trigger
{
public:
    explicit TestClientTrigger(u32 uGUID) : Orvan_ClientEntity_Trigger(uGUID) { SetClassification(200); }
    bool IsTriggered() override { return true; }
    void OnTrigger() override
    {
        g_asCalls.push_back("ClientOnTrigger");
        Orvan_ClientEntity_Trigger::OnTrigger();
    }
};

class Triggers : public Fixture
{
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        // The log is a global that outlives a test, so calls from an earlier one would otherwise
        // show up here.
        g_asCalls.clear();
        new Recorder(WATCHER);
        // Block n sends type 100 + n to the watcher.
        std::vector<EntityChunkWriter::Block> xBlocks(6);
        // Index 0 stays an empty block, which keeps the indices equal to the constants above:
        // block 3 sends type 103.
        for (u16 b = 1; b <= 5; ++b)
        {
            Message m;
            m.uType = static_cast<u16>(100 + b);
            m.uDestination = WATCHER;
            xBlocks[b] = {m};
        }
        ASSERT_EQ(LoadStaticMessages(6, 0, 0, xBlocks), 1);
        Orvan_Timers::s_fGameTime = 0.0f;
    }
    void TearDown() override
    {
        Orvan_Timers::s_fGameTime = 0.0f;
        Fixture::TearDown();
    }
    static TestTrigger* MakeTrigger(u32 uGUID, bool bActive)
    {
        const std::vector<u8> x =
            EntityChunkWriter::TriggerBuffer(bActive, ACTIVATION, DEACTIVATION, TRIGGER, DESTRUCTION, UNTRIGGER);
        const char* p = reinterpret_cast<const char*>(x.data());
        TestTrigger* pxTrigger = new TestTrigger(uGUID);
        EXPECT_TRUE(EntityTest::ReadRecord(*pxTrigger, p, p + x.size()));
        // The read pointer has to land exactly on the end, so a layout that takes a field too few
        // or too many fails here.
        EXPECT_EQ(p, reinterpret_cast<const char*>(x.data()) + x.size());
        return pxTrigger;
    }
    static void Control(u32 uGUID, u16 uType)
    {
        Orvan_Message* m = Make(uType, uGUID, 999);
        // The tests look at Watched() right after this call without running a frame, so they rely
        // on the message being handled inside Send.
        Orvan_Network::Send(m, true, true);
    }
    static std::vector<u16> Watched() { return TypesReceived(WATCHER); }
};
} // namespace

TEST_F(Triggers, ControlMessagesAndBlocks)
{
    TestTrigger* t = MakeTrigger(7000, false);
    EXPECT_FALSE(t->IsActive());
    // Inactive: trigger and untrigger and deactivate call nothing.
    for (u16 uType : {5, 0xA, 4})
    {
        Orvan_Message* m = Make(uType, 7000, 999);
        EXPECT_TRUE(t->HandleMessage(m));
        Orvan_Network::DestroyMessage(m);
    }
    EXPECT_TRUE(Watched().empty());
    Frame();
    EXPECT_TRUE(g_asCalls.empty()); // not updated while inactive

    // Activation sends its block, then resets.
    Control(7000, 3);
    EXPECT_EQ(Watched(), std::vector<u16>{101});
    EXPECT_EQ(g_asCalls, std::vector<std::string>{"Reset:1"});
    // Activating a trigger that is already active does not send the block a second time.
    Control(7000, 3);
    EXPECT_EQ(Watched().size(), 1u);

    // No latch: a condition that holds fires every frame.
    t->m_bCondition = true;
    Frame();
    Frame();
    EXPECT_EQ(Watched(), (std::vector<u16>{101, 103, 103}));
    // With the trigger condition off, the frame update goes by the untrigger condition and sends
    // block 5, seen as 105.
    t->m_bCondition = false;
    t->m_bUnCondition = true;
    Frame();
    EXPECT_EQ(Watched().back(), 105);
    // Messages send the blocks whatever the conditions say: m_bCondition is false here and 5 still
    // gives 103.
    Control(7000, 5);
    Control(7000, 0xA);
    EXPECT_EQ(Watched(), (std::vector<u16>{101, 103, 103, 105, 103, 105}));

    Control(7000, 4);
    EXPECT_FALSE(t->IsActive());
    EXPECT_EQ(Watched().back(), 102);
    // A type the trigger does not know is refused with false, unlike the known ones, which it
    // takes even when they have no effect.
    Orvan_Message* pxOther = Make(0x8001, 7000, 999);
    EXPECT_FALSE(t->HandleMessage(pxOther));
    Orvan_Network::DestroyMessage(pxOther);

    // Destruction sends its block before the flag is set, active or not.
    g_asCalls.clear();
    Control(7000, 2);
    EXPECT_EQ(Watched().back(), 104);
    // The eight messages are 101, 103, 103, 105, 103, 105, 102 and 104. The trigger was already
    // inactive, so destruction adds no second 102 and no reset.
    EXPECT_EQ(g_asCalls, std::vector<std::string>{"destroyed:1:8"});
    EXPECT_FALSE(t->IsActive());
    // Destroyed: every message is taken and does nothing.
    Orvan_Message* m = Make(3, 7000, 999);
    EXPECT_TRUE(t->HandleMessage(m));
    Orvan_Network::DestroyMessage(m);
    EXPECT_EQ(Watched().size(), 8u);
}

TEST_F(Triggers, ChunkPartsByVersion)
{
    struct Case
    {
        const char* pszName;
        std::vector<u8> xBytes;
        bool bActive;
        u16 uUnTrigger;
        // Number of bytes the read must consume: v1 is 4 + 8 + 2 + 4 = 18, v2 is 8 + 4 + 8 + 2 =
        // 22.
        size_t uRead;
    };
    // Activatable part then trigger part, in the layouts of each version.
    const std::vector<u8> xV2Active0 = {0, 0, 0, 2, 0, 0, 0, 0};
    const std::vector<u8> xBlocks4 = {0, 1, 0, 2, 0, 3, 0, 4};
    auto Cat = [](std::initializer_list<std::vector<u8>> x) {
        std::vector<u8> r;
        for (const auto& v : x)
            r.insert(r.end(), v.begin(), v.end());
        return r;
    };
    // In v1 and v2 the two bytes after the four blocks are skipped: 9, 9 would read as 2313, yet
    // the untrigger block stays 65535. From v3 on they hold the untrigger block, here 0, 5. Only
    // v1 has no activatable part in front.
    const Case axCases[] = {
        {"v1 carries active in the trigger part", Cat({{0, 0, 0, 1}, xBlocks4, {9, 9}, {0, 0, 0, 1}}), true, 65535, 18},
        {"v1 inactive", Cat({{0, 0, 0, 1}, xBlocks4, {9, 9}, {0, 0, 0, 0}}), false, 65535, 18},
        {"v2 parts", Cat({xV2Active0, {0, 0, 0, 2}, xBlocks4, {9, 9}}), false, 65535, 22},
        {"v3 trigger part is 14 bytes", Cat({{0, 0, 0, 2, 0, 0, 0, 1}, {0, 0, 0, 3}, xBlocks4, {0, 5}}), true, 5, 22},
        {"v4", Cat({EntityChunkWriter::ActivatablePart(true), {0, 0, 0, 4}, xBlocks4, {0, 5, 0, 0}}), true, 5, 32},
    };
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.pszName);
        const char* p = reinterpret_cast<const char*>(c.xBytes.data());
        TestTrigger t(8000);
        EXPECT_TRUE(EntityTest::ReadRecord(t, p, p + c.xBytes.size()));
        EXPECT_EQ(static_cast<size_t>(p - reinterpret_cast<const char*>(c.xBytes.data())), c.uRead);
        EXPECT_EQ(t.IsActive(), c.bActive);
        EXPECT_EQ(t.GetBlocks().uActivation, 1);
        EXPECT_EQ(t.GetBlocks().uDestruction, 4);
        EXPECT_EQ(t.GetBlocks().uUnTrigger, c.uUnTrigger);
    }

    // The writer's form, through buffer and stream.
    TestTrigger* t = MakeTrigger(8100, true);
    // The object gives the size itself, so the pointer check below shows that GetChunkBufferSize
    // and FillInChunkBuffer agree.
    std::vector<char> xBuffer(t->GetChunkBufferSize());
    char* pcWrite = xBuffer.data();
    t->FillInChunkBuffer(pcWrite);
    EXPECT_EQ(pcWrite, xBuffer.data() + xBuffer.size());
    const char* pcRead = xBuffer.data();
    TestTrigger xCopy(8101);
    EXPECT_TRUE(xCopy.InitialiseFromChunkBuffer(pcRead, xBuffer.data() + xBuffer.size()));
    EXPECT_EQ(xCopy.GetBlocks().uUnTrigger, UNTRIGGER);
    EXPECT_TRUE(xCopy.IsActive());

    Orvan_Chunk_Memory_Stream xStream;
    // Saved while active and then deactivated, so that the read has to switch the trigger on
    // again. The log is cleared after that, which leaves only the calls made by the read.
    t->WriteToChunkStream(xStream);
    t->HandleMessage(Make(4, 8100, 999));
    g_asCalls.clear();
    Orvan_Chunk_Memory_Stream xIn(static_cast<const void*>(xStream.GetBuffer()), xStream.GetPosition());
    t->ReadFromChunkStream(xIn);
    // Coming back active from a save runs the activation.
    EXPECT_TRUE(t->IsActive());
    EXPECT_EQ(xIn.GetPosition(), xStream.GetPosition());
    EXPECT_FALSE(g_asCalls.empty());
}

TEST_F(Triggers, ClientTriggerOfTheBaseKindSendsNothing)
{
    const std::vector<u8> x =
        EntityChunkWriter::TriggerBuffer(true, ACTIVATION, DEACTIVATION, TRIGGER, DESTRUCTION, UNTRIGGER);
    const char* p = reinterpret_cast<const char*>(x.data());
    TestClientTrigger* c = new TestClientTrigger(9000);
    EXPECT_TRUE(EntityTest::ReadRecord(*c, p, p + x.size()));
    EXPECT_EQ(p, reinterpret_cast<const char*>(x.data()) + x.size());
    EXPECT_TRUE(c->IsActive());
    // The client half reads the same record and keeps the block indices, but its OnTrigger sends
    // no block even though the base is called.
    EXPECT_EQ(c->GetBlocks().uTrigger, TRIGGER);
    Frame();
    EXPECT_EQ(g_asCalls, std::vector<std::string>{"ClientOnTrigger"});
    EXPECT_TRUE(Watched().empty());
    // A client half built from a GUID alone starts inactive.
    TestClientTrigger* d = new TestClientTrigger(9001);
    EXPECT_FALSE(d->IsActive());
}

TEST_F(Triggers, TimeTriggerCountsDown)
{
    // One shot of 3 s; then a repeating one of 1 s.
    std::vector<u8> xBytes = EntityChunkWriter::TimeTriggerBuffer(true, 65535, TRIGGER, 3.0f, 0);
    auto* pxOnce = EntityTest::MakeFromRecord<Orvan_ServerEntity_TimeTrigger>(9100, xBytes);
    EXPECT_EQ(pxOnce->GetTimeLeft(), 3.0f);
    // The value is the length of one frame step, not a running clock: the time left goes 3, 2, 1,
    // 0 and the third frame fires. A one-shot trigger then switches itself off and has its full 3
    // s again.
    Orvan_Timers::s_fGameTime = 1.0f;
    Frame();
    Frame();
    EXPECT_TRUE(Watched().empty());
    Frame();
    EXPECT_EQ(Watched(), std::vector<u16>{103});
    EXPECT_FALSE(pxOnce->IsActive());
    EXPECT_EQ(pxOnce->GetTimeLeft(), 3.0f);
    Frame();
    EXPECT_EQ(Watched().size(), 1u);
    Control(9100, Orvan_ServerEntity_TimeTrigger::MSG_RESTART);
    EXPECT_TRUE(pxOnce->IsActive());
    EXPECT_TRUE(Watched().size() == 1u); // a restart sends no activation block

    g_axReceived.clear();
    xBytes = EntityChunkWriter::TimeTriggerBuffer(true, 65535, TRIGGER, 1.0f, 1);
    // The one-shot trigger was just restarted with 3 s, so it would run out in the eighth frame
    // below (8 x 0.375 = 3) and mix its 103 with those of the repeating one.
    pxOnce->SetAsDestroyed();
    EntityTest::MakeFromRecord<Orvan_ServerEntity_TimeTrigger>(9200, xBytes);
    // The overshoot is carried into the next round. Frame 3 leaves -0.125, so the next round
    // starts at 0.875; frame 6 leaves -0.25, so the next starts at 0.75 and reaches exactly 0 in
    // frame 8. Without the carry the third shot would come in frame 9.
    Orvan_Timers::s_fGameTime = 0.375f;
    std::vector<int> aiFired;
    for (int i = 1; i <= 8; ++i)
    {
        const size_t n = Watched().size();
        Frame();
        if (Watched().size() > n)
            aiFired.push_back(i);
    }
    // 1.125 s, 2.25 s and 3.0 s.
    EXPECT_EQ(aiFired, (std::vector<int>{3, 6, 8}));
}

TEST_F(Triggers, TimeTriggerMessages)
{
    std::vector<u8> xBytes = EntityChunkWriter::TimeTriggerBuffer(true, 65535, TRIGGER, 4.0f, 0);
    auto* t = EntityTest::MakeFromRecord<Orvan_ServerEntity_TimeTrigger>(9300, xBytes);
    auto SendValue = [](u16 uType, f32 fValue) {
        Orvan_Message* m = Make(uType, 9300, 999, 4);
        Orvan_BE_WriteF32(m->GetData(), fValue);
        Orvan_Network::Send(m, true, true);
    };
    // The elapsed time is what stays fixed: 4 - 3 leaves 1, and the new duration of 10 then leaves
    // 10 - 3 = 7.
    SendValue(Orvan_ServerEntity_TimeTrigger::MSG_SET_ELAPSED, 3.0f);
    EXPECT_EQ(t->GetTimeLeft(), 1.0f);
    SendValue(Orvan_ServerEntity_TimeTrigger::MSG_SET_DURATION, 10.0f);
    EXPECT_EQ(t->GetTimeLeft(), 7.0f);
    EXPECT_EQ(t->GetDuration(), 10.0f);
    // A value the message lacks changes nothing.
    Control(9300, Orvan_ServerEntity_TimeTrigger::MSG_ADD_TIME);
    EXPECT_EQ(t->GetTimeLeft(), 7.0f);
    // 7 - 20 would be -13, but the time left stops at 0. The message itself sends no block; that
    // waits for a frame.
    SendValue(Orvan_ServerEntity_TimeTrigger::MSG_ADD_TIME, -20.0f);
    EXPECT_EQ(t->GetTimeLeft(), 0.0f);
    Control(9300, Orvan_ServerEntity_TimeTrigger::MSG_PAUSE);
    // The frame step is 0 in this test, so only the state matters: paused, the trigger stays
    // silent with no time left, and once resumed it fires in the next frame.
    Frame();
    EXPECT_TRUE(Watched().empty());
    Control(9300, Orvan_ServerEntity_TimeTrigger::MSG_RESUME);
    Frame();
    EXPECT_EQ(Watched(), std::vector<u16>{103});
}
