/*
 * Tests what the command console shows: how printed text is cut, split and kept in its ring of
 * lines, how the drop-down moves, and what a render draws. The fixture starts the console with a
 * fixed-width font and a 640 by 480 viewport, and the tests drive it by setting the frame time and
 * the toggle key directly. An observer in the font system records printed texts in g_axDrawn, so
 * drawing is checked as a list of positions, colours and flags. Console, fonts, viewport and input
 * are static state shared by the tests, so set-up and tear-down must bring them back to a known
 * start.
 */
#include "engine/core/Orvan_CommandConsole.h"
#include "engine/core/Orvan_CommandConsole_IO_Default.h"
#include "engine/core/Orvan_Timers.h"
#include "engine/core/Orvan_Viewport.h"
#include "engine/input/Orvan_UserInput.h"
#include "engine/render/Orvan_Font_System.h"
#include "engine/render/Orvan_Render.h"
#include "tests/support/ConsoleCapture.h"
#include "tests/support/FixedFont.h"

#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

namespace
{
typedef Orvan_CommandConsole CC;
typedef Orvan_CommandConsole_IO_Default IO;

struct Drawn
{
    float fX, fY;
    unsigned int uColour, uFlags;
    std::string sText;
};
std::vector<Drawn> g_axDrawn;
// The overlay quad as the first text is printed: the drop-down's background
// (glyphs go through the same quad).
Orvan_Overlay_Quad g_xBackground;

// Gives one character per UTF-16 unit, with '?' for anything outside ASCII, so the result is as
// long as the wide text. The pointer must not be null, and the text must end in a zero.
std::string Narrow(const Orvan_WChar* p)
{
    std::string s;
    for (; *p; ++p)
        s.push_back(*p < 0x80 ? static_cast<char>(*p) : '?');
    return s;
}

class ConsoleOutput : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Set again for each test, because some tests shrink the viewport and leave it that way.
        Orvan_Viewport::Width = 640;
        Orvan_Viewport::Height = 480;
        CC::EarlyInitialise();
        // Glyphs 8 pixels wide, lines 16 high.
        Orvan_Font_System::StoreFontDetails(FixedFont_Make());
        g_axDrawn.clear();
        Orvan_Font_System::s_pfnPrintObserver = [](float fX, float fY, float, unsigned int uColour,
                                                   unsigned int uFlags, const Orvan_WChar* pszText) {
            // An empty list marks the first print since it was last cleared, so clearing g_axDrawn
            // also arms the next capture of the quad.
            if (g_axDrawn.empty())
                g_xBackground = Orvan_Render::Overlay;
            g_axDrawn.push_back({fX, fY, uColour, uFlags, Narrow(pszText)});
        };
    }
    void TearDown() override
    {
        // The observer is a static pointer and would otherwise keep recording after this fixture
        // is done.
        Orvan_Font_System::s_pfnPrintObserver = nullptr;
        Orvan_Font_System::Shutdown();
        CC::Shutdown();
    }
    // Valid only between EarlyInitialise and Shutdown: GetIO returns null after a shutdown, and
    // this dereferences it.
    static IO& Out() { return *static_cast<IO*>(CC::GetIO()); }
    static void Frame(float fSeconds)
    {
        Orvan_Timers::s_fFrameTime = fSeconds;
        CC::Update();
    }
    // Moves the current state into the previous one before storing the new one, as a new frame of
    // input would. A press is the change from 0 to 1, so calling this twice with true gives a held
    // key, and a second press needs a call with false in between.
    static void PressToggle(bool bDown)
    {
        Orvan_UserInput::PreviousInput[ORVAN_KEYID_CONSOLE_TOGGLE] = Orvan_UserInput::CurrentInput[ORVAN_KEYID_CONSOLE_TOGGLE];
        Orvan_UserInput::CurrentInput[ORVAN_KEYID_CONSOLE_TOGGLE] = bDown ? 1 : 0;
    }
};
} // namespace

TEST_F(ConsoleOutput, PlatformLookReplacesTheObjectsDefaults)
{
    // A bare object holds the class defaults, while the console's own object has had the
    // platform's values written over them; comparing both shows which fields start-up changes.
    const IO xFresh;
    EXPECT_EQ(xFresh.m_fBorderX, 0.25f);
    EXPECT_EQ(xFresh.m_fTextScale, 0.75f);
    EXPECT_EQ(xFresh.m_iTexture, -2);
    EXPECT_EQ(xFresh.m_uBackgroundColour, 0xC0FFFFFFu);
    EXPECT_EQ(xFresh.m_iFont, -1);
    EXPECT_EQ(xFresh.m_fCursorHiddenTimer, 0.65f);

    EXPECT_EQ(Out().m_fBorderX, 7.5f);
    EXPECT_EQ(Out().m_fTextScale, 0.55f);
    EXPECT_EQ(Out().m_iTexture, -1);
    EXPECT_EQ(Out().m_uBackgroundColour, 0xFF000000u);
    EXPECT_FALSE(CC::IsConsoleDown());
    EXPECT_TRUE(ConsoleLines().empty());
}

TEST_F(ConsoleOutput, LongLinesAreCutThenSplitAtTheFontsSplitPoint)
{
    // At scale 1 a character is 8 pixels: 640 less two borders of 7.5 spaces
    // leaves 520 pixels, 65 characters; a word that long breaks where 64
    // and a hyphen fit.
    CC::SetFontScale(1.0f);
    // The 300 characters are first cut to the 127 a ring line can hold. The first line takes 64 of
    // them and 127 - 64 = 63 remain; the hyphen only takes up width and is not stored.
    CC::Printf("%s", std::string(300, 'a').c_str());
    EXPECT_EQ(ConsoleLines(), (std::vector<std::string>{std::string(64, 'a'), std::string(63, 'a')}));

    CC::Execute(u"Clear", nullptr, nullptr);
    CC::SetBorderX(0.0f);
    CC::Printf(u"%s", u"");
    // Without borders 640 / 8 = 80 characters fit, so a word of 81 breaks after 79 to leave room
    // for the hyphen, and 2 are left. The trailing blanks are trimmed before splitting, so they
    // add no line.
    CC::Printf("%s  \n\t ", std::string(81, 'b').c_str());
    EXPECT_EQ(ConsoleLines(), (std::vector<std::string>{"", std::string(79, 'b'), "bb"}));

    // When not one character fits, each line holds one.
    CC::Execute(u"Clear", nullptr, nullptr);
    Orvan_Viewport::Width = 4;
    CC::Printf("%s", "wide");
    EXPECT_EQ(ConsoleLines(), (std::vector<std::string>{"w", "i", "d", "e"}));
}

TEST_F(ConsoleOutput, TheRingKeepsTheNewest64AndTheViewFollowsThem)
{
    for (int i = 0; i < 20; ++i)
        CC::Printf("line %d", i);
    // Scroll counts the lines above the view: 20 - 14 = 6.
    EXPECT_EQ(Out().m_uScroll, 6u); // the last 14 are in view
    Out().Scroll(false, false);
    EXPECT_EQ(Out().m_uScroll, 0u);
    Out().Scroll(true, false);
    EXPECT_EQ(Out().m_uScroll, 6u);

    for (int i = 20; i < 65; ++i)
        CC::Printf("line %d", i);
    const std::vector<std::string> asLines = ConsoleLines();
    ASSERT_EQ(asLines.size(), 64u);
    EXPECT_EQ(asLines.front(), "line 1");
    EXPECT_EQ(asLines.back(), "line 64");
    EXPECT_EQ(Out().m_uScroll, 50u);

    // Clearing keeps the scroll within the new, smaller maximum.
    CC::Execute(u"Clear", nullptr, nullptr);
    CC::Printf("after");
    EXPECT_EQ(Out().m_uScroll, 0u);
    EXPECT_EQ(ConsoleLines(), std::vector<std::string>{"after"});
}

TEST_F(ConsoleOutput, AnOverrideTakesTheLinesButNotItsOwnPrints)
{
    // Static because the override is a plain function pointer, so its lambda cannot capture a
    // local.
    static std::vector<std::string> s_asTaken;
    s_asTaken.clear();
    bool bResult = false;
    EXPECT_TRUE(CC::Execute(u"TimeScale 2", &bResult, [](const Orvan_WChar* pszText) {
        s_asTaken.push_back(Narrow(pszText));
        // Printing from inside the override must go to the console; if it were handed to the
        // override again, this would never end.
        CC::Printf("seen: %S", pszText);
    }));
    EXPECT_TRUE(bResult);
    EXPECT_EQ(s_asTaken, std::vector<std::string>{"Timescale set to 2.00"});
    EXPECT_EQ(ConsoleLines(), std::vector<std::string>{"seen: Timescale set to 2.00"});
    CC::Printf("later");
    EXPECT_EQ(ConsoleLines().back(), "later"); // the override ended with the line

    // Another thread printing meanwhile reaches the console.
    ASSERT_TRUE(CC::AddCmd(
        u"FromThread",
        [](bool) {
            // Joined before the command returns, so this line is printed while the override is
            // still in force. That it reaches the console shows that the override holds for the
            // executing thread alone.
            std::thread xThread([] { CC::Printf("from the other thread"); });
            xThread.join();
            CC::Printf("from the command");
            return true;
        },
        CC::REMOVE_AT_SHUTDOWN, 0));
    s_asTaken.clear();
    EXPECT_TRUE(CC::Execute(u"FromThread", nullptr, [](const Orvan_WChar* pszText) {
        s_asTaken.push_back(Narrow(pszText));
    }));
    EXPECT_EQ(s_asTaken, std::vector<std::string>{"from the command"});
    EXPECT_EQ(ConsoleLines().back(), "from the other thread");
}

TEST_F(ConsoleOutput, TheToggleKeyDropsTheConsoleDownAndRaisesIt)
{
    Frame(0.1f);
    EXPECT_FALSE(CC::IsConsoleDown());

    PressToggle(true);
    Frame(0.25f);
    EXPECT_TRUE(CC::IsConsoleDown());
    EXPECT_EQ(Out().m_fTargetEdge, 400.0f);
    // 0.25 s at 800 pixels a second is 200 pixels, half of the 400 wanted.
    EXPECT_EQ(Out().m_fCurrentEdge, 200.0f); // 800 pixels a second
    EXPECT_TRUE(Out().m_bInputLineShown);
    PressToggle(true); // held: no new toggle
    Frame(0.25f);
    EXPECT_TRUE(CC::IsConsoleDown());
    EXPECT_EQ(Out().m_fCurrentEdge, 400.0f);
    Frame(0.25f);
    EXPECT_EQ(Out().m_fCurrentEdge, 400.0f); // never past the target

    PressToggle(false);
    // A frame of no length lets the console see the key released without moving the edge.
    Frame(0.0f);
    PressToggle(true);
    Frame(0.125f);
    EXPECT_FALSE(CC::IsConsoleDown());
    // The edge starts back up at once: 400 - 0.125 * 800 = 300.
    EXPECT_EQ(Out().m_fCurrentEdge, 300.0f);

    // A short screen limits the drop-down.
    Orvan_Viewport::Height = 300;
    Out().SetDown(true, true);
    EXPECT_EQ(Out().m_fCurrentEdge, 300.0f);
    // The input arrays outlive the test, so the key is left up for the next one.
    PressToggle(false);
}

TEST_F(ConsoleOutput, TheCursorBlinksWhileTheConsoleShows)
{
    Out().SetDown(true, true);
    // The cursor starts hidden for 0.65 s. After 0.6 s there is 0.05 s to go, and the next 0.1 s
    // ends it. The shown time then starts at its full 0.2 s, so the overrun is not carried over.
    Frame(0.6f);
    EXPECT_EQ(Out().m_fCursorShownTimer, 0.0f);
    Frame(0.1f);
    EXPECT_EQ(Out().m_fCursorShownTimer, 0.2f);
    Frame(0.25f);
    EXPECT_EQ(Out().m_fCursorShownTimer, 0.0f);
    EXPECT_EQ(Out().m_fCursorHiddenTimer, 0.65f);
}

TEST_F(ConsoleOutput, RenderDrawsTheQuadInputLineCursorAndNewestLines)
{
    CC::Render();
    EXPECT_TRUE(g_axDrawn.empty()); // hidden: nothing drawn

    for (int i = 0; i < 20; ++i)
        CC::Printf("line %d", i);
    // Formatted once into "100%d literal". Drawing must treat the stored text as plain characters,
    // or the %d would be read as a format.
    CC::Printf("100%%d literal");
    CC::SetFontScale(1.0f);
    CC::SetBorderX(1.0f);
    Out().SetDown(true, true);
    Out().m_iTexture = IO::TEXTURE_LOAD; // there is no texture table yet
    Out().m_fCursorShownTimer = 0.1f;
    const u32 uFlushes = Orvan_Render::s_uDisplayFlushes;
    CC::Render();

    EXPECT_EQ(Out().m_iTexture, -1);
    const Orvan_Overlay_Quad& rxQuad = g_xBackground;
    EXPECT_EQ(rxQuad.m_uColour, 0xFF000000u);
    EXPECT_EQ(rxQuad.m_iTranslucencyMode, 1);
    EXPECT_EQ(std::vector<float>(rxQuad.m_afX, rxQuad.m_afX + 4), (std::vector<float>{0.0f, 640.0f, 640.0f, 0.0f}));
    EXPECT_EQ(std::vector<float>(rxQuad.m_afY, rxQuad.m_afY + 4), (std::vector<float>{0.0f, 0.0f, 400.0f, 400.0f}));
    // The quad covers 400 of 480 pixels, so V starts at 1 - 400 / 480, about 0.167, and the
    // texture's lower part is shown unstretched.
    EXPECT_FLOAT_EQ(rxQuad.m_afV[0], 1.0f - 400.0f / 480.0f);
    EXPECT_FLOAT_EQ(rxQuad.m_afV[2], 1.0f);
    EXPECT_EQ(Orvan_Render::s_uDisplayFlushes, uFlushes + 2);

    // Line height 16, text x one space (8 pixels) in.
    ASSERT_GE(g_axDrawn.size(), 3u);
    EXPECT_EQ(g_axDrawn[0].sText, "> ");
    EXPECT_EQ(g_axDrawn[0].uFlags, 0x1002u);
    EXPECT_EQ(g_axDrawn[0].fX, 8.0f);
    // The input line sits one line height and 2 pixels above the edge: 400 - 16 - 2 = 382.
    EXPECT_EQ(g_axDrawn[0].fY, 382.0f);
    EXPECT_EQ(g_axDrawn[1].sText, "|");
    EXPECT_EQ(g_axDrawn[1].uColour, 0xFFEF2222u);
    // The cursor follows the two characters of "> ": 8 + 2 * 8 = 24.
    EXPECT_EQ(g_axDrawn[1].fX, 24.0f);
    EXPECT_EQ(g_axDrawn[2].sText, "100%d literal");
    EXPECT_EQ(g_axDrawn[2].uFlags, 2u);
    // The newest line is two line heights above the input line: 382 - 32 = 350. The oldest is 20
    // lines further up, at 350 - 20 * 16 = 30.
    EXPECT_EQ(g_axDrawn[2].fY, 350.0f);
    // Upward to the oldest line, which still fits on the screen.
    EXPECT_EQ(g_axDrawn.size(), 2u + 21u);
    EXPECT_EQ(g_axDrawn.back().sText, "line 0");
    EXPECT_EQ(g_axDrawn.back().fY, 30.0f);
}

TEST_F(ConsoleOutput, ResetAndFontHandles)
{
    Out().m_iTexture = 7;
    Out().m_iFont = 1;
    Out().SetDown(true, true);
    CC::Reset();
    EXPECT_EQ(Out().m_iTexture, -2);
    EXPECT_EQ(Out().m_iFont, -1);
    EXPECT_EQ(Out().m_fCurrentEdge, 0.0f);
    EXPECT_FALSE(CC::IsConsoleDown());
    // A texture of -1 survives a reset, while the handle 7 above went back to -2.
    Out().m_iTexture = -1;
    CC::Reset();
    EXPECT_EQ(Out().m_iTexture, -1);

    // Only a loaded font slot can be chosen.
    Orvan_Font_System::Shutdown();
    for (int iHandle : {-1, 0, 1, 2})
        EXPECT_FALSE(Out().SetFont(iHandle)) << iHandle;
    Orvan_Font_System::StoreFontDetails(FixedFont_Make(8.0f, 16.0f, "first"));
    Orvan_Font_System::StoreFontDetails(FixedFont_Make(8.0f, 16.0f, "second"));
    EXPECT_TRUE(Out().SetFont(1));
    EXPECT_EQ(Out().m_iFont, 1);
    Out().SetPartiallyDown(3, true);
    // Three lines at the platform's text scale of 0.55 plus 2 pixels, 28.4 in all.
    EXPECT_EQ(Out().m_fCurrentEdge, 0.55f * 3 * 16.0f + 2.0f);
}

TEST_F(ConsoleOutput, PrintingOutsideStartUpStillKeepsLines)
{
    CC::Shutdown();
    EXPECT_EQ(CC::GetIO(), nullptr);
    CC::Printf("%s", std::string(200, 'z').c_str());
    CC::Update();
    CC::Render();
    // With no output object there is no width to split by, so the 200 characters are only cut to
    // 127 and stay one line.
    EXPECT_EQ(ConsoleLines(), std::vector<std::string>{std::string(127, 'z')});
    // Started again so that the fixture's tear-down has a running console to shut down.
    CC::EarlyInitialise();
}
