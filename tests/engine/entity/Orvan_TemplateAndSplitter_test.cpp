/*
 * Checks how templates and splitters turn incoming messages into sent trigger blocks. A template
 * looks up the key in the message in one of two tables; a splitter chooses among its outputs
 * according to its settings, at once or after a delay. The tests build record bytes by hand,
 * create the entity through ProcessEntity, fetch it by GUID, post messages and compare the blocks
 * that Fired() returns. Fired() hands over what was sent since its last call, so each step has to
 * collect its own blocks. The GUIDs are reused, so an entity is deleted before the next record is
 * loaded under the same one.
 */
#include "engine/core/Orvan_Random.h"
#include "engine/entity/Orvan_ServerEntity_SplitterBlock.h"
#include "engine/entity/Orvan_ServerEntity_Template.h"
#include "tests/engine/entity/LevelLogicTestSupport.h"

using namespace LevelLogicTest;
using LevelLogicWriter::SplitterOutput;

namespace
{
constexpr u32 TEMPLATE = 7000, SPLITTER = 7001;
using Splitter = Orvan_ServerEntity_SplitterBlock;

class TemplateAndSplitter : public LogicFixture
{
protected:
    // Creates an active splitter and returns it, or null if the record was refused. With both
    // delays left at 0, a delayed splitter draws a delay of nothing.
    static Splitter* MakeSplitter(u32 uSettings, const std::vector<SplitterOutput>& xOutputs, f32 fMin = 0.0f,
                                  f32 fMax = 0.0f)
    {
        ProcessEntity(2, SPLITTER, 11, LevelLogicWriter::SplitterBuffer(true, uSettings, xOutputs, fMin, fMax));
        return Server<Splitter>(SPLITTER);
    }
    static std::vector<u8> W(u32 u) { return Bytes().U32(u); }
};
} // namespace

TEST_F(TemplateAndSplitter, TemplateLooksUpItsTables)
{
    ProcessEntity(2, TEMPLATE, 34, LevelLogicWriter::TemplateBuffer(true, {{5, 1}, {6, 2}, {5, 3}}, {{5, 4}}));
    Orvan_ServerEntity_Template* t = Server<Orvan_ServerEntity_Template>(TEMPLATE);
    ASSERT_NE(t, nullptr);
    Post(TEMPLATE, 17, W(5));
    Post(TEMPLATE, 18, W(5));
    Post(TEMPLATE, 17, W(6));
    Post(TEMPLATE, 18, W(6));
    // Message 17 searches the first table and 18 the second. Key 5 is in the first table twice and
    // only block 1 goes out, so the first match wins. Key 6 is missing from the second table, so
    // the last message sends nothing.
    EXPECT_EQ(Fired(), (std::vector<u16>{1, 4, 2}));
    Orvan_Message* m = Make(2, TEMPLATE, 999);
    EXPECT_FALSE(t->HandleMessage(m)); // not even destroy
    Orvan_Network::DestroyMessage(m);
    m = Make(17, TEMPLATE, 999, 4);
    EXPECT_TRUE(t->HandleMessage(m)); // absent key, still taken
    Orvan_Network::DestroyMessage(m);
}

TEST_F(TemplateAndSplitter, TemplateVersions)
{
    // Version 5: no server part after the tables.
    ProcessEntity(2, TEMPLATE, 34, Bytes().U32(5).U32(0).I32(1).U32(9).U16(2).U16(0).I32(0).U32(0));
    Orvan_ServerEntity_Template* t = Server<Orvan_ServerEntity_Template>(TEMPLATE);
    ASSERT_NE(t, nullptr);
    EXPECT_FALSE(t->GetFlag());
    ASSERT_EQ(t->GetTableCount(0), 1);
    // The single entry has key 9 and block 2; the second table in the record is empty.
    EXPECT_EQ(t->GetTable(0)[0].uBlock, 2);
    delete t;
    // Version 7 with events and extra bytes; written back without the extra.
    ProcessEntity(2, TEMPLATE, 34,
                  Bytes().U32(7).U32(1).I32(1).U32(9).U16(2).U16(0).I32(0).U32(4).U32(0xFFFF).U32(0).U32(1).U16(3).U16(4));
    t = Server<Orvan_ServerEntity_Template>(TEMPLATE);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->GetEventCount(), 1);
    // The length of 4 and its word 0xFFFF shrink to a length of 0, while the event pair (3, 4)
    // after them survives.
    EXPECT_EQ(Filled(t),
              Bytes().U32(7).U32(1).I32(1).U32(9).U16(2).U16(0).I32(0).U32(0).U32(0).U32(1).U16(3).U16(4).Get());
    // Must go before the refused records below; otherwise the lookup would find this entity and
    // not null.
    delete t;
    // Counts that cannot be right: a negative one, and 1000 entries of 8 bytes with only 4 bytes
    // left to read.
    for (const std::vector<u8>& x : {Bytes().U32(7).U32(0).I32(-1).Get(), Bytes().U32(7).U32(0).I32(1000).U32(0).Get()})
    {
        ProcessEntity(2, TEMPLATE, 34, x);
        EXPECT_EQ(Server<Orvan_ServerEntity_Template>(TEMPLATE), nullptr);
    }
}

TEST_F(TemplateAndSplitter, SplitterModes)
{
    struct Case
    {
        const char* pszName;
        u32 uSettings;
        std::vector<SplitterOutput> xOutputs;
        int iTriggers;
        std::vector<u16> xExpected;
    };
    // A flags word of 0 disables an output, so "all" skips block 2. With both bits set, taking
    // turns beats random choice: output 0 is off, so three triggers give 2, 3 and then 2 again.
    // "once" sends both blocks on the first trigger and nothing on the second.
    const Case axCases[] = {
        {"all", 0, {{1}, {2, 0}, {3}}, 2, {1, 3, 1, 3}},
        {"in turn", Splitter::SETTING_IN_TURN | Splitter::SETTING_RANDOM, {{1, 0}, {2}, {3}}, 3, {2, 3, 2}},
        {"in turn, none enabled", Splitter::SETTING_IN_TURN, {{1, 0}, {2, 0}}, 2, {}},
        {"random, no weight", Splitter::SETTING_RANDOM, {{1, 0x8000, 0}, {2, 0x8000, 0}}, 3, {}},
        {"once", Splitter::SETTING_ONCE, {{1}, {2}}, 2, {1, 2}},
        {"delayed by nothing", Splitter::SETTING_DELAYED, {{1}, {2}}, 1, {1, 2}},
        {"delays ignored", Splitter::SETTING_DELAYED | Splitter::SETTING_IGNORE_DELAYS, {{1}, {2}}, 1, {1, 2}},
    };
    for (const Case& c : axCases)
    {
        Splitter* s = MakeSplitter(c.uSettings, c.xOutputs, 0.0f, 0.0f);
        ASSERT_NE(s, nullptr);
        for (int i = 0; i < c.iTriggers; ++i)
            Post(SPLITTER, 5);
        EXPECT_EQ(Fired(), c.xExpected) << c.pszName;
        delete s;
    }
}

TEST_F(TemplateAndSplitter, RandomSplitterFollowsItsWeights)
{
    // Output 3 is disabled, so its weight of 50 must not count. Weights 1 and 3 then give about
    // 1000 and 3000 of the 4000 triggers.
    ASSERT_NE(MakeSplitter(Splitter::SETTING_RANDOM, {{1, 0x8000, 1}, {2, 0x8000, 3}, {3, 0, 50}}), nullptr);
    int aiCount[4] = {};
    for (int i = 0; i < 4000; ++i)
        Post(SPLITTER, 5);
    for (u16 u : Fired())
        ++aiCount[u];
    EXPECT_EQ(aiCount[1] + aiCount[2], 4000);
    EXPECT_EQ(aiCount[3], 0);
    // The expected ratio is 3, and the limits are 2.5 and 3.5. The first count strays by about 27
    // on average, while a limit is reached only when it is over 100 off.
    EXPECT_GT(aiCount[2], aiCount[1] * 5 / 2);
    EXPECT_LT(aiCount[2], aiCount[1] * 7 / 2);
}

TEST_F(TemplateAndSplitter, DelayedSplitter)
{
    Splitter* s = MakeSplitter(Splitter::SETTING_DELAYED | Splitter::SETTING_ONCE, {{1}, {2}}, 1.0f, 2.0f);
    ASSERT_NE(s, nullptr);
    ASSERT_NE(s->GetPendingDelays(), nullptr);
    Post(SPLITTER, 5);
    Post(SPLITTER, 5);
    EXPECT_TRUE(Fired().empty());
    // Each output keeps the earlier of its two drawn delays, all within the range.
    const f32 afFirst[2] = {s->GetPendingDelays()[0], s->GetPendingDelays()[1]};
    for (f32 f : afFirst)
    {
        EXPECT_GE(f, 1.0f);
        EXPECT_LT(f, 2.0f);
    }
    Orvan_Timers::s_fGameTime = 0.25f;
    std::vector<u16> xSent;
    // Twelve steps of 0.25 make 3 seconds, longer than the longest delay of 2. Exactly two blocks
    // in that time show that the second trigger added none.
    for (int i = 0; i < 12; ++i)
    {
        Frame();
        for (u16 u : Fired())
            xSent.push_back(u);
    }
    EXPECT_EQ(xSent.size(), 2u);
    // Once: both are off now; message 6 brings one back.
    EXPECT_FALSE(s->GetOutputs()[0].uFlags & Splitter::OUTPUT_ENABLED);
    Post(SPLITTER, Splitter::MSG_ENABLE_OUTPUT, W(0));
    Post(SPLITTER, Splitter::MSG_ENABLE_OUTPUT, W(9)); // out of range: nothing
    Post(SPLITTER, 5);
    EXPECT_GT(s->GetPendingDelays()[0], 0.0f);
    // Deactivation cancels it; after reactivation nothing pending fires.
    Post(SPLITTER, 4);
    Post(SPLITTER, 3);
    // Again 3 seconds, enough for a delay that had survived the deactivation to run out and show
    // itself.
    for (int i = 0; i < 12; ++i)
        Frame();
    EXPECT_TRUE(Fired().empty());
    EXPECT_EQ(s->GetPendingDelays()[0], 0.0f);
}

TEST_F(TemplateAndSplitter, SplitterVersionsAndWriteBack)
{
    const std::vector<u8> xActivatable = EntityChunkWriter::ActivatablePart(true);
    // Version 2 drops settings bits 0 and 1; version 1 also every output flag but bit 15.
    struct Case
    {
        u32 uVersion;
        u32 uSettings;
        u16 uFlags;
    };
    for (const Case& c : {Case{2, 0x10C, 0xC001}, Case{1, 0x10C, 0x8000}})
    {
        // Settings 0x10F without bits 0 and 1 are 0x10C. Flags 0xC001 stay whole in version 2 and
        // shrink to 0x8000 in version 1.
        ProcessEntity(2, SPLITTER, 11, Bytes(xActivatable).U32(c.uVersion).U32(0x10F).U32(1).U16(1).U16(0xC001).U32(1));
        Splitter* s = Server<Splitter>(SPLITTER);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->GetSettings(), c.uSettings);
        EXPECT_EQ(s->GetOutputs()[0].uFlags, c.uFlags);
        delete s;
    }
    // A timed version 6 keeps its pending delays and next output.
    const std::vector<u8> xNewest = Bytes(xActivatable)
                                        .U32(6)
                                        .U32(Splitter::SETTING_DELAYED)
                                        .U32(2)
                                        .U16(1)
                                        .U16(0x8000)
                                        .U32(1)
                                        .F32(0.5f)
                                        .U16(2)
                                        .U16(0)
                                        .U32(3)
                                        .F32(0.0f)
                                        .F32(1.0f)
                                        .F32(2.0f)
                                        .U32(1)
                                        .U32(0);
    ProcessEntity(2, SPLITTER, 11, xNewest);
    Splitter* s = Server<Splitter>(SPLITTER);
    ASSERT_NE(s, nullptr);
    // The first output has 0.5 left, less than the minimum delay of 1, so loading must keep the
    // remaining time and not draw a new delay.
    EXPECT_EQ(Filled(s), xNewest);
    delete s;
    // 0x40000000 outputs of 8 bytes wrap to 0 in 32-bit arithmetic, so a size check on such a
    // product would let this count through.
    ProcessEntity(2, SPLITTER, 11, Bytes(xActivatable).U32(6).U32(0).U32(0x40000000).U32(0));
    EXPECT_EQ(Server<Splitter>(SPLITTER), nullptr);
}
