// A disc lacking one of its GUI files: every page a move leads to that
// cannot be loaded leaves the player where they were, told so by a box
// over the page (when the box's own file is there), and the game goes on.
// Each of the disc's GUI files is removed in turn and reached by the way a
// player reaches it. The pages the game opens by itself (the pause menu
// over a level, an episode's end page, the credits after the finale) are
// told of so too: the box waits for a key, and its OK or B leads on where
// the page would have, saving as the page would (at an episode's end and
// after the finale: the next run goes on from that save in the hub).
#include "tests/scenarios/FrontEnd.h"
#include "tests/support/ScratchFolder.h"

#include <filesystem>
#include <utility>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace
{
using FrontEnd::OnPage;

// The ways to the disc's GUI files.
enum class Route
{
    // The title's A, which opens the save data check.
    TITLE,
    // New game, the second slot, which opens the keyboard.
    KEYBOARD,
    // New game, a name typed, the game begins (the background, the load
    // pages).
    NEW_GAME,
    // A level begins: the hero walks, 2 pauses (and 2 again resumes), he
    // walks on (the HUD, the pause pages).
    LEVEL,
    // The main menu's Credits, reached by leaving a new game's level.
    CREDITS,
    // The second level of episode 1 played to its end pad: the episode's
    // page, the box over the level, which B leads on from to the hub.
    EPISODE_END,
    // A level begins: the hero walks, 2 pauses: the box over the level,
    // whose OK gives the level back, and the hero walks on.
    PAUSE,
    // The finale, won, and OK on its page: the credits, the box, whose B
    // leads on to the main menu.
    FINALE,
};

// A name for each way, for the cases' names.
const char* NameOf(Route eWay)
{
    switch (eWay)
    {
    case Route::TITLE: return "Title";
    case Route::KEYBOARD: return "Keyboard";
    case Route::NEW_GAME: return "NewGame";
    case Route::LEVEL: return "Level";
    case Route::CREDITS: return "MainMenuCredits";
    case Route::EPISODE_END: return "EpisodeEnd";
    case Route::PAUSE: return "Pause";
    case Route::FINALE: return "Finale";
    }
    return "";
}

const char* const PAGE_NOT_LOADED = "PageNotLoaded";
const char* const NOT_LOADED_TEXT = "could not be loaded";
const char* const PAUSED = "Paused by player 1";

// The disc's GUI files and the ways each is reached.
using FileWay = std::pair<std::string, Route>;
const std::vector<FileWay> GUI_FILE_WAYS = {
    {"GUIMenu/vela.guiBE", Route::TITLE},
    {"GUIMenu/OSK.guiBE", Route::KEYBOARD},
    {"GUIMenu/FRLayout.guiBE", Route::NEW_GAME},
    {"GUIMenu/LoadPage_Vela.guiBE", Route::NEW_GAME},
    {"GUIMenu/loadpage.guiBE", Route::NEW_GAME},
    {"GUIMenu/GloblHUD.guiBE", Route::LEVEL},
    {"GUIMenu/DorbHUD.guiBE", Route::LEVEL},
    {"GUIMenu/PimmHUD.guiBE", Route::LEVEL},
    {"GUIMenu/gamemenu.guiBE", Route::PAUSE},
    {"GUIMenu/NotLoaded.guiBE", Route::LEVEL},
    {"GUIMenu/Credits.guiBE", Route::CREDITS},
    {"GUIMenu/Credits.guiBE", Route::FINALE},
    {"GUIMenu/epi_comp.guiBE", Route::EPISODE_END},
};

// How long a box is left with nothing pressed before it is looked at again.
constexpr uint32_t BOX_WAIT = 300;

// Once the box is up: the level's clock and the page, the same again after
// BOX_WAIT frames with nothing pressed, then szKey.
void WaitAtTheBoxThenPress(Scenario& rx, const std::string& szKey, uint32_t uFirst)
{
    OnPage(rx, "box", PAGE_NOT_LOADED, [szKey](Scenario& s, const ScenarioRun&) {
        s.Console(0, "Game.LevelTimer").Console(5, "GUIMenu.ShowFocusedPage");
        s.Console(BOX_WAIT, "Game.LevelTimer").Console(BOX_WAIT + 5, "GUIMenu.ShowFocusedPage");
        s.Tap(BOX_WAIT + 20, szKey);
    }, uFirst);
}

// New game in the second slot, "a" typed and Done: the game begins.
void NewGame(Scenario& rx)
{
    FrontEnd::PassTheStartUp(rx);
    FrontEnd::Way w(rx);
    w.At("SaveData", {"A"}).At("NewGame", {"DOWN", "A"});
    w.At("Keyboard", {"A", "DOWN", "DOWN", "DOWN", "DOWN", "RIGHT", "RIGHT", "RIGHT", "A"});
}

// Once the hero has walked (the level plays): 2, and 2 again once the pause
// menu is up; then he walks on, and fnWalked acts once he has gone on by two
// units.
void PauseAndWalkOn(Scenario& rx, Scenario::Actions fnWalked)
{
    rx.Stick(0, 0.0f, 1.0f);
    const auto pfZ = std::make_shared<float>(0.0f);
    rx.When(
        "walking",
        [](const ScenarioRun& r) {
            float afAt[3] = {};
            return r.LastPlace("Player 2000 ", afAt) && afAt[2] > 0.4f;
        },
        [](Scenario& s, const ScenarioRun&) { s.Stick(0, 0.0f, 0.0f).Tap(20, "2"); });
    rx.When(
        "after 2", [](const ScenarioRun& r) { return r.Frame() >= r.LastStepFrame() + 90; },
        [pfZ](Scenario& s, const ScenarioRun& r) {
            float afAt[3] = {};
            r.LastPlace("Player 2000 ", afAt);
            *pfZ = afAt[2];
            const bool bPaused = r.Output().find(PAUSED, r.Mark()) != std::string::npos;
            if (bPaused)
                s.Tap(0, "2");
            s.Stick(bPaused ? 60 : 0, 0.0f, 1.0f);
        });
    rx.When(
        "walked on",
        [pfZ](const ScenarioRun& r) {
            float afAt[3] = {};
            return r.LastPlace("Player 2000 ", afAt, r.Mark()) && afAt[2] > *pfZ + 2.0f;
        },
        std::move(fnWalked));
}

const Scenario::Actions QUIT = [](Scenario& s, const ScenarioRun&) { s.Stick(0, 0.0f, 0.0f).Console(30, "Quit"); };

// The steps after which no page the run reached held the player; the last
// must act.
std::string PlayWay(Route eWay, Scenario& rx)
{
    rx.Arg("--verbose").Arg("+Player.ShowStats 1").Frames(3000).Timeout(600);
    switch (eWay)
    {
    case Route::TITLE:
        // The box over the title; OK, the title again, whose A says so again.
        FrontEnd::PassTheStartUp(rx);
        OnPage(rx, "box", PAGE_NOT_LOADED, [](Scenario& s, const ScenarioRun&) {
            s.Console(10, "GUIMenu.ShowFocusedPage").Tap(30, "A");
        });
        OnPage(rx, "title again", "PressStart", [](Scenario& s, const ScenarioRun&) { s.Tap(10, "A"); }, 45);
        OnPage(rx, "box again", PAGE_NOT_LOADED, QUIT, 25);
        return "box again";
    case Route::KEYBOARD:
        // The box over the slots; OK, the slots again, Down lights the next,
        // B goes back to the save data check.
        FrontEnd::PassTheStartUp(rx);
        {
            FrontEnd::Way w(rx);
            w.At("SaveData", {"A"}).At("NewGame", {"DOWN", "A"});
        }
        // Once the slot's taps are done (the console takes the keys).
        OnPage(rx, "box", PAGE_NOT_LOADED, [](Scenario& s, const ScenarioRun&) {
            s.Console(10, "GUIMenu.ShowFocusedPage").Tap(30, "A");
        }, 40);
        OnPage(rx, "slots again", "NewGame", [](Scenario& s, const ScenarioRun&) {
            s.Tap(10, "DOWN").Console(30, "GUIMenu.ShowFocusedPage").Tap(50, "B");
        }, 45);
        OnPage(rx, "back", "SaveData", QUIT, 65);
        return "back";
    case Route::NEW_GAME:
        NewGame(rx);
        rx.When("playing", Logged("Player 2000 health"), QUIT);
        return "playing";
    case Route::LEVEL:
        FrontEnd::StartLevel(rx, "01_FAR");
        PauseAndWalkOn(rx, QUIT);
        return "walked on";
    case Route::CREDITS:
        // The level left through the pause menu's Leave and the box's Yes (lit);
        // the main menu's Credits, the box, OK, the main menu again.
        NewGame(rx);
        rx.When("playing", Logged("Player 2000 health"),
                [](Scenario& s, const ScenarioRun&) { s.Tap(30, "2"); });
        rx.When("paused", Logged(PAUSED),
                [](Scenario& s, const ScenarioRun&) { FrontEnd::Taps(s, 40, {"DOWN", "DOWN", "A"}, 20); });
        {
            FrontEnd::Way w(rx);
            w.LookAfter(90).At("QuitBox", {"A"});
            w.LookAfter(200).At("MainMenu", {"DOWN", "DOWN", "DOWN", "DOWN", "A"});
        }
        OnPage(rx, "box", PAGE_NOT_LOADED, [](Scenario& s, const ScenarioRun&) {
            s.Console(10, "GUIMenu.ShowFocusedPage").Tap(30, "A");
        }, 80);
        OnPage(rx, "menu again", "MainMenu", [](Scenario& s, const ScenarioRun&) {
            s.Tap(10, "UP").Console(30, "GUIMenu.ShowFocusedPage").Console(40, "Quit");
        }, 45);
        return "menu again";
    case Route::EPISODE_END:
        // Straight on from the court's start to its end pad; the box, B.
        FrontEnd::StartLevel(rx, "01_FAR2");
        rx.WalkTo("won", 0.0f, 33.5f, 0.5f, 300, "Player 2000 ", "Level won after ");
        WaitAtTheBoxThenPress(rx, "B", 20);
        rx.When("in the hub", Logged("Opening envs/01_House.vela"), QUIT);
        return "in the hub";
    case Route::PAUSE:
        FrontEnd::StartLevel(rx, "01_FAR");
        // 2 once the hero walks; the box, OK; no page is left, and he walks
        // on by two units.
        FrontEnd::WalkThenAct(rx, [](Scenario& s, const ScenarioRun&) { s.Stick(0, 0.0f, 0.0f).Tap(20, "2"); });
        WaitAtTheBoxThenPress(rx, "A", 30);
        {
            const auto pfZ = std::make_shared<float>(0.0f);
            rx.When(
                "after the box", [](const ScenarioRun& r) { return r.Frame() >= r.LastStepFrame() + BOX_WAIT + 60; },
                [pfZ](Scenario& s, const ScenarioRun& r) {
                    float afAt[3] = {};
                    r.LastPlace("Player 2000 ", afAt);
                    *pfZ = afAt[2];
                    s.Console(0, "GUIMenu.ShowFocusedPage").Stick(10, 0.0f, 1.0f);
                });
            rx.When(
                "walked on",
                [pfZ](const ScenarioRun& r) {
                    float afAt[3] = {};
                    return r.LastPlace("Player 2000 ", afAt, r.Mark()) && afAt[2] > *pfZ + 2.0f;
                },
                QUIT);
        }
        return "walked on";
    case Route::FINALE:
        // Won a second after it starts; OK on its page a second on: the box,
        // B; the main menu.
        FrontEnd::StartLevel(rx, "16_FINA");
        rx.When("won", Logged("Level won after "), [](Scenario& s, const ScenarioRun&) { s.Tap(59, "A"); });
        WaitAtTheBoxThenPress(rx, "B", 70);
        rx.When("front end", Logged("Opening envs/Frontend.vela"), [](Scenario&, const ScenarioRun&) {});
        OnPage(rx, "main menu", "MainMenu", QUIT, 100);
        return "main menu";
    }
    return "";
}
} // namespace

// Every GUI file of the disc has its way in the table.
TEST(FrontEndPageNotLoaded, EveryGuiFileOfTheDiscHasAWayToIt)
{
    std::set<std::string> axOnDisc, axInTable;
    for (const auto& x : std::filesystem::directory_iterator(std::string(DOSK_BINARY_DIR) + "/disc/GUIMenu"))
        axOnDisc.insert("GUIMenu/" + x.path().filename().string());
    ASSERT_FALSE(axOnDisc.empty());
    for (const FileWay& x : GUI_FILE_WAYS)
        axInTable.insert(x.first);
    for (const std::string& szFile : axOnDisc)
        EXPECT_TRUE(axInTable.count(szFile)) << szFile << ": give it the way a player reaches it";
    for (const std::string& szFile : axInTable)
        EXPECT_TRUE(axOnDisc.count(szFile)) << szFile << " is no longer on the disc";
}

class FrontEndPageNotLoaded : public ::testing::TestWithParam<FileWay>
{
};

// The run's game, begun from a level named on the command line, saves into
// a slot of its own: the slot of the one save the folder holds (-1 when it
// holds none, or more), its file's name in rszFile.
int SavedSlot(const std::string& szNand, std::string& rszFile)
{
    int iSlot = -1, iSaves = 0;
    for (const auto& [szName, xFile] : FrontEnd::SavedFiles(szNand))
    {
        const std::size_t uDot = szName.rfind('.');
        if (szName.rfind("empty", 0) == 0 || uDot == std::string::npos || uDot + 2 != szName.size() ||
            szName[uDot + 1] < '0' || szName[uDot + 1] > '2')
            continue;
        ++iSaves;
        iSlot = szName[uDot + 1] - '0';
        rszFile = szName;
    }
    return iSaves == 1 ? iSlot : -1;
}

TEST_P(FrontEndPageNotLoaded, ItsWayHoldsNobody)
{
    const std::string& szFile = GetParam().first;
    const Route eWay = GetParam().second;
    const FrontEnd::DiscWithout xDisc({szFile});
    ASSERT_TRUE(xDisc.Removed()) << szFile;
    Scenario x("without_" + std::filesystem::path(szFile).stem().string() + "_" + NameOf(eWay));
    xDisc.Use(x);
    const std::string szLast = PlayWay(eWay, x);
    const ScenarioRun r = x.Run();
    EXPECT_EQ(r.Status(), 0) << r.Output();
    ASSERT_GE(r.StepFrame(szLast), 0) << szFile << " missing held the player\n" << r.StepsTaken() << r.Output();
    // The file is named in one line, however often it was asked for.
    EXPECT_EQ(r.Count(std::filesystem::path(szFile).filename().string() + " could not be loaded"), 1u) << r.Output();
    const std::vector<FrontEnd::PageReport> xShown = FrontEnd::PageReports(r);
    switch (eWay)
    {
    case Route::TITLE:
    case Route::CREDITS:
        ASSERT_EQ(xShown.size(), 2u - (eWay == Route::TITLE)) << r.StepsTaken() << r.Output();
        EXPECT_EQ(xShown[0].szPage, PAGE_NOT_LOADED);
        EXPECT_TRUE(xShown[0].Says(NOT_LOADED_TEXT)) << r.Output();
        if (eWay == Route::CREDITS)
        {
            EXPECT_EQ(xShown[1].szPage, "MainMenu");
            EXPECT_EQ(xShown[1].szWidget, "Options") << "Up moved from Credits";
        }
        break;
    case Route::KEYBOARD:
        ASSERT_EQ(xShown.size(), 2u) << r.StepsTaken() << r.Output();
        EXPECT_EQ(xShown[0].szPage, PAGE_NOT_LOADED);
        EXPECT_TRUE(xShown[0].Says(NOT_LOADED_TEXT)) << r.Output();
        // The slots as left, the second lit; Down lit the third.
        EXPECT_EQ(xShown[1].szPage, "NewGame");
        EXPECT_EQ(xShown[1].szWidget, "Slot3");
        EXPECT_EQ(r.Position("Opening envs/01_FAR.vela"), std::string::npos) << "no game began";
        break;
    case Route::EPISODE_END:
    case Route::PAUSE:
    case Route::FINALE:
    {
        // The box, and the box still with the level stood still behind it
        // after five seconds with nothing pressed; after the pause's OK no
        // page is left.
        ASSERT_EQ(xShown.size(), 2u + (eWay == Route::PAUSE)) << r.StepsTaken() << r.Output();
        for (std::size_t i = 0; i < 2; ++i)
        {
            EXPECT_EQ(xShown[i].szPage, PAGE_NOT_LOADED) << i;
            EXPECT_TRUE(xShown[i].Says(NOT_LOADED_TEXT)) << i << "\n" << r.Output();
        }
        if (eWay == Route::PAUSE)
        {
            EXPECT_EQ(xShown[2].szPage, "") << r.Output();
        }
        const std::vector<std::string> axClock = r.Values("Game.LevelTimer");
        ASSERT_EQ(axClock.size(), 2u) << r.Output();
        EXPECT_EQ(axClock[0], axClock[1]) << "the level went on under the box";
        break;
    }
    default: break;
    }
    if (eWay != Route::EPISODE_END && eWay != Route::FINALE)
        return;
    // Where the box led on, the game was saved first, as the page's OK
    // saves: the next run loads that save and goes on in the hub.
    std::string szSave;
    const int iSlot = SavedSlot(r.NandPath(), szSave);
    ASSERT_GE(iSlot, 0) << "the save the box's OK makes:" << FrontEnd::Names(FrontEnd::SavedFiles(r.NandPath()));
    Scenario xAgain("after_the_box_" + std::string(NameOf(eWay)));
    FrontEnd::LoadAndPlay(xAgain, iSlot, QUIT);
    const ScenarioRun rAgain = xAgain.Nand(r.NandPath()).Run();
    EXPECT_GE(rAgain.StepFrame("playing"), 0) << rAgain.StepsTaken() << rAgain.Output();
    std::string szLevels;
    for (const std::string& x : rAgain.Values("Game.Runs"))
        szLevels += x.rfind("level ", 0) == 0 ? " [" + x + "]" : "";
    EXPECT_TRUE(szLevels.find("[level envs\\01_House.vela, slot " + std::to_string(iSlot) + "]") != std::string::npos)
        << szSave << " goes on in" << szLevels;
}

INSTANTIATE_TEST_SUITE_P(Removed, FrontEndPageNotLoaded, ::testing::ValuesIn(GUI_FILE_WAYS),
                         [](const ::testing::TestParamInfo<FileWay>& x) {
                             return std::filesystem::path(x.param.first).stem().string() + "_" +
                                    NameOf(x.param.second);
                         });
