/*
 * Loads sets of static messages from chunks, sends their blocks through the handler and checks
 * what reaches the Recorder objects in g_axReceived. Block numbers from 0 belong to set 0 and
 * those from 30000 to set 1. A message without delay goes out during SendMessages; a delayed one
 * waits in a queue of 100 entries until Update has counted its time down. Probability and a filter
 * callback can hold a message back. Sets, queue, clock and random generator are global, so the
 * fixture prepares them before each test.
 */
#include "engine/entity/Orvan_StaticMessage_System.h"

#include "engine/core/Orvan_Random.h"
#include "engine/core/Orvan_Timers.h"
#include "engine/files/Orvan_SaveBlock.h"
#include "tests/engine/entity/LevelEntityTestSupport.h"

#include <algorithm>
#include <cstring>

using namespace LevelTest;
using EntityChunkWriter::Block;
using EntityChunkWriter::Message;

namespace
{
constexpr u32 TARGET = 5000;
constexpr u32 SENDER = 6000;

// Builds a message with the default probability of 1, so it is sent without a random draw unless
// the test changes that.
Message To(u32 uDestination, u16 uType, f32 fDelay = 0.0f, std::vector<u8> xPayload = {})
{
    Message m;
    m.uType = uType;
    m.uDestination = uDestination;
    m.fDelay = fDelay;
    m.xPayload = std::move(xPayload);
    return m;
}

class StaticMessages : public Fixture
{
protected:
    // The base fixture comes first, as the Recorder is an entity and needs the entity system
    // running.
    void SetUp() override
    {
        Fixture::SetUp();
        m_pxTarget = new Recorder(TARGET);
        Orvan_Random::Initialise();
        Orvan_Timers::s_fGameTime = 0.0f;
    }
    void TearDown() override
    {
        Orvan_Timers::s_fGameTime = 0.0f;
        Fixture::TearDown();
    }
    // The game time is the length of the step that Update takes off each waiting message, not a
    // running clock. Two calls of Age(0.25f) therefore make half a second.
    static void Age(f32 fSeconds)
    {
        Orvan_Timers::s_fGameTime = fSeconds;
        Orvan_StaticMessage_System::Update();
    }
    static Orvan_StaticMessage_Handler& Handler() { return Orvan_StaticMessage_System::s_xHandler; }

    Recorder* m_pxTarget = nullptr;
};
} // namespace

TEST_F(StaticMessages, EveryRecordLayoutReadsBack)
{
    struct Case
    {
        // The low 16 bits are the version and 0x10000 asks for padded counts: 0x10003 must read
        // back just like 3.
        u32 uVersionWord;
        u32 uFlags;
        u32 uSet;
        bool bPayload, bDelay, bProbability, bFlags;
    };
    // Fields arrive one after another: the payload from version 1, the delay from 3, the
    // probability from 5 and the flags from 6.
    const Case axCases[] = {
        {0, 0, 0, false, false, false, false},        {1, 0, 0, true, false, false, false},
        {2, 0, 1, true, false, false, false},         {3, 0, 1, true, true, false, false},
        {4, 1, 1, true, true, false, false},          {5, 1, 0, true, true, true, false},
        {6, 0, 1, true, true, true, true},            {0x10006, 1, 1, true, true, true, true},
        {0x10003, 0, 0, true, true, false, false},
    };
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(testing::Message() << "version word " << std::hex << c.uVersionWord);
        Message xFull = To(TARGET, 0x8001, 0.25f, {1, 2, 3, 4, 5});
        xFull.fProbability = 0.5f;
        xFull.uFlags = 0x77;
        // Five blocks: the counts are padded when the version word asks.
        const std::vector<Block> xBlocks = {{xFull, To(TARGET, 3)}, {}, {To(TARGET, 4)}, {}, {To(TARGET, 5)}};
        ASSERT_EQ(LoadStaticMessages(c.uVersionWord, c.uFlags, c.uSet, xBlocks), 1);
        // Set 1 begins at block 30000, whatever number of blocks set 0 really has.
        const int iBase = c.uSet ? 30000 : 0;
        ASSERT_EQ(Handler().GetNumberOfMessagesInBlock(iBase), 2);
        EXPECT_EQ(Handler().GetNumberOfMessagesInBlock(iBase + 1), 0);
        ASSERT_EQ(Handler().GetNumberOfMessagesInBlock(iBase + 4), 1);
        const Orvan_StaticMessage* m = Handler().GetMessagePointer(iBase, 0);
        EXPECT_EQ(m->m_uType, 0x8001);
        EXPECT_EQ(m->m_uDestination, TARGET);
        EXPECT_EQ(m->m_uDataSize, c.bPayload ? 5 : 0);
        if (c.bPayload)
            EXPECT_EQ(std::memcmp(m->m_pucData, "\1\2\3\4\5", 5), 0);
        else
            EXPECT_EQ(m->m_pucData, nullptr);
        EXPECT_EQ(m->m_fDelay, c.bDelay ? 0.25f : 0.0f);
        // A record too old to hold a probability gets 1 and not 0, so its messages are still sent.
        EXPECT_EQ(m->m_fProbability, c.bProbability ? 0.5f : 1.0f);
        EXPECT_EQ(m->m_uFlags, c.bFlags ? 0x77u : 0u);
        EXPECT_EQ(Handler().GetMessagePointer(iBase, 1)->m_uType, 3);
        // The last block comes after two empty ones, so its type is right only if the counts,
        // padding and payload before it were all stepped over correctly.
        EXPECT_EQ(Handler().GetMessagePointer(iBase + 4, 0)->m_uType, 5);
    }
}

TEST_F(StaticMessages, BadChunksChangeNothing)
{
    // The block that has to survive every refused chunk below; its type 3 is looked for again
    // afterwards.
    ASSERT_EQ(LoadStaticMessages(6, 0, 0, {{To(TARGET, 3)}}), 1);
    // Set 2 does not exist; more blocks than a set holds; every cut body.
    EXPECT_EQ(LoadStaticMessages(6, 0, 2, {{To(TARGET, 4)}}), 0);
    ChunkFileWriter xWriter;
    EntityChunkWriter::AddStaticMessages(xWriter, 0, {{To(TARGET, 4, 0.0f, {9, 9, 9})}, {To(TARGET, 5)}});
    std::vector<char> xBody;
    // Header and body are separated so that Process can be given any body length and the header's
    // block count can be changed.
    Orvan_Chunk_StaticMessages xChunk = HeaderOf<Orvan_Chunk_StaticMessages>(xWriter.Finish(false), 20, xBody);
    for (size_t n = 0; n < xBody.size(); ++n)
        EXPECT_EQ(xChunk.Process(xBody.data(), static_cast<u32>(n)), 0) << n;
    // Far above the 30000 blocks of a set, and 0 if only the low 16 bits were looked at.
    xChunk.m_auExtra[0] = 65536;
    EXPECT_EQ(xChunk.Process(xBody.data(), static_cast<u32>(xBody.size())), 0);
    ASSERT_EQ(Handler().GetNumberOfMessagesInBlock(0), 1);
    EXPECT_EQ(Handler().GetMessagePointer(0, 0)->m_uType, 3);
    EXPECT_EQ(Handler().GetNumberOfMessagesInBlock(1), 0);
    // A set loaded again replaces the earlier one (and gives its memory back).
    ASSERT_EQ(LoadStaticMessages(6, 0, 0, {{}, {To(TARGET, 7, 0.0f, {1})}}), 1);
    EXPECT_EQ(Handler().GetNumberOfMessagesInBlock(0), 0);
    EXPECT_EQ(Handler().GetMessagePointer(1, 0)->m_uType, 7);
}

// A start without a shutdown empties both sets and gives back what they held
// (the leak checker at exit sees anything kept).
TEST_F(StaticMessages, ASecondStartEmptiesTheSetsWithoutLeaking)
{
    // This message has a payload, so there is memory of its own to give back when the sets are
    // emptied.
    ASSERT_EQ(LoadStaticMessages(6, 0, 0, {{To(TARGET, 3, 0.0f, {1, 2})}}), 1);
    ASSERT_EQ(LoadStaticMessages(6, 0, 1, {{To(TARGET, 4)}}), 1);
    Orvan_StaticMessage_System::Initialise();
    for (int iBlock : {0, 30000})
        EXPECT_EQ(Handler().GetNumberOfMessagesInBlock(iBlock), 0) << iBlock;
    ASSERT_EQ(LoadStaticMessages(6, 0, 0, {{To(TARGET, 5)}}), 1);
    EXPECT_EQ(Handler().GetMessagePointer(0, 0)->m_uType, 5);
}

TEST_F(StaticMessages, BlockNumbersSpanBothSets)
{
    // Fills set 0 to its last block, so 29999 and 30000 lie on either side of the border between
    // the sets.
    std::vector<Block> xSet0(30000);
    xSet0[29999] = {To(TARGET, 0x8100)};
    ASSERT_EQ(LoadStaticMessages(6, 0, 0, xSet0), 1);
    ASSERT_EQ(LoadStaticMessages(6, 0, 1, {{To(TARGET, 0x8200, 0.0f, {0xAB})}}), 1);
    for (int iBlock : {29999, 30000, 60000, 65535, 30001, -1})
        Handler().SendMessages(iBlock, SENDER, 0.0f);
    // Of the six numbers only 29999 and 30000 have messages. The others, -1 included, send
    // nothing.
    ASSERT_EQ(g_axReceived.size(), 2u);
    EXPECT_EQ(g_axReceived[0].uType, 0x8100);
    EXPECT_EQ(g_axReceived[1].uType, 0x8200);
    EXPECT_EQ(g_axReceived[1].uSender, SENDER);
    EXPECT_EQ(g_axReceived[1].xPayload, std::vector<u8>{0xAB});
    EXPECT_EQ(Handler().m_iPending, 0);
}

TEST_F(StaticMessages, DelayedMessagesGoOutOnceTheirTimeHasPassed)
{
    ASSERT_EQ(LoadStaticMessages(6, 0, 1, {{To(TARGET, 10)}, {To(TARGET, 11, 0.5f)}}), 1);
    // The last argument is added to each message's own delay: 0 + 0.5 here and 0.5 + 0 in the next
    // call, so both wait the same half second.
    Handler().SendMessages(30000, SENDER, 0.5f);
    Handler().SendMessages(30001, SENDER, 0.0f);
    EXPECT_TRUE(g_axReceived.empty());
    EXPECT_EQ(Handler().m_iPending, 2);
    Age(0.25f);
    EXPECT_TRUE(g_axReceived.empty());
    // The time left reaches exactly 0, and that already counts as due.
    Age(0.25f);
    // Equal times and indices: either may go first.
    std::vector<u16> xTypes = TypesReceived();
    std::sort(xTypes.begin(), xTypes.end());
    EXPECT_EQ(xTypes, (std::vector<u16>{10, 11}));
    EXPECT_EQ(g_axReceived[0].uSender, SENDER);
    EXPECT_EQ(Handler().m_iPending, 0);
    EXPECT_EQ(Handler().m_iDue, 0);
}

TEST_F(StaticMessages, DueMessagesGoMostOverdueFirstThenByIndex)
{
    ASSERT_EQ(LoadStaticMessages(6, 0, 0, {{To(TARGET, 20, 0.1f), To(TARGET, 21, 0.3f), To(TARGET, 22, 0.1f)},
                                           {To(TARGET, 30, 0.2f)}}),
              1);
    // Block 1 is sent first on purpose: the order of sending must not decide the order of
    // delivery.
    Handler().SendMessages(1, SENDER, 0.0f);
    Handler().SendMessages(0, SENDER, 0.0f);
    Age(1.0f);
    // Overdue by 0.9 (index 0 and 2), 0.8 (block 1's index 0), 0.7.
    EXPECT_EQ(TypesReceived(), (std::vector<u16>{20, 22, 30, 21}));
}

TEST_F(StaticMessages, AFullQueueSendsTheSoonestAtOnce)
{
    Block xHundred(100, To(TARGET, 40, 1.0f));
    // Entry 3 is made the soonest in the queue and given a type of its own, so it can be
    // recognised when it is pushed out.
    xHundred[3].fDelay = 0.75f;
    xHundred[3].uType = 43;
    ASSERT_EQ(LoadStaticMessages(6, 0, 0, {xHundred, {To(TARGET, 50, 0.5f)}, {To(TARGET, 60, 2.0f)}}), 1);
    Handler().SendMessages(0, SENDER, 0.0f);
    ASSERT_EQ(Handler().m_iPending, 100);
    // Sooner than everything queued: the new message goes out itself.
    Handler().SendMessages(1, SENDER, 0.0f);
    EXPECT_EQ(TypesReceived(), std::vector<u16>{50});
    // 0.5 is less than the 0.75 of entry 3, so nothing is evicted and the new message never enters
    // the queue.
    EXPECT_EQ(Handler().m_iPending, 100);
    // Later: the soonest queued one (0.75 s) is evicted and sent.
    Handler().SendMessages(2, SENDER, 0.0f);
    EXPECT_EQ(TypesReceived(), (std::vector<u16>{50, 43}));
    // The newcomer takes over the slot of the message it pushed out, with its full delay.
    EXPECT_EQ(Handler().m_axDelayed[3].uBlock, 2);
    EXPECT_EQ(Handler().m_axDelayed[3].fTimeLeft, 2.0f);
    Age(1.5f);
    // The 99 messages with 1 second left are due; block 2's message had 2 and still has 0.5 to go.
    EXPECT_EQ(TypesReceived().size(), 2u + 99u);
    Age(1.0f);
    EXPECT_EQ(TypesReceived().back(), 60);
}

TEST_F(StaticMessages, ProbabilityAndFilter)
{
    Message xNever = To(TARGET, 70);
    xNever.fProbability = 0.0f;
    Message xCertain = To(TARGET, 71);
    ASSERT_EQ(LoadStaticMessages(6, 0, 0, {{xNever}, {xCertain}}), 1);

    // Exactly 1.0 draws nothing.
    const Orvan_RandomGenerator xBefore = Orvan_Random::s_xSharedGenerator;
    Handler().SendMessages(1, SENDER, 0.0f);
    EXPECT_EQ(Orvan_Random::s_xSharedGenerator.a, xBefore.a);
    EXPECT_EQ(TypesReceived(), std::vector<u16>{71});

    // Probability 0 sends only on a draw of exactly 0.
    Handler().SendMessages(0, SENDER, 0.0f);
    EXPECT_EQ(TypesReceived().size(), 1u);
    // With both words of its state at zero the generator's next draw is 0, the one value that
    // passes probability 0.
    Orvan_Random::s_xSharedGenerator.a = 0;
    Orvan_Random::s_xSharedGenerator.b = 0;
    Handler().SendMessages(0, SENDER, 0.0f);
    EXPECT_EQ(TypesReceived(), (std::vector<u16>{71, 70}));

    // Half the time, about.
    Orvan_Random::Initialise();
    int iSent = 0;
    for (int i = 0; i < 1000; ++i)
        iSent += Orvan_StaticMessage_System::ShouldSendMessage(Handler().GetMessagePointer(1, 0)) ? 1 : 0;
    EXPECT_EQ(iSent, 1000);
    // The loaded message is changed in place; the handler gives out a pointer to its own copy.
    Handler().GetMessagePointer(0, 0)->m_fProbability = 0.5f;
    iSent = 0;
    for (int i = 0; i < 1000; ++i)
        iSent += Orvan_StaticMessage_System::ShouldSendMessage(Handler().GetMessagePointer(0, 0)) ? 1 : 0;
    // For 1000 draws at one half the standard deviation is about 16, so the limits lie more than
    // six deviations from 500.
    EXPECT_GT(iSent, 400);
    EXPECT_LT(iSent, 600);

    // The callback returns false to hold a message back. Type 71 has probability 1, so only the
    // filter can be what stops it.
    Orvan_StaticMessage_System::SetMessageFilterCallback(
        [](const Orvan_StaticMessage* m) { return m->m_uType != 71; });
    g_axReceived.clear();
    Handler().SendMessages(1, SENDER, 0.0f);
    EXPECT_TRUE(g_axReceived.empty());
}

TEST_F(StaticMessages, DialogueBlocks)
{
    // Block 0 of set 0 holds what type-0x49 messages point at.
    ASSERT_EQ(LoadStaticMessages(6, 0, 0, {{To(TARGET, 80), To(TARGET, 81)}}), 1);
    // Receives the message addressed to 12, which is replaced by the GUID given to the send call.
    new Recorder(7000);
    // The payload of a type 0x49 message is an index into the block, a 32-bit word with the high
    // byte first.
    const std::vector<u8> xIndex1 = {0, 0, 0, 1};
    const std::vector<u8> xIndex2 = {0, 0, 0, 2};
    // The dialogue block stream: unused word, version 6, flags 1, count, records.
    ChunkFileWriter xWriter;
    Orvan_Chunk_Stream& s = xWriter.Body();
    s << 0 << 6 << 1u << 4u;
    for (const Message& m :
         {To(12, 90), To(TARGET, 0x49, 0.0f, xIndex1), To(TARGET, 0x49, 0.0f, xIndex2), To(TARGET, 91, 0.0f, {7})})
    {
        // Each record has 24 bytes ahead of its payload: two 16-bit words for type and size, then
        // five 32-bit words, the last of them 0.
        s << m.uType << static_cast<u16>(m.xPayload.size()) << m.uDestination << m.fDelay << m.fProbability << m.uFlags
          << 0u;
        for (u8 b : m.xPayload)
            s << b;
        // Pads the payload to a multiple of four: 1 byte gets 3 more. The outer modulo turns 4
        // into 0 for a payload that already fits.
        s.WritePadding((4 - m.xPayload.size() % 4) % 4, 0);
    }
    const std::vector<u8> xBytes = xWriter.Finish(false);
    Orvan_Chunk_Memory_Stream xStream(static_cast<const void*>(xBytes.data()), static_cast<u32>(xBytes.size()));
    Orvan_StaticMessageBlock xBlock;
    ASSERT_TRUE(xBlock.ReadFromChunkStream(xStream));
    ASSERT_EQ(xBlock.m_uCount, 4u);

    // The 0 names the block in which the handler looks the indices up.
    xBlock.SendMessagesForDialogueSystem(7000, 0, &Handler());
    // 12 goes to the given GUID; index 1 resolves to type 81; index 2 (the count) sends nothing.
    ASSERT_EQ(g_axReceived.size(), 3u);
    EXPECT_EQ(g_axReceived[0].uReceiver, 7000u);
    EXPECT_EQ(g_axReceived[0].uType, 90);
    EXPECT_EQ(g_axReceived[1].uType, 81);
    EXPECT_EQ(g_axReceived[2].uType, 91);
    for (const Received& r : g_axReceived)
        EXPECT_EQ(r.uSender, 999u);
    // Without a GUID or a handler, those messages are skipped.
    g_axReceived.clear();
    xBlock.SendMessagesForDialogueSystem(999, 0, nullptr);
    // Only type 91 has both a real destination and content of its own, so it is the only one left.
    EXPECT_EQ(TypesReceived(), std::vector<u16>{91});

    // A cut stream leaves the block empty.
    for (size_t n = 0; n < xBytes.size(); ++n)
    {
        Orvan_Chunk_Memory_Stream xCut(static_cast<const void*>(xBytes.data()), static_cast<u32>(n));
        // The block still holds the four messages read before, so a failed read has to throw out
        // old content as well as its own.
        EXPECT_FALSE(xBlock.ReadFromChunkStream(xCut));
        EXPECT_EQ(xBlock.m_uCount, 0u);
    }
}

TEST_F(StaticMessages, InGameChunkKeepsTheQueue)
{
    ASSERT_EQ(LoadStaticMessages(6, 0, 0, {{To(TARGET, 100, 1.0f), To(TARGET, 101, 2.0f)}}), 1);
    Handler().SendMessages(0, SENDER, 0.0f);
    Orvan_StaticSaveBlock xSave(1024);
    const u32 uStart = xSave.GetUsed();
    ASSERT_EQ(Orvan_Chunk_StaticMessages_InGame::Create(xSave), 1);
    const std::vector<u8> xChunk(xSave.GetStart() + uStart, xSave.GetStart() + xSave.GetUsed());
    // 16 bytes of header, 4 for the count and 12 for each of the two entries, 44 in all.
    ASSERT_EQ(xChunk.size(), 16u + 4u + 2u * 12u);

    // Empties the queue, so whatever is pending after Process came from the chunk.
    Orvan_StaticMessage_System::ResetDelayedMessages();
    std::vector<char> xBody;
    Orvan_Chunk_StaticMessages_InGame xHeader = HeaderOf<Orvan_Chunk_StaticMessages_InGame>(xChunk, 16, xBody);
    ASSERT_EQ(xHeader.Process(xBody.data()), 1);
    ASSERT_EQ(Handler().m_iPending, 2);
    Age(1.5f);
    // The entry with 1 second is due after 1.5; the one with 2 has half a second left and stays
    // queued.
    EXPECT_EQ(TypesReceived(), std::vector<u16>{100});
    EXPECT_EQ(g_axReceived[0].uSender, SENDER);

    // Newer versions and counts beyond the queue are refused.
    Orvan_StaticMessage_System::ResetDelayedMessages();
    xHeader.m_uVersion = 2;
    EXPECT_EQ(xHeader.Process(xBody.data()), 0);
    xHeader.m_uVersion = 1;
    // The count is the first word of the body, and 101 is one more than the queue can hold.
    Orvan_BE_WriteU32(xBody.data(), 101);
    EXPECT_EQ(xHeader.Process(xBody.data()), 0);
    // Three entries would fit the queue, but the body has only two.
    Orvan_BE_WriteU32(xBody.data(), 3);
    EXPECT_EQ(xHeader.Process(xBody.data()), 0);
    EXPECT_EQ(Handler().m_iPending, 0);
    // An entry whose block has gone is dropped when due.
    Orvan_BE_WriteU32(xBody.data(), 2);
    ASSERT_EQ(xHeader.Process(xBody.data()), 1);
    // A queued entry refers to its message by block and index and holds no copy, so it can outlive
    // the block. It then has to be dropped and still be taken off the pending count.
    Handler().DeleteMessageBlock(0);
    g_axReceived.clear();
    Age(5.0f);
    EXPECT_TRUE(g_axReceived.empty());
    EXPECT_EQ(Handler().m_iPending, 0);
    // Nothing queued writes nothing.
    EXPECT_EQ(Orvan_Chunk_StaticMessages_InGame::Create(xSave), 0);
}
