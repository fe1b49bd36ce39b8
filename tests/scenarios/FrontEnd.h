#pragma once
// What the front end's scenarios do alike: the start-up as a player passes
// it (the warning screen skipped with A as soon as it lets itself be, the
// logo clips, A on the title) and a profile made on a fresh console.
#include "tests/scenarios/Scenario.h"
#include "tests/support/ScratchFolder.h"

#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <map>
#include <sstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace FrontEnd
{
// The warning screen may be skipped from its seventh second; it fades out,
// the three logo clips play and the title is up by TITLE. A on it opens the
// save data check, which is up by SAVE_DATA.
constexpr uint32_t SKIP_WARNING = 380;
constexpr uint32_t TITLE = 490;
constexpr uint32_t SAVE_DATA = 520;

inline void SkipTheWarningScreen(Scenario& rx) { rx.Press(SKIP_WARNING, "A").Release(SKIP_WARNING + 4, "A"); }

// A level named on the command line ("+Menu.LoadNamedEpisode 01_FAR") loads
// at once but plays only once the warning screen, skipped, has faded out:
// LEVEL_DELAY frames later than on a disc without the warning screen.
constexpr uint32_t LEVEL_DELAY = 401;

// Starts the level named on the command line; the scenario's frames count
// from where it would start without the warning screen.
inline void StartLevel(Scenario& rx, const std::string& szLevel)
{
    SkipTheWarningScreen(rx);
    rx.Arg("+Menu.LoadNamedEpisode " + szLevel).From(LEVEL_DELAY);
}

// Pushes the stick forward from the level's start; the step acts once the
// hero has walked (the level plays), the stick still pushed.
inline void WalkThenAct(Scenario& rx, Scenario::Actions fnActions)
{
    rx.Stick(0, 0.0f, 1.0f);
    rx.When(
        "playing",
        [](const ScenarioRun& r) {
            float afAt[3] = {};
            return r.LastPlace("Player 2000 ", afAt) && afAt[2] > 0.4f;
        },
        std::move(fnActions));
}

inline void PassTheStartUp(Scenario& rx)
{
    SkipTheWarningScreen(rx);
    rx.Tap(TITLE, "A");
}

// Taps the buttons in turn, one every uStep frames from uFrame; the frame
// after the last.
inline uint32_t Taps(Scenario& rx, uint32_t uFrame, std::initializer_list<const char*> axButtons, uint32_t uStep = 12)
{
    for (const char* psz : axButtons)
    {
        rx.Tap(uFrame, psz);
        uFrame += uStep;
    }
    return uFrame;
}

// Steps that ask for the focused page ("GUIMenu.FocusedPage", typed: the
// console is open for three frames, and takes the buttons meanwhile) every
// ten frames, the first uFirst frames after the step before acted (once the
// buttons it pressed are done), until it is szPage; the last step, szStep, acts with fnActions once the console has
// closed, its frames counted from then.
inline void OnPage(Scenario& rx, const std::string& szStep, const std::string& szPage, Scenario::Actions fnActions,
                   uint32_t uFirst = 10, uint32_t uTries = 60)
{
    // Where the output stood at the first look.
    const auto puFrom = std::make_shared<std::size_t>(std::string::npos);
    // The page last named since then ("" for none, while the game plays).
    const auto Shown = [puFrom, szPage](const ScenarioRun& r) {
        const std::string szKey = "\nGUIMenu.FocusedPage:";
        const std::size_t u = *puFrom == std::string::npos ? std::string::npos : r.Output().rfind(szKey);
        if (u == std::string::npos || u + 1 < *puFrom)
            return false;
        std::string szNamed = r.Output().substr(u + szKey.size(), r.Output().find('\n', u + 1) - u - szKey.size());
        if (!szNamed.empty() && szNamed[0] == ' ')
            szNamed.erase(0, 1);
        return szNamed == szPage;
    };
    for (uint32_t k = 0; k < uTries; ++k)
        rx.When(
            szStep + " look " + std::to_string(k),
            [Shown, k, uFirst](const ScenarioRun& r) {
                // Not before the title has been passed: the logo clips take
                // the keys typed while they play.
                return r.Frame() >= TITLE + 4 &&
                       (Shown(r) || r.Frame() >= r.LastStepFrame() + (k == 0 ? uFirst : 10));
            },
            [Shown, puFrom](Scenario& s, const ScenarioRun& r) {
                if (*puFrom == std::string::npos)
                    *puFrom = r.Output().size();
                if (!Shown(r))
                    s.Console(0, "GUIMenu.FocusedPage");
            });
    // Once the console has closed again.
    rx.When(
        szStep, [Shown](const ScenarioRun& r) { return Shown(r) && r.Frame() >= r.LastStepFrame() + 3; },
        std::move(fnActions));
}

// A way through the menus: at each page, once it is the focused one, the
// widget it shows highlighted is asked for ("GUIMenu.FocusedWidget") and its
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
                s.Console(0, "GUIMenu.FocusedWidget");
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

// The build's demo disc but for some of its files (links to the others,
// or copies where links cannot be made).
class DiscWithout
{
public:
    explicit DiscWithout(const std::vector<std::string>& axFiles)
    {
        CopyFolderLinked(std::string(DOSK_BINARY_DIR) + "/disc", m_xDisc.Path());
        m_bRemoved = std::all_of(axFiles.begin(), axFiles.end(),
                                 [this](const std::string& sz) { return std::filesystem::remove(m_xDisc.File(sz)); });
    }
    bool Removed() const { return m_bRemoved; }
    // The run reads this disc (the last --disc given counts).
    void Use(Scenario& rx) const { rx.Arg("--disc").Arg(m_xDisc.Path()); }
    // One of its files, by its path on the disc.
    std::string File(const std::string& szPath) const { return m_xDisc.File(szPath); }

private:
    ScratchFolder m_xDisc;
    bool m_bRemoved = false;
};

// Files the program writes are held to a size (it inherits the limit) while
// this lives.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t uBytes)
    {
        m_bSet = getrlimit(RLIMIT_FSIZE, &m_xBefore) == 0;
        rlimit x = m_xBefore;
        x.rlim_cur = uBytes;
        m_bSet = m_bSet && setrlimit(RLIMIT_FSIZE, &x) == 0;
    }
    ~FileSizeLimit()
    {
        if (m_bSet)
            setrlimit(RLIMIT_FSIZE, &m_xBefore);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
    bool Set() const { return m_bSet; }

private:
    rlimit m_xBefore = {};
    bool m_bSet = false;
};
// Smaller than a save, larger than what the harness writes.
constexpr rlim_t SMALLER_THAN_A_SAVE = 128 * 1024;

// What GUIMenu.ShowFocusedPage printed: the focused page (empty for none),
// its lit entry, whether it is open ("open, 0 fading" once nothing comes or
// goes), the entries that can take the focus and the texts it shows.
struct PageReport
{
    std::string szPage, szWidget, szState;
    std::vector<std::string> axWidgets, axTexts;
    // Each slider's name and value.
    std::vector<std::string> axValues;
    bool operator==(const PageReport& o) const
    {
        return szPage == o.szPage && szWidget == o.szWidget && szState == o.szState && axWidgets == o.axWidgets &&
               axTexts == o.axTexts && axValues == o.axValues;
    }
    bool Settled() const { return szPage.empty() || szState == "open, 0 fading"; }
    bool Says(const std::string& sz) const
    {
        return std::any_of(axTexts.begin(), axTexts.end(),
                           [&sz](const std::string& x) { return x.find(sz) != std::string::npos; });
    }
    bool Shows(const std::string& szEntry) const
    {
        return std::find(axWidgets.begin(), axWidgets.end(), szEntry) != axWidgets.end();
    }
};

// The first whole report printed from uFrom on; where it ends in ruEnd.
inline bool ReadPageReport(const std::string& szOutput, std::size_t uFrom, PageReport& rx, std::size_t* puEnd = nullptr)
{
    const std::size_t uStart = szOutput.find("\nGUIMenu.FocusedPage:", uFrom == 0 ? 0 : uFrom - 1);
    if (uStart == std::string::npos)
        return false;
    const std::size_t uEnd = szOutput.find("\nGUIMenu.PageEnd", uStart);
    if (uEnd == std::string::npos)
        return false;
    if (puEnd)
        *puEnd = uEnd + 1;
    rx = PageReport();
    std::istringstream xLines(szOutput.substr(uStart + 1, uEnd - uStart));
    std::string szLine;
    const auto Value = [&szLine](const std::string& szName, std::string& rsz) {
        const std::string szPrefix = szName + ":";
        if (szLine.compare(0, szPrefix.size(), szPrefix) != 0)
            return false;
        rsz = szLine.substr(szPrefix.size() + (szLine.size() > szPrefix.size() && szLine[szPrefix.size()] == ' '));
        return true;
    };
    while (std::getline(xLines, szLine))
    {
        std::string sz;
        if (Value("GUIMenu.FocusedPage", rx.szPage) || Value("GUIMenu.FocusedWidget", rx.szWidget) ||
            Value("GUIMenu.PageState", rx.szState))
            continue;
        if (Value("GUIMenu.PageWidget", sz))
            rx.axWidgets.push_back(sz);
        else if (Value("GUIMenu.PageText", sz))
            rx.axTexts.push_back(sz);
        else if (Value("GUIMenu.PageValue", sz))
            rx.axValues.push_back(sz);
    }
    return true;
}

// Every report a run printed, in order.
inline std::vector<PageReport> PageReports(const ScenarioRun& r)
{
    std::vector<PageReport> ax;
    PageReport x;
    for (std::size_t u = 0; ReadPageReport(r.Output(), u, x, &u);)
        ax.push_back(x);
    return ax;
}

// The pages a run reached, in the order of the way's steps that acted.
inline std::vector<std::string> PagesReached(const ScenarioRun& r, const std::vector<std::string>& axSteps,
                                             const std::vector<std::string>& axPages)
{
    std::vector<std::string> x;
    for (std::size_t i = 0; i < axSteps.size(); ++i)
        if (r.StepFrame(axSteps[i]) >= 0)
            x.push_back(axPages[i]);
    return x;
}

// A new game on a fresh console: the second slot, the name "anna" typed on
// the keyboard ("typed", before Done), Done. The game saves and episode 1
// starts ("playing", once its character logs its state), where fnPlaying
// acts: by default the run ends a second later.
inline void StartANewGameInSlot2(
    Scenario& rx, Scenario::Actions fnPlaying = [](Scenario& s, const ScenarioRun&) { s.Console(60, "Quit"); })
{
    PassTheStartUp(rx);
    rx.Arg("+Player.ShowStats 1").Arg("--verbose").Frames(2000);
    // New game, the second slot.
    OnPage(rx, "new game", "SaveData", [](Scenario& s, const ScenarioRun&) { s.Tap(0, "A"); });
    OnPage(rx, "slots", "NewGame", [](Scenario& s, const ScenarioRun&) { Taps(s, 0, {"DOWN", "A"}, 20); });
    // a, n, n, a on the keyboard's rows of eight (a-h, i-p, q-x), then down
    // to its last row and right to Done.
    // The keyboard's page is read as it opens (and takes no typed commands).
    rx.When("keyboard", Logged("Opening GUIMenu/OSK.guiBE"), [](Scenario& s, const ScenarioRun&) {
        Taps(s, 30, {"A", "DOWN", "RIGHT", "RIGHT", "RIGHT", "RIGHT", "RIGHT", "A", "A", "UP", "LEFT", "LEFT", "LEFT",
                     "LEFT", "LEFT", "A", "DOWN", "DOWN", "DOWN", "DOWN", "RIGHT", "RIGHT", "RIGHT"});
    });
    rx.When("typed", [](const ScenarioRun& r) { return r.Frame() >= r.LastStepFrame() + 30 + 23 * 12; },
            [](Scenario& s, const ScenarioRun&) { s.Tap(10, "A"); });
    rx.When("playing", Logged("Player 2000 health"), std::move(fnPlaying));
}

// The keyboard's keys: letters in rows of eight, then Space (under the
// first two columns), Delete, Case and Done. The keys that type szName
// from the key lit (KeyN) and choose Done; none from another key.
inline std::vector<std::string> KeyboardKeys(const std::string& szName, const std::string& szLit)
{
    const std::string LETTERS = "abcdefghijklmnopqrstuvwxyz-.0123";
    if (szLit.rfind("Key", 0) != 0)
        return {};
    int iAt = std::atoi(szLit.c_str() + 3);
    std::vector<std::string> ax;
    const auto Go = [&ax](const char* pszKey, int n) {
        for (int i = 0; i < n; ++i)
            ax.push_back(pszKey);
    };
    for (const char c : szName)
    {
        const int iTo = int(LETTERS.find(c));
        Go(iTo / 8 > iAt / 8 ? "DOWN" : "UP", std::abs(iTo / 8 - iAt / 8));
        Go(iTo % 8 > iAt % 8 ? "RIGHT" : "LEFT", std::abs(iTo % 8 - iAt % 8));
        ax.push_back("A");
        iAt = iTo;
    }
    Go("LEFT", iAt % 8);
    Go("DOWN", 4 - iAt / 8);
    Go("RIGHT", 3);
    ax.push_back("A");
    return ax;
}

// A save folder made by playing, kept as it was made: each run of a
// scenario starts from a fresh copy of it.
class PlayedFolder
{
public:
    // The games were saved as asked; the (last) run that saved them.
    bool Made() const { return m_bMade; }
    const ScenarioRun& Run() const { return m_xRun; }
    // A save folder holding the games as they were saved, whatever a run
    // before changed in it.
    const std::string& Fresh() const
    {
        std::filesystem::remove_all(m_xCopy.Path());
        std::filesystem::copy(m_xFolder.Path(), m_xCopy.Path(), std::filesystem::copy_options::recursive);
        return m_xCopy.Path();
    }

protected:
    PlayedFolder() = default;
    ~PlayedFolder() = default;
    ScratchFolder m_xFolder;
    ScratchFolder m_xCopy;
    ScenarioRun m_xRun;
    bool m_bMade = false;
};

// Save folders made from a table: games begun as a player begins them (the
// save data check's New game, the slot, the name typed on the keyboard,
// Done; quit once the game plays), on a fresh console or in a copy of
// another folder made by playing, then saves damaged: one byte flipped (the size
// whole), or cut to its first half.
struct SavedGame
{
    const char* pszName;
    int iSlot;
};
struct Damage
{
    const char* pszFile;
    bool bCut;
};
class StartingSaves : public PlayedFolder
{
public:
    StartingSaves(const std::string& szName, const std::vector<SavedGame>& axGames,
                  const std::vector<Damage>& axDamage = {}, const PlayedFolder* pxOnTopOf = nullptr)
    {
        m_bMade = true;
        if (pxOnTopOf != nullptr)
        {
            m_bMade = pxOnTopOf->Made();
            std::filesystem::copy(pxOnTopOf->Fresh(), m_xFolder.Path(), std::filesystem::copy_options::recursive);
        }
        for (const SavedGame& g : axGames)
        {
            Scenario x(szName);
            PassTheStartUp(x);
            Way w(x);
            std::vector<std::pair<uint32_t, std::string>> axSlot, axName;
            for (int i = 0; i <= g.iSlot; ++i)
                axSlot.emplace_back(uint32_t(10 + 14 * axSlot.size()), i < g.iSlot ? "DOWN" : "A");
            for (const std::string& k : KeyboardKeys(g.pszName, "Key0"))
                axName.emplace_back(uint32_t(10 + 14 * axName.size()), k);
            w.At("SaveData", {"A"}).AtTimed("NewGame", axSlot).AtTimed("Keyboard", axName);
            x.When("playing", Logged("Player 2000 health"),
                   [](Scenario& s, const ScenarioRun&) { s.Console(60, "Quit"); });
            m_xRun = x.Nand(m_xFolder.Path()).Arg("+Player.ShowStats 1").Frames(3000).Timeout(400).Run();
            m_bMade = m_bMade && m_xRun.Status() == 0 && m_xRun.StepFrame("playing") >= 0;
        }
        for (const Damage& d : axDamage)
        {
            std::ifstream xIn(m_xFolder.File(d.pszFile), std::ios::binary);
            std::vector<uint8_t> x((std::istreambuf_iterator<char>(xIn)), std::istreambuf_iterator<char>());
            m_bMade = m_bMade && x.size() > 2;
            if (!m_bMade)
                return;
            if (d.bCut)
                x.resize(x.size() / 2);
            else
                x[x.size() / 3] ^= 0x10;
            m_xFolder.Write(d.pszFile, x);
        }
    }
};

// What stands in a save folder: each file's bytes and the file it is (a
// save rewritten is a new file put in the old one's place).
struct SavedFile
{
    std::vector<uint8_t> xBytes;
    std::uintmax_t uFile = 0;
    bool operator==(const SavedFile& o) const { return xBytes == o.xBytes && uFile == o.uFile; }
};
inline std::map<std::string, SavedFile> SavedFiles(const std::string& szFolder)
{
    std::map<std::string, SavedFile> x;
    for (const std::filesystem::directory_entry& e : std::filesystem::directory_iterator(szFolder))
    {
        SavedFile& rx = x[e.path().filename().string()];
        // A folder beside the saves is there by its name alone.
        if (e.is_regular_file())
        {
            std::ifstream xIn(e.path(), std::ios::binary);
            rx.xBytes.assign(std::istreambuf_iterator<char>(xIn), std::istreambuf_iterator<char>());
        }
        struct stat xStat = {};
        if (::stat(e.path().c_str(), &xStat) == 0)
            rx.uFile = xStat.st_ino;
    }
    return x;
}
inline std::string Names(const std::map<std::string, SavedFile>& x)
{
    std::string sz;
    for (const auto& [szName, xFile] : x)
        sz += " " + szName;
    return sz;
}

// Files that differ between two looks at a folder (or stand in one only).
inline std::string ChangedFiles(const std::map<std::string, SavedFile>& xBefore,
                                const std::map<std::string, SavedFile>& xAfter)
{
    std::string sz;
    for (const auto& [szName, xFile] : xBefore)
        if (!xAfter.count(szName))
            sz += " " + szName + " (gone)";
        else if (!(xAfter.at(szName) == xFile))
            sz += " " + szName + " (written)";
    for (const auto& [szName, xFile] : xAfter)
        if (!xBefore.count(szName))
            sz += " " + szName + " (new)";
    return sz;
}

// The options a player moves off their defaults: the vibration off, the
// camera's two inverts and the subtitles on; each as the game keeps it.
inline const std::vector<std::pair<std::string, std::string>> OPTIONS_SET = {
    {"Menu.Player1.VibrateOn", "false"},
    {"Menu.Player1.InvertX", "true"},
    {"Menu.Player1.InvertY", "true"},
    {"Menu.Audio.SubsOn", "true"},
};

// Load game at start-up, the load list reported, the game of slot iSlot
// (0 to 2) chosen: the way's next page is the main menu.
inline void LoadSlot(Scenario& rx, Way& rxWay, int iSlot)
{
    rxWay.At("SaveData", {"DOWN", "A"});
    OnPage(
        rx, "load list", "LoadList",
        [iSlot](Scenario& s, const ScenarioRun&) {
            s.Console(0, "GUIMenu.ShowFocusedPage");
            for (int i = 0; i <= iSlot; ++i)
                s.Tap(uint32_t(20 + 14 * i), i < iSlot ? "DOWN" : "A");
        },
        48);
    rxWay.LookAfter(uint32_t(40 + 14 * iSlot));
}

// From the start-up: slot iSlot's game loaded (LoadSlot); Play on the main
// menu, and the step "playing" acts once the hero is in the level.
inline void LoadAndPlay(Scenario& rx, int iSlot, Scenario::Actions fnPlaying)
{
    PassTheStartUp(rx);
    Way w(rx);
    LoadSlot(rx, w, iSlot);
    w.At("MainMenu", {"A"});
    rx.When("playing", Logged("Player 2000 health"), std::move(fnPlaying));
    rx.Arg("--verbose").Arg("+Player.ShowStats 1").Arg("+Game.ShowWhatRuns 1").Frames(4000).Timeout(400);
}

// From the start-up: slot iSlot's game loaded (LoadSlot); on the main menu
// Saved games, that slot lit and its page reported, back, and on to
// Options (the way's next page).
inline void LoadThenToOptions(Scenario& rx, Way& rxWay, int iSlot)
{
    LoadSlot(rx, rxWay, iSlot);
    rxWay.At("MainMenu", {"DOWN", "DOWN", "A"});
    OnPage(
        rx, "saved games", "Profiles",
        [iSlot](Scenario& s, const ScenarioRun&) {
            for (int i = 0; i < iSlot; ++i)
                s.Tap(uint32_t(10 + 14 * i), "DOWN");
            s.Console(uint32_t(20 + 14 * iSlot), "GUIMenu.ShowFocusedPage").Tap(uint32_t(40 + 14 * iSlot), "B");
        },
        48);
    rxWay.LookAfter(uint32_t(60 + 14 * iSlot)).At("MainMenu", {"DOWN", "A"});
}

// The report of the page, the first a run printed; an empty one (no page)
// when it printed none.
inline PageReport ReportOf(const ScenarioRun& r, const std::string& szPage)
{
    for (const PageReport& x : PageReports(r))
        if (x.szPage == szPage)
            return x;
    return PageReport();
}

// The next run on a save folder: slot iSlot's game loaded, its entry on
// Saved games and the Controls page reported, and the options as the game
// keeps them.
inline ScenarioRun ReadTheOptionsBack(const std::string& szNand, int iSlot)
{
    Scenario x("options_read_back");
    PassTheStartUp(x);
    Way w(x);
    LoadThenToOptions(x, w, iSlot);
    w.At("Options", {"DOWN", "A"}).AtTimed("OptionsControls", {});
    x.When("controls", Now, [](Scenario& s, const ScenarioRun&) {
        uint32_t f = 10;
        for (const auto& [szVariable, szValue] : OPTIONS_SET)
            s.Console(f += 10, szVariable);
        s.Console(f + 10, "GUIMenu.ShowFocusedPage").Console(f + 30, "Quit");
    });
    return x.Nand(szNand).Frames(3000).Timeout(400).Run();
}

// What a read back shows of the options set: each kept as set, and the
// Controls page showing them.
inline ::testing::AssertionResult ShowsTheOptionsSet(const ScenarioRun& r)
{
    if (r.StepFrame("controls") < 0)
        return ::testing::AssertionFailure() << "the Controls page was not reached\n" << r.StepsTaken() << r.Output();
    std::string szWrong;
    for (const auto& [szVariable, szValue] : OPTIONS_SET)
        if (r.Value(szVariable) != szValue)
            szWrong += " " + szVariable + " " + r.Value(szVariable) + " (set " + szValue + ")";
    const std::vector<std::string> axValues = {"Vibration off", "InvertX on", "InvertY on", "SpeedX 0.50", "SpeedY 0.50"};
    if (ReportOf(r, "OptionsControls").axValues != axValues)
        szWrong += " and the Controls page does not show them";
    if (!szWrong.empty())
        return ::testing::AssertionFailure() << "the next run reads" << szWrong << "\n" << r.Output();
    return ::testing::AssertionSuccess();
}

// The game a new player saves in slot 2 (StartANewGameInSlot2), kept for
// scenarios that start from it: at once, or once episode 1 has been played
// through (straight on through the yard's goal and the court to its end
// pad; the episode's page left with B, which saves as OK does) and the
// house hub has been reached.
class GameSavedInSlot2 : public PlayedFolder
{
public:
    enum Progress
    {
        NEW_GAME,
        EPISODE_1_DONE,
    };
    explicit GameSavedInSlot2(const std::string& szName, Progress eProgress = NEW_GAME)
    {
        Scenario x(szName);
        if (eProgress == NEW_GAME)
            StartANewGameInSlot2(x);
        else
        {
            const char* const PLAYER = "Player 2000 ";
            StartANewGameInSlot2(x, [](Scenario&, const ScenarioRun&) {});
            x.WalkTo("past the orbs", 0.0f, 33.0f, 0.8f);
            x.WalkTo("in the second level", 0.0f, 49.5f, 0.5f, 300, PLAYER, "Player 2000 health 100.0 power 0.0");
            x.WalkTo("won", 0.0f, 33.5f, 0.5f, 300, PLAYER, "Level won after ");
            OnPage(x, "page", "EpisodeComplete", [](Scenario& s, const ScenarioRun&) { s.Tap(60, "B"); }, 60);
            x.When("in the hub", Logged("Opening envs/01_House.vela"),
                   [](Scenario& s, const ScenarioRun&) { s.Console(120, "Quit"); });
            x.Frames(4000);
        }
        m_xRun = x.Nand(m_xFolder.Path()).Timeout(400).Run();
        m_bMade = m_xRun.Status() == 0 && (eProgress == NEW_GAME || m_xRun.StepFrame("in the hub") >= 0);
    }
};
} // namespace FrontEnd
