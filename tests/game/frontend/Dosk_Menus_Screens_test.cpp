// The front end's own screens: the animated background, the cliche and movie
// screens, the trophy room, the credits screens and the cheat sequences.
#include "engine/core/Orvan_Random.h"
#include "engine/core/Orvan_Viewport.h"
#include "engine/gui/Orvan_GUIMenu_Element_Text.h"
#include "engine/input/Orvan_Controller.h"
#include "engine/input/Orvan_Input.h"
#include "game/actors/Dosk_ServerEntity_Player.h"
#include "game/core/Dosk_Game_Core.h"
#include "game/core/Dosk_Settings.h"
#include "game/cutscene/Dosk_Credits_System.h"
#include "game/frontend/Dosk_PlayerProfile.h"
#include "tools/LocalisedTextWriter.h"
#include "game/frontend/Dosk_HUD.h"
#include "game/frontend/Dosk_Menus.h"
#include "tests/engine/gui/GuiTestSupport.h"

#include <cstdio>
#include <string>
#include <vector>

namespace
{
using namespace GuiChunkWriter;
using GUISys = Orvan_GUIMenu_System;
using M = Dosk_Menus;

// Takes the object by value and hands back the changed copy, so a helper's result can get its id
// inside a child list without a named variable.
Object WithID(Object x, u32 uID)
{
    x.uID = uID;
    return x;
}

// Background scan lines are found by the hash of their full path name, numbered from 0. The
// longest name used here, ending in scanline_11, fits the 64 characters with room to spare.
u32 ScanLineID(int i)
{
    char acName[64];
    std::snprintf(acName, sizeof(acName), "VELA_MenuBackground/ScanLine_Group/scanline_%d", i);
    return Orvan_GetHashID(acName);
}

bool Exec(const char16_t* pszLine) { return Orvan_CommandConsole::Execute(pszLine, nullptr, nullptr); }

// The cast is unchecked, so uID must belong to a text element. An absent element gives
// "(missing)", which keeps it apart from one that is there with an empty text.
std::string TextOf(u32 uID)
{
    auto* px = static_cast<Orvan_GUIMenu_Element_Text*>(GUISys::FindRootObjectByID(uID));
    return px ? GuiTest::Narrow(px->GetText()) : "(missing)";
}

// An absent element gives 0xFFFFFFFF because 0 is a result the trophy tests expect: an element
// that is there but shows no text.
u32 TextIDOf(u32 uID)
{
    auto* px = static_cast<Orvan_GUIMenu_Element_Text*>(GUISys::FindRootObjectByID(uID));
    return px ? px->GetTextID() : 0xFFFFFFFF;
}

// Negative sizes stand for an absent element, so a size check fails on them instead of passing by
// chance.
Orvan_GUIMenu_Dims DimsOf(u32 uID)
{
    auto* px = static_cast<Orvan_GUIMenu_Element_Base*>(GUISys::FindRootObjectByID(uID));
    return px ? px->GetDims() : Orvan_GUIMenu_Dims{-1.0f, -1.0f};
}

// -1 stands for an absent element. 0 would not do, as the fade tests expect it of entries that are
// there but invisible.
float AlphaOf(u32 uID)
{
    Orvan_GUIMenu_Root* px = GUISys::FindRootObjectByID(uID);
    return px ? px->GetColour().a : -1.0f;
}

// The remote on controller slot 0 (or another), keys set by the test.
class TestPad : public Orvan_Controller
{
public:
    // Twelve keys with two value arrays, this frame's and the last one's. The pad registers itself
    // for its slot here and unregisters in the destructor, so the input system is not left with a
    // pointer to a dead pad.
    explicit TestPad(u32 uSlot) : Orvan_Controller(uSlot, 12, AllocateKeyValues(12), AllocateKeyValues(12))
    {
        Orvan_Input::RegisterController(uSlot, this);
    }
    ~TestPad() override { Orvan_Input::UnregisterController(GetSlot()); }
    // Only this key down this frame, none the frame before.
    void Press(int iKey)
    {
        // Previous values are cleared as well, so the key reads as newly pressed on each call,
        // even when the same key comes twice running. An iKey of -1 matches no index and releases
        // the whole pad.
        for (u32 i = 0; i < 12; ++i)
        {
            m_pfPrevious[i] = 0.0f;
            m_pfCurrent[i] = static_cast<int>(i) == iKey ? 1.0f : 0.0f;
        }
    }
};

Orvan_Vector_3 LocalPos(u32 uID)
{
    Orvan_GUIMenu_Root* px = GUISys::FindRootObjectByID(uID);
    return px ? px->GetLocalPos() : Orvan_Vector_3(-9999.0f, -9999.0f, -9999.0f);
}
} // namespace

class Screens : public GuiTestBase
{
protected:
    // Cheats, full power, the continue request and the button input are statics that outlive a
    // test. They are cleared here so that one test's cheat does not unlock another's lists.
    void SetUp() override
    {
        GuiTestBase::SetUp();
        Dosk_Settings::Initialise();
        Orvan_Random::Initialise();
        Dosk_HUD::Initialise();
        for (bool& b : M::s_abCheatActive)
            b = false;
        Dosk_ServerEntity_Player::s_bFullPower = false;
        Dosk_Game_Core::s_bRequestContinue = false;
        GUISys::s_uButtonInput = 0;
    }
    void TearDown() override
    {
        // A test may end with the pause menu still up. Shutting it down and then running the
        // outro's command takes it through the same two steps as TrophyRoom's pause test, before
        // the HUD and the base are torn down.
        if (M::IsPauseMenuOn())
        {
            M::ShutdownPauseMenu();
            Exec(u"Menu.Pause.DeInitOutro");
        }
        GUISys::s_uButtonInput = 0;
        Dosk_HUD::Shutdown();
        GuiTestBase::TearDown();
    }

    // The background page with the character at (100, 50) when asked and
    // scan lines at the given heights.
    void LoadBackground(bool bCharacter, const std::vector<float>& xLines)
    {
        Object xPage = WithID(Page("Background"), M::PAGE_BACKGROUND);
        if (bCharacter)
        {
            Object xCharacter = WithID(Image("Character", 100.0f, 50.0f, 64.0f, 64.0f), M::BACKGROUND_CHARACTER);
            // A depth other than 0 lets the character test tell the two moves apart: hiding keeps
            // the 3, while rising writes 0.
            xCharacter.afPosition[2] = 3.0f;
            xPage.xChildren.push_back(xCharacter);
        }
        // Ids run from 0 without a gap, in the order of the heights given, so ScanLineID(i) finds
        // the line at xLines[i].
        for (size_t i = 0; i < xLines.size(); ++i)
            xPage.xChildren.push_back(
                WithID(Image("Line" + std::to_string(i), 0.0f, xLines[i], 640.0f, 2.0f), ScanLineID(static_cast<int>(i))));
        // A failed ASSERT leaves this function but not the test that called it. The measuring
        // below is then skipped and the test's own checks fail after it. The page must be loaded
        // first, as the measuring reads its elements.
        ASSERT_TRUE(LoadPage(xPage));
        M::InitBackgroundInfo();
    }
    // The frame time has to be set before the update, which scales the scrolling, the character's
    // move and the blink by it.
    static void Update(float fFrameTime)
    {
        Orvan_Timers::s_fFrameTime = fFrameTime;
        M::UpdateBackgrounds();
    }
};

TEST_F(Screens, ScanLinesWrapOneSpacingBeyondTheFarthestLine)
{
    // The expected wrap is the largest height, rounded, plus the rounded spacing of the lines.
    // Twelve lines from 20 to 240 give 240 + 20 = 260; the heights 10 and 30.6 give 31 + 21 = 52.
    const struct
    {
        std::vector<float> xLines;
        u32 uWrap;
        u32 uCount;
    } axCases[] = {
        {{20, 40, 60, 80, 100, 120, 140, 160, 180, 200, 220, 240}, 260, 12},
        {{-0.5f}, 0, 1},             // rounds to -1 and raises nothing
        {{300.4f}, 300, 1},          // a single line has no spacing
        {{10, 30.6f}, 31 + 21, 2},   // 30.6 rounds to 31, the spacing 20.6 to 21
        {{}, 0, 0},
    };
    for (const auto& x : axCases)
    {
        // The cases share scan line ids, so the last case's page has to go first or its lines
        // would be measured too.
        GUISys::DestroyAllMenuPages();
        LoadBackground(false, x.xLines);
        EXPECT_EQ(M::s_uScanLineWrapY, x.uWrap) << x.xLines.size() << " lines";
        EXPECT_EQ(M::s_uScanLineCount, x.uCount);
        // Measuring a second time catches a wrap distance or a count that adds to the old value
        // instead of starting afresh.
        M::InitBackgroundInfo();
        EXPECT_EQ(M::s_uScanLineWrapY, x.uWrap) << "measuring again changes nothing";
    }
}

TEST_F(Screens, ScanLinesScrollUpAndWrapWhileTheBackgroundIsOpen)
{
    LoadBackground(false, {20, 40, 60, 80, 100, 120, 140, 160, 180, 200, 220, 240});
    Update(0.1f);
    EXPECT_FLOAT_EQ(LocalPos(ScanLineID(0)).y, 20.0f) << "closed: nothing moves";

    GUISys::OpenMenuPage(M::PAGE_BACKGROUND, false, false);
    GUISys::FindRootObjectByID(ScanLineID(0))->SetLocalPos(5.0f, 0.0f, 2.0f);
    Update(0.1f);
    const Orvan_Vector_3 p = LocalPos(ScanLineID(0));
    EXPECT_FLOAT_EQ(p.y, 259.0f) << "-1 comes back at the wrap distance less 1";
    EXPECT_FLOAT_EQ(p.x, 5.0f);
    EXPECT_FLOAT_EQ(p.z, 2.0f);
    EXPECT_FLOAT_EQ(LocalPos(ScanLineID(11)).y, 239.0f);
}

// The states run 0 hidden, 1 rising, 2 shown, 3 sinking and back to 0. The character's loaded
// place, y 50, is where it is shown; hidden is 130 further down, at 180.
TEST_F(Screens, CharacterRisesWaitsAndSinksWhileTheEyesBlink)
{
    LoadBackground(true, {});
    EXPECT_FLOAT_EQ(LocalPos(M::BACKGROUND_CHARACTER).y, 180.0f) << "measured, then hidden 130 below";
    EXPECT_FLOAT_EQ(LocalPos(M::BACKGROUND_CHARACTER).z, 3.0f);

    Update(0.05f);
    EXPECT_EQ(M::s_eCharState, 0u) << "closed: the state is kept";
    EXPECT_FALSE(M::s_bCharEyeBlink);

    GUISys::OpenMenuPage(M::PAGE_BACKGROUND, false, false);
    Update(0.05f);
    EXPECT_EQ(M::s_eCharState, 1u) << "the first frame starts rising";
    EXPECT_TRUE(M::s_bCharEyeBlink) << "and shuts the eyes";
    EXPECT_FLOAT_EQ(M::s_fCharEyeBlinkDelay, 0.05f);

    // A rise takes 0.2 s, so 0.1 s brings the move value to 0.5 and y to 180 - 0.5 * 130 = 115.
    // The same step outlasts the 0.05 s blink, and the next delay is drawn at random, hence a
    // range and not a value.
    Update(0.1f);
    EXPECT_FALSE(M::s_bCharEyeBlink) << "shut for 0.05 s";
    EXPECT_GE(M::s_fCharEyeBlinkDelay, 0.05f);
    EXPECT_LT(M::s_fCharEyeBlinkDelay, 1.5f);
    EXPECT_FLOAT_EQ(M::s_fCharMoveVal, 0.5f);
    EXPECT_FLOAT_EQ(LocalPos(M::BACKGROUND_CHARACTER).y, 115.0f) << "half way up";
    EXPECT_FLOAT_EQ(LocalPos(M::BACKGROUND_CHARACTER).x, 100.0f);
    EXPECT_FLOAT_EQ(LocalPos(M::BACKGROUND_CHARACTER).z, 0.0f);

    // This step overshoots on purpose: 0.5 + 0.15 / 0.2 = 1.25, which has to be held at 1 or the
    // character would rise above y 50.
    Update(0.15f);
    EXPECT_EQ(M::s_eCharState, 2u);
    EXPECT_FLOAT_EQ(M::s_fCharMoveVal, 1.0f);
    EXPECT_FLOAT_EQ(LocalPos(M::BACKGROUND_CHARACTER).y, 50.0f) << "shown, not past it";
    EXPECT_FLOAT_EQ(M::s_fCharCountdown, 4.0f);

    // 3.9 s leaves 0.1 s of the 4 s countdown, so the state must hold; the following 0.2 s runs it
    // out. Changing state does not move the character yet, so the next 0.1 s is exactly half of
    // the way down.
    Update(3.9f);
    EXPECT_EQ(M::s_eCharState, 2u);
    Update(0.2f);
    EXPECT_EQ(M::s_eCharState, 3u) << "shown for 4 s";
    Update(0.1f);
    EXPECT_FLOAT_EQ(LocalPos(M::BACKGROUND_CHARACTER).y, 115.0f);
    Update(0.2f);
    EXPECT_EQ(M::s_eCharState, 0u);
    EXPECT_FLOAT_EQ(LocalPos(M::BACKGROUND_CHARACTER).y, 180.0f) << "hidden again";
    // The next wait in hiding is random, from 5 s up to but not including 20 s, so the test can
    // check its bounds alone.
    EXPECT_GE(M::s_fCharCountdown, 5.0f);
    EXPECT_LT(M::s_fCharCountdown, 20.0f);
}

TEST_F(Screens, WithoutTheCharacterTheStateMachineStillRuns)
{
    LoadBackground(false, {100});
    GUISys::OpenMenuPage(M::PAGE_BACKGROUND, false, false);
    // The first update starts the rise and the other five add 0.25 each, reaching 1 with one
    // update to spare. The line scrolls meanwhile: 6 * 0.05 s at 10 units a second is 3, from 100
    // to 97.
    for (int i = 0; i < 6; ++i)
        Update(0.05f);
    EXPECT_EQ(M::s_eCharState, 2u);
    EXPECT_FLOAT_EQ(LocalPos(ScanLineID(0)).y, 97.0f);
}

TEST_F(Screens, InterpolationHoldsItsFractionAndRefusesNull)
{
    const Orvan_Vector_2 xFrom(10.0f, 20.0f), xTo(30.0f, -20.0f);
    // Fractions outside 0 to 1 are held at the nearer end: 1.2 gives xTo and -1 gives xFrom. At
    // 0.25, x is 10 + 0.25 * 20 = 15 and y is 20 - 0.25 * 40 = 10.
    const struct
    {
        float t, x, y;
    } axCases[] = {{1.2f, 30.0f, -20.0f}, {-1.0f, 10.0f, 20.0f}, {0.25f, 15.0f, 10.0f}};
    for (const auto& c : axCases)
    {
        // Starting from 1 in all three parts shows that z is written as 0 and not left alone.
        Orvan_Vector_3 xOut(1.0f, 1.0f, 1.0f);
        M::PositionLinearInterpolate(&xOut, &xFrom, &xTo, c.t);
        EXPECT_FLOAT_EQ(xOut.x, c.x) << c.t;
        EXPECT_FLOAT_EQ(xOut.y, c.y) << c.t;
        EXPECT_FLOAT_EQ(xOut.z, 0.0f);
    }
    Orvan_Vector_3 xOut(7.0f, 7.0f, 7.0f);
    // A null source must leave the output as it was, which the 7 shows. A null output must simply
    // return; there the test passes by not crashing.
    M::PositionLinearInterpolate(&xOut, nullptr, &xTo, 0.5f);
    M::PositionLinearInterpolate(nullptr, &xFrom, &xTo, 0.5f);
    EXPECT_FLOAT_EQ(xOut.x, 7.0f);
}

namespace
{
constexpr u32 MOVIE_FIRST = 0xD6FDC72B;
constexpr u32 TEXT_PAGE = 0x0033155F;

// A side reference 80 by 60, the centre one 120 by 90.
Object Reference(const std::string& xName, u32 uID, float x, float y, bool bCentre)
{
    return WithID(Image(xName, x, y, bCentre ? 120.0f : 80.0f, bCentre ? 90.0f : 60.0f), uID);
}

// Strings are stored under the hash of their key, the form in which the screens look them up. They
// go to TEXT_PAGE, and a key left out of the list reads as an empty text.
void AddStrings(ChunkFileWriter& rx, const std::vector<std::pair<const char*, std::u16string>>& xStrings)
{
    std::vector<LocalisedTextWriter_String> x;
    for (const auto& [pszKey, xText] : xStrings)
        x.push_back({Orvan_GetHashID(pszKey), xText});
    LocalisedTextWriter_AddPage(rx, 1, TEXT_PAGE, x);
}
} // namespace

// A page with three reference images that give the places and sizes of the side and centre slots,
// three texts, and one group per cliche. The groups start at 5 by 5, so a size of 80 or 120 can
// only come from the carousel.
class ClicheScreen : public Screens
{
protected:
    void SetUp() override
    {
        Screens::SetUp();
        Object xPage = WithID(Page("Cliches"), M::PAGE_CLICHES);
        xPage.xChildren = {Reference("Left", M::CLICHE_LEFT, 100, 200, false),
                           Reference("Centre", M::CLICHE_CENTRE, 280, 200, true),
                           Reference("Right", M::CLICHE_RIGHT, 460, 200, false),
                           WithID(Text("Counter", u"", 0, 0, 200, 20), M::CLICHE_COUNTER),
                           WithID(Text("Title", u"", 0, 30, 200, 20), M::CLICHE_TITLE),
                           WithID(Text("Description", u"old", 0, 60, 200, 20), M::CLICHE_DESCRIPTION)};
        // Groups and their two images are found by consecutive ids, each kind counting up from its
        // own first id, so index i here is row i of the screen.
        for (u32 i = 0; i < M::NUM_CLICHES; ++i)
        {
            Object xEntry = WithID(Group("Cliche" + std::to_string(i)), 0x263074F6 + i);
            xEntry.xChildren = {WithID(Image("I", 0, 0, 5, 5), 0xD0894AA4 + i), WithID(Image("S", 0, 0, 5, 5), 0xE2B2EA7D + i)};
            xPage.xChildren.push_back(xEntry);
        }
        ChunkFileWriter x;
        AddPage(x, xPage);
        // The \xE9 in two of the keys is a single byte that goes into the hash. "Desc_01" is a
        // separate literal because a hex escape takes in each hex digit that follows, and D and e
        // are hex digits.
        AddStrings(x, {{"MENU_EPISODE_NAME_FAR", u"Far Away"}, {"DOSK_LOCATION_HOUSE", u"the House"},
                       {"FE_Clich\xE9_01", u"Lucky Start"}, {"FE_Clich\xE9" "Desc_01", u"Found first."}});
        std::vector<LocalisedTextWriter_String> xFixed = {{M::CLICHE_LOCKED_PREFIX, u"Hidden in "},
                                                          {M::CLICHE_COUNTER_LABEL, u"Found: "}};
        // The locked prefix and the counter label go to a second text page. The elements look in
        // the first one, so most checks see "Far Away" and "31" without them until a test switches
        // the page.
        LocalisedTextWriter_AddPage(x, 1, TEXT_PAGE + 1, xFixed);
        ASSERT_TRUE(Load(x));
        // With this name, row 0's place is looked up as MENU_EPISODE_NAME_FAR: the number in front
        // is dropped. The table is static, so TearDown puts the default back.
        M::s_apcEpFileNames[0] = "01_FAR";
        Orvan_Viewport::Width = 704;
    }
    void TearDown() override
    {
        Exec(u"Cliche.DeInit");
        M::s_apcEpFileNames[0] = M::DEFAULT_EP_FILE_NAMES[0];
        Orvan_Viewport::Width = 640;
        Screens::TearDown();
    }
    // The button is down for a single update and cleared after it, so one Step is one press and a
    // following Step(0) just lets time pass.
    static void Step(u32 uButtons)
    {
        GUISys::s_uButtonInput = uButtons;
        M::Cliche_Update();
        GUISys::s_uButtonInput = 0;
    }
    // Tells which carousel slots hold an entry. Slot 2 is the centre, 1 and 3 are the sides, 0 and
    // 4 lie off the screen.
    static std::vector<bool> Window()
    {
        return std::vector<bool>(M::s_xCliches.abItemUsed, M::s_xCliches.abItemUsed + M::CAROUSEL_SLOTS);
    }
};

TEST_F(ClicheScreen, LockedClichesSayWhereTheyAreFound)
{
    // Cliche number 2 is row 1, so the list has a locked row, a found one and then another locked
    // one, which the test walks through in that order.
    Dosk_Settings::GetPlayerProfile(0)->SetClicheCollected(2, false);
    Exec(u"Cliche.Init");
    EXPECT_FALSE(M::s_abClicheUnlocked[0]) << "row 0 is bit 1";
    EXPECT_TRUE(M::s_abClicheUnlocked[1]);
    EXPECT_EQ(M::s_eCalloutType, 7u);
    EXPECT_FLOAT_EQ(M::s_xCliches.axPos[4].x, 704.0f) << "the viewport's width on this console";
    Step(0);
    // At the first entry nothing lies before the centre, so slots 0 and 1 are empty. One move to
    // the right fills slot 1, as the check after the first press shows.
    EXPECT_EQ(Window(), (std::vector<bool>{false, false, true, true, true}));
    EXPECT_EQ(M::s_xCliches.iDisplayCurrent, 1);
    EXPECT_FLOAT_EQ(DimsOf(0xD0894AA4).fWidth, 120.0f);
    EXPECT_FLOAT_EQ(DimsOf(0xE2B2EA7D).fHeight, 90.0f);
    // The texts are looked up in the title's own text page.
    auto* pxTitle = static_cast<Orvan_GUIMenu_Element_Text*>(GUISys::FindRootObjectByID(M::CLICHE_TITLE));
    ASSERT_NE(pxTitle, nullptr);
    EXPECT_EQ(TextOf(M::CLICHE_TITLE), "Far Away") << "no prefix in the front-end page";
    EXPECT_EQ(TextOf(M::CLICHE_DESCRIPTION), "");

    Step(0x8);
    // Idle updates let the slide finish before the texts and the window are checked and before the
    // next press.
    for (int i = 0; i < 20; ++i)
        Step(0);
    EXPECT_EQ(Window(), (std::vector<bool>{false, true, true, true, true}));
    // Row 1 is found, but the page has no strings for it, so both texts go empty. The description
    // also had "old" in it when the page was loaded, so an update that skipped it would show.
    EXPECT_EQ(TextOf(M::CLICHE_TITLE), "");
    EXPECT_EQ(TextOf(M::CLICHE_DESCRIPTION), "") << "a found cliche without its texts";
    Step(0x8);
    for (int i = 0; i < 20; ++i)
        Step(0);
    EXPECT_EQ(TextOf(M::CLICHE_TITLE), "the House");
}

TEST_F(ClicheScreen, CheatOneUnlocksEveryClicheAndTheEndBumps)
{
    M::s_abCheatActive[1] = true;
    Exec(u"Cliche.Init");
    for (bool b : M::s_abClicheUnlocked)
        EXPECT_TRUE(b);
    EXPECT_EQ(TextOf(M::CLICHE_COUNTER), "31");
    EXPECT_EQ(TextOf(M::CLICHE_TITLE), "Lucky Start");
    EXPECT_EQ(TextOf(M::CLICHE_DESCRIPTION), "Found first.");
    // Jumping straight to the last row saves thirty slides. A press to the right there must play
    // sound 4, the bump, and leave both the row and the window alone.
    M::s_xCliches.iCurrent = static_cast<i32>(M::NUM_CLICHES) - 1;
    GuiTest::g_xSounds.clear();
    Step(0x8);
    EXPECT_EQ(GuiTest::g_xSounds, (std::vector<u32>{4}));
    EXPECT_EQ(M::s_fScrollDir, 0.0f) << "no slide at the end";
    EXPECT_EQ(M::s_xCliches.iCurrent, 30);
    EXPECT_EQ(Window(), (std::vector<bool>{true, true, true, false, false}));
}

TEST_F(ClicheScreen, TheLockedPrefixAndCounterLabelComeFromTheElementsPage)
{
    // The page has to be switched before Cliche.Init, which writes the texts. Now the prefix and
    // the label are found but the place name is not, so the title ends after "Hidden in ".
    for (u32 uID : {M::CLICHE_TITLE, M::CLICHE_COUNTER})
        static_cast<Orvan_GUIMenu_Element_Text*>(GUISys::FindRootObjectByID(uID))->SetTextPage(TEXT_PAGE + 1);
    Exec(u"Cliche.Init");
    EXPECT_EQ(TextOf(M::CLICHE_TITLE), "Hidden in ") << "the place is in the other page";
    EXPECT_EQ(TextOf(M::CLICHE_COUNTER), "Found: 0");
}

// One image per movie, loaded at 10 by 10, with three references for the slots. Only the first two
// movies have a title string, enough for the tests that read titles.
class MovieScreen : public Screens
{
protected:
    void SetUp() override
    {
        Screens::SetUp();
        Object xPage = WithID(Page("Movies"), M::PAGE_MOVIES);
        xPage.xChildren = {Reference("Left", M::MOVIE_LEFT, 100, 200, false),
                           Reference("Centre", M::MOVIE_CENTRE, 280, 200, true),
                           Reference("Right", M::MOVIE_RIGHT, 460, 200, false),
                           WithID(Text("Counter", u"", 0, 0, 200, 20), M::MOVIE_COUNTER),
                           WithID(Text("Title", u"old", 0, 30, 200, 20), M::MOVIE_TITLE)};
        for (u32 i = 0; i < M::NUM_MOVIES; ++i)
            xPage.xChildren.push_back(WithID(Image("Movie" + std::to_string(i), 0, 0, 10, 10), MOVIE_FIRST + i));
        ChunkFileWriter x;
        AddPage(x, xPage);
        AddStrings(x, {{"HUD_COLLECTIBLE_OF", u"of"}, {"MENU_NO_MOVIE", u"No movies"}, {"MENU_MOVIE_1", u"Arrival"},
                       {"MENU_MOVIE_2", u"Departure"}});
        ASSERT_TRUE(Load(x));
        Orvan_Viewport::Width = 640;
    }
    void TearDown() override
    {
        Exec(u"Mov.DeInit");
        Screens::TearDown();
    }
    // The frame time is set along with the button, because the tests choose it to stop a slide at
    // a known fraction.
    static void Step(u32 uButtons, float fFrameTime = 1.0f / 60.0f)
    {
        GUISys::s_uButtonInput = uButtons;
        Orvan_Timers::s_fFrameTime = fFrameTime;
        M::Movies_Update();
        GUISys::s_uButtonInput = 0;
    }
    // List nodes point into g_axMoviesList, so subtracting the start of the array turns a node's
    // data back into the movie's index.
    static std::vector<i32> Unlocked()
    {
        std::vector<i32> x;
        for (auto* p = M::g_xMoviesUnlocked.GetHead(); p; p = p->pxNext)
            x.push_back(static_cast<i32>(p->pxData - M::g_axMoviesList));
        return x;
    }
};

TEST_F(MovieScreen, CompletedEpisodesListTheirMoviesWithACounter)
{
    // Completing level 0 unlocks two movies, 0 and 1. Two entries are enough to show the first,
    // the last and a slide between them.
    Dosk_Settings::GetPlayerProfile(0)->CompleteLevel(0);
    Exec(u"Mov.Init");
    EXPECT_EQ(Unlocked(), (std::vector<i32>{0, 1}));
    EXPECT_EQ(TextOf(M::MOVIE_COUNTER), "1 of 2");
    EXPECT_EQ(TextOf(M::MOVIE_TITLE), "Arrival");
    EXPECT_EQ(M::s_eCalloutType, 10u);
    EXPECT_FLOAT_EQ(DimsOf(MOVIE_FIRST).fWidth, 120.0f) << "the first enlarged to the centre's size";
    EXPECT_FLOAT_EQ(DimsOf(MOVIE_FIRST + 1).fWidth, 80.0f);

    Step(0);
    EXPECT_EQ(M::s_xMovies.iDisplayCurrent, 1) << "the episode number";
    EXPECT_FLOAT_EQ(LocalPos(MOVIE_FIRST).x, 280.0f);
    EXPECT_FLOAT_EQ(LocalPos(MOVIE_FIRST + 1).x, 460.0f);
    EXPECT_FLOAT_EQ(LocalPos(MOVIE_FIRST + 2).x, -512.0f) << "locked movies stay parked";

    Step(0x4);
    EXPECT_EQ(GuiTest::g_xSounds, (std::vector<u32>{4})) << "no movie before the first";
    EXPECT_EQ(M::s_xMovies.iCurrent, 0);

    // Right: the list slides over 0.2 s, the new current growing.
    Step(0x8, 0.1f);
    EXPECT_EQ(GuiTest::g_xSounds.back(), 3u);
    EXPECT_EQ(TextOf(M::MOVIE_COUNTER), "2 of 2");
    EXPECT_EQ(TextOf(M::MOVIE_TITLE), "Departure");
    // The press only starts the slide; this step is the first to move it. 0.1 s of 0.2 s is half:
    // movie 1 goes from 460 towards 280 and stands at 370, movie 0 from 280 towards 100 at 190,
    // and both widths meet at 100.
    Step(0, 0.1f);
    EXPECT_FLOAT_EQ(LocalPos(MOVIE_FIRST + 1).x, 370.0f) << "half way to the centre";
    EXPECT_FLOAT_EQ(LocalPos(MOVIE_FIRST).x, 190.0f);
    EXPECT_FLOAT_EQ(DimsOf(MOVIE_FIRST + 1).fWidth, 100.0f);
    EXPECT_FLOAT_EQ(DimsOf(MOVIE_FIRST).fWidth, 100.0f);
    Step(0, 0.1f);
    Step(0, 0.1f);
    EXPECT_EQ(M::s_fScrollDir, 0.0f);
    EXPECT_FLOAT_EQ(LocalPos(MOVIE_FIRST + 1).x, 280.0f);
    EXPECT_FLOAT_EQ(DimsOf(MOVIE_FIRST + 1).fWidth, 120.0f);
    EXPECT_FLOAT_EQ(DimsOf(MOVIE_FIRST).fWidth, 80.0f);

    // Leaving the screen must empty the list and shrink the current movie, or the next opening
    // would start with an enlarged side entry.
    Exec(u"Mov.DeInit");
    EXPECT_FALSE(M::s_bMoviesUpdate);
    EXPECT_EQ(M::g_xMoviesUnlocked.GetCount(), 0u);
    EXPECT_FLOAT_EQ(DimsOf(MOVIE_FIRST + 1).fWidth, 80.0f) << "back to the side size";
}

TEST_F(MovieScreen, CheatZeroListsEveryMovieAndTheSidesFadeOverTwentyUnits)
{
    M::s_abCheatActive[0] = true;
    Exec(u"Mov.Init");
    std::vector<i32> xAll;
    for (i32 i = 0; i < static_cast<i32>(M::NUM_MOVIES); ++i)
        xAll.push_back(i);
    EXPECT_EQ(Unlocked(), xAll);
    EXPECT_EQ(TextOf(M::MOVIE_COUNTER), "1 of 37");

    // Half a second is longer than a whole slide, so these steps bring the list to rest on movie
    // 1. From there a move pushes movie 0 out of the left slot.
    Step(0x8, 0.5f);
    Step(0, 0.5f);
    Step(0, 0.5f);
    ASSERT_EQ(M::s_xMovies.iCurrent, 1);
    // From movie 1 to 2 the first slides from off the screen towards the
    // left slot: at 0.9 of the way back it is 2 units inside the band.
    Step(0x8, 0.02f);
    // 0.02 s is a tenth of the slide. Movie 0 goes from x 100 towards -80, so it stands at 100 -
    // 18 = 82. The fade runs over the 20 units before the slot, from 80 to 100, which makes the
    // alpha 2 / 20 = 0.1.
    Step(0, 0.02f);
    EXPECT_FLOAT_EQ(LocalPos(MOVIE_FIRST).x, 82.0f);
    EXPECT_NEAR(AlphaOf(MOVIE_FIRST), 0.1f, 1e-4f);
    EXPECT_FLOAT_EQ(AlphaOf(MOVIE_FIRST + 4), 0.0f) << "the entering entry waits off the screen";
}

TEST_F(MovieScreen, WithoutMoviesTheCounterSaysSoAndNothingPlays)
{
    Exec(u"Mov.Init");
    EXPECT_EQ(TextOf(M::MOVIE_COUNTER), "No movies");
    EXPECT_EQ(TextOf(M::MOVIE_TITLE), "");
    EXPECT_EQ(M::s_eCalloutType, 7u);
    EXPECT_EQ(M::s_xMovies.iDisplayCurrent, 0);
    // With an empty list, neither a move nor a request to play may touch an entry. Even the bump
    // stays silent, so no sound at all is recorded.
    Step(0x8);
    Exec(u"Menu.PlayFMV");
    EXPECT_TRUE(GuiTest::g_xSounds.empty());
}

TEST_F(MovieScreen, ElementsOfAPageGoneAreNeverTouched)
{
    M::s_abCheatActive[0] = true;
    Exec(u"Mov.Init");
    GUISys::DestroyAllMenuPages();
    // Mov.Init has stored pointers to the page's elements. They must be dropped once the pages are
    // destroyed and before Mov.DeInit, which would otherwise resize elements that no longer exist.
    M::SafeResetGameMenuVars();
    Exec(u"Mov.DeInit");
    Exec(u"Mov.Init");
    Step(0x8);
    Step(0);
    EXPECT_EQ(M::s_xMovies.iCurrent, 1) << "the list still runs without its page";
    for (const M::Dosk_Movie_Item& x : M::g_axMoviesList)
        EXPECT_EQ(x.pxElement, nullptr);
}

class TrophyRoom : public Screens
{
protected:
    void SetUp() override
    {
        Screens::SetUp();
        // The references sit in a group moved by (10, 5): the room uses
        // their places on the screen.
        Object xGroup = Group("Refs");
        // Every expected place is the reference's own plus this offset. Pimm's left reference at
        // (40, 100) counts as (50, 105), and the others' at (90, 200) as (100, 205).
        xGroup.afPosition[0] = 10.0f;
        xGroup.afPosition[1] = 5.0f;
        xGroup.xChildren = {Reference("PLeft", M::TROPHY_PIMM_LEFT, 40, 100, false),
                            Reference("PCentre", M::TROPHY_PIMM_CENTRE, 200, 100, true),
                            Reference("PRight", M::TROPHY_PIMM_RIGHT, 360, 100, false),
                            Reference("Left", M::TROPHY_LEFT, 90, 200, false),
                            Reference("Centre", M::TROPHY_CENTRE, 270, 200, true),
                            Reference("Right", M::TROPHY_RIGHT, 450, 200, false)};
        Object xPage = WithID(Page("Trophies"), M::PAGE_TROPHY_ROOM);
        xPage.xChildren = {xGroup, WithID(Text("Description", u"", 0, 400, 300, 20), M::TROPHY_DESCRIPTION)};
        // Trophies are found by hashed names numbered from 1: the group, its image and its shine.
        // Only Pimm and Yela have them here; a room opened for another character has its slots but
        // no trophies to place.
        for (const char* pszName : {"Pimm", "Yela"})
            for (u32 t = 0; t < 11; ++t)
            {
                const std::string xN = std::to_string(t + 1);
                Object xTrophy = WithID(Group(std::string(pszName) + "T" + xN), Orvan_GetHashID((std::string(pszName) + "Trophy" + xN).c_str()));
                xTrophy.xChildren = {
                    WithID(Image("I", 0, 0, 5, 5), Orvan_GetHashID((std::string(pszName) + "TrophyImage" + xN).c_str())),
                    WithID(Image("S", 0, 0, 5, 5), Orvan_GetHashID((std::string(pszName) + "TrophyShine" + xN).c_str()))};
                xPage.xChildren.push_back(xTrophy);
            }
        ChunkFileWriter x;
        AddPage(x, xPage);
        // The pause test closes the room and goes through the pause pages, so these must exist.
        // One button gives each of them something to focus.
        for (const auto& [pszName, uID] : {std::pair<const char*, u32>{"Intro", M::PAGE_PAUSE_INTRO},
                                           {"Pause", M::PAGE_PAUSE_MENU}, {"Outro", M::PAGE_PAUSE_OUTRO},
                                           {"Background", M::PAGE_BACKGROUND}})
        {
            Object xPausePage = WithID(Page(pszName), uID);
            xPausePage.xChildren = {Button("Go", 0, 0)};
            AddPage(x, xPausePage);
        }
        ASSERT_TRUE(Load(x));
    }
    void TearDown() override
    {
        Exec(u"Trophy.DeInit");
        Screens::TearDown();
    }
    // The character has to be chosen before Trophy.Init, which works out the slots and the
    // trophies won from it.
    static void Open(u32 uCharacter)
    {
        M::OpenTrophyRoomMenu(uCharacter, 0);
        Exec(u"Trophy.Init");
    }
    static void Step(u32 uButtons, float fFrameTime = 1.0f / 60.0f)
    {
        GUISys::s_uButtonInput = uButtons;
        Orvan_Timers::s_fFrameTime = fFrameTime;
        M::Trophy_Update();
        GUISys::s_uButtonInput = 0;
    }
    // Trophies are numbered from 1 in names and tests, while the array starts at 0.
    static bool Got(int i) { return M::s_bTrophyUnlocked[i - 1]; }
};

TEST_F(TrophyRoom, TrophiesAreWonByEveryCollectibleOfTheirLevel)
{
    Dosk_PlayerProfile* p = Dosk_Settings::GetPlayerProfile(0);
    // Collectibles 1 to 4 complete the level of Yela's first trophy; 6 to 9 leave the level of her
    // second one short. A trophy needs the full set, so only the first is won.
    for (unsigned int n : {1, 2, 3, 4})
        p->SetYelaCollected(n, false);
    for (unsigned int n : {6, 7, 8, 9})
        p->SetYelaCollected(n, false);
    Open(1);
    EXPECT_TRUE(Got(1));
    EXPECT_FALSE(Got(2)) << "one collectible of the level is missing";
    EXPECT_EQ(TextIDOf(M::TROPHY_DESCRIPTION), Orvan_GetHashID("FE_Trophy_Yela_FACTORY_XEN"));
    EXPECT_TRUE(M::IsTrophyWon(3, 3)) << "a level without collectibles";

    Step(0x8);
    EXPECT_EQ(TextIDOf(M::TROPHY_DESCRIPTION), 0u) << "not won: no text";
    for (int i = 0; i < 30; ++i)
        Step(0);
    // Five more moves lead from the second trophy to the seventh, index 6, Yela's last. Thirty
    // updates at 1/60 s are half a second, enough for each slide to end before the next press.
    for (int k = 0; k < 5; ++k)
    {
        Step(0x8);
        for (int i = 0; i < 30; ++i)
            Step(0);
    }
    ASSERT_EQ(M::s_xTrophies.iCurrent, 6);
    Step(0x8);
    EXPECT_EQ(GuiTest::g_xSounds.back(), 4u);
    EXPECT_EQ(TextIDOf(M::TROPHY_DESCRIPTION), 0u) << "still none after a bump";
    Step(0);
    EXPECT_EQ(M::s_xTrophies.iDisplayCurrent, 7);
}

TEST_F(TrophyRoom, TheRoomsVariablesReachItsState)
{
    // The variables are set through the console by name, without opening the room. Got_11 lands in
    // element 10, as the names count from 1.
    Exec(u"Trophy.CharIndex 2");
    EXPECT_EQ(M::s_eTrophyCharacter, 2u);
    Exec(u"Trophy.Got_11 1");
    EXPECT_TRUE(M::s_bTrophyUnlocked[10]);
    Exec(u"Trophy.Index 4");
    EXPECT_EQ(M::s_xTrophies.iDisplayCurrent, 4);
    Exec(u"Mov.Index 9");
    EXPECT_EQ(M::s_xMovies.iDisplayCurrent, 9);
}

TEST_F(TrophyRoom, CheatTwoWinsEveryTrophy)
{
    M::s_abCheatActive[2] = true;
    Open(0);
    for (int i = 1; i <= 9; ++i)
        EXPECT_TRUE(Got(i)) << i;
    EXPECT_EQ(TextIDOf(M::TROPHY_DESCRIPTION), Orvan_GetHashID("FE_Trophy_Pimm_TOWN_XEN"));
}

TEST_F(TrophyRoom, PimmHasHisOwnReferencesAndTheRightSlotIsMirrored)
{
    const struct
    {
        u32 uCharacter;
        float fSlot1X, fSlot1Y, fSlot4X;
    } axCases[] = {
        {0, 50, 105, 370 + 130},  // Pimm: left at 50, 80 wide: 130 beyond 370
        {2, 100, 205, 460 + 180}, // the others
    };
    for (const auto& c : axCases)
    {
        Open(c.uCharacter);
        EXPECT_FLOAT_EQ(M::s_xTrophies.axPos[1].x, c.fSlot1X) << c.uCharacter;
        EXPECT_FLOAT_EQ(M::s_xTrophies.axPos[1].y, c.fSlot1Y);
        EXPECT_FLOAT_EQ(M::s_xTrophies.axPos[0].x, -80.0f);
        EXPECT_FLOAT_EQ(M::s_xTrophies.axPos[4].x, c.fSlot4X);
        // The scale is how much the centre adds to a side's size: 120 / 80 - 1 = 0.5.
        EXPECT_FLOAT_EQ(M::s_xTrophies.fScaleMax, 0.5f);
        Exec(u"Trophy.DeInit");
        GUISys::CloseMenuPage(M::PAGE_TROPHY_ROOM);
    }
}

TEST_F(TrophyRoom, TheRoomKeepsTheCharacterItOpenedFor)
{
    Open(1);
    // The variable changes while the room is open. Moves and the clean-up must keep to Yela: ten
    // presses stop at her seventh trophy, and closing resizes her images, leaving Pimm's at the 5
    // they were loaded with.
    Exec(u"Trophy.CharIndex 0");
    for (int i = 0; i < 10; ++i)
    {
        Step(0x8);
        for (int k = 0; k < 20; ++k)
            Step(0);
    }
    EXPECT_EQ(M::s_xTrophies.iCurrent, 6) << "Yela's seven trophies";
    Exec(u"Trophy.DeInit");
    EXPECT_FLOAT_EQ(DimsOf(Orvan_GetHashID("YelaTrophyImage7")).fWidth, 80.0f);
    EXPECT_FLOAT_EQ(DimsOf(Orvan_GetHashID("PimmTrophyImage1")).fWidth, 5.0f) << "Pimm's room never opened";
}

TEST_F(TrophyRoom, PauseAtRestLeavesTheRoomAndTheOutroBringsItBack)
{
    Open(1);
    Step(0x8);
    // This press comes while the slide is under way and must be ignored. After the idle steps the
    // same press opens the pause menu.
    Step(0x20);
    EXPECT_FALSE(M::IsPauseMenuOn()) << "not while sliding";
    for (int i = 0; i < 30; ++i)
        Step(0);
    GuiTest::g_xSounds.clear();
    Step(0x20);
    EXPECT_TRUE(M::IsPauseMenuOn());
    EXPECT_TRUE(M::s_bPausedWhileTrophyScreenOn);
    EXPECT_FALSE(GUISys::IsMenuPageHashActive(M::PAGE_TROPHY_ROOM));
    EXPECT_EQ(GuiTest::g_xSounds, (std::vector<u32>{2}));
    // The room comes back with the outro's command, not with the shutdown, so both are needed. The
    // flag set on pausing is what tells the outro to reopen the room, and it is cleared on the
    // way.
    M::ShutdownPauseMenu();
    Exec(u"Menu.Pause.DeInitOutro");
    EXPECT_TRUE(GUISys::IsMenuPageHashActive(M::PAGE_TROPHY_ROOM));
    EXPECT_FALSE(M::s_bPausedWhileTrophyScreenOn);
}

class Credits : public Screens
{
protected:
    void LoadCredits(bool bWithText)
    {
        Object xRoll = WithID(Page("Roll"), M::PAGE_CREDITS_ROLL);
        // The roll page starts the credits itself through this command when it opens, so opening
        // the page is enough at the end of the game.
        xRoll.xInit = {16, "Menu.InitCredits", ""};
        if (bWithText)
        {
            // The credits take their strings from the text page named by one of these two
            // elements: one for the end of the game, one for the front end. Only the front end's,
            // 0x5678, has a line, so the number of lines read shows which was used.
            Object xEnd = WithID(Text("EndText", u"", 0, 0, 10, 10), M::CREDITS_TEXT_GAME_END);
            xEnd.uVersion = 7; // a text element that names its text page
            xEnd.uTextPage = 0x1234;
            Object xFront = WithID(Text("FrontText", u"", 0, 0, 10, 10), M::CREDITS_TEXT_FRONTEND);
            xFront.uVersion = 7;
            xFront.uTextPage = 0x5678;
            xRoll.xChildren = {xEnd, xFront};
        }
        ChunkFileWriter x;
        AddPage(x, xRoll);
        AddPage(x, WithID(Page("Background"), M::PAGE_BACKGROUND));
        std::vector<LocalisedTextWriter_String> xLines = {{Orvan_GetHashID("MENU_CREDITS_01"), u"Everyone"}};
        LocalisedTextWriter_AddPage(x, 1, 0x5678, xLines);
        ASSERT_TRUE(Load(x));
    }
    // The level whose end rolls the credits is played.
    void InTheFinale()
    {
        Dosk_Settings::SetLevelName(
            (std::string("envs\\") + M::GetEpisodeLevelCode(M::NUM_EPISODES - 1) + ".vela").c_str());
    }
    void TearDown() override
    {
        Dosk_Settings::SetLevelName("");
        Screens::TearDown();
    }
};

TEST_F(Credits, FromTheFrontEndTheyRollAndEndWithoutSaving)
{
    LoadCredits(true);
    Exec(u"Menu.RollCreditsFromFrontend");
    EXPECT_TRUE(M::s_bCreditsRunning);
    EXPECT_TRUE(M::s_bCreditsFrontend);
    // One line was read, so the roll used 0x5678, the front end's text page, and not 0x1234.
    EXPECT_EQ(Dosk_Credits_System::s_axCreditsData.size(), 1u) << "the front end's text page";
    EXPECT_TRUE(GUISys::IsMenuPageHashActive(M::PAGE_BACKGROUND));
    EXPECT_EQ(M::s_eCalloutType, 7u);
    Exec(u"Menu.DeInitCredits");
    EXPECT_FALSE(M::s_bCreditsRunning);
    EXPECT_TRUE(Dosk_Credits_System::s_axCreditsData.empty());
    EXPECT_FALSE(Dosk_Game_Core::s_bRequestContinue);
    EXPECT_TRUE(GUISys::IsMenuPageHashActive(M::PAGE_BACKGROUND));
}

TEST_F(Credits, AtTheEndOfTheGameTheyRollFromTheirPageAndThenGoOn)
{
    LoadCredits(true);
    Exec(u"Menu.RollCredits");
    // The command only asks for the page. The frame opens it and runs its init command, so the
    // credits are not checked before this.
    Frame();
    EXPECT_TRUE(GUISys::IsMenuPageHashActive(M::PAGE_CREDITS_ROLL));
    EXPECT_TRUE(M::s_bCreditsRunning) << "started by the page";
    EXPECT_FALSE(M::s_bCreditsFrontend);
    Exec(u"Menu.DeInitCredits");
    EXPECT_FALSE(M::s_bCreditsRunning);
    EXPECT_TRUE(Dosk_Game_Core::s_bRequestContinue);
    EXPECT_FALSE(GUISys::IsMenuPageHashActive(M::PAGE_BACKGROUND));
}

TEST_F(Credits, AtTheEndOfTheGameAfterTheFrontEndsTheyStillGoOn)
{
    // The level rolls credits at its end: the front end's credits page is
    // loaded beside the roll.
    LoadCredits(true);
    ChunkFileWriter x;
    AddPage(x, WithID(Page("Credits"), M::PAGE_CREDITS));
    ASSERT_TRUE(Load(x, "GUIMenu/credits_page.guiBE"));
    // A front-end roll is run to its end first, to leave its mark behind. If the front-end flag
    // survived into the next roll, that one would end without asking the game to continue.
    Exec(u"Menu.RollCreditsFromFrontend");
    Exec(u"Menu.DeInitCredits");
    // The episode's page goes on to the roll, which ends as the game's end.
    InTheFinale();
    M::s_bLevelComplete = true;
    Exec(u"Menu.EpisodeComplete.Continue");
    Frame();
    EXPECT_TRUE(GUISys::IsMenuPageHashActive(M::PAGE_CREDITS_ROLL));
    EXPECT_FALSE(M::s_bCreditsFrontend);
    Exec(u"Menu.DeInitCredits");
    EXPECT_TRUE(Dosk_Game_Core::s_bRequestContinue);
}

// The finale's page goes on to a roll whose page could not be loaded: the
// box says so (while its own page is there) and the game goes on as the
// roll's end does once it is closed, never before.
TEST_F(Credits, AtTheEndOfTheGameWithoutTheRollTheGameGoesOnOnceTheBoxIsClosed)
{
    for (const bool bBox : {true, false})
    {
        SCOPED_TRACE(bBox ? "with the box" : "without the box's page");
        // The box's page from the first round must go, or the second round would still find it.
        GUISys::ReleaseAllMenuPages();
        if (bBox)
        {
            ASSERT_TRUE(LoadPage(WithID(Page("PageNotLoaded"), M::PageNotLoadedBox())));
        }
        Dosk_Game_Core::s_bRequestContinue = false;
        InTheFinale();
        M::s_bLevelComplete = true;
        Exec(u"Menu.EpisodeComplete.Continue");
        // Two seconds' worth of frames at 60 a second, with the menus updated too, give a wrong
        // early continue time to show up while the box is still open.
        for (int i = 0; i < 120; ++i)
        {
            Frame();
            M::Update();
        }
        EXPECT_EQ(GUISys::GetFocusedMenuByID(), bBox ? M::PageNotLoadedBox() : 0u);
        EXPECT_EQ(Dosk_Game_Core::s_bRequestContinue, !bBox);
        // With the box, this closes it and lets the game go on. Without it the request was already
        // made, and the command must leave it standing.
        Exec(u"Menu.PageNotLoaded.Ok");
        EXPECT_EQ(GUISys::GetFocusedMenuByID(), 0u);
        EXPECT_TRUE(Dosk_Game_Core::s_bRequestContinue);
    }
}

TEST_F(Credits, WithoutTheirTextNothingRolls)
{
    // The roll page is there but lacks both text elements, so neither way in has a text page to
    // read from, and both must decline to start.
    LoadCredits(false);
    Exec(u"Menu.RollCreditsFromFrontend");
    EXPECT_FALSE(M::s_bCreditsRunning);
    Exec(u"Menu.RollCredits");
    Frame();
    EXPECT_FALSE(M::s_bCreditsRunning);
}

class Cheats : public Screens
{
protected:
    // Types the keys on the pad, fTime seconds apart.
    void Type(TestPad& rxPad, const std::vector<int>& xKeys, float fGap)
    {
        for (int iKey : xKeys)
        {
            // Time moves on before the key goes down, so fGap is the wait before each key, the
            // first included. The pad is released at the end, so a later update does not read the
            // last key again.
            Orvan_Timers::s_fLocalUnscaledTime += fGap;
            rxPad.Press(iKey);
            M::UpdateCheatSequences();
        }
        rxPad.Press(-1);
    }
    // The fixture is built before SetUp and destroyed after TearDown, so slot 0 has a controller
    // for the whole test.
    TestPad m_xPad{0};
};

// Indices into the pad's twelve key values, as Press takes them.
enum
{
    A = 0,
    B = 1,
    UP = 4,
    DOWN = 5,
    ONE = 10,
    TWO = 11
};

TEST_F(Cheats, SixKeysInTimeSwitchACheatOn)
{
    // Gaps of 0.5 s and 0.9 s are accepted and 1.5 s is not. The late ONE drops cheat 0 but is
    // itself the first key of cheat 1; without the pause that follows, the next UP would count as
    // that cheat's second key.
    Type(m_xPad, {UP, A, DOWN, TWO, B}, 0.5f);
    Type(m_xPad, {ONE}, 1.5f);
    EXPECT_FALSE(M::IsCheatEnabled(0)) << "too long before the last key";
    Orvan_Timers::s_fLocalUnscaledTime += 1.5f; // the late key began cheat 1: let it lapse
    Type(m_xPad, {UP, A, DOWN, TWO, B, ONE}, 0.9f);
    EXPECT_TRUE(M::IsCheatEnabled(0));
    EXPECT_FALSE(M::IsCheatEnabled(1));
    EXPECT_FALSE(M::IsCheatEnabled(4));
    EXPECT_EQ(M::s_iCurCheatSequence, -1);
}

TEST_F(Cheats, AWrongKeyDropsTheSequenceAndMayStartAnother)
{
    // After UP and A, cheat 0 expects DOWN, so ONE breaks it. The same press begins cheat 1 at
    // stage 1, and the five keys that follow complete it without ONE being typed again.
    Type(m_xPad, {UP, A, ONE}, 0.1f);
    EXPECT_EQ(M::s_iCurCheatSequence, 1);
    EXPECT_EQ(M::s_iCurCheatSequenceStage, 1);
    Type(m_xPad, {UP, TWO, A, DOWN, B}, 0.1f);
    EXPECT_TRUE(M::IsCheatEnabled(1));

    // A key on the second controller is a key, but not the one expected.
    TestPad xSecond(1);
    Type(m_xPad, {B, DOWN}, 0.1f);
    EXPECT_EQ(M::s_iCurCheatSequence, 2);
    Orvan_Timers::s_fLocalUnscaledTime += 0.1f;
    // The first pad was released by Type, so this is the only key down. On slot 0 ONE would have
    // begun cheat 1; from slot 1 it only breaks the sequence, which leaves -1.
    xSecond.Press(ONE);
    M::UpdateCheatSequences();
    EXPECT_EQ(M::s_iCurCheatSequence, -1);
}

TEST_F(Cheats, FullPowerSwitchesOnOnceAndOnlyThePageReadsKeys)
{
    Type(m_xPad, {TWO, B, UP, ONE, DOWN, A}, 0.1f);
    EXPECT_TRUE(M::IsCheatEnabled(3));
    EXPECT_TRUE(Dosk_ServerEntity_Player::s_bFullPower);
    // Cheat 3 stays active while the player's flag is cleared by hand. Typing the sequence again
    // must not set the flag, which shows that it is written only when the cheat goes from off to
    // on.
    Dosk_ServerEntity_Player::s_bFullPower = false;
    Type(m_xPad, {TWO, B, UP, ONE, DOWN, A}, 0.1f);
    EXPECT_FALSE(Dosk_ServerEntity_Player::s_bFullPower) << "a second time changes nothing";

    // Away from the cheat page the menus forget a sequence begun.
    Type(m_xPad, {UP, A}, 0.1f);
    EXPECT_EQ(M::s_iCurCheatSequence, 0);
    // The cheat page is not open here, so the menus' general update must reset both the sequence
    // and its stage. Otherwise the two keys typed would still count when the page is opened.
    M::Update();
    EXPECT_EQ(M::s_iCurCheatSequence, -1);
    EXPECT_EQ(M::s_iCurCheatSequenceStage, 0);
}
