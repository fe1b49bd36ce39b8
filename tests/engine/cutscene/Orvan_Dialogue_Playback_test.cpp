/*
 * Writes small dialogue files with the tool-side writer, loads them through the engine's file
 * loader and checks how events choose entries, fire blocks, time their lines and show subtitles.
 * Playback starts through PlayEvent or a message, and each call to Update then moves it on by a
 * fixed quarter second. Callbacks put in place by the fixture note the blocks sent and the lines
 * shown in two file-scope lists, which the tests compare with the expected order. Load has to come
 * before any lookup by name.
 */
#include "engine/cutscene/Orvan_Dialogue_Playback.h"

#include "engine/core/Orvan_Endian.h"
#include "engine/core/Orvan_GetHashID.h"
#include "engine/core/Orvan_Random.h"
#include "engine/core/Orvan_Timers.h"
#include "engine/cutscene/Orvan_Dialogue_System.h"
#include "engine/entity/Orvan_Message.h"
#include "engine/entity/Orvan_Network.h"
#include "engine/entity/Orvan_StaticMessage_System.h"
#include "engine/files/Orvan_ChunkLoading_System.h"
#include "engine/files/Orvan_FileAccess.h"
#include "tests/support/TestDisc.h"
#include "tools/DialogueWriter.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

using namespace DialogueWriter;

namespace
{
// The callbacks are plain functions without access to the fixture, so what they record lives at
// file scope.
std::vector<u16> g_auBlocks;
std::vector<std::pair<const Orvan_Dialogue_Line*, u32>> g_axShown;

// Records each block message by its type and lets none through.
bool RecordBlock(const Orvan_StaticMessage* pxMessage)
{
    g_auBlocks.push_back(pxMessage->m_uType);
    return false;
}
void NoHandler(const Orvan_Message*) {}
void RecordShown(const Orvan_Dialogue_Line* pxLine, unsigned int uSpeaker)
{
    g_axShown.push_back({pxLine, uSpeaker});
}

// A block of one message whose type marks it.
std::pair<u32, EntityChunkWriter::Block> Marker(u32 uID)
{
    // The message type equals the block ID, so g_auBlocks reads directly as the list of blocks
    // sent. IDs must fit in 16 bits.
    EntityChunkWriter::Message m;
    m.uType = static_cast<u16>(uID);
    return {uID, {m}};
}

class DialoguePlayback : public testing::Test
{
protected:
    void SetUp() override
    {
        Orvan_FileAccess::Initialise();
        Orvan_Dialogue_System::Initialise();
        Orvan_Random::Initialise();
        Orvan_Network::s_pfnProject_ServerMessageHandler = NoHandler;
        Orvan_StaticMessage_System::SetMessageFilterCallback(RecordBlock);
        Orvan_Dialogue_System::s_pfnProjectPostSetCurrentDialogueLine = RecordShown;
        // No test changes these times, so durations translate into frames: 0.5 seconds is 2
        // updates. A quarter is exact in binary, so adding it up brings no rounding error.
        Orvan_Timers::s_fGameTime = 0.25f;
        Orvan_Timers::s_fFrameTime = 0.25f;
        // Both lists outlive a test and would otherwise start with the entries of the one before.
        g_auBlocks.clear();
        g_axShown.clear();
    }
    void TearDown() override
    {
        Orvan_Dialogue_System::Shutdown();
        // These pointers are static and lead into this file; left set, they would keep recording
        // for other tests in the same program.
        Orvan_Network::s_pfnProject_ServerMessageHandler = nullptr;
        Orvan_StaticMessage_System::SetMessageFilterCallback(nullptr);
        Orvan_Dialogue_System::s_pfnProjectPostSetCurrentDialogueLine = nullptr;
        Orvan_Dialogue_System::s_bPaused = false;
        Orvan_FileAccess::Shutdown();
    }
    void Load(ChunkFileWriter& w)
    {
        m_xDisc.Write("dlg.orvBE", w.FinishPlainFile());
        LoadOrvanFile("dlg.orvBE");
    }
    // With a duration of 0 the length shown comes from the text instead, as the "five" and "long"
    // cases check.
    static Line Silent(const char* pszName, const std::u16string& xText, f32 fDuration = 0.0f, u32 uCharacter = 0)
    {
        Line l;
        l.xName = pszName;
        l.uCharacter = uCharacter;
        l.fDuration = fDuration;
        l.xSubtitle = xText;
        return l;
    }
    static Orvan_Dialogue_Event* E(const char* psz) { return Orvan_Dialogue_System::FindEvent(Orvan_GetHashID(psz)); }
    static const Orvan_Dialogue_Line* L(const char* psz)
    {
        return Orvan_Dialogue_System::s_xStorageHandler.FindLine(Orvan_GetHashID(psz));
    }
    // Frames until no playback is in use (auto-release), at most n.
    static int RunOut(int n = 400)
    {
        // Returns the number of updates used. A held playback never brings the count to zero, so
        // the limit n is what ends the loop then, and a result equal to n can mean that something
        // is still in use.
        int i = 0;
        while (Orvan_Dialogue_System::GetPlaybacksInUse() != 0 && i < n)
        {
            Orvan_Dialogue_System::Update();
            ++i;
        }
        return i;
    }
    // The message points into xData without copying it, so the vector must outlive the message and
    // stay unchanged in size. The non-const reference keeps a temporary from being passed.
    static Orvan_Message Message(u16 uType, std::vector<u8>& xData, u32 uSender = 4321)
    {
        Orvan_Message m{};
        m.uType = uType;
        m.uSender = uSender;
        m.uDataSize = static_cast<u32>(xData.size());
        m.pData = xData.empty() ? nullptr : xData.data();
        return m;
    }
    // Payload words are big-endian: 0x00050000 becomes the bytes 00 05 00 00.
    static std::vector<u8> Words(std::initializer_list<u32> xWords)
    {
        std::vector<u8> x;
        for (u32 w : xWords)
            for (int s = 24; s >= 0; s -= 8)
                x.push_back(static_cast<u8>(w >> s));
        return x;
    }

    // Destroyed only after TearDown, so file access shuts down while the disc still exists.
    TestDisc m_xDisc;
};
} // namespace

TEST_F(DialoguePlayback, SelectionByMode)
{
    ChunkFileWriter w;
    for (const char* psz : {"a", "b", "c", "d", "e"})
        AddLine(w, Silent(psz, u"x"));
    struct Case
    {
        const char* pszName;
        i32 iMode;
        std::vector<u8> aucWeights;
    };
    // Mode 0 takes the first entry, 1 goes round, 2 draws by weight and 3 draws without repeating
    // the last entry. The unknown mode 9 must act like mode 0.
    const Case axCases[] = {
        {"inorder", 0, {1, 1, 1}}, {"cycle", 1, {1, 1, 1}}, {"weighted", 2, {0, 3, 1}}, {"flat", 2, {0, 0, 0}},
        {"pair", 3, {1, 1}},       {"one", 3, {1}},         {"shuffle", 3, {1, 1, 1, 1, 1}}, {"odd", 9, {1, 1, 1}},
    };
    for (const Case& c : axCases)
    {
        Event e;
        e.xName = c.pszName;
        e.iMode = c.iMode;
        const char* apsz[] = {"a", "b", "c", "d", "e"};
        // The number of weights sets the number of entries, so "pair" holds only a and b. There
        // are names for five at most.
        for (size_t i = 0; i < c.aucWeights.size(); ++i)
            e.xEntries.push_back({apsz[i], false, 0.0f, c.aucWeights[i]});
        AddEvent(w, e);
    }
    Load(w);

    // Each draw changes the event's state, so a second call for the same event continues where the
    // first stopped.
    auto Draws = [](const char* psz, int n) {
        std::vector<int> x;
        for (int i = 0; i < n; ++i)
            x.push_back(E(psz)->GetPlayableIndex());
        return x;
    };
    EXPECT_EQ(Draws("inorder", 3), (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(Draws("cycle", 4), (std::vector<int>{0, 1, 2, 0}));
    EXPECT_EQ(Draws("one", 3), (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(Draws("odd", 2), (std::vector<int>{0, 0}));
    EXPECT_EQ(E("odd")->m_iLastIndex, 0);

    // A last index from a checkpoint that the event cannot hold still gives
    // an entry of the event.
    E("cycle")->m_iLastIndex = 1000;
    // The index after 1000 is 1001, and 1001 % 3 is 2, so the stored value is brought into range
    // when it is used.
    EXPECT_EQ(E("cycle")->GetPlayableIndex(), 1001 % 3);
    E("cycle")->m_iLastIndex = -7;
    EXPECT_LT(E("cycle")->GetPlayableIndex(), 3);

    std::map<int, int> xWeighted, xFlat;
    for (int i : Draws("weighted", 4000))
        ++xWeighted[i];
    for (int i : Draws("flat", 3000))
        ++xFlat[i];
    // Weight 0 must never be drawn beside other weights. count is used because reading through []
    // would add the key.
    EXPECT_EQ(xWeighted.count(0), 0u);
    EXPECT_NEAR(static_cast<double>(xWeighted[1]) / xWeighted[2], 3.0, 0.4);
    // With all weights 0 the entries are equally likely, about 1000 of 3000 draws each. The
    // standard deviation is near 26, so a margin of 150 leaves little room for a chance failure.
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(xFlat[i], 1000, 150) << i;

    // With two entries and no repeats the draws must alternate, so ten are enough.
    const std::vector<int> xPair = Draws("pair", 10);
    const std::vector<int> xShuffle = Draws("shuffle", 200);
    std::map<int, int> xSeen;
    for (size_t i = 0; i < xShuffle.size(); ++i)
    {
        ++xSeen[xShuffle[i]];
        if (i > 0)
        {
            EXPECT_NE(xShuffle[i], xShuffle[i - 1]) << i;
        }
        if (i > 0 && i < xPair.size())
        {
            EXPECT_NE(xPair[i], xPair[i - 1]) << i;
        }
    }
    // Avoiding repeats alone could be met by swapping between two entries; this requires all five
    // to turn up.
    EXPECT_EQ(xSeen.size(), 5u);
}

TEST_F(DialoguePlayback, BlocksFireInOrderAndEachLineWaitsItsDelay)
{
    ChunkFileWriter w;
    AddLine(w, Silent("A", u"Hello", 0.5f));
    AddLine(w, Silent("B", u"There", 0.5f));
    AddLine(w, Silent("C", u"Bye", 0.5f));
    Event never;
    never.xName = "never";
    // A chance of 0 keeps this event from playing, so neither its own blocks 60 and 61 nor its
    // line may appear.
    never.ucChance = 0;
    never.uStart = 60;
    never.uEnd = 61;
    never.xBlocks = {Marker(60), Marker(61)};
    never.xEntries = {{"A"}};
    AddEvent(w, never);
    Event e;
    e.xName = "talk";
    e.uStart = 1;
    e.uEnd = 2;
    e.xBlocks = {Marker(1), Marker(2), Marker(10), Marker(11), Marker(20), Marker(21), Marker(30), Marker(31),
                 Marker(40), Marker(41)};
    // Each entry gives its name, whether it is an event, its delay, its weight and its start and
    // end blocks.
    e.xEntries = {{"A", false, 0.0f, 1, 10, 11},
                  {"never", true, 0.0f, 1, 40, 41},
                  {"B", false, 0.5f, 1, 20, 21},
                  {"C", false, 1.0f, 1, 30, 31}};
    AddEvent(w, e);
    Load(w);

    // The event's start block and the first entry's must go out within this call, before any
    // Update.
    Orvan_Dialogue_System::PlayEvent(E("talk"), 999, nullptr);
    EXPECT_EQ(g_auBlocks, (std::vector<u16>{1, 10}));
    std::vector<int> axStartFrame;
    // Taken after A has been shown, so axStartFrame holds only the starts of B and C.
    size_t uShown = g_axShown.size();
    int iFrame = 0;
    while (Orvan_Dialogue_System::GetPlaybacksInUse() != 0 && iFrame < 100)
    {
        Orvan_Dialogue_System::Update();
        ++iFrame;
        if (g_axShown.size() != uShown)
        {
            axStartFrame.push_back(iFrame);
            uShown = g_axShown.size();
        }
    }
    // The nested event never plays: its entry passes at once without its
    // blocks; A lasts 2 frames, B waits 2 frames, C waits 4.
    EXPECT_EQ(g_auBlocks, (std::vector<u16>{1, 10, 11, 20, 21, 30, 31, 2}));
    EXPECT_EQ(g_axShown.front().first, L("A"));
    // From frame 6, B's 2 frames and C's wait of 4 make 12, and the change between them takes one
    // more, giving 13. Before B, the 2 frames of A and 2 of waiting leave two extra, with the
    // skipped nested entry in between.
    EXPECT_EQ(axStartFrame, (std::vector<int>{6, 13}));
    // The controllers must be given back too, not just the playback.
    EXPECT_EQ(Orvan_Dialogue_Controller::GetInUse(), 0u);
}

TEST_F(DialoguePlayback, SubtitleDurationAndSpeakerByMapping)
{
    ChunkFileWriter w;
    struct Case
    {
        const char* pszName;
        std::u16string xText;
        f32 fDuration;
        f32 fShown;
    };
    // At the rate of the 36-character line, 12 a second, five characters would take about 0.42
    // seconds; the expected 1.0 shows a lower bound. A given duration is used as it is.
    const Case axCases[] = {
        {"five", u"abcde", 0.0f, 1.0f},
        {"long", std::u16string(36, u'x'), 0.0f, 3.0f},
        {"given", u"abc", 2.5f, 2.5f},
    };
    for (const Case& c : axCases)
        AddLine(w, Silent(c.pszName, c.xText, c.fDuration, 7));
    AddLine(w, Silent("other", u"who", 0.0f, 8));
    Event e;
    e.xName = "pair";
    e.xEntries = {{"given"}, {"other"}};
    AddEvent(w, e);
    Load(w);

    for (const Case& c : axCases)
    {
        // Message 75 carries only the hash of the line, one word.
        std::vector<u8> xData = Words({Orvan_GetHashID(c.pszName)});
        const Orvan_Message m = Message(75, xData);
        Orvan_Dialogue_System::HandleMessage(&m);
        EXPECT_EQ(Orvan_Dialogue_System::s_pxCurrentDialogueLine, L(c.pszName));
        EXPECT_FLOAT_EQ(Orvan_Dialogue_System::s_fSubtitleDuration, c.fShown) << c.pszName;
        EXPECT_EQ(g_axShown.back().second, 4321u) << "message 75 speaks as its sender";
        // A silent line lasts as long as its subtitle.
        const int iFrames = RunOut();
        // The extra update is the one that releases the playback: 2.5 seconds take 10 + 1 = 11.
        EXPECT_EQ(iFrames, static_cast<int>(c.fShown / 0.25f) + 1) << c.pszName;
        EXPECT_EQ(Orvan_Dialogue_System::s_pxCurrentDialogueLine, nullptr);
    }

    // Character 7 speaks through entity 1234; character 8 has no mapping.
    std::vector<u8> xData = Words({Orvan_GetHashID("pair"), 1, 0x00050000, 7, 1234});
    Orvan_Message m = Message(129, xData);
    Orvan_Dialogue_System::HandleMessage(&m);
    RunOut();
    ASSERT_GE(g_axShown.size(), 2u);
    // Counted from the end, because the single lines above are in the list as well.
    EXPECT_EQ(g_axShown[g_axShown.size() - 2], std::make_pair(L("given"), 1234u));
    // Message 129 does not use its sender, 4321, for an unmapped character, unlike message 75
    // above.
    EXPECT_EQ(g_axShown.back(), std::make_pair(L("other"), 999u));

    // Payloads shorter than they say are dropped.
    for (size_t uCut : {0u, 3u, 11u, 19u})
    {
        // 0 and 3 bytes cannot hold the hash of message 74. For message 129, 11 bytes fall one
        // short of its three leading words, and 19 one short of the full 20 with one mapping.
        std::vector<u8> xShort(xData.begin(), xData.begin() + static_cast<long>(uCut));
        Orvan_Message s = Message(uCut < 4 ? 74 : 129, xShort);
        Orvan_Dialogue_System::HandleMessage(&s);
        EXPECT_EQ(Orvan_Dialogue_System::GetPlaybacksInUse(), 0u) << uCut;
    }
    // At 8 bytes a mapping, 0x20000000 of them come to 2^32 bytes, which is 0 in 32 bits. A size
    // check done in 32 bits would accept this payload.
    std::vector<u8> xHuge = Words({Orvan_GetHashID("pair"), 0x20000000, 0});
    m = Message(129, xHuge);
    Orvan_Dialogue_System::HandleMessage(&m);
    EXPECT_EQ(Orvan_Dialogue_System::GetPlaybacksInUse(), 0u);
}

TEST_F(DialoguePlayback, TwoPlaybacksHeldOrReleased)
{
    ChunkFileWriter w;
    AddLine(w, Silent("l", u"line", 0.5f));
    Event e;
    e.xName = "ev";
    e.xEntries = {{"l"}};
    AddEvent(w, e);
    Load(w);
    std::vector<u8> xData = Words({Orvan_GetHashID("l")});
    const Orvan_Message m = Message(75, xData);

    // Three in one frame: the third finds no playback.
    for (int i = 0; i < 3; ++i)
        Orvan_Dialogue_System::HandleMessage(&m);
    // Two playbacks are the limit, and a further request is dropped without disturbing those in
    // use.
    EXPECT_EQ(Orvan_Dialogue_System::GetPlaybacksInUse(), 2u);
    RunOut();

    // -7 is neither a valid handle nor the failure value -1, so the checks show that PlayEvent
    // wrote to each.
    int iHeld = -7, iBusy = -7, iNone = -7;
    // Passing a handle holds the playback until Stop; passing null lets it release itself when it
    // ends.
    Orvan_Dialogue_System::PlayEvent(E("ev"), 999, &iHeld);
    Orvan_Dialogue_System::PlayEvent(E("ev"), 999, nullptr);
    Orvan_Dialogue_System::PlayEvent(E("ev"), 999, &iBusy);
    Orvan_Dialogue_System::PlayEvent(nullptr, 999, &iNone);
    EXPECT_GE(iHeld, 0);
    EXPECT_EQ(iBusy, -1);
    EXPECT_EQ(iNone, -1);

    // Paused: nothing advances.
    Orvan_Dialogue_System::s_bPaused = true;
    // Ten updates would be 2.5 seconds, five times the length of the line, so it would have ended
    // if time had moved.
    for (int i = 0; i < 10; ++i)
        Orvan_Dialogue_System::Update();
    EXPECT_TRUE(Orvan_Dialogue_System::IsPlaying(iHeld));
    Orvan_Dialogue_System::s_bPaused = false;

    // The released one goes after it ends; the held one stays until stopped.
    EXPECT_EQ(RunOut(20), 20);
    EXPECT_EQ(Orvan_Dialogue_System::GetPlaybacksInUse(), 1u);
    // A held playback that has ended still counts as in use but no longer as playing.
    EXPECT_FALSE(Orvan_Dialogue_System::IsPlaying(iHeld));
    Orvan_Dialogue_System::Stop(iHeld);
    EXPECT_EQ(iHeld, -1);
    EXPECT_EQ(Orvan_Dialogue_System::GetPlaybacksInUse(), 0u);
    // The handle is -1 by now, so this checks that stopping twice does no harm.
    Orvan_Dialogue_System::Stop(iHeld);

    // StopAll then Update leaves only the held playback.
    Orvan_Dialogue_System::PlayEvent(E("ev"), 999, &iHeld);
    Orvan_Dialogue_System::PlayEvent(E("ev"), 999, nullptr);
    Orvan_Dialogue_System::StopAll();
    // StopAll gives the controllers back at once, whereas the released playback is freed only by
    // the next Update.
    EXPECT_EQ(Orvan_Dialogue_Controller::GetInUse(), 0u);
    Orvan_Dialogue_System::Update();
    EXPECT_EQ(Orvan_Dialogue_System::GetPlaybacksInUse(), 1u);
    EXPECT_FALSE(Orvan_Dialogue_System::IsPlaying(iHeld));
    Orvan_Dialogue_System::Stop(iHeld);
}

TEST_F(DialoguePlayback, SplitSubtitleShowsEachPieceForItsShare)
{
    ChunkFileWriter w;
    // 17 characters with the line feed over 4 seconds make 4.25 a second. The timer times this
    // rate, rounded, is the position that picks the piece: 2.2 gives 9, still in the first, and
    // 2.26 gives 10, the line feed, which already shows the second.
    AddLine(w, Silent("split", u"0123456789\nabcdef", 4.0f));
    // Five characters in one second. Position 0 is a line feed, yet "ab" is expected, so leading
    // empty pieces are passed over. At 0.85 the position is 4, the last line feed, with an empty
    // piece after it; at 0.95 it is 5, past the end.
    AddLine(w, Silent("lfs", u"\n\nab\n", 1.0f));
    Load(w);
    struct Case
    {
        const char* pszLine;
        f32 fTimer;
        const char16_t* pszShown; // null for nothing
    };
    const Case axCases[] = {
        {"split", 0.0f, u"0123456789"},  {"split", 2.2f, u"0123456789"},  // 9.35 rounds to 9
        {"split", 2.26f, u"abcdef"},     {"split", 3.75f, u"abcdef"},     // 9.6 -> 10, 15.9 -> 16
        {"split", 3.89f, nullptr},       {"split", 4.0f, nullptr},        // 16.5 -> 17
        {"lfs", 0.0f, u"ab"},            {"lfs", 0.5f, u"ab"},            {"lfs", 0.85f, u""},
        {"lfs", 0.95f, nullptr},
    };
    for (const Case& c : axCases)
    {
        Orvan_Dialogue_System::SetCurrentDialogueLine(L(c.pszLine), 999, std::string(c.pszLine) == "split" ? 4.0f : 1.0f);
        // Set after the line, so that the piece shown depends on this case's time alone.
        Orvan_Dialogue_System::s_fSubtitleTimer = c.fTimer;
        Orvan_WChar axBuffer[256];
        const Orvan_WChar* pxText = Orvan_Dialogue_System::GetSubtitleText(axBuffer, 256);
        // Null means that no subtitle is left, which differs from the empty text of an empty
        // piece.
        if (!c.pszShown)
            EXPECT_EQ(pxText, nullptr) << c.pszLine << " " << c.fTimer;
        else
        {
            ASSERT_NE(pxText, nullptr) << c.pszLine << " " << c.fTimer;
            EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(pxText)), std::u16string(c.pszShown))
                << c.pszLine << " " << c.fTimer;
        }
    }
    // Removing another line leaves the current subtitle; message 80 clears it.
    Orvan_Dialogue_System::RemoveCurrentDialogueLine(L("split"));
    // The last case in the table left "lfs" current, so removing "split" must not touch it.
    EXPECT_EQ(Orvan_Dialogue_System::s_pxCurrentDialogueLine, L("lfs"));
    std::vector<u8> xNone;
    const Orvan_Message m = Message(80, xNone);
    Orvan_Dialogue_System::HandleMessage(&m);
    EXPECT_EQ(Orvan_Dialogue_System::s_pxCurrentDialogueLine, nullptr);
}
