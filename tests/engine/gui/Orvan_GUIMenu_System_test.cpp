/*
 * Drives the menu system from page records built in memory: each test writes its pages into a
 * chunk file, loads it through the fixture, opens, closes or destroys pages, and steps frames to
 * let messages, animations and state changes take effect. Results are read from the system's
 * static state, from the messages and sounds the test support records, and from console output.
 * That state is shared by the steps of a test, so the order of calls within one matters: a back
 * link, for example, is taken from whichever page has the focus at the moment of opening.
 */
#include "engine/gui/Orvan_GUIMenu_Animator.h"
#include "engine/input/Orvan_ControlManager.h"
#include "tests/engine/gui/GuiTestSupport.h"

#include <functional>
#include <vector>

namespace
{
using namespace GuiChunkWriter;
using GUISys = Orvan_GUIMenu_System;
using MP = Orvan_GUIMenu_Menu_Page;

// The single child gives each page a widget to focus, with the path "<page>/Go". Tests that pass 6
// instead of 7 drop the lowest bit, and such a page is passed over when going back.
Object MenuPage(const std::string& xName, u32 uFlags = 7)
{
    Object x = Page(xName);
    x.uPageFlags = uFlags;
    Object xButton = Button("Go", 0, 0);
    x.xChildren = {xButton};
    return x;
}

// Walks the linked stack and counts its entries. The tests compare against a depth taken before
// the first open, so entries already on the stack do not matter.
u32 OverrideDepth()
{
    u32 n = 0;
    for (auto* px = Orvan_ControlManager::s_xOverrideControlMapStack.GetHead(); px; px = px->pxNext)
        ++n;
    return n;
}
} // namespace

using GuiSystem = GuiTestBase;

TEST_F(GuiSystem, OpeningFocusingAndClosingPages)
{
    ChunkFileWriter x;
    AddPage(x, MenuPage("A"));
    AddPage(x, MenuPage("B", 7 | MP::PAGE_FLAG_PAUSES));
    AddPage(x, MenuPage("Data", MP::PAGE_FLAG_DATA));
    ASSERT_TRUE(Load(x));
    const u32 uA = Id("A"), uB = Id("B");
    // Taken before a page has the focus; the later checks expect this depth plus one while a menu
    // is focused and exactly this depth afterwards.
    const u32 uDepth = OverrideDepth();

    // The second argument asks for the focus, the third for a back link to the page focused until
    // now. The result is 1 for a page opened and 0 for none.
    EXPECT_EQ(GUISys::OpenMenuPage(uA, true, false), 1u);
    EXPECT_TRUE(GUISys::IsMenuPageHashActive(uA));
    EXPECT_EQ(GUISys::GetFocusedMenuByID(), uA);
    EXPECT_EQ(OverrideDepth(), uDepth + 1) << "the menu map is pushed once";
    EXPECT_EQ(GUISys::OpenMenuPage(uA, false, false), 0u) << "already open";
    EXPECT_FALSE(GUISys::ShouldPause());
    EXPECT_EQ(GUISys::OpenMenuPage(uB, true, true), 1u);
    // The control map belongs to there being a focused menu, not to each page. Moving the focus
    // from A to B therefore leaves one entry, which one pop removes.
    EXPECT_EQ(OverrideDepth(), uDepth + 1);
    EXPECT_TRUE(GUISys::ShouldPause());
    EXPECT_EQ(GUISys::FindMenuPageByID(uB)->GetBackMenuHash(true), uA) << "back link to the focused page";
    // A data page refuses to open even when the focus is asked for, so B keeps the focus and the
    // control map.
    EXPECT_EQ(GUISys::OpenMenuPage(Id("Data"), true, false), 0u) << "data pages only start";
    EXPECT_EQ(GUISys::InitMenuPageData(Id("Data"), false), 1u);
    EXPECT_EQ(GUISys::OpenMenuPage(Id("None"), true, false), 0u);

    // Opening only starts the page; it takes a frame to reach PAGE_OPEN, even with no animation to
    // wait for.
    Frame();
    EXPECT_EQ(GUISys::FindMenuPageByID(uB)->GetDisplayState(), PAGE_OPEN) << "no opening animation";
    EXPECT_EQ(GUISys::CloseMenuPage(uB), 1u);
    // Closing the focused page leaves no focus at all. It does not fall back to A, although A is
    // still open and is B's back link.
    EXPECT_EQ(GUISys::GetFocusedMenuByID(), 0u);
    EXPECT_EQ(OverrideDepth(), uDepth) << "popped with the focus";
    EXPECT_EQ(GUISys::CloseMenuPage(uB), 0u);
    // Clearing a focus that is already clear must not pop a second entry, which would take away a
    // map pushed by someone else.
    GUISys::SetFocusedMenuByID(0);
    EXPECT_EQ(OverrideDepth(), uDepth);
    // The close above took the focus at once, but the display state reaches PAGE_CLOSED only in
    // the next frame.
    Frame();
    EXPECT_EQ(GUISys::FindMenuPageByID(uB)->GetDisplayState(), PAGE_CLOSED);

    // The console opens pages by name.
    EXPECT_TRUE(Orvan_CommandConsole::Execute(u"GUIMenu.OpenPage B", nullptr, nullptr));
    EXPECT_EQ(GUISys::GetFocusedMenuByID(), uB);
    Orvan_CommandConsole::Execute(u"GUIMenu.ChangePage A", nullptr, nullptr);
    EXPECT_EQ(GUISys::GetFocusedMenuByID(), uA);
    // ChangePage replaces the focused page, so B is no longer active, whereas opening B over A
    // earlier left both active.
    EXPECT_FALSE(GUISys::IsMenuPageHashActive(uB));
    const i32 iLanguage = GUISys::s_iLanguage;
    // The value tried always differs from the current one (4 if the language is 3, otherwise 3),
    // so a write that got through would show.
    Orvan_CommandConsole::Execute(iLanguage == 3 ? u"GUIMenu.Lang 4" : u"GUIMenu.Lang 3", nullptr, nullptr);
    EXPECT_EQ(GUISys::s_iLanguage, iLanguage) << "read-only";
}

// Whoever opens a page that is not loaded to give it the focus, the opener
// tells the game (once) and fails, the focused page kept; a page opened
// without the focus, id 0 and a page opened only if present are not told.
TEST_F(GuiSystem, EveryOpenerTellsTheGameOfAPageNotLoadedThatWouldTakeTheFocus)
{
    // Static because the callback is a lambda without captures, which can reach no local variable.
    // It outlives the test body, hence the clear before use.
    static std::vector<u32> s_auReported;
    s_auReported.clear();
    GUISys::RegisterPageNotLoadedCallback([](u32 uID) { s_auReported.push_back(uID); });
    ChunkFileWriter x;
    AddPage(x, MenuPage("A"));
    AddPage(x, MenuPage("B"));
    ASSERT_TRUE(Load(x));
    const u32 uA = Id("A"), uGone = Id("Gone");
    ASSERT_EQ(GUISys::OpenMenuPage(uA, true, false), 1u);
    // One row per way of opening a page. The lambdas hold uGone by reference and are run in the
    // loop below, while it is still in scope. bTold says whether the callback must hear of the
    // page.
    const struct
    {
        const char* pszOpener;
        std::function<u32()> fnOpen;
        bool bTold;
    } axCases[] = {
        {"OpenMenuPage", [&] { return GUISys::OpenMenuPage(uGone, true, true); }, true},
        {"OpenMenuPageOnWidget", [&] { return GUISys::OpenMenuPageOnWidget(uGone, Id("B/Go"), true, false); }, true},
        {"ReturnToMenuPage", [&] { return GUISys::ReturnToMenuPage(uGone, false); }, true},
        {"OpenMenuPage without the focus", [&] { return GUISys::OpenMenuPage(uGone, false, false); }, false},
        {"OpenMenuPage of no page", [] { return GUISys::OpenMenuPage(0, true, false); }, false},
        {"ReturnToMenuPage of no page", [] { return GUISys::ReturnToMenuPage(0, false); }, false},
        {"OpenMenuPageIfPresent", [&] { return GUISys::OpenMenuPageIfPresent(uGone, true, true); }, false},
    };
    for (const auto& c : axCases)
    {
        SCOPED_TRACE(c.pszOpener);
        s_auReported.clear();
        EXPECT_EQ(c.fnOpen(), 0u);
        // Compares the whole list, so a page reported twice fails just as one not reported does.
        EXPECT_EQ(s_auReported, c.bTold ? std::vector<u32>{uGone} : std::vector<u32>{});
        // Checked in each round, since the next opener relies on A still being focused and active.
        EXPECT_EQ(GUISys::GetFocusedMenuByID(), uA);
        EXPECT_TRUE(GUISys::IsMenuPageHashActive(uA));
    }
    // A page that is there opens alike.
    s_auReported.clear();
    EXPECT_EQ(GUISys::OpenMenuPageIfPresent(Id("B"), true, false), 1u);
    EXPECT_EQ(GUISys::GetFocusedMenuByID(), Id("B"));
    EXPECT_TRUE(s_auReported.empty());
    // Unregistered at the end, so that pages not found later are no longer added to this list.
    GUISys::RegisterPageNotLoadedCallback(nullptr);
}

TEST_F(GuiSystem, DestroyingPagesKeepsTheFocusOnTheSamePage)
{
    ChunkFileWriter x;
    for (const char* psz : {"A", "B", "C"})
        AddPage(x, MenuPage(psz));
    ASSERT_TRUE(Load(x));
    GUISys::OpenMenuPage(Id("C"), true, false);
    // A was loaded before C, so its removal may move C within the system's pages. The focus must
    // follow the page and not its old position.
    EXPECT_EQ(GUISys::DestroyMenuPage(Id("A"), false), 1u);
    EXPECT_EQ(GUISys::GetFocusedMenuByID(), Id("C"));
    // Destroying the focused page itself clears the focus instead of handing it to B, the one page
    // left.
    EXPECT_EQ(GUISys::DestroyMenuPage(Id("C"), false), 1u);
    EXPECT_EQ(GUISys::GetFocusedMenuByID(), 0u);
    EXPECT_EQ(GUISys::GetPageCount(), 1u);
}

TEST_F(GuiSystem, MessagesReachPagesOrTheGame)
{
    ChunkFileWriter x;
    AddPage(x, MenuPage("A"));
    AddPage(x, MenuPage("B"));
    ASSERT_TRUE(Load(x));
    // The arguments are target, sender, message type, sender type and value. The checks below find
    // the 5 as the sender and the 9 as the value.
    Orvan_GUIMenu_MessagePump::PostMessage(GUIMENU_TARGET_GAME, 5, GUIMSG_CLICKED, 2001, 9);
    // Posting only queues the message; the pump delivers it during the frame.
    Frame();
    ASSERT_EQ(GuiTest::g_xToGame.size(), 1u);
    EXPECT_EQ(GuiTest::g_xToGame[0].uSenderID, 5u);
    EXPECT_EQ(GuiTest::g_xToGame[0].uValue, 9u);
    // A broadcast initialise starts every page's widgets; a targeted one
    // only its page.
    Orvan_GUIMenu_MessagePump::PostMessage(Id("B"), 0, GUIMSG_INIT, 0, 0);
    Frame();
    EXPECT_EQ(GUISys::FindMenuPageByID(Id("A"))->GetDisplayState(), PAGE_CLOSED);
    // Not closed covers both opening and open, so this does not depend on how far one frame takes
    // the page.
    EXPECT_NE(GUISys::FindMenuPageByID(Id("B"))->GetDisplayState(), PAGE_CLOSED);
}

TEST_F(GuiSystem, OpeningWaitsForItsAnimationsAndForFadingPages)
{
    // At 2.5 s this animation is longer than the time a page waits for its opening, so it is the
    // limit of 1.0 s that ends the wait.
    GuiChunkWriter::Sequence xIn{.xName = "in", .uStateFlags = PAGE_OPENING, .uModifyType = 15, .xTimes = {0},
                                 .xValues = {1}, .fDuration = 2.5f};
    GuiChunkWriter::Sequence xOut{.xName = "out", .uStateFlags = PAGE_CLOSING, .uModifyType = 15, .xTimes = {0},
                                  .xValues = {1}, .fDuration = 0.5f};
    ChunkFileWriter x;
    AddSequences(x, {xIn, xOut});
    Object xA = MenuPage("A");
    xA.xChildren[0].xAnimators = {{"in", 1.0f}};
    Object xB = MenuPage("B");
    xB.xChildren[0].xAnimators = {{"out", 1.0f}};
    AddPage(x, xA);
    AddPage(x, xB);
    ASSERT_TRUE(Load(x));
    // Quarter seconds add up exactly in floating point. B's closing animation of 0.5 s takes two
    // steps and A's limit of 1.0 s takes four.
    Orvan_Timers::s_fFrameTime = 0.25f;
    GUISys::OpenMenuPage(Id("B"), true, false);
    Frame();
    Frame();
    GUISys::CloseMenuPage(Id("B"));
    // A is opened while B is still fading, which is what makes it wait.
    GUISys::OpenMenuPage(Id("A"), true, false);
    Orvan_GUIMenu_Menu_Page* pxA = GUISys::FindMenuPageByID(Id("A"));
    Frame(); // B closes, A opens and waits
    EXPECT_EQ(GUISys::GetNumMenusFadingOut(), 1u);
    Frame();
    Frame(); // B's 0.5 s are over
    EXPECT_EQ(GUISys::GetNumMenusFadingOut(), 0u);
    EXPECT_EQ(pxA->GetDisplayState(), PAGE_OPENING);
    Frames(2);
    EXPECT_EQ(pxA->GetDisplayState(), PAGE_OPENING) << "0.75 s of at most 1.0 s";
    // A's own second starts counting only when B has gone. Six frames, or 1.5 s, pass between the
    // call that opens A and PAGE_OPEN, more than the limit alone would allow.
    Frame();
    EXPECT_EQ(pxA->GetDisplayState(), PAGE_OPEN);
}

TEST_F(GuiSystem, TheBackControlFollowsTheBackChain)
{
    using GuiTest::g_xSounds;
    ChunkFileWriter x;
    // The back links run Leaf to Middle to Root. Middle has flags 6, without the bit that makes a
    // page a back target, so one press goes from Leaf straight to Root.
    AddPage(x, MenuPage("Root", 7));
    AddPage(x, MenuPage("Middle", 6));
    AddPage(x, MenuPage("Leaf", 6));
    ASSERT_TRUE(Load(x));
    GUISys::OpenMenuPage(Id("Root"), true, false);
    GUISys::OpenMenuPage(Id("Middle"), true, true);
    GUISys::OpenMenuPage(Id("Leaf"), true, true);
    Frame();
    Frame(); // focus the best widget
    // Focusing the first widget may make sounds of its own; they are dropped so that the front
    // entry below belongs to the back press.
    g_xSounds.clear();
    Frame(GUIINPUT_BACK); // pressed without held is no back
    EXPECT_EQ(GUISys::GetFocusedMenuByID(), Id("Leaf"));
    Frame(GUIINPUT_BACK | GUIINPUT_BACK_HELD);
    EXPECT_EQ(GUISys::GetFocusedMenuByID(), Id("Root")) << "Middle is no back target";
    EXPECT_FALSE(GUISys::IsMenuPageHashActive(Id("Leaf")));
    EXPECT_EQ(GUISys::FindMenuPageByID(Id("Middle"))->GetBackMenuHash(true), 0u) << "passed links are cleared";
    EXPECT_EQ(g_xSounds.front(), GUIAUDIO_BACK);
}

TEST_F(GuiSystem, GoingBackFindsThePageWithTheWidgetItWasLeftFrom)
{
    // Root: One and Two, linked up and down; Leaf: a back button to Root, and
    // Done, a plain link to Root. "GUIMenu.FocusedWidget" names the
    // highlighted widget.
    Object xRoot = MenuPage("Root");
    xRoot.xChildren = {Button("One", 0, 0), Button("Two", 0, 0)};
    // Exit slot 3 is down and slot 2 is up. A single press of down therefore moves from One to
    // Two.
    xRoot.xChildren[0].auExits[3] = IdOf("Root/Two");
    xRoot.xChildren[1].auExits[2] = IdOf("Root/One");
    xRoot.uStartupWidget = IdOf("Root/One");
    Object xLeaf = MenuPage("Leaf", 6);
    Object xBack = Button("Back", 0, 0);
    xBack.uHotLink = IdOf("Root");
    // Back and Done have the same link and differ only in the bit 8, which marks a back button.
    // Bit 1 closes the button's own page on a click.
    xBack.uButtonFlags = 1 | 4 | 8;
    Object xDone = Button("Done", 0, 0);
    xDone.uHotLink = IdOf("Root");
    xDone.uButtonFlags = 1 | 4;
    xLeaf.xChildren = {xBack, xDone};
    Object xOther = MenuPage("Other", 6);
    ChunkFileWriter x;
    AddPage(x, xRoot);
    AddPage(x, xLeaf);
    AddPage(x, xOther);
    ASSERT_TRUE(Load(x));
    // The variable is set by the system's own frame (no button pressed).
    const auto Highlighted = [] {
        GUISys::Update();
        return GuiTest::Narrow(GUISys::s_awcConsoleVar_FocusedWidget);
    };
    // Leaves Root from Two for the page, which records Root as its back page.
    const auto LeaveFromTwo = [this](const char* pszTo) {
        GUISys::OpenMenuPage(Id("Root"), true, false);
        Frames(2);
        Frame(GUIINPUT_DOWN);
        Frames(2);
        // Must come before Root is closed: the back link is taken from the focused page, and
        // closing Root first would leave none to record.
        GUISys::OpenMenuPage(Id(pszTo), true, true);
        GUISys::CloseMenuPage(Id("Root"));
        Frames(2);
    };
    LeaveFromTwo("Leaf");
    EXPECT_EQ(Highlighted(), "Back");
    // The back control.
    Frame(GUIINPUT_BACK | GUIINPUT_BACK_HELD);
    Frames(2);
    EXPECT_EQ(GUISys::GetFocusedMenuByID(), Id("Root"));
    EXPECT_EQ(Highlighted(), "Two");
    // Root has to be closed again, because opening a page that is already open does nothing and
    // the next round needs a fresh start at One.
    GUISys::CloseMenuPage(Id("Root"));
    Frames(2);
    // A back button, and a plain link to the page this one was opened from.
    for (const char* pszButton : {"Leaf/Back", "Leaf/Done"})
    {
        LeaveFromTwo("Leaf");
        // Clicks the button directly, so it need not be the highlighted one. Done counts as going
        // back here because Leaf was opened from Root.
        static_cast<Orvan_GUIMenu_Widget_Button*>(Widget(pszButton))->DoClickActions(GUIINPUT_SELECT);
        Frames(2);
        EXPECT_EQ(GUISys::GetFocusedMenuByID(), Id("Root")) << pszButton;
        EXPECT_EQ(Highlighted(), "Two") << pszButton;
        GUISys::CloseMenuPage(Id("Root"));
        Frames(2);
    }
    // A plain link from a page opened from elsewhere, and an open of its
    // own, start at the start-up widget.
    LeaveFromTwo("Other");
    GUISys::OpenMenuPage(Id("Leaf"), true, false);
    // Leaf's back page is now Other while Done still links to Root. The link no longer matches the
    // back page, so Root forgets that it was left from Two and starts at One.
    GUISys::FindMenuPageByID(Id("Leaf"))->SetBackMenuHash(Id("Other"));
    Frames(2);
    static_cast<Orvan_GUIMenu_Widget_Button*>(Widget("Leaf/Done"))->DoClickActions(GUIINPUT_SELECT);
    Frames(2);
    EXPECT_EQ(Highlighted(), "One");
    GUISys::CloseMenuPage(Id("Root"));
    Frames(2);
    LeaveFromTwo("Other");
    GUISys::OpenMenuPage(Id("Root"), true, false);
    Frames(2);
    EXPECT_EQ(Highlighted(), "One");
    // No page focused, no widget highlighted.
    GUISys::CloseMenuPage(Id("Root"));
    Frames(2);
    EXPECT_EQ(Highlighted(), "");
}

TEST_F(GuiSystem, RunTimeObjectsGetUniqueNames)
{
    // Type 1 makes a page, which joins the system at once and raises the page count. The button
    // and the element made below belong to no page yet.
    Orvan_GUIMenu_Root* pxPage = GUISys::Create(1, {10, 20, 110, 70});
    ASSERT_NE(pxPage, nullptr);
    EXPECT_STREQ(pxPage->GetName().GetText(), "MenuPage_0000");
    EXPECT_EQ(GUISys::GetPageCount(), 1u);
    Orvan_GUIMenu_Root* pxButton = GUISys::Create(2001, {1, 2, 3, 4});
    EXPECT_STREQ(pxButton->GetName().GetText(), "Widget_Button_0000");
    Orvan_GUIMenu_Root* pxModel = GUISys::Create(1004, {0, 0, 5, 5});
    ASSERT_NE(pxModel, nullptr);
    EXPECT_STREQ(pxModel->GetName().GetText(), "Element_Unknown_0000") << "animation elements have no kind word";
    // This element was never put into a container, so the test still owns it. The button is handed
    // to the page further down and is not deleted here.
    delete pxModel;
    GUISys::GenerateUniqueElementName(1003);
    // The number is shared by the element kinds: Element_Unknown_0000 took 0, so the path gets
    // 0001. Pages and widgets each began at 0000, so they count separately.
    EXPECT_STREQ(GUISys::s_xUniqueName, "Element_Path_0001");
    pxPage->AddToThisContainer(pxButton);
    // The id is a hash of the full path, so it can be generated only after the button has its
    // parent.
    pxButton->GenerateHashID();
    EXPECT_EQ(pxButton->GetID(), Id("MenuPage_0000/Widget_Button_0000"));
    // World position adds the parent's left edge of 10 to the button's own 1.
    EXPECT_FLOAT_EQ(pxButton->GetWorldPos().x, 11.0f);
}

TEST_F(GuiSystem, ShowFocusedPageListsTheEntriesAndTextsThePageShows)
{
    // A page with its hint, a text and an entry shown only while Test.Shown
    // is on, and an entry with a label of its own.
    static bool s_bShown = false;
    s_bShown = false;
    Orvan_CommandConsole::AddVar(u"Test.Shown", &s_bShown, Orvan_CommandConsole::REMOVE_AT_SHUTDOWN, 0);
    Object xPage = MenuPage("Menu");
    Object xOne = Button("One", 0, 0);
    xOne.uFlags = 0x43F;
    xOne.xChildren = {Text("Label", u"First", 0, 0, 100, 10)};
    Object xLater = Button("Later", 0, 0);
    xLater.xConditions = {{"Test.Shown", "true", 1}};
    Object xSecret = Text("Secret", u"Not yet", 0, 0, 100, 10);
    // Shares Later's condition, so one switch of the variable brings up both a text and a widget.
    xSecret.xConditions = xLater.xConditions;
    xPage.xChildren = {Text("Hint", u"A: choose\nB: back", 0, 0, 100, 10), xSecret, xOne, xLater};
    xPage.uStartupWidget = IdOf("Menu/One");
    ASSERT_TRUE(LoadPage(xPage));
    GUISys::OpenMenuPage(Id("Menu"), true, false);
    Frames(2);
    // The print callback captures nothing, so the lines are gathered in a static that each call of
    // Shown clears first.
    static std::vector<std::string> s_xLines;
    const auto Shown = [] {
        s_xLines.clear();
        Orvan_CommandConsole::Execute(u"GUIMenu.ShowFocusedPage", nullptr,
                                      [](const Orvan_WChar* p) { s_xLines.push_back(GuiTest::Narrow(p)); });
        return s_xLines;
    };
    // Entries come in child order, a widget before its own label, with Secret and Later left out.
    // The line break in the hint is printed as a space, which keeps each text on one line.
    EXPECT_EQ(Shown(), (std::vector<std::string>{"GUIMenu.FocusedPage: Menu", "GUIMenu.FocusedWidget: One",
                                                 "GUIMenu.PageState: open, 0 fading",
                                                 "GUIMenu.PageText: A: choose B: back", "GUIMenu.PageWidget: One",
                                                 "GUIMenu.PageText: First", "GUIMenu.PageEnd"}));
    s_bShown = true;
    // Conditions are evaluated in the frame, so the changed variable needs one before the listing
    // can show it.
    Frames(2);
    const std::vector<std::string> xShown = Shown();
    EXPECT_NE(std::find(xShown.begin(), xShown.end(), "GUIMenu.PageText: Not yet"), xShown.end());
    EXPECT_NE(std::find(xShown.begin(), xShown.end(), "GUIMenu.PageWidget: Later"), xShown.end());
    // No page: names empty, nothing listed.
    GUISys::SetFocusedMenuByID(0);
    // Only the focus is taken away here, no page is closed. The state line describes the focused
    // page and says closed when there is none.
    EXPECT_EQ(Shown(), (std::vector<std::string>{"GUIMenu.FocusedPage:", "GUIMenu.FocusedWidget:",
                                                 "GUIMenu.PageState: closed, 0 fading", "GUIMenu.PageEnd"}));
    Orvan_CommandConsole::RemoveVar(u"Test.Shown");
}
