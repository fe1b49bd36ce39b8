/*
 * Drives counting, logic and proxy triggers with messages and checks which blocks they fire. A
 * test builds a trigger from a record, posts messages to its GUID and reads Fired, which returns
 * the blocks fired since it was last read, so each check covers just the messages before it. The
 * same records are used to check that state is written back byte for byte and that a count larger
 * than its data creates nothing. The GUIDs are fixed, so a trigger has to be deleted before
 * another is built under the same one.
 */
#include "engine/entity/Orvan_ServerEntity_CountedTrigger.h"
#include "engine/entity/Orvan_ServerEntity_LogicTrigger.h"
#include "engine/entity/Orvan_ServerEntity_ProxyTrigger.h"
#include "engine/entity/Orvan_ServerEntity_TimeTrigger.h"
#include "tests/engine/entity/LevelLogicTestSupport.h"

using namespace LevelLogicTest;
using LevelLogicWriter::CountEntry;

namespace
{
constexpr u32 COUNTER = 7000, GATE = 7001, PROXY = 7002;
using Counted = Orvan_ServerEntity_CountedTrigger;
using Logic = Orvan_ServerEntity_LogicTrigger;
using Proxy = Orvan_ServerEntity_ProxyTrigger;

class CountersAndGates : public LogicFixture
{
protected:
    // Returns null if the record was refused, so callers test the result before using it.
    static Counted* MakeCounter(const std::vector<CountEntry>& xEntries, i32 iCount = 0)
    {
        ProcessEntity(2, COUNTER, 13, LevelLogicWriter::CountedTriggerBuffer(true, {}, iCount, xEntries));
        return Server<Counted>(COUNTER);
    }
    // Message 5 is the trigger message. An active counter goes up by one for each.
    static void Pulse(u32 uGUID, int iTimes)
    {
        for (int i = 0; i < iTimes; ++i)
            Post(uGUID, 5);
    }
    // The one-word payload taken by messages that name a count, an entry, an input or a member.
    static std::vector<u8> W(u32 u) { return Bytes().U32(u); }
};
} // namespace

TEST_F(CountersAndGates, OldCounterRepeatsItsTriggerBlock)
{
    LevelLogicWriter::Blocks xBlocks;
    xBlocks.uTrigger = 3;
    ProcessEntity(2, COUNTER, 13, Bytes(LevelLogicWriter::TriggerPart(true, xBlocks)).U32(0).I32(3));
    Counted* c = Server<Counted>(COUNTER);
    ASSERT_NE(c, nullptr);
    // The block has moved from the trigger's own set to a threshold entry. Left where it was, it
    // could fire on every pulse instead of at the third.
    EXPECT_EQ(c->GetBlocks().uTrigger, 65535);
    Pulse(COUNTER, 2);
    EXPECT_TRUE(Fired().empty());
    // Pulses 3 and 4: the threshold 3 is reached by the first of them, and going past it does not
    // fire again.
    Pulse(COUNTER, 2);
    EXPECT_EQ(Fired(), std::vector<u16>{3});
    // Back at 0 the entry is ready again without being armed, so three more pulses fire block 3 a
    // second time.
    Post(COUNTER, Counted::MSG_SET, W(0));
    Pulse(COUNTER, 3);
    EXPECT_EQ(Fired(), std::vector<u16>{3});
    // Version 1: the count starts at threshold minus what is still needed.
    delete c;
    ProcessEntity(2, COUNTER, 13, Bytes(LevelLogicWriter::TriggerPart(true, xBlocks)).U32(1).I32(5).I32(2));
    c = Server<Counted>(COUNTER);
    ASSERT_NE(c, nullptr);
    // Threshold 5 with 2 still needed gives 5 - 2 = 3, and the two pulses that follow reach 5.
    EXPECT_EQ(c->GetCount(), 3);
    Pulse(COUNTER, 2);
    EXPECT_EQ(Fired(), std::vector<u16>{3});
}

TEST_F(CountersAndGates, CounterMessages)
{
    // An entry is id, threshold, block and flags. 0x8000 means armed, and 0x4000 on top makes the
    // entry repeat, so only entry 2 stays armed after firing.
    Counted* c = MakeCounter({{1, 2, 1, 0x8000}, {2, 5, 2, 0xC000}, {3, 4, 3, 0x8000}});
    ASSERT_NE(c, nullptr);
    // A jump past several thresholds fires them in array order.
    Post(COUNTER, Counted::MSG_SET, W(6));
    // The thresholds are 2, 5 and 4, so firing by threshold would give 1, 3, 2. The order of the
    // array decides.
    EXPECT_EQ(Fired(), (std::vector<u16>{1, 2, 3}));
    // Falling never fires, and stops at 0.
    Post(COUNTER, Counted::MSG_ADD, Bytes().I32(-10));
    // 6 - 10 would be -4, and the count stops at 0.
    EXPECT_EQ(c->GetCount(), 0);
    Post(COUNTER, 0xA);
    EXPECT_EQ(c->GetCount(), 0);
    // Only the repeating entry fires again, until the others are re-armed.
    Post(COUNTER, Counted::MSG_ADD, Bytes().I32(6));
    EXPECT_EQ(Fired(), std::vector<u16>{2});
    Post(COUNTER, Counted::MSG_ARM, W(1));
    Post(COUNTER, Counted::MSG_DISARM, W(2));
    Post(COUNTER, Counted::MSG_CLEAR);
    // The count passes 2, 4 and 5 on its way to 6. Only entry 1 is armed: entry 3 fired earlier
    // and was not re-armed, and entry 2 has just been disarmed.
    Pulse(COUNTER, 6);
    EXPECT_EQ(Fired(), std::vector<u16>{1});
    // Lowering an armed threshold from above the count to it fires once.
    Post(COUNTER, Counted::MSG_ARM, W(3));
    Post(COUNTER, Counted::MSG_SET, W(1));
    // The count is 1. A threshold of 10 is out of reach, lowering it to 1 meets the count and
    // fires block 3, and lowering it to 0 finds the entry already spent.
    Post(COUNTER, Counted::MSG_SET_THRESHOLD, Bytes().U32(3).I32(10));
    Post(COUNTER, Counted::MSG_SET_THRESHOLD, Bytes().U32(3).I32(1));
    Post(COUNTER, Counted::MSG_SET_THRESHOLD, Bytes().U32(3).I32(0));
    EXPECT_EQ(Fired(), std::vector<u16>{3});
    // Inactive: trigger messages change nothing.
    Post(COUNTER, 4);
    // Message 4 has switched the counter off, so the count stays at the 1 set earlier.
    Pulse(COUNTER, 3);
    EXPECT_EQ(c->GetCount(), 1);
}

TEST_F(CountersAndGates, CounterWritesBackAndRefusesBadCounts)
{
    const std::vector<u8> xNewest = LevelLogicWriter::CountedTriggerBuffer(false, {1, 2, 3, 4, 5}, 7, {{9, 3, 4, 0xC000}});
    // The comma runs ProcessEntity first and then yields the lookup, so the pointer is that of the
    // counter just made.
    Counted* c = (ProcessEntity(2, COUNTER, 13, xNewest), Server<Counted>(COUNTER));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(Filled(c), xNewest);
    delete c;
    const std::vector<u8> xTrigger = LevelLogicWriter::TriggerPart(true, {});
    // In turn: an entry count far beyond the record, a count of 100 in the second table after an
    // empty first one, and a version 1 record that ends before its threshold and remaining count.
    for (const std::vector<u8>& x : {Bytes(xTrigger).U32(2).I32(0).U32(0x10000000).U32(0).Get(),
                                     Bytes(xTrigger).U32(2).I32(0).U32(0).U32(100).Get(), Bytes(xTrigger).U32(1).Get()})
    {
        ProcessEntity(2, COUNTER, 13, x);
        EXPECT_EQ(Server<Counted>(COUNTER), nullptr);
    }
}

TEST_F(CountersAndGates, LogicOperators)
{
    struct Case
    {
        u32 uOperator;
        std::vector<std::pair<u32, u32>> xInputs;
        u16 uExpected;
    };
    const u32 ON = Logic::INPUT_ON;
    // Block 1 is sent for true and block 2 for false. AND over no inputs counts as false, XOR is
    // true for an odd number of inputs that are on (three give 1, two give 2), and an unknown
    // operator is false.
    const Case axCases[] = {
        {Logic::OPERATOR_AND, {}, 2},
        {Logic::OPERATOR_AND, {{1, ON}, {2, ON}}, 1},
        {Logic::OPERATOR_AND, {{1, ON}, {2, 0}}, 2},
        {Logic::OPERATOR_OR, {{1, 0}, {2, ON}}, 1},
        {Logic::OPERATOR_OR, {{1, 0}, {2, 0}}, 2},
        {Logic::OPERATOR_XOR, {{1, ON}, {2, ON}, {3, ON}}, 1},
        {Logic::OPERATOR_XOR, {{1, ON}, {2, ON}}, 2},
        {7, {{1, ON}}, 2},
    };
    for (const Case& c : axCases)
    {
        ProcessEntity(2, GATE, 38, LevelLogicWriter::LogicTriggerBuffer(true, c.uOperator, 1, 2, 1, c.xInputs));
        Logic* g = Server<Logic>(GATE);
        ASSERT_NE(g, nullptr);
        // Message 5 makes the gate send its present result, although no input has changed.
        Post(GATE, 5);
        EXPECT_EQ(Fired(), std::vector<u16>{c.uExpected}) << c.uOperator << " " << c.xInputs.size();
        // A live gate would keep its place under this GUID and the next case would test the old
        // one.
        delete g;
    }
}

TEST_F(CountersAndGates, LogicSendsOnChange)
{
    ProcessEntity(2, GATE, 38, LevelLogicWriter::LogicTriggerBuffer(true, Logic::OPERATOR_AND, 1, 2, 1, {{10, 0}, {11, 0}}));
    Logic* g = Server<Logic>(GATE);
    ASSERT_NE(g, nullptr);
    // One of two inputs is on, so AND is still false. The result has not changed and nothing is
    // sent.
    Post(GATE, Logic::MSG_INPUT_ON, W(10));
    EXPECT_TRUE(Fired().empty());
    Post(GATE, Logic::MSG_INPUT_ON, W(11));
    EXPECT_EQ(Fired(), std::vector<u16>{1});
    Post(GATE, Logic::MSG_INPUT_ON, W(12)); // no such input
    // Together with the message for the unknown input 12 this fires block 2 once: the unknown
    // input is ignored, and switching 10 off turns the result false.
    Post(GATE, Logic::MSG_INPUT_OFF, W(10));
    EXPECT_EQ(Fired(), std::vector<u16>{2});
    // Level record and save are one form.
    const std::vector<u8> xSaved = Streamed(g);
    // The saved inputs carry their present state: 10 is off again and 11 is still on.
    EXPECT_EQ(xSaved, LevelLogicWriter::LogicTriggerBuffer(true, Logic::OPERATOR_AND, 1, 2, 1,
                                                           {{10, 0}, {11, Logic::INPUT_ON}}));
    delete g;
    // A count the record cannot back creates nothing.
    ProcessEntity(2, GATE, 38,
                  Bytes(EntityChunkWriter::ActivatablePart(true)).I32(2).U32(0).U32(50).U16(1).U16(2).U32(1).U32(0));
    // Each input takes 8 bytes, so the claimed 50 need 400, while 4 bytes are left.
    EXPECT_EQ(Server<Logic>(GATE), nullptr);
}

TEST_F(CountersAndGates, ProxyForwardsToMembersOfItsClass)
{
    // Both timers start switched off and have their own activation blocks, 4 and 5, so Fired shows
    // which one was activated and in which order.
    ProcessEntity(2, 8000, 1, EntityChunkWriter::TimeTriggerBuffer(false, 4, 65535, 10.0f, 0));
    ProcessEntity(2, 8001, 1, EntityChunkWriter::TimeTriggerBuffer(false, 5, 65535, 10.0f, 0));
    ProcessEntity(2, COUNTER, 13, LevelLogicWriter::CountedTriggerBuffer(true, {}, 0, {}));
    // A member list naming 999, itself, a duplicate: those are dropped.
    ProcessEntity(2, PROXY, 52, LevelLogicWriter::ProxyTriggerBuffer(1, 1, {8000, 999, PROXY, 8000}));
    Proxy* p = Server<Proxy>(PROXY);
    ASSERT_NE(p, nullptr);
    // Only the first 8000 is left. The rules for a list in the record are the same as those for
    // members added by message below.
    EXPECT_EQ(p->GetMembers(), std::vector<u32>{8000});
    Post(PROXY, Proxy::MSG_ADD_MEMBER, W(COUNTER)); // another classification
    Post(PROXY, Proxy::MSG_ADD_MEMBER, W(8001));
    Post(PROXY, Proxy::MSG_ADD_MEMBER, W(PROXY));
    EXPECT_EQ(p->GetMembers(), (std::vector<u32>{8000, 8001}));
    // Activation reaches the members in order, not the proxy.
    Post(PROXY, 3);
    EXPECT_EQ(Fired(), (std::vector<u16>{4, 5}));
    EXPECT_TRUE(Server<Orvan_ServerEntity_TimeTrigger>(8000)->IsActive());
    // The record written holds the list as it is now, without the entries that were dropped.
    EXPECT_EQ(Streamed(p), LevelLogicWriter::ProxyTriggerBuffer(1, 1, {8000, 8001}));
    Post(PROXY, Proxy::MSG_DISABLE);
    // Message 4 would switch the members off. The disabled proxy does not pass it on, so timer
    // 8000 is still active.
    Post(PROXY, 4);
    EXPECT_TRUE(Server<Orvan_ServerEntity_TimeTrigger>(8000)->IsActive());
    Post(PROXY, Proxy::MSG_ENABLE);
    Post(PROXY, Proxy::MSG_SET_MEMBER, W(8001));
    // Setting a member replaces the whole list, so 8000 is gone although nobody removed it.
    EXPECT_EQ(p->GetMembers(), std::vector<u32>{8001});
    Post(PROXY, Proxy::MSG_REMOVE_MEMBER, W(8001));
    EXPECT_TRUE(p->GetMembers().empty());
    // Destroy is forwarded too, and the proxy lives on.
    Post(PROXY, Proxy::MSG_ADD_MEMBER, W(8000));
    Post(PROXY, 2);
    EXPECT_EQ(Server<Orvan_ServerEntity_TimeTrigger>(8000), nullptr);
    EXPECT_NE(Server<Proxy>(PROXY), nullptr);
}

TEST_F(CountersAndGates, ProxyRecordIsBoundedByItsBody)
{
    // The member count promises more than the body holds.
    ProcessEntity(2, PROXY, 52, Bytes().I32(1).U32(0).U32(0).U32(1).I32(1).U32(3000).U32(8000));
    // 3000 members would take 12000 bytes and only one GUID of 4 bytes follows.
    EXPECT_EQ(Server<Proxy>(PROXY), nullptr);
    // Version 0 has no server part.
    ProcessEntity(2, PROXY, 52, Bytes().I32(0).U32(1).I32(1).U32(0));
    // The two words after the version are absent here, so an empty list takes 16 bytes instead of
    // the 24 of version 1. The proxy must still be made.
    EXPECT_NE(Server<Proxy>(PROXY), nullptr);
}
