/*
 * Follows the credits from text to screen: GetTextLine cuts an entry into typed lines, Start lays
 * out a page's entries in s_axCreditsData, Update moves the window over them and Render draws what
 * it shows. The system is static, so the fixtures initialise it before Start, which needs its page
 * of texts loaded by then, and shut it down afterwards. The drawing test measures the captured
 * vertices in place of an image. A last, separate test covers the mode values a cutscene's flags
 * give.
 */
#include "game/cutscene/Dosk_Credits_System.h"

#include "engine/core/Orvan_GetHashID.h"
#include "engine/core/Orvan_Timers.h"
#include "engine/core/Orvan_Viewport.h"
#include "engine/files/Orvan_ChunkLoading_System.h"
#include "engine/files/Orvan_FileAccess.h"
#include "engine/files/Orvan_HashedLocalisedText.h"
#include "engine/input/Orvan_UserInput.h"
#include "tests/support/TestDisc.h"
#include "tools/LocalisedTextWriter.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace
{
// Written into the test's text file, unloaded before a reload and passed to Start, so all three
// must use the same id.
constexpr u32 PAGE = 0x00C2ED17;

struct Line
{
    std::u16string xText;
    int iType;
    int iOrder;
};

// Calls GetTextLine until it returns false, with each call moving p on. Order, type and platform
// flag live outside the loop because a line can depend on the one before: Alice has no sign of its
// own and takes Director's type. Each text is copied at once, since the next call reuses
// s_wszTextLine. The cast needs Orvan_WChar to be as wide as char16_t.
std::vector<Line> Parse(const std::u16string& xText)
{
    std::vector<Line> x;
    const Orvan_WChar* p = reinterpret_cast<const Orvan_WChar*>(xText.c_str());
    int iOrder = -1;
    Dosk_Credits_Line::TextType eType = Dosk_Credits_Line::TEXT_SMALL;
    bool bForPlatform = true;
    while (Dosk_Credits_System::GetTextLine(p, iOrder, eType, bForPlatform))
        x.push_back({reinterpret_cast<const char16_t*>(Dosk_Credits_System::s_wszTextLine), eType, iOrder});
    return x;
}

std::vector<std::u16string> Texts(const std::u16string& xText)
{
    std::vector<std::u16string> x;
    for (const Line& l : Parse(xText))
        x.push_back(l.xText);
    return x;
}

class Credits : public testing::Test
{
protected:
    void SetUp() override
    {
        // File access and texts start before the credits that use them, and TearDown stops them in
        // the reverse order.
        Orvan_FileAccess::Initialise();
        Orvan_HashedLocalisedText::Initialise();
        Orvan_Viewport::Height = 480;
        Dosk_Credits_System::Initialise();
    }
    void TearDown() override
    {
        Dosk_Credits_System::Shutdown();
        // Grammar sets this hook, and a later test must not inherit it. The stick axes below are
        // reset for the same reason.
        Dosk_Credits_System::Project_GetPlatform = nullptr;
        Orvan_UserInput::AxisValue[ORVAN_AXISID_STICK_VERTICAL] = 0.0f;
        Orvan_UserInput::AxisValue[ORVAN_AXISID_SECOND_VERTICAL] = 0.0f;
        Orvan_HashedLocalisedText::Shutdown();
        Orvan_FileAccess::Shutdown();
    }
    // A page of "MENU_CREDITS_%02d" entries by number.
    void LoadPage(const std::vector<std::pair<int, std::u16string>>& xEntries)
    {
        std::vector<LocalisedTextWriter_String> x;
        for (const auto& e : xEntries)
        {
            char acName[32];
            std::snprintf(acName, sizeof acName, "MENU_CREDITS_%02d", e.first);
            x.push_back({Orvan_GetHashID(acName), e.second});
        }
        // One test loads several pages under the same id, so the old one goes first and its
        // entries cannot mix with the new.
        Orvan_HashedLocalisedText::UnloadPage(PAGE);
        ChunkFileWriter w;
        LocalisedTextWriter_AddPage(w, 1, PAGE, x);
        m_xDisc.Write("credits.orvBE", w.FinishPlainFile());
        LoadOrvanFile("credits.orvBE");
    }
    // Must build the name just as LoadPage does, or no hash will match: entry 3 is MENU_CREDITS_03
    // in both.
    static u32 Hash(int i)
    {
        char acName[32];
        std::snprintf(acName, sizeof acName, "MENU_CREDITS_%02d", i);
        return Orvan_GetHashID(acName);
    }
    static std::vector<u32> Order()
    {
        std::vector<u32> x;
        for (const Dosk_Credits_Line& l : Dosk_Credits_System::s_axCreditsData)
            x.push_back(l.m_uTextHash);
        return x;
    }

    TestDisc m_xDisc;
};
} // namespace

TEST_F(Credits, Grammar)
{
    // The spaces around the order tag and after the text are dropped. ++ gives type 2, + gives 1
    // and - gives 0. Both \r\n and \n\r count as one break, an empty line becomes a single space,
    // and the no-break space turns into a plain one.
    const std::vector<Line> x = Parse(u"  #3# ++Director  \r\nAlice\n\n-Bob\u00A0Smith\n\r+Crew");
    ASSERT_EQ(x.size(), 5u);
    EXPECT_EQ(x[0].xText, u"Director");
    EXPECT_EQ(x[0].iType, 2);
    EXPECT_EQ(x[0].iOrder, 3);
    EXPECT_EQ(x[1].xText, u"Alice");
    EXPECT_EQ(x[1].iType, 2);
    EXPECT_EQ(x[2].xText, u" ");
    EXPECT_EQ(x[3].xText, u"Bob Smith");
    EXPECT_EQ(x[3].iType, 0);
    EXPECT_EQ(x[4].xText, u"Crew");
    EXPECT_EQ(x[4].iType, 1);

    struct Case
    {
        const char* pszWhat;
        std::u16string xText;
        // A line holds at most 30 characters, so 40 letters give 30 and 10. In the second case
        // character 30 falls among the c's, so the cut moves back to the space after the b's. From
        // twelve digits the order takes 12345678901 and leaves the 2 as text.
        std::vector<std::u16string> xLines;
    } axCases[] = {
        {"a long word is cut hard", std::u16string(40, u'x'), {std::u16string(30, u'x'), std::u16string(10, u'x')}},
        {"a long line is cut at its last space", u"aaaaaaaaaa bbbbbbbbbb cccccccccc dddd",
         {u"aaaaaaaaaa bbbbbbbbbb", u"cccccccccc dddd"}},
        {"console lines kept", u"#VELA# only here\n#vela all\nboth", {u"only here", u"all", u"both"}},
        {"an unknown tag is kept as text", u"#XYZonly\n#VEL x", {u"XYZonly", u"VEL x"}},
        {"a lone tag", u"#\nx", {u" ", u"x"}},
        {"an order of twelve digits reads eleven", u"#123456789012 x", {u"2 x"}},
    };
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.pszWhat);
        EXPECT_EQ(Texts(c.xText), c.xLines);
    }
    // Tagged lines are kept on this console's platform value alone.
    for (i32 iPlatform : {0, 1, 2, 3})
        for (const char16_t* pszText : {u"#VELAonly\nall", u"#velaonly\nall"})
        {
            // Static, so that the lambda can read it without a capture and still convert to a
            // plain function pointer. It is assigned on its own line because a static's
            // initialiser would run only in the first round.
            static i32 s_iPlatform;
            s_iPlatform = iPlatform;
            Dosk_Credits_System::Project_GetPlatform = [] { return s_iPlatform; };
            SCOPED_TRACE(testing::Message() << "platform " << iPlatform);
            EXPECT_EQ(Texts(pszText), iPlatform == 3 ? (std::vector<std::u16string>{u"only", u"all"})
                                                     : (std::vector<std::u16string>{u"all"}));
        }
    // On another platform the tagged lines go, with the rest of a cut one,
    // and the line after each stays.
    Dosk_Credits_System::Project_GetPlatform = [] { return 0; };
    // The 40 letters are cut in two, and the second piece has no tag of its own. It goes too
    // because Parse hands the same platform flag to every call. The flag must then be set again
    // for the next line, or "both" would be lost.
    const Case axElsewhere[] = {
        {"a cut line", u"#VELA " + std::u16string(40, u'y') + u"\nboth", {u"both"}},
        {"the next line", u"#velaonly\nall", {u"all"}},
        {"two in a row", u"#vela a\r\n#VeLa b\nc", {u"c"}},
        {"a blank line after", u"#vela a\n\nc", {u" ", u"c"}},
        {"the last line", u"a\n#vela b", {u"a"}},
        {"an unknown tag stays", u"#XYZonly\nall", {u"XYZonly", u"all"}},
    };
    for (const Case& c : axElsewhere)
    {
        SCOPED_TRACE(c.pszWhat);
        EXPECT_EQ(Texts(c.xText), c.xLines);
    }
    // The value is over 4294967295 and stops at that limit; wrapped to 32 bits it would read
    // 1215752191.
    unsigned int uNumber = 0;
    const std::u16string xHuge = u"99999999999";
    const Orvan_WChar* p = reinterpret_cast<const Orvan_WChar*>(xHuge.c_str());
    EXPECT_TRUE(Dosk_Credits_System::GetNumber(p, uNumber));
    EXPECT_EQ(uNumber, 0xFFFFFFFFu);
}

TEST_F(Credits, EntriesCountedOrderedAndLaidOut)
{
    // Without an entry 00 the count ends at the first gap, so the missing 6 leaves 7 out. #0 moves
    // three to the front and the others keep their number order.
    LoadPage({{1, u"one"}, {2, u"two"}, {3, u"#0 three"}, {4, u"four"}, {5, u"five"}, {7, u"seven"}});
    Dosk_Credits_System::Start(PAGE);
    EXPECT_EQ(Order(), (std::vector<u32>{Hash(3), Hash(1), Hash(2), Hash(4), Hash(5)}));
    const auto& x = Dosk_Credits_System::s_axCreditsData;
    // Each entry starts at or below the bottom of the one before, so none overlap.
    for (size_t i = 1; i < x.size(); ++i)
        EXPECT_GE(x[i].m_fPosition, x[i - 1].m_fPosition + x[i - 1].m_fHeight);
    // The first entry starts a full window height down, so the roll opens on an empty window.
    EXPECT_FLOAT_EQ(x[0].m_fPosition, Dosk_Credits_System::WindowHeight());
    Dosk_Credits_System::End();

    // Entry 00 states the count.
    LoadPage({{0, u"3"}, {1, u"a"}, {2, u"b"}, {3, u"c"}, {4, u"d"}});
    Dosk_Credits_System::Start(PAGE);
    // Entry 04 exists but lies beyond the stated three.
    EXPECT_EQ(Dosk_Credits_System::s_axCreditsData.size(), 3u);
    LoadPage({{0, u"4000000000"}, {1, u"a"}});
    // Started again without End, so the old list has to be replaced. The stated count would not
    // fit a signed 32-bit int, and it is held to MAX_ENTRIES even though the page has one real
    // entry.
    Dosk_Credits_System::Start(PAGE);
    EXPECT_EQ(Dosk_Credits_System::s_axCreditsData.size(), Dosk_Credits_System::MAX_ENTRIES);
}

TEST_F(Credits, RollScrollsAndWraps)
{
    LoadPage({{1, u"+one\ntwo"}, {2, u"three"}});
    Dosk_Credits_System::Start(PAGE);
    const float V = Dosk_Credits_System::WindowHeight();
    // With the sticks at rest the roll moves one pixel for each Update, here from 0 to 1.
    Dosk_Credits_System::Update();
    EXPECT_FLOAT_EQ(Dosk_Credits_System::s_fFirstPos, 1.0f);
    // Full stick back: four pixels a frame backwards, then on from the end.
    Orvan_UserInput::AxisValue[ORVAN_AXISID_STICK_VERTICAL] = -1.0f;
    // 1 - 4 is before the start, so the window jumps to the very end and the 3 pixels left over
    // are dropped.
    Dosk_Credits_System::Update();
    EXPECT_FLOAT_EQ(Dosk_Credits_System::s_fLastPos, Dosk_Credits_System::s_fEndPos);
    EXPECT_FLOAT_EQ(Dosk_Credits_System::s_fFirstPos, Dosk_Credits_System::s_fEndPos - V);
    Orvan_UserInput::AxisValue[ORVAN_AXISID_STICK_VERTICAL] = 0.0f;
    // The roll now goes backwards by one pixel with the stick at rest, where the first Update went
    // forwards.
    Dosk_Credits_System::Update();
    EXPECT_FLOAT_EQ(Dosk_Credits_System::s_fFirstPos, Dosk_Credits_System::s_fEndPos - V - 1.0f);
    // Forward past the end starts again from the top; the two axes add.
    Orvan_UserInput::AxisValue[ORVAN_AXISID_STICK_VERTICAL] = 0.5f;
    Orvan_UserInput::AxisValue[ORVAN_AXISID_SECOND_VERTICAL] = 0.5f;
    Dosk_Credits_System::Update();
    EXPECT_FLOAT_EQ(Dosk_Credits_System::s_fFirstPos, 0.0f);
    // Both axes are still pushed forward, so only the pause can hold the position at 0.
    Orvan_Timers::s_bSystemPause = true;
    Dosk_Credits_System::Update();
    Orvan_Timers::s_bSystemPause = false;
    EXPECT_FLOAT_EQ(Dosk_Credits_System::s_fFirstPos, 0.0f);
    // Nothing drawn is checked here; the call only has to return.
    Dosk_Credits_System::Render();
}

#include "console/gx/Console_GX_Capture.h"
#include "engine/render/Orvan_Font_System.h"
#include "tests/support/FixedFont.h"
#include "tests/support/RenderFrameFixture.h"

namespace
{
class CreditsDrawing : public RenderFrameFixture
{
protected:
    void TearDown() override
    {
        Dosk_Credits_System::Shutdown();
        Orvan_Font_System::Shutdown();
        Orvan_HashedLocalisedText::Shutdown();
        // The base goes last, since its own set-up ran before anything the test started.
        RenderFrameFixture::TearDown();
    }
};
} // namespace

TEST_F(CreditsDrawing, LinesAreCentredInTheWindowFromItsTop)
{
    std::vector<LocalisedTextWriter_String> x = {{Orvan_GetHashID("MENU_CREDITS_01"), u"++Director\nAlice"}};
    ChunkFileWriter w;
    LocalisedTextWriter_AddPage(w, 1, PAGE, x);
    m_xDisc.Write("credits.orvBE", w.FinishPlainFile());
    StartFrame(false);
    Orvan_HashedLocalisedText::Initialise();
    ASSERT_TRUE(LoadOrvanFile("credits.orvBE"));
    // Glyphs 8 pixels wide and 16 high.
    ASSERT_TRUE(Orvan_Font_System::StoreFontDetails(FixedFont_Make()));
    Orvan_Font_System::SetFont(0);
    Dosk_Credits_System::Initialise();
    Dosk_Credits_System::Start(PAGE);
    ASSERT_EQ(Dosk_Credits_System::s_axCreditsData.size(), 1u);
    // Rolled on until the entry's top meets the window's.
    Dosk_Credits_System::s_fFirstPos = Dosk_Credits_System::s_axCreditsData[0].m_fPosition;
    // Update is not called here, so both edges of the window are moved by hand and must stay one
    // window height apart.
    Dosk_Credits_System::s_fLastPos = Dosk_Credits_System::s_fFirstPos + Dosk_Credits_System::WindowHeight();
    // The capture may already hold draws, so the loop below starts at the first one Render adds.
    const size_t uFrom = Console::GX::Capture::Draws().size();
    Dosk_Credits_System::Render();

    // Each line centred across the window (the width less 30 on the right),
    // the first at the window's top (64), the next a line lower.
    const float fCentre = 0.5f * (static_cast<float>(Orvan_Viewport::Width) - 30.0f);
    struct Row
    {
        // The limits start inside out so that the first vertex replaces them. A row without glyphs
        // keeps them and fails the checks.
        float fLeft = 1e30f, fRight = -1e30f, fTop = 1e30f;
        int iGlyphs = 0;
    } axRows[2];
    for (size_t i = uFrom; i < Console::GX::Capture::Draws().size(); ++i)
    {
        const Console::GX::Capture::Draw& d = Console::GX::Capture::Draws()[i];
        // The glyphs in the line's own colour; their shadows are fainter.
        if (d.axVertices.empty() || d.axVertices[0].aauColor[0][3] != 0xFF)
            continue;
        const float fTop = d.axVertices[0].afPos[1];
        // The rows start at 64 and 80, and 72 lies halfway between.
        Row& r = axRows[fTop < 72.0f ? 0 : 1];
        ++r.iGlyphs;
        r.fTop = std::min(r.fTop, fTop);
        for (const Console::GX::Vertex& v : d.axVertices)
        {
            r.fLeft = std::min(r.fLeft, v.afPos[0]);
            r.fRight = std::max(r.fRight, v.afPos[0]);
        }
    }
    // Director has 8 glyphs of 8 pixels, 64 in all, so it reaches 32 to each side of the centre.
    EXPECT_EQ(axRows[0].iGlyphs, 8);
    EXPECT_NEAR(axRows[0].fLeft, fCentre - 32.0f, 0.01f);
    EXPECT_NEAR(axRows[0].fRight, fCentre + 32.0f, 0.01f);
    EXPECT_NEAR(axRows[0].fTop, 64.0f, 0.01f);
    // Alice is 5 glyphs, 40 pixels, so it starts 20 left of the centre. Its top is 64 + 16 = 80,
    // one glyph height down.
    EXPECT_EQ(axRows[1].iGlyphs, 5);
    EXPECT_NEAR(axRows[1].fLeft, fCentre - 20.0f, 0.01f);
    EXPECT_NEAR(axRows[1].fTop, 80.0f, 0.01f);
}

#include "game/cutscene/Dosk_Cutscene.h"

TEST(GameCutscene, CutsceneModeByTheGameFlags)
{
    struct Case
    {
        u32 uFlags;
        u32 uStart;
        u32 uFinish;
    } axCases[] = {
        {0x204, 0, 0},
        {Orvan_Cutscene::FLAG_GAME_HALT_AI, 0xA0000000, 0x20000000},
        {Orvan_Cutscene::FLAG_GAME_HALT_AND_HIDE_AI, 0xE0000000, 0x60000000},
        // The stronger flag wins.
        {Orvan_Cutscene::FLAG_GAME_HALT_AI | Orvan_Cutscene::FLAG_GAME_HALT_AND_HIDE_AI, 0xE0000000, 0x60000000},
    };
    for (const Case& c : axCases)
    {
        // The finish value is the start value without its top bit: 0xA0000000 becomes 0x20000000
        // and 0xE0000000 becomes 0x60000000. Flags that ask for neither mode give 0 both times.
        EXPECT_EQ(Dosk_Cutscene::ModeValue(c.uFlags, true), c.uStart) << c.uFlags;
        EXPECT_EQ(Dosk_Cutscene::ModeValue(c.uFlags, false), c.uFinish) << c.uFlags;
    }
}
