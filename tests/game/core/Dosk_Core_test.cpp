/*
 * Steps the game's main loop by hand and checks the states it goes through, the level names and
 * settings it leaves, and the order of start-up and shutdown. One fixture sets the state machine's
 * static variables directly and runs single states; a second builds on it and starts the engine
 * and the game on a scratch disc. A hook reports the steps of the program, which collect in a
 * global list until a test takes them, so each check sees only what happened since the last one.
 * As what is tested is static, the first fixture saves the old values and puts them back. The last
 * test runs the whole program from its command line.
 */
#include "game/core/Dosk_Core.h"

#include "console/dvd/Console_DVD.h"
#include "console/os/Console_OS.h"
#include "engine/core/Orvan_Core.h"
#include "engine/core/Orvan_Random.h"
#include "engine/core/Orvan_Timers.h"
#include "game/core/Dosk_Entity_System.h"
#include "engine/entity/Orvan_Entity_System.h"
#include "engine/entity/Orvan_Network.h"
#include "ai/core/gamescene/Orvan_ServerNode_GamesceneAttractor.h"
#include "engine/entity/Orvan_Teleport_System.h"
#include "engine/files/Orvan_LocalisedText.h"
#include "engine/input/Orvan_Rumble_System.h"
#include "engine/physics/Orvan_Dynamic_Extents.h"
#include "engine/physics/Orvan_Physics_Object.h"
#include "engine/platform/Orvan_Platform_CommandLine.h"
#include "engine/platform/Orvan_Vela_Input.h"
#include "engine/render/Orvan_Camera.h"
#include "engine/render/Orvan_Font_System.h"
#include "engine/render/Orvan_Render.h"
#include "game/actors/Dosk_Player.h"
#include "game/actors/Dosk_ServerEntity_Player.h"
#include "game/core/Dosk_Game_Core.h"
#include "game/core/Dosk_Settings.h"
#include "game/frontend/Dosk_LoadAndSave.h"
#include "game/frontend/Dosk_PlayerProfileLoadAndSave.h"
#include "tests/support/ConsoleCapture.h"
#include "tests/support/LaunchSettings.h"
#include "tests/support/TestDisc.h"
#include "tools/DemoDisc.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace
{
// Filled by RecordStep through the step hook, which is a plain function pointer and so cannot
// carry a list of its own.
std::vector<std::string> g_axSteps;
// The answer IsBusy gives the main loop; setting it plays the part of a save still under way.
bool g_bBusy = false;

void RecordStep(const char* szStep) { g_axSteps.push_back(szStep); }
bool IsBusy() { return g_bBusy; }

// Lines saying a level could not be loaded, since the last call (the test
// disc lacks pages the game loads with a level: they are named too).
std::vector<std::string> LevelFailures()
{
    // Reading the new lines also uses them up, so a test can call this just to forget what was
    // printed earlier.
    std::vector<std::string> axFailures;
    for (const std::string& szLine : NewConsoleLines())
    {
        // A search with rfind from position 0 can match only at the start, so this asks whether
        // the line begins with the word.
        if (szLine.rfind("Level ", 0) == 0 && szLine.find("could not be loaded") != std::string::npos)
        {
            axFailures.push_back(szLine);
        }
    }
    return axFailures;
}

// Hands over the steps and leaves the list empty, ready for the next check.
std::vector<std::string> TakeSteps()
{
    std::vector<std::string> axSteps;
    axSteps.swap(g_axSteps);
    return axSteps;
}

// The state machine alone, on a clock that moves only when told.
class GameStates : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Console::OS::SetManualTime(true);
        // The program boots once; a test before may have quit.
        Dosk_Core::s_eGameState = DOSK_GAMESTATE_BOOT;
        // The pending state is set together with the current one, since a difference between them
        // makes the next step change state.
        Dosk_Core::s_ePendingGameState = DOSK_GAMESTATE_BOOT;
        Dosk_Core::s_bReadyToQuit = false;
        Dosk_Core::s_pfnStepHook = RecordStep;
        Dosk_Core::s_pfnIsLoadAndSaveBusy = IsBusy;
        g_bBusy = false;
    }
    void TearDown() override
    {
        Dosk_Core::s_pfnStepHook = nullptr;
        // The pointer that was there before the test goes back, not null as for the step hook.
        Dosk_Core::s_pfnIsLoadAndSaveBusy = m_pfnIsLoadAndSaveBusy;
        g_bBusy = false;
        g_axSteps.clear();
        Dosk_PlayerProfileLoadAndSave::s_eResult = m_eProfileResult;
        Dosk_Game_Core::s_bRequestExit = false;
        Dosk_Game_Core::s_bRequestContinue = false;
        // A run booted on a disc without the front end ends, as the program
        // does: a later test starts afresh.
        Console::OS::ClearStopRequest();
        // A test may end inside a level: its local players go with it.
        Dosk_Player::DeleteAll();
        // The level a test named, and the state it left the game in, are not
        // where a later run starts.
        Dosk_Core::s_eGameState = m_eGameState;
        Dosk_Core::s_ePendingGameState = m_ePendingGameState;
        Dosk_Core::s_bReadyToQuit = m_bReadyToQuit;
        Dosk_Settings::SetLevelName(m_szLevelName.c_str());
        Dosk_Settings::SetPendingLevelName(m_szPendingLevelName.c_str());
        // Nor is what a reload carried over (the level timer among it).
        Dosk_Settings::s_xTransitionData.Clear();
        Dosk_Settings::s_eGameType = m_eGameType;
        Dosk_LoadAndSave::s_bIsLoadingSavedCheckpoint = m_bLoadingCheckpoint;
    }

    // Runs a state already entered.
    static void RunIn(DOSK_GAMESTATE_ID eState)
    {
        // With both states equal, the step makes no change of state first and does only the work
        // of this one. A test can then read in the pending state what that work asked for.
        Dosk_Core::s_eGameState = eState;
        Dosk_Core::s_ePendingGameState = eState;
        EXPECT_EQ(Dosk_Core::MainLoop(), 1);
    }

    // These members are initialised when the fixture is constructed, which is before SetUp
    // overwrites the statics, so they hold what was there before the test.
    bool (*const m_pfnIsLoadAndSaveBusy)() = Dosk_Core::s_pfnIsLoadAndSaveBusy;
    const u32 m_eProfileResult = Dosk_PlayerProfileLoadAndSave::s_eResult;
    const DOSK_GAMESTATE_ID m_eGameState = Dosk_Core::s_eGameState;
    const DOSK_GAMESTATE_ID m_ePendingGameState = Dosk_Core::s_ePendingGameState;
    const bool m_bReadyToQuit = Dosk_Core::s_bReadyToQuit;
    const std::string m_szLevelName = Dosk_Settings::s_acLevelName;
    const std::string m_szPendingLevelName = Dosk_Settings::s_szPendingLevelName;
    const u32 m_eGameType = Dosk_Settings::s_eGameType;
    const bool m_bLoadingCheckpoint = Dosk_LoadAndSave::s_bIsLoadingSavedCheckpoint;
};

// The whole engine started as the program starts it, on a disc of our own.
class GameRun : public GameStates
{
protected:
    void SetUp() override
    {
        GameStates::SetUp();
        // The levels have to be on the disc before the main loop looks for them; boot goes to the
        // front end by itself.
        m_xDisc.Write("envs/frontend.vela", DemoDisc_MakeLevel());
        m_xDisc.Write("envs/LevelA.vela", DemoDisc_MakeLevel());
        // The order matters: the engine's early part, the game's early part, then the late parts
        // in the same order.
        Orvan_Core::EarlyInitialise();
        Dosk_Core::EarlyInitialise();
        Orvan_Core::LateInitialise();
        Dosk_Core::LateInitialise();
        // Drops what start-up recorded, and the next line what it printed, so that tests begin
        // with nothing waiting.
        TakeSteps();
        LevelFailures();
    }
    void TearDown() override
    {
        // A test that ends in a level quits it as the program does.
        if (Dosk_Core::s_eGameState == DOSK_GAMESTATE_INGAME)
        {
            // The request alone does nothing; the step after it shuts the level down.
            Dosk_Core::RequestState(DOSK_GAMESTATE_QUIT);
            Dosk_Core::MainLoop();
        }
        // The game goes before the engine it runs on. The base fixture comes last because
        // Dosk_Core::Shutdown sets the states to boot, which would undo its restoring.
        Dosk_Core::Shutdown();
        Orvan_Core::Shutdown();
        GameStates::TearDown();
    }

    TestDisc m_xDisc;
};

// The steps of leaving and entering a level, in their order. The game's part is shut down before
// the network and initialised after it.
const std::vector<std::string> kLeaveLevel = {"Dosk_Game_Core::Shutdown", "Orvan_Network::Shutdown"};
const std::vector<std::string> kEnterLevel = {"Orvan_Core::Reset", "Orvan_Network::Initialise",
                                              "Dosk_Game_Core::Initialise"};
} // namespace

// Takes one run through all its changes in order, each part starting from the state the one before
// left. A step added or removed here changes the frame count checked at the end.
TEST_F(GameRun, BootTransitionsReloadAndQuit)
{
    const u32 uFramesBefore = Orvan_Timers::s_uFrameNumber;

    // Boot names the front end and asks for play.
    EXPECT_EQ(Dosk_Core::MainLoop(), 1);
    EXPECT_TRUE(TakeSteps().empty());
    EXPECT_STREQ(Dosk_Settings::s_acLevelName, "envs\\frontend.vela");
    EXPECT_EQ(Dosk_Settings::s_uNumberOfLocalPlayers, 1u);
    EXPECT_EQ(Dosk_Settings::s_eGameType, 0u);
    EXPECT_TRUE(Dosk_Settings::s_bIsServer);
    EXPECT_FALSE(Dosk_Settings::s_bExternalNetwork);
    EXPECT_FALSE(Dosk_Settings::s_bOnline);
    // Boot only asks for the level; it is not entered until the next step, which is why no steps
    // were recorded above.
    EXPECT_EQ(Dosk_Core::s_ePendingGameState, DOSK_GAMESTATE_INGAME);

    // The next step starts the level and plays its first frame.
    EXPECT_EQ(Dosk_Core::MainLoop(), 1);
    EXPECT_EQ(TakeSteps(), kEnterLevel);
    EXPECT_EQ(Dosk_Core::s_eGameState, DOSK_GAMESTATE_INGAME);
    // The pool exists only while the network layer runs, so it shows from outside whether the
    // level is up.
    EXPECT_NE(Orvan_Network::s_pxMessagePool, nullptr);
    EXPECT_TRUE(LevelFailures().empty());

    // A transition to a named level (found whatever the letter case).
    Dosk_Settings::SetPendingLevelName("levela");
    Dosk_Core::RequestState(DOSK_GAMESTATE_TRANSITION);
    EXPECT_EQ(Dosk_Core::MainLoop(), 1);
    EXPECT_EQ(TakeSteps(), kLeaveLevel);
    EXPECT_EQ(Orvan_Network::s_pxMessagePool, nullptr);
    // The folder and the extension are added to the pending name, but its letters stay as they
    // were given.
    EXPECT_STREQ(Dosk_Settings::s_acLevelName, "envs\\levela.vela");
    EXPECT_STREQ(Dosk_Settings::s_szPendingLevelName, "");
    EXPECT_EQ(Dosk_Core::MainLoop(), 1);
    EXPECT_EQ(TakeSteps(), kEnterLevel);
    EXPECT_TRUE(LevelFailures().empty());

    // Into a mini-game and back out of it.
    m_xDisc.Write("envs/wm_sDive.vela", DemoDisc_MakeLevel());
    Dosk_Settings::SetPendingLevelName("wm_sDive");
    Dosk_Core::RequestState(DOSK_GAMESTATE_TRANSITION);
    Dosk_Core::MainLoop();
    EXPECT_STREQ(Dosk_Settings::s_acLevelName, "envs\\wm_sDive.vela");
    // The level that was left is kept as the pending name, without folder and extension, so that
    // the next transition leads back to it.
    EXPECT_STREQ(Dosk_Settings::s_szPendingLevelName, "levela");
    EXPECT_EQ(Dosk_Settings::s_eGameType, 5u);
    Dosk_Core::MainLoop();
    EXPECT_TRUE(LevelFailures().empty());
    Dosk_Core::RequestState(DOSK_GAMESTATE_TRANSITION);
    Dosk_Core::MainLoop();
    EXPECT_STREQ(Dosk_Settings::s_acLevelName, "envs\\levela.vela");
    EXPECT_STREQ(Dosk_Settings::s_szPendingLevelName, "");
    // Coming back from the mini-game sets the type to 0 and asks for the saved checkpoint, and the
    // pending name has been used up.
    EXPECT_EQ(Dosk_Settings::s_eGameType, 0u);
    EXPECT_TRUE(Dosk_LoadAndSave::s_bIsLoadingSavedCheckpoint);
    Dosk_Core::MainLoop();
    TakeSteps();

    // A reload takes two steps: out to state 3, then into the level again.
    Dosk_Core::RequestState(DOSK_GAMESTATE_RELOAD);
    EXPECT_EQ(Dosk_Core::MainLoop(), 1);
    EXPECT_EQ(TakeSteps(), kLeaveLevel);
    EXPECT_EQ(Dosk_Core::s_eGameState, DOSK_GAMESTATE_RELOAD);
    EXPECT_EQ(Dosk_Core::MainLoop(), 1);
    EXPECT_EQ(TakeSteps(), kEnterLevel);
    EXPECT_STREQ(Dosk_Settings::s_acLevelName, "envs\\levela.vela");

    // Quit shuts the level down and ends the loop, then and on every call after.
    Dosk_Core::RequestState(DOSK_GAMESTATE_QUIT);
    EXPECT_EQ(Dosk_Core::MainLoop(), 0);
    EXPECT_EQ(TakeSteps(), kLeaveLevel);
    // The state stays at quit, so another call returns 0 again and has no level left to shut down.
    EXPECT_EQ(Dosk_Core::MainLoop(), 0);
    EXPECT_TRUE(TakeSteps().empty());

    // The twelve calls are boot and level start, two for the named level, four for the mini-game
    // and back, two for the reload and two for quit. The two that return 0 count as well.
    EXPECT_EQ(Orvan_Timers::s_uFrameNumber - uFramesBefore, 12u) << "every step ends with the frame timer";
}

TEST_F(GameRun, ReloadWaitsForThePendingSaveWhileTheLevelPlaysOn)
{
    Dosk_Core::MainLoop();
    Dosk_Core::MainLoop();
    TakeSteps();
    // From here the loop is told that a save is under way, so the reload has to be put off.
    g_bBusy = true;
    Dosk_Core::RequestState(DOSK_GAMESTATE_RELOAD);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(Dosk_Core::MainLoop(), 1);
        // The level plays on, and the request is kept rather than dropped.
        EXPECT_EQ(Dosk_Core::s_eGameState, DOSK_GAMESTATE_INGAME);
    }
    EXPECT_TRUE(TakeSteps().empty());
    g_bBusy = false;
    // The reload goes ahead without being requested again, as soon as the save is done.
    Dosk_Core::MainLoop();
    EXPECT_EQ(TakeSteps(), kLeaveLevel);
    EXPECT_EQ(Dosk_Core::s_eGameState, DOSK_GAMESTATE_RELOAD);

    // Other changes never wait.
    g_bBusy = true;
    Dosk_Core::RequestState(DOSK_GAMESTATE_QUIT);
    // Quit is carried out at once although the save is still reported as busy.
    EXPECT_EQ(Dosk_Core::MainLoop(), 0);
}

// The program starts once, but nothing of a run that quit stops a later start
// in the same process from booting afresh.
TEST_F(GameRun, AStartAfterShutdownBootsAgain)
{
    Dosk_Core::MainLoop();
    Dosk_Core::MainLoop();
    // Values other than 0, so that the check after shutdown can tell they were cleared.
    Dosk_ServerEntity_Player::s_uPlayer0LastCharacterType = 1;
    Dosk_ServerEntity_Player::s_uPlayer1LastCharacterType = 4;
    Dosk_Core::RequestState(DOSK_GAMESTATE_QUIT);
    ASSERT_EQ(Dosk_Core::MainLoop(), 0);
    Dosk_Core::Shutdown();
    Orvan_Core::Shutdown();
    EXPECT_EQ(Dosk_Core::s_eGameState, DOSK_GAMESTATE_BOOT);
    EXPECT_EQ(Dosk_Core::s_ePendingGameState, DOSK_GAMESTATE_BOOT);
    EXPECT_EQ(Dosk_ServerEntity_Player::s_uPlayer0LastCharacterType, 0u) << "the characters players had go";
    EXPECT_EQ(Dosk_ServerEntity_Player::s_uPlayer1LastCharacterType, 0u);

    // This second start is not shut down here; the fixture's TearDown does that.
    Orvan_Core::EarlyInitialise();
    Dosk_Core::EarlyInitialise();
    Orvan_Core::LateInitialise();
    Dosk_Core::LateInitialise();
    // Overwrites the name left by the first run, so the one checked after the next step must come
    // from boot.
    Dosk_Settings::SetLevelName("");
    TakeSteps();
    EXPECT_EQ(Dosk_Core::MainLoop(), 1);
    EXPECT_STREQ(Dosk_Settings::s_acLevelName, "envs\\frontend.vela") << "boot named the front end";
    EXPECT_EQ(Dosk_Core::MainLoop(), 1);
    EXPECT_EQ(TakeSteps(), kEnterLevel);
    EXPECT_EQ(Dosk_Core::s_eGameState, DOSK_GAMESTATE_INGAME);
}

TEST_F(GameRun, ExitNamesTheFrontEndWithACapitalF)
{
    Dosk_Core::MainLoop();
    Dosk_Core::MainLoop();
    Dosk_Game_Core::s_bRequestExit = true;
    // An exit takes three steps: this one names the front end and asks for a reload, the next
    // leaves the level and the third enters the new one.
    Dosk_Core::MainLoop();
    EXPECT_STREQ(Dosk_Settings::s_acLevelName, "envs\\Frontend.vela");
    Dosk_Core::MainLoop();
    Dosk_Core::MainLoop();
    EXPECT_EQ(Dosk_Core::s_eGameState, DOSK_GAMESTATE_INGAME);
    EXPECT_TRUE(LevelFailures().empty()) << "the disc finds envs/frontend.vela";
    EXPECT_FALSE(Dosk_Game_Core::s_bRequestExit) << "the level start clears the request";
}

// Names made from data stay under the disc root.
TEST_F(GameStates, ALevelNameCannotLeaveTheDisc)
{
    TestDisc xOuter(false);
    // The file really exists one folder above the disc root, so a refusal must come from the name
    // and not from a missing file.
    xOuter.Write("outside.vela", DemoDisc_MakeLevel());
    xOuter.Write("disc/envs/frontend.vela", DemoDisc_MakeLevel());
    const std::string szRoot = xOuter.Root() + "/disc";
    Console::DVD::SetDiscRoot(szRoot.c_str());
    Orvan_Core::EarlyInitialise();
    Dosk_Core::EarlyInitialise();
    Orvan_Core::LateInitialise();
    Dosk_Core::LateInitialise();
    Dosk_Core::MainLoop();
    Dosk_Core::MainLoop();
    LevelFailures();

    // Behind the envs folder, the first step up leads to the disc root and the second out of it,
    // to where the file lies.
    Dosk_Settings::SetPendingLevelName("..\\..\\outside");
    Dosk_Core::RequestState(DOSK_GAMESTATE_TRANSITION);
    Dosk_Core::MainLoop();
    // The first step only makes the name; this second one tries to load it and prints the failure.
    Dosk_Core::MainLoop();
    EXPECT_EQ(LevelFailures(), std::vector<std::string>{
                                  "Level envs\\..\\..\\outside.vela could not be loaded: it is not a name on the disc"});

    // This test started the engine itself on the plain fixture, so it must also quit and shut down
    // by itself.
    Dosk_Core::RequestState(DOSK_GAMESTATE_QUIT);
    Dosk_Core::MainLoop();
    Dosk_Core::Shutdown();
    Orvan_Core::Shutdown();
}

// Runs only the transition state for each row, which works out names and flags and then asks for
// play. No level is loaded, so the names need not exist on a disc.
TEST_F(GameStates, TransitionNamesTheLevelAndTheGameType)
{
    const struct
    {
        const char* pszCurrent;
        const char* pszPending;
        u32 uTypeBefore;
        const char* pszLevel;
        // Going into a mini-game keeps the bare name of the level left. It stays empty when the
        // current name has no folder in front, and when the new level is not a mini-game.
        const char* pszPendingAfter;
        // The letter after wm_ decides: s gives 5, c 6, b 7 and h 8, with the prefix in either
        // case. Another letter, or none, leaves the type as it was. Leaving a mini-game gives 0.
        u32 uTypeAfter;
        // True only for the rows that start in a mini-game, one of them without an extension.
        bool bRestoreCheckpoint;
    } axCases[] = {
        {"envs\\LevelA.vela", "LevelB", 3, "envs\\LevelB.vela", "", 3, false},
        {"envs\\LevelA.vela", "wm_sDive", 0, "envs\\wm_sDive.vela", "LevelA", 5, false},
        {"envs\\LevelA.vela", "WM_cX", 0, "envs\\WM_cX.vela", "LevelA", 6, false},
        {"envs\\LevelA.vela", "wm_bFly", 0, "envs\\wm_bFly.vela", "LevelA", 7, false},
        {"envs\\LevelA.vela", "wm_hBowl", 0, "envs\\wm_hBowl.vela", "LevelA", 8, false},
        {"envs\\LevelA.vela", "wm_xOther", 3, "envs\\wm_xOther.vela", "LevelA", 3, false},
        {"envs\\LevelA.vela", "wm_", 3, "envs\\wm_.vela", "LevelA", 3, false},
        {"envs\\wm_sDive.vela", "LevelA", 5, "envs\\LevelA.vela", "", 0, true},
        {"envs\\WM_cX", "LevelA", 6, "envs\\LevelA.vela", "", 0, true},
        {"LevelWithoutFolder.vela", "wm_sDive", 0, "envs\\wm_sDive.vela", "", 5, false},
        {"envs\\a.b\\c.vela", "Next", 0, "envs\\Next.vela", "", 0, false},
    };
    for (const auto& xCase : axCases)
    {
        SCOPED_TRACE(std::string(xCase.pszCurrent) + " -> " + xCase.pszPending);
        Dosk_Settings::SetLevelName(xCase.pszCurrent);
        Dosk_Settings::SetPendingLevelName(xCase.pszPending);
        Dosk_Settings::s_eGameType = xCase.uTypeBefore;
        // Cleared for each row, as a row that sets it would otherwise show through in the next.
        Dosk_LoadAndSave::s_bIsLoadingSavedCheckpoint = false;
        RunIn(DOSK_GAMESTATE_TRANSITION);
        EXPECT_STREQ(Dosk_Settings::s_acLevelName, xCase.pszLevel);
        EXPECT_STREQ(Dosk_Settings::s_szPendingLevelName, xCase.pszPendingAfter);
        EXPECT_EQ(Dosk_Settings::s_eGameType, xCase.uTypeAfter);
        EXPECT_EQ(Dosk_LoadAndSave::s_bIsLoadingSavedCheckpoint, xCase.bRestoreCheckpoint);
        EXPECT_EQ(Dosk_Core::s_ePendingGameState, DOSK_GAMESTATE_INGAME);
    }
}

TEST_F(GameStates, LongNamesAreCutNotOverrun)
{
    const std::string szLong(200, 'x');
    Dosk_Settings::SetLevelName(("envs\\" + szLong + ".vela").c_str());
    Dosk_Settings::SetPendingLevelName(("wm_s" + szLong).c_str());
    RunIn(DOSK_GAMESTATE_TRANSITION);
    // Names are held to 63 characters. The folder and wm_s take 9 of them, which leaves 54 for the
    // x's, and the extension falls off the end.
    EXPECT_EQ(std::string(Dosk_Settings::s_acLevelName), "envs\\wm_s" + szLong.substr(0, 63 - 9));
    // The bare current name was cut to 58 characters when it was stored.
    EXPECT_EQ(std::string(Dosk_Settings::s_szPendingLevelName), szLong.substr(0, 63 - 5));
}

namespace
{
// Fills in the things that leaving a level may clear, each with a value that differs from the
// cleared one, so a test can see which were touched.
void SetUpLevelToLeave(u32 uType, u32 uPlayers)
{
    Dosk_Settings::SetLevelName("envs\\LevelA.vela");
    Dosk_Settings::SetPendingLevelName("LevelB");
    Dosk_Settings::s_eGameType = uType;
    Dosk_Settings::s_uNumberOfLocalPlayers = uPlayers;
    // Makes the transition data hold something, so that clearing it can be seen through HoldsData.
    Dosk_Settings::s_xTransitionData.SaveData();
    Dosk_ServerEntity_Player::s_uPlayer0LastCharacterType = 1;
    Dosk_ServerEntity_Player::s_uPlayer1LastCharacterType = 4;
}
} // namespace

TEST_F(GameStates, ExitGoesToTheFrontEndAndForgetsTheCharacters)
{
    // Type 6 is one of the mini-games, and two players are in it, so the exit has to reset both
    // the type and the number of players.
    SetUpLevelToLeave(6, 2);
    Dosk_Game_Core::s_bRequestExit = true;
    RunIn(DOSK_GAMESTATE_INGAME);
    EXPECT_STREQ(Dosk_Settings::s_acLevelName, "envs\\Frontend.vela");
    EXPECT_EQ(Dosk_Settings::s_eGameType, 0u);
    EXPECT_STREQ(Dosk_Settings::s_szPendingLevelName, "");
    EXPECT_EQ(Dosk_Settings::s_uNumberOfLocalPlayers, 1u);
    EXPECT_FALSE(Dosk_Settings::s_xTransitionData.HoldsData());
    EXPECT_EQ(Dosk_ServerEntity_Player::s_uPlayer0LastCharacterType, 0u);
    EXPECT_EQ(Dosk_ServerEntity_Player::s_uPlayer1LastCharacterType, 0u);
    // The exit only names the front end; the reload asked for here does the actual leaving and
    // entering.
    EXPECT_EQ(Dosk_Core::s_ePendingGameState, DOSK_GAMESTATE_RELOAD);

    // Outside the mini-games the game type and the pending name stay.
    SetUpLevelToLeave(3, 1);
    RunIn(DOSK_GAMESTATE_INGAME);
    EXPECT_EQ(Dosk_Settings::s_eGameType, 3u);
    EXPECT_STREQ(Dosk_Settings::s_szPendingLevelName, "LevelB");
}

TEST_F(GameStates, ExitWaitsForTheSaveAndIsDroppedWhileAProfileHoldsThePlayer)
{
    SetUpLevelToLeave(0, 1);
    Dosk_Game_Core::s_bRequestExit = true;
    g_bBusy = true;
    RunIn(DOSK_GAMESTATE_INGAME);
    // While the save is busy nothing is named and the request stays set, so the exit is only put
    // off.
    EXPECT_STREQ(Dosk_Settings::s_acLevelName, "envs\\LevelA.vela");
    EXPECT_TRUE(Dosk_Game_Core::s_bRequestExit);

    g_bBusy = false;
    // With the save done but this profile result set, the exit is dropped instead: the request is
    // cleared and the level stays.
    Dosk_PlayerProfileLoadAndSave::s_eResult = 4;
    // Asked for at the same time to show that a dropped exit still ends the step; if it did not,
    // the next level would be named.
    Dosk_Game_Core::s_bRequestContinue = true;
    RunIn(DOSK_GAMESTATE_INGAME);
    EXPECT_FALSE(Dosk_Game_Core::s_bRequestExit);
    EXPECT_STREQ(Dosk_Settings::s_acLevelName, "envs\\LevelA.vela") << "the step ends with the dropped exit";
    EXPECT_TRUE(Dosk_Settings::s_xTransitionData.HoldsData());
    EXPECT_EQ(Dosk_Core::s_ePendingGameState, DOSK_GAMESTATE_INGAME);
}

TEST_F(GameStates, ContinueGoesToTheNextLevel)
{
    const struct
    {
        u32 uPlayers;
        // Starting from 1, the character of the first player goes back to 0 with one player and is
        // kept with two.
        u32 uLastType0;
    } axCases[] = {{1, 0}, {2, 1}};
    for (const auto& xCase : axCases)
    {
        SetUpLevelToLeave(0, xCase.uPlayers);
        Dosk_Game_Core::s_bRequestContinue = true;
        RunIn(DOSK_GAMESTATE_INGAME);
        // The menus name the next level: after a level of no episode, the first hub.
        EXPECT_STREQ(Dosk_Settings::s_acLevelName, "envs\\01_House.vela");
        EXPECT_FALSE(Dosk_Settings::s_xTransitionData.HoldsData());
        EXPECT_EQ(Dosk_ServerEntity_Player::s_uPlayer0LastCharacterType, xCase.uLastType0);
        EXPECT_EQ(Dosk_Settings::s_uNumberOfLocalPlayers, xCase.uPlayers);
        // As with an exit, the change of level is left to a reload in the steps that follow.
        EXPECT_EQ(Dosk_Core::s_ePendingGameState, DOSK_GAMESTATE_RELOAD);
    }
}

TEST_F(GameStates, ARequestMadeDuringTheLevelStartWaitsForTheNextStep)
{
    // Only the engine is started, without Dosk_Core; the level is then entered directly by setting
    // the states below.
    Orvan_Core::EarlyInitialise();
    Orvan_Core::LateInitialise();
    Dosk_Core::s_eGameState = DOSK_GAMESTATE_RELOAD;
    // Because it differs from the current state, the next step enters the level.
    Dosk_Core::s_ePendingGameState = DOSK_GAMESTATE_INGAME;
    // The lambda captures nothing, so it converts to the plain function pointer of the hook. It
    // makes its request in the middle of the change of state.
    Dosk_Core::s_pfnStepHook = [](const char* szStep) {
        if (std::string(szStep) == "Dosk_Game_Core::Initialise")
        {
            Dosk_Core::RequestState(DOSK_GAMESTATE_QUIT);
        }
    };
    EXPECT_EQ(Dosk_Core::MainLoop(), 1);
    // The change under way is finished first; the request made during it must not be lost or take
    // its place.
    EXPECT_EQ(Dosk_Core::s_eGameState, DOSK_GAMESTATE_INGAME);
    // Recording starts only now, so the list checked below holds the second step alone.
    Dosk_Core::s_pfnStepHook = RecordStep;
    EXPECT_EQ(Dosk_Core::MainLoop(), 0);
    EXPECT_EQ(TakeSteps(), kLeaveLevel) << "the level is shut down before quitting";
    Orvan_Core::Shutdown();
}

// Sets things to values that start-up must change and compares the counters before and after, so
// each check shows what Dosk_Core did itself rather than what was already there.
TEST_F(GameStates, StartUpAndShutdownRunInTheirOrders)
{
    TestDisc xDisc;
    Orvan_Core::EarlyInitialise();
    // Moves the generator on, so that the state checked below must come from seeding it again.
    Orvan_Random::s_xSeededGenerator.Step();
    Orvan_Font_System::s_bUsePlatformYScaleFactor = true;
    const u32 uFramesEnded = Orvan_Render::s_uFramesEnded;
    const u32 uFlushes = Orvan_Render::s_uDisplayFlushes;

    Dosk_Core::EarlyInitialise();
    EXPECT_EQ(TakeSteps(), (std::vector<std::string>{"SetProjectSpecificChunkParser",
                                                     "Dosk_Core::Platform_EarlyInitialise",
                                                     "Orvan_LocalisedText::Initialise", "RenderBlankFrame",
                                                     "RenderBlankFrame", "Hooks"}));
    EXPECT_EQ(Orvan_Random::s_xSeededGenerator.a, 0xFFFFFFFFu);
    EXPECT_EQ(Orvan_Random::s_xSeededGenerator.b, 0u);
    // Each of the two blank frames recorded above ends a frame and flushes the display once.
    EXPECT_EQ(Orvan_Render::s_uFramesEnded - uFramesEnded, 2u);
    EXPECT_EQ(Orvan_Render::s_uDisplayFlushes - uFlushes, 2u);
    // The engine reaches the game's entities through function pointers, so these must be set by
    // the time a level sends messages, teleports or attracts anything.
    EXPECT_EQ(Orvan_Entity_System::s_pfnProjectDeliverMessageToServerEntity, &Dosk_Entity_System::DeliverMessageToMetaGUID);
    EXPECT_EQ(Orvan_Teleport_System::s_pfnProjectTeleportServerEntity, &Dosk_Entity_System::TeleportServerEntity);
    EXPECT_EQ(Orvan_ServerNode_GamesceneAttractor::s_pfnProjectAttractServerEntity,
              &Dosk_Entity_System::SendAttractionPulseToMetaGUID);
    EXPECT_NE(Orvan_Rumble_System::s_pfnProjectIsRumbleActive, nullptr);
    EXPECT_NE(Orvan_Rumble_System::s_pfnProjectGetRumblerPosition, nullptr);
    EXPECT_FALSE(Orvan_Font_System::s_bUsePlatformYScaleFactor);

    Orvan_Core::LateInitialise();
    // Set before the late part, which has to carry the setting over to the renderer.
    Orvan_Camera::s_bIsWidescreen = true;
    Orvan_Random::s_xSeededGenerator.Step();
    const u32 uFlushesLate = Orvan_Render::s_uDisplayFlushes;
    Dosk_Core::LateInitialise();
    EXPECT_EQ(TakeSteps(), (std::vector<std::string>{"Dosk_Core::Platform_LateInitialise", "Widescreen",
                                                     "Physics hooks", "Dosk_LoadAndSave::Initialise",
                                                     "Goals and common files", "Dosk_ThoughtBubble::SetupStatics",
                                                     "Dosk_HUD::Initialise", "Dosk_Score_System::AddConsoleVars",
                                                     "Dosk_PlayerUpgrades::Initialise", "Dosk_Settings::Initialise"}));
    EXPECT_EQ(Orvan_Random::s_xSeededGenerator.a, 0xFFFFFFFFu);
    EXPECT_EQ(Orvan_Vela_Input::s_uMaxAllowedControllers, 2u);
    EXPECT_TRUE(Orvan_Render::s_bRenderForWidescreen);
    EXPECT_EQ(Orvan_Render::s_uDisplayFlushes - uFlushesLate, 1u) << "flushed once as the setting changed";
    ASSERT_NE(Orvan_Physics_Object::s_pfnDefaultFlagsOfPolysToIgnore, nullptr);
    // The function is called, not only looked for, so the value it returns is checked too.
    EXPECT_EQ(Orvan_Physics_Object::s_pfnDefaultFlagsOfPolysToIgnore(), 0x6104);
    EXPECT_NE(Orvan_Dynamic_Extents::s_pfnExtentsHandler, nullptr);

    // Shutdown stops the message layer only while it runs.
    Dosk_Core::MainLoop();
    // The first step boots and this one enters the level, so the network is running when Shutdown
    // is called.
    Dosk_Core::MainLoop();
    TakeSteps();
    Dosk_Core::Shutdown();
    // The game's level shutdown is not in this list, since that belongs to the quit state, which
    // this test skips. It is therefore called by hand below.
    EXPECT_EQ(TakeSteps(), (std::vector<std::string>{"Dosk_LoadAndSave::Shutdown", "Orvan_Network::Shutdown",
                                                     "Dosk_HUD::Shutdown", "Dosk_Game_Core::ShutdownLoadingThread"}));
    EXPECT_EQ(Orvan_Network::s_pxMessagePool, nullptr);
    // The level the program would have quit first goes too.
    Dosk_Game_Core::Shutdown();
    Orvan_Core::Shutdown();
}

// The program: the frame limit counts frames of play, then the game quits.
TEST(DoskProgram, HeadlessFramesBootPlayAndQuit)
{
    // These are arrays and not pointers to literals because mkdtemp writes the real name over the
    // X's.
    char szDisc[] = "/tmp/dosk_disc_XXXXXX";
    char szNand[] = "/tmp/dosk_nand_XXXXXX";
    ASSERT_NE(mkdtemp(szDisc), nullptr);
    ASSERT_NE(mkdtemp(szNand), nullptr);
    ASSERT_TRUE(DemoDisc_WriteWithLevelFirst(szDisc));
    // The count passed to RunProgramBody below must match these entries, the program's name
    // included.
    const char* const apszArgs[] = {"dosk", "--headless", "--frames", "10", "--disc", szDisc, "--nand", szNand};
    // What the level start reported, read before shutdown clears the console,
    // and the state the game shut down in.
    static std::vector<std::string> s_axFailures;
    static DOSK_GAMESTATE_ID s_eStateAtShutdown = DOSK_GAMESTATE_BOOT;
    // Static like the two above, because a lambda without captures cannot use ordinary local
    // variables.
    static u64 s_uFramesRun = 0;
    Dosk_Core::s_pfnStepHook = [](const char* szStep) {
        if (std::string(szStep) == "Dosk_Game_Core::Shutdown")
        {
            s_axFailures = LevelFailures();
        }
        // This step is the last chance to read the state, since the shutdown sets it back to boot
        // before the program returns.
        if (std::string(szStep) == "Dosk_LoadAndSave::Shutdown")
        {
            s_eStateAtShutdown = Dosk_Core::s_eGameState;
            s_uFramesRun = Orvan_Platform_CommandLine::s_uFramesRun;
        }
    };

    EXPECT_EQ(RunProgramBody(8, apszArgs), Orvan_Platform_CommandLine::PARSE_OK);
    Dosk_Core::s_pfnStepHook = nullptr;
    // The limit counts frames of play only: the boot step and the quit step are not among the ten.
    EXPECT_EQ(s_uFramesRun, 10u);
    EXPECT_EQ(s_eStateAtShutdown, DOSK_GAMESTATE_QUIT);
    EXPECT_STREQ(Dosk_Settings::s_acLevelName, "envs\\frontend.vela");
    EXPECT_TRUE(s_axFailures.empty()) << ::testing::PrintToString(s_axFailures);
    // Boot, ten frames and the quit step, each 1/60 s on the headless clock;
    // the level start restarted the running times.
    EXPECT_EQ(Orvan_Timers::s_fFrameRate, 60.0f);
    // Of the twelve steps, the time of the boot step was lost in the restart, which leaves ten
    // frames and the quit step, 11/60 or about 0.183 s. The tolerance allows for rounding as the
    // steps are added up.
    EXPECT_NEAR(Orvan_Timers::s_fLocalScaledTime, 11.0f / 60.0f, 1e-5);

    std::filesystem::remove_all(szDisc);
    std::filesystem::remove_all(szNand);
}
