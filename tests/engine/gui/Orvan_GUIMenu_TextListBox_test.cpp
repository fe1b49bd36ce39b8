/*
 * Checks the list widget that shows lines of text, fills itself from a console command and keeps a
 * selection scrolled into view. The fixture registers a fill command that prints as many lines as
 * a global count says, and opens a page with one focused list and two arrows. Input goes in as
 * held buttons or as data messages whose upper half carries a sub-command, and a frame is needed
 * for either to act. A list with a fill command is refilled as frames pass, so changing the count
 * is enough to change its lines; one without keeps what was sent to it.
 */
#include "engine/gui/Orvan_GUIMenu_Element_Text.h"
#include "engine/gui/Orvan_GUIMenu_Widget_TextListBox.h"
#include "tests/engine/gui/GuiTestSupport.h"

#include <cstdlib>

namespace
{
using namespace GuiChunkWriter;
using GUISys = Orvan_GUIMenu_System;
using Pump = Orvan_GUIMenu_MessagePump;
using List = Orvan_GUIMenu_Widget_TextListBox;

// Lines the fill command prints: "Line <index>" for indices below this.
u32 g_uLines = 0;

// The argument is the line's index; null or empty text reads as 0. From g_uLines on it prints
// nothing but still succeeds, and the missing output is what ends the list.
bool PrintLine(const char* pszArgs, bool, bool)
{
    const u32 u = static_cast<u32>(std::strtoul(pszArgs ? pszArgs : "", nullptr, 10));
    if (u < g_uLines)
        Orvan_CommandConsole::Printf("Line %u", u);
    return true;
}

class GuiTextListBox : public GuiTestBase
{
protected:
    void SetUp() override
    {
        // Overriding SetUp replaces the base version, so it has to be called, and first, since the
        // command is added to what it prepares.
        GuiTestBase::SetUp();
        Orvan_CommandConsole::AddCmd(u"Test.Lines", &PrintLine, Orvan_CommandConsole::REMOVE_AT_SHUTDOWN, 0);
    }
    // A page holding one list (focused at start) and its two arrows.
    List* Open(u32 uCapacity, u32 uVisible, u32 uFlags = 2, const char* pszFill = "Test.Lines")
    {
        Object xPage = Page("P");
        Object xList = TextListBox("L", uCapacity, uVisible, pszFill);
        xList.uFlags = uFlags;
        // Puts the list's top at 100, the value the line bounds are measured from below.
        xList.afPosition[1] = 100.0f;
        xList.xChildren = {Image("Up", 0, 0, 8, 8), Image("Down", 0, 0, 8, 8)};
        xList.auArrows[0] = IdOf("P/L/Up");
        xList.auArrows[1] = IdOf("P/L/Down");
        xList.xCommands = {Command{0x2000, "Test.A", ""}};
        xPage.xChildren = {xList};
        xPage.uStartupWidget = IdOf("P/L");
        // Callers assert on the null result, so that a page that failed to load ends the test
        // before the pointer is used.
        if (!LoadPage(xPage))
            return nullptr;
        GUISys::OpenMenuPage(Id("P"), true, false);
        Frames(2);
        return static_cast<List*>(Widget("P/L"));
    }
    // The sub-command sits in the upper 16 bits of the message type. The tests use 1 to clear, 2
    // to ask for the selection, 3 to select a line and 4 to add a stored text.
    void Send(u32 uHighHalf, u32 uValue)
    {
        Pump::PostMessage(Id("P/L"), 77, GUIMSG_DATA_CHANGE | (uHighHalf << 16), 2005, uValue);
        Frame();
    }
};
} // namespace

TEST_F(GuiTextListBox, FillsFromItsCommandAndKeepsTheSelectionInView)
{
    g_uLines = 4;
    List* px = Open(5, 3);
    ASSERT_NE(px, nullptr);
    ASSERT_EQ(px->GetLineCount(), 4u) << "lines past the command's output stay empty";
    EXPECT_EQ(GuiTest::Narrow(px->GetLine(3)->GetText()), "Line 3");
    EXPECT_EQ(px->GetSelection(), 0u) << "the first line filled is selected";
    EXPECT_TRUE(Find("P/L/Up")->IsHidden());
    EXPECT_FLOAT_EQ(px->GetLineHeight(), 10.0f);

    GuiTest::g_xSounds.clear();
    Frame(GUIINPUT_UP_HELD);
    EXPECT_EQ(px->GetSelection(), 0u);
    EXPECT_EQ(GuiTest::g_xSounds, std::vector<u32>{GUIAUDIO_REFUSED}) << "up at line 0";
    // A frame without input releases the button, so that the next press counts as a new one.
    Frame();

    for (u32 u : {1u, 2u, 3u})
    {
        Frame(GUIINPUT_DOWN_HELD);
        Frame();
        EXPECT_EQ(px->GetSelection(), u);
    }
    // The scroll moves just far enough to make the selection the last visible line: 3 - 3 + 1 = 1.
    EXPECT_FLOAT_EQ(px->GetScrollTarget(), 1.0f) << "line 3 lies below the three visible lines";
    EXPECT_FALSE(Find("P/L/Down")->IsHidden()) << "hidden only from capacity - 1";
    // The scroll glides to its target over several frames; ten are more than one line needs.
    Frames(10);
    EXPECT_FLOAT_EQ(px->GetScrollPosition(), 1.0f) << "the scroll stops at its target";

    // Line 0 now lies above the list: its text slides out and its bounds are empty;
    // line 1 fills the top of the list.
    EXPECT_FLOAT_EQ(px->GetLine(0)->GetYOffset(), -10.0f);
    const Orvan_Bounding_Rectangle* pxB0 = px->GetLineBounds(0);
    // A line outside the list gets bounds of no width, which leaves nothing for the pointer to
    // hit.
    EXPECT_EQ(pxB0->m_fRight - pxB0->m_fLeft, 0.0f);
    const Orvan_Bounding_Rectangle* pxB1 = px->GetLineBounds(1);
    EXPECT_FLOAT_EQ(pxB1->m_fTop, 100.0f);
    EXPECT_FLOAT_EQ(pxB1->m_fBottom, 110.0f);

    GuiTest::g_xTexts.clear();
    GUISys::Render();
    EXPECT_FALSE(GuiTest::g_xTexts.empty());
    EXPECT_TRUE(px->GetLine(3)->GetColour() == px->GetLine(0)->GetColour()) << "the highlight is put back";

    GuiTest::g_xSounds.clear();
    Frame(GUIINPUT_DOWN_HELD);
    // The end is the last filled line, 3, and not the last slot of the capacity, 4.
    EXPECT_EQ(px->GetSelection(), 3u);
    EXPECT_EQ(GuiTest::g_xSounds, std::vector<u32>{GUIAUDIO_REFUSED}) << "down at the last line";
    Frame();

    g_uLines = 2;
    // One frame refills the list with two lines; the selection 3 is then out of range and is
    // brought back to 1.
    Frame();
    EXPECT_EQ(px->GetSelection(), 1u) << "a selection survives a shorter refill at its last line";
    g_uLines = 0;
    Frame();
    EXPECT_EQ(px->GetSelection(), List::NO_SELECTION) << "an empty list selects nothing";
}

TEST_F(GuiTextListBox, AnswersMessagesAndRunsItsCommandsOnAClick)
{
    g_uLines = 10;
    List* px = Open(10, 3, 2 | 128);
    ASSERT_NE(px, nullptr);
    const struct
    {
        u32 uSelect;
        float fScroll;
    } axCases[] = {{5, 5.0f}, {9, 7.0f}, {2, 0.0f}, {10, 0.0f}};
    for (const auto& c : axCases)
    {
        Send(3, c.uSelect);
        EXPECT_FLOAT_EQ(px->GetScrollPosition(), c.fScroll) << c.uSelect;
    }
    EXPECT_EQ(px->GetSelection(), 2u) << "a selection past the lines is ignored";

    GuiTest::g_xToGame.clear();
    Send(2, 0);
    ASSERT_FALSE(GuiTest::g_xToGame.empty());
    EXPECT_EQ(GuiTest::g_xToGame.back().uType, u32(GUIMSG_DATA_CHANGE));
    // The answer carries the selection as its value, here the 2 set by the third case.
    EXPECT_EQ(GuiTest::g_xToGame.back().uValue, 2u);

    // Select with "any button": the commands run with the selection, nothing is posted.
    GuiTest::g_xToGame.clear();
    Pump::PostMessage(Id("P/L"), 77, GUIMSG_CLICKED, 2001, GUIINPUT_SELECT | GUIINPUT_ANY);
    Frame();
    EXPECT_EQ(GuiTest::g_xRun, std::vector<std::string>{"A 2"});
    EXPECT_TRUE(GuiTest::g_xToGame.empty());
    Pump::PostMessage(Id("P/L"), 77, GUIMSG_CLICKED, 2001, GUIINPUT_SELECT);
    Frame();
    ASSERT_FALSE(GuiTest::g_xToGame.empty()) << "select alone reports the selection";
    EXPECT_EQ(GuiTest::g_xToGame.back().uValue, 2u);

    // Clearing empties the list only until the next refill.
    const Orvan_Message_GUIMenu_Notify xClear = {GUIMSG_DATA_CHANGE | (1u << 16), 2005, Id("P/L"), 77, 0};
    // Handed straight to the list, since going through the pump would take a frame, and that frame
    // would refill the list before the count could be read.
    EXPECT_EQ(px->HandleMessage(&xClear), 1u);
    EXPECT_EQ(px->GetLineCount(), 0u);
    Frame();
    EXPECT_EQ(px->GetLineCount(), 10u);
    // A value is never taken for a string's address.
    Send(4, 0x1234);
    // 0x1234 is a number that StoreText never returned here. The list looks it up, finds no text
    // and adds nothing.
    EXPECT_EQ(px->GetLineCount(), 10u);
}

TEST_F(GuiTextListBox, ListsWithoutAFillCommandKeepTheLinesSentToThem)
{
    List* px = Open(3, 3, 2, "");
    ASSERT_NE(px, nullptr);
    EXPECT_EQ(px->GetLineCount(), 0u);
    // Stored first but sent last, when Two, Three and Four already fill the capacity of three.
    const u32 uFirst = Pump::StoreText(u"One");
    for (const char16_t* psz : {u"Two", u"Three", u"Four"})
        Send(4, Pump::StoreText(psz));
    Send(4, uFirst);
    ASSERT_EQ(px->GetLineCount(), 3u) << "lines past the capacity are dropped";
    EXPECT_EQ(GuiTest::Narrow(px->GetLine(0)->GetText()), "Two");
    EXPECT_EQ(GuiTest::Narrow(px->GetLine(2)->GetText()), "Four");
    EXPECT_EQ(px->GetSelection(), 0u);
    // With no fill command there is nothing to refill from, so updates must leave the lines alone.
    Frames(3);
    EXPECT_EQ(px->GetLineCount(), 3u) << "kept across updates";
    Send(1, 0);
    EXPECT_EQ(px->GetLineCount(), 0u);

    // Using a handle does not consume it: the same one, dropped earlier for lack of room, now adds
    // its line.
    Send(4, uFirst);
    EXPECT_EQ(GuiTest::Narrow(px->GetLine(0)->GetText()), "One");
    // The store keeps the latest texts: an old handle, like an unknown one, adds nothing.
    for (u32 i = 0; i < Pump::MAX_TEXTS; ++i)
        Pump::StoreText(u"filler");
    Send(4, uFirst);
    Send(4, 0);
    // The one line is the "One" added above. Storing MAX_TEXTS further texts pushed it out of the
    // store, but the list still shows it.
    EXPECT_EQ(px->GetLineCount(), 1u);
    // Failure gives the handle 0, which adds no line when sent, so a caller may pass the result on
    // without checking it.
    EXPECT_EQ(Pump::StoreText(std::u16string(Pump::MAX_TEXT_LENGTH + 1, u'x').c_str()), 0u) << "too long";
    EXPECT_EQ(Pump::StoreText(nullptr), 0u);
}

TEST_F(GuiTextListBox, RefusesRecordsItCannotLayOut)
{
    struct Case
    {
        const char* pszWhat;
        u32 uCapacity, uVisible;
        std::string xFont;
    };
    // The description doubles as the page's name, so each case gets an id of its own.
    const Case axCases[] = {
        {"no visible line", 4, 0, ""},
        {"capacity beyond the line limit", 100000, 3, ""},
    };
    for (const Case& c : axCases)
    {
        Object xPage = Page(c.pszWhat);
        Object xList = TextListBox("L", c.uCapacity, c.uVisible, "Test.Lines");
        xList.xFont = c.xFont;
        xPage.xChildren = {xList};
        // Passes whether the load fails as a whole or succeeds without the page; what must not
        // happen is that the page can be found.
        EXPECT_FALSE(LoadPage(xPage) && GUISys::GetMenuPageByID(Id(c.pszWhat))) << c.pszWhat;
    }
    // Every version of the record reads back in step.
    for (u32 v = 0; v <= 6; ++v)
    {
        // A name per version keeps the pages and their ids apart, as they are loaded one after
        // another.
        Object xPage = Page("V" + std::to_string(v));
        Object xList = TextListBox("L", 3, 1, "Test.Lines");
        xList.uVersion = v;
        // Stands behind the list in the file. If a version were read with too many or too few
        // bytes, this record would begin at the wrong place and not be found.
        Object xAfter = Image("After", 1, 2, 3, 4);
        xPage.xChildren = {xList, xAfter};
        EXPECT_TRUE(LoadPage(xPage)) << v;
        EXPECT_NE(Find("V" + std::to_string(v) + "/After"), nullptr) << v;
    }
}
