/*
 * Drives list boxes and carousels through the menu system and checks how they are filled, moved,
 * drawn and read from files; the last test covers the animation element alone. Open loads a page
 * whose list names three console commands, and what these print becomes each entry's name, icon
 * and model. Tests steer the commands through g_uEntries, g_xIconLine and g_xModelLine, then run a
 * Frame, in which the list fills itself again. g_uEntries has to be set before Open for the list
 * to come back with entries.
 */
#include "engine/animation/Orvan_Animation.h"
#include "engine/animation/Orvan_Animation_System.h"
#include "engine/gui/Orvan_GUIMenu_Element_Animation.h"
#include "engine/gui/Orvan_GUIMenu_Element_Text.h"
#include "engine/gui/Orvan_GUIMenu_Widget_ListBox.h"
#include "engine/core/Orvan_Viewport.h"
#include "engine/render/Orvan_Camera.h"
#include "engine/render/Orvan_Render.h"
#include "tests/engine/animation/AnimationTestSupport.h"
#include "tests/engine/gui/GuiTestSupport.h"

#include <cstdlib>

namespace
{
using namespace GuiChunkWriter;
using GUISys = Orvan_GUIMenu_System;
using Pump = Orvan_GUIMenu_MessagePump;
using List = Orvan_GUIMenu_Widget_ListBox;
using Entry = Orvan_GUIMenu_Widget_ListBoxEntry;
using Anim = Orvan_GUIMenu_Element_Animation;

// What the population commands print: names for indices below the count
// (the name command fails past it), one image line, one model line.
u32 g_uEntries = 0;
std::string g_xIconLine;
std::string g_xModelLine;

// Reads a decimal index; a null pointer or text without a leading number gives 0.
u32 IndexOf(const char* pszArgs)
{
    return static_cast<u32>(std::strtoul(pszArgs ? pszArgs : "", nullptr, 10));
}

// The index comes from the list as the argument. With g_uEntries at 6, "5" prints "Entry 5", while
// "6" prints nothing and fails, which ends the list at six entries.
bool PrintName(const char* pszArgs, bool, bool)
{
    const u32 u = IndexOf(pszArgs);
    if (u >= g_uEntries)
        return false;
    Orvan_CommandConsole::Printf("Entry %u", u);
    return true;
}

// Ignores the index, so every entry gets the same icon; PrintModel does likewise for the model.
bool PrintIcon(const char*, bool, bool)
{
    Orvan_CommandConsole::Printf("%s", g_xIconLine.c_str());
    return true;
}

bool PrintModel(const char*, bool, bool)
{
    Orvan_CommandConsole::Printf("%s", g_xModelLine.c_str());
    return true;
}

class GuiListBox : public GuiTestBase
{
protected:
    void SetUp() override
    {
        // Must come first: it starts the console that the commands below are added to.
        GuiTestBase::SetUp();
        Orvan_Animation_System::Initialise();
        Orvan_CommandConsole::AddCmd(u"Test.Names", &PrintName, Orvan_CommandConsole::REMOVE_AT_SHUTDOWN, 0);
        Orvan_CommandConsole::AddCmd(u"Test.Icons", &PrintIcon, Orvan_CommandConsole::REMOVE_AT_SHUTDOWN, 0);
        Orvan_CommandConsole::AddCmd(u"Test.Models", &PrintModel, Orvan_CommandConsole::REMOVE_AT_SHUTDOWN, 0);
        // These are globals, so values left by one test would otherwise fill the lists of the
        // next.
        g_uEntries = 0;
        g_xIconLine = "-1";
        g_xModelLine = "0";
    }
    void TearDown() override
    {
        // The menus are shut down before the animation system that their animation elements play
        // on.
        GuiTestBase::TearDown();
        Orvan_Animation_System::Shutdown();
    }

    // A list (or carousel) at (0, 100) whose entries hold a name, an icon, a
    // model and a glow image drawn only on the selected entry.
    static Object MakeList(u32 uCapacity, u32 uVisible, bool bCarousel)
    {
        // Its width of 100 is the mark by which DrawnNames picks it out of the quads; the icon is
        // only 8 wide.
        Object xGlow = Image("Glow", 0, 0, 100, 10);
        xGlow.uFlags = WIDGET_FOCUSED;
        // The order of the template is relied on: an entry's child 0 is the name, 1 the icon, 2
        // the model and 3 the glow. The population commands below follow the same order for the
        // first three.
        Object xList = ListBox("L", uCapacity, uVisible,
                               {Text("Name", u"", 0, 0, 100, 10), Image("Icon", 50, 0, 8, 8),
                                Animation("Model", 0, 0, 60, 0, 10, 10), xGlow},
                               bCarousel);
        // The rows are 10 high, so the visible entries are drawn at y 100, 110, 120 and so on.
        xList.afPosition[1] = 100.0f;
        // With 128 set, a move of the selection is reported to the game, which the test of held
        // directions counts on.
        xList.uFlags = 2 | 128;
        xList.xPopulation = {Command{16, "Test.Names", ""}, Command{16, "Test.Icons", ""},
                             Command{16, "Test.Models", ""}};
        // Run on a click with the selection as its argument, so g_xRun gains "A 5" when entry 5 is
        // selected.
        xList.xCommands = {Command{0x2000, "Test.A", ""}};
        return xList;
    }
    List* Open(u32 uCapacity, u32 uVisible, bool bCarousel = false)
    {
        Object xPage = Page("P");
        xPage.xChildren = {MakeList(uCapacity, uVisible, bCarousel)};
        // Starting on the list lets buttons given to Frame reach it without a step to focus it
        // first.
        xPage.uStartupWidget = IdOf("P/L");
        if (!LoadPage(xPage))
            return nullptr;
        GUISys::OpenMenuPage(Id("P"), true, false);
        // The list has run its commands by the end of these frames, so callers find its entries in
        // place.
        Frames(2);
        return static_cast<List*>(Widget("P/L"));
    }
    void Send(u32 uHighHalf, u32 uValue)
    {
        // The low half of the type says data change and the high half what is wanted: 1 clears the
        // list, 2 asks it to report its selection, 3 selects uValue. The sender 77 is any id but
        // the list's own, whose messages it ignores.
        Pump::PostMessage(Id("P/L"), 77, GUIMSG_DATA_CHANGE | (uHighHalf << 16), 2010, uValue);
        Frame();
    }
    static std::string NameOf(const List* px, u32 uEntry)
    {
        // A missing entry or an entry without children gives an empty string. The cast relies on
        // child 0 being the template's text.
        const Entry* pxEntry = px->GetEntry(uEntry);
        const Orvan_GUIMenu_Root* pxName = pxEntry ? pxEntry->GetContainerItem(0) : nullptr;
        return pxName ? GuiTest::Narrow(static_cast<const Orvan_GUIMenu_Element_Text*>(pxName)->GetText()) : "";
    }
    // The names drawn, top to bottom, and the top of the glow drawn.
    static std::vector<std::string> DrawnNames(float* pfGlowTop)
    {
        // Cleared so that only the draws of this one Render are read back.
        GuiTest::g_xTexts.clear();
        GuiTest::g_xQuads.clear();
        GUISys::Render();
        std::vector<std::string> x;
        for (const Orvan_GUIMenu_TextDraw& t : GuiTest::g_xTexts)
            x.push_back(GuiTest::Narrow(t.pszText) + "@" + std::to_string(static_cast<int>(t.xRect.m_fTop)));
        *pfGlowTop = -1.0f;
        // Quads are drawn half a pixel above their row, so 119.5 is given back as 120. The result
        // stays at -1 when no glow was drawn.
        for (const Orvan_GUIMenu_QuadDraw& q : GuiTest::g_xQuads)
            if (q.fWidth == 100.0f)
                *pfGlowTop = q.fY + 0.5f;
        return x;
    }
};
} // namespace

TEST_F(GuiListBox, FillsEntriesFromItsCommandsUntilOneFails)
{
    g_uEntries = 6;
    g_xModelLine = "12345 678";
    // There is room for 8 entries but only six names, so the count is set by the seventh name
    // failing and not by the capacity.
    List* px = Open(8, 4);
    ASSERT_NE(px, nullptr);
    EXPECT_EQ(px->GetEntryCount(), 6u);
    EXPECT_EQ(NameOf(px, 5), "Entry 5");
    const Entry* pxEntry = px->GetEntry(2);
    ASSERT_EQ(pxEntry->GetContainerCount(), 4u) << "one copy per element of the template";
    const auto* pxModel = static_cast<const Anim*>(pxEntry->GetContainerItem(2));
    ASSERT_EQ(pxModel->GetType(), u32(Orvan_GUIMenu_Root::TYPE_ELEMENT_ANIMATION));
    EXPECT_EQ(pxModel->GetSkin(), 12345u);
    EXPECT_EQ(pxModel->GetAnim(), 678u);
    EXPECT_EQ(pxModel->GetControllerFlags(), 0u) << "missing words are 0";
    EXPECT_FLOAT_EQ(pxEntry->GetContainerItem(1)->GetWorldPos().x, 50.0f) << "copies keep the template's place";

    Send(3, 5);
    EXPECT_EQ(px->GetSelection(), 5u);
    // Entry 5 is selected when the list shrinks to three, so the selection has to fall back to the
    // last one left, 2.
    g_uEntries = 3;
    Frame();
    EXPECT_EQ(px->GetEntryCount(), 3u) << "the first failing command ends the list";
    EXPECT_EQ(px->GetSelection(), 2u);
    g_uEntries = 0;
    Frame();
    EXPECT_EQ(px->GetSelection(), List::NO_SELECTION);
    g_uEntries = 4;
    Frame();
    EXPECT_EQ(px->GetSelection(), 3u) << "a list refilled after being empty selects its last entry";

    // Image lines: whole groups apply; the icon returns to the template's place each fill.
    struct Case
    {
        const char* pszLine;
        i32 iTexture;
        float afUV[4];
        float afPlace[2];
    };
    // A line holds a texture, then four UV values, then four for the place, of which x and y are
    // checked: 20 below the list's 100 gives 120. "0x10" is read as 16 and "0.5f" as 0.5. Two UV
    // values are no whole group and are ignored, and an unreadable texture gives -1; both rows
    // expect the UVs of the row before, so the order of the rows matters.
    const Case axCases[] = {
        {"3 0.25 0.5 0.75 1 10 20 30 40", 3, {0.25f, 0.5f, 0.75f, 1.0f}, {10.0f, 120.0f}},
        {"0x10 0 0 0.5 0.5f", 16, {0.0f, 0.0f, 0.5f, 0.5f}, {50.0f, 100.0f}},
        {"5 0.1 0.2", 5, {0.0f, 0.0f, 0.5f, 0.5f}, {50.0f, 100.0f}},
        {"oops 1 1 1 1", -1, {0.0f, 0.0f, 0.5f, 0.5f}, {50.0f, 100.0f}},
    };
    for (const Case& c : axCases)
    {
        g_xIconLine = c.pszLine;
        Frame();
        const auto* pxIcon = static_cast<const Orvan_GUIMenu_Element_Image*>(px->GetEntry(0)->GetContainerItem(1));
        EXPECT_EQ(pxIcon->GetTexture(), c.iTexture) << c.pszLine;
        EXPECT_FLOAT_EQ(pxIcon->GetUV(0).u, c.afUV[0]) << c.pszLine;
        EXPECT_FLOAT_EQ(pxIcon->GetUV(0).v, c.afUV[1]) << c.pszLine;
        EXPECT_FLOAT_EQ(pxIcon->GetUV(1).u, c.afUV[2]) << c.pszLine;
        EXPECT_FLOAT_EQ(pxIcon->GetUV(1).v, c.afUV[3]) << c.pszLine;
        // Entries hang from the list (at y 100) and are placed when drawn.
        GUISys::Render();
        EXPECT_FLOAT_EQ(pxIcon->GetWorldPos().x, c.afPlace[0]) << c.pszLine;
        EXPECT_FLOAT_EQ(pxIcon->GetWorldPos().y, c.afPlace[1]) << c.pszLine;
    }
}

TEST_F(GuiListBox, MovesTheSelectionWithHeldDirections)
{
    g_uEntries = 5;
    List* px = Open(5, 3);
    ASSERT_NE(px, nullptr);
    struct Case
    {
        bool bWrap;
        u32 uFrom, uButton, uTo, uSound;
    };
    // At either end the wrap decides: up from 0 stays and sounds refused without it, and goes to 4
    // with it. From the middle the selection moves by one, whatever the wrap.
    const Case axCases[] = {
        {false, 0, GUIINPUT_UP_HELD, 0, GUIAUDIO_REFUSED},    {true, 0, GUIINPUT_UP_HELD, 4, GUIAUDIO_FOCUS_MOVED},
        {false, 4, GUIINPUT_DOWN_HELD, 4, GUIAUDIO_REFUSED},  {true, 4, GUIINPUT_DOWN_HELD, 0, GUIAUDIO_FOCUS_MOVED},
        {false, 2, GUIINPUT_UP_HELD, 1, GUIAUDIO_FOCUS_MOVED}, {false, 2, GUIINPUT_DOWN_HELD, 3, GUIAUDIO_FOCUS_MOVED},
    };
    for (const Case& c : axCases)
    {
        px->SetWrap(c.bWrap);
        px->SetSelection(c.uFrom);
        // Cleared after the selection is set, so only the sound and message caused by the button
        // are counted.
        GuiTest::g_xSounds.clear();
        GuiTest::g_xToGame.clear();
        Frame(c.uButton);
        // A frame without buttons lets go of the direction, so the next case starts with nothing
        // held.
        Frame();
        EXPECT_EQ(px->GetSelection(), c.uTo) << c.bWrap << " from " << c.uFrom;
        EXPECT_EQ(GuiTest::g_xSounds, std::vector<u32>{c.uSound}) << c.bWrap << " from " << c.uFrom;
        const bool bMoved = c.uSound == GUIAUDIO_FOCUS_MOVED;
        ASSERT_EQ(GuiTest::g_xToGame.size(), bMoved ? 1u : 0u) << "a move is reported with flag 128";
        if (bMoved)
        {
            EXPECT_EQ(GuiTest::g_xToGame[0].uValue, c.uTo);
            EXPECT_EQ(GuiTest::g_xToGame[0].uSenderType, 2010u);
        }
    }
}

TEST_F(GuiListBox, AnswersMessagesAndRunsItsCommandsOnAClick)
{
    g_uEntries = 10;
    // Cleared before the list is opened, because the request looked for below is sent during Open.
    GuiTest::g_xToGame.clear();
    List* px = Open(10, 4);
    ASSERT_NE(px, nullptr);
    bool bAsked = false;
    for (const Orvan_Message_GUIMenu_Notify& x : GuiTest::g_xToGame)
        bAsked |= x.uType == GUIMSG_DATA_REQUEST && x.uSenderID == Id("P/L");
    EXPECT_TRUE(bAsked) << "asked for its data on opening";

    // Ten entries with four shown can scroll to 10 - 4 = 6 at most, so selecting 8 gives 6. The
    // last row asks for entry 10, one past the end, and must leave the selection and scroll of the
    // row before it.
    const struct
    {
        u32 uSelect, uExpected;
        float fScroll;
    } axCases[] = {{8, 8, 6.0f}, {2, 2, 0.0f}, {5, 5, 5.0f}, {10, 5, 5.0f}};
    for (const auto& c : axCases)
    {
        Send(3, c.uSelect);
        EXPECT_EQ(px->GetSelection(), c.uExpected) << c.uSelect;
        EXPECT_FLOAT_EQ(px->GetScrollPosition(), c.fScroll) << c.uSelect;
    }

    GuiTest::g_xToGame.clear();
    // The value sent is not used as a selection here: the answer carries 5, the entry selected by
    // the loop above.
    Send(2, 0);
    ASSERT_EQ(GuiTest::g_xToGame.size(), 1u);
    EXPECT_EQ(GuiTest::g_xToGame[0].uType, u32(GUIMSG_DATA_CHANGE));
    EXPECT_EQ(GuiTest::g_xToGame[0].uValue, 5u);

    // Select with "any button" runs the commands with the selection but reports nothing.
    GuiTest::g_xToGame.clear();
    Pump::PostMessage(Id("P/L"), 77, GUIMSG_CLICKED, 2001, GUIINPUT_SELECT | GUIINPUT_ANY);
    Frame();
    EXPECT_EQ(GuiTest::g_xRun, std::vector<std::string>{"A 5"});
    EXPECT_TRUE(GuiTest::g_xToGame.empty());
    Pump::PostMessage(Id("P/L"), 77, GUIMSG_CLICKED, 2001, GUIINPUT_SELECT);
    Frame();
    ASSERT_EQ(GuiTest::g_xToGame.size(), 1u) << "select alone reports the selection";
    EXPECT_EQ(GuiTest::g_xToGame[0].uValue, 5u);

    // Handed straight to the list instead of posted, because the Frame that delivers a posted
    // message also refills the list, and the empty state could not be seen.
    const Orvan_Message_GUIMenu_Notify xClear = {GUIMSG_DATA_CHANGE | (1u << 16), 2010, Id("P/L"), 77, 0};
    EXPECT_EQ(px->HandleMessage(&xClear), 1u);
    EXPECT_EQ(px->GetEntryCount(), 0u) << "cleared until the next refill";
    Frame();
    EXPECT_EQ(px->GetEntryCount(), 10u);
    const Orvan_Message_GUIMenu_Notify xOwn = {GUIMSG_DATA_CHANGE | (1u << 16), 2010, Id("P/L"), Id("P/L"), 0};
    // The result is 1 here too, although nothing was cleared, so the return value does not tell
    // whether the list acted on a message.
    EXPECT_EQ(px->HandleMessage(&xOwn), 1u);
    EXPECT_EQ(px->GetEntryCount(), 10u) << "its own messages are ignored";
}

TEST_F(GuiListBox, DrawsTheVisibleEntriesWithTheSelectionFocused)
{
    g_uEntries = 10;
    List* px = Open(10, 4);
    ASSERT_NE(px, nullptr);
    px->SetSelection(8);
    float fGlow = 0.0f;
    // With 8 selected the list is scrolled to its limit of 6 and shows entries 6 to 9. Entry 8 is
    // the third row, at 100 + 2 * 10 = 120, where the glow is expected.
    EXPECT_EQ(DrawnNames(&fGlow), (std::vector<std::string>{"Entry 6@100", "Entry 7@110", "Entry 8@120", "Entry 9@130"}));
    EXPECT_FLOAT_EQ(fGlow, 120.0f) << "only the selected entry is drawn Focused";
}

TEST_F(GuiListBox, CarouselsDrawTheSelectionInTheSecondRow)
{
    struct Case
    {
        bool bWrap;
        u32 uSelect;
        std::vector<std::string> xRows;
        u32 uSelection;
    };
    // With wrap the row above entry 0 shows entry 4, so any entry can take the second row. Without
    // it nothing stands above 0 or below 4, so the selection moves to 1 or 3 to keep three real
    // entries in view.
    const Case axCases[] = {
        {false, 0, {"Entry 0@100", "Entry 1@110", "Entry 2@120"}, 1},
        {true, 0, {"Entry 4@100", "Entry 0@110", "Entry 1@120"}, 0},
        {false, 4, {"Entry 2@100", "Entry 3@110", "Entry 4@120"}, 3},
        {true, 4, {"Entry 3@100", "Entry 4@110", "Entry 0@120"}, 4},
    };
    g_uEntries = 5;
    List* px = Open(5, 3, true);
    ASSERT_NE(px, nullptr);
    EXPECT_EQ(px->GetType(), 2012u);
    for (const Case& c : axCases)
    {
        px->SetWrap(c.bWrap);
        px->SetSelection(c.uSelect);
        float fGlow = 0.0f;
        EXPECT_EQ(DrawnNames(&fGlow), c.xRows) << c.bWrap << " " << c.uSelect;
        // The same for each case: the glow marks the second row, at 100 + 10, whichever entry is
        // there.
        EXPECT_FLOAT_EQ(fGlow, 110.0f) << c.bWrap << " " << c.uSelect;
        EXPECT_EQ(px->GetSelection(), c.uSelection) << c.bWrap << " " << c.uSelect;
    }
}

TEST_F(GuiListBox, RefusesRecordsItCannotReadInStep)
{
    struct Case
    {
        const char* pszWhat;
        void (*pfnBreak)(Object&);
    };
    const Case axCases[] = {
        {"no visible entry", [](Object& o) { o.uVisibleLines = 0; }},
        {"too many entries", [](Object& o) { o.uCapacity = 100000; }},
        {"too many visible entries", [](Object& o) { o.uVisibleLines = 0x7FFFFFFF; }},
        {"a template of another type", [](Object& o) { o.xTemplate[0].uType = 2001; }},
        {"a command for no element", [](Object& o) { o.xPopulationIDs = {0, 1234}; }},
    };
    for (const Case& c : axCases)
    {
        // The page is named after the case, so each one looks for an id that no earlier case could
        // have loaded.
        Object xPage = Page(c.pszWhat);
        Object xList = MakeList(4, 2, false);
        c.pfnBreak(xList);
        xPage.xChildren = {xList};
        // Either outcome counts as a refusal: the loader does not take the file, or it does and no
        // page comes of it.
        EXPECT_FALSE(LoadPage(xPage) && GUISys::GetMenuPageByID(Id(c.pszWhat))) << c.pszWhat;
    }
    // Every version of the list, the carousel and the animation element
    // reads in step with the sibling after it.
    for (u32 v = 0; v <= 3; ++v)
        for (u32 uSkin : {0u, 7u})
        {
            const std::string xName = "V" + std::to_string(v) + "_" + std::to_string(uSkin);
            Object xPage = Page(xName);
            Object xList = MakeList(3, 1, false);
            xList.uVersion = v;
            Object xCarousel = MakeList(3, 1, true);
            // Renamed because MakeList calls both "L"; under one page they would share a path and
            // so an id.
            xCarousel.xName = "C";
            xCarousel.uVersion = v;
            Object xModel = Animation("M", uSkin, 9, 0, 0, 10, 10);
            xModel.uVersion = v;
            // After is the last record, so it can be found only if the three before it were each
            // read to exactly their end.
            xPage.xChildren = {xList, xCarousel, xModel, Image("After", 1, 2, 3, 4)};
            EXPECT_TRUE(LoadPage(xPage)) << xName;
            EXPECT_NE(Find(xName + "/After"), nullptr) << xName;
            const auto* pxModel = static_cast<const Anim*>(Find(xName + "/M"));
            ASSERT_NE(pxModel, nullptr) << xName;
            EXPECT_FLOAT_EQ(pxModel->GetFieldOfView(), 0.654f) << xName;
            // Only version 0 with a skin of 0 loses the animation and reads 0; with skin 7, or
            // from version 1 on, the 9 is kept.
            EXPECT_EQ(pxModel->GetAnim(), v >= 1 || uSkin ? 9u : 0u) << xName;
        }
    // Lists and carousels have no newest version: a later one is read as
    // the newest known.
    for (u32 v : {4u, 9u, 0xFFFFFFFFu})
    {
        const std::string xName = "Later" + std::to_string(v);
        Object xPage = Page(xName);
        Object xList = MakeList(3, 1, false);
        xList.uVersion = v;
        Object xCarousel = MakeList(3, 1, true);
        xCarousel.xName = "C";
        xCarousel.uVersion = v;
        xPage.xChildren = {xList, xCarousel, Image("After", 1, 2, 3, 4)};
        EXPECT_TRUE(LoadPage(xPage)) << xName;
        EXPECT_NE(Find(xName + "/L"), nullptr) << xName;
        EXPECT_NE(Find(xName + "/C"), nullptr) << xName;
        EXPECT_NE(Find(xName + "/After"), nullptr) << xName;
    }
}

TEST_F(GuiListBox, AnimationElementsPlayTurnAndPutTheCameraBack)
{
    HierarchyWriter::Skin xSkin;
    xSkin.xName = "body";
    xSkin.xParents = {0};
    xSkin.xFrames = {{}};
    ASSERT_EQ(HierarchyWriter::LoadSkin(xSkin), 1);
    // Both keys of each track hold the same rotation, so the clips themselves turn nothing and any
    // turn measured below comes from the element.
    for (const char* pszName : {"walk", "wave"})
    {
        HierarchyWriter::Anim xAnim;
        xAnim.xName = pszName;
        xAnim.xTracks = {{{{Orvan_Quat(0, 0, 0, 1), 0.0f}, {Orvan_Quat(0, 0, 0, 1), 1.0f}}, true, {{0, 0, 0}}}};
        ASSERT_EQ(AddAnimChunk(xAnim), 1);
    }
    // Skins and animations are referred to by the hash of their name, so these must be the names
    // loaded above.
    const u32 uWalk = Orvan_GetHashID("walk");
    const u32 uWave = Orvan_GetHashID("wave");
    Object xPage = Page("P");
    Object xModel = Animation("M", Orvan_GetHashID("body"), uWalk, 100, 100, 200, 100);
    xModel.uVersion = 2;
    xModel.afRotationSpeed[1] = 1.0f;
    xPage.xChildren = {xModel};
    ASSERT_TRUE(LoadPage(xPage));
    GUISys::OpenMenuPage(Id("P"), true, false);
    auto* px = static_cast<Anim*>(Find("P/M"));
    ASSERT_NE(px, nullptr);
    EXPECT_EQ(px->GetAnimation(), nullptr) << "the model is made by the first update";
    Frame();
    ASSERT_NE(px->GetAnimation(), nullptr);
    Orvan_Animation& rxModel = *px->GetAnimation();
    // The element plays under its own id, which is how its controller is found again in the model.
    const Orvan_AnimationController_Animation* pxPlaying = rxModel.GetControllerAnimationFromHash(px->GetID());
    ASSERT_NE(pxPlaying, nullptr);
    EXPECT_EQ(pxPlaying->GetAnimationHash(), uWalk);

    const float fTurn = px->GetRotation().y;
    // 60 frames of 1/60 second make one second. The turn is measured as a difference because the
    // frame above has already turned the model a little.
    Frames(60);
    EXPECT_NEAR(px->GetRotation().y - fTurn, 1.0f, 1e-4f) << "one radian a second about y";

    px->SetAnim(uWalk, 1);
    EXPECT_EQ(rxModel.GetControllerAnimationFromHash(px->GetID()), pxPlaying) << "the same play runs on";
    // Same animation but other flags: the controller is kept, as the pointer shows, and takes on
    // the new flags.
    px->SetAnim(uWalk, 0x10001);
    ASSERT_EQ(rxModel.GetControllerAnimationFromHash(px->GetID()), pxPlaying) << "new flags restart it";
    EXPECT_EQ(pxPlaying->GetFlags(), 0x10001u);
    px->SetAnim(uWave, 1);
    // Looked up afresh, since another animation need not play in the controller pxPlaying points
    // to; pxPlaying is not used after this change.
    ASSERT_NE(rxModel.GetControllerAnimationFromHash(px->GetID()), nullptr);
    EXPECT_EQ(rxModel.GetControllerAnimationFromHash(px->GetID())->GetAnimationHash(), uWave);

    // Drawing borrows the current camera and leaves depth writes off.
    struct ScreenSize
    {
        ScreenSize() { Orvan_Viewport::Width = 640, Orvan_Viewport::Height = 480; }
        ~ScreenSize() { Orvan_Viewport::Width = 0, Orvan_Viewport::Height = 0; }
    } xScreen;
    Orvan_Camera::SetViewingArea(0.5f, 0.5f, 0.25f, 0.25f);
    Orvan_Camera::SetPosition(Orvan_Vector_3(1.0f, 2.0f, 3.0f));
    // A copy, not a reference: Render works on the current camera itself, and the values from
    // before are needed to compare with.
    const Orvan_CameraData xBefore = *Orvan_Camera::s_pxCurrentCamera;
    // Set to true first, so that finding it false at the end shows that the drawing turned it off.
    Orvan_Render::CurrentStates.m_bZBufferWrite = true;
    GUISys::Render();
    const Orvan_CameraData& xAfter = *Orvan_Camera::s_pxCurrentCamera;
    EXPECT_EQ(xAfter.m_xViewingArea.m_fWidth, 0.5f);
    EXPECT_EQ(xAfter.m_xViewingArea.m_fLeft, 0.25f);
    EXPECT_EQ(xAfter.m_xPosition.y, 2.0f);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(xAfter.m_xOrientation[i], xBefore.m_xOrientation[i]) << i;
    EXPECT_NEAR(xAfter.m_fHalfHorizontalFOV, xBefore.m_fHalfHorizontalFOV, 1e-6f);
    EXPECT_FALSE(Orvan_Render::CurrentStates.m_bZBufferWrite);
}
