// Back (B) on every page of the front end and of the pause menu, as a
// player with a saved game meets them: each page is entered from the page
// before it, and B returns there. "GUIMenu.FocusedPage" names the page that
// has the focus (none while the game plays).
#include "tests/scenarios/FrontEnd.h"
#include "tests/support/ScratchFolder.h"

#include <filesystem>
#include <utility>
#include <vector>

namespace
{
using FrontEnd::OnPage;
using FrontEnd::Taps;

// A way through the menus: at each page, once it is the focused one, its
// buttons are tapped (14 frames apart), which lead on to the next page. The
// pages the way goes through, in order, are kept beside it.
class Way
{
public:
    explicit Way(Scenario& rx) : m_rx(rx) {}
    // Once szPage is focused (the step "page N", N counting the pages from
    // 0), taps the buttons.
    Way& At(const std::string& szPage, std::initializer_list<const char*> axTaps)
    {
        std::vector<std::pair<uint32_t, std::string>> axTimed;
        for (const char* psz : axTaps)
            axTimed.emplace_back(uint32_t(10 + 14 * axTimed.size()), psz);
        return AtTimed(szPage, axTimed);
    }
    // The same with the taps at the frames given.
    Way& AtTimed(const std::string& szPage, const std::vector<std::pair<uint32_t, std::string>>& axTaps)
    {
        const std::string szName = "page " + std::to_string(m_axPages.size());
        OnPage(
            m_rx, szName, szPage,
            [axTaps](Scenario& s, const ScenarioRun&) {
                for (const auto& x : axTaps)
                    s.Tap(x.first, x.second);
            },
            m_uFirst);
        m_uFirst = axTaps.empty() ? 10 : axTaps.back().first + 10;
        m_axPages.push_back(szPage);
        m_axSteps.push_back(szName);
        return *this;
    }
    // The next page is looked for uFrames after the step before acted.
    Way& LookAfter(uint32_t uFrames)
    {
        m_uFirst = uFrames;
        return *this;
    }
    // Enters a page from the page focused by the taps and goes back by B
    // through axBack (the pages before it) to szFrom.
    Way& EnterAndBack(const std::string& szFrom, std::initializer_list<const char*> axTaps, const std::string& szPage,
                      std::initializer_list<const char*> axBack = {})
    {
        At(szFrom, axTaps).At(szPage, {"B"});
        for (const char* psz : axBack)
            At(psz, {"B"});
        return *this;
    }
    const std::vector<std::string>& Pages() const { return m_axPages; }
    const std::vector<std::string>& Steps() const { return m_axSteps; }

private:
    Scenario& m_rx;
    uint32_t m_uFirst = 10;
    std::vector<std::string> m_axPages;
    std::vector<std::string> m_axSteps;
};

// The pages a run reached, in the order of the way's steps that acted.
std::vector<std::string> PagesReached(const ScenarioRun& r, const std::vector<std::string>& axSteps,
                                      const std::vector<std::string>& axPages)
{
    std::vector<std::string> x;
    for (std::size_t i = 0; i < axSteps.size(); ++i)
        if (r.StepFrame(axSteps[i]) >= 0)
            x.push_back(axPages[i]);
    return x;
}
} // namespace

TEST(FrontEnd, BackReturnsFromEveryPageToThePageBefore)
{
    ScratchFolder xNand;
    Scenario xProfile("back_profile");
    FrontEnd::StartANewGameInSlot2(xProfile);
    xProfile.Nand(xNand.Path()).Timeout(400);
    ASSERT_EQ(xProfile.Run().Status(), 0);
    ScratchFolder xSaved;
    std::filesystem::copy(xNand.Path(), xSaved.Path(), std::filesystem::copy_options::recursive);

    // The way's pages and steps, as the last run built them.
    std::vector<std::string> xPages, xSteps;
    const auto Back = [&xNand, &xSaved, &xPages, &xSteps]() {
        // Each run of it starts from the game saved, as it was then.
        std::filesystem::remove_all(xNand.Path());
        std::filesystem::copy(xSaved.Path(), xNand.Path(), std::filesystem::copy_options::recursive);
        Scenario x("back");
        FrontEnd::PassTheStartUp(x);
        Way w(x);
        // The save data check: Load game and New game, each left with B.
        w.EnterAndBack("SaveData", {"DOWN", "A"}, "LoadList").EnterAndBack("SaveData", {"A"}, "NewGame");
        // Load game, slot 2: the main menu, Play focused whenever it opens.
        w.At("SaveData", {"DOWN", "A"}).At("LoadList", {"DOWN", "A"});
        w.EnterAndBack("MainMenu", {"DOWN", "A"}, "Episodes");
        w.EnterAndBack("MainMenu", {"DOWN", "DOWN", "A"}, "Profiles");
        // Saved games' empty slot 1: the keyboard.
        w.EnterAndBack("MainMenu", {"DOWN", "DOWN", "A", "A"}, "Keyboard", {"Profiles"});
        w.EnterAndBack("MainMenu", {"DOWN", "DOWN", "DOWN", "A"}, "Options");
        w.EnterAndBack("MainMenu", {"DOWN", "DOWN", "DOWN", "A", "A"}, "OptionsAudio", {"Options"});
        w.EnterAndBack("MainMenu", {"DOWN", "DOWN", "DOWN", "A", "DOWN", "A"}, "OptionsControls", {"Options"});
        w.EnterAndBack("MainMenu", {"DOWN", "DOWN", "DOWN", "DOWN", "A"}, "Credits");
        w.EnterAndBack("MainMenu", {"UP", "A"}, "QuitGame");
        // Play: episode 1, paused once it plays.
        w.At("MainMenu", {"A"});
        x.Arg("--verbose").When("level", Logged("Opening envs/01_FAR.wii"),
                                [](Scenario& s, const ScenarioRun&) { s.Tap(259, "2"); });
        // The pause menu: B resumes, and so does 2 pressed again; Save (2
        // there, then Save) and, a second on, Leave level, whose question B
        // takes back.
        w.LookAfter(270).At("PauseMenu", {"B"}).At("", {"2"}).At("PauseMenu", {"2"});
        w.AtTimed("", {{10, "2"}, {26, "DOWN"}, {42, "A"}, {102, "DOWN"}, {118, "A"}});
        // Taken back, the pause menu is looked at a while (shot) before B.
        w.At("QuitBox", {"B"}).AtTimed("PauseMenu", {{40, "B"}}).At("", {});
        xPages = w.Pages();
        xSteps = w.Steps();
        return x.Nand(xNand.Path()).Frames(4000).Timeout(400);
    };
    // Back from Saved games (page 9): the main menu, whole. The question
    // over the pause menu (page 29 leaves the level), and the pause menu
    // again once B has taken it back (page 30).
    const ScenarioRun r =
        RunWithShots(Back, {{"page 9", 38, "main_menu"}, {"page 29", 144, "quit_box"}, {"page 30", 40, "paused"}});
    ASSERT_EQ(r.Status(), 0) << r.Output();
    const std::vector<std::string> xExpected = {
        "SaveData", "LoadList", "SaveData", "NewGame", "SaveData", "LoadList", "MainMenu",
        "Episodes", "MainMenu",
        "Profiles", "MainMenu",
        "Keyboard", "Profiles", "MainMenu",
        "Options", "MainMenu",
        "OptionsAudio", "Options", "MainMenu",
        "OptionsControls", "Options", "MainMenu",
        "Credits", "MainMenu",
        "QuitGame", "MainMenu",
        "PauseMenu", "", "PauseMenu", "",
        "QuitBox", "PauseMenu", ""};
    ASSERT_EQ(xPages, xExpected);
    EXPECT_EQ(PagesReached(r, xSteps, xPages), xExpected) << r.StepsTaken() << r.Output();
    EXPECT_TRUE(MatchesGolden(r, "main_menu", "frontend_back_main_menu"));
    // The question hides the pause menu under it; taken back, the menu
    // says the game was saved.
    EXPECT_TRUE(MatchesGolden(r, "quit_box", "frontend_quit_box"));
    EXPECT_TRUE(MatchesGolden(r, "paused", "frontend_paused_saved"));
}
