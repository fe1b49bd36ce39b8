// A game begun with no slot (a level named on the command line, or typed
// at the console on the title) keeps none through every page a player may
// pass: Play, Saved games with a load cancelled or refused, Episodes,
// Options, Leave level with or without saving. Only a save the player asks
// for gives it one, the first slot holding no save; leaving without saving
// writes nothing, and no page says a save failed that was never asked for.
// After each way, every other game's file is as it was, byte for byte, and
// the next run's load list names the games expected.
#include "tests/scenarios/FrontEnd.h"

#include <cstdint>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace
{
using A = const ScenarioRun&;
using FrontEnd::ChangedFiles;
using FrontEnd::Names;
using FrontEnd::SavedFile;
using FrontEnd::SavedFiles;

// What the save folder holds when the game begins.
enum class Folder
{
    FRESH,
    // kim's game in the first slot.
    ONE_SAVE,
    // ba's in the first, ja's in the third.
    SECOND_SLOT_FREE,
    // kim's, mik's and im's.
    FULL,
    // kim's in the first with a byte flipped, lee's in the third cut short.
    DAMAGED,
};

const FrontEnd::PlayedFolder* Made(Folder e)
{
    switch (e)
    {
    case Folder::FRESH: return nullptr;
    case Folder::ONE_SAVE:
    {
        static const FrontEnd::StartingSaves s_x("slotless_one", {{"kim", 0}});
        return &s_x;
    }
    case Folder::SECOND_SLOT_FREE:
    {
        static const FrontEnd::StartingSaves s_x("slotless_second_free", {{"ba", 0}, {"ja", 2}});
        return &s_x;
    }
    case Folder::FULL:
    {
        static const FrontEnd::StartingSaves s_x("slotless_full", {{"kim", 0}, {"mik", 1}, {"im", 2}});
        return &s_x;
    }
    case Folder::DAMAGED:
    {
        static const FrontEnd::StartingSaves s_x("slotless_damaged", {{"kim", 0}, {"lee", 2}},
                                                 {{"kim.0", false}, {"lee.2", true}});
        return &s_x;
    }
    }
    return nullptr;
}

// How the game without a slot begins.
enum class Begin
{
    // "+Menu.LoadNamedEpisode 01_FAR" on the command line.
    NAMED_AT_START,
    // The same typed at the console while the title waits for A.
    TYPED_AT_THE_TITLE,
};

// What the player does, from the level playing or from the main menu.
enum class Move
{
    // In the level: 2, Save game; B once the save is done (OK first on the
    // page that says it failed, when it is expected to).
    SAVE,
    SAVE_FAILS,
    // In the level: 2, Leave level, and Yes (save first) or No then Yes
    // (leave without saving): the main menu.
    LEAVE_SAVING,
    LEAVE_NOT_SAVING,
    // On the main menu: Play (the level plays).
    PLAY,
    // Saved games, A on the first or third slot, B on the load list, B.
    LOAD_CANCELLED_1,
    LOAD_CANCELLED_3,
    // Saved games, A on the slot, A on the load list: the damaged page, OK,
    // then B.
    LOAD_REFUSED_1,
    LOAD_REFUSED_3,
    // Episodes, B.
    EPISODES,
    // Options, Sound: the subtitles on, Accept; B.
    OPTIONS,
};

struct Row
{
    const char* pszName;
    Folder eFolder;
    Begin eBegin;
    std::vector<Move> axMoves;
    // What the folder's files show afterwards (ChangedFiles), the slots the
    // game saved to as logged ("Game.Slot"), and the names on the next
    // run's load list (empty for a slot that holds none).
    const char* pszChanged;
    std::vector<std::string> axSlots;
    std::vector<std::string> axList;
};
void PrintTo(const Row& x, std::ostream* pxOut) { *pxOut << x.pszName; }

// The main menu's entries, top down.
enum Entry
{
    PLAY_ENTRY,
    EPISODES_ENTRY,
    SAVED_GAMES_ENTRY,
    OPTIONS_ENTRY,
};

// Builds the steps of a way: each waits for the line that shows the page it
// acts on ("Game.Focus: ..." from Game.ShowWhatRuns), or a while, then from
// 20 frames on taps buttons 14 frames apart, types a command (">Quit") or
// waits ("+60": frames).
class Walk
{
public:
    explicit Walk(Scenario& rx) : m_rx(rx) {}

    void Step(const std::string& szName, Scenario::Condition fnWhen, const std::vector<std::string>& axTaps,
              uint32_t uFirst = 20)
    {
        const std::string szStep = "step " + std::to_string(m_uSteps++) + " " + szName;
        m_rx.When(szStep, std::move(fnWhen), [axTaps, uFirst](Scenario& s, A) {
            uint32_t f = uFirst;
            for (const std::string& sz : axTaps)
            {
                if (sz[0] == '+')
                    f += uint32_t(std::stoi(sz.substr(1)));
                else if (sz[0] == '>')
                    s.Console(f, sz.substr(1));
                else
                    s.Tap(f, sz);
                f += 14;
            }
        });
        m_szLast = szStep;
    }
    void On(const std::string& szLine, const std::vector<std::string>& axTaps, uint32_t uFirst = 20)
    {
        Step("on " + szLine.substr(0, szLine.find('\n')), Logged(szLine), axTaps, uFirst);
    }
    void After(uint32_t uFrames, const std::vector<std::string>& axTaps)
    {
        Step("after " + std::to_string(uFrames),
             [uFrames](A r) { return r.Frame() >= r.LastStepFrame() + uFrames; }, axTaps, 0);
    }
    // 2 until the pause menu is up (the level may not listen yet).
    void Pause()
    {
        m_szLast = "step " + std::to_string(m_uSteps++) + " pause";
        m_rx.TapUntil(m_szLast, "2", "Game.Focus: PauseMenu\n", 0, 40, 40);
    }
    // From the main menu, the entry lit, to another.
    void ToEntry(Entry e, std::vector<std::string>& raxTaps)
    {
        for (; m_eLit < e; m_eLit = Entry(m_eLit + 1))
            raxTaps.push_back("DOWN");
        for (; m_eLit > e; m_eLit = Entry(m_eLit - 1))
            raxTaps.push_back("UP");
        raxTaps.push_back("A");
    }
    void Do(Move e)
    {
        const std::string MAIN = "Game.Focus: MainMenu\n";
        std::vector<std::string> axTaps;
        const bool bInLevel = e == Move::SAVE || e == Move::SAVE_FAILS || e == Move::LEAVE_SAVING ||
                              e == Move::LEAVE_NOT_SAVING;
        EXPECT_EQ(bInLevel, m_bInLevel) << "a move of the level made on the main menu, or the other way round";
        switch (e)
        {
        case Move::SAVE:
        case Move::SAVE_FAILS:
            After(0, {"DOWN", "A"});
            if (e == Move::SAVE_FAILS)
                On("Game.Focus: SaveFailed\n", {">GUIMenu.ShowFocusedPage", "A"}, 40);
            // Back to the level, paused again a second on.
            On("Game.Focus: PauseMenu\n", {"B"});
            After(60, {});
            Pause();
            return;
        case Move::LEAVE_SAVING:
        case Move::LEAVE_NOT_SAVING:
            After(0, {"DOWN", "DOWN", "A"});
            if (e == Move::LEAVE_SAVING)
                On("Game.Focus: QuitBox\n", {"A"});
            else
                On("Game.Focus: QuitBox\n", {"RIGHT", "A", "+20", "LEFT", "A"});
            m_eLit = PLAY_ENTRY;
            m_bInLevel = false;
            return;
        case Move::PLAY:
            ToEntry(PLAY_ENTRY, axTaps);
            On(MAIN, axTaps);
            m_bInLevel = true;
            Paused();
            return;
        case Move::LOAD_CANCELLED_1:
        case Move::LOAD_CANCELLED_3:
        case Move::LOAD_REFUSED_1:
        case Move::LOAD_REFUSED_3:
        {
            ToEntry(SAVED_GAMES_ENTRY, axTaps);
            On(MAIN, axTaps);
            const bool bThird = e == Move::LOAD_CANCELLED_3 || e == Move::LOAD_REFUSED_3;
            // The slot lit is said not to be the game's own.
            std::vector<std::string> axSlot = {">Menu.Profile.HilightedProfileInUse"};
            if (bThird)
                axSlot = {"UP", ">Menu.Profile.HilightedProfileInUse"};
            axSlot.push_back("A");
            On("Game.Focus: Profiles\n", axSlot);
            if (e == Move::LOAD_CANCELLED_1 || e == Move::LOAD_CANCELLED_3)
                On("Game.Focus: LoadList\n", {"B"});
            else
            {
                On("Game.Focus: LoadList\n", {"A"});
                On("Game.Focus: Damaged\n", {"A"});
            }
            On("Game.Focus: Profiles\n", {"B"});
            return;
        }
        case Move::EPISODES:
            ToEntry(EPISODES_ENTRY, axTaps);
            On(MAIN, axTaps);
            On("Game.Focus: Episodes\n", {"B"});
            return;
        case Move::OPTIONS:
            ToEntry(OPTIONS_ENTRY, axTaps);
            On(MAIN, axTaps);
            On("Game.Focus: Options\n", {"A"});
            On("Game.Focus: OptionsAudio\n", {"DOWN", "DOWN", "DOWN", "RIGHT", "DOWN", "A"});
            On("Game.Focus: Options\n", {"B"});
            return;
        }
    }
    // The level begins, and is paused: moves in the level begin on the
    // pause menu.
    void Paused()
    {
        On("Game.Runs: level", {});
        Pause();
    }
    // Once the way has been walked: the run ends a second on.
    void End()
    {
        if (m_bInLevel)
            After(60, {">Quit"});
        else
            On("Game.Focus: MainMenu\n", {">Quit"}, 60);
    }
    const std::string& Last() const { return m_szLast; }

private:
    Scenario& m_rx;
    uint32_t m_uSteps = 0;
    std::string m_szLast;
    Entry m_eLit = PLAY_ENTRY;
    bool m_bInLevel = true;
};

// The next run on the folder: the save data check reported, and with a
// save to load, the load list.
ScenarioRun ReadBack(const std::string& szNand, bool bSaves)
{
    Scenario x("slotless_read_back");
    FrontEnd::PassTheStartUp(x);
    FrontEnd::OnPage(x, "save data", "SaveData", [bSaves](Scenario& s, A) {
        s.Console(0, "GUIMenu.ShowFocusedPage");
        if (bSaves)
            s.Tap(20, "DOWN").Tap(34, "A");
        else
            s.Console(40, "Quit");
    });
    if (bSaves)
        FrontEnd::OnPage(x, "load list", "LoadList", [](Scenario& s, A) {
            s.Console(0, "GUIMenu.ShowFocusedPage").Console(30, "Quit");
        }, 60);
    return x.Nand(szNand).Frames(2000).Timeout(300).Run();
}

// The names the load list shows, slot by slot (each text after "Slot N").
std::vector<std::string> ListedNames(const FrontEnd::PageReport& x)
{
    std::vector<std::string> ax;
    for (std::size_t i = 0; i < x.axTexts.size(); ++i)
        if (x.axTexts[i].rfind("Slot ", 0) == 0)
            ax.push_back(i + 1 < x.axTexts.size() && x.axTexts[i + 1].rfind("Slot ", 0) != 0 ? x.axTexts[i + 1] : "");
    return ax;
}

// Plays a game begun with no slot, the moves made, on the save folder; the
// run ends a second after the last, and the way was walked when its last
// step (Walk::Last) acted.
ScenarioRun PlayTheWay(const std::string& szName, const std::string& szNand, Begin eBegin,
                       const std::vector<Move>& axMoves)
{
    Scenario x(szName);
    x.Arg("--verbose").Arg("+Game.ShowWhatRuns 1").Arg("+Player.ShowStats 1").Frames(9000).Timeout(500);
    if (eBegin == Begin::NAMED_AT_START)
        FrontEnd::StartLevel(x, "01_FAR");
    else
    {
        // The console is left for the change of level to close.
        FrontEnd::SkipTheWarningScreen(x);
        x.Key(FrontEnd::TITLE + 10, "console");
        x.Input(std::to_string(FrontEnd::TITLE + 11) + " 0 type Menu.LoadNamedEpisode 01_FAR");
        x.Key(FrontEnd::TITLE + 11, "return");
    }
    Walk xWalk(x);
    xWalk.Paused();
    for (const Move e : axMoves)
        xWalk.Do(e);
    xWalk.End();
    ScenarioRun r = x.Nand(szNand).Run();
    EXPECT_GE(r.StepFrame(xWalk.Last()), 0) << "the way was not walked\n" << r.StepsTaken() << r.Output();
    EXPECT_EQ(r.Status(), 0) << r.Output();
    return r;
}

class Slotless : public ::testing::TestWithParam<Row>
{
};
} // namespace

TEST_P(Slotless, TheGameTakesNoSlotButByASaveAskedFor)
{
    const Row& w = GetParam();
    const FrontEnd::PlayedFolder* pxMade = Made(w.eFolder);
    if (pxMade)
    {
        ASSERT_TRUE(pxMade->Made()) << pxMade->Run().Output();
    }
    ScratchFolder xFresh;
    const std::string szNand = pxMade ? pxMade->Fresh() : xFresh.Path();
    const std::map<std::string, SavedFile> xBefore = SavedFiles(szNand);
    const ScenarioRun r = PlayTheWay(std::string("slotless_") + w.pszName, szNand, w.eBegin, w.axMoves);
    if (HasFailure())
        return;

    const std::map<std::string, SavedFile> xAfter = SavedFiles(szNand);
    EXPECT_EQ(ChangedFiles(xBefore, xAfter), w.pszChanged) << "before:" << Names(xBefore) << "\n" << r.Output();
    EXPECT_EQ(r.Values("Game.Slot"), w.axSlots) << r.Output();
    // Never the game's own, whichever slot was lit on Saved games.
    for (const std::string& sz : r.Values("Menu.Profile.HilightedProfileInUse"))
        EXPECT_EQ(sz, "false") << r.Output();
    // The only page saying a save failed is the one for the save asked for.
    std::size_t uFailsAsked = 0;
    for (const Move e : w.axMoves)
        uFailsAsked += e == Move::SAVE_FAILS;
    EXPECT_EQ(r.Count("Game.Focus: SaveFailed"), uFailsAsked) << r.Output();
    for (const FrontEnd::PageReport& xShown : FrontEnd::PageReports(r))
        EXPECT_TRUE(xShown.Says("The game could not be saved.")) << r.Output();

    bool bSaves = false;
    for (const std::string& sz : w.axList)
        bSaves = bSaves || !sz.empty();
    const ScenarioRun rAgain = ReadBack(szNand, bSaves);
    EXPECT_EQ(rAgain.Status(), 0) << rAgain.Output();
    EXPECT_EQ(FrontEnd::ReportOf(rAgain, "SaveData").Shows("Load"), bSaves) << rAgain.Output();
    if (bSaves)
    {
        EXPECT_EQ(ListedNames(FrontEnd::ReportOf(rAgain, "LoadList")), w.axList) << rAgain.StepsTaken()
                                                                                 << rAgain.Output();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Ways, Slotless,
    ::testing::Values(
        // Left unsaved on a fresh console: nothing written; nor by Play,
        // leaving again and options accepted.
        Row{"FreshLeftUnsaved", Folder::FRESH, Begin::NAMED_AT_START,
            {Move::LEAVE_NOT_SAVING, Move::PLAY, Move::LEAVE_NOT_SAVING, Move::OPTIONS}, "", {"-1"}, {"", "", ""}},
        // Then Episodes, Options with one accepted, Play and Save game: the
        // first slot, its placeholders and banner.
        Row{"FreshSavedAfterEveryPage", Folder::FRESH, Begin::NAMED_AT_START,
            {Move::LEAVE_NOT_SAVING, Move::EPISODES, Move::OPTIONS, Move::PLAY, Move::SAVE},
            " Player_1.0 (new) banner.bin (new) empty1 (new) empty2 (new)", {"-1", "0"}, {"Player_1", "", ""}},
        // kim's game in the first slot, lit on Saved games and its load
        // cancelled: the game saves into the second.
        Row{"OneSaveLoadCancelled", Folder::ONE_SAVE, Begin::NAMED_AT_START,
            {Move::LEAVE_NOT_SAVING, Move::LOAD_CANCELLED_1, Move::PLAY, Move::LEAVE_NOT_SAVING,
             Move::LOAD_CANCELLED_1, Move::PLAY, Move::SAVE},
            " empty1 (gone) Player_1.1 (new)", {"-1", "1"}, {"kim", "Player_1", ""}},
        // Leave level saving takes the second slot, which the later save
        // and Play keep.
        Row{"SecondFreeLeftSaving", Folder::SECOND_SLOT_FREE, Begin::NAMED_AT_START,
            {Move::LEAVE_SAVING, Move::LOAD_CANCELLED_3, Move::OPTIONS, Move::PLAY, Move::SAVE},
            " empty1 (gone) Player_1.1 (new)", {"-1", "1"}, {"ba", "Player_1", "ja"}},
        // Typed at the title, saved at once.
        Row{"SecondFreeTypedAtTheTitle", Folder::SECOND_SLOT_FREE, Begin::TYPED_AT_THE_TITLE, {Move::SAVE},
            " empty1 (gone) Player_1.1 (new)", {"-1", "1"}, {"ba", "Player_1", "ja"}},
        // Every slot full: leaving unsaved twice, a load cancelled, options
        // accepted write nothing and say nothing; Save game is refused on
        // its page.
        Row{"FullAfterEveryPage", Folder::FULL, Begin::NAMED_AT_START,
            {Move::LEAVE_NOT_SAVING, Move::PLAY, Move::LEAVE_NOT_SAVING, Move::LOAD_CANCELLED_1, Move::OPTIONS,
             Move::PLAY, Move::SAVE_FAILS},
            "", {"-1"}, {"kim", "mik", "im"}},
        // Damaged saves refused on Saved games stay as they are, and the
        // game saves into the slot between them.
        Row{"DamagedLoadsRefused", Folder::DAMAGED, Begin::NAMED_AT_START,
            {Move::LEAVE_NOT_SAVING, Move::LOAD_REFUSED_1, Move::LOAD_REFUSED_3, Move::EPISODES, Move::PLAY,
             Move::SAVE},
            " empty1 (gone) Player_1.1 (new)", {"-1", "1"}, {"kim", "Player_1", "lee"}}),
    [](const ::testing::TestParamInfo<Row>& x) { return x.param.pszName; });

// Three games begun by name one after another, each saved: each takes the
// next free slot under a name no other slot holds, as a typed name must
// (Player 1, 2, 3); the load list names the three.
TEST(Slotless, GamesBegunByNameTakeNamesNoOtherSlotHolds)
{
    ScratchFolder xNand;
    for (int i = 0; i < 3; ++i)
    {
        SCOPED_TRACE("game " + std::to_string(i + 1));
        const ScenarioRun r =
            PlayTheWay("slotless_named_" + std::to_string(i), xNand.Path(), Begin::NAMED_AT_START, {Move::SAVE});
        EXPECT_EQ(r.Values("Game.Slot"), (std::vector<std::string>{"-1", std::to_string(i)})) << r.Output();
    }
    const std::map<std::string, SavedFile> xFiles = SavedFiles(xNand.Path());
    EXPECT_EQ(Names(xFiles), " Player_1.0 Player_2.1 Player_3.2 banner.bin");
    const ScenarioRun rAgain = ReadBack(xNand.Path(), true);
    EXPECT_EQ(ListedNames(FrontEnd::ReportOf(rAgain, "LoadList")),
              (std::vector<std::string>{"Player_1", "Player_2", "Player_3"}))
        << rAgain.StepsTaken() << rAgain.Output();
}

