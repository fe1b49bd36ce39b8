#pragma once
// One level's life: its start (the level file read on the loading thread
// behind a load page), its frames with the requests other parts raise, and
// its end; the game core's checkpoint block.
#include "engine/core/Orvan_Types.h"

class Orvan_ProtoSaveBlock;

class Dosk_Game_Core
{
public:
    // Builds the level named in the settings; returns once it is ready to run.
    static void Initialise();
    // One frame of the level.
    static void Update();
    // Draws one frame.
    static void Render();
    // A whole frame of one colour through the overlay quad (the black frames
    // around a load, the blank frames of start-up).
    static void RenderScreenFrame(u32 uColour, int iTranslucencyMode);
    // Takes the level down.
    static void Shutdown();
    // Stops the loading thread at program end and waits for it.
    static void ShutdownLoadingThread();

    static bool IsInitialising();
    // The last level read could not be loaded (it started with what loaded).
    static bool LevelLoadFailed();
    static bool IsLoadingCheckpointData();
    static void SetLoadingCheckpointData(bool bLoading);

    // The checkpoint block: the engine's state, written or restored.
    static bool SaveToBlock(Orvan_ProtoSaveBlock* pxBlock);
    // Refuses a block under 25 bytes, changing nothing.
    static bool LoadFromBlock(const Orvan_ProtoSaveBlock* pxBlock);

    // Requests, acted on at fixed points of the next frame.
    static void RequestWin() { s_bRequestWin = true; }
    static void RequestFail() { s_bRequestFail = true; }
    static void RequestCheckpointSave() { s_bRequestCheckpointSave = true; }
    static bool RequestCheckpointLoad();
    static void RequestDeathFail();
    static void RequestDropIn() { g_ePendingPlayerChange = PLAYER_CHANGE_DROP_IN; }
    static void RequestDropOut() { g_ePendingPlayerChange = PLAYER_CHANGE_DROP_OUT; }
    static void RequestPause(unsigned int uLocalPlayer);
    static void RequestObjectives(unsigned int uLocalPlayer);

    static bool IsCheckpointSaveRequested() { return s_bRequestCheckpointSave; }
    static bool IsCheckpointLoadRequested() { return s_bRequestCheckpointLoad; }
    static bool IsDeathFailRequested() { return s_bRequestDeathFail; }
    static bool IsPaused();
    static f32 GetLevelTimer() { return s_fLevelTimer; }
    static void SetLevelTimer(f32 fSeconds) { s_fLevelTimer = fSeconds; }
    static void UpdateLevelTimer();
    // In game type 3 a death fails the level.
    static void IncrementDeaths();
    static bool IsForcingEnableControls() { return g_bForceEnableControls; }
    static void ResetForceEnableControls() { g_bForceEnableControls = false; }
    static bool CanPlayer2DropIn();
    static bool CanPlayer2DropOut();

    // Camera fades of the two views: a fade-out darkens to 1, a fade-in
    // clears to 0, over the fade time. Fade-outs start only while fades are
    // available; fade-ins always do.
    struct Fade
    {
        bool bFadingOut;
        f32 fLevel;
        f32 fTime;
    };
    static constexpr int NUM_FADES = 2;
    // Unavailable fades turn every fade into an instant fade-in.
    static void SetFadeAvailable(bool bAvailable);
    static bool IsFadeAvailable() { return s_bFadeAvailable; }
    static void FadeOut(unsigned int uCamera, f32 fTime);
    static void FadeIn(unsigned int uCamera, f32 fTime);
    static bool FadingOut(unsigned int uCamera);
    static bool FadeFinished(int iCamera);
    // One step of every fade by the seconds given; a time of 0 or less
    // counts as 0.0001 s.
    static void UpdateFades(f32 fSeconds);
    // Draws each view's fade as a black quad over its part of the screen.
    static void RenderFade();
    // The camera index of the game camera of the client player with that
    // GUID; 0 for 999, no such player or no camera.
    static unsigned int GetCameraIDFromGuid(unsigned int uGUID);
    // The engine cameras drawn: 1 for the mini-games, else one per local player.
    static unsigned int GetNumberOfCamerasInPlay();
    static Fade s_axFade[NUM_FADES];
    static bool s_bFadeAvailable;

    enum : u32
    {
        PLAYER_CHANGE_NONE = 0,
        PLAYER_CHANGE_DROP_IN = 1,
        PLAYER_CHANGE_DROP_OUT = 2,
    };

    static bool s_bRequestExit;
    static bool s_bRequestContinue;
    static bool s_bRequestWin;
    static bool s_bRequestFail;
    static bool s_bRequestDeathFail;
    static f32 s_fDeathFailTimer;
    static bool s_bRequestCheckpointSave;
    static bool s_bRequestCheckpointLoad;
    static bool s_bRequestRestart;
    static bool s_bRequestPause;
    static bool s_bRequestInterrupt;
    static bool s_bRequestObjectives;
    static bool s_bIsLevelWon;
    static bool s_bIsLevelFailed;
    static bool s_bRumblesStoppedForCutscene;
    static u32 s_uDevPauseItem;
    static u32 s_uDevPausePlayerIdx;
    static u32 g_ePendingPlayerChange;
    static bool g_bForceEnableControls;
    static bool g_bShowEntityStats;
    // Seconds played and player deaths in the level.
    static f32 s_fLevelTimer;
    static u32 s_uNumDeaths;
    // Told the name of each step of a level start that tests check.
    static void (*s_pfnStepHook)(const char*);
    // Debug.LoadAfterPageFrames: where the load page is drawn, the loading
    // thread begins its reads once the page has drawn that many frames, as
    // behind a slow disc, for tests of what those frames read while the
    // level's files replace it (0: at once).
    static u32 s_uLoadAfterPageFrames;

    // Around a level load: the HOME button menu is forbidden during the load.
    static void Platform_InitialiseBeforeLoad();
    static void Platform_InitialiseAfterLoad();
    // Never runs the load itself: false tells the caller to use its loading
    // thread.
    static bool Platform_DoLoad(void (*pfnLoad)(const void*), const void* pArgument);
    static void Platform_Shutdown();
    // The console's own load page for the first load since start-up.
    static u32 Platform_GetLoadScreenOverrideHash(bool bFirstLoad);
    // Whether the load page is drawn while the level loads. Not on a manual
    // clock (headless runs, tests): there the frame count must not depend on
    // how long a load takes.
    static bool Platform_ShowLoadPageFrames();
    static const char* Platform_GetLoadScreenOverrideFile(bool bFirstLoad);
    // A stop asked for (a signal, the window closed, Quit): a level load
    // gives up its reads between them, asking any thread (asking changes
    // nothing). The main thread that sees it while it waits for the load
    // begins the game's orderly end there (AnswerStopDuringLoad).
    static bool Platform_IsStopRequested();
    // Ends the run as the main menu's Quit does.
    static void Platform_Quit();
    static void Platform_AnswerStopDuringLoad();

    // The first step of a frame's drawing: the engine cameras for a
    // cutscene, or each active player's game camera.
    static void UpdatePlayerCameras();

private:
    static void ProcessPlayerChange();
    static void CreateLocalPlayers();
    // Until the characters exist: a stand-in for the first player when asked.
    static void CreateStandInPlayer();
    static void ResetCameras();
};
