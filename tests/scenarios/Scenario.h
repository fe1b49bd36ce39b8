#pragma once
// Scenarios play the demo game by script through the real program: the
// built `dosk` runs headless on the build's demo disc (DOSK_BINARY_DIR/disc,
// written by ./build.sh) with an input script, and a test checks what a
// player would notice: the lines it prints, console variables printed by
// typed commands, the exit status and frames at chosen moments against
// golden pictures.
//
//   Scenario x("frontend_won");
//   x.Frames(120).Console(70, "FrontEnd.Counter").Shot(60, "start");
//   ScenarioRun r = x.Run();
//   EXPECT_TRUE(r.Printed("Level won after")) << r.Output();
//   EXPECT_EQ(r.Value("FrontEnd.Counter"), "4");
//   EXPECT_TRUE(MatchesGolden(r, "start", "frontend_start"));
//
// Frames count input frames, as the script's lines do. Only the frames a
// scenario shoots (and the few before each) are drawn.
//
// A scenario steers by what the game prints: a step waits until its
// condition holds on the output so far, then acts, its frames counted from
// the frame it acted on:
//
//   x.When("close", [](const ScenarioRun& r) { return r.Output().find("state 5", r.Mark()) != npos; },
//          [](Scenario& s, const ScenarioRun&) { s.Stick(0, 0.0f, 0.0f).Tap(1, "B"); });
//
// A run with steps feeds the program its input a frame at a time (--steer):
// before each frame the program says which frame it gathers, the harness
// checks the step that waits and answers with that frame's lines. The
// program waits for them, so the run repeats exactly, as a scripted one.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class ScratchFolder;

class ScenarioRun
{
public:
    int Status() const { return m_iStatus; }
    const std::string& Output() const { return m_szOutput; }
    // True when a line of the output holds szText.
    bool Printed(const std::string& szText) const;
    // The number of output lines that hold szText.
    std::size_t Count(const std::string& szText) const;
    // Where in the output szText first stands (std::string::npos when it
    // does not): to check the order of events.
    std::size_t Position(const std::string& szText) const;
    // The value last printed for a console variable ("NAME: value", as a
    // typed variable name prints it); empty when it was never printed.
    std::string Value(const std::string& szVariable) const;
    // Every value printed for it, in order (an empty text as "").
    std::vector<std::string> Values(const std::string& szVariable) const;
    // The place in the last line from uFrom on that starts with szWho and
    // gives one (" at (x, y, z)"): where the game last said the player or
    // the brain named by szWho ("Player 2000 ", "AI 400 ") stood.
    bool LastPlace(const std::string& szWho, float (&rafAt)[3], std::size_t uFrom = 0) const;
    // Every place those lines from uFrom on give, in the order logged.
    std::vector<std::array<float, 3>> Places(const std::string& szWho, std::size_t uFrom = 0) const;
    // The PNG written for a shot (empty when the run wrote none).
    std::string FramePath(const std::string& szShot) const;
    // What the run played (Scenario::Listen), one channel, 32,000 samples a
    // second from the first frame; empty when nothing was recorded.
    std::vector<int16_t> Sound() const;
    // The save folder the run used (Scenario::Nand or a fresh one).
    const std::string& NandPath() const { return m_szNand; }
    // While a step waits: where in the output its wait began (what was
    // printed since is news to it), the input frame about to be gathered
    // and the frame at which the step before it acted (0 for the first).
    std::size_t Mark() const { return m_uMark; }
    uint32_t Frame() const { return m_uFrame; }
    uint32_t LastStepFrame() const { return m_axSteps.empty() ? 0 : uint32_t(m_axSteps.back().second); }
    // The input frame at which a step acted; -1 when its condition never held.
    long StepFrame(const std::string& szStep) const;
    // The input frame being played when the first line holding szText was
    // printed; -1 when none was (or the run was not steered).
    long FrameOfLine(const std::string& szText) const;
    // The input frame being played when the line holding the output's
    // offset uOffset was printed; -1 when none was (or not steered).
    long FrameAt(std::size_t uOffset) const;
    // The steps that acted, in order, for failure messages.
    std::string StepsTaken() const;

private:
    friend class Scenario;
    int m_iStatus = -1;
    // The place the line starting at uLine gives, if it gives one.
    bool PlaceOnLine(std::size_t uLine, float (&rafAt)[3]) const;
    std::size_t m_uMark = 0;
    uint32_t m_uFrame = 0;
    std::vector<std::pair<std::string, long>> m_axSteps;
    // Where each line of a steered run's output starts, and the frame then.
    std::vector<std::pair<std::size_t, uint32_t>> m_axLineFrames;
    std::string m_szOutput;
    std::string m_szNand;
    std::vector<std::pair<std::string, std::string>> m_axShots;
    std::string m_szSound;
    std::shared_ptr<ScratchFolder> m_pxFolder; // keeps the shots while the run lives
};

class Scenario
{
public:
    explicit Scenario(std::string szName);
    ~Scenario();

    // Frames of play before the program ends (--frames).
    Scenario& Frames(uint32_t uFrames);
    // Frame numbers given from now on to the calls below and to Frames (not
    // to Input's lines) count from uFrame: a level that starts late keeps
    // its scenario's timings.
    Scenario& From(uint32_t uFrame);
    // Any other argument of the program ("--language", "fr", "+Player.ShowStats 1" ...).
    Scenario& Arg(const std::string& szArg);
    // A line of the input script as it stands ("12 0 press A").
    Scenario& Input(const std::string& szLine);
    // Shorthands for channel 0 (remote with pod, connected at frame 0).
    Scenario& Press(uint32_t uFrame, const std::string& szButtons, int iChannel = 0);
    Scenario& Release(uint32_t uFrame, const std::string& szButtons, int iChannel = 0);
    Scenario& Stick(uint32_t uFrame, float fX, float fY, int iChannel = 0);
    // Presses and releases the buttons two frames later.
    Scenario& Tap(uint32_t uFrame, const std::string& szButtons, int iChannel = 0);
    // Types a command line into the command console: the console opens at
    // uFrame, the line runs at uFrame + 1 and the console closes at uFrame + 2.
    Scenario& Console(uint32_t uFrame, const std::string& szCommand);
    // A key of the keyboard's alone ("console", "return").
    Scenario& Key(uint32_t uFrame, const std::string& szKey);
    // The console's own "reset" or "power" button.
    Scenario& ConsoleButton(uint32_t uFrame, const std::string& szButton);
    // Writes the frame shown after input frame uFrame as szShot.
    Scenario& Shot(uint32_t uFrame, const std::string& szShot);
    // Records what the run plays (headless, to a WAV file) for ScenarioRun::Sound.
    Scenario& Listen();
    // Uses (and keeps) this save folder instead of a fresh one, so that a
    // later run finds what this one saved.
    Scenario& Nand(const std::string& szPath);
    // Seconds the program may run before it is stopped and the run fails.
    Scenario& Timeout(int iSeconds);
    // The run's clock reads this much later than the scenarios' one (dates
    // a save is stamped with).
    Scenario& Clock(long long iSecondsLater);
    // Sends the program the signal (SIGTERM, SIGINT) as it gathers input
    // frame uFrame, before that frame's lines go: the run is steered.
    Scenario& Signal(uint32_t uFrame, int iSignal);
    // A step: once the steps before it have acted, it waits until
    // fnCondition holds on the output so far (checked before each input
    // frame), then runs fnActions, in which frame numbers count from that
    // frame (0: at once); they may look at the output too.
    using Condition = std::function<bool(const ScenarioRun& rxSoFar)>;
    using Actions = std::function<void(Scenario& rx, const ScenarioRun& rxSoFar)>;
    Scenario& When(const std::string& szStep, Condition fnCondition, Actions fnActions);
    // A step that never ends: once the steps before it have acted, it acts
    // each time fnCondition holds, at most once a frame, until the run ends
    // (a program that steers the whole run by what it sees). Steps after it
    // never act.
    Scenario& Always(const std::string& szStep, Condition fnCondition, Actions fnActions);
    // Steps that walk the player of channel 0 ("Player 2000 ", whose places
    // Player.ShowStats logs) to (fX, fZ) as a player would, with the stick:
    // every few frames it points where the player should go, against the
    // camera's heading as the pushes before showed it (the way a held push
    // took the player, less the stick's angle). The last step, szStep, acts
    // once the player is within fReach of the point and lets the stick go;
    // it never acts when the player does not get there within uTicks pushes.
    // szWho names another player of channel 0 ("Player 2001 " once the
    // switch has handed it the buddy). The walk ends as well (szStep acts)
    // once szEndedBy is printed after its first push: where the game takes
    // the player away (a movie, a cutscene) before it gets there; and once
    // the player dies on the way.
    Scenario& WalkTo(const std::string& szStep, float fX, float fZ, float fReach = 0.8f, uint32_t uTicks = 300,
                     const std::string& szWho = "Player 2000 ", const std::string& szEndedBy = "");

    // Steps that tap the buttons at once and again every uEvery frames, as a
    // player does while the game is not yet listening, until szLogged is
    // printed after the first tap; the last step, szStep, acts then. It never
    // acts when szLogged is not printed within uTries taps.
    Scenario& TapUntil(const std::string& szStep, const std::string& szButtons, const std::string& szLogged,
                       int iChannel = 0, uint32_t uEvery = 10, uint32_t uTries = 30);

    ScenarioRun Run();

private:
    struct Step
    {
        std::string szName;
        Condition fnCondition;
        Actions fnActions;
        bool bAlways = false;
    };
    ScenarioRun RunSteered(ScenarioRun xRun, const std::vector<std::string>& axArgs);
    std::vector<Step> m_axSteps;
    std::string m_szName;
    uint32_t m_uFrames = 60;
    uint32_t m_uFrom = 0;
    std::vector<std::string> m_axArgs;
    std::vector<std::string> m_axInput;
    std::vector<std::pair<uint32_t, std::string>> m_axShots;
    std::vector<std::pair<uint32_t, int>> m_axSignals;
    std::string m_szNand;
    std::string m_szClock;
    bool m_bListen = false;
    int m_iTimeout = 240;
};

// Conditions of steps: at once; once szText is printed after the step
// began to wait.
bool Now(const ScenarioRun&);
Scenario::Condition Logged(const std::string& szText);

// A steered run plays the same each time: a shot iOffset frames from the
// frame at which szStep acted is the same run again, with the shot asked for
// at that frame. The first run when szStep never acted.
ScenarioRun RunWithShot(const std::function<Scenario()>& fnScenario, const std::string& szStep, int iOffset,
                        const std::string& szShot);
// As RunWithShot, with a shot for each: iOffset frames from szStep's frame
// or, szStep empty, from the frame in which szLine was first printed.
struct StepShot
{
    StepShot(std::string szStep_, int iOffset_, std::string szShot_, std::string szLine_ = "")
        : szStep(std::move(szStep_)), iOffset(iOffset_), szShot(std::move(szShot_)), szLine(std::move(szLine_))
    {
    }
    std::string szStep;
    int iOffset = 0;
    std::string szShot;
    std::string szLine;
};
ScenarioRun RunWithShots(const std::function<Scenario()>& fnScenario, const std::vector<StepShot>& axShots);

// The shot against tests/scenarios/golden/<szGolden>.png: at most 0.5 % of
// the pixels may differ by more than 16 in a channel (the rasteriser may
// round differently from one processor to the next). On failure the actual
// frame is written beside the golden one as <szGolden>.actual.png. With
// DOSK_UPDATE_GOLDEN=1 in the environment the golden frame is (re)written
// from the shot instead.
// The strength of a tone in samples [uFirst, uFirst + uCount) of a sound
// at 32 kHz (the Goertzel filter's power, in no particular unit: compare
// tones with each other).
double ToneStrength(const std::vector<int16_t>& xSound, std::size_t uFirst, std::size_t uCount, double dHertz);

::testing::AssertionResult MatchesGolden(const ScenarioRun& rxRun, const std::string& szShot,
                                         const std::string& szGolden);

// A rectangle of a frame, in pixels from its top left.
struct FrameRegion
{
    int iX = 0, iY = 0, iWidth = 0, iHeight = 0;
};
// Small things on screen (a HUD count, a bar): the shot against the golden
// frame within the region alone, where at most uAllowed pixels may differ by
// more than 16 in a channel. The golden frame is the whole one (written as
// MatchesGolden writes it); on failure the actual frame is written beside it.
::testing::AssertionResult MatchesGoldenRegion(const ScenarioRun& rxRun, const std::string& szShot,
                                               const std::string& szGolden, const FrameRegion& rxRegion,
                                               std::size_t uAllowed = 2);

// A shot's pixels (RGBA, rows from the top), to measure what it shows.
struct Frame
{
    int iWidth = 0, iHeight = 0;
    std::vector<uint8_t> xPixels;
    // The pixel's channels; zero outside the frame.
    uint32_t At(int iX, int iY, int iChannel) const;
};
bool ReadFrame(const ScenarioRun& rxRun, const std::string& szShot, Frame& rxFrame);
