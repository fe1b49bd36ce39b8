/*
 * Exercises the small pieces that menu pages are built on: the message queue, variable conditions,
 * command lists, colours, modifiers, animators, and the loading of sequences and sounds. Records
 * are either written by hand as big-endian bytes and read through a memory stream, or put in a
 * chunk file and loaded. Much of the state touched is static, such as the queue, the frame number,
 * the sound table and the logs of commands and sounds. The order of steps therefore matters: a log
 * is cleared before the call it is to measure, and later loads are checked against what earlier
 * ones left.
 */
#include "engine/core/Orvan_CommandConsole_VarRepository.h"
#include "engine/files/Orvan_Chunk_Stream.h"
#include "engine/gui/Orvan_GUIMenu_Animator.h"
#include "engine/gui/Orvan_GUIMenu_ConsoleBindings.h"
#include "engine/gui/Orvan_GUIMenu_Modifier.h"
#include "tests/engine/gui/GuiTestSupport.h"
#include "tools/BigEndianBytes.h"

#include <bit>
#include <cmath>

using Pump = Orvan_GUIMenu_MessagePump;
using GuiParts = GuiTestBase;

TEST_F(GuiParts, TheQueueHolds128AndDeliversWhatIsPostedWhileDraining)
{
    // The queue is static, so anything left in it would count towards the 128 and shift the values
    // checked below.
    Pump::Reset();
    // Targets run from 1 and values from 0, so comparing each value with a running count on the
    // way out proves first in, first out.
    for (u32 i = 0; i < 128; ++i)
        ASSERT_EQ(Pump::PostMessage(i + 1, 0, 1, 0, i), 1u);
    EXPECT_EQ(Pump::PostMessage(999, 0, 1, 0, 0), 0u) << "the 129th";
    u32 uSeen = 0;
    // Null marks an empty queue and ends the drain. The count of 128 afterwards also shows that
    // the refused message was not stored.
    while (const Orvan_Message_GUIMenu_Notify* px = Pump::GetNextMessage())
    {
        EXPECT_EQ(px->uValue, uSeen);
        ++uSeen;
    }
    EXPECT_EQ(uSeen, 128u);
    // Emptied: posting starts over, and a post during the drain comes in it.
    ASSERT_EQ(Pump::PostMessage(5, 0, 1, 0, 0), 1u);
    std::vector<u32> xOrder;
    while (const Orvan_Message_GUIMenu_Notify* px = Pump::GetNextMessage())
    {
        xOrder.push_back(px->uTargetID);
        // Only target 5 posts again. If 6 did so too, the queue would refill on each pass and the
        // loop would not end.
        if (px->uTargetID == 5)
            Pump::PostMessage(6, 0, 1, 0, 0);
    }
    EXPECT_EQ(xOrder, (std::vector<u32>{5, 6}));
    // A page's messages go, the others keep their order.
    for (u32 uTarget : {7u, 7u, 1u, 7u, 2u, 3u, 7u})
        Pump::PostMessage(uTarget, 0, 1, 0, 0);
    // Target 7 was posted as a pair at the front, once between the others and once at the end, so
    // the removal has to cope with each of those places.
    Pump::DeleteMessagesForMenu(7);
    xOrder.clear();
    while (const Orvan_Message_GUIMenu_Notify* px = Pump::GetNextMessage())
        xOrder.push_back(px->uTargetID);
    EXPECT_EQ(xOrder, (std::vector<u32>{1, 2, 3}));
}

TEST_F(GuiParts, ConditionsOnVariables)
{
    using OCC = Orvan_CommandConsole;
    // The console is given the addresses of these, so they are static and outlive the test body.
    static bool s_bFlag = true;
    static int s_iCount = 7;
    static float s_fLevel = NAN;
    OCC::AddVar(u"T.Flag", &s_bFlag, OCC::REMOVE_AT_SHUTDOWN, 0);
    OCC::AddVar(u"T.Count", &s_iCount, -100, 100, OCC::REMOVE_AT_SHUTDOWN, 0);
    OCC::AddVar(u"T.Level", &s_fLevel, -1e9f, 1e9f, OCC::REMOVE_AT_SHUTDOWN, 0);
    // Set again after registration, so the NaN cases do not depend on what AddVar does with a
    // value outside the range.
    s_fLevel = NAN;
    struct Case
    {
        const char* pszVar;
        const char* pszValue;
        u32 uKind;
        bool bMet;
    };
    // Count is 7 throughout. Kind 1 accepts "07" as well as "7", so the text is compared as a
    // number. Kind 2 fails against 8 and passes against 6, so the variable is the left side of the
    // comparison. NaN does not equal 1.0, and a variable that is missing or has no name counts as
    // met.
    const Case axCases[] = {
        {"T.Flag", "true", 1, true},    {"T.Flag", "false", 1, false}, {"T.Flag", "yes", 1, true},
        {"T.Count", "7", 1, true},      {"T.Count", "8", 2, false},    {"T.Count", "6", 2, true},
        {"T.Count", "07", 1, true},     {"T.Count", "9", 5, true},     {"T.Count", "9", 3, false},
        {"T.Level", "1.0", 1, false},   {"T.Level", "1.0", 9, true},   {"T.Missing", "1", 1, true},
        {"", "0", 1, true},
    };
    for (const Case& c : axCases)
    {
        Orvan_GUIMenu_ConditionVar x;
        x.m_xVar.SetName(c.pszVar);
        x.m_xValue.Set(c.pszValue);
        x.m_uComparison = c.uKind;
        EXPECT_EQ(x.IsConditionMet(), c.bMet) << c.pszVar << " " << c.pszValue << " " << c.uKind;
    }
    // Odd number of named conditions met.
    Orvan_GUIMenu_ConditionVarManager xManager;
    Orvan_GUIMenu_ConditionVar xYes, xNo, xBlank;
    xYes.m_xVar.SetName("T.Count");
    xYes.m_xValue.Set("7");
    xYes.m_uComparison = 1;
    // The copy brings the variable and comparison along, so the two conditions differ only in
    // value: 7 equals 7 and is met, 7 equals 8 is not.
    xNo.Copy(&xYes);
    xNo.m_xValue.Set("8");
    for (const auto* px : {&xYes, &xNo})
        xManager.AddCondition(*px);
    // With one of two conditions met, combination 2 passes because one is odd, 0 fails because one
    // is unmet, and 1 passes because one is enough.
    xManager.m_uCombination = 2;
    EXPECT_TRUE(xManager.IsConditionMet());
    xManager.m_uCombination = 0;
    EXPECT_FALSE(xManager.IsConditionMet());
    xManager.m_uCombination = 1;
    EXPECT_TRUE(xManager.IsConditionMet());
    // Combination 1 has just passed, so the failure that follows comes from this flag alone, which
    // outranks the conditions.
    xManager.m_bForcedFalse = true;
    EXPECT_FALSE(xManager.IsConditionMet());
}

TEST_F(GuiParts, CommandListsRunByMaskAndSoundTheirResult)
{
    using namespace GuiTest;
    Orvan_GUIMenu_CommandManager xCommands;
    std::vector<u8> xRecord;
    using namespace BigEndianBytes;
    // Writes the text, its terminator and then zeros up to a multiple of four, measured from the
    // string's own start. "one" takes 4 bytes, "Test.A" grows from 7 to 8, and an empty string
    // still takes 4.
    auto PutString = [&](const char* psz) {
        const size_t uStart = xRecord.size();
        for (const char* p = psz; *p; ++p)
            xRecord.push_back(static_cast<u8>(*p));
        xRecord.push_back(0);
        while ((xRecord.size() - uStart) % 4)
            xRecord.push_back(0);
    };
    PutU32(xRecord, 0);
    // The number of records that follow. It must agree with the list below, which GetCount then
    // confirms.
    PutU32(xRecord, 3);
    for (auto [uMask, pszName, pszArgs] : {std::tuple{16u, "Test.A", "one"}, std::tuple{32u, "Test.B", "two"},
                                           std::tuple{16u, "Test.Unknown", ""}})
    {
        // Each record is a mask, a zero word, the command name and its arguments, in that order.
        PutU32(xRecord, uMask);
        PutU32(xRecord, 0);
        PutString(pszName);
        PutString(pszArgs);
    }
    Orvan_Chunk_Memory_Stream xStream(xRecord.data(), static_cast<u32>(xRecord.size()));
    ASSERT_EQ(xCommands.ReadFromChunkStream(xStream), 1u);
    ASSERT_EQ(xCommands.GetCount(), 3u);

    // Mask 16 selects Test.A and Test.Unknown. The result counts the commands selected, not those
    // that worked: it is 2 although only A ran.
    EXPECT_EQ(xCommands.Execute(16, true), 2u);
    EXPECT_EQ(g_xRun, (std::vector<std::string>{"A one"}));
    EXPECT_EQ(g_xSounds, (std::vector<u32>{GUIAUDIO_ACCEPT})) << "one succeeded, one failed";
    g_xRun.clear();
    g_xSounds.clear();
    // The overload with a number passes that number in place of the stored arguments, so B
    // receives -12 and not "two".
    EXPECT_EQ(xCommands.Execute(32, -12, true), 1u);
    EXPECT_EQ(g_xRun, (std::vector<std::string>{"B -12"}));
    g_xSounds.clear();
    // Bit 64 matches no record and adds nothing, so the count is 3. The last argument, false,
    // keeps the run silent.
    EXPECT_EQ(xCommands.Execute(16 | 32 | 64, false), 3u);
    EXPECT_TRUE(g_xSounds.empty());
    // Makes the test commands report failure. With nothing succeeding, the refusal sound replaces
    // the accept sound.
    g_bCommandResult = false;
    xCommands.Execute(32, true);
    EXPECT_EQ(g_xSounds, (std::vector<u32>{GUIAUDIO_REFUSED}));
    // A line that would not fit is refused, not cut.
    Orvan_GUIMenu_ConsoleCmd xLong;
    xLong.Set("Test.A", std::string(300, 'x').c_str());
    g_xRun.clear();
    EXPECT_FALSE(xLong.Execute(nullptr, nullptr));
    EXPECT_TRUE(g_xRun.empty());
    // A command that was never given a name fails even when arguments are supplied.
    Orvan_GUIMenu_ConsoleCmd xEmpty;
    EXPECT_FALSE(xEmpty.Execute("x", nullptr));
}

TEST_F(GuiParts, ColourPacking)
{
    // Alpha is the top byte, then red, green and blue. Half of 255 is 127.5 and rounds up to 0x80,
    // as the red below shows.
    EXPECT_EQ(Orvan_GUIMenu_PackColour({0, 0, 0, 1}), 0xFF000000u);
    EXPECT_EQ(Orvan_GUIMenu_PackColour({0.5f, 0, 0, 0}), 0x00800000u);
    // Components far out of range, and NaN, saturate as they convert.
    EXPECT_EQ(Orvan_GUIMenu_PackColour({0, 0, 1e30f, 0}), 0x7FFFFFFFu);
    // NaN converts to zero. The blue of 1e30 above is not clamped to a byte: it becomes the
    // largest signed 32-bit integer and so fills the other components' bits too.
    EXPECT_EQ(Orvan_GUIMenu_PackColour({std::nanf(""), 0, 0, 0}), 0u);
    // Only the alpha byte is scaled, 255 to 127.5 and then 0x80. The colour bytes pass through
    // untouched.
    EXPECT_EQ(Orvan_GUIMenu_ScaleAlpha(0xFF123456u, 0.5f), 0x80123456u);
    EXPECT_EQ(Orvan_GUIMenu_ReplaceRGB(0x40FFFFFFu, {0, 1, 0, 0.2f}), 0x4000FF00u) << "alpha kept";
}

TEST_F(GuiParts, ModifierRecordsAndTheirStrings)
{
    using namespace BigEndianBytes;
    std::vector<u8> x;
    // A type 7 text of odd length with a zero inside, then a float modifier
    // that starts unaligned.
    PutU32(x, 0);
    // A record is a zero word, the state flags, what is modified, the data type and then the data.
    PutU32(x, 2);
    PutU32(x, GUIMODIFY_FONT);
    PutU32(x, 7);
    // The length counts the bytes that follow, including the zero in the middle, and nothing pads
    // them. The second record therefore starts at byte 25.
    PutU32(x, 5);
    for (char c : {'a', 'b', '\0', 'c', 'd'})
        x.push_back(static_cast<u8>(c));
    PutU32(x, 0);
    PutU32(x, 32);
    PutU32(x, GUIMODIFY_WIDTH);
    PutU32(x, 3);
    PutF32(x, 12.5f);
    Orvan_Chunk_Memory_Stream xStream(x.data(), static_cast<u32>(x.size()));
    Orvan_GUIMenu_Modifier xFont, xWidth;
    // Both reads share one stream, so the second can only succeed if the first consumed exactly
    // its own 25 bytes.
    ASSERT_EQ(xFont.ReadFromChunkStream(xStream), 1u);
    ASSERT_EQ(xWidth.ReadFromChunkStream(xStream), 1u);
    // All five bytes are consumed, but as a C string the text ends at the embedded zero.
    EXPECT_STREQ(xFont.GetCharStringData(), "ab");
    EXPECT_TRUE(xFont.HoldsDataForItsType());
    EXPECT_EQ(xWidth.GetStateFlags(), 32u);
    EXPECT_FLOAT_EQ(xWidth.GetFloatData(), 12.5f);
    // A text modifier holding a float is skipped, not read as a string.
    Orvan_GUIMenu_Modifier xWrong;
    xWrong.Set(2, GUIMODIFY_TEXT);
    xWrong.SetFloat(1.0f);
    EXPECT_FALSE(xWrong.HoldsDataForItsType());
    EXPECT_EQ(xWrong.GetUnicodeCharStringData(), nullptr);
    // A copy of a modifier without data keeps its own.
    Orvan_GUIMenu_Modifier xEmpty, xKept;
    xKept.SetFloat(3.0f);
    xKept.Copy(&xEmpty);
    EXPECT_FLOAT_EQ(xKept.GetFloatData(), 3.0f);
}

TEST_F(GuiParts, AnimatorTimeWrapsAndAdvancesOncePerFrame)
{
    // Constructing the sequence is enough to enter it in the store; no separate call adds it.
    Orvan_GUIMenu_Animator_Sequence* pxSequence = new Orvan_GUIMenu_Animator_Sequence("wrap");
    ASSERT_TRUE(pxSequence->IsStored());
    const f32 afTimes[] = {0.0f, 0.5f, 1.0f};
    const f32 afValues[] = {0.0f, 10.0f, 30.0f};
    // One float per key, three keys. Key times are fractions of the duration, so with a duration
    // of 2.0 a time of 1.5 samples at 0.75.
    pxSequence->SetKeys(1, 3, afTimes, afValues);
    pxSequence->m_fDuration = 2.0f;
    struct Case
    {
        u32 uFlags;
        float fSpeed;
        float fStart;
        float fTime;
    };
    using Seq = Orvan_GUIMenu_Animator_Sequence;
    Orvan_Timers::s_fFrameTime = 0.5f;
    // Each case takes one step of 0.5. Looping wraps 2.5 to 0.5 and -0.5 to 1.5; without it the
    // time stops at 2.0 or at 0. Ping-pong runs over twice the duration, so 2.5 is still in range
    // and stands.
    const Case axCases[] = {
        {Seq::FLAG_LOOP, 1.0f, 2.0f, 0.5f},      {0, 1.0f, 2.0f, 2.0f},  {Seq::FLAG_LOOP, -1.0f, 0.0f, 1.5f},
        {Seq::FLAG_PING_PONG, 1.0f, 2.0f, 2.5f}, {0, -1.0f, 0.0f, 0.0f},
    };
    for (const Case& c : axCases)
    {
        pxSequence->m_uFlags = c.uFlags;
        Orvan_GUIMenu_Animator x;
        x.SetSequence(pxSequence);
        x.SetSpeed(c.fSpeed);
        x.SetTime(c.fStart);
        // Time moves once per frame number, however often a value is read. If the second read
        // advanced it too, the first case would end at 1.0 instead of 0.5.
        ++Orvan_Timers::s_uFrameNumber;
        x.GetFloatData();
        x.GetFloatData();
        EXPECT_FLOAT_EQ(x.GetTime(), c.fTime) << c.uFlags << " " << c.fSpeed;
    }
    // Sampling: interpolated between keys 1 and 2 at u = 0.75, held
    // without interpolation, the last key alone at the end.
    Orvan_GUIMenu_Animator x;
    x.SetSequence(pxSequence);
    // At speed 0 reading does not move the time, so each sample below is taken exactly where
    // SetTime put it.
    x.SetSpeed(0.0f);
    pxSequence->m_uFlags = Seq::FLAG_INTERPOLATE;
    x.SetTime(1.5f);
    // Halfway between key 1 (10 at 0.5) and key 2 (30 at 1.0): 10 + 20 * 0.5 = 20.
    EXPECT_FLOAT_EQ(x.GetFloatData(), 20.0f);
    pxSequence->m_uFlags = 0;
    EXPECT_FLOAT_EQ(x.GetFloatData(), 10.0f);
    x.SetTime(2.0f);
    EXPECT_FLOAT_EQ(x.GetFloatData(), 30.0f);
    // Ping-pong runs the second half backwards: 1.5 of 1.0 samples 0.5.
    pxSequence->m_fDuration = 1.0f;
    pxSequence->m_uFlags = Seq::FLAG_PING_PONG | Seq::FLAG_INTERPOLATE;
    x.SetTime(1.5f);
    EXPECT_FLOAT_EQ(x.GetFloatData(), 10.0f);
    // Nothing to sample: no-data values.
    pxSequence->m_fDuration = 0.0f;
    // A duration of zero leaves no fraction to compute, so the getters fall back: 0 for a float,
    // but 1 for the red of a colour.
    EXPECT_FLOAT_EQ(x.GetFloatData(), 0.0f);
    EXPECT_FLOAT_EQ(x.GetRGBAData().r, 1.0f);
    // A four-float getter on one-float keys stays inside each key.
    pxSequence->m_fDuration = 1.0f;
    // The keys hold one float each, so the components beyond it come back as 0 and are not taken
    // from the next key.
    float af[4];
    x.GetUVSetData(af);
    EXPECT_FLOAT_EQ(af[1], 0.0f);
    EXPECT_FLOAT_EQ(x.GetDuration(), 0.0f) << "speed 0";
}

TEST_F(GuiParts, SequenceChunksKeepTheFirstOfANameAndStopAtARefusal)
{
    using namespace GuiChunkWriter;
    Sequence xA{.xName = "a", .uStateFlags = 2, .uModifyType = 15, .xTimes = {0, 1}, .xValues = {0, 1}};
    Sequence xA2 = xA;
    // The duplicate differs only in duration, which is how the check below tells which of the two
    // was kept.
    xA2.fDuration = 9.0f;
    Sequence xBad{.xName = "bad", .uVersion = 1};
    Sequence xAfter{.xName = "after"};
    ChunkFileWriter x;
    // The refused record ends the reading of its chunk, so "after", which follows it, is not
    // reached.
    AddSequences(x, {xA, xA2, xBad, xAfter});
    // "after" is offered again in a chunk written with 1 as its last argument, and that one is not
    // taken either. The single null check below covers both routes.
    AddSequences(x, {xAfter}, 1);
    Load(x);
    const Orvan_GUIMenu_Animator_Sequence* pxA = Orvan_GUIMenu_Animator_Storage::FindSequence(Orvan_GetHashID("a"));
    ASSERT_NE(pxA, nullptr);
    EXPECT_FLOAT_EQ(pxA->m_fDuration, 1.0f);
    EXPECT_EQ(pxA->m_uKeyCount, 2u);
    const auto* pxBad = Orvan_GUIMenu_Animator_Storage::FindSequence(Orvan_GetHashID("bad"));
    ASSERT_NE(pxBad, nullptr) << "entered the store before its record was refused";
    EXPECT_EQ(pxBad->m_uKeyCount, 0u);
    EXPECT_EQ(Orvan_GUIMenu_Animator_Storage::FindSequence(Orvan_GetHashID("after")), nullptr);
    // Resetting the menu system also empties the sequence store, so pointers found before this
    // must not be used after it.
    Orvan_GUIMenu_System::Reset();
    EXPECT_EQ(Orvan_GUIMenu_Animator_Storage::FindSequence(Orvan_GetHashID("a")), nullptr);
}

TEST_F(GuiParts, MenuSoundsComeFromTheAudioChunk)
{
    ChunkFileWriter x;
    // Eight are offered for a table of six. Entry 5 holds the sixth value and the last two are
    // dropped.
    GuiChunkWriter::AddAudio(x, {1, 2, 3, 4, 5, 6, 7, 8});
    Load(x);
    EXPECT_EQ(Orvan_GUIMenu_Audio::s_uSoundEventHash[5], 6u) << "the first six kept";
    ChunkFileWriter xFour;
    GuiChunkWriter::AddAudio(xFour, {11, 12, 13, 14});
    // A chunk written with 1 as its last argument is passed over, so entry 0 stays 11 and does not
    // become 99.
    GuiChunkWriter::AddAudio(xFour, {99}, 1);
    Load(xFour);
    EXPECT_EQ(Orvan_GUIMenu_Audio::s_uSoundEventHash[0], 11u);
    EXPECT_EQ(Orvan_GUIMenu_Audio::s_uSoundEventHash[3], 14u);
    // The table outlives a load, and a shorter chunk overwrites only as many entries as it brings.
    EXPECT_EQ(Orvan_GUIMenu_Audio::s_uSoundEventHash[4], 5u) << "left as it was";
    // A count beyond the chunk takes nothing.
    ChunkFileWriter xCut;
    // The count says 3 but only one value, 42, follows. Entry 0 staying 11 shows that not even the
    // value present is taken.
    xCut.AddChunk(GuiChunkWriter::UIAU, 0, 0, {}, {0, 0, 0, 3, 0, 0, 0, 42});
    Load(xCut);
    EXPECT_EQ(Orvan_GUIMenu_Audio::s_uSoundEventHash[0], 11u);
    // Unknown kinds and unloaded events play nothing and do not fail.
    Orvan_GUIMenu_Audio::Play(6);
    Orvan_GUIMenu_Audio::Play(GUIAUDIO_ACCEPT);
}
