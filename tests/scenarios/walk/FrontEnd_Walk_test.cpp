// No player is ever stranded: a walker tries every way through the menus as
// a machine would explore them. Its states are what the game reports
// (GUIMenu.ShowFocusedPage: the focused page, its lit entry, the entries and
// texts it shows); from each state it tries A, B, 2 and the four directions,
// breadth first (the nearest state with a key not yet tried is walked to
// over the moves seen so far). After each key has settled it checks:
// - a page has the focus, or the game runs (a level, a movie, the credits)
//   and a page comes back: by itself, on 2 (the pause) or on A (a skip);
// - a page whose hint line says what B does ("Ctrl: back") goes back on B,
//   to a page the player came through since the last page without a way
//   back (or to the level the page paused);
// - the lit entry is one the page shows.
// A move that ends the program on purpose is in DEAD_ENDS. Each fault is
// played again from the start-up by the shortest way the walk knows, and
// printed with that way when it comes again (else with the keys the walk
// really pressed). Each walk starts from its own save folder: a fresh one,
// one saved game, an episode finished and the game waiting in the hub, and
// all three slots full.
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
// B comes last: a page is tried whole before it is left (so that a name is
// typed before the keyboard's Done is chosen).
const std::vector<std::string> KEYS = {"A", "2", "UP", "DOWN", "LEFT", "RIGHT", "B"};
const char* const PAUSE = "2";
bool IsArrow(const std::string& szKey)
{
    return szKey == "UP" || szKey == "DOWN" || szKey == "LEFT" || szKey == "RIGHT";
}

// A page, its lit entry and, for a page with a way back, the page that way
// leads to (a page reached from two others is two states).
struct State
{
    std::string szPage, szWidget, szBack;
    bool operator<(const State& o) const
    {
        return std::tie(szPage, szWidget, szBack) < std::tie(o.szPage, o.szWidget, o.szBack);
    }
    bool operator==(const State& o) const
    {
        return szPage == o.szPage && szWidget == o.szWidget && szBack == o.szBack;
    }
    // No page has the focus: the game runs, or the player is stranded.
    bool Game() const { return szPage.empty(); }
    std::string Name() const
    {
        if (Game())
            return "(no page)";
        return szPage + (szBack.empty() ? "" : " (from " + szBack + ")") + "/" + (szWidget.empty() ? "-" : szWidget);
    }
};

// Moves that leave no page on purpose. In a level (no page) A, B and the
// arrows play the game: there the walker only pauses (2).
struct DeadEnd
{
    const char* pszPage;
    const char* pszWidget;
    const char* pszKey;
    const char* pszWhy;
};
const DeadEnd DEAD_ENDS[] = {
    {"QuitGame", "Yes", "A", "Quit ends the program"},
};

bool IsDeadEnd(const State& x, const std::string& szKey)
{
    for (const DeadEnd& d : DEAD_ENDS)
        if (x.szPage == d.pszPage && x.szWidget == d.pszWidget && szKey == d.pszKey)
            return true;
    return false;
}

using FrontEnd::PageReport;

// The hint line names the keys (Space is A, Ctrl is B); one that says what
// Ctrl does offers a way back.
bool HasHintLine(const PageReport& x) { return x.Says("Space: choose"); }
bool OffersBack(const PageReport& x) { return x.Says("Ctrl: back"); }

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

State Where(const PageReport& x, const std::vector<std::string>& axStack)
{
    const bool bBack = OffersBack(x) && axStack.size() >= 2;
    return {x.szPage, x.szWidget, bBack ? axStack[axStack.size() - 2] : ""};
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
    // The shortest way from the first place to xTo.
    std::optional<std::vector<Move>> WayTo(const Place& xTo, const std::set<Move>& xBarred) const;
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
    explicit Walk(std::string szName) : m_szName(std::move(szName)) {}

    std::map<State, std::map<std::string, State>> m_xGraph;
    std::set<Move> m_xTried;
    // Moves not to take again: they stranded the player or ended the run.
    std::set<Move> m_xBarred;
    std::set<State> m_xStates;
    std::vector<Fault> m_axFaults;
    std::size_t m_uPresses = 0;

    // Where each move led from each place, short and whole.
    Places m_axPlaces[2];

    void AddFault(const Move& xMove, const Place (&axFrom)[2], const std::string& szWhat,
                  const std::vector<Move>& axPressed)
    {
        for (const Fault& f : m_axFaults)
            if (!(f.xMove < xMove) && !(xMove < f.xMove) && f.szWhat == szWhat)
                return;
        m_axFaults.push_back({xMove, {axFrom[0], axFrom[1]}, szWhat, axPressed});
    }
    bool Untried(const State& x, const std::string& szKey) const
    {
        return !m_xTried.count({x, szKey}) && !m_xBarred.count({x, szKey});
    }
    // The first move of the shortest known way from xFrom to a state with a
    // key not yet tried (that key when xFrom is one); none when none is
    // known to be reachable.
    std::optional<Move> NextMove(const State& xFrom) const;
    const std::string& Name() const { return m_szName; }

private:
    // Breadth first from xFrom; fnGoal picks the state wanted.
    std::optional<std::vector<Move>> Search(const State& xFrom, const std::function<bool(const State&)>& fnGoal) const;
    std::string m_szName;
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
            if (!m_xBarred.count({x, szKey}) && !xSeen.count(xTo) && (!x.Game() || szKey == PAUSE))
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
        const auto Open = [&Wanted](const State& x) {
            return !x.Game() &&
                   std::any_of(KEYS.begin(), KEYS.end(), [&](const std::string& k) { return Wanted(x, k); });
        };
        const std::optional<std::vector<Move>> xWay = Search(xFrom, Open);
        if (xWay && !xWay->empty())
            return xWay->front();
        if (xWay)
            for (const std::string& k : KEYS)
                if (Wanted(xFrom, k))
                    return Move{xFrom, k};
    }
    return std::nullopt;
}

std::optional<std::vector<Move>> Places::WayTo(const Place& xTo, const std::set<Move>& xBarred) const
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
        if (x == xTo)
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

// One run of the program: explores (or plays a way given, to see a fault
// again), a key at a time, asking the game after each what it shows.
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

private:
    void Ask(Scenario& s, const ScenarioRun& r, uint32_t uIn);
    void Arrive(Scenario& s, const ScenarioRun& r, const PageReport& x);
    void Press(Scenario& s, const ScenarioRun& r, const Move& xMove);
    void Quit(Scenario& s);
    void Found(const std::string& szWhat);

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
    // The pages since the start-up ("" for the game), and where the walk is.
    std::vector<std::string> m_axPages;
    Place m_axHere[2];
    // Looking for a page after a move left none: since when, and the keys
    // pressed meanwhile.
    uint32_t m_uProbeFrom = 0;
    int m_iProbes = 0;
    std::string m_szLastProbe;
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

void Driver::Quit(Scenario& s)
{
    s.Console(0, "Quit");
    m_bQuit = true;
    m_bDone = true;
}

void Driver::Found(const std::string& szWhat)
{
    if (!m_xPending)
        return;
    if (m_bReplay)
    {
        if (m_uWay >= m_axWay.size() && !m_xReplayed)
            m_xReplayed = szWhat;
        return;
    }
    m_rxWalk.AddFault(*m_xPending, m_axPendingPlaces, szWhat, m_axPressed);
}

void Driver::Press(Scenario& s, const ScenarioRun& r, const Move& xMove)
{
    m_xPending = xMove;
    m_axPendingPlaces[0] = m_axHere[0];
    m_axPendingPlaces[1] = m_axHere[1];
    m_axPressed.push_back(xMove);
    m_rxWalk.m_xTried.insert(xMove);
    ++m_rxWalk.m_uPresses;
    s.Tap(0, xMove.szKey);
    Ask(s, r, 6);
}

void Driver::Act(Scenario& s, const ScenarioRun& r)
{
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
    // A key has settled once the game has shown the same twice running, with
    // nothing on its way in or out; an arrow that moved the light along its
    // page at once needs no second look.
    const bool bAlong = m_xPending && m_iProbes == 0 && m_iPolls == 0 && x.Settled() && !x.szPage.empty() &&
                        x.szPage == m_xPending->xFrom.szPage && IsArrow(m_xPending->szKey);
    if (!bAlong && (!m_xPrevious || !(*m_xPrevious == x) || !x.Settled()))
    {
        m_xPrevious = x;
        if (++m_iPolls < 100)
        {
            Ask(s, r, 8);
            return;
        }
    }
    m_xPrevious.reset();
    m_iPolls = 0;
    Arrive(s, r, x);
}

void Driver::Arrive(Scenario& s, const ScenarioRun& r, const PageReport& x)
{
    // A page back from the game has the game on its way back.
    const std::vector<std::string> axStack =
        WayBackAfter(m_iProbes > 0 ? std::vector<std::string>{""} : m_axStack, x);
    const State xNow = Where(x, axStack);
    // The move just made (the probe's keys are not moves).
    if (m_xPending && m_iProbes == 0)
    {
        const Move m = *m_xPending;
        m_rxWalk.m_xGraph[m.xFrom][m.szKey] = xNow;
        if (m.szKey == "B" && OffersBack(m_xFromReport))
        {
            // Where the page's way back may lead: a page the player came
            // through (the stack holds the page left last).
            const bool bBack = m_axStack.size() >= 2 &&
                               std::find(m_axStack.begin(), m_axStack.end() - 1, x.szPage) != m_axStack.end() - 1;
            if (x.szPage == m.xFrom.szPage)
                Found("its hint line offers a way back (\"Ctrl: back\") but B stays on " + m.xFrom.szPage);
            else if (!bBack && m_axStack.size() >= 2)
                Found("B goes on to " + (xNow.Game() ? std::string("no page") : x.szPage) +
                      ", not back to a page the player came through");
        }
    }
    if (!x.szWidget.empty() && !x.Shows(x.szWidget))
        Found("the lit entry " + x.szWidget + " is not one the page shows");

    if (xNow.Game())
    {
        if (m_xPending && IsDeadEnd(m_xPending->xFrom, m_xPending->szKey))
        {
            // The program is ending.
            m_uNext = r.Frame() + 10;
            return;
        }
        // The game runs or the player is stranded: a page must come back
        // by itself, on the pause or on a skip.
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
        s.Tap(0, m_szLastProbe);
        Ask(s, r, 6);
        return;
    }
    if (m_iProbes > 0)
    {
        // A page came back: the move led into the game, and the pause (or
        // a skip, or nothing) out of it.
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
    m_axStack = axStack;
    // The game as a place: one for all in the short map, one for each time
    // the walk went into it in the whole one.
    if (bFromGame)
        m_axPages.push_back("");
    const Place axGame[2] = {{State{}, {""}, {}}, {State{}, m_axPages, {}}};
    if (m_axPages.empty() || m_axPages.back() != x.szPage)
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

    std::optional<Move> xNext;
    if (m_bReplay)
    {
        // Out of the game the walk's probes stand for the way's keys.
        while (bFromGame && m_uWay < m_axWay.size() && m_axWay[m_uWay].xFrom.Game())
            ++m_uWay;
        if (m_uWay < m_axWay.size() && m_axWay[m_uWay].xFrom == xNow)
            xNext = m_axWay[m_uWay++];
    }
    else if (m_rxWalk.m_xTried.size() < 20000)
        xNext = m_rxWalk.NextMove(xNow);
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

WalkResult Explore(const std::string& szName, const NandMaker& fnNand, const NandCheck& fnCheck)
{
    Walk w(szName);
    const auto xBegin = std::chrono::steady_clock::now();
    const auto RunOnce = [&w, &fnNand](const std::shared_ptr<Driver>& pxDriver, ScenarioRun& rxRun) {
        Scenario x("walk_" + w.Name());
        FrontEnd::SkipTheWarningScreen(x);
        x.Always(
            "walk", [pxDriver](const ScenarioRun& r) { return pxDriver->Ready(r); },
            [pxDriver](Scenario& s, const ScenarioRun& r) { pxDriver->Act(s, r); });
        rxRun = x.Nand(fnNand()).Frames(200000).Timeout(900).Run();
    };
    int iRuns = 0;
    std::vector<std::string> axTrouble;
    for (;;)
    {
        if (iRuns == 12)
        {
            axTrouble.push_back("the walk did not end within 12 runs");
            break;
        }
        ++iRuns;
        const std::size_t uTried = w.m_xTried.size();
        const auto pxDriver = std::make_shared<Driver>(w);
        ScenarioRun r;
        RunOnce(pxDriver, r);
        std::fprintf(stderr, "walk %s: run %d ended, %zu moves tried\n", szName.c_str(), iRuns, w.m_xTried.size());
        if (const std::string szWrong = fnCheck ? fnCheck(r.NandPath(), pxDriver->m_axPressed) : ""; !szWrong.empty())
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
        // Done once a run from the start-up found nothing left to try.
        if (w.m_xTried.size() == uTried)
            break;
    }
    const double dSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - xBegin).count();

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
    for (const State& x : w.m_xStates)
        xResult.axPages.insert(x.szPage);
    std::size_t uUntried = 0;
    std::string szUntried;
    for (const State& x : w.m_xStates)
        for (const std::string& k : KEYS)
            if (!x.Game() && w.Untried(x, k))
            {
                ++uUntried;
                szUntried += " " + x.Name() + " " + k + ";";
            }
    char ac[240];
    std::snprintf(ac, sizeof(ac),
                  "walk %s: %zu states, %zu moves tried (%zu keys pressed) in %d runs, %.0f s; %zu moves of the "
                  "states seen never reachable to try",
                  szName.c_str(), w.m_xStates.size(), w.m_xTried.size(), w.m_uPresses, iRuns, dSeconds, uUntried);
    xResult.szSummary = ac + (szUntried.empty() ? "" : "\n  never reachable:" + szUntried);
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
// to the pause menu and its question; axAlso are pages its save folder
// leads to as well.
void ExpectNoStrandedPlayer(const std::string& szName, const NandMaker& fnNand, const NandCheck& fnCheck = {},
                            const std::vector<std::string>& axAlso = {})
{
    const WalkResult x = Explore(szName, fnNand, fnCheck);
    std::printf("%s\n", x.szSummary.c_str());
    EXPECT_TRUE(x.axFaults.empty()) << x.szSummary << Listed(x.axFaults);
    std::vector<std::string> axPages = {"MainMenu", "PauseMenu", "QuitBox"};
    axPages.insert(axPages.end(), axAlso.begin(), axAlso.end());
    for (const std::string& sz : axPages)
        EXPECT_TRUE(x.axPages.count(sz)) << sz << " never reached; " << x.szSummary;
}
} // namespace

TEST(FrontEndWalk, FromAFreshSaveFolder)
{
    ScratchFolder xNand;
    ExpectNoStrandedPlayer("fresh", [&xNand]() {
        std::filesystem::remove_all(xNand.Path());
        std::filesystem::create_directories(xNand.Path());
        return xNand.Path();
    });
}

// All three slots hold a game: anna's in slot 2 (GameSavedInSlot2), then
// new games named b in slot 1 and c in slot 3, each begun from the save data
// check's New game and quit once it plays.
class AllSlotsFull
{
public:
    AllSlotsFull() : m_xAnna("walk_full_anna")
    {
        m_bMade = m_xAnna.Made();
        std::filesystem::copy(m_xAnna.Fresh(), m_xFolder.Path(), std::filesystem::copy_options::recursive);
        // The slot's entry, then the letter and the keyboard's last row to Done.
        const std::vector<std::pair<std::vector<const char*>, std::vector<const char*>>> axGames = {
            {{"A"}, {"RIGHT", "A", "DOWN", "DOWN", "DOWN", "DOWN", "RIGHT", "RIGHT", "RIGHT", "A"}},
            {{"DOWN", "DOWN", "A"}, {"RIGHT", "RIGHT", "A", "DOWN", "DOWN", "DOWN", "DOWN", "RIGHT", "RIGHT", "A"}}};
        for (const auto& xGame : axGames)
        {
            Scenario x("walk_full");
            FrontEnd::PassTheStartUp(x);
            FrontEnd::Way w(x);
            std::vector<std::pair<uint32_t, std::string>> axSlot, axName;
            for (const char* psz : xGame.first)
                axSlot.emplace_back(uint32_t(10 + 14 * axSlot.size()), psz);
            for (const char* psz : xGame.second)
                axName.emplace_back(uint32_t(10 + 14 * axName.size()), psz);
            w.At("SaveData", {"A"}).AtTimed("NewGame", axSlot).AtTimed("Keyboard", axName);
            x.When("playing", Logged("Player 2000 health"),
                   [](Scenario& s, const ScenarioRun&) { s.Console(60, "Quit"); });
            m_xRun = x.Nand(m_xFolder.Path()).Arg("+Player.ShowStats 1").Frames(3000).Timeout(400).Run();
            m_bMade = m_bMade && m_xRun.Status() == 0 && m_xRun.StepFrame("playing") >= 0;
        }
    }
    bool Made() const { return m_bMade; }
    const ScenarioRun& Run() const { return m_xRun; }
    std::string Fresh() const
    {
        std::filesystem::remove_all(m_xCopy.Path());
        std::filesystem::copy(m_xFolder.Path(), m_xCopy.Path(), std::filesystem::copy_options::recursive);
        return m_xCopy.Path();
    }

private:
    FrontEnd::GameSavedInSlot2 m_xAnna;
    ScratchFolder m_xFolder;
    ScratchFolder m_xCopy;
    ScenarioRun m_xRun;
    bool m_bMade = false;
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
    ExpectNoStrandedPlayer(
        "damaged", [&xDamaged]() { return xDamaged.Fresh(); },
        [&xDamaged](const std::string& szNand, const std::vector<Move>& axPressed) {
            return xDamaged.Check(szNand, axPressed);
        },
        {"Damaged", "Overwrite"});
}

TEST(FrontEndWalk, WithAllThreeSlotsFull)
{
    const AllSlotsFull xFull;
    ASSERT_TRUE(xFull.Made()) << xFull.Run().Output();
    for (const char* psz : {"b.0", "anna.1", "c.2"})
        ASSERT_TRUE(std::filesystem::exists(std::filesystem::path(xFull.Fresh()) / psz)) << psz;
    ExpectNoStrandedPlayer("full", [&xFull]() { return xFull.Fresh(); });
}
