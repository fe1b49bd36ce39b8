/*
 * Checks the dialogue store by writing small chunk files, loading them and comparing what the
 * store then holds. Each test fills a ChunkFileWriter with templates, lines or events, and Load
 * passes the finished file through LoadOrvanFile into one static store. Records refer to one
 * another by name hash, and a reference is resolved when the record is read, so the order in which
 * a test adds records is part of what it checks. Loads add to the store until the fixture shuts it
 * down. The last tests cover resetting to a marked point and saving event positions to a
 * checkpoint.
 */
#include "engine/cutscene/Orvan_Dialogue.h"

#include "engine/core/Orvan_Endian.h"
#include "engine/core/Orvan_GetHashID.h"
#include "engine/cutscene/Orvan_Dialogue_System.h"
#include "engine/entity/Orvan_StaticMessage_System.h"
#include "engine/files/Orvan_ChunkLoading_System.h"
#include "engine/files/Orvan_FileAccess.h"
#include "engine/files/Orvan_SaveBlock.h"
#include "tests/support/TestDisc.h"
#include "tools/DialogueWriter.h"

#include <gtest/gtest.h>

using namespace DialogueWriter;

namespace
{
class Dialogue : public testing::Test
{
protected:
    void SetUp() override { Orvan_FileAccess::Initialise(); }
    void TearDown() override
    {
        // The store is static, so whatever a test loaded would still be there for the next one and
        // its names would clash.
        Store().Shutdown();
        Orvan_FileAccess::Shutdown();
    }
    static Orvan_Dialogue_Handler& Store() { return Orvan_Dialogue_System::s_xStorageHandler; }
    void Load(ChunkFileWriter& w)
    {
        m_xDisc.Write("dlg.orvBE", w.FinishPlainFile());
        LoadOrvanFile("dlg.orvBE");
    }
    static u32 H(const char* psz) { return Orvan_GetHashID(psz); }

    TestDisc m_xDisc;
};

Line MakeLine(const char* pszName, u32 uTemplate = 0)
{
    Line l;
    l.xName = pszName;
    l.uCharacter = 7;
    l.uTemplateHash = uTemplate;
    l.uSoundHash = 0x1234;
    l.uAnimation = 9;
    l.fDuration = 2.5f;
    l.xSubtitle = u"Hi!";
    return l;
}
} // namespace

TEST_F(Dialogue, RecordsByVersion)
{
    ChunkFileWriter w;
    for (u32 v : {0u, 1u, 2u})
    {
        Template t;
        t.uVersion = v;
        t.xName = "tpl" + std::to_string(v);
        t.xChannel = "Voices";
        t.fVolume = 0.5f;
        t.b2D = true;
        t.bNoSubtitle = true;
        AddTemplate(w, t);
        // Every line names tpl2, the last template written. line0 and line1 are read before it
        // exists and keep a null template, while line2 follows it and gets the pointer.
        Line l = MakeLine(("line" + std::to_string(v)).c_str(), H("tpl2"));
        l.uVersion = v;
        AddLine(w, l);
    }
    Load(w);
    for (u32 v : {0u, 1u, 2u})
    {
        SCOPED_TRACE(v);
        const Orvan_Dialogue_Line_Template* t = Store().FindLineTemplate(H(("tpl" + std::to_string(v)).c_str()));
        ASSERT_NE(t, nullptr);
        EXPECT_FLOAT_EQ(t->m_fVolume, 0.5f);
        EXPECT_TRUE(t->m_b2D);
        // Older records lack the later fields, and these then read as false or zero: the
        // no-subtitle flag and the animation arrive with version 1, the duration with version 2.
        EXPECT_EQ(t->m_bNoSubtitle, v >= 1);
        EXPECT_EQ(t->m_uMixerChannelHash, H("Voices"));
        const Orvan_Dialogue_Line* l = Store().FindLine(H(("line" + std::to_string(v)).c_str()));
        ASSERT_NE(l, nullptr);
        EXPECT_EQ(l->m_uCharacterID, 7u);
        EXPECT_EQ(l->m_uAnimationID, v >= 1 ? 9u : 0u);
        EXPECT_FLOAT_EQ(l->m_fDuration, v >= 2 ? 2.5f : 0.0f);
        EXPECT_EQ(l->GetSubtitleLength(), 3u);
        EXPECT_EQ(l->GetSubtitle()[3], 0);
        // A template is found only when read before the line.
        EXPECT_EQ(l->m_pxTemplate, v == 2 ? Store().FindLineTemplate(H("tpl2")) : nullptr);
    }
}

TEST_F(Dialogue, EventsTakeEntriesDefinedBeforeThem)
{
    ChunkFileWriter w;
    AddLine(w, MakeLine("a"));
    Event e;
    e.xName = "talk";
    e.iMode = 1;
    e.ucChance = 50;
    e.cPriority = -3;
    e.uStart = 11;
    e.uEnd = 12;
    EntityChunkWriter::Message m;
    m.uType = 90;
    m.uDestination = 12;
    e.xBlocks = {{11, {m}}, {12, {m, m}}};
    // Read in file order, a is known here, but b and inner are added further down. Both are
    // dropped from talk, leaving one entry of three; later is a copy written after them and keeps
    // all three.
    e.xEntries = {{"a", false, 0.5f, 3, 1, 2}, {"b", false}, {"inner", true}};
    AddEvent(w, e);
    AddLine(w, MakeLine("b"));
    Event f;
    f.xName = "inner";
    f.iMode = 3;
    f.xEntries = {{"b"}};
    AddEvent(w, f);
    Event g = e;
    g.xName = "later";
    AddEvent(w, g);
    Load(w);
    const Orvan_Dialogue_Event* pxTalk = Store().FindEvent(H("talk"));
    ASSERT_NE(pxTalk, nullptr);
    ASSERT_EQ(pxTalk->m_axEntries.size(), 1u);
    EXPECT_EQ(pxTalk->GetPlayable(0), Store().FindLine(H("a")));
    EXPECT_EQ(pxTalk->GetPlayable(1), nullptr);
    EXPECT_FLOAT_EQ(pxTalk->m_axEntries[0].fDelay, 0.5f);
    EXPECT_EQ(pxTalk->m_axEntries[0].ucWeight, 3);
    EXPECT_EQ(pxTalk->m_axEntries[0].uEndMessage, 2u);
    EXPECT_EQ(pxTalk->m_ucChance, 50);
    EXPECT_EQ(pxTalk->m_cPriority, -3);
    EXPECT_EQ(pxTalk->m_uEndMessage, 12u);
    ASSERT_NE(pxTalk->FindBlock(12), nullptr);
    EXPECT_EQ(pxTalk->FindBlock(12)->m_uCount, 2u);
    EXPECT_EQ(pxTalk->FindBlock(13), nullptr);
    EXPECT_EQ(pxTalk->m_pxShuffle, nullptr);
    EXPECT_NE(Store().FindEvent(H("inner"))->m_pxShuffle, nullptr);
    EXPECT_EQ(Store().FindEvent(H("later"))->m_axEntries.size(), 3u);

    // Version 0: no blocks, no message ids, four-field entries.
    Event o;
    o.uVersion = 0;
    o.xName = "old";
    o.uStart = 5;
    o.xEntries = {{"a", false, 0.0f, 1, 5, 6}, {"b"}};
    ChunkFileWriter w2;
    AddEvent(w2, o);
    Load(w2);
    const Orvan_Dialogue_Event* pxOld = Store().FindEvent(H("old"));
    ASSERT_NE(pxOld, nullptr);
    // Both entries resolve, since a and b are still in the store from the first file.
    EXPECT_EQ(pxOld->m_axEntries.size(), 2u);
    EXPECT_EQ(pxOld->m_axEntries[0].uStartMessage, 0u);
    EXPECT_EQ(pxOld->m_uStartMessage, 0u);
}

TEST_F(Dialogue, DuplicatesAndBadRecordsAreRefused)
{
    ChunkFileWriter w;
    AddLine(w, MakeLine("dup"));
    Line l = MakeLine("dup");
    l.uCharacter = 99;
    AddLine(w, l);
    // Takes the line by value, so x keeps its settings and one damaged line can be adapted for the
    // next case.
    const auto Bad = [&](Line x, const char* pszName) {
        x.xName = pszName;
        AddLine(w, x);
    };
    Line x = MakeLine("");
    x.uVersion = 3;
    Bad(x, "too new");
    x = MakeLine("");
    x.iUnits = -1;
    Bad(x, "negative");
    x.iUnits = 0x7FFFFFFF;
    Bad(x, "huge");
    // The count says 4 while the subtitle is the three units of Hi!, so the line is refused.
    x.iUnits = 4;
    Bad(x, "one unit short");
    x = MakeLine("");
    x.xSubtitle.clear();
    Bad(x, "no subtitle");
    Event e;
    e.xName = "many entries";
    // The event holds no entries, so a count this large cannot fit in its chunk.
    e.uEntryCount = 0x10000000;
    AddEvent(w, e);
    e.xName = "many blocks";
    e.uEntryCount.reset();
    e.uBlockCount = 0x10000000;
    AddEvent(w, e);
    e.xName = "too new";
    e.uBlockCount.reset();
    e.uVersion = 5;
    AddEvent(w, e);
    Template t;
    t.xName = "too new";
    t.uVersion = 3;
    AddTemplate(w, t);
    Load(w);
    // The first record of a name wins: character 7 stays and the later 99 is dropped.
    EXPECT_EQ(Store().FindLine(H("dup"))->m_uCharacterID, 7u);
    for (const char* psz : {"too new", "negative", "huge", "one unit short"})
        EXPECT_EQ(Store().FindLine(H(psz)), nullptr) << psz;
    // This line follows four refused ones in the file, so a bad record does not stop the rest from
    // loading.
    ASSERT_NE(Store().FindLine(H("no subtitle")), nullptr);
    EXPECT_EQ(Store().FindLine(H("no subtitle"))->GetSubtitle(), nullptr);
    EXPECT_EQ(Store().GetEventCount(), 0u);
    EXPECT_EQ(Store().GetLineTemplateCount(), 0u);
}

TEST_F(Dialogue, ResetKeepsWhatCameBeforeTheResetPoint)
{
    ChunkFileWriter w;
    Template xCore;
    xCore.xName = "core tpl";
    AddTemplate(w, xCore);
    AddLine(w, MakeLine("core", H("core tpl")));
    Event e;
    e.xName = "core event";
    e.iMode = 1;
    e.xEntries = {{"core"}};
    AddEvent(w, e);
    Load(w);
    // From here on, Reset removes what was loaded after this call and keeps the template, line and
    // event already stored.
    Store().SetResetPoint();
    // A place other than the starting -1, so the check after Reset can tell whether it was kept.
    Store().FindEvent(H("core event"))->m_iLastIndex = 0;
    ChunkFileWriter w2;
    AddLine(w2, MakeLine("level"));
    e.xName = "level event";
    e.xEntries = {{"level"}, {"core"}};
    AddEvent(w2, e);
    Load(w2);
    EXPECT_EQ(Store().GetLineCount(), 2u);
    Orvan_Dialogue_System::Reset();
    EXPECT_EQ(Store().GetLineCount(), 1u);
    EXPECT_EQ(Store().GetEventCount(), 1u);
    EXPECT_EQ(Store().GetLineTemplateCount(), 1u);
    EXPECT_EQ(Store().FindEvent(H("core event"))->m_iLastIndex, 0);
    // The level's dialogue can be loaded again.
    Load(w2);
    EXPECT_NE(Store().FindEvent(H("level event")), nullptr);
    Orvan_Dialogue_System::Reset();
    Orvan_Dialogue_System::Reset();
    EXPECT_EQ(Store().GetEventCount(), 1u);
}

TEST_F(Dialogue, CheckpointKeepsTheCyclingEventsPlace)
{
    ChunkFileWriter w;
    AddLine(w, MakeLine("a"));
    Event e;
    e.xEntries = {{"a"}};
    for (const char* psz : {"cycle", "cycle2", "shuffle"})
    {
        e.xName = psz;
        // Mode 1 events cycle and have their place saved; the mode 3 event is there to show that
        // it is left out.
        e.iMode = std::string(psz) == "shuffle" ? 3 : 1;
        AddEvent(w, e);
    }
    Load(w);
    Store().FindEvent(H("cycle"))->m_iLastIndex = 1;
    Store().FindEvent(H("shuffle"))->m_iLastIndex = 0;
    Orvan_StaticSaveBlock xBlock(4096);
    const u32 uBefore = xBlock.GetUsed();
    EXPECT_EQ(Orvan_Chunk_Dialogue_InGame::Create(&xBlock), 1);
    // A 16-byte header, a 4-byte count and two 8-byte pairs of name hash and index, one for each
    // mode 1 event. The shuffle event adds nothing.
    ASSERT_EQ(xBlock.GetUsed() - uBefore, 16u + 4u + 16u);
    const u8* pucChunk = xBlock.GetStart() + uBefore;
    EXPECT_EQ(Orvan_BE_ReadU32(pucChunk), Orvan_Chunk_Dialogue_InGame::ID);

    Store().ResetInGameState();
    EXPECT_EQ(Store().FindEvent(H("cycle"))->m_iLastIndex, -1);
    Orvan_Chunk_Dialogue_InGame xChunk;
    // The size field at offset 4 counts the header too, while Process takes a pointer to the body
    // 16 bytes further on.
    xChunk.m_uSize = Orvan_BE_ReadU32(pucChunk + 4);
    EXPECT_EQ(xChunk.Process(reinterpret_cast<const char*>(pucChunk) + 16), 1);
    EXPECT_EQ(Store().FindEvent(H("cycle"))->m_iLastIndex, 1);
    EXPECT_EQ(Store().FindEvent(H("cycle2"))->m_iLastIndex, -1);
    EXPECT_EQ(Store().FindEvent(H("shuffle"))->m_iLastIndex, -1);

    // Unknown events are skipped; pairs beyond the chunk are refused.
    const std::vector<u8> xBody = InGameBody({{H("gone"), 4}, {H("cycle"), 2}});
    xChunk.m_uSize = 16 + static_cast<u32>(xBody.size());
    EXPECT_EQ(xChunk.Process(reinterpret_cast<const char*>(xBody.data())), 1);
    EXPECT_EQ(Store().FindEvent(H("cycle"))->m_iLastIndex, 2);
    // The count claims 1000 pairs where one is present. Process refuses it before applying any, so
    // cycle stays at 2 and does not become 0.
    const std::vector<u8> xLying = InGameBody({{H("cycle"), 0}}, 1000);
    xChunk.m_uSize = 16 + static_cast<u32>(xLying.size());
    EXPECT_EQ(xChunk.Process(reinterpret_cast<const char*>(xLying.data())), 0);
    EXPECT_EQ(Store().FindEvent(H("cycle"))->m_iLastIndex, 2);
    xChunk.m_uVersion = 1;
    EXPECT_EQ(xChunk.Process(reinterpret_cast<const char*>(xBody.data())), 0);

    // Without a cycling event nothing is written.
    Store().Shutdown();
    Orvan_StaticSaveBlock xEmpty(4096);
    const u32 uEmpty = xEmpty.GetUsed();
    EXPECT_EQ(Orvan_Chunk_Dialogue_InGame::Create(&xEmpty), 0);
    EXPECT_EQ(xEmpty.GetUsed(), uEmpty);
}
