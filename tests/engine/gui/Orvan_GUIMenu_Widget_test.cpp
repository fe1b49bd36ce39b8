/*
 * Exercises the widgets and elements on loaded pages: focus movement, buttons and their links,
 * check boxes, images, texts, progress bars and the on-screen keyboard. Each test builds page
 * records, loads and opens them, then feeds input through frames, posts messages or calls a widget
 * directly. Effects are read back from the recorders of the test support, which gather the
 * commands run, sounds, messages to the game, quads and texts drawn. Those recorders keep growing,
 * so a test clears one just before the step it wants to measure. Posted messages take effect in
 * the next frame, while drawing needs an explicit render.
 */
#include "engine/core/Orvan_Viewport.h"
#include "engine/gui/Orvan_GUIMenu_Element.h"
#include "engine/gui/Orvan_GUIMenu_Element_Text.h"
#include "engine/gui/Orvan_GUIMenu_OnScreenKeyboard.h"
#include "engine/gui/Orvan_GUIMenu_Widget_ProgressBar.h"
#include "engine/render/Orvan_Overlay_Quad.h"
#include "tests/engine/gui/GuiTestSupport.h"
#include "tools/LocalisedTextWriter.h"

#include <algorithm>

namespace
{
using namespace GuiChunkWriter;
using GUISys = Orvan_GUIMenu_System;
using MP = Orvan_GUIMenu_Menu_Page;
using GuiTest::g_xRun;
using GuiTest::g_xSounds;
using GuiTest::g_xToGame;

// Three buttons stacked: Top, Middle, Bottom, linked up and down.
Object Stack()
{
    // Top has no exit up and Bottom none down, and no widget has one to the sides, so a press of
    // left is refused throughout.
    Object x = Page("S");
    for (const char* psz : {"Top", "Middle", "Bottom"})
        x.xChildren.push_back(Button(psz, 0, 0));
    x.xChildren[0].auExits[3] = IdOf("S/Middle");
    x.xChildren[1].auExits[2] = IdOf("S/Top");
    x.xChildren[1].auExits[3] = IdOf("S/Bottom");
    x.xChildren[2].auExits[2] = IdOf("S/Middle");
    x.uStartupWidget = IdOf("S/Top");
    return x;
}
} // namespace

class GuiWidgets : public GuiTestBase
{
protected:
    // The keyboard's page on the disc (a text showing what is typed and a
    // key), and the page Host with the entry Name open, which asks for text.
    bool KeyboardAndHost()
    {
        using OSK = Orvan_GUIMenu_OnScreenKeyboard;
        Object xKeyboard = Page("OSK");
        xKeyboard.uID = OSK::PAGE_ID;
        Object xShown = Text("Shown", u"", 0, 0, 100, 10);
        // The keyboard looks for its text element by this fixed id and writes what is typed into
        // it, whatever the element is called.
        xShown.uID = OSK::TEXT_ELEMENT_ID;
        xKeyboard.xChildren = {xShown, Button("Key", 0, 0)};
        ChunkFileWriter x;
        AddPage(x, xKeyboard);
        // Only placed on the disc here. The page is loaded when a text entry starts and unloaded
        // when it ends.
        m_xDisc.Write("GUIMenu/OSK.guiBE", x.FinishPlainFile());
        Object xHost = Page("Host");
        xHost.xChildren = {Button("Name", 0, 0)};
        if (!LoadPage(xHost))
            return false;
        GUISys::OpenMenuPage(Id("Host"), true, false);
        Frame();
        return true;
    }
};

TEST_F(GuiWidgets, NavigationMovesTheFocusAndSkipsUnavailableWidgets)
{
    ASSERT_TRUE(LoadPage(Stack()));
    GUISys::OpenMenuPage(Id("S"), true, false);
    Frame();
    // The first frame opens the page and the second gives the focus to its start-up widget.
    Frame();
    MP* pxPage = GUISys::FindMenuPageByID(Id("S"));
    EXPECT_EQ(pxPage->GetFocusedWidgetID(), Id("S/Top"));
    EXPECT_EQ(Widget("S/Top")->GetState(), WIDGET_FOCUSED);
    g_xSounds.clear();
    // Left has no exit from Top, so if it acted as well, a refused sound would join the one
    // expected below.
    Frame(GUIINPUT_DOWN | GUIINPUT_LEFT);
    Frame();
    EXPECT_EQ(pxPage->GetFocusedWidgetID(), Id("S/Middle")) << "only the first direction acts";
    EXPECT_EQ(Widget("S/Top")->GetState(), WIDGET_NORMAL);
    EXPECT_EQ(g_xSounds, (std::vector<u32>{GUIAUDIO_FOCUS_MOVED}));
    // Middle unavailable: Top's down exit skips it.
    Frame(GUIINPUT_UP);
    Frame();
    Widget("S/Middle")->SetSelectable(false);
    // The exits are followed through unavailable widgets: Top leads to Middle, which cannot be
    // selected, so Middle's own down exit is taken, to Bottom.
    EXPECT_EQ(Widget("S/Top")->GetNavExitID(NAV_EXIT_DOWN), Id("S/Bottom"));
    // A loop of unavailable widgets has no exit.
    Widget("S/Bottom")->SetSelectable(false);
    // Now Middle and Bottom lead to each other and neither can be selected. The search has to
    // notice the circle and give 0 instead of running on.
    Widget("S/Bottom")->SetNavExitID(NAV_EXIT_DOWN, Id("S/Middle"));
    Widget("S/Middle")->SetNavExitID(NAV_EXIT_DOWN, Id("S/Bottom"));
    EXPECT_EQ(Widget("S/Top")->GetNavExitID(NAV_EXIT_DOWN), 0u);
    // No exit: the refused sound, and the press's other buttons click.
    g_xSounds.clear();
    g_xToGame.clear();
    Frame(GUIINPUT_LEFT | GUIINPUT_ANY);
    EXPECT_EQ(g_xSounds.front(), GUIAUDIO_REFUSED);
    // An exit that comes round past the unavailable widgets to the widget
    // itself moves nothing: it keeps the focus.
    Frame();
    // The way down is now Top, Middle, Bottom, Top. The search ends at an available widget, but it
    // is the one it started from.
    Widget("S/Bottom")->SetNavExitID(NAV_EXIT_DOWN, Id("S/Top"));
    g_xSounds.clear();
    Frame(GUIINPUT_DOWN);
    Frame();
    EXPECT_EQ(pxPage->GetFocusedWidgetID(), Id("S/Top"));
    // Checked apart from the id, as a move onto itself could leave the widget rolled out while the
    // page still names it as focused.
    EXPECT_EQ(Widget("S/Top")->GetState(), WIDGET_FOCUSED);
    EXPECT_EQ(g_xSounds, (std::vector<u32>{GUIAUDIO_REFUSED}));
}

TEST_F(GuiWidgets, ButtonsFollowTheirHotLinksAndRunTheirCommands)
{
    Object xMain = Page("Main");
    Object xPlay = Button("Play", 0, 0);
    xPlay.uHotLink = IdOf("Next");
    // The flag 1 closes the button's own page once the link has been followed.
    xPlay.uButtonFlags = 1;
    xPlay.uFlags = 2 | 32 | 128;
    // The first number is the button the command answers to. A press of select matches 16 but not
    // 32, so "B other" is never run.
    xPlay.xCommands = {{16, "Test.A", "play"}, {32, "Test.B", "other"}};
    Object xQuit = Button("Quit", 0, 0);
    xQuit.uHotLink = 0;
    xQuit.uButtonFlags = 1;
    Object xLocal = Button("Local", 0, 0);
    // Names a widget and not a page, which makes the link a move of the focus within Main.
    xLocal.uHotLink = IdOf("Main/Quit");
    xMain.xChildren = {xPlay, xQuit, xLocal};
    xMain.uStartupWidget = IdOf("Main/Play");
    Object xNext = Page("Next");
    xNext.xChildren = {Button("Back", 0, 0)};
    ChunkFileWriter x;
    AddPage(x, xMain);
    AddPage(x, xNext);
    ASSERT_TRUE(Load(x));
    GUISys::OpenMenuPage(Id("Main"), true, false);
    Frames(2);
    g_xSounds.clear();
    Frame(GUIINPUT_SELECT | GUIINPUT_ANY);
    Frame();
    EXPECT_EQ(g_xRun, (std::vector<std::string>{"A play"})) << "the select command only";
    EXPECT_TRUE(GUISys::IsMenuPageHashActive(Id("Next")));
    EXPECT_EQ(GUISys::GetFocusedMenuByID(), Id("Next"));
    EXPECT_FALSE(GUISys::IsMenuPageHashActive(Id("Main"))) << "close flag";
    // The back link is recorded even though Main closes in the same click, so that Next can open
    // it again.
    EXPECT_EQ(GUISys::FindMenuPageByID(Id("Next"))->GetBackMenuHash(true), Id("Main"));
    EXPECT_EQ(g_xSounds, (std::vector<u32>{GUIAUDIO_ACCEPT})) << "the link's sound, not the commands'";
    ASSERT_FALSE(g_xToGame.empty());
    EXPECT_EQ(g_xToGame.back().uType, static_cast<u32>(GUIMSG_CLICKED));
    EXPECT_EQ(g_xToGame.back().uSenderType, 2001u);

    // A hot link to a widget of its own page moves the focus only.
    GUISys::OpenMenuPage(Id("Main"), true, false);
    Frames(2);
    auto* pxLocal = static_cast<Orvan_GUIMenu_Widget_Button*>(Widget("Main/Local"));
    // Called directly because Play, not Local, has the focus after opening.
    pxLocal->DoClickActions(GUIINPUT_SELECT);
    Frames(2);
    EXPECT_TRUE(GUISys::IsMenuPageHashActive(Id("Main")));
    EXPECT_EQ(GUISys::FindMenuPageByID(Id("Main"))->GetFocusedWidgetID(), Id("Main/Quit"));
    // No hot link with the close flag: the page closes, by pointer too.
    static_cast<Orvan_GUIMenu_Widget_Button*>(Widget("Main/Quit"))->DoClickActions(GUIINPUT_POINTER_PRESS);
    // No frame is run: the page stops being active as soon as it is told to close. The pointer
    // press takes the same path as select.
    EXPECT_FALSE(GUISys::IsMenuPageHashActive(Id("Main")));
}

// As the keyboard's Cancel does: a button whose first command destroys its
// own page runs the rest of its commands and closes, its page gone only once
// the menus' frame is over.
TEST_F(GuiWidgets, AButtonWhoseCommandDestroysItsPageFinishesItsClick)
{
    // Returns whether one page was destroyed, which becomes the command's success. It captures
    // nothing and therefore names the page through the free function IdOf.
    Orvan_CommandConsole::AddCmd(
        u"Test.DestroyBox",
        [](const char*, bool, bool) { return GUISys::DestroyMenuPage(IdOf("Box"), true) == 1; },
        Orvan_CommandConsole::REMOVE_AT_SHUTDOWN, 0);
    Object xBox = Page("Box");
    Object xOk = Button("Ok", 0, 0);
    xOk.uButtonFlags = 1;
    // The order is the point: the destroying command comes first, so the button and its command
    // list must still be alive for the second.
    xOk.xCommands = {{16, "Test.DestroyBox", ""}, {16, "Test.A", "after"}};
    xBox.xChildren = {xOk};
    xBox.uStartupWidget = IdOf("Box/Ok");
    ASSERT_TRUE(LoadPage(xBox));
    GUISys::OpenMenuPage(Id("Box"), true, false);
    Frames(2);
    Frame(GUIINPUT_SELECT | GUIINPUT_ANY);
    Frame();
    // Shows that the click went on after the page was destroyed; the next check shows that the
    // page was gone once the frames had passed.
    EXPECT_EQ(g_xRun, (std::vector<std::string>{"A after"}));
    EXPECT_FALSE(GUISys::DoesMenuPageExist(Id("Box")));
    EXPECT_EQ(GUISys::GetFocusedMenuByID(), 0u);
}

TEST_F(GuiWidgets, AppearDelayAndAutomaticPress)
{
    Object xPage = Page("P");
    xPage.uStartupWidget = IdOf("P/First");
    Object xLate = Button("Late", 0, 0);
    xLate.fAppearDelay = 2.0f;
    Object xAuto = Button("Auto", 0, 0);
    // The flag 2 makes the button press itself once its page is open, without having the focus.
    xAuto.uButtonFlags = 2;
    xAuto.xCommands = {{16, "Test.A", "auto"}};
    xPage.xChildren = {Button("First", 0, 0), xLate, xAuto};
    ASSERT_TRUE(LoadPage(xPage));
    // Three frames make 1.5 s, less than the delay of 2 s; four more make 3.5 s, well past it.
    Orvan_Timers::s_fFrameTime = 0.5f;
    GUISys::OpenMenuPage(Id("P"), true, false);
    Frames(3);
    EXPECT_TRUE(Find("P/Late")->IsHidden());
    // A widget still waiting to appear is also unavailable, so navigation cannot land on it while
    // it is not drawn.
    EXPECT_FALSE(Widget("P/Late")->IsAvailable());
    Frames(4);
    EXPECT_FALSE(Find("P/Late")->IsHidden()) << "after 2 s open";
    // Seven frames have passed with the page open, and a press repeated each frame would have left
    // more than one entry.
    EXPECT_EQ(g_xRun, (std::vector<std::string>{"A auto"})) << "pressed once";
}

TEST_F(GuiWidgets, CheckBoxesToggleReportAndWriteTheirVariable)
{
    // The console variable keeps the address of this bool, so it must not be an ordinary local.
    static bool s_bSound = false;
    Orvan_CommandConsole::AddVar(u"Test.Sound", &s_bSound, Orvan_CommandConsole::REMOVE_AT_SHUTDOWN, 0);
    s_bSound = true;
    Object xPage = Page("P");
    Object xPlain = CheckBox("Plain", "Test.Sound");
    Object xTick = Image("Tick", 0, 0, 4, 4);
    // Ties the image to the box's value: it is drawn while the value is 1, that is, while the box
    // is ticked.
    xTick.xDisplayConditions = {{1, 1}};
    xPlain.xChildren = {xTick};
    // The last argument makes the second box directional, so that it answers to left and not to
    // select. It has no variable to write.
    xPage.xChildren = {xPlain, CheckBox("Dir", "", 1)};
    xPage.uStartupWidget = IdOf("P/Plain");
    ASSERT_TRUE(LoadPage(xPage));
    GUISys::OpenMenuPage(Id("P"), true, false);
    Frames(2);
    auto* pxPlain = static_cast<Orvan_GUIMenu_Widget_CheckBox*>(Widget("P/Plain"));
    EXPECT_TRUE(pxPlain->IsTicked()) << "read from the variable";
    ASSERT_FALSE(g_xToGame.empty());
    // On opening, the box also asks the game for its value, although it has already read its
    // variable.
    EXPECT_EQ(g_xToGame[0].uType, static_cast<u32>(GUIMSG_DATA_REQUEST));
    // Select with this console's "any button" bit does not flip, but reports.
    g_xToGame.clear();
    Frame(GUIINPUT_SELECT | GUIINPUT_ANY);
    Frame();
    EXPECT_TRUE(pxPlain->IsTicked());
    ASSERT_EQ(g_xToGame.size(), 1u);
    // The reported value is the unchanged state, 1 for ticked.
    EXPECT_EQ(g_xToGame[0].uValue, 1u);
    // Select alone flips and writes.
    Orvan_GUIMenu_MessagePump::PostMessage(pxPlain->GetID(), pxPlain->GetID(), GUIMSG_CLICKED, 2002, GUIINPUT_SELECT);
    Frame();
    EXPECT_FALSE(pxPlain->IsTicked());
    EXPECT_FALSE(s_bSound);
    // The game answers only as a check box.
    Orvan_GUIMenu_MessagePump::PostMessage(pxPlain->GetID(), 0xFFFFFFFF, GUIMSG_DATA_CHANGE, 2001, 1);
    Frame();
    // The sender type 2001 is a button's, so the answer is ignored; the same message with the
    // check box type 2002 is taken below.
    EXPECT_FALSE(pxPlain->IsTicked());
    Orvan_GUIMenu_MessagePump::PostMessage(pxPlain->GetID(), 0xFFFFFFFF, GUIMSG_DATA_CHANGE, 2002, 1);
    Frame();
    EXPECT_TRUE(pxPlain->IsTicked());
    // A change that comes from the game is written to the variable just as a click is, so the two
    // cannot drift apart.
    EXPECT_TRUE(s_bSound);
    // The tick image shows only while ticked.
    GuiTest::g_xQuads.clear();
    // Renders this box alone, so the quads counted are its own. The count is saved because the
    // recorder is cleared before the second render.
    pxPlain->Render(PAGE_OPEN);
    const size_t uTicked = GuiTest::g_xQuads.size();
    Orvan_GUIMenu_MessagePump::PostMessage(pxPlain->GetID(), 0xFFFFFFFF, GUIMSG_DATA_CHANGE, 2002, 0);
    Frame();
    GuiTest::g_xQuads.clear();
    pxPlain->Render(PAGE_OPEN);
    EXPECT_EQ(uTicked, 1u);
    EXPECT_TRUE(GuiTest::g_xQuads.empty());
    // Directional: left toggles, select does nothing.
    auto* pxDir = static_cast<Orvan_GUIMenu_Widget_CheckBox*>(Widget("P/Dir"));
    Orvan_GUIMenu_Input xInput;
    xInput.uButtons = GUIINPUT_SELECT;
    pxDir->ProcessInputActivity(xInput);
    EXPECT_FALSE(pxDir->IsTicked());
    xInput.uButtons = GUIINPUT_LEFT;
    // The return value names the buttons the widget used up, which keeps left from also moving the
    // focus.
    EXPECT_EQ(pxDir->ProcessInputActivity(xInput), GUIINPUT_LEFT);
    EXPECT_TRUE(pxDir->IsTicked());
}

TEST_F(GuiWidgets, ImagesDrawTheirQuadWithModifiersByState)
{
    Object xPage = Page("P");
    Object xPlain = Image("Plain", 10, 20, 100, 50);
    // Takes out the red channel, so white becomes 0xFF00FFFF, with alpha in the top byte followed
    // by red, green and blue.
    xPlain.afColour[0] = 0.0f;
    Object xButton = Button("B", 0, 0);
    Object xGlow = Image("Glow", 0, 0, 10, 10);
    // The first number is the widget state a modifier acts in: 2 for Normal and 32 for Focused.
    // The move by 5 and 6 and the alpha of 0.5 therefore never act together.
    xGlow.xModifiers = {Vector3Modifier(2, 1, 5, 6, 0), FloatModifier(32, 15, 0.5f)};
    Object xWrong = Image("Wrong", 0, 0, 10, 10);
    xWrong.xModifiers = {FloatModifier(2, 1, 3.0f)}; // a position held as a float
    xButton.xChildren = {xGlow, xWrong};
    xPage.xChildren = {xPlain, xButton};
    ASSERT_TRUE(LoadPage(xPage));
    GUISys::OpenMenuPage(Id("P"), true, false);
    Frames(2);
    ASSERT_EQ(Widget("P/B")->GetState(), WIDGET_FOCUSED);
    GuiTest::g_xQuads.clear();
    GUISys::Render();
    // One quad per image, in the order of the children: Plain, Glow, Wrong. The button draws none
    // of its own.
    ASSERT_EQ(GuiTest::g_xQuads.size(), 3u);
    const Orvan_GUIMenu_QuadDraw& xQuad = GuiTest::g_xQuads[0];
    // Quads are moved by half a pixel up and to the left, so 10 becomes 9.5 and 20 becomes 19.5.
    // Width and height are unchanged.
    EXPECT_FLOAT_EQ(xQuad.fX, 9.5f);
    EXPECT_FLOAT_EQ(xQuad.fY, 19.5f);
    EXPECT_FLOAT_EQ(xQuad.fWidth, 100.0f);
    EXPECT_FLOAT_EQ(xQuad.fHeight, 50.0f);
    EXPECT_EQ(xQuad.uColour, 0xFF00FFFFu);
    // Focused: the glow's alpha modifier acts, its Normal move does not.
    EXPECT_FLOAT_EQ(GuiTest::g_xQuads[1].fX, -0.5f);
    // Half of full alpha is 0.5 * 255 = 127.5, which rounds up to 0x80.
    EXPECT_EQ(GuiTest::g_xQuads[1].uColour >> 24, 0x80u);
    // Normal: the move acts; a position held as a float is skipped.
    Orvan_GUIMenu_MessagePump::PostMessage(Id("P/B"), 0, GUIMSG_ROLL_OUT, 0, 0);
    Frames(2);
    ASSERT_EQ(Widget("P/B")->GetState(), WIDGET_NORMAL);
    GuiTest::g_xQuads.clear();
    GUISys::Render();
    ASSERT_EQ(GuiTest::g_xQuads.size(), 3u);
    // The move of 5 less the half pixel gives 4.5.
    EXPECT_FLOAT_EQ(GuiTest::g_xQuads[1].fX, 4.5f);
    EXPECT_FLOAT_EQ(GuiTest::g_xQuads[1].fY, 5.5f);
    // Out of the focus the alpha modifier no longer acts, and the image is opaque again.
    EXPECT_EQ(GuiTest::g_xQuads[1].uColour >> 24, 0xFFu);
    // Wrong stays at 0 - 0.5: its modifier is meant for this state too but holds the wrong kind of
    // value.
    EXPECT_FLOAT_EQ(GuiTest::g_xQuads[2].fX, -0.5f);
}

TEST_F(GuiWidgets, TextScrollsWhenTooWide)
{
    Object xPage = Page("P");
    // Forty characters of 8 pixels are 320 wide, more than the 200 of the rectangle, and that is
    // what starts the scrolling.
    Object xText = Text("T", u"0123456789012345678901234567890123456789", 0, 0, 200, 20);
    xText.fScrollSpeed = 50.0f;
    xText.uTextFlags = 0;
    Object xShort = Text("Short", u"ok", 0, 30, 200, 20);
    xShort.uTextFlags = 0x80;
    xPage.xChildren = {xText, xShort};
    ASSERT_TRUE(LoadPage(xPage));
    GUISys::OpenMenuPage(Id("P"), true, false);
    Frame();
    // Set only after the opening frame, so that one render moves the text by exactly 50 pixels.
    // The scroll advances in the render, not in the frame.
    Orvan_Timers::s_fFrameTime = 1.0f;
    GuiTest::g_xTexts.clear();
    GUISys::Render();
    // 40 characters of 8 pixels: three prints, one second at 50 px/s.
    ASSERT_EQ(GuiTest::g_xTexts.size(), 4u);
    EXPECT_FLOAT_EQ(GuiTest::g_xTexts[0].fXOffset, -50.0f);
    EXPECT_FLOAT_EQ(GuiTest::g_xTexts[1].fXOffset, -50.0f + 320.0f);
    EXPECT_EQ(GuiTest::Narrow(GuiTest::g_xTexts[1].pszText), "  ---  ");
    // The gap text is 7 characters, or 56 pixels, wide. The text repeats after 320 + 56 = 376
    // pixels.
    EXPECT_FLOAT_EQ(GuiTest::g_xTexts[2].fXOffset, -50.0f + 320.0f + 56.0f);
    EXPECT_EQ(GuiTest::g_xTexts[3].uFlags, 0x180u) << "a fitting text prints once from the top left";
    // Together with the render above this makes eight steps of 50, or 400 pixels, which wraps once
    // at 376 and leaves 24.
    for (int i = 0; i < 7; ++i)
        GUISys::Render();
    auto* pxText = static_cast<Orvan_GUIMenu_Element_Text*>(Find("P/T"));
    EXPECT_FLOAT_EQ(pxText->GetScrollPosition(), 400.0f - 376.0f) << "wraps at text and gap";
    // A text that fits has nothing to scroll, so the old position of 24 must not remain as an
    // offset.
    pxText->SetText(u"fits");
    GUISys::Render();
    EXPECT_FLOAT_EQ(pxText->GetScrollPosition(), 0.0f);
}

TEST_F(GuiWidgets, TextIsLaidOutInItsRectangle)
{
    // Glyphs of 8 pixels: "AB" centred in a rectangle from x 100 to 300
    // runs from 192 to 208; a long text wraps at the rectangle's width, its
    // lines starting at the left edge; nothing is drawn below the bottom.
    Object xPage = Page("P");
    Object xCentred = Text("Centred", u"AB", 100, 40, 200, 20);
    // These flags centre the text: the middle of the rectangle is at 200 and the text is 16 wide,
    // so it starts at 200 - 8.
    xCentred.uTextFlags = 0x80 | 0x4;
    // Forty pixels hold five characters, so each group of four letters gets a line to itself.
    Object xWrapped = Text("Wrapped", u"aaaa bbbb cccc", 300, 100, 40, 200);
    // Two letters fill a line here, and the rectangle is lower than one line of 16. The first line
    // is drawn all the same, since it starts inside.
    Object xClipped = Text("Clipped", u"cc dd", 500, 200, 16, 10);
    xPage.xChildren = {xCentred, xWrapped, xClipped};
    ASSERT_TRUE(LoadPage(xPage));
    GUISys::OpenMenuPage(Id("P"), true, false);
    Frame();
    struct Glyph
    {
        float fLeft, fTop;
    };
    // Static because the observer is a plain function pointer and cannot capture a local.
    static std::vector<Glyph> s_xGlyphs;
    s_xGlyphs.clear();
    Orvan_Overlay_Quad::s_pfnRenderObserver = [](const Orvan_Overlay_Quad& q) { s_xGlyphs.push_back({q.m_afX[0], q.m_afY[0]}); };
    GUISys::Render();
    // Taken away at once, so that later renders do not go on filling the list.
    Orvan_Overlay_Quad::s_pfnRenderObserver = nullptr;
    std::vector<Glyph> xCentredGlyphs, xWrappedGlyphs, xClippedGlyphs;
    // Sorts the glyphs by their top edge, as the three texts lie apart: 40 for the first, 100 to
    // 132 for the second, 200 for the third.
    for (const Glyph& g : s_xGlyphs)
        (g.fTop < 60.0f ? xCentredGlyphs : g.fTop < 190.0f ? xWrappedGlyphs : xClippedGlyphs).push_back(g);
    ASSERT_EQ(xCentredGlyphs.size(), 2u);
    EXPECT_FLOAT_EQ(xCentredGlyphs[0].fLeft, 192.0f);
    EXPECT_FLOAT_EQ(xCentredGlyphs[1].fLeft, 200.0f);
    EXPECT_FLOAT_EQ(xCentredGlyphs[0].fTop, 40.0f);
    // Twelve letters at least; the bound stays open in case the spaces are drawn as glyphs too.
    ASSERT_GE(xWrappedGlyphs.size(), 12u);
    for (const Glyph& g : xWrappedGlyphs)
    {
        EXPECT_GE(g.fLeft, 300.0f);
        EXPECT_LT(g.fLeft, 340.0f);
    }
    // The last glyph sits two line heights of 16 below the first line, at 132.
    EXPECT_FLOAT_EQ(xWrappedGlyphs.back().fTop, 100.0f + 2 * 16.0f) << "three lines";
    ASSERT_EQ(xClippedGlyphs.size(), 2u) << "the second line lies below the rectangle";
    EXPECT_FLOAT_EQ(xClippedGlyphs[0].fTop, 200.0f);
}

TEST_F(GuiWidgets, TheOnScreenKeyboardTypesIntoTheCallersBuffer)
{
    using OSK = Orvan_GUIMenu_OnScreenKeyboard;
    ASSERT_TRUE(KeyboardAndHost());

    // Room for the eight characters the entry allows plus the terminating zero, as the result is
    // written back here.
    Orvan_WChar awcName[9] = u"  ab";
    GUISys::StartTextInput(Id("Host/Name"), awcName, 8, nullptr);
    EXPECT_TRUE(GUISys::IsMenuPageHashActive(OSK::PAGE_ID));
    EXPECT_EQ(GUISys::GetFocusedMenuByID(), OSK::PAGE_ID);
    EXPECT_EQ(GuiTest::Narrow(OSK::GetText()), "ab") << "leading spaces go";
    auto Click = [](const char16_t* pszLine) { Orvan_CommandConsole::Execute(pszLine, nullptr, nullptr); };
    Orvan_Timers::s_uFrameNumber += 3;
    Click(u"Menu.OSK.ButtonClick cC");
    EXPECT_EQ(GuiTest::Narrow(OSK::GetText()), "ab") << "too soon after the start";
    // Six frames after the start the key works. The click refused after three did not start the
    // wait again.
    Orvan_Timers::s_uFrameNumber += 3;
    Click(u"Menu.OSK.ButtonClick cC");
    Orvan_Timers::s_uFrameNumber += 6;
    // The key "dD" then types its second form, a capital, where "cC" gave a small letter before.
    Click(u"Menu.OSK.ToggleCase");
    Orvan_Timers::s_uFrameNumber += 6;
    Click(u"Menu.OSK.ButtonClick dD");
    Orvan_Timers::s_uFrameNumber += 6;
    Click(u"Menu.OSK.ButtonClick SPACE");
    EXPECT_EQ(GuiTest::Narrow(OSK::GetText()), "abcD ");
    auto* pxShown = static_cast<Orvan_GUIMenu_Element_Text*>(GUISys::FindRootObjectByID(OSK::TEXT_ELEMENT_ID));
    // The page's element shows the same text as the keyboard holds, the trailing space included.
    EXPECT_EQ(GuiTest::Narrow(pxShown->GetText()), "abcD ");
    // Five characters are there already, so three of these six clicks fill the limit of eight and
    // the others are dropped.
    for (int i = 0; i < 6; ++i)
    {
        Orvan_Timers::s_uFrameNumber += 6;
        Click(u"Menu.OSK.ButtonClick e");
    }
    EXPECT_EQ(GuiTest::Narrow(OSK::GetText()), "abcD eee") << "eight at most";
    Orvan_Timers::s_uFrameNumber += 6;
    Click(u"Menu.OSK.DeleteChar");
    Orvan_Timers::s_uFrameNumber += 6;
    Click(u"Menu.OSK.ButtonClick END");
    // The copy to the caller's buffer, the unloading of the keyboard's page and the return of the
    // focus are checked once this frame has run.
    Frame();
    EXPECT_EQ(GUISys::s_uTextInputID, 0u);
    // The entry replaces the buffer as a whole: the leading spaces are gone, and one e of the
    // three was deleted.
    EXPECT_EQ(GuiTest::Narrow(awcName), "abcD ee");
    EXPECT_FALSE(GUISys::DoesMenuPageExist(OSK::PAGE_ID)) << "unloaded";
    EXPECT_EQ(GUISys::GetFocusedMenuByID(), Id("Host"));
    bool bKnown = true;
    // The keyboard's commands exist only during an entry, so the line fails once the keyboard has
    // ended.
    EXPECT_FALSE(Orvan_CommandConsole::Execute(u"Menu.OSK.ToggleCase", &bKnown, nullptr)) << "removed";
}

TEST_F(GuiWidgets, TheKeyboardsEndWithoutTextIsRefusedAndSaidUntilACharacterIsTyped)
{
    using OSK = Orvan_GUIMenu_OnScreenKeyboard;
    ASSERT_TRUE(KeyboardAndHost());

    Orvan_WChar awcName[9] = u"";
    GUISys::StartTextInput(Id("Host/Name"), awcName, 8, nullptr);
    // Unlike a bare console call, this also moves the clock past the key delay and runs a frame,
    // so each check sees the settled state.
    const auto Click = [this](const char16_t* pszLine) {
        Orvan_Timers::s_uFrameNumber += 6;
        Orvan_CommandConsole::Execute(pszLine, nullptr, nullptr);
        Frame();
    };
    EXPECT_FALSE(OSK::s_bEndRefused);
    Click(u"Menu.OSK.ButtonClick SPACE");
    Click(u"Menu.OSK.ButtonClick END");
    // The flag stays set until a character is typed, so the page can go on telling the player why
    // END did nothing.
    EXPECT_TRUE(OSK::s_bEndRefused) << "a space alone is no text";
    EXPECT_NE(GUISys::s_uTextInputID, 0u) << "the entry goes on";
    EXPECT_TRUE(GUISys::IsMenuPageHashActive(OSK::PAGE_ID));
    Click(u"Menu.OSK.ButtonClick a");
    EXPECT_FALSE(OSK::s_bEndRefused);
    Click(u"Menu.OSK.ButtonClick END");
    EXPECT_EQ(GUISys::s_uTextInputID, 0u);
    // The space typed first is not part of the result, as leading spaces are dropped.
    EXPECT_EQ(GuiTest::Narrow(awcName), "a");
}

TEST_F(GuiWidgets, WithoutItsPageTheKeyboardEndsCancelledAndTheHostKeepsTheKeys)
{
    using OSK = Orvan_GUIMenu_OnScreenKeyboard;
    // The same host that KeyboardAndHost builds, but without a keyboard file on the disc.
    Object xHost = Page("Host");
    xHost.xChildren = {Button("Name", 0, 0)};
    ASSERT_TRUE(LoadPage(xHost));
    GUISys::OpenMenuPage(Id("Host"), true, false);
    Frame();
    // No GUIMenu/OSK.guiBE on this disc.
    Orvan_WChar awcName[9] = u"ab";
    GUISys::StartTextInput(Id("Host/Name"), awcName, 8, nullptr);
    // The failure shows at once, inside the start call. The entry's id, however, is cleared only
    // by the frame that follows.
    EXPECT_FALSE(OSK::IsRunning());
    EXPECT_EQ(OSK::GetExitType(), u32(OSK::EXIT_CANCELLED));
    Frame();
    EXPECT_EQ(GUISys::s_uTextInputID, 0u) << "the entry ended";
    // A cancelled entry leaves the caller's buffer as it was.
    EXPECT_EQ(GuiTest::Narrow(awcName), "ab");
    EXPECT_EQ(GUISys::GetFocusedMenuByID(), Id("Host"));
    bool bKnown = true;
    EXPECT_FALSE(Orvan_CommandConsole::Execute(u"Menu.OSK.ToggleCase", &bKnown, nullptr)) << "none registered";
}

// A link, GUIMenu.OpenPage or GUIMenu.ChangePage to a page that is not
// loaded: the page the player is on keeps the focus, and the game is told
// which page could not be had.
TEST_F(GuiWidgets, AMoveToAPageNotLoadedKeepsThePageAndIsReported)
{
    // Collects the ids passed to the callback, which captures nothing; cleared first because it
    // outlives the test body.
    static std::vector<u32> s_auReported;
    s_auReported.clear();
    GUISys::RegisterPageNotLoadedCallback([](u32 uID) { s_auReported.push_back(uID); });
    Object xMain = Page("Main");
    Object xGo = Button("Go", 0, 0);
    xGo.uHotLink = IdOf("Gone");
    // The close flag would shut Main after a link that worked. Here the target cannot be opened,
    // so closing would leave the player without a page.
    xGo.uButtonFlags = 1;
    xMain.xChildren = {xGo};
    xMain.uStartupWidget = IdOf("Main/Go");
    ASSERT_TRUE(LoadPage(xMain));
    GUISys::OpenMenuPage(Id("Main"), true, false);
    Frames(2);
    Frame(GUIINPUT_SELECT | GUIINPUT_ANY);
    Frame();
    EXPECT_EQ(GUISys::GetFocusedMenuByID(), Id("Main"));
    EXPECT_TRUE(GUISys::IsMenuPageHashActive(Id("Main"))) << "a closing link closes nothing then";
    Orvan_CommandConsole::Execute(u"GUIMenu.ChangePage Gone", nullptr, nullptr);
    Orvan_CommandConsole::Execute(u"GUIMenu.OpenPage Gone", nullptr, nullptr);
    Frame();
    EXPECT_EQ(GUISys::GetFocusedMenuByID(), Id("Main"));
    EXPECT_TRUE(GUISys::IsMenuPageHashActive(Id("Main")));
    // One entry for each attempt: the click, ChangePage and OpenPage. Repeating the same id does
    // not silence the report.
    EXPECT_EQ(s_auReported, (std::vector<u32>{Id("Gone"), Id("Gone"), Id("Gone")}));
    GUISys::RegisterPageNotLoadedCallback(nullptr);
}

TEST_F(GuiWidgets, ProgressBarsFillTheirOverlaysFromDataMessages)
{
    Object xPage = Page("P");
    // The bar runs from 0 to 100, and the 10 is the step by which messages raise or lower it.
    Object xBar = ProgressBar("Bar", 0.0f, 100.0f, 10.0f);
    xBar.afPosition[0] = 100.0f;
    Object xFill = Image("Fill", 10, 20, 200, 40);
    // The texture's right edge is at 2, so a quarter of the bar must crop it to 0.5 and not to
    // 0.25.
    xFill.afUV[2] = 2.0f;
    Object xSquash = Image("Squash", 0, 0, 100, 100);
    Object xHalf = Image("Half", 0, 0, 1, 1);
    // Drawn from the value 50 on, so it is absent at 25 and appears at 60.
    xHalf.xDisplayConditions = {{50, 3}};
    xBar.xChildren = {xFill, xSquash, xHalf};
    xBar.auOverlays[0][0] = IdOf("P/Bar/Fill");
    xBar.auOverlays[0][1] = PROGRESS_AXIS_RIGHT;
    // Set, this crops the texture along with the quad; left at 0, as for Squash, the whole texture
    // is squeezed into the smaller quad.
    xBar.auOverlays[0][2] = 1;
    xBar.auOverlays[1][0] = IdOf("P/Bar/Squash");
    xBar.auOverlays[1][1] = PROGRESS_AXIS_UP;
    // No child has this id, so the overlay finds no image. The bar must carry on with the other
    // two.
    xBar.auOverlays[2][0] = IdOf("P/Bar/Nothing");
    xBar.uFlags = 2 | 128;
    xPage.xChildren = {xBar};
    ASSERT_TRUE(LoadPage(xPage));
    GUISys::OpenMenuPage(Id("P"), false, false);
    Frame();
    ASSERT_FALSE(g_xToGame.empty());
    EXPECT_EQ(g_xToGame.back().uType, static_cast<u32>(GUIMSG_DATA_REQUEST));
    const u32 uBar = Id("P/Bar");
    // The sub-command goes in the upper half of the type: 1 sets the value in hundredths, 2 asks
    // for it, and 3 and 4 step it up and down.
    auto Send = [&](u32 uSub, u32 uValue) {
        Orvan_GUIMenu_MessagePump::PostMessage(uBar, 77, GUIMSG_DATA_CHANGE | (uSub << 16), 2008, uValue);
        Frame();
    };
    Send(1, 2500);
    auto* pxBar = static_cast<Orvan_GUIMenu_Widget_ProgressBar*>(Widget("P/Bar"));
    // 2500 hundredths are 25, a quarter of the range from 0 to 100.
    EXPECT_FLOAT_EQ(pxBar->GetFraction(), 0.25f);
    // Would be 200, above the maximum. It is ignored, not clamped, so the bar keeps its 25.
    Send(1, 20000); // outside the range
    EXPECT_FLOAT_EQ(pxBar->GetFraction(), 0.25f);
    Send(3, 0);
    // One step up: 25 + 10.
    EXPECT_FLOAT_EQ(pxBar->GetValue(), 35.0f);
    Send(4, 0);
    Send(4, 0);
    // Two steps down: 35 - 20.
    EXPECT_FLOAT_EQ(pxBar->GetValue(), 15.0f);
    Send(1, 2500);
    // Cropped rightwards: the left quarter of the texture in the left quarter.
    GuiTest::g_xQuads.clear();
    GUISys::Render();
    ASSERT_EQ(GuiTest::g_xQuads.size(), 2u) << "the half image hides below 50";
    const Orvan_GUIMenu_QuadDraw& xFillQuad = GuiTest::g_xQuads[0];
    EXPECT_FLOAT_EQ(xFillQuad.fX, 100.0f + 10.0f - 0.5f);
    // A quarter of the image's width of 200. The left edge stays where it was, at the bar's 100
    // plus the image's 10.
    EXPECT_FLOAT_EQ(xFillQuad.fWidth, 50.0f);
    EXPECT_FLOAT_EQ(xFillQuad.xUV1.u, 0.5f);
    // Squashed upwards: the lower edge stays, the whole texture is used.
    const Orvan_GUIMenu_QuadDraw& xSquashQuad = GuiTest::g_xQuads[1];
    // The half pixel is added back before comparing. The lower edge stays at 100 while the height
    // shrinks to a quarter.
    EXPECT_FLOAT_EQ(xSquashQuad.fY + 0.5f + xSquashQuad.fHeight, 100.0f);
    EXPECT_FLOAT_EQ(xSquashQuad.fHeight, 25.0f);
    EXPECT_FLOAT_EQ(xSquashQuad.xUV0.v, 0.0f);
    Send(1, 6000);
    GuiTest::g_xQuads.clear();
    GUISys::Render();
    // The value 60 passes the display condition of Half, which adds the third quad.
    EXPECT_EQ(GuiTest::g_xQuads.size(), 3u);
    // Query and close report the value.
    g_xToGame.clear();
    Orvan_GUIMenu_MessagePump::PostMessage(uBar, 0xFFFFFFFF, GUIMSG_DATA_CHANGE | (2u << 16), 2008, 0);
    Frame();
    ASSERT_EQ(g_xToGame.size(), 1u);
    // A query answers in hundredths, the same scale in which the value was set, so 60 comes back
    // as 6000.
    EXPECT_EQ(g_xToGame[0].uValue, 6000u);
    GUISys::CloseMenuPage(Id("P"));
    // Closing queues the report, which reaches the game in this frame.
    Frame();
    ASSERT_EQ(g_xToGame.size(), 2u);
    EXPECT_EQ(g_xToGame[1].uValue, 60u) << "the fraction in hundredths";
}

TEST_F(GuiWidgets, StatusTextsFollowTheirVariable)
{
    // The console variable refers to this int by address, so the loop below can change it
    // directly.
    static int s_iLives = 0;
    Orvan_CommandConsole::AddVar(u"Test.Lives", &s_iLives, -100, 100, Orvan_CommandConsole::REMOVE_AT_SHUTDOWN, 0);
    ChunkFileWriter x;
    LocalisedTextWriter_AddPage(x, 1, Orvan_GUIMenu_Element_Text::MENU_TEXT_PAGE, {{1, u"none"}, {2, u"some"}});
    Object xPage = Page("P");
    Object xStatus = StatusText("S", "Test.Lives", 0, 0, 100, 20);
    // The two entries pick a text and a colour by the value: 0 shows the red "none", 5 the green
    // "some", and -3 matches neither.
    xStatus.xStatusEntries = {{1, 0, Orvan_GUIMenu_Element_Text::MENU_TEXT_PAGE, 1, {1, 0, 0, 1}},
                              {2, 0, Orvan_GUIMenu_Element_Text::MENU_TEXT_PAGE, 2, {0, 1, 0, 1}}};
    Object xOld = StatusText("Old", "Test.Lives", 0, 0, 100, 20);
    xOld.uVersion = 0;
    // A version 0 record with a single entry and no text page given. The checks find its text 2 in
    // the menu text page, whatever the value is.
    xOld.xStatusEntries = {{0, 0, 0, 2, {0, 0, 1, 1}}};
    xPage.xChildren = {xStatus, xOld};
    AddPage(x, xPage);
    ASSERT_TRUE(Load(x));
    GUISys::OpenMenuPage(Id("P"), false, false);
    struct Case
    {
        int iLives;
        const char* pszShown; // by S, then by Old
        u32 uColour;
    };
    // A null text means that S draws nothing, which leaves Old's as the only text of the render.
    const Case axCases[] = {{0, "none", 0xFFFF0000u}, {5, "some", 0xFF00FF00u}, {-3, nullptr, 0}};
    for (const Case& c : axCases)
    {
        s_iLives = c.iLives;
        // The status text picks its entry in the frame, so the new value has to be set before it.
        Frame();
        GuiTest::g_xTexts.clear();
        GUISys::Render();
        ASSERT_EQ(GuiTest::g_xTexts.size(), c.pszShown ? 2u : 1u) << c.iLives;
        if (c.pszShown)
        {
            EXPECT_EQ(GuiTest::Narrow(GuiTest::g_xTexts[0].pszText), c.pszShown);
            // The entry's colour {1, 0, 0, 1} becomes 0xFFFF0000 for the first case, alpha in the
            // top byte.
            EXPECT_EQ(GuiTest::g_xTexts[0].uColour, c.uColour);
            EXPECT_EQ(GuiTest::g_xTexts[0].uFlags, 0x180u) << "wraps without an offset";
        }
        EXPECT_EQ(GuiTest::Narrow(GuiTest::g_xTexts.back().pszText), "some") << "a default entry from the menu page";
    }
}
