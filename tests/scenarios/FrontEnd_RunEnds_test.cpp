// What outlives a run, whichever way it ends: the options a player
// accepted (after the load, or after a save past it), a save just made, and
// a game begun without a slot (a level named on the command line), which
// takes the first slot free beside saves whole, cut short, damaged or
// another program's. Each way a run ends is tried with the options; the
// rest with a few ways each. The next run on the same save folder reads
// each back through the game (the controls it keeps, the Controls and
// Saved games pages, the load list, where a loaded game starts), and the
// folder's files show that nothing else was written: a save another program
// changed, deleted or replaced during the run is left as it left it.
#include "tests/scenarios/FrontEnd.h"
#include "tests/support/ScratchFolder.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace
{
using A = const ScenarioRun&;
using FrontEnd::ChangedFiles;
using FrontEnd::Names;
using FrontEnd::OnPage;
using FrontEnd::SavedFile;
using FrontEnd::SavedFiles;

// The ways a run ends.
enum class End
{
    // The main menu's Quit, Yes.
    MAIN_MENU_QUIT,
    // HOME, then 1 (the system menu) or 2 (restart) on the HOME menu.
    HOME_THEN_1,
    HOME_THEN_2,
    // The command console's Quit.
    CONSOLE_QUIT,
    SIGTERM_SENT,
    SIGINT_SENT,
    // The terminal the run was started from closed.
    SIGHUP_SENT,
    // The --frames limit reached.
    FRAMES_PLAYED,
    // The console's own buttons.
    RESET_PRESSED,
    POWER_PRESSED,
};

const char* NameOf(End e)
{
    switch (e)
    {
    case End::MAIN_MENU_QUIT: return "MainMenuQuit";
    case End::HOME_THEN_1: return "HomeThen1";
    case End::HOME_THEN_2: return "HomeThen2";
    case End::CONSOLE_QUIT: return "ConsoleQuit";
    case End::SIGTERM_SENT: return "Sigterm";
    case End::SIGINT_SENT: return "Sigint";
    case End::SIGHUP_SENT: return "Sighup";
    case End::FRAMES_PLAYED: return "FramesPlayed";
    case End::RESET_PRESSED: return "ResetButton";
    case End::POWER_PRESSED: return "PowerButton";
    }
    return "";
}

void PrintTo(End e, std::ostream* pxOut) { *pxOut << NameOf(e); }
std::string EndName(const ::testing::TestParamInfo<End>& x) { return NameOf(x.param); }
const End EVERY_END[] = {End::MAIN_MENU_QUIT, End::HOME_THEN_1,   End::HOME_THEN_2,   End::CONSOLE_QUIT,
                         End::SIGTERM_SENT,   End::SIGINT_SENT,   End::SIGHUP_SENT,   End::FRAMES_PLAYED,
                         End::RESET_PRESSED,  End::POWER_PRESSED};

// The step that ends the run; the main menu's Quit has steps of its own.
const char* const END_STEP = "end";

// Ends the run from the step acting, uAt frames on (the main menu's Quit
// needs the main menu: see QuitFromTheMainMenu).
void EndAt(Scenario& s, End e, uint32_t uAt)
{
    switch (e)
    {
    case End::HOME_THEN_1:
    case End::HOME_THEN_2:
        s.Press(uAt, "HOME").Release(uAt + 4, "HOME").Tap(uAt + 30, e == End::HOME_THEN_1 ? "1" : "2");
        break;
    case End::CONSOLE_QUIT: s.Console(uAt, "Quit"); break;
    case End::SIGTERM_SENT: s.Signal(uAt, SIGTERM); break;
    case End::SIGINT_SENT: s.Signal(uAt, SIGINT); break;
    case End::SIGHUP_SENT: s.Signal(uAt, SIGHUP); break;
    case End::RESET_PRESSED: s.ConsoleButton(uAt, "reset"); break;
    case End::POWER_PRESSED: s.ConsoleButton(uAt, "power"); break;
    // The frames limit, set when the run is played.
    case End::FRAMES_PLAYED:
    case End::MAIN_MENU_QUIT: break;
    }
}

// Once the main menu is up (uFirst frames after the step before): down
// from the entry lit to Quit, and Yes.
void QuitFromTheMainMenu(Scenario& rx, std::initializer_list<const char*> axDown, uint32_t uFirst)
{
    FrontEnd::Way w(rx);
    w.LookAfter(uFirst).At("MainMenu", axDown).At("QuitGame", {"LEFT", "A"});
}

// Plays the run the scenario makes on the save folder, ended as e. The
// frames limit ends it where its step "end" acts: a run played the same
// way (on a copy of the folder, ended by Quit) shows where that is.
ScenarioRun PlayAndEnd(const std::function<Scenario(End)>& fnScenario, End e, const std::string& szNand)
{
    if (e != End::FRAMES_PLAYED)
        return fnScenario(e).Nand(szNand).Run();
    ScratchFolder xCopy;
    std::filesystem::copy(szNand, xCopy.Path(), std::filesystem::copy_options::recursive);
    const ScenarioRun xFirst = fnScenario(End::CONSOLE_QUIT).Nand(xCopy.Path()).Run();
    const long iEnd = xFirst.StepFrame(END_STEP);
    if (iEnd < 0)
        return xFirst;
    Scenario x = fnScenario(e);
    return x.Nand(szNand).From(0).Frames(uint32_t(iEnd) + 2).Run();
}

// Save folders made once for the program: ba's game in the first slot and
// ja's in the third, the second free; and the same with ia's in the second.
const FrontEnd::StartingSaves& SecondSlotFree()
{
    static const FrontEnd::StartingSaves s_x("run_ends_second_free", {{"ba", 0}, {"ja", 2}});
    return s_x;
}
const FrontEnd::StartingSaves& EverySlotFull()
{
    static const FrontEnd::StartingSaves s_x("run_ends_full", {{"ia", 1}}, {}, &SecondSlotFree());
    return s_x;
}
// ba's save cut short, and with a byte changed, the second slot free.
const FrontEnd::StartingSaves& FirstCutSecondFree()
{
    static const FrontEnd::StartingSaves s_x("run_ends_first_cut", {}, {{"ba.0", true}}, &SecondSlotFree());
    return s_x;
}
const FrontEnd::StartingSaves& FirstDamagedSecondFree()
{
    static const FrontEnd::StartingSaves s_x("run_ends_first_damaged", {}, {{"ba.0", false}}, &SecondSlotFree());
    return s_x;
}
const char* const SLOT_FILES[] = {"ba.0", "ia.1", "ja.2"};
constexpr uintmax_t SAVE_BYTES = 256 * 1024;

std::string Listed(const std::vector<std::string>& ax)
{
    std::string sz;
    for (const std::string& x : ax)
        sz += " [" + x + "]";
    return sz;
}

// A day after the scenarios' clock: a save written by a run that keeps
// this clock is dated a day later.
constexpr long long A_DAY = 24 * 60 * 60;

// The way to the Options page with ia's game in play, from the title: by
// default loaded, its entry on Saved games reported, and on to Options.
using ToOptions = std::function<void(Scenario&, FrontEnd::Way&)>;
void LoadThenToOptions(Scenario& rx, FrontEnd::Way& rxWay) { FrontEnd::LoadThenToOptions(rx, rxWay, 1); }
// What another program does to the save folder just before the run ends.
using Meddle = std::function<void(const std::string& szNand)>;

// The run that sets the options: ia's game in play, Options; on the Sound
// page the subtitles on, Accept; on the Controls page the vibration off and
// both inverts on, then Accept (or not). The options as the game keeps them
// are read where that leaves the player (Options, or the Controls page),
// and the run ends there; by the main menu's Quit, through the main menu.
Scenario SetTheOptions(End e, bool bAccept = true, const ToOptions& fnToOptions = LoadThenToOptions,
                       const Meddle& fnMeddle = {})
{
    Scenario x(std::string("options_then_") + NameOf(e));
    FrontEnd::PassTheStartUp(x);
    FrontEnd::Way w(x);
    fnToOptions(x, w);
    w.At("Options", {"A"}).AtTimed("OptionsAudio", {});
    x.When("subtitles", Now,
           [](Scenario& s, A) { FrontEnd::Taps(s, 10, {"DOWN", "DOWN", "DOWN", "RIGHT", "DOWN", "A"}, 14); });
    w.LookAfter(100).At("Options", {"DOWN", "A"}).AtTimed("OptionsControls", {});
    x.When("controls", Now, [bAccept](Scenario& s, A) {
        const uint32_t f = FrontEnd::Taps(s, 10, {"LEFT", "DOWN", "RIGHT", "DOWN", "RIGHT"}, 14);
        if (bAccept)
            FrontEnd::Taps(s, f, {"DOWN", "DOWN", "DOWN", "A"}, 14);
    });
    if (bAccept)
        w.LookAfter(140).At("Options", {});
    x.When(
        "set", [bAccept](A r) { return bAccept || r.Frame() >= r.LastStepFrame() + 90; },
        [](Scenario& s, A) {
            uint32_t f = 10;
            for (const auto& [szVariable, szValue] : FrontEnd::OPTIONS_SET)
                s.Console(f += 10, szVariable);
            s.Console(f + 10, "Menu.Control.VibrateOn");
        });
    const auto Read = [](A r) { return r.Frame() >= r.LastStepFrame() + 70; };
    if (e == End::MAIN_MENU_QUIT)
    {
        x.When(END_STEP, Read, [fnMeddle](Scenario& s, A r) {
            if (fnMeddle)
                fnMeddle(r.NandPath());
            s.Tap(0, "B");
        });
        QuitFromTheMainMenu(x, {"DOWN", "DOWN", "A"}, 30);
    }
    else
        x.When(END_STEP, Read, [e, fnMeddle](Scenario& s, A r) {
            if (fnMeddle)
                fnMeddle(r.NandPath());
            EndAt(s, e, 0);
        });
    return x.Clock(A_DAY).Frames(6000).Timeout(400);
}

class RunEnds : public ::testing::TestWithParam<End>
{
};

// The run reached the step "set", and the game keeps the options as
// accepted.
::testing::AssertionResult TheOptionsWereSet(const ScenarioRun& r)
{
    if (r.StepFrame("set") < 0)
        return ::testing::AssertionFailure() << "the options were not set\n" << r.StepsTaken() << r.Output();
    for (const auto& [szVariable, szValue] : FrontEnd::OPTIONS_SET)
        if (r.Value(szVariable) != szValue)
            return ::testing::AssertionFailure() << szVariable << " " << r.Value(szVariable) << ", accepted " << szValue
                                                 << "\n" << r.Output();
    return ::testing::AssertionSuccess();
}

// Where the hero stood first in the level (z; far below the yard when never).
float FirstZ(const ScenarioRun& r)
{
    const std::size_t uLevel = r.Position("Opening envs/01_FAR.vela");
    const std::vector<std::array<float, 3>> axPlaces =
        uLevel == std::string::npos ? std::vector<std::array<float, 3>>() : r.Places("Player 2000 ", uLevel);
    return axPlaces.empty() ? -1000.0f : axPlaces.front()[2];
}

// The checkpoint's line across the yard, and where a game saved past it
// starts.
constexpr float PAST_THE_CHECKPOINT = 24.5f;
constexpr float CHECKPOINT_START = 23.0f;

struct SaveThenEnd
{
    int iSlot;
    End eEnd;
};
void PrintTo(const SaveThenEnd& x, std::ostream* pxOut) { *pxOut << "slot " << x.iSlot + 1 << ", " << NameOf(x.eEnd); }

class RunEndsAfterASave : public ::testing::TestWithParam<SaveThenEnd>
{
};

// A level started by name, with no slot: once the hero walks, 2 and Save
// game (the step "playing").
void SaveALevelStartedByName(Scenario& rx)
{
    FrontEnd::StartLevel(rx, "01_FAR");
    rx.Arg("--verbose").Arg("+Player.ShowStats 1").Arg("+Game.ShowWhatRuns 1").Frames(4000).Timeout(400);
    FrontEnd::WalkThenAct(rx, [](Scenario& s, A) { s.Stick(0, 0.0f, 0.0f).Tap(20, "2").Tap(50, "DOWN").Tap(70, "A"); });
}

// The lines of the output that start with szStart.
std::vector<std::string> LinesStarting(const ScenarioRun& r, const std::string& szStart)
{
    std::vector<std::string> ax;
    std::istringstream xLines(r.Output());
    for (std::string sz; std::getline(xLines, sz);)
        if (sz.compare(0, szStart.size(), szStart) == 0)
            ax.push_back(sz);
    return ax;
}

// What the folder holds besides the free second slot: ba's and ja's whole
// saves; ba's cut short or damaged; ja's moved away and another program's
// file named like a save in the third slot; a hundred of the user's own
// files and folders beside the saves.
enum class Held
{
    WHOLE,
    FIRST_CUT,
    FIRST_DAMAGED,
    THIRD_FOREIGN,
    CROWDED,
};
const char* NameOf(Held e)
{
    switch (e)
    {
    case Held::WHOLE: return "";
    case Held::FIRST_CUT: return "FirstCut";
    case Held::FIRST_DAMAGED: return "FirstDamaged";
    case Held::THIRD_FOREIGN: return "ThirdForeign";
    case Held::CROWDED: return "Crowded";
    }
    return "";
}

// How a game without a slot saves, then how the run ends: Save game, or
// Save game then Leave level (Yes), which saves again.
struct NoSlotThenEnd
{
    bool bLeave;
    End eEnd;
    Held eHeld = Held::WHOLE;
};
void PrintTo(const NoSlotThenEnd& x, std::ostream* pxOut)
{
    *pxOut << NameOf(x.eHeld) << (x.bLeave ? " saved, left, " : " saved, ") << NameOf(x.eEnd);
}

class RunEndsWithoutASlot : public ::testing::TestWithParam<NoSlotThenEnd>
{
};

class RunEndsWithEverySlotFull : public ::testing::TestWithParam<End>
{
};
} // namespace

// The options accepted outlive the run, written into the save of the slot
// in play, and nothing else of it changes (its Saved games entry reads as
// before, the date too); the other slots' files are untouched.
TEST_P(RunEnds, TheOptionsAcceptedOutliveIt)
{
    ASSERT_TRUE(EverySlotFull().Made()) << EverySlotFull().Run().Output();
    const std::string szNand = EverySlotFull().Fresh();
    const std::map<std::string, SavedFile> xBefore = SavedFiles(szNand);
    const ScenarioRun r = PlayAndEnd([](End e) { return SetTheOptions(e); }, GetParam(), szNand);
    ASSERT_TRUE(TheOptionsWereSet(r));
    EXPECT_EQ(r.Status(), 0) << r.Output();

    // The slot's save alone written, whole.
    const std::map<std::string, SavedFile> xAfter = SavedFiles(szNand);
    EXPECT_EQ(ChangedFiles(xBefore, xAfter), " ia.1 (written)") << r.Output();
    ASSERT_TRUE(xAfter.count("ia.1"));
    EXPECT_EQ(xAfter.at("ia.1").xBytes.size(), SAVE_BYTES);

    const ScenarioRun rAgain = FrontEnd::ReadTheOptionsBack(szNand, 1);
    EXPECT_TRUE(FrontEnd::ShowsTheOptionsSet(rAgain));
    const FrontEnd::PageReport xWas = FrontEnd::ReportOf(r, "Profiles"), xIs = FrontEnd::ReportOf(rAgain, "Profiles");
    ASSERT_FALSE(xWas.szPage.empty() || xIs.szPage.empty()) << rAgain.StepsTaken() << rAgain.Output();
    // Written at the end, or by the main menu on its way to its Quit, the
    // options leave the save's date alone.
    EXPECT_EQ(xIs.axTexts, xWas.axTexts) << "ia's game on Saved games, before the run and after it";
}

// Options changed on a page and not accepted are not kept when the run
// ends on that page; those accepted on another page before are.
TEST(RunEnds, TheOptionsNotAcceptedDoNotOutliveIt)
{
    ASSERT_TRUE(EverySlotFull().Made()) << EverySlotFull().Run().Output();
    const std::string szNand = EverySlotFull().Fresh();
    const std::map<std::string, SavedFile> xBefore = SavedFiles(szNand);
    const ScenarioRun r = SetTheOptions(End::SIGTERM_SENT, false).Nand(szNand).Run();
    ASSERT_GE(r.StepFrame("set"), 0) << r.StepsTaken() << r.Output();
    ASSERT_EQ(r.Value("Menu.Control.VibrateOn"), "false") << "switched off on the page\n" << r.Output();
    ASSERT_EQ(r.Value("Menu.Player1.VibrateOn"), "true") << "not kept before Accept\n" << r.Output();
    EXPECT_EQ(r.Status(), 0) << r.Output();
    EXPECT_EQ(ChangedFiles(xBefore, SavedFiles(szNand)), " ia.1 (written)") << r.Output();

    const ScenarioRun rAgain = FrontEnd::ReadTheOptionsBack(szNand, 1);
    ASSERT_GE(rAgain.StepFrame("controls"), 0) << rAgain.StepsTaken() << rAgain.Output();
    EXPECT_EQ(rAgain.Value("Menu.Audio.SubsOn"), "true") << "accepted on the Sound page\n" << rAgain.Output();
    EXPECT_EQ(FrontEnd::ReportOf(rAgain, "OptionsControls").axValues,
              (std::vector<std::string>{"Vibration on", "InvertX off", "InvertY off", "SpeedX 0.50", "SpeedY 0.50"}))
        << rAgain.Output();
}

INSTANTIATE_TEST_SUITE_P(Every, RunEnds, ::testing::ValuesIn(EVERY_END), EndName);

// A save just made from the pause menu (the game loaded, walked over the
// checkpoint, 2, Save game) and the run ended at once: the next run loads
// that slot and starts at the checkpoint; the other slots' files are
// untouched.
TEST_P(RunEndsAfterASave, TheSaveJustMadeOutlivesIt)
{
    ASSERT_TRUE(EverySlotFull().Made()) << EverySlotFull().Run().Output();
    const int iSlot = GetParam().iSlot;
    const End e = GetParam().eEnd;
    const std::string szNand = EverySlotFull().Fresh();
    const std::map<std::string, SavedFile> xBefore = SavedFiles(szNand);
    const auto Save = [iSlot](End eEnd) {
        Scenario x(std::string("save_then_") + NameOf(eEnd));
        FrontEnd::LoadAndPlay(x, iSlot, [](Scenario&, A) {});
        x.WalkTo("over the checkpoint", 0.0f, PAST_THE_CHECKPOINT);
        x.When(END_STEP, Now, [eEnd](Scenario& s, A) {
            s.Tap(10, "2").Tap(40, "DOWN").Tap(60, "A");
            EndAt(s, eEnd, 61);
        });
        return x;
    };
    const ScenarioRun r = PlayAndEnd(Save, e, szNand);
    ASSERT_GE(r.StepFrame(END_STEP), 0) << r.StepsTaken() << r.Output();
    EXPECT_EQ(r.Status(), 0) << r.Output();
    const std::map<std::string, SavedFile> xAfter = SavedFiles(szNand);
    EXPECT_EQ(ChangedFiles(xBefore, xAfter), " " + std::string(SLOT_FILES[iSlot]) + " (written)") << r.Output();

    Scenario xAgain("save_read_back");
    FrontEnd::LoadAndPlay(xAgain, iSlot, [](Scenario& s, A) { s.Console(30, "Quit"); });
    const ScenarioRun rAgain = xAgain.Nand(szNand).Run();
    ASSERT_GE(rAgain.StepFrame("playing"), 0) << rAgain.StepsTaken() << rAgain.Output();
    EXPECT_NEAR(FirstZ(rAgain), CHECKPOINT_START, 0.5f) << "where the game loaded from " << SLOT_FILES[iSlot]
                                                        << " starts\n" << rAgain.Output();
}

INSTANTIATE_TEST_SUITE_P(EachSlot, RunEndsAfterASave,
                         ::testing::Values(SaveThenEnd{0, End::SIGINT_SENT}, SaveThenEnd{1, End::HOME_THEN_2},
                                           SaveThenEnd{2, End::POWER_PRESSED}, SaveThenEnd{0, End::SIGHUP_SENT}),
                         [](const ::testing::TestParamInfo<SaveThenEnd>& x) {
                             return "Slot" + std::to_string(x.param.iSlot + 1) + "Then" + NameOf(x.param.eEnd);
                         });

// A stop that the run cannot finish in time because a save is being put in
// place (its rename held past the stop's grace, as a disc that hangs would
// hold it, and the game's frames behind it): the watchdog ends the run, says
// the save was not finished, and the save folder is as the last whole save
// left it: the held save's temporary file, made in the folder the run holds
// open, does not stay beside the saves.
TEST(RunForcedToEnd, DuringASaveLeavesTheSaveFolderAsTheLastWholeSaveLeftIt)
{
    ASSERT_TRUE(EverySlotFull().Made()) << EverySlotFull().Run().Output();
    const std::string szNand = EverySlotFull().Fresh();
    // Once the held save's temporary file has stood in the folder for half a
    // second: what the saves before it left (that file left out), and the
    // run stopped (its process is in the file's name).
    struct Held
    {
        std::map<std::string, SavedFile> xLastWhole;
        std::string szTemporary;
    };
    const auto pxHeld = std::make_shared<std::future<Held>>();
    Scenario x("forced_end_in_a_save");
    FrontEnd::LoadAndPlay(x, 1, [](Scenario&, A) {});
    x.WalkTo("over the checkpoint", 0.0f, PAST_THE_CHECKPOINT);
    x.When("save", Now, [pxHeld](Scenario& s, A r) {
        s.Console(0, "Debug.SlowRename 60000");
        s.Tap(10, "2").Tap(40, "DOWN").Tap(60, "A");
        *pxHeld = std::async(std::launch::async, [szFolder = r.NandPath()] {
            Held xHeld;
            const auto xEnd = std::chrono::steady_clock::now() + std::chrono::seconds(120);
            while (xHeld.szTemporary.empty() && std::chrono::steady_clock::now() < xEnd)
            {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                for (const auto& [szName, xFile] : SavedFiles(szFolder))
                    if (szName.rfind(".nand-", 0) == 0)
                        xHeld.szTemporary = szName;
                if (xHeld.szTemporary.empty())
                    continue;
                std::this_thread::sleep_for(std::chrono::milliseconds(500));
                xHeld.xLastWhole = SavedFiles(szFolder);
                if (xHeld.xLastWhole.erase(xHeld.szTemporary) == 0)
                    xHeld.szTemporary.clear(); // one that went at once
            }
            // ".nand-NAME.PROCESS.N.tmp"
            std::string szProcess = xHeld.szTemporary;
            for (int i = 0; i < 2 && !szProcess.empty(); ++i)
                szProcess.erase(szProcess.rfind('.'));
            if (!szProcess.empty())
                ::kill(std::stoi(szProcess.substr(szProcess.rfind('.') + 1)), SIGTERM);
            return xHeld;
        });
    });
    const ScenarioRun r = x.Nand(szNand).Run();
    ASSERT_TRUE(pxHeld->valid()) << r.StepsTaken() << r.Output();
    const Held xHeld = pxHeld->get();
    ASSERT_FALSE(xHeld.szTemporary.empty()) << "no save was held in its rename\n" << r.Output();
    // The forced end's status and lines.
    EXPECT_EQ(r.Status(), 4) << r.Output();
    EXPECT_TRUE(r.Printed("Stopped before the game had shut down")) << r.Output();
    EXPECT_TRUE(r.Printed("Save: a save under way was not finished; the one before it is kept")) << r.Output();
    EXPECT_EQ(ChangedFiles(xHeld.xLastWhole, SavedFiles(szNand)), "") << r.Output();
}

// A level started by name takes the first slot that holds no save (its
// placeholder replaced) and saves there from then on: the next run finds
// the game in that slot beside the others, which are untouched, a save cut
// short or damaged and another program's file too.
TEST_P(RunEndsWithoutASlot, AGameBegunWithoutASlotSavesIntoTheFirstFreeSlot)
{
    const NoSlotThenEnd xWay = GetParam();
    const FrontEnd::StartingSaves& rxFolder = xWay.eHeld == Held::FIRST_CUT       ? FirstCutSecondFree()
                                              : xWay.eHeld == Held::FIRST_DAMAGED ? FirstDamagedSecondFree()
                                                                                  : SecondSlotFree();
    ASSERT_TRUE(rxFolder.Made()) << rxFolder.Run().Output();
    const std::string szNand = rxFolder.Fresh();
    std::string szThird = "ja";
    if (xWay.eHeld == Held::THIRD_FOREIGN)
    {
        szThird = "Other";
        std::filesystem::remove(std::filesystem::path(szNand) / "ja.2");
        const std::vector<uint8_t> xForeign(5000, 0x2A);
        std::ofstream(std::filesystem::path(szNand) / "Other.2", std::ios::binary)
            .write(reinterpret_cast<const char*>(xForeign.data()), std::streamsize(xForeign.size()));
    }
    for (int i = 0; xWay.eHeld == Held::CROWDED && i < 100; ++i)
    {
        const std::filesystem::path xEntry = std::filesystem::path(szNand) / ("mine" + std::to_string(i));
        if (i % 4 == 0)
            std::filesystem::create_directory(xEntry);
        else
            std::ofstream(xEntry) << "a note of the player's";
    }
    const std::map<std::string, SavedFile> xBefore = SavedFiles(szNand);
    const auto Play = [xWay](End e) {
        Scenario x(std::string("no_slot_then_") + NameOf(e));
        SaveALevelStartedByName(x);
        if (!xWay.bLeave)
            x.When(END_STEP, [](A r) { return r.Frame() >= r.LastStepFrame() + 160; },
                   [e](Scenario& s, A) { EndAt(s, e, 0); });
        else
        {
            // Back to the level, paused again: Leave level, Yes; the main menu.
            x.When(END_STEP, [](A r) { return r.Frame() >= r.LastStepFrame() + 160; },
                   [](Scenario& s, A) { FrontEnd::Taps(s, 0, {"2", "2", "DOWN", "DOWN", "A"}, 30); });
            FrontEnd::Way w(x);
            w.LookAfter(160).At("QuitBox", {"A"});
            QuitFromTheMainMenu(x, {"DOWN", "DOWN", "DOWN", "DOWN", "DOWN", "A"}, 200);
        }
        return x;
    };
    const ScenarioRun r = PlayAndEnd(Play, xWay.eEnd, szNand);
    ASSERT_GE(r.StepFrame(END_STEP), 0) << r.StepsTaken() << r.Output();
    EXPECT_EQ(r.Status(), 0) << r.Output();
    EXPECT_EQ(r.Value("Game.Slot"), "1") << "the slot the game saves to\n" << r.Output();

    // Every other file untouched (the first and third slots', the player's
    // own), the placeholder of the second slot replaced by a save.
    const std::map<std::string, SavedFile> xAfter = SavedFiles(szNand);
    std::vector<std::string> axNew;
    for (const auto& [szName, xFile] : xAfter)
        if (!xBefore.count(szName))
            axNew.push_back(szName);
    for (const auto& [szName, xFile] : xBefore)
    {
        if (szName != "empty1")
        {
            EXPECT_TRUE(xAfter.count(szName) && xAfter.at(szName) == xFile) << szName << ":"
                                                                             << ChangedFiles(xBefore, xAfter);
        }
    }
    EXPECT_FALSE(xAfter.count("empty1")) << Names(xAfter);
    ASSERT_EQ(axNew.size(), 1u) << "new files:" << ChangedFiles(xBefore, xAfter);
    EXPECT_EQ(axNew[0].substr(axNew[0].size() - 2), ".1") << Names(xAfter);
    EXPECT_EQ(xAfter.at(axNew[0]).xBytes.size(), SAVE_BYTES);

    // The next run: the load list names the three games; the second loads
    // and plays.
    Scenario xAgain("no_slot_read_back");
    FrontEnd::LoadAndPlay(xAgain, 1, [](Scenario& s, A) { s.Console(30, "Quit"); });
    const ScenarioRun rAgain = xAgain.Nand(szNand).Run();
    const std::vector<std::string> axSlots = {"Slot 1", "ba", "Slot 2", axNew[0].substr(0, axNew[0].size() - 2),
                                              "Slot 3", szThird};
    const std::vector<std::string> axTexts = FrontEnd::ReportOf(rAgain, "LoadList").axTexts;
    EXPECT_TRUE(std::search(axTexts.begin(), axTexts.end(), axSlots.begin(), axSlots.end()) != axTexts.end())
        << "the load list reads" << Listed(axTexts) << ", not" << Listed(axSlots);
    EXPECT_GE(rAgain.StepFrame("playing"), 0) << rAgain.StepsTaken() << rAgain.Output();
    EXPECT_EQ(rAgain.Value("Game.Slot"), "1") << rAgain.Output();
}

INSTANTIATE_TEST_SUITE_P(FreeSlot, RunEndsWithoutASlot,
                         ::testing::Values(NoSlotThenEnd{false, End::SIGTERM_SENT},
                                           NoSlotThenEnd{true, End::MAIN_MENU_QUIT},
                                           NoSlotThenEnd{false, End::SIGINT_SENT, Held::FIRST_CUT},
                                           NoSlotThenEnd{false, End::RESET_PRESSED, Held::FIRST_DAMAGED},
                                           NoSlotThenEnd{false, End::HOME_THEN_1, Held::THIRD_FOREIGN},
                                           NoSlotThenEnd{false, End::SIGHUP_SENT, Held::CROWDED}),
                         [](const ::testing::TestParamInfo<NoSlotThenEnd>& x) {
                             return std::string(NameOf(x.param.eHeld)) + (x.param.bLeave ? "SavedLeftThen" : "SavedThen") +
                                    NameOf(x.param.eEnd);
                         });

// With every slot full a level started by name writes nothing, saved or
// ended: the save fails, said in one line and on its page.
TEST_P(RunEndsWithEverySlotFull, AGameBegunWithoutASlotWritesNothing)
{
    ASSERT_TRUE(EverySlotFull().Made()) << EverySlotFull().Run().Output();
    const std::string szNand = EverySlotFull().Fresh();
    const std::map<std::string, SavedFile> xBefore = SavedFiles(szNand);
    const auto Play = [](End e) {
        Scenario x(std::string("full_then_") + NameOf(e));
        SaveALevelStartedByName(x);
        OnPage(x, END_STEP, "SaveFailed", [e](Scenario& s, A) {
            s.Console(0, "GUIMenu.ShowFocusedPage").Tap(20, "A");
            EndAt(s, e, 60);
        }, 90);
        return x;
    };
    const ScenarioRun r = PlayAndEnd(Play, GetParam(), szNand);
    EXPECT_EQ(ChangedFiles(xBefore, SavedFiles(szNand)), "") << r.Output();
    ASSERT_GE(r.StepFrame(END_STEP), 0) << "SaveFailed never showed\n" << r.StepsTaken() << r.Output();
    EXPECT_EQ(r.Status(), 0) << r.Output();
    EXPECT_EQ(LinesStarting(r, "Save: ").size(), 1u) << r.Output();
    const std::vector<FrontEnd::PageReport> axShown = FrontEnd::PageReports(r);
    ASSERT_EQ(axShown.size(), 1u) << r.Output();
    EXPECT_TRUE(axShown[0].Says("The game could not be saved.")) << r.Output();
    EXPECT_EQ(r.Value("Game.Slot"), "-1") << r.Output();
}

INSTANTIATE_TEST_SUITE_P(Full, RunEndsWithEverySlotFull, ::testing::Values(End::RESET_PRESSED, End::HOME_THEN_1),
                         EndName);

namespace
{
// ia's game loaded and played over the checkpoint, then Leave level and
// Yes, which saves it past its load: the way on to Options from there.
void SaveThenToOptions(Scenario& rx, FrontEnd::Way& rxWay)
{
    FrontEnd::LoadSlot(rx, rxWay, 1);
    rxWay.At("MainMenu", {"A"});
    rx.Arg("+Player.ShowStats 1");
    rx.When("playing", Logged("Player 2000 health"), [](Scenario&, A) {});
    rx.WalkTo("over the checkpoint", 0.0f, PAST_THE_CHECKPOINT);
    rx.When("leave", Now, [](Scenario& s, A) { FrontEnd::Taps(s, 10, {"2", "DOWN", "DOWN", "A"}, 20); });
    rxWay.LookAfter(100).At("QuitBox", {"A"});
    rxWay.LookAfter(200).At("MainMenu", {"DOWN", "DOWN", "DOWN", "A"});
}

// The next run on the folder: ia's game loaded, the options it keeps read
// on the Controls page (FrontEnd::ReadTheOptionsBack), then back to the
// main menu and Play: where the game starts.
ScenarioRun ReadBackTheOptionsAndWhereTheGameStarts(const std::string& szNand)
{
    Scenario x("options_and_checkpoint_read_back");
    FrontEnd::PassTheStartUp(x);
    FrontEnd::Way w(x);
    FrontEnd::LoadThenToOptions(x, w, 1);
    w.At("Options", {"DOWN", "A"}).AtTimed("OptionsControls", {});
    x.When("controls", Now, [](Scenario& s, A) {
        uint32_t f = 10;
        for (const auto& [szVariable, szValue] : FrontEnd::OPTIONS_SET)
            s.Console(f += 10, szVariable);
        s.Console(f + 10, "GUIMenu.ShowFocusedPage").Tap(f + 40, "B");
    });
    w.LookAfter(100).At("Options", {"B"}).At("MainMenu", {"UP", "UP", "UP", "A"});
    x.When("playing", Logged("Player 2000 health"), [](Scenario& s, A) { s.Console(30, "Quit"); });
    return x.Nand(szNand).Arg("--verbose").Arg("+Player.ShowStats 1").Frames(4000).Timeout(400).Run();
}

class RunEndsAfterASavePastTheLoad : public ::testing::TestWithParam<End>
{
};

// What another program does to the slot's save during the run.
enum class Change
{
    // Another save copied over it.
    CHANGED,
    DELETED,
    // Moved away, another game's save put in its slot.
    REPLACED,
};
struct ChangeThenEnd
{
    Change eChange;
    End eEnd;
};
const char* NameOf(Change e)
{
    switch (e)
    {
    case Change::CHANGED: return "Changed";
    case Change::DELETED: return "Deleted";
    case Change::REPLACED: return "Replaced";
    }
    return "";
}
void PrintTo(const ChangeThenEnd& x, std::ostream* pxOut) { *pxOut << NameOf(x.eChange) << ", " << NameOf(x.eEnd); }

class RunEndsWithTheSaveChanged : public ::testing::TestWithParam<ChangeThenEnd>
{
};
} // namespace

// A save made past the load (the game walked over the checkpoint, Leave
// level, Yes), then options accepted: however the run ends, the next run
// finds both, the game starting at the checkpoint, and only the slot's save
// was written.
TEST_P(RunEndsAfterASavePastTheLoad, TheSaveAndTheOptionsOutliveIt)
{
    ASSERT_TRUE(EverySlotFull().Made()) << EverySlotFull().Run().Output();
    const std::string szNand = EverySlotFull().Fresh();
    const std::map<std::string, SavedFile> xBefore = SavedFiles(szNand);
    const ScenarioRun r = PlayAndEnd([](End e) { return SetTheOptions(e, true, SaveThenToOptions); }, GetParam(), szNand);
    ASSERT_TRUE(TheOptionsWereSet(r));
    EXPECT_EQ(r.Status(), 0) << r.Output();
    EXPECT_EQ(LinesStarting(r, "Save: "), std::vector<std::string>{}) << r.Output();
    EXPECT_EQ(ChangedFiles(xBefore, SavedFiles(szNand)), " ia.1 (written)") << r.Output();

    const ScenarioRun rAgain = ReadBackTheOptionsAndWhereTheGameStarts(szNand);
    EXPECT_TRUE(FrontEnd::ShowsTheOptionsSet(rAgain));
    ASSERT_GE(rAgain.StepFrame("playing"), 0) << rAgain.StepsTaken() << rAgain.Output();
    EXPECT_NEAR(FirstZ(rAgain), CHECKPOINT_START, 0.5f) << "where the game saved past its load starts\n"
                                                        << rAgain.Output();
}

INSTANTIATE_TEST_SUITE_P(Every, RunEndsAfterASavePastTheLoad, ::testing::ValuesIn(EVERY_END), EndName);

// The slot's save changed, deleted or replaced by another program after the
// options were accepted: the end writes nothing, the folder stays as the
// other program left it, and one line names the save. By the main menu's
// Quit, the main menu's own options save on the way there writes nothing
// either, and the line is said once.
TEST_P(RunEndsWithTheSaveChanged, TheEndLeavesTheFolderAsTheOtherProgramLeftIt)
{
    ASSERT_TRUE(EverySlotFull().Made()) << EverySlotFull().Run().Output();
    const std::string szNand = EverySlotFull().Fresh();
    const Change eChange = GetParam().eChange;
    auto pxLeft = std::make_shared<std::map<std::string, SavedFile>>();
    const Meddle fnMeddle = [eChange, pxLeft](const std::string& szFolder) {
        const std::filesystem::path xFolder(szFolder);
        if (eChange == Change::CHANGED)
            std::filesystem::copy_file(xFolder / "ja.2", xFolder / "ia.1",
                                       std::filesystem::copy_options::overwrite_existing);
        else
            std::filesystem::remove(xFolder / "ia.1");
        if (eChange == Change::REPLACED)
            std::filesystem::copy_file(xFolder / "ja.2", xFolder / "Other.1");
        *pxLeft = SavedFiles(szFolder);
    };
    const ScenarioRun r =
        PlayAndEnd([&fnMeddle](End e) { return SetTheOptions(e, true, LoadThenToOptions, fnMeddle); },
                   GetParam().eEnd, szNand);
    ASSERT_GE(r.StepFrame("set"), 0) << r.StepsTaken() << r.Output();
    ASSERT_FALSE(pxLeft->empty()) << r.StepsTaken() << r.Output();
    EXPECT_EQ(r.Status(), 0) << r.Output();
    EXPECT_EQ(ChangedFiles(*pxLeft, SavedFiles(szNand)), "") << r.Output();
    const std::vector<std::string> axLines = LinesStarting(r, "Save: ");
    ASSERT_EQ(axLines.size(), 1u) << r.Output();
    EXPECT_EQ(axLines[0].rfind("Save: ia.1 ", 0), 0u) << axLines[0];
}

INSTANTIATE_TEST_SUITE_P(ByAnotherProgram, RunEndsWithTheSaveChanged,
                         ::testing::Values(ChangeThenEnd{Change::CHANGED, End::SIGTERM_SENT},
                                           ChangeThenEnd{Change::CHANGED, End::HOME_THEN_2},
                                           ChangeThenEnd{Change::DELETED, End::CONSOLE_QUIT},
                                           ChangeThenEnd{Change::DELETED, End::FRAMES_PLAYED},
                                           ChangeThenEnd{Change::REPLACED, End::POWER_PRESSED},
                                           ChangeThenEnd{Change::REPLACED, End::SIGINT_SENT},
                                           ChangeThenEnd{Change::CHANGED, End::MAIN_MENU_QUIT},
                                           ChangeThenEnd{Change::DELETED, End::MAIN_MENU_QUIT},
                                           ChangeThenEnd{Change::REPLACED, End::MAIN_MENU_QUIT}),
                         [](const ::testing::TestParamInfo<ChangeThenEnd>& x) {
                             return std::string(NameOf(x.param.eChange)) + "Then" + NameOf(x.param.eEnd);
                         });

namespace
{
// Why a save fails in the middle of the run: the save folder moved away
// by another program (and put back in place once the page said so, or
// not), or a disc with no room for a save the whole run long.
enum class Failed
{
    FOLDER_MOVED_BACK,
    FOLDER_MOVED_AWAY,
    NO_ROOM,
};
struct FailedSaveThenEnd
{
    Failed eFailed;
    End eEnd;
};
const char* NameOf(Failed e)
{
    switch (e)
    {
    case Failed::FOLDER_MOVED_BACK: return "FolderMovedBack";
    case Failed::FOLDER_MOVED_AWAY: return "FolderMovedAway";
    case Failed::NO_ROOM: return "NoRoom";
    }
    return "";
}
void PrintTo(const FailedSaveThenEnd& x, std::ostream* pxOut) { *pxOut << NameOf(x.eFailed) << ", " << NameOf(x.eEnd); }
std::string Away(const std::string& szNand) { return szNand + ".away"; }

// ia's game loaded and played over the checkpoint; 2, Save game, which
// fails (the folder moved away just before, for those rows), OK on the page
// that says so (the folder put back for its row); then Leave level without
// saving (No, then Yes): the way on to Options from there.
ToOptions FailedSaveThenToOptions(Failed e)
{
    return [e](Scenario& rx, FrontEnd::Way& rxWay) {
        FrontEnd::LoadSlot(rx, rxWay, 1);
        rxWay.At("MainMenu", {"A"});
        rx.Arg("+Player.ShowStats 1");
        rx.When("playing", Logged("Player 2000 health"), [](Scenario&, A) {});
        rx.WalkTo("over the checkpoint", 0.0f, PAST_THE_CHECKPOINT);
        rx.When("save", Now, [e](Scenario& s, A r) {
            if (e != Failed::NO_ROOM)
                std::filesystem::rename(r.NandPath(), Away(r.NandPath()));
            FrontEnd::Taps(s, 10, {"2", "DOWN", "A"}, 20);
        });
        FrontEnd::OnPage(
            rx, "failed", "SaveFailed",
            [e](Scenario& s, A r) {
                if (e == Failed::FOLDER_MOVED_BACK)
                    std::filesystem::rename(Away(r.NandPath()), r.NandPath());
                s.Tap(10, "A");
            },
            60);
        rxWay.LookAfter(60).At("PauseMenu", {"DOWN", "A"});
        rxWay.LookAfter(60).At("QuitBox", {"RIGHT", "A"});
        rxWay.LookAfter(60).At("QuitBox", {"LEFT", "A"});
        rxWay.LookAfter(200).At("MainMenu", {"DOWN", "DOWN", "DOWN", "A"});
    };
}

class RunEndsAfterAFailedSave : public ::testing::TestWithParam<FailedSaveThenEnd>
{
};
} // namespace

// A save that fails, then options accepted and the run ended: the slot's
// save as this run last read it is still the earlier one. With the folder
// back in place the options go into that save: the next run finds them,
// and the game where the earlier save left it. With the folder away, or no
// room for a save, nothing is written: the failed save's line and one more
// for the options, and the next run on what is left finds the earlier save
// as it was.
TEST_P(RunEndsAfterAFailedSave, TheNextRunLoadsTheEarlierSave)
{
    ASSERT_TRUE(EverySlotFull().Made()) << EverySlotFull().Run().Output();
    const std::string szNand = EverySlotFull().Fresh();
    const FailedSaveThenEnd xWay = GetParam();
    const std::map<std::string, SavedFile> xBefore = SavedFiles(szNand);
    std::unique_ptr<FrontEnd::FileSizeLimit> pxLimit;
    if (xWay.eFailed == Failed::NO_ROOM)
        pxLimit = std::make_unique<FrontEnd::FileSizeLimit>(FrontEnd::SMALLER_THAN_A_SAVE);
    const ScenarioRun r = SetTheOptions(xWay.eEnd, true, FailedSaveThenToOptions(xWay.eFailed)).Nand(szNand).Run();
    pxLimit.reset();
    ASSERT_TRUE(TheOptionsWereSet(r)) << r.StepsTaken();
    EXPECT_EQ(r.Status(), 0) << r.Output();
    const std::vector<std::string> axLines = LinesStarting(r, "Save: ia.1 ");
    const bool bAway = xWay.eFailed == Failed::FOLDER_MOVED_AWAY;
    const std::string szLeft = bAway ? Away(szNand) : szNand;
    if (xWay.eFailed == Failed::FOLDER_MOVED_BACK)
    {
        EXPECT_EQ(axLines.size(), 1u) << "the failed save's line alone\n" << r.Output();
        EXPECT_EQ(ChangedFiles(xBefore, SavedFiles(szNand)), " ia.1 (written)") << r.Output();
    }
    else
    {
        ASSERT_EQ(axLines.size(), 2u) << "the failed save's line, and the options'\n" << r.Output();
        // Why, truly: the earlier save is as this run last read it.
        const std::string szWhy = bAway ? "Save: ia.1 cannot be read back (the save folder "
                                        : "Save: ia.1 could not be written (no room left";
        EXPECT_EQ(axLines[1].rfind(szWhy, 0), 0u) << axLines[1];
        EXPECT_EQ(ChangedFiles(xBefore, SavedFiles(szLeft)), "") << r.Output();
        EXPECT_EQ(std::filesystem::exists(szNand), !bAway);
    }

    const ScenarioRun rAgain = ReadBackTheOptionsAndWhereTheGameStarts(szLeft);
    ASSERT_GE(rAgain.StepFrame("playing"), 0) << rAgain.StepsTaken() << rAgain.Output();
    EXPECT_EQ(static_cast<bool>(FrontEnd::ShowsTheOptionsSet(rAgain)), xWay.eFailed == Failed::FOLDER_MOVED_BACK)
        << rAgain.Output();
    EXPECT_LT(FirstZ(rAgain), CHECKPOINT_START - 0.5f) << "where the earlier save starts\n" << rAgain.Output();
    std::filesystem::remove_all(Away(szNand));
}

INSTANTIATE_TEST_SUITE_P(SavedFailed, RunEndsAfterAFailedSave,
                         ::testing::Values(FailedSaveThenEnd{Failed::FOLDER_MOVED_BACK, End::SIGTERM_SENT},
                                           FailedSaveThenEnd{Failed::FOLDER_MOVED_AWAY, End::HOME_THEN_2},
                                           FailedSaveThenEnd{Failed::NO_ROOM, End::MAIN_MENU_QUIT}),
                         [](const ::testing::TestParamInfo<FailedSaveThenEnd>& x) {
                             return std::string(NameOf(x.param.eFailed)) + "Then" + NameOf(x.param.eEnd);
                         });
