#include "game/core/Dosk_Game_Core.h"

#include "engine/core/Orvan_Timers.h"
#include "game/actors/Dosk_Player.h"
#include "game/core/Dosk_Settings.h"
#include "tests/game/core/GameLevelFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{
std::vector<std::string> g_axSteps;

void RecordStep(const char* szStep) { g_axSteps.push_back(szStep); }

bool TookStep(const char* szStep)
{
    const bool bTaken = std::find(g_axSteps.begin(), g_axSteps.end(), szStep) != g_axSteps.end();
    g_axSteps.clear();
    return bTaken;
}

// A level without entities, its frames run with a game time slice set by the test.
class FrameUpdate : public GameLevel
{
protected:
    void SetUp() override
    {
        GameLevel::SetUp();
        EnterLevel("envs\\empty.vela");
        // A level's start keeps a checkpoint load an earlier case asked for.
        Dosk_Game_Core::s_bRequestCheckpointLoad = false;
        Dosk_Game_Core::s_pfnStepHook = RecordStep;
        g_axSteps.clear();
        Orvan_Timers::SetGameTimeScale(1.0f);
    }
    static void Frame(f32 fSlice)
    {
        Orvan_Timers::s_fGameTime = fSlice;
        Dosk_Game_Core::Update();
    }
    // A line printed since the last look (the episode's end may say more,
    // the save it tries among them).
    static bool Said(const char* pszLine)
    {
        const std::vector<std::string> axLines = NewConsoleLines();
        return std::find(axLines.begin(), axLines.end(), pszLine) != axLines.end();
    }
};
} // namespace

TEST_F(FrameUpdate, ADeathFailLoadsTheCheckpointOnceTheSlicesPassOneSecond)
{
    Dosk_Game_Core::s_axFade[0] = {true, 0.5f, 2.0f};
    Dosk_Game_Core::RequestDeathFail();
    EXPECT_FALSE(Dosk_Game_Core::s_axFade[0].bFadingOut);
    EXPECT_EQ(Dosk_Game_Core::s_axFade[0].fTime, 0.0f);
    EXPECT_FALSE(Dosk_Game_Core::IsFadeAvailable());

    // Paused frames bring no game time.
    for (int i = 0; i < 10; ++i)
        Frame(0.0f);
    for (int i = 0; i < 4; ++i)
        Frame(0.25f);
    EXPECT_FALSE(Dosk_Game_Core::IsCheckpointLoadRequested()) << "exactly one second is not yet over it";
    EXPECT_TRUE(Dosk_Game_Core::FadeFinished(0)) << "the zero-time fade-in has cleared the fade-out";
    Frame(0.25f);
    EXPECT_TRUE(Dosk_Game_Core::IsCheckpointLoadRequested());
    EXPECT_FALSE(Dosk_Game_Core::IsDeathFailRequested());
    EXPECT_FALSE(TookStep("Dosk_Menus::ResetToLastCheckpoint"));

    // No back-to-checkpoint page can open: what its command does (back to
    // the last checkpoint, not to the level's start) runs at once.
    Frame(0.25f);
    EXPECT_TRUE(TookStep("Dosk_Menus::ResetToLastCheckpoint"));
    EXPECT_FALSE(Dosk_Game_Core::IsCheckpointLoadRequested());
    EXPECT_FALSE(Dosk_Game_Core::IsLoadingCheckpointData());
    EXPECT_TRUE(Dosk_Game_Core::IsFadeAvailable());
}

TEST_F(FrameUpdate, WinAndFailActOncePerLevel)
{
    Dosk_Game_Core::SetLevelTimer(12.0f);
    Dosk_Game_Core::RequestWin();
    Frame(0.5f);
    EXPECT_TRUE(Dosk_Game_Core::s_bIsLevelWon);
    EXPECT_TRUE(TookStep("Dosk_Menus::OpenEpisodeCompleteMenu"));
    EXPECT_EQ(Dosk_Settings::GetPlayerProfile(0)->GetLevelActualTime(), 12.5f);
    EXPECT_TRUE(Said("Level won after 12.50 seconds"));

    Dosk_Game_Core::RequestFail();
    Frame(0.5f);
    EXPECT_FALSE(Dosk_Game_Core::s_bIsLevelFailed);
    EXPECT_FALSE(Dosk_Game_Core::IsCheckpointLoadRequested());
    EXPECT_FALSE(Dosk_Game_Core::s_bRequestFail) << "dropped, not kept for later";

    // A new level: a stored time is kept; a fail sends back to the checkpoint.
    EnterLevel("envs\\empty.vela");
    Dosk_Settings::GetPlayerProfile(0)->SetLevelActualTime(3.0f);
    Dosk_Game_Core::RequestWin();
    Frame(0.5f);
    EXPECT_EQ(Dosk_Settings::GetPlayerProfile(0)->GetLevelActualTime(), 3.0f);
    EnterLevel("envs\\empty.vela");
    Dosk_Game_Core::RequestFail();
    Frame(0.5f);
    EXPECT_TRUE(Dosk_Game_Core::s_bIsLevelFailed);
    EXPECT_TRUE(Dosk_Game_Core::IsCheckpointLoadRequested());
}

// The line says the time the episode page shows: cut to the hundredth,
// not rounded (the page's 00:14.56 is not the line's 14.57); a time the
// level stopped before its end is the one both give.
TEST_F(FrameUpdate, TheWinLineGivesTheTimeTheEpisodePageShows)
{
    const struct
    {
        f32 fTimer;
        f32 fStored;
        const char* pszLine;
    } axCases[] = {{14.566f, 0.0f, "Level won after 14.56 seconds"},
                   {1.016f, 0.0f, "Level won after 1.01 seconds"},
                   {59.999f, 0.0f, "Level won after 59.99 seconds"},
                   {75.25f, 0.0f, "Level won after 75.25 seconds"},
                   {20.0f, 8.127f, "Level won after 8.12 seconds"}};
    for (const auto& c : axCases)
    {
        EnterLevel("envs\\empty.vela");
        Dosk_Settings::GetPlayerProfile(0)->SetLevelActualTime(c.fStored);
        Dosk_Game_Core::SetLevelTimer(c.fTimer);
        Dosk_Game_Core::RequestWin();
        Frame(0.0f);
        EXPECT_TRUE(Said(c.pszLine)) << c.pszLine;
    }
    EnterLevel("envs\\empty.vela");
    Dosk_Game_Core::SetLevelTimer(14.566f);
    Dosk_Game_Core::RequestFail();
    Frame(0.0f);
    EXPECT_TRUE(Said("Level failed after 14.56 seconds"));
}

TEST_F(FrameUpdate, DeathsFailTheLevelOnlyInGameType3)
{
    Dosk_Game_Core::IncrementDeaths();
    EXPECT_FALSE(Dosk_Game_Core::s_bRequestFail);
    Dosk_Settings::s_eGameType = 3;
    Dosk_Game_Core::IncrementDeaths();
    EXPECT_TRUE(Dosk_Game_Core::s_bRequestFail);
    EXPECT_EQ(Dosk_Game_Core::s_uNumDeaths, 2u);
}

TEST_F(FrameUpdate, PauseStopsGameTimeAndLeavesASlowMotionScaleAlone)
{
    Dosk_Game_Core::RequestPause(1);
    EXPECT_EQ(Dosk_Game_Core::s_uDevPausePlayerIdx, 1u);
    Frame(0.0f);
    EXPECT_EQ(Orvan_Timers::GetGameTimeScale(), 0.0f);
    EXPECT_FALSE(Dosk_Game_Core::s_bRequestPause) << "no pause menu holds it";
    Frame(0.0f);
    EXPECT_EQ(Orvan_Timers::GetGameTimeScale(), 1.0f);

    Orvan_Timers::SetGameTimeScale(0.5f);
    Frame(0.1f);
    EXPECT_EQ(Orvan_Timers::GetGameTimeScale(), 0.5f);
    EXPECT_NEAR(Dosk_Game_Core::GetLevelTimer(), 0.1f, 1e-6f);
}

TEST_F(FrameUpdate, APlayerChangeThatCannotHappenIsDiscarded)
{
    struct Case
    {
        u32 uLocalPlayers;
        u32 uGameType;
        bool bDropIn;
    };
    // Drop-out: one player, or a mini-game; drop-in: two players, or no buddy to take.
    const Case axCases[] = {{1, 0, false}, {2, 6, false}, {2, 0, true}, {1, 0, true}};
    for (const Case& c : axCases)
    {
        Dosk_Settings::SetNumberOfLocalPlayers(c.uLocalPlayers);
        Dosk_Settings::s_eGameType = c.uGameType;
        c.bDropIn ? Dosk_Game_Core::RequestDropIn() : Dosk_Game_Core::RequestDropOut();
        Frame(0.0f);
        EXPECT_EQ(Dosk_Game_Core::g_ePendingPlayerChange, 0u);
        EXPECT_EQ(Dosk_Settings::s_uNumberOfLocalPlayers, c.uLocalPlayers);
        EXPECT_EQ(Dosk_Player::s_xList.FindLive(1001), nullptr);
    }
}

TEST_F(FrameUpdate, AMiniGameLoadsItsCheckpointAtOnce)
{
    Dosk_Settings::s_eGameType = 6;
    Dosk_Game_Core::RequestCheckpointLoad();
    Frame(0.0f);
    EXPECT_TRUE(TookStep("Dosk_LoadAndSave::DoLoad"));
    EXPECT_FALSE(Dosk_Game_Core::IsCheckpointLoadRequested());
    EXPECT_TRUE(Dosk_Game_Core::IsFadeAvailable());

    Dosk_Game_Core::RequestCheckpointSave();
    Frame(0.0f);
    EXPECT_TRUE(TookStep("Dosk_LoadAndSave::DoSave"));
    EXPECT_FALSE(Dosk_Game_Core::IsCheckpointSaveRequested());
}
