// The menus keep what the README promises a player: a walker tries every
// way through them as a machine would explore them. Its states are what the
// game reports (GUIMenu.ShowFocusedPage: the focused page, its lit entry,
// the entries and texts it shows; Game.ShowWhatRuns: the level that runs,
// the movie, the credits, the HOME menu, the page that takes the focus);
// from each it tries every key, held as a person holds it (A, B, 1, 2,
// plus, minus, HOME and the four directions; in a level 1, 2, plus, minus
// and HOME), breadth first, on the keyboard the names of the saves it
// starts with, and on an options page a new value for every entry, then
// Accept. A level's states hold the slot of the game in play. Pages that
// go by themselves (saving, loading) are waited out. After each key has
// settled it checks:
// - a page has the focus, or the game runs and a page comes back;
// - a page whose hint line says what B does goes back on B;
// - the lit entry is one the page shows;
// - a level, the movie or the credits begin only on a move made on what
//   starts them, never by themselves nor after a page that said something
//   went wrong;
// - a page that tells the player something stays until a key is pressed
//   (the walker waits a second on it first);
// - A on an entry not greyed changes something the player sees (unless
//   left and right adjust it), and from every page some key leads on;
// - the HOME menu closes on B and on HOME, to what lay under it as it
//   was, and no key on it reaches below; B on a question goes back to the
//   page and entry it was asked from;
// - an entry that saves (Save game, a question whose text says Yes
//   saves) rewrites the save of the game in play's slot and no other file,
//   and nothing when a page said the save failed;
// - the values chosen on an options page and accepted show again when the
//   page is opened again;
// - no two saves carry one name;
// - the same move from the same state, with the same pages behind it, the
//   same texts shown, the same slot in play and the same saves, leads where
//   it led before; and every move of every state seen is tried.
// A move that ends the program on purpose is in DEAD_ENDS. Each fault is
// played again from the start-up by the shortest way the walk knows, and
// printed with that way when it comes again (else with the keys the walk
// really pressed). Each walk starts from a save folder of its own.
#include "tests/scenarios/FrontEnd.h"
#include "tests/support/ScratchFolder.h"

#include <chrono>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <tuple>

namespace
{
using FrontEnd::KeyboardKeys;
using FrontEnd::StartingSaves;

// Keys are held as a person holds them, HOLD frames. On a page (and on the
// HOME menu) every key is tried, B last: a page is tried whole before it is
// left (so that a name is typed before the keyboard's Done is chosen). In a
// level A, B and the arrows play the game: there the walker tries the rest.
constexpr uint32_t HOLD = 5;
const std::vector<std::string> PAGE_KEYS = {"A", "2", "1", "PLUS", "MINUS", "UP", "DOWN", "LEFT", "RIGHT", "HOME", "B"};
const std::vector<std::string> LEVEL_KEYS = {"2", "1", "PLUS", "MINUS", "HOME"};
const char* const PAUSE = "2";
const char* const HOME = "HOME";
// The kind of fault judged once the walk has ended.
const char* const QUIET = "quiet";
// A name typed on the keyboard and Done chosen, as one move.
const std::string TYPE = "type ";
bool IsArrow(const std::string& szKey)
{
    return szKey == "UP" || szKey == "DOWN" || szKey == "LEFT" || szKey == "RIGHT";
}

// A page, its lit entry and, for a page with a way back, the page that way
// leads to (a page reached from two others is two states); the level that
// runs under it (none in the front end) with the slot its game saves to,
// and whether the HOME menu is open; a question's page, what it asks (one
// page asks several). No page: a level plays, or a movie or the credits
// run, or the player is stranded.
struct State
{
    std::string szPage, szWidget, szBack, szLevel;
    bool bHome = false;
    int iSlot = -1;
    std::string szAsks = "";
    bool operator<(const State& o) const
    {
        return std::tie(szPage, szWidget, szBack, szLevel, bHome, iSlot, szAsks) <
               std::tie(o.szPage, o.szWidget, o.szBack, o.szLevel, o.bHome, o.iSlot, o.szAsks);
    }
    bool operator==(const State& o) const { return !(*this < o) && !(o < *this); }
    bool Game() const { return szPage.empty(); }
    // Nothing the walker can play: a movie, the credits, a level loading.
    bool Probed() const { return szPage.empty() && szLevel.empty() && !bHome; }
    std::string Name() const
    {
        const std::string szIn = szLevel + (iSlot >= 0 ? " slot " + std::to_string(iSlot) : "");
        std::string sz = Probed() ? "(no page)"
                         : Game() ? "(level " + szIn + ")"
                                  : szPage + (szAsks.empty() ? "" : " \"" + szAsks + "\"") +
                                        (szBack.empty() ? "" : " (from " + szBack + ")") + "/" +
                                        (szWidget.empty() ? "-" : szWidget) + (szLevel.empty() ? "" : " in " + szIn);
        return sz + (bHome ? " + HOME menu" : "");
    }
};
// On the HOME menu a walk may try only the keys that close it (the other
// keys are tried on it by the walks that walk it whole).
const std::vector<std::string> CLOSING_KEYS = {HOME, "B"};
const std::vector<std::string>& KeysOf(const State& x, bool bHomeWhole = true)
{
    return x.bHome && !bHomeWhole ? CLOSING_KEYS : x.Game() && !x.bHome ? LEVEL_KEYS : PAGE_KEYS;
}

// Moves that leave no page on purpose; each is tried once a walk.
struct DeadEnd
{
    const char* pszPage; // null: any
    const char* pszWidget;
    bool bHome;
    const char* pszKey;
    const char* pszWhy;
};
const DeadEnd DEAD_ENDS[] = {
    {"QuitGame", "Yes", false, "A", "Quit ends the program"},
    {nullptr, nullptr, true, "1", "the HOME menu's way to the system menu ends the program"},
    {nullptr, nullptr, true, "2", "the HOME menu's reset ends the program"},
};

const DeadEnd* DeadEndOf(const State& x, const std::string& szKey)
{
    for (const DeadEnd& d : DEAD_ENDS)
        if ((!d.pszPage || (x.szPage == d.pszPage && x.szWidget == d.pszWidget)) && x.bHome == d.bHome &&
            szKey == d.pszKey)
            return &d;
    return nullptr;
}
bool IsDeadEnd(const State& x, const std::string& szKey) { return DeadEndOf(x, szKey) != nullptr; }

// What the README promises of the pages, by the names the game gives them:
// pages that tell the player something went wrong (a page whose one entry
// is Ok is one too, once the walk has seen it whole), pages whose B starts
// what comes next as their A does, pages that went wrong whose A (and B,
// as on every box) goes on with what the save was for (a new game begins
// unsaved), pages that go by
// themselves once the disc or the save folder has answered, and the
// entries that save the game in play: by page and entry, or Yes on a
// question that says so.
const char* const WENT_WRONG_PAGES[] = {"Damaged", "SaveFailed", "NameTaken", "PageNotLoaded"};
const char* const STARTS_ON_B[] = {"EpisodeComplete", "SaveFailed"};
const char* const GOES_ON_ON_A[] = {"SaveFailed"};
const char* const PASSING_PAGES[] = {"Saving", "Loading"};
const std::pair<const char*, const char*> SAVE_ENTRIES[] = {{"PauseMenu", "Save"}};
const char* const SAVES_ON_YES[] = {"save your game"};
// Frames a page that tells the player something is watched before a key.
constexpr uint32_t MESSAGE_WAIT = 60;
// An options page's entry that keeps the values chosen on it.
const char* const ACCEPT = "Accept";
// New values for every entry of an options page and the light on Accept,
// as one move.
const std::string CHOOSE = "choose";
// Entries whose A may show nothing while their page says something: a
// space before any letter of a name, an episode not yet finished.
struct Quiet
{
    const char* pszPage;
    const char* pszEntry;
    const char* pszSaying;
};
const Quiet QUIET_ON_A[] = {{"Keyboard", "Space", ""}, {"Episodes", "Browse", "Finish the episode"}};
// What a page says when the game about to begin will not be saved.
const char* const NOT_SAVED = "will not be saved";

using FrontEnd::PageReport;

// The hint line names the keys (Space is A, Ctrl is B); one that says what
// Ctrl does offers a way back.
bool HasHintLine(const PageReport& x) { return x.Says("Space: choose"); }
bool OffersBack(const PageReport& x) { return x.Says("Ctrl: back"); }
// A question: Yes and No.
bool IsQuestion(const PageReport& x) { return x.Shows("Yes") && x.Shows("No"); }
bool IsMessage(const PageReport& x) { return x.axWidgets == std::vector<std::string>{"Ok"}; }
// What a question asks: its text that ends in a question mark.
std::string QuestionOf(const PageReport& x)
{
    for (const std::string& sz : x.axTexts)
        if (!sz.empty() && sz.back() == '?')
            return sz;
    return "";
}
template <std::size_t N> bool IsOneOf(const std::string& sz, const char* const (&apsz)[N])
{
    return std::any_of(std::begin(apsz), std::end(apsz), [&sz](const char* psz) { return sz == psz; });
}
// Whether A on the lit entry saves the game in play.
bool Saves(const PageReport& x)
{
    return std::any_of(std::begin(SAVE_ENTRIES), std::end(SAVE_ENTRIES),
                       [&x](const auto& e) { return x.szPage == e.first && x.szWidget == e.second; }) ||
           (IsQuestion(x) && x.szWidget == "Yes" &&
            std::any_of(std::begin(SAVES_ON_YES), std::end(SAVES_ON_YES), [&x](const char* psz) { return x.Says(psz); }));
}
// The keys that give every entry from the lit one down to Accept a value
// other than the one it shows (a switch the other way, a slider a step
// away from its top) and light Accept; none on a page without Accept below
// the light or with nothing to choose.
std::vector<std::string> ChoiceKeys(const PageReport& x)
{
    const auto itLit = std::find(x.axWidgets.begin(), x.axWidgets.end(), x.szWidget);
    const auto itAccept = std::find(x.axWidgets.begin(), x.axWidgets.end(), ACCEPT);
    std::vector<std::string> axKeys;
    bool bChosen = false;
    for (auto it = itLit; itAccept != x.axWidgets.end() && it < itAccept; ++it)
    {
        for (const std::string& szValue : x.axValues)
            if (szValue.rfind(*it + " ", 0) == 0)
            {
                const std::string sz = szValue.substr(it->size() + 1);
                axKeys.push_back(sz == "on" || (sz != "off" && std::atof(sz.c_str()) >= 1.0) ? "LEFT" : "RIGHT");
                bChosen = true;
            }
        axKeys.push_back("DOWN");
    }
    return bChosen ? axKeys : std::vector<std::string>{};
}

// The way back once the page reported is entered: the pages the player came
// through since the last page without one ("" for the game).
std::vector<std::string> WayBackAfter(std::vector<std::string> axStack, const PageReport& x)
{
    if (!axStack.empty() && axStack.back() == x.szPage)
        return axStack;
    const auto it = std::find(axStack.begin(), axStack.end(), x.szPage);
    if (x.szPage.empty() || (HasHintLine(x) && !OffersBack(x)))
        axStack = {x.szPage};
    else if (it != axStack.end())
        axStack.erase(it + 1, axStack.end());
    else
        axStack.push_back(x.szPage);
    return axStack;
}

struct Move
{
    State xFrom;
    std::string szKey;
    bool operator<(const Move& o) const { return std::tie(xFrom, szKey) < std::tie(o.xFrom, o.szKey); }
};

// A state with the pages that led there and the texts it shows: the walk's
// ways to a fault are found over these, so that a page reached from two
// others, or showing a name typed, is told apart. Two maps of them: one by
// the way back alone (short ways), one by every page since the start-up or
// the game and the texts (ways that play as the walk played).
struct Place
{
    State x;
    std::vector<std::string> axPages, axTexts;
    bool operator<(const Place& o) const
    {
        return std::tie(x, axPages, axTexts) < std::tie(o.x, o.axPages, o.axTexts);
    }
    bool operator==(const Place& o) const { return x == o.x && axPages == o.axPages && axTexts == o.axTexts; }
};

std::string PathText(const std::vector<Move>& axPath)
{
    std::string sz;
    for (const Move& m : axPath)
        sz += (sz.empty() ? "" : ", ") + m.xFrom.Name() + " " + m.szKey;
    return sz;
}

struct Places
{
    std::map<Place, std::map<std::string, Place>> xMoves;
    std::optional<Place> xFirst;
    // The shortest way from the first place to xTo, or to the first place
    // fnGoal picks.
    std::optional<std::vector<Move>> WayTo(const Place& xTo, const std::set<Move>& xBarred) const
    {
        return WayTo([&xTo](const Place& x) { return x == xTo; }, xBarred);
    }
    std::optional<std::vector<Move>> WayTo(const std::function<bool(const Place&)>& fnGoal,
                                           const std::set<Move>& xBarred) const;
};

struct Fault
{
    Move xMove;
    Place axFrom[2];
    std::string szWhat;
    // The keys the walk pressed from the start-up to the fault.
    std::vector<Move> axPressed;
};

// What the walks know: every move tried, where it led, the faults.
class Walk
{
public:
    Walk(std::string szName, std::vector<std::string> axNames) : m_szName(std::move(szName)), m_axNames(std::move(axNames))
    {
    }

    std::map<State, std::map<std::string, State>> m_xGraph;
    std::set<Move> m_xTried;
    // Moves not to take again: they stranded the player or ended the run.
    std::set<Move> m_xBarred;
    std::set<State> m_xStates;
    std::vector<Fault> m_axFaults;
    std::size_t m_uPresses = 0;
    // Pages seen whole that tell the player something, or went wrong.
    std::set<std::string> m_xMessages;
    std::set<const DeadEnd*> m_xEndsTried;
    // Every key tried on the HOME menu, or only those that close it.
    bool m_bHomeWhole = true;

    // Where each move led from each place, short and whole.
    Places m_axPlaces[2];

    // A on entries that changed nothing, to be judged once the walk knows
    // which entries left and right adjust.
    std::vector<Fault> m_axQuiet;
    // Entries (page and name) that left and right adjust, and the kinds of
    // entries whose A changed something at some time (a key of the
    // keyboard types nothing once the name is full).
    std::set<std::pair<std::string, std::string>> m_xAdjusters, m_xAnswered;
    std::map<std::string, int> m_xKinds;
    // Where each move led, by what else it may hang on (Driver::Context).
    std::map<std::pair<Move, std::size_t>, State> m_xResults;

    void AddFault(const Move& xMove, const Place (&axFrom)[2], const std::string& szWhat,
                  const std::vector<Move>& axPressed, const char* pszKind = nullptr)
    {
        for (const Fault& f : m_axFaults)
            if (!(f.xMove < xMove) && !(xMove < f.xMove) && f.szWhat == szWhat)
                return;
        if (pszKind && ++m_xKinds[pszKind] > 2)
            return;
        m_axFaults.push_back({xMove, {axFrom[0], axFrom[1]}, szWhat, axPressed});
        std::fprintf(stderr, "walk %s: found at %s %s: %s\n", m_szName.c_str(), xMove.xFrom.Name().c_str(),
                     xMove.szKey.c_str(), szWhat.c_str());
    }
    bool Untried(const State& x, const std::string& szKey) const
    {
        const DeadEnd* pxEnd = DeadEndOf(x, szKey);
        return !m_xTried.count({x, szKey}) && !m_xBarred.count({x, szKey}) && !(pxEnd && m_xEndsTried.count(pxEnd));
    }
    // Whether a state seen has a key not yet tried.
    bool Open(const State& x) const
    {
        const std::vector<std::string>& axKeys = KeysOf(x, m_bHomeWhole);
        return !x.Probed() &&
               std::any_of(axKeys.begin(), axKeys.end(), [&](const std::string& k) { return Untried(x, k); });
    }
    bool WentWrong(const std::string& szPage) const
    {
        return m_xMessages.count(szPage) || IsOneOf(szPage, WENT_WRONG_PAGES);
    }
    // The first move of the shortest known way from xFrom to a state with a
    // key not yet tried (that key when xFrom is one); none when none is
    // known to be reachable.
    std::optional<Move> NextMove(const State& xFrom) const;
    const std::string& Name() const { return m_szName; }
    // Names the walk types on the keyboard: the saves' it starts with.
    const std::vector<std::string>& Names() const { return m_axNames; }

private:
    // Breadth first from xFrom; fnGoal picks the state wanted.
    std::optional<std::vector<Move>> Search(const State& xFrom, const std::function<bool(const State&)>& fnGoal) const;
    std::string m_szName;
    std::vector<std::string> m_axNames;
};

std::optional<std::vector<Move>> Walk::Search(const State& xFrom,
                                              const std::function<bool(const State&)>& fnGoal) const
{
    std::map<State, Move> xCameBy;
    std::set<State> xSeen = {xFrom};
    std::deque<State> xQueue = {xFrom};
    while (!xQueue.empty())
    {
        const State x = xQueue.front();
        xQueue.pop_front();
        if (fnGoal(x))
        {
            std::vector<Move> axWay;
            for (State y = x; !(y == xFrom); y = xCameBy.at(y).xFrom)
                axWay.insert(axWay.begin(), xCameBy.at(y));
            return axWay;
        }
        const auto it = m_xGraph.find(x);
        if (it == m_xGraph.end())
            continue;
        for (const auto& [szKey, xTo] : it->second)
            if (!m_xBarred.count({x, szKey}) && !xSeen.count(xTo) && (!x.Probed() || szKey == PAUSE) &&
                szKey.rfind(TYPE, 0) != 0 && szKey != CHOOSE)
            {
                xSeen.insert(xTo);
                xCameBy[xTo] = {x, szKey};
                xQueue.push_back(xTo);
            }
    }
    return std::nullopt;
}

std::optional<Move> Walk::NextMove(const State& xFrom) const
{
    // A move that ends the program comes last, once nothing else is left.
    for (const bool bEnding : {false, true})
    {
        const auto Wanted = [this, bEnding](const State& x, const std::string& k) {
            return Untried(x, k) && IsDeadEnd(x, k) == bEnding;
        };
        const auto Open = [this, &Wanted](const State& x) {
            const std::vector<std::string>& axKeys = KeysOf(x, m_bHomeWhole);
            return !x.Probed() &&
                   std::any_of(axKeys.begin(), axKeys.end(), [&](const std::string& k) { return Wanted(x, k); });
        };
        const std::optional<std::vector<Move>> xWay = Search(xFrom, Open);
        if (xWay && !xWay->empty())
            return xWay->front();
        if (xWay)
            for (const std::string& k : KeysOf(xFrom, m_bHomeWhole))
                if (Wanted(xFrom, k))
                    return Move{xFrom, k};
    }
    return std::nullopt;
}

std::optional<std::vector<Move>> Places::WayTo(const std::function<bool(const Place&)>& fnGoal,
                                               const std::set<Move>& xBarred) const
{
    if (!xFirst)
        return std::nullopt;
    std::map<Place, std::pair<Place, std::string>> xCameBy;
    std::set<Place> xSeen = {*xFirst};
    std::deque<Place> xQueue = {*xFirst};
    while (!xQueue.empty())
    {
        const Place x = xQueue.front();
        xQueue.pop_front();
        if (fnGoal(x))
        {
            std::vector<Move> axWay;
            for (Place y = x; !(y == *xFirst); y = xCameBy.at(y).first)
                axWay.insert(axWay.begin(), Move{xCameBy.at(y).first.x, xCameBy.at(y).second});
            return axWay;
        }
        const auto it = xMoves.find(x);
        if (it == xMoves.end())
            continue;
        for (const auto& [szKey, xNext] : it->second)
            if (!xBarred.count({x.x, szKey}) && !xSeen.count(xNext))
            {
                xSeen.insert(xNext);
                xCameBy.emplace(xNext, std::make_pair(x, szKey));
                xQueue.push_back(xNext);
            }
    }
    return std::nullopt;
}

// The kind of an entry: its name without a number at its end (Key4, Slot2).
std::string Kind(const std::string& szEntry)
{
    return szEntry.substr(0, szEntry.find_last_not_of("0123456789") + 1);
}

// The save folder as files and when each was written.
using Folder = std::map<std::string, std::filesystem::file_time_type>;
Folder ReadFolder(const std::string& szPath)
{
    Folder x;
    std::error_code e;
    for (const auto& f : std::filesystem::directory_iterator(szPath, e))
        x[f.path().filename().string()] = std::filesystem::last_write_time(f.path(), e);
    return x;
}
// A save's file: its name, '.', its slot's digit (placeholders are
// "emptyN").
bool IsSave(const std::string& sz)
{
    return sz.size() > 2 && sz[sz.size() - 2] == '.' && sz.back() >= '0' && sz.back() <= '2' &&
           sz.rfind("empty", 0) != 0;
}
std::string SaveOfSlot(const Folder& x, int iSlot)
{
    for (const auto& [sz, t] : x)
        if (IsSave(sz) && sz.back() == char('0' + iSlot))
            return sz;
    return "";
}

// One run of the program: explores (or plays a way given, to see a fault
// again), a key at a time, asking the game after each what it shows, and
// reading what the game says starts or takes the focus meanwhile
// (Game.ShowWhatRuns).
class Driver
{
public:
    Driver(Walk& rxWalk, std::vector<Move> axWay = {}, bool bReplay = false)
        : m_rxWalk(rxWalk), m_axWay(std::move(axWay)), m_bReplay(bReplay)
    {
    }
    bool Ready(const ScenarioRun& r) const { return !m_bDone && r.Frame() >= m_uNext; }
    void Act(Scenario& s, const ScenarioRun& r);

    // After the run: whether it ended as the walk wanted, what it found.
    bool m_bQuit = false;
    bool m_bDone = false;
    std::optional<std::string> m_xReplayed; // the fault met at the end of a replay
    std::vector<Move> m_axPressed;
    std::optional<Move> m_xPending;
    Place m_axPendingPlaces[2];
    // The save folder the run plays on, and its files as the run began.
    void PlayOn(const std::string& szNand)
    {
        m_szNand = szNand;
        m_xStart = ReadFolder(szNand);
    }
    std::string m_szNand;

private:
    // A key pressed: by a move, or by the walker looking for a page.
    struct Pressed
    {
        uint32_t uFrame;
        std::string szKey;
        State xFrom;
        bool bMove, bInMovie;
    };
    void Ask(Scenario& s, const ScenarioRun& r, uint32_t uIn);
    // The keyboard as a name is typed on it: by the page before it and the
    // slot of the game in play (a name may be taken by that game's save).
    State TypedFrom(State x) const
    {
        x.szBack = (m_axPages.size() >= 2 ? m_axPages[m_axPages.size() - 2] : "") + ", slot " + std::to_string(m_iSlot);
        return x;
    }
    void Hold(Scenario& s, const ScenarioRun& r, uint32_t uAt, const std::string& szKey, bool bMove);
    void Read(const ScenarioRun& r);
    // False when it began after a page said something went wrong.
    bool Started(const std::string& szWhat, uint32_t uFrame);
    void Arrive(Scenario& s, const ScenarioRun& r, const PageReport& x);
    // Once A on Accept has settled with the values chosen: the page opened
    // again, then left with B. True while the check goes on.
    bool CheckAccepted(Scenario& s, const ScenarioRun& r, const PageReport& x);
    void Judge(const PageReport& x, const State& xNow, bool bProbed);
    void JudgeSave(const State& xFrom);
    // What else a move's result may hang on: the slot in play, the pages
    // behind, the texts and values shown, and the save folder's files (each
    // as the run began or written since).
    std::size_t Context() const;
    void Press(Scenario& s, const ScenarioRun& r, const Move& xMove);
    void Quit(Scenario& s);
    // A fault of the move pending; of a kind (for kinds seen often, the
    // first two a walk finds are kept).
    void Found(const std::string& szWhat, const char* pszKind = nullptr);

    Walk& m_rxWalk;
    std::vector<Move> m_axWay;
    std::size_t m_uWay = 0;
    bool m_bReplay = false;
    uint32_t m_uNext = FrontEnd::TITLE + 4;
    bool m_bAwaiting = false;
    std::size_t m_uMark = 0;
    uint32_t m_uAskedAt = 0;
    std::optional<PageReport> m_xPrevious;
    int m_iPolls = 0;
    int m_iRetries = 0;
    PageReport m_xFromReport;
    std::vector<std::string> m_axStack;
    // The entry each page behind was left by, which B lights again there.
    std::vector<std::string> m_axLeftBy;
    // The pages since the start-up ("" for the game), and where the walk is.
    std::vector<std::string> m_axPages;
    Place m_axHere[2];
    // Looking for a page after a move left none: since when, and the keys
    // pressed meanwhile.
    uint32_t m_uProbeFrom = 0;
    int m_iProbes = 0;
    std::string m_szLastProbe;

    // What the game said so far: read up to m_uRead; the level that runs
    // ("" for the front end), the slot it saves to, and what else runs.
    std::size_t m_uRead = 0;
    std::size_t m_uEvents = 0, m_uEventsAtPress = 0;
    std::string m_szLevel;
    int m_iSlot = -1;
    bool m_bLoading = true, m_bMovie = false, m_bCredits = false, m_bHome = false;
    // The focused page and since when; the pages that went wrong, when.
    std::string m_szFocus;
    uint32_t m_uFocusFrom = 0;
    std::vector<std::pair<uint32_t, std::string>> m_axWrong;
    std::vector<Pressed> m_axKeys;
    // The save of the game in play (when its level began), whether a page
    // said the game will not be saved, and the folder before a save (when
    // its key was pressed).
    std::optional<std::string> m_xGameSave;
    bool m_bToldNotSaved = false;
    std::optional<Folder> m_xBeforeSave;
    uint32_t m_uSavedAt = 0;
    // The folder as the run began; what else the move pending may hang on.
    Folder m_xStart;
    std::size_t m_uContext = 0;
    // The options page as the values were chosen on it; the page Accept
    // went back to, and how far the check of what it kept has gone.
    std::optional<PageReport> m_xChosen;
    PageReport m_xAccepted;
    enum class Reopen
    {
        NONE,
        OPENED,
        LEFT,
    } m_eReopen = Reopen::NONE;
    // What lay under the HOME menu as it opened; the page and entry a
    // question was asked from.
    std::optional<std::pair<State, PageReport>> m_xUnderHome;
    std::optional<State> m_xAskedFrom;
    // Names two saves carry.
    std::set<std::string> m_xTwice;
};

void Driver::Ask(Scenario& s, const ScenarioRun& r, uint32_t uIn)
{
    s.Console(uIn, "GUIMenu.ShowFocusedPage");
    m_uMark = r.Output().size();
    m_uAskedAt = r.Frame() + uIn;
    m_bAwaiting = true;
    // Keys wait a little after the console has closed (one pressed as it
    // closes is lost).
    m_uNext = m_uAskedAt + 6;
}

void Driver::Hold(Scenario& s, const ScenarioRun& r, uint32_t uAt, const std::string& szKey, bool bMove)
{
    s.Press(uAt, szKey).Release(uAt + HOLD, szKey);
    m_axKeys.push_back({r.Frame() + uAt, szKey, m_axHere[0].x, bMove, m_bMovie});
}

void Driver::Quit(Scenario& s)
{
    s.Console(0, "Quit");
    m_bQuit = true;
    m_bDone = true;
}

std::size_t Driver::Context() const
{
    std::string sz = std::to_string(m_iSlot);
    for (const std::vector<std::string>* pax :
         {&m_axStack, &m_axLeftBy, &m_xFromReport.axTexts, &m_xFromReport.axValues})
    {
        sz += "|";
        for (const std::string& x : *pax)
            sz += x + "\n";
    }
    sz += "|";
    for (const auto& [szFile, t] : ReadFolder(m_szNand))
        sz += szFile + (m_xStart.count(szFile) && m_xStart.at(szFile) == t ? " " : "* ");
    return std::hash<std::string>()(sz);
}

void Driver::Found(const std::string& szWhat, const char* pszKind)
{
    if (!m_xPending)
        return;
    if (m_bReplay)
    {
        if (m_uWay >= m_axWay.size() && !m_xReplayed)
            m_xReplayed = szWhat;
        return;
    }
    if (pszKind && std::string(pszKind) == QUIET)
        m_rxWalk.m_axQuiet.push_back({*m_xPending, {m_axPendingPlaces[0], m_axPendingPlaces[1]}, szWhat, m_axPressed});
    else
        m_rxWalk.AddFault(*m_xPending, m_axPendingPlaces, szWhat, m_axPressed, pszKind);
}

// A level, the movie or the credits began at uFrame: only by a move the
// player made on what starts them (A on a page's entry, or the key that
// skipped a movie into what follows it), never by themselves nor after a
// page that said something went wrong.
bool Driver::Started(const std::string& szWhat, uint32_t uFrame)
{
    const auto it = std::find_if(m_axKeys.rbegin(), m_axKeys.rend(), [uFrame](const Pressed& k) { return k.uFrame <= uFrame; });
    std::string szWrong;
    for (const auto& [uAt, szPage] : m_axWrong)
        if (it != m_axKeys.rend() && uAt >= it->uFrame && uAt <= uFrame)
            szWrong = szPage;
    const bool bStarter =
        it != m_axKeys.rend() &&
        (it->bInMovie || (it->bMove && !it->xFrom.Game() && !it->xFrom.bHome &&
                          (!m_rxWalk.WentWrong(it->xFrom.szPage) ||
                           (IsOneOf(it->xFrom.szPage, GOES_ON_ON_A) && (it->szKey == "A" || it->szKey == "B"))) &&
                          (it->szKey == "A" || it->szKey.rfind(TYPE, 0) == 0 ||
                           (it->szKey == "B" && IsOneOf(it->xFrom.szPage, STARTS_ON_B)))));
    if (!szWrong.empty())
        Found(szWhat + " began after the page " + szWrong + " told the player something went wrong, no key pressed since",
              "start");
    else if (!bStarter)
        Found(szWhat + " began by itself" +
              (it == m_axKeys.rend() ? std::string() : " (the last key: " + it->xFrom.Name() + " " + it->szKey + ")"),
              "start");
    return szWrong.empty();
}

// What the game said since the last look.
void Driver::Read(const ScenarioRun& r)
{
    const std::string& szOut = r.Output();
    for (;;)
    {
        const std::size_t uEnd = szOut.find('\n', m_uRead);
        if (uEnd == std::string::npos)
            return;
        const std::string szLine = szOut.substr(m_uRead, uEnd - m_uRead);
        const uint32_t uFrame = uint32_t(std::max(0L, r.FrameAt(m_uRead)));
        m_uRead = uEnd + 1;
        const auto Value = [&szLine](const std::string& szName, std::string& rsz) {
            if (szLine.rfind(szName, 0) != 0)
                return false;
            rsz = szLine.substr(szName.size());
            return true;
        };
        std::string sz;
        if (szLine == "Game.Runs: front end")
        {
            ++m_uEvents;
            m_bLoading = false;
            m_szLevel.clear();
        }
        else if (Value("Game.Runs: level ", sz))
        {
            ++m_uEvents;
            const std::size_t uComma = sz.rfind(", slot ");
            const std::string szLevel = sz.substr(0, uComma);
            m_iSlot = uComma == std::string::npos ? -1 : std::atoi(sz.c_str() + uComma + 7);
            m_bLoading = false;
            // The same level again is the way back to its checkpoint.
            if (szLevel != m_szLevel)
            {
                m_szLevel = szLevel;
                // A game begun after its load failed, or whose save could
                // not be written, has none.
                m_xGameSave = Started("the level " + m_szLevel, uFrame) ? SaveOfSlot(ReadFolder(m_szNand), m_iSlot) : "";
            }
        }
        else if (Value("Game.Slot: ", sz))
            m_iSlot = std::atoi(sz.c_str());
        else if (szLine == "Game.Runs: loading")
        {
            ++m_uEvents;
            m_bLoading = true;
        }
        else if (Value("Game.Runs: movie ", sz))
        {
            ++m_uEvents;
            m_bMovie = sz != "ended";
            if (m_bMovie)
                Started("the movie " + sz, uFrame);
        }
        else if (Value("Game.Runs: credits", sz))
        {
            ++m_uEvents;
            m_bCredits = sz.empty();
            if (m_bCredits)
                Started("the credits", uFrame);
        }
        else if (Value("Game.HomeMenu: ", sz))
        {
            ++m_uEvents;
            m_bHome = sz == "open";
        }
        else if (Value("Game.Focus: ", sz))
        {
            ++m_uEvents;
            // A page that tells the player something stays until a key is
            // pressed.
            if (m_rxWalk.WentWrong(m_szFocus) &&
                std::none_of(m_axKeys.begin(), m_axKeys.end(),
                             [this, uFrame](const Pressed& k) { return k.uFrame >= m_uFocusFrom && k.uFrame <= uFrame; }))
                Found("the page " + m_szFocus + ", which tells the player something, closed by itself " +
                      std::to_string(uFrame - m_uFocusFrom) + " frames after it showed, no key pressed",
                      "message");
            m_szFocus = sz;
            m_uFocusFrom = uFrame;
            if (m_rxWalk.WentWrong(sz))
                m_axWrong.emplace_back(uFrame, sz);
        }
    }
}

void Driver::Press(Scenario& s, const ScenarioRun& r, const Move& xMove)
{
    m_xPending = xMove;
    m_axPendingPlaces[0] = m_axHere[0];
    m_axPendingPlaces[1] = m_axHere[1];
    m_axPressed.push_back(xMove);
    m_rxWalk.m_xTried.insert(xMove);
    if (const DeadEnd* pxEnd = DeadEndOf(xMove.xFrom, xMove.szKey))
        m_rxWalk.m_xEndsTried.insert(pxEnd);
    ++m_rxWalk.m_uPresses;
    m_uEventsAtPress = m_uEvents;
    m_uContext = Context();
    if (xMove.szKey == HOME && !xMove.xFrom.bHome)
        m_xUnderHome = std::make_pair(xMove.xFrom, m_xFromReport);
    if (xMove.szKey == "A" && !xMove.xFrom.bHome && m_xFromReport.szPage == xMove.xFrom.szPage && Saves(m_xFromReport))
    {
        m_xBeforeSave = ReadFolder(m_szNand);
        m_uSavedAt = r.Frame();
        if (!m_xGameSave)
            m_xGameSave = SaveOfSlot(*m_xBeforeSave, m_iSlot);
    }
    // A name typed and Done chosen, or the values chosen: a key every 12
    // frames.
    const bool bTyped = xMove.szKey.rfind(TYPE, 0) == 0;
    if (bTyped || xMove.szKey == CHOOSE)
    {
        const std::vector<std::string> axKeys = bTyped ? KeyboardKeys(xMove.szKey.substr(TYPE.size()), xMove.xFrom.szWidget)
                                                       : ChoiceKeys(m_xFromReport);
        for (std::size_t i = 0; i < axKeys.size(); ++i)
            Hold(s, r, uint32_t(12 * i), axKeys[i], true);
        m_axKeys.back().szKey = xMove.szKey;
        Ask(s, r, uint32_t(12 * axKeys.size()) + HOLD);
        return;
    }
    Hold(s, r, 0, xMove.szKey, true);
    Ask(s, r, HOLD + 3);
}

void Driver::Act(Scenario& s, const ScenarioRun& r)
{
    Read(r);
    if (!m_bAwaiting)
    {
        Ask(s, r, 0);
        return;
    }
    PageReport x;
    if (!FrontEnd::ReadPageReport(r.Output(), m_uMark, x))
    {
        // The console may not open while a level loads: ask again. A level
        // that began to load while it was open closed it, and its closing
        // key opened it again: every other time the key is pressed once
        // more first.
        if (r.Frame() > m_uAskedAt + 40)
        {
            if (++m_iRetries % 2 == 0)
                s.Key(0, "console");
            Ask(s, r, m_iRetries % 2 == 0 ? 2 : 0);
        }
        else
            m_uNext = r.Frame() + 1;
        return;
    }
    m_bAwaiting = false;
    m_iRetries = 0;
    if (IsMessage(x))
        m_rxWalk.m_xMessages.insert(x.szPage);
    // A key has settled once the game has shown the same twice running, with
    // nothing on its way in or out; an arrow that moved the light along its
    // page at once needs no second look.
    const bool bAlong = m_xPending && m_iProbes == 0 && m_iPolls == 0 && x.Settled() && !x.szPage.empty() &&
                        x.szPage == m_xPending->xFrom.szPage && IsArrow(m_xPending->szKey) && !m_bHome &&
                        !m_xPending->xFrom.bHome;
    // What runs under the page is part of what is shown.
    PageReport xSeen = x;
    xSeen.axTexts.push_back("[" + m_szLevel + (m_bHome ? " HOME" : "") + (m_bLoading ? " loading" : "") + "]");
    if (!bAlong && (!m_xPrevious || !(*m_xPrevious == xSeen) || !x.Settled()))
    {
        m_xPrevious = xSeen;
        if (++m_iPolls < 100)
        {
            Ask(s, r, 8);
            return;
        }
    }
    // A page that tells the player something is watched a while before a
    // key; one that goes by itself is waited out (15 s at most).
    const bool bFocused = x.szPage == m_szFocus && !m_bHome;
    const uint32_t uWatch = m_uFocusFrom + (IsOneOf(x.szPage, PASSING_PAGES) ? 900 : MESSAGE_WAIT);
    if (bFocused && (m_rxWalk.WentWrong(x.szPage) || IsOneOf(x.szPage, PASSING_PAGES)) && r.Frame() < uWatch)
    {
        m_xPrevious = xSeen;
        Ask(s, r, std::min<uint32_t>(8, uWatch - r.Frame()));
        return;
    }
    m_xPrevious.reset();
    m_iPolls = 0;
    if (!CheckAccepted(s, r, x))
        Arrive(s, r, x);
}

bool Driver::CheckAccepted(Scenario& s, const ScenarioRun& r, const PageReport& x)
{
    const auto Again = [this, &s, &r](const char* pszKey, Reopen e) {
        m_eReopen = e;
        Hold(s, r, 0, pszKey, false);
        Ask(s, r, HOLD + 3);
        return true;
    };
    switch (m_eReopen)
    {
    case Reopen::NONE:
        // A on Accept, the values chosen shown, has left the page for the
        // one it was opened from: A there opens it again.
        if (m_xPending && m_iProbes == 0 && m_xPending->szKey == "A" && m_xChosen &&
            m_xPending->xFrom.szWidget == ACCEPT && m_xFromReport.szPage == m_xChosen->szPage &&
            m_xFromReport.axValues == m_xChosen->axValues && !x.szPage.empty() && x.szPage != m_xChosen->szPage &&
            !m_bHome)
        {
            m_xAccepted = x;
            return Again("A", Reopen::OPENED);
        }
        return false;
    case Reopen::OPENED:
    {
        std::string szWrong;
        for (std::size_t i = 0; i < m_xChosen->axValues.size(); ++i)
            if (i >= x.axValues.size() || x.axValues[i] != m_xChosen->axValues[i])
                szWrong += std::string(szWrong.empty() ? "" : ", ") + (i < x.axValues.size() ? x.axValues[i] : "none") +
                           " where " + m_xChosen->axValues[i] + " was chosen";
        if (x.szPage != m_xChosen->szPage)
            Found("accepted, " + m_xChosen->szPage + " went back to " + m_xAccepted.szPage + "/" + m_xAccepted.szWidget +
                  ", whose A opens " + (x.szPage.empty() ? "no page" : x.szPage) + ", not " + m_xChosen->szPage + " again");
        else if (!szWrong.empty())
            Found("accepted, the values chosen did not hold: " + m_xChosen->szPage + " opened again shows " + szWrong);
        m_xChosen.reset();
        return Again("B", Reopen::LEFT);
    }
    case Reopen::LEFT:
        m_eReopen = Reopen::NONE;
        if (x.szPage != m_xAccepted.szPage || x.szWidget != m_xAccepted.szWidget)
            Found("accepted and opened again, B goes to " + (x.szPage.empty() ? "no page" : x.szPage + "/" + x.szWidget) +
                  ", not back to " + m_xAccepted.szPage + "/" + m_xAccepted.szWidget);
        return false;
    }
    return false;
}

// The checks of what the player sees once a move has settled.
void Driver::Judge(const PageReport& x, const State& xNow, bool bProbed)
{
    const Move m = *m_xPending;
    const bool bNothingHappened = m_uEvents == m_uEventsAtPress && !bProbed;
    // A on an entry not greyed changes something the player sees.
    if (m.szKey == "A" && !m.xFrom.Game() && !m.xFrom.bHome && !m.xFrom.szWidget.empty())
    {
        if (xNow == m.xFrom && x == m_xFromReport && bNothingHappened)
            Found("A on " + m.xFrom.szWidget + " changes nothing the player sees", QUIET);
        else
            m_rxWalk.m_xAnswered.emplace(m.xFrom.szPage, Kind(m.xFrom.szWidget));
    }
    // An entry that left and right adjust (a slider, a switch) need not
    // answer A.
    if ((m.szKey == "LEFT" || m.szKey == "RIGHT") && xNow == m.xFrom &&
        (x.axTexts != m_xFromReport.axTexts || x.axValues != m_xFromReport.axValues))
        m_rxWalk.m_xAdjusters.emplace(m.xFrom.szPage, m.xFrom.szWidget);
    // The HOME menu: opened by HOME over what lies under it, closed by B or
    // HOME again to what lay under it as it was; no key on it reaches below.
    if (m_xUnderHome && (m.xFrom.bHome || m.szKey == HOME) && !bProbed)
    {
        const auto& [xUnder, xUnderReport] = *m_xUnderHome;
        const bool bAsItWas = x.szPage == xUnderReport.szPage && x.szWidget == xUnderReport.szWidget &&
                              x.axTexts == xUnderReport.axTexts && xNow.szLevel == xUnder.szLevel;
        const std::string szUnder = xUnder.Name() + (bAsItWas ? "" : ", now " + State{x.szPage, x.szWidget, "", xNow.szLevel}.Name());
        const bool bClosing = m.xFrom.bHome && (m.szKey == "B" || m.szKey == HOME);
        if (bClosing && xNow.bHome)
            Found("the HOME menu does not close on " + m.szKey + " (held " + std::to_string(HOLD) + " frames)",
                  "home");
        else if (!bAsItWas && (m.xFrom.bHome || xNow.bHome))
            Found(std::string(bClosing ? "closing the HOME menu, " : m.xFrom.bHome ? "on the HOME menu, " : "opening the HOME menu, ") +
                  m.szKey + " acted on what lay under it: " + szUnder,
                  "under home");
    }
    // A question asked over a page closes with B to that page, its entry
    // still lit.
    if (m_xAskedFrom && m.szKey == "B" && !bProbed && !m.xFrom.bHome && !xNow.bHome && IsQuestion(m_xFromReport) &&
        !(x.szPage == m_xAskedFrom->szPage && x.szWidget == m_xAskedFrom->szWidget))
        Found("B on the question " + m.xFrom.szPage + " goes to " + xNow.Name() + ", not back to " +
              m_xAskedFrom->Name() + " where it was asked",
              "question");
    if (m_xBeforeSave)
        JudgeSave(m.xFrom);
}

// An entry that saves rewrites the save of the game in play's slot and no
// other file; nothing once a page said the game will not be saved, or that
// the save failed.
void Driver::JudgeSave(const State& xFrom)
{
    const Folder xAfter = ReadFolder(m_szNand);
    std::set<std::string> xChanged;
    for (const auto& [sz, t] : xAfter)
        if (!m_xBeforeSave->count(sz) || m_xBeforeSave->at(sz) != t)
            xChanged.insert(sz);
    for (const auto& [sz, t] : *m_xBeforeSave)
        if (!xAfter.count(sz))
            xChanged.insert(sz);
    m_xBeforeSave.reset();
    std::string szChanged;
    for (const std::string& sz : xChanged)
        szChanged += (szChanged.empty() ? "" : ", ") + sz;
    szChanged = szChanged.empty() ? "nothing" : szChanged;
    const auto itFailed = std::find_if(m_axWrong.begin(), m_axWrong.end(),
                                       [this](const auto& x) { return x.first >= m_uSavedAt && IsOneOf(x.second, WENT_WRONG_PAGES); });
    const std::string szGameSave = m_xGameSave.value_or("");
    const std::string szIn = "saving in " + xFrom.szLevel + " (slot " + std::to_string(m_iSlot) + ") rewrote " + szChanged;
    if (itFailed != m_axWrong.end())
    {
        if (!xChanged.empty())
            Found(szIn + " though the page " + itFailed->second + " said it went wrong", "save");
    }
    else if (m_bToldNotSaved ? !xChanged.empty() : (szGameSave.empty() || xChanged != std::set<std::string>{szGameSave}))
        Found(szIn + ", not " +
                  (szGameSave.empty() ? std::string("the game in play's save: its level began with none, and no page said it "
                                                    "would not be saved")
                                      : "the game in play's save " + szGameSave + " alone"),
              "save");
}

void Driver::Arrive(Scenario& s, const ScenarioRun& r, const PageReport& x)
{
    // A page back from the game has the game on its way back.
    const std::vector<std::string> axStack =
        WayBackAfter(m_iProbes > 0 ? std::vector<std::string>{""} : m_axStack, x);
    // A game whose level began with no save of its own is told apart.
    State xNow{x.szPage, x.szWidget, "", m_szLevel + (!m_szLevel.empty() && m_xGameSave && m_xGameSave->empty() ? " (no save)" : ""),
               m_bHome};
    if (OffersBack(x) && axStack.size() >= 2)
        xNow.szBack = axStack[axStack.size() - 2];
    if (IsQuestion(x))
        xNow.szAsks = QuestionOf(x);
    if (xNow.Game() && (m_bLoading || m_bMovie || m_bCredits))
        xNow.szLevel.clear();
    if (!xNow.szLevel.empty())
        xNow.iSlot = m_iSlot;
    if (x.Says(NOT_SAVED))
        m_bToldNotSaved = true;
    // The move just made (the probe's keys are not moves).
    if (m_xPending && m_iProbes == 0)
    {
        const Move m = *m_xPending;
        m_rxWalk.m_xGraph[m.xFrom][m.szKey] = xNow;
        // Where it led before from here, all else alike (into the game,
        // whatever it shows as the level loads, is one place).
        const State xLed = xNow.Game() && !xNow.bHome ? State{} : xNow;
        if (!m.xFrom.Probed())
            if (const auto [it, bFirst] = m_rxWalk.m_xResults.emplace(std::make_pair(m, m_uContext), xLed);
                !bFirst && !(it->second == xLed))
                Found("the same move from the same place led to " + it->second.Name() + " before, now to " + xLed.Name());
        // The values chosen are accepted at once.
        m_xChosen.reset();
        if (m.szKey == CHOOSE && x.szPage == m.xFrom.szPage && x.szWidget == ACCEPT && !xNow.bHome)
            m_xChosen = x;
        else if (m.szKey == CHOOSE)
            Found(std::string("the values chosen, the light is on ") + xNow.Name() + ", not on " + ACCEPT);
        if (m.szKey == "B" && OffersBack(m_xFromReport) && !m.xFrom.bHome)
        {
            // Where the page's way back may lead: a page the player came
            // through (the stack holds the page left last).
            const bool bBack = m_axStack.size() >= 2 &&
                               std::find(m_axStack.begin(), m_axStack.end() - 1, x.szPage) != m_axStack.end() - 1;
            // (A save on the way back may fail, and a page says so.)
            if (x.szPage == m.xFrom.szPage && !xNow.bHome)
                Found("its hint line offers a way back (\"Ctrl: back\") but B stays on " + m.xFrom.szPage);
            else if (!bBack && m_axStack.size() >= 2 && !IsOneOf(x.szPage, WENT_WRONG_PAGES))
                Found("B goes on to " + (xNow.Game() ? std::string("no page") : x.szPage) +
                      ", not back to a page the player came through");
        }
    }
    if (m_xPending && !xNow.Probed())
        Judge(x, xNow, m_iProbes > 0);
    if (IsQuestion(x) && !m_xFromReport.szPage.empty() && m_xFromReport.szPage != x.szPage && m_iProbes == 0 &&
        m_xPending)
        m_xAskedFrom = m_xPending->xFrom;
    if (!x.szWidget.empty() && !x.Shows(x.szWidget) && !m_bHome)
        Found("the lit entry " + x.szWidget + " is not one the page shows");
    // No two saves in the folder carry the same name.
    std::map<std::string, std::string> xNames;
    for (const auto& [sz, t] : ReadFolder(m_szNand))
        if (IsSave(sz) && !xNames.emplace(sz.substr(0, sz.size() - 2), sz).second &&
            m_xTwice.insert(sz.substr(0, sz.size() - 2)).second)
            Found("two saves carry the name " + sz.substr(0, sz.size() - 2) + ": " + xNames[sz.substr(0, sz.size() - 2)] +
                  " and " + sz);

    if (xNow.Probed())
    {
        if (m_xPending && IsDeadEnd(m_xPending->xFrom, m_xPending->szKey))
        {
            // The program is ending.
            m_uNext = r.Frame() + 10;
            return;
        }
        // A movie, the credits or a level loading, or the player is
        // stranded: a page or a level must come, by itself, on the pause
        // or on a skip.
        if (m_iProbes == 0)
            m_uProbeFrom = r.Frame();
        if (r.Frame() > m_uProbeFrom + 900)
        {
            if (m_xPending)
            {
                Found("no page comes back within 15 s (on 2, A or by itself): the player is stranded");
                m_rxWalk.m_xBarred.insert(*m_xPending);
            }
            Quit(s);
            return;
        }
        m_szLastProbe = (m_iProbes++ % 3 == 2) ? "A" : PAUSE;
        Hold(s, r, 0, m_szLastProbe, false);
        Ask(s, r, HOLD + 3);
        return;
    }
    if (m_iProbes > 0)
    {
        // The move led into the game, and the pause (or a skip, or
        // nothing) out of it.
        if (m_xPending)
            m_rxWalk.m_xGraph[m_xPending->xFrom][m_xPending->szKey] = State{};
        m_rxWalk.m_xStates.insert(State{});
        if (m_szLastProbe == PAUSE)
        {
            m_rxWalk.m_xGraph[State{}][PAUSE] = xNow;
            m_rxWalk.m_xTried.insert({State{}, PAUSE});
        }
    }
    const bool bFromGame = m_iProbes > 0;
    if (m_iProbes > 0)
        m_iProbes = 0;
    // The pages behind keep the entries they were left by; the page just
    // left, when it stays behind, was left by the entry lit on it.
    m_axLeftBy.resize(axStack.size());
    for (std::size_t i = 0; i < axStack.size(); ++i)
        if (i >= m_axStack.size() || m_axStack[i] != axStack[i] || i + 1 == axStack.size())
            m_axLeftBy[i].clear();
    if (axStack.size() >= 2 && axStack.size() > m_axStack.size() && m_xFromReport.szPage == axStack[axStack.size() - 2])
        m_axLeftBy[axStack.size() - 2] = m_xFromReport.szWidget;
    m_axStack = axStack;
    // The game as a place: one for all in the short map, one for each time
    // the walk went into it in the whole one.
    if (bFromGame)
        m_axPages.push_back("");
    const Place axGame[2] = {{State{}, {""}, {}}, {State{}, m_axPages, {}}};
    const bool bEntered = m_axPages.empty() || m_axPages.back() != x.szPage;
    if (bEntered)
        m_axPages.push_back(x.szPage);
    m_axHere[0] = {xNow, m_axStack, {}};
    m_axHere[1] = {xNow, m_axPages, x.axTexts};
    for (int i = 0; i < 2; ++i)
    {
        Places& rx = m_rxWalk.m_axPlaces[i];
        if (!rx.xFirst)
            rx.xFirst = m_axHere[i];
        if (!m_xPending)
            continue;
        rx.xMoves[m_axPendingPlaces[i]][m_xPending->szKey] = bFromGame ? axGame[i] : m_axHere[i];
        if (bFromGame)
            rx.xMoves[axGame[i]][m_szLastProbe] = m_axHere[i];
    }
    m_xPending.reset();
    m_rxWalk.m_xStates.insert(xNow);
    m_xFromReport = x;

    // The way given first (a fault played again, or the way that first led
    // to a state with moves untried), as long as it comes as it came then;
    // out of the game the walk's probes stand for the way's keys.
    std::optional<Move> xNext;
    while (bFromGame && m_uWay < m_axWay.size() && m_axWay[m_uWay].xFrom.Probed())
        ++m_uWay;
    if (m_uWay < m_axWay.size() && (m_axWay[m_uWay].xFrom == xNow || m_axWay[m_uWay].xFrom == TypedFrom(xNow)))
        xNext = m_axWay[m_uWay++];
    else
        m_uWay = m_axWay.size();
    if (!xNext && !m_bReplay && m_xChosen && xNow.szWidget == ACCEPT)
        xNext = Move{xNow, "A"};
    else if (!xNext && !m_bReplay && m_rxWalk.m_xTried.size() < 20000)
    {
        // Just on an options page: new values for its entries.
        if (bEntered && !xNow.bHome && !ChoiceKeys(x).empty() && m_rxWalk.Untried(xNow, CHOOSE))
            xNext = Move{xNow, CHOOSE};
        // Just on the keyboard: the names of the saves, each with Done.
        if (bEntered && !xNow.bHome && !KeyboardKeys("", x.szWidget).empty())
            for (const std::string& szName : m_rxWalk.Names())
                if (!xNext && m_rxWalk.Untried(TypedFrom(xNow), TYPE + szName))
                    xNext = Move{TypedFrom(xNow), TYPE + szName};
        if (!xNext)
            xNext = m_rxWalk.NextMove(xNow);
    }
    if (!xNext)
    {
        Quit(s);
        return;
    }
    Press(s, r, *xNext);
}

// A save folder as a walk starts from: a fresh copy for each run.
using NandMaker = std::function<std::string()>;
// What is wrong with the save folder after a run that pressed those keys;
// empty when nothing is.
using NandCheck = std::function<std::string(const std::string& szNand, const std::vector<Move>& axPressed)>;

struct WalkResult
{
    std::string szSummary;
    std::vector<std::string> axFaults;
    std::set<std::string> axPages;
};

// What a walk has beside its save folder: a check of the folder after each
// run, pages it must reach besides the main menu and the pause menu's,
// whether it types the names of the saves it starts with on the keyboard
// and tries every key on the HOME menu, the files its disc lacks, and
// whether the save folder refuses to take a save.
struct WalkSetup
{
    NandCheck fnCheck = {};
    std::vector<std::string> axAlso = {};
    bool bTypeNames = false;
    bool bHomeWhole = false;
    std::vector<std::string> axMissing = {};
    bool bRefusesSaves = false;
};

// The names of the saves in a save folder.
std::vector<std::string> SaveNames(const std::string& szNand)
{
    std::vector<std::string> ax;
    for (const auto& [sz, t] : ReadFolder(szNand))
        if (IsSave(sz))
            ax.push_back(sz.substr(0, sz.size() - 2));
    return ax;
}

WalkResult Explore(const std::string& szName, const NandMaker& fnNand, const WalkSetup& xSetup)
{
    Walk w(szName, xSetup.bTypeNames ? SaveNames(fnNand()) : std::vector<std::string>{});
    w.m_bHomeWhole = xSetup.bHomeWhole;
    std::optional<FrontEnd::DiscWithout> xDisc;
    if (!xSetup.axMissing.empty())
        xDisc.emplace(xSetup.axMissing);
    EXPECT_TRUE(!xDisc || xDisc->Removed()) << "the demo disc lacks a file the walk would leave out";
    const auto xBegin = std::chrono::steady_clock::now();
    const auto RunOnce = [&w, &fnNand, &xSetup, &xDisc](const std::shared_ptr<Driver>& pxDriver, ScenarioRun& rxRun) {
        Scenario x("walk_" + w.Name());
        FrontEnd::SkipTheWarningScreen(x);
        pxDriver->PlayOn(fnNand());
        x.Always(
            "walk", [pxDriver](const ScenarioRun& r) { return pxDriver->Ready(r); },
            [pxDriver](Scenario& s, const ScenarioRun& r) { pxDriver->Act(s, r); });
        if (xDisc)
            xDisc->Use(x);
        x.Nand(pxDriver->m_szNand).Arg("+Game.ShowWhatRuns 1").Frames(200000).Timeout(900);
        std::optional<FrontEnd::FileSizeLimit> xLimit;
        if (xSetup.bRefusesSaves)
        {
            EXPECT_TRUE(xLimit.emplace(FrontEnd::SMALLER_THAN_A_SAVE).Set());
        }
        rxRun = x.Run();
    };
    // Runs from the start-up go on while the walk knows a way to a key not
    // yet tried; then a run first plays again the way that first led to a
    // state seen with keys not yet tried (the walk's own ways may not lead
    // there: its moves' results hang on what was typed or saved on the way),
    // once for each such state.
    std::vector<Move> axLeadIn;
    std::set<State> xLedTo;
    int iRuns = 0;
    std::vector<std::string> axTrouble;
    for (;;)
    {
        if (iRuns == 16)
        {
            axTrouble.push_back("the walk did not end within 16 runs");
            break;
        }
        ++iRuns;
        const std::size_t uTried = w.m_xTried.size();
        const auto pxDriver = std::make_shared<Driver>(w, axLeadIn);
        ScenarioRun r;
        RunOnce(pxDriver, r);
        std::fprintf(stderr, "walk %s: run %d ended, %zu moves tried\n", szName.c_str(), iRuns, w.m_xTried.size());
        if (const std::string szWrong = xSetup.fnCheck ? xSetup.fnCheck(r.NandPath(), pxDriver->m_axPressed) : "";
            !szWrong.empty())
            axTrouble.push_back(szWrong + "\n  the keys from the start-up: " + PathText(pxDriver->m_axPressed));
        const std::optional<Move>& xLast = pxDriver->m_xPending;
        if (!pxDriver->m_bQuit && !(xLast && IsDeadEnd(xLast->xFrom, xLast->szKey)))
        {
            if (xLast)
            {
                w.AddFault(*xLast, pxDriver->m_axPendingPlaces, "the program ended", pxDriver->m_axPressed);
                w.m_xBarred.insert(*xLast);
            }
            else
            {
                axTrouble.push_back("run " + std::to_string(iRuns) + " ended before the walk began:\n" +
                                    r.Output().substr(r.Output().size() > 3000 ? r.Output().size() - 3000 : 0));
                break;
            }
        }
        axLeadIn.clear();
        if (w.m_xTried.size() > uTried && w.m_axPlaces[0].xFirst && w.NextMove(w.m_axPlaces[0].xFirst->x))
            continue;
        // Done once nothing is left to try, or no way to it is left to play.
        // (A state open at the start-up itself has no way to play.)
        std::optional<std::vector<Move>> xWay;
        do
        {
            std::optional<State> xTo;
            xWay = w.m_axPlaces[1].WayTo(
                [&](const Place& x) {
                    if (xLedTo.count(x.x) || !w.Open(x.x))
                        return false;
                    xTo = x.x;
                    return true;
                },
                w.m_xBarred);
            if (xTo)
                xLedTo.insert(*xTo);
        } while (xWay && xWay->empty());
        if (!xWay)
            break;
        axLeadIn = *xWay;
    }
    const double dSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - xBegin).count();

    // A that changed nothing, on entries that left and right do not adjust.
    for (const Fault& f : w.m_axQuiet)
        if (!w.m_xAdjusters.count({f.xMove.xFrom.szPage, f.xMove.xFrom.szWidget}) &&
            !w.m_xAnswered.count({f.xMove.xFrom.szPage, Kind(f.xMove.xFrom.szWidget)}) &&
            std::none_of(std::begin(QUIET_ON_A), std::end(QUIET_ON_A), [&f](const auto& x) {
                return f.xMove.xFrom.szPage == x.pszPage && f.xMove.xFrom.szWidget == x.pszEntry &&
                   std::any_of(f.axFrom[1].axTexts.begin(), f.axFrom[1].axTexts.end(),
                               [&x](const std::string& sz) { return sz.find(x.pszSaying) != std::string::npos; });
            }))
            w.AddFault(f.xMove, f.axFrom, f.szWhat, f.axPressed, QUIET);
    WalkResult xResult;
    xResult.axFaults = axTrouble;
    // Each fault again, from the start-up by the shortest way the walk knows.
    for (const Fault& f : w.m_axFaults)
    {
        std::vector<Move> axWay = f.axPressed;
        bool bShorter = false;
        for (int i = 0; i < 2 && !bShorter; ++i)
        {
            std::optional<std::vector<Move>> xShort = w.m_axPlaces[i].WayTo(f.axFrom[i], w.m_xBarred);
            if (!xShort)
                continue;
            xShort->push_back(f.xMove);
            if (xShort->size() >= f.axPressed.size())
                break;
            const auto pxDriver = std::make_shared<Driver>(w, *xShort, true);
            ScenarioRun r;
            RunOnce(pxDriver, r);
            bShorter = pxDriver->m_xReplayed && *pxDriver->m_xReplayed == f.szWhat;
            if (bShorter)
                axWay = *xShort;
        }
        xResult.axFaults.push_back(f.xMove.xFrom.Name() + " " + f.xMove.szKey + ": " + f.szWhat +
                                   "\n  the keys from the start-up: " + PathText(axWay));
    }
    // The shortest way the walk knows to a state.
    const auto WayText = [&w](const State& x) {
        for (const Places& xPlaces : w.m_axPlaces)
            if (const auto xWay = xPlaces.WayTo([&x](const Place& y) { return y.x == x; }, w.m_xBarred))
                return PathText(*xWay);
        return std::string("(none known)");
    };
    // From every page some key leads elsewhere (HOME opens the HOME menu
    // over it, which is no way on).
    for (const auto& [x, xLeads] : w.m_xGraph)
    {
        const std::vector<std::string>& axKeys = KeysOf(x, w.m_bHomeWhole);
        const bool bAllTried = std::none_of(axKeys.begin(), axKeys.end(), [&](const std::string& k) {
            return !xLeads.count(k) && !IsDeadEnd(x, k);
        });
        const bool bStuck = std::all_of(xLeads.begin(), xLeads.end(), [&](const auto& xLead) {
            return xLead.second == x || (xLead.first == HOME && !x.bHome);
        });
        if (x.Probed() || x.bHome || !bAllTried || !bStuck)
            continue;
        xResult.axFaults.push_back(x.Name() + ": no key leads anywhere from it\n  the keys from the start-up: " + WayText(x));
    }
    for (const State& x : w.m_xStates)
        xResult.axPages.insert(x.szPage);
    // Every move of every state seen was tried: a state the walk could not
    // get back to did not come again the way it came once.
    std::size_t uUntried = 0;
    for (const State& x : w.m_xStates)
    {
        std::string szKeys;
        for (const std::string& k : KeysOf(x, w.m_bHomeWhole))
            if (!x.Probed() && w.Untried(x, k))
            {
                ++uUntried;
                szKeys += (szKeys.empty() ? "" : ", ") + k;
            }
        if (!szKeys.empty())
            xResult.axFaults.push_back(x.Name() + ": " + szKeys +
                                       " never reachable to try, the state seen once did not come again the way it "
                                       "came\n  the keys from the start-up: " +
                                       WayText(x));
    }
    char ac[240];
    std::snprintf(ac, sizeof(ac),
                  "walk %s: %zu states, %zu moves tried (%zu keys pressed) in %d runs, %.0f s; %zu moves of the "
                  "states seen never reachable to try",
                  szName.c_str(), w.m_xStates.size(), w.m_xTried.size(), w.m_uPresses, iRuns, dSeconds, uUntried);
    xResult.szSummary = ac;
    return xResult;
}

std::string Listed(const std::vector<std::string>& ax)
{
    std::string sz;
    for (const std::string& x : ax)
        sz += "\n" + x;
    return sz;
}

// Every walk gets from the start-up to the main menu and, through a level,
// to the pause menu and its question.
void ExpectNoStrandedPlayer(const std::string& szName, const NandMaker& fnNand, const WalkSetup& xSetup = {})
{
    WalkResult x = Explore(szName, fnNand, xSetup);
    std::printf("%s\n", x.szSummary.c_str());
    EXPECT_TRUE(x.axFaults.empty()) << x.szSummary << Listed(x.axFaults);
    std::vector<std::string> axPages = {"MainMenu", "PauseMenu", "QuitBox"};
    axPages.insert(axPages.end(), xSetup.axAlso.begin(), xSetup.axAlso.end());
    for (const std::string& sz : axPages)
        EXPECT_TRUE(x.axPages.count(sz)) << sz << " never reached; " << x.szSummary;
}
} // namespace

TEST(FrontEndWalk, FromAFreshSaveFolder)
{
    ScratchFolder xNand;
    ExpectNoStrandedPlayer(
        "fresh",
        [&xNand]() {
            std::filesystem::remove_all(xNand.Path());
            std::filesystem::create_directories(xNand.Path());
            return xNand.Path();
        },
        {.bHomeWhole = true});
}

// All three slots hold a game: anna's in slot 2 (GameSavedInSlot2), then
// new games named b in slot 1 and c in slot 3, each begun from the save data
// check's New game and quit once it plays.
class AllSlotsFull
{
public:
    AllSlotsFull() : m_xAnna("walk_full_anna"), m_xFull("walk_full", {{"b", 0}, {"c", 2}}, {}, &m_xAnna) {}
    bool Made() const { return m_xFull.Made(); }
    const ScenarioRun& Run() const { return m_xAnna.Made() ? m_xFull.Run() : m_xAnna.Run(); }
    std::string Fresh() const { return m_xFull.Fresh(); }

private:
    FrontEnd::GameSavedInSlot2 m_xAnna;
    StartingSaves m_xFull;
};

TEST(FrontEndWalk, WithOneSavedGame)
{
    const FrontEnd::GameSavedInSlot2 xSaved("walk_saved");
    ASSERT_TRUE(xSaved.Made()) << xSaved.Run().Output();
    ExpectNoStrandedPlayer("saved", [&xSaved]() { return xSaved.Fresh(); });
}

TEST(FrontEndWalk, WithAnEpisodeFinishedAndTheGameInTheHub)
{
    const FrontEnd::GameSavedInSlot2 xSaved("walk_hub", FrontEnd::GameSavedInSlot2::EPISODE_1_DONE);
    ASSERT_TRUE(xSaved.Made()) << xSaved.Run().Output();
    ExpectNoStrandedPlayer("hub", [&xSaved]() { return xSaved.Fresh(); });
}

// Damaged saves beside a whole one: anna's game in slot 2 as it was saved,
// its bytes with one flipped as kim's in slot 1 and its first half as lee's
// in slot 3. A damaged save stays as it is unless the player chose to write
// over it (Yes on the question whether to).
class DamagedSaves
{
public:
    DamagedSaves() : m_xAnna("walk_damaged_anna")
    {
        std::vector<uint8_t> x;
        m_bMade = m_xAnna.Made() && ReadAll(std::filesystem::path(m_xAnna.Fresh()) / "anna.1", x) && x.size() > 2;
        if (!m_bMade)
            return;
        std::filesystem::copy(m_xAnna.Fresh(), m_xFolder.Path(), std::filesystem::copy_options::recursive);
        std::filesystem::remove(m_xFolder.File("empty0"));
        std::filesystem::remove(m_xFolder.File("empty2"));
        std::vector<uint8_t> xFlipped = x;
        xFlipped[xFlipped.size() / 3] ^= 0x10;
        m_axDamaged[0] = {FLIPPED, xFlipped};
        m_axDamaged[1] = {CUT, std::vector<uint8_t>(x.begin(), x.begin() + long(x.size() / 2))};
        for (const auto& [szName, xBytes] : m_axDamaged)
            m_xFolder.Write(szName, xBytes);
    }
    std::string Check(const std::string& szNand, const std::vector<Move>& axPressed) const
    {
        const bool bChosen = std::any_of(axPressed.begin(), axPressed.end(), [](const Move& m) {
            return m.xFrom.szPage == "Overwrite" && m.xFrom.szWidget == "Yes" && m.szKey == "A";
        });
        for (const auto& [szName, xBytes] : m_axDamaged)
        {
            std::vector<uint8_t> x;
            if (!bChosen && !(ReadAll(std::filesystem::path(szNand) / szName, x) && x == xBytes))
                return std::string("the damaged save ") + szName + " was lost or written over, unasked";
        }
        return "";
    }
    static constexpr const char* FLIPPED = "kim.0";
    static constexpr const char* CUT = "lee.2";
    bool Made() const { return m_bMade; }
    const ScenarioRun& Run() const { return m_xAnna.Run(); }
    std::string Fresh() const
    {
        std::filesystem::remove_all(m_xCopy.Path());
        std::filesystem::copy(m_xFolder.Path(), m_xCopy.Path(), std::filesystem::copy_options::recursive);
        return m_xCopy.Path();
    }

private:
    static bool ReadAll(const std::filesystem::path& x, std::vector<uint8_t>& rx)
    {
        std::ifstream xIn(x, std::ios::binary);
        rx.assign(std::istreambuf_iterator<char>(xIn), std::istreambuf_iterator<char>());
        return bool(xIn) || xIn.eof();
    }
    FrontEnd::GameSavedInSlot2 m_xAnna;
    ScratchFolder m_xFolder;
    ScratchFolder m_xCopy;
    std::pair<const char*, std::vector<uint8_t>> m_axDamaged[2];
    bool m_bMade = false;
};

TEST(FrontEndWalk, WithDamagedSaves)
{
    const DamagedSaves xDamaged;
    ASSERT_TRUE(xDamaged.Made()) << xDamaged.Run().Output();
    ExpectNoStrandedPlayer("damaged", [&xDamaged]() { return xDamaged.Fresh(); },
                           {.fnCheck = [&xDamaged](const std::string& szNand,
                                                   const std::vector<Move>& axPressed) { return xDamaged.Check(szNand, axPressed); },
                            .axAlso = {"Damaged", "Overwrite"},
                            .bTypeNames = true});
}

TEST(FrontEndWalk, WithAllThreeSlotsFull)
{
    const AllSlotsFull xFull;
    ASSERT_TRUE(xFull.Made()) << xFull.Run().Output();
    for (const char* psz : {"b.0", "anna.1", "c.2"})
        ASSERT_TRUE(std::filesystem::exists(std::filesystem::path(xFull.Fresh()) / psz)) << psz;
    ExpectNoStrandedPlayer("full", [&xFull]() { return xFull.Fresh(); }, {.axAlso = {"NameTaken"}, .bTypeNames = true});
}

// The files of the disc a walk may lack: one a move in the front end reads
// (the main menu's Credits).
const std::vector<std::string> MISSING_PAGES = {"GUIMenu/Credits.guiBE"};

// kim's game in slot 2 with a byte flipped, in a save folder that takes no
// save, on a disc lacking a page: the load chosen at start-up is refused on
// a page that stays until OK, which goes back to the save data check; no
// game begins by itself. Every page that says something went wrong (the
// damaged save, a save that failed, a name taken, a page not loaded) waits
// for a key.
TEST(FrontEndWalk, WithADamagedSaveChosenAtStartUpNoRoomAndAPageMissing)
{
    const StartingSaves xSaves("walk_damaged_kim", {{"kim", 1}}, {{"kim.1", false}});
    ASSERT_TRUE(xSaves.Made()) << xSaves.Run().Output();
    ExpectNoStrandedPlayer("damaged_kim", [&xSaves]() { return xSaves.Fresh(); },
                           {.axAlso = {"Damaged", "SaveFailed", "NameTaken", "PageNotLoaded"},
                            .bTypeNames = true,
                            .bHomeWhole = true,
                            .axMissing = MISSING_PAGES,
                            .bRefusesSaves = true});
}

// kim's game in slot 2, loaded or not: a new game named kim in another slot
// is refused (two saves of one name).
TEST(FrontEndWalk, WithKimsGameInSlot2)
{
    const StartingSaves xSaves("walk_kim", {{"kim", 1}}, {});
    ASSERT_TRUE(xSaves.Made()) << xSaves.Run().Output();
    ExpectNoStrandedPlayer("kim", [&xSaves]() { return xSaves.Fresh(); },
                           {.axAlso = {"Keyboard"}, .bTypeNames = true, .bHomeWhole = true});
}
