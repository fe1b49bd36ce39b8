/*
 * Runs one level from load to teardown and drives its frames. Initialise puts up a load page while
 * the level's files are read, normally by a second thread, then creates the players, resets the
 * requests and saves or restores a checkpoint. Update is the frame: it turns the static request
 * flags, which menus, console variables and other code set, into actions at fixed points, steps
 * the engine and game systems, and ends in Render. The main and loading threads meet through the
 * atomics below, and the release and acquire pairs on them carry the level name and the loaded
 * data across. Shutdown ends a level but leaves the loading thread waiting for the next one;
 * ShutdownLoadingThread ends the thread as well.
 */
#include "game/core/Dosk_Game_Core.h"

#include "ai/core/Rulk_System.h"
#include "ai/core/Rulk_Project_Sense_Vision.h"
#include "engine/core/Orvan_CommandConsole.h"
#include "engine/core/Orvan_Endian.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/core/Orvan_PrintfToBfr.h"
#include "engine/core/Orvan_StringUtil.h"
#include "engine/core/Orvan_SyncEvent.h"
#include "engine/core/Orvan_Thread_System.h"
#include "engine/core/Orvan_Timers.h"
#include "engine/core/Orvan_Vector.h"
#include "engine/core/Orvan_Viewport.h"
#include "engine/cutscene/Orvan_Cutscene_System.h"
#include "engine/cutscene/Orvan_Dialogue_System.h"
#include "engine/effects/Orvan_Decal_System.h"
#include "engine/effects/Orvan_Environment_System.h"
#include "engine/effects/Orvan_Skybox.h"
#include "engine/effects/Orvan_SpecialFX_System.h"
#include "engine/entity/Orvan_Entity_System.h"
#include "engine/entity/Orvan_Message.h"
#include "engine/entity/Orvan_Network.h"
#include "engine/files/Orvan_ChunkLoading_System.h"
#include "engine/files/Orvan_FileProblem.h"
#include "engine/files/Orvan_LoadAndSave.h"
#include "engine/files/Orvan_LocalisedText.h"
#include "engine/files/Orvan_Module_System.h"
#include "engine/files/Orvan_SaveBlock.h"
#include "engine/gui/Orvan_GUIMenu_System.h"
#include "engine/input/Orvan_ControlManager.h"
#include "engine/input/Orvan_Input.h"
#include "engine/input/Orvan_Rumble_System.h"
#include "engine/physics/Orvan_Physics_System.h"
#include "engine/render/Orvan_Camera.h"
#include "engine/render/Orvan_Render.h"
#include "engine/render/Orvan_Texture_Management.h"
#include "engine/sound/Orvan_Sound_Event_System.h"
#include "engine/sound/Orvan_Sound_System.h"
#include "game/actors/Dosk_ClientEntity_Actor.h"
#include "game/actors/Dosk_ClientEntity_Player.h"
#include "game/actors/Dosk_ClientEntity_StandInPlayer.h"
#include "game/actors/Dosk_Player.h"
#include "game/actors/Dosk_ServerEntity_Actor.h"
#include "game/actors/Dosk_ServerEntity_Player.h"
#include "game/characters/Dosk_ClientEntity_Dorb.h"
#include "game/characters/Dosk_ClientEntity_HandOfOshan.h"
#include "game/characters/Dosk_ClientEntity_Pimm.h"
#include "game/characters/Dosk_ClientEntity_Trune.h"
#include "game/characters/Dosk_Dorb_Dorbball.h"
#include "game/characters/Dosk_ServerEntity_Dorb.h"
#include "game/characters/Dosk_ServerEntity_Trune.h"
#include "game/core/Dosk_AI_World.h"
#include "game/core/Dosk_CameraMode_Default.h"
#include "game/core/Dosk_CameraOutput.h"
#include "game/core/Dosk_Core.h"
#include "game/core/Dosk_Dialogue_Manager.h"
#include "game/core/Dosk_GameCamera.h"
#include "game/core/Dosk_Material_Sound_System.h"
#include "game/core/Dosk_Rumble_System.h"
#include "game/core/Dosk_Settings.h"
#include "game/render/Dosk_SortedRender.h"
#include "game/render/Dosk_SpecialFX.h"
#include "game/frontend/Dosk_HUD.h"
#include "game/frontend/Dosk_HUD_System.h"
#include "game/frontend/Dosk_LoadAndSave.h"
#include "game/frontend/Dosk_Menus.h"
#include "game/frontend/Dosk_Player_HUD.h"
#include "game/frontend/Dosk_PlayerProfileLoadAndSave.h"
#include "game/frontend/Dosk_Score_System.h"
#include "game/frontend/Dosk_SpecialCharSystem.h"
#include "game/npc/Dosk_ServerActor_NPC.h"
#include "game/objects/Dosk_ServerEntity_InteractionTrigger.h"
#include "game/objects/Dosk_ServerEntity_PhysicalObject.h"
#include "game/objects/Dosk_ServerEntity_PhysicsObject.h"
#include "game/objects/Dosk_ServerEntity_PickupObject.h"
#include "game/objects/Dosk_ServerEntity_Projectile.h"
#include "game/objects/Dosk_ServerEntity_StartPoint.h"

#include <atomic>
#include <cmath>
#include <cstring>

// Objects in one source file are constructed in the order they are defined, so this must stay
// ahead of any later one that needs it at start-up.
static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

// Win, fail, restart and checkpoint requests are just recorded here; Update acts on them at its
// own point in the frame and then clears them, so the caller's stack never holds a level load.
bool Dosk_Game_Core::s_bRequestExit = false;
bool Dosk_Game_Core::s_bRequestContinue = false;
bool Dosk_Game_Core::s_bRequestWin = false;
bool Dosk_Game_Core::s_bRequestFail = false;
bool Dosk_Game_Core::s_bRequestDeathFail = false;
// Game time gathered since RequestDeathFail; Update compares it with DEATH_FAIL_DELAY.
f32 Dosk_Game_Core::s_fDeathFailTimer = 0.0f;
bool Dosk_Game_Core::s_bRequestCheckpointSave = false;
bool Dosk_Game_Core::s_bRequestCheckpointLoad = false;
bool Dosk_Game_Core::s_bRequestRestart = false;
bool Dosk_Game_Core::s_bRequestPause = false;
bool Dosk_Game_Core::s_bRequestInterrupt = false;
bool Dosk_Game_Core::s_bRequestObjectives = false;
// Latches for the level's end. While either is set, Update drops further win and fail requests, so
// the end sound and the episode page come once. Initialise and LoadFromBlock clear both.
bool Dosk_Game_Core::s_bIsLevelWon = false;
bool Dosk_Game_Core::s_bIsLevelFailed = false;
// Makes the rumble stop happen once per cutscene instead of on every frame of it.
bool Dosk_Game_Core::s_bRumblesStoppedForCutscene = false;
u32 Dosk_Game_Core::s_uDevPauseItem = 0;
u32 Dosk_Game_Core::s_uDevPausePlayerIdx = 0;
// One slot, not a queue: a second change asked for before the next Update replaces the first.
u32 Dosk_Game_Core::g_ePendingPlayerChange = 0;
bool Dosk_Game_Core::g_bForceEnableControls = false;
bool Dosk_Game_Core::g_bShowEntityStats = false;
// May be null, in which case the step names go nowhere.
void (*Dosk_Game_Core::s_pfnStepHook)(const char*) = nullptr;
// Zero means the loading thread starts reading at once.
u32 Dosk_Game_Core::s_uLoadAfterPageFrames = 0;
f32 Dosk_Game_Core::s_fLevelTimer = 0.0f;
u32 Dosk_Game_Core::s_uNumDeaths = 0;
Dosk_Game_Core::Fade Dosk_Game_Core::s_axFade[NUM_FADES] = {{false, 0.0f, 1.0f}, {false, 0.0f, 1.0f}};
bool Dosk_Game_Core::s_bFadeAvailable = true;

namespace
{
// The frames around a load are opaque black.
constexpr u32 BLACK = 0xFF000000;
constexpr int TRANSLUCENCY_OPAQUE = 0;
constexpr u32 PAGE_LOAD_DL = 0x8430C278;
constexpr u32 PAGE_LOAD_PW = 0x8430C07A;
constexpr u32 PAGE_LOAD = 0x63604E3A;
constexpr u32 PAGE_BACK_TO_CHECKPOINT = 0x433AB237;
constexpr u32 PAGE_BLOCKS_PAUSE = 0xDE1052E6;
constexpr u32 PAGE_SKIPS_PAUSE_SEQUENCE = 0xD95F2EFD;
constexpr u32 SOUND_LEVEL_END = 0xF2FD8270;
// CreateLocalPlayers numbers players as this plus their index, so the second player's value must
// stay exactly one higher.
constexpr u32 FIRST_LOCAL_PLAYER = 1000;
constexpr u32 SECOND_LOCAL_PLAYER = 1001;
// Stands in the controller's place when no human holds a character; GetCameraIDFromGuid answers
// camera 0 for it.
constexpr u32 AI_CONTROL = 999;
constexpr u32 CHARACTER_WIBB = 6;
constexpr int MAPPING_SKIP_CUTSCENE = 22;
constexpr u16 MSG_PLAYER_DISCONNECTED = 0x61;
// LoadFromBlock turns down a block with less than this in use before it tears anything down.
constexpr u32 MIN_CHECKPOINT_BLOCK = 25;
constexpr f32 DEATH_FAIL_DELAY = 1.0f;

// True from the first line of Initialise until the checkpoint has been restored, so code called in
// between can tell a level start from normal play.
bool g_bIsInitialising = false;
// Chooses the platform's own load page for the first load; ShutdownLoadingThread sets it again for
// a later start in the same process.
bool g_bFirstLoad = true;
// Raised around the direct checkpoint loads in Update, and dropped again before the frame goes on.
bool g_bIsLoadingCheckpointData = false;

// Shared with the loading thread.
std::atomic<bool> g_bLoadFinished{false};
// Doubles as the order to quit: the thread tests it after each wake-up and after each load, and
// returns once it is false.
std::atomic<bool> g_bLoadingThreadRunning{false};
// Null while there is no loading thread; the main thread creates and deletes the event.
std::atomic<Orvan_SyncEvent*> g_pxLoadingEvent{nullptr};
// Points at g_acLevelToLoad during a load and is null outside one.
std::atomic<const char*> g_szLevelToLoad{nullptr};
// Written by whichever thread ran LoadLevelFiles, and read by the main thread once g_bLoadFinished
// is seen.
std::atomic<bool> g_bLevelLoadFailed{false};
// The loading thread's own copy of the level name, so that nothing the main
// thread does while the load page runs can change the name under it.
char g_acLevelToLoad[Dosk_Settings::LEVEL_NAME_SIZE];
// Load page frames drawn since the level was handed to the loading thread.
std::atomic<u32> g_uLoadPageFrames{0};
// The last level that loaded whole and how it was played, for the way back
// from one that cannot be loaded; whether the level loading is that way.
char g_acLevelBefore[Dosk_Settings::LEVEL_NAME_SIZE] = "";
u32 g_uGameTypeBefore = 0;
bool g_bBeforeWasFrontEnd = false;
// Set before a way back is tried and cleared by the next level that loads whole, so that two
// levels that both fail cannot send the player to and fro between them.
bool g_bGoingBack = false;

void Step(const char* szStep)
{
    if (Dosk_Game_Core::s_pfnStepHook)
        Dosk_Game_Core::s_pfnStepHook(szStep);
}

// How long the level took, in the figure the episode page shows.
void PrintLevelTime(const char* pszOutcome, f32 fSeconds)
{
    const Dosk_Menus::ShownTime x = Dosk_Menus::GetShownTime(fSeconds, false);
    // Minutes are folded into the seconds and the hundredths padded to two digits: 2 minutes, 5
    // seconds and 7 hundredths print as 125.07.
    Orvan_CommandConsole::Printf("Level %s after %d.%02d seconds", pszOutcome, 60 * x.iMinutes + x.iSeconds,
                                 x.iHundredths);
}

// The level's files: everything the loading thread reads for one level.
void LoadLevelFiles()
{
    Step("LoadLevelFiles");
    Orvan_ChunkLoading_System::LoadOrvanFile("graphics\\buttons.orvBE", nullptr);
    Dosk_SpecialCharSystem::SetupTileHandles();
    // The acquire pairs with the release store in Initialise, so the copied name is complete when
    // this thread reads it.
    const char* pszLevel = g_szLevelToLoad.load(std::memory_order_acquire);
    // A missing or broken file keeps what loaded; the level still starts.
    bool bLoaded = true;
    // Stays true when there is no level name at all: nothing was tried, so nothing failed.
    if (pszLevel)
    {
        // Its problems are said as the level's, in the one line that names it.
        const Orvan_FileProblem::NamedAs xLevel(pszLevel, "Level");
        bLoaded = Orvan_ChunkLoading_System::LoadOrvanFile(pszLevel, nullptr);
        // Named already when it could not be opened or its bytes are bad.
        if (!bLoaded)
        {
            // Uses the recorded problem when it has text, and the general reason when that text is
            // empty.
            Orvan_FileProblem::ReportUnopened(pszLevel, *Orvan_FileProblem::Get() ? Orvan_FileProblem::Get()
                                                                                  : "its chunks could not be read");
            // The menus' words (the box that says so among them) come with
            // the level's text file: read it all the same, when it is there.
            char acTexts[Dosk_Settings::LEVEL_NAME_SIZE + 8];
            // The comparison keeps the level file, which has just failed, from being read a second
            // time when the language name comes out the same as the level's.
            if (Orvan_LocalisedText::MakeLanguageFilename(pszLevel, acTexts, sizeof(acTexts), false) &&
                std::strcmp(acTexts, pszLevel) != 0)
                Orvan_ChunkLoading_System::LoadOrvanFileIfPresent(acTexts);
        }
    }
    // A failed level does not end the function. The HUD and menu files below are read either way,
    // because Initialise still starts the HUD and menus and has to show a message.
    g_bLevelLoadFailed.store(!bLoaded, std::memory_order_release);
    Dosk_HUD_System::Initialise();
    Dosk_HUD_System::BeginLevel();
    Dosk_Menus::LoadBackgroundLayouts();
    Dosk_Menus::LoadPageNotLoadedBox();
    Dosk_Menus::LoadPauseMenu();
    Dosk_Menus::LoadEpisodeCompleteMenus();
    if (Dosk_Settings::IsVelaMoment())
        Dosk_Menus::LoadVelaMomentMenus();

    // A lower-case copy makes the search for "frontend" ignore case without touching the shared
    // name. A null level becomes an empty string, which does not match.
    char szLower[255];
    Orvan_PrintfToBfr(szLower, "%s", sizeof(szLower), true, pszLevel ? pszLevel : "");
    Orvan_StringUtil::MakeLowercase(szLower);
    if (std::strstr(szLower, "frontend") || Dosk_Menus::IsFinalEpisodeLevel(pszLevel))
        Dosk_Menus::LoadCreditsMenus();
    Dosk_Menus::Platform_LoadMenusOnLevelLoad();
}

// Holds the loading thread back until the load page has drawn the frames
// Debug.LoadAfterPageFrames asks for, or a stop is asked for.
void WaitForLoadPageFrames()
{
    // The setting is a plain variable that another thread may change, hence the atomic_ref. Where
    // the platform draws no load page frames the wait is skipped, since the frame counter would
    // never move.
    const u32 uFrames = std::atomic_ref<u32>(Dosk_Game_Core::s_uLoadAfterPageFrames).load();
    if (uFrames == 0 || !Dosk_Game_Core::Platform_ShowLoadPageFrames())
        return;
    // With a setting of 3 this yields until the main thread has counted three finished frames. The
    // stop test lets a quit through even if no more frames come.
    while (g_uLoadPageFrames.load(std::memory_order_acquire) < uFrames && !Dosk_Game_Core::Platform_IsStopRequested())
        Orvan_Thread_System::Platform_YieldCurrentThread();
}

// Serves one level per signal and then waits again, so the same thread is used for later levels.
// It returns when there is no event or when the running flag has been dropped.
void ThreadFunc(const void*)
{
    for (;;)
    {
        Orvan_SyncEvent* pxEvent = g_pxLoadingEvent.load(std::memory_order_acquire);
        if (!pxEvent)
            return;
        pxEvent->Platform_WaitForSignal();
        // Shutdown wakes the thread with the same signal a load uses, so the flag must be read
        // after the wait to tell the two apart.
        if (!g_bLoadingThreadRunning.load(std::memory_order_acquire))
            return;
        // Cleared before the load, not after: once g_bLoadFinished is set the main thread may
        // signal the next level, and a late clear would wipe that signal out.
        pxEvent->Platform_ClearSignal();
        WaitForLoadPageFrames();
        LoadLevelFiles();
        // Must be the last step of the load. The release makes everything loaded visible to the
        // main thread, which carries on as soon as it reads true.
        g_bLoadFinished.store(true, std::memory_order_release);
        if (!g_bLoadingThreadRunning.load(std::memory_order_acquire))
            return;
    }
}

// Hands the level to the loading thread (made on first use) and keeps the
// load page alive until it is loaded.
void LoadOnLoadingThread()
{
    if (!g_bLoadingThreadRunning.load(std::memory_order_acquire))
    {
        Orvan_SyncEvent* pxEvent = new Orvan_SyncEvent;
        // The event and the running flag go out before the thread is made, because the thread
        // reads both straight away and would return on a null event or a false flag.
        g_pxLoadingEvent.store(pxEvent, std::memory_order_release);
        g_bLoadingThreadRunning.store(true, std::memory_order_release);
        if (!Orvan_Thread_System::Platform_CreateThread("loading thread", ThreadFunc, nullptr))
        {
            // Without the thread the level loads here, behind a still page.
            Orvan_CommandConsole::Printf("The loading thread could not be started; loading on the main thread");
            // Undone in full, so the next level tries again to make the thread and
            // ShutdownLoadingThread finds nothing to join.
            g_bLoadingThreadRunning.store(false, std::memory_order_release);
            g_pxLoadingEvent.store(nullptr, std::memory_order_release);
            delete pxEvent;
            LoadLevelFiles();
            g_bLoadFinished.store(true, std::memory_order_release);
            return;
        }
    }
    // Reset before the signal. Otherwise the thread could see the last level's count and skip its
    // wait for the page.
    g_uLoadPageFrames.store(0, std::memory_order_release);
    g_pxLoadingEvent.load(std::memory_order_acquire)->Platform_SetSignal();
    while (!g_bLoadFinished.load(std::memory_order_acquire))
    {
        // The load gives up its reads on a stop; this thread waits for that
        // and ends the game after.
        Dosk_Game_Core::Platform_AnswerStopDuringLoad();
        if (!Dosk_Game_Core::Platform_ShowLoadPageFrames())
        {
            // Nothing to draw here, but the loop must go on, as the stop request above is answered
            // on this thread.
            Orvan_Thread_System::Platform_YieldCurrentThread();
            continue;
        }
        // Menus, input, timers and rendering of the page are all that runs here. Entities are left
        // alone, as the other thread may still be building them.
        Orvan_GUIMenu_System::Update();
        Orvan_Input::Update();
        Orvan_Timers::HandlePrimaryTimer();
        Orvan_Render::BeginFrame();
        Orvan_GUIMenu_System::Render();
        Orvan_Render::EndFrame();
        // Counted after EndFrame, so WaitForLoadPageFrames counts finished frames and not started
        // ones.
        g_uLoadPageFrames.fetch_add(1, std::memory_order_acq_rel);
        Orvan_Thread_System::Platform_YieldCurrentThread();
    }
}

// Once the player has read that the level could not be loaded: back to
// the level before from its last checkpoint (as the way out of a Vela
// moment goes back) when that was a level of the game, other than this
// one, and this load was not itself a way back; else to the main menu; and
// when the front end itself cannot be loaded (the front end's level drives
// its pages), the game ends as the main menu's Quit ends it.
void GoBackFromLevelNotLoaded()
{
    // Another change asked for meanwhile (a quit) goes first.
    if (Dosk_Core::s_ePendingGameState != Dosk_Core::s_eGameState)
        return;
    // If level A loaded and level B then fails, the player returns to A. If A now fails too,
    // g_bGoingBack is already set and the main menu is next. Game types 5 to 8 are not returned
    // to, and names are compared without case, so another spelling of the same level does not
    // count as a different one.
    const bool bLevelBefore = !g_bGoingBack && g_acLevelBefore[0] != '\0' && !g_bBeforeWasFrontEnd &&
                              !(g_uGameTypeBefore >= 5 && g_uGameTypeBefore <= 8) &&
                              Orvan_StringUtil::CompareNoCase(g_acLevelBefore, Dosk_Settings::s_acLevelName) != 0;
    // The next load is a way back: should it fail too, the next way on.
    g_bGoingBack = true;
    if (!bLevelBefore)
    {
        if (!Dosk_Settings::IsFrontEnd())
            Dosk_Menus::ExitToFrontEnd();
        else
            Dosk_Game_Core::Platform_Quit();
        return;
    }
    // The game type, level name and checkpoint flag must all be in place before the reload is
    // requested at the end.
    Dosk_Settings::s_eGameType = g_uGameTypeBefore;
    Dosk_Settings::SetPendingLevelName("");
    Dosk_Settings::s_xTransitionData.Clear();
    Dosk_Settings::SetLevelName(g_acLevelBefore);
    // Without a mid-level save the flag stays false and the level starts from its beginning.
    Dosk_LoadAndSave::s_bIsLoadingSavedCheckpoint = Dosk_LoadAndSave::s_bHasMidLevelSave;
    Dosk_Core::RequestState(DOSK_GAMESTATE_RELOAD);
}

// Accepts null, so callers can pass the result of a search straight in.
void HandToAI(Dosk_ServerEntity_Player* pxPlayer)
{
    if (pxPlayer)
        pxPlayer->SetUnderHumanControl(AI_CONTROL, nullptr, false);
}
} // namespace

// Draws a complete frame of one colour, from BeginFrame to EndFrame, so call it between frames and
// not inside one.
void Dosk_Game_Core::RenderScreenFrame(u32 uColour, int iTranslucencyMode)
{
    Orvan_Render::BeginFrame();
    Orvan_Render::Overlay.SetColour(uColour);
    Orvan_Render::Overlay.SetTexture(-1);
    Orvan_Render::Overlay.SetTranslucencyMode(iTranslucencyMode);
    Orvan_Render::Overlay.SetRectXY(0.0f, 0.0f, static_cast<float>(Orvan_Viewport::Width),
                                    static_cast<float>(Orvan_Viewport::Height));
    Orvan_Render::Overlay.Render(true);
    Orvan_Render::Platform_FlushDisplay();
    Orvan_Render::EndFrame();
}

bool Dosk_Game_Core::IsInitialising() { return g_bIsInitialising; }
bool Dosk_Game_Core::LevelLoadFailed() { return g_bLevelLoadFailed.load(std::memory_order_acquire); }
bool Dosk_Game_Core::IsLoadingCheckpointData() { return g_bIsLoadingCheckpointData; }
void Dosk_Game_Core::SetLoadingCheckpointData(bool bLoading) { g_bIsLoadingCheckpointData = bLoading; }

void Dosk_Game_Core::ResetCameras()
{
    // The camera setters work on the selected camera, so each one is selected in turn.
    for (int i = 0; i < Orvan_Camera::GetNumberOfCameras(); ++i)
    {
        Orvan_Camera::SetCameraIndex(i);
        Orvan_Camera::SetToDefaults();
        Orvan_Camera::SetOrientation(Orvan_Euler_3(0.0f, 0.0f, 0.0f));
        Orvan_Camera::SetPosition(Orvan_Vector_3(0.0f, 0.0f, 0.0f));
    }
    // The selection is shared state; leaving it on the last camera would send later calls to the
    // wrong one.
    Orvan_Camera::SetCameraIndex(0);
}

void Dosk_Game_Core::CreateLocalPlayers()
{
    for (u32 i = 0; i < Dosk_Settings::s_uNumberOfLocalPlayers; ++i)
    {
        // No pointer is kept here: Shutdown and LoadFromBlock free the players through
        // Dosk_Player::DeleteAll. Index 0 gets 1000 and index 1 gets 1001.
        Dosk_Player* pxPlayer = new Dosk_Player(FIRST_LOCAL_PLAYER + i);
        pxPlayer->SetLocalPlayerIndex(i);
        pxPlayer->SendPlayerConnectedMsg();
    }
    // With a single local player nobody answers to the second player's number, so a character
    // still marked with it would stand without a controller.
    if (Dosk_Settings::s_uNumberOfLocalPlayers == 1)
        HandToAI(Dosk_ServerEntity_Player::FindPlayerControlledBy(SECOND_LOCAL_PLAYER));
}

void Dosk_Game_Core::CreateStandInPlayer()
{
    // The origin with heading zero serves when there is no environment or it has no start
    // positions; otherwise the first start position is used.
    Orvan_Vector_3 xStart(0.0f, 0.0f, 0.0f);
    f32 fHeading = 0.0f;
    const Orvan_Environment* pxEnvironment = Orvan_Environment_System::s_pxCurrentEnvironment;
    if (pxEnvironment && pxEnvironment->m_iStartPositionCount > 0 && pxEnvironment->m_pxStartPositions)
    {
        xStart = pxEnvironment->m_pxStartPositions[0].m_xPosition;
        fHeading = pxEnvironment->m_pxStartPositions[0].m_xOrientation.Heading();
    }
    Dosk_ClientEntity_StandInPlayer::CreateIfWanted(xStart, fHeading);
}

// The order matters: leftovers of the last level are reset, the load page goes up, the files are
// read, and then the players are made from what was loaded. Console variables, the save or
// checkpoint and the menus come after that. It blocks until the load has ended, whether it worked
// or not.
void Dosk_Game_Core::Initialise()
{
    g_bIsInitialising = true;
    Dosk_AI_World::InstallForLevel();
    Orvan_Rumble_System::Initialise();
    Dosk_Rumble_System::Initialise();
    s_bFadeAvailable = true;
    ResetCameras();
    Dosk_CameraMode_Default::OnLevelReset();
    Dosk_Dialogue_Manager::ResetForNewLevel();
    Platform_InitialiseBeforeLoad();
    Dosk_Menus::SafeResetGameMenuVars();
    Dosk_HUD::StopHUD();

    const char* pszPage = nullptr;
    u32 uPage = 0;
    bool bShowPage = true;
    // Game types 5 and 7 have load pages of their own, even on the first load. After them the
    // first load takes the platform's page, and the rest use the common one.
    if (Dosk_Settings::s_eGameType == 5)
    {
        pszPage = "GUIMenu\\LoadPage_DL.guiBE";
        uPage = PAGE_LOAD_DL;
    }
    else if (Dosk_Settings::s_eGameType == 7)
    {
        pszPage = "GUIMenu\\LoadPage_PW.guiBE";
        uPage = PAGE_LOAD_PW;
    }
    else if (g_bFirstLoad)
    {
        pszPage = Platform_GetLoadScreenOverrideFile(true);
        uPage = Platform_GetLoadScreenOverrideHash(true);
        // A zero hash means the platform wants no page, so the black frames before it are skipped
        // too.
        bShowPage = uPage != 0;
    }
    else
    {
        pszPage = "GUIMenu\\loadpage.guiBE";
        uPage = PAGE_LOAD;
    }
    if (bShowPage)
    {
        Step("BlackFrames");
        RenderScreenFrame(BLACK, TRANSLUCENCY_OPAQUE);
        RenderScreenFrame(BLACK, TRANSLUCENCY_OPAQUE);
        Step(pszPage);
        // The page's file has to be read before the page can be opened by its hash.
        if (pszPage)
            Orvan_ChunkLoading_System::LoadOrvanFile(pszPage, nullptr);
        Orvan_GUIMenu_System::OpenMenuPage(uPage, false, false);
    }

    // Cleared before the level is handed over; the true left by the last load would end the wait
    // at once.
    g_bLoadFinished.store(false, std::memory_order_release);
    std::memcpy(g_acLevelToLoad, Dosk_Settings::s_acLevelName, sizeof(g_acLevelToLoad));
    // Published after the copy is complete. The release store is what lets the loading thread see
    // the finished bytes.
    g_szLevelToLoad.store(g_acLevelToLoad, std::memory_order_release);
    // A stop asked for during the load is answered between its reads, not
    // after the last of them.
    Orvan_ChunkLoading_System::s_pfnGiveUp.store(&Platform_IsStopRequested);
    // The platform may do the whole load itself and answer true; otherwise the shared loading
    // thread does it.
    if (!Platform_DoLoad(ThreadFunc, g_acLevelToLoad))
        LoadOnLoadingThread();
    g_szLevelToLoad.store(nullptr, std::memory_order_release);

    Orvan_GUIMenu_System::CloseMenuPage(uPage);
    Orvan_GUIMenu_System::DestroyMenuPage(uPage, false);
    RenderScreenFrame(BLACK, TRANSLUCENCY_OPAQUE);
    RenderScreenFrame(BLACK, TRANSLUCENCY_OPAQUE);
    Platform_InitialiseAfterLoad();
    // The textures the level's files only named (menu pictures) are read now,
    // in one batch.
    Orvan_Texture_Management::LoadTextures();
    // Left in place until the texture batch is done, so a stop can cut that short as well. Reads
    // after this point run to their end.
    Orvan_ChunkLoading_System::s_pfnGiveUp.store(nullptr);

    // Characters are made at the start points only where a server message handler is installed,
    // and before the local players announce themselves.
    if (Orvan_Network::s_pfnProject_ServerMessageHandler)
    {
        Step("Dosk_ServerEntity_StartPoint::CreatePlayers");
        Dosk_ServerEntity_StartPoint::CreatePlayers();
    }
    CreateLocalPlayers();
    CreateStandInPlayer();
    // Comes after the players are made, so that this pass covers them along with the loaded
    // entities.
    Orvan_Entity_System::PostLoadInitialise();
    Rulk_System::PostLoadInitialise();

    s_fLevelTimer = 0.0f;
    s_uNumDeaths = 0;
    // Zero means that no time has been recorded yet; the win branch in Update fills it in from the
    // level timer.
    if (Dosk_PlayerProfile* pxProfile = Dosk_Settings::GetPlayerProfile(0))
        pxProfile->SetLevelActualTime(0.0f);
    Dosk_Settings::s_xTransitionData.LoadData();
    Orvan_Module_System::Initialise();
    Orvan_Network::StartGame();

    // The pending player change survives the level start.
    s_bRequestExit = false;
    s_bRequestContinue = false;
    s_bRequestWin = false;
    s_bRequestFail = false;
    s_bRequestDeathFail = false;
    s_bRequestPause = false;
    s_bRequestInterrupt = false;
    s_bRequestObjectives = false;
    s_bIsLevelWon = false;
    s_bIsLevelFailed = false;
    s_bRumblesStoppedForCutscene = false;
    s_fDeathFailTimer = 0.0f;
    g_bForceEnableControls = false;

    typedef Orvan_CommandConsole OCC;
    // The console writes straight into the flag, so setting the variable has the effect of a
    // request and is handled by the next Update. The variables are removed at a reset, which is
    // why every level start adds them again.
    OCC::AddVar(u"Checkpoint.BackToCheckpoint", &s_bRequestCheckpointLoad, OCC::REMOVE_AT_RESET, 0);
    OCC::AddVar(u"Debug.ShowEntityStats", &g_bShowEntityStats, OCC::REMOVE_AT_RESET, 0);
    // What a checkpoint continued from a save brings back (typed to read them).
    OCC::AddVar(u"Game.LevelTimer", &s_fLevelTimer, 0.0f, 3.40282347e+38f, OCC::REMOVE_AT_RESET, 0);
    OCC::AddVar(u"Game.Deaths", &s_uNumDeaths, 0u, 0xFFFFFFFFu, OCC::REMOVE_AT_RESET, 0);
    // This name and the next drive the same flag, so a change made through one shows through the
    // other.
    OCC::AddVar(u"VelaMoments.ForceEnableControls", &g_bForceEnableControls, OCC::REMOVE_AT_RESET, 0);
    OCC::AddVar(u"ZUD.ForceEnableControls", &g_bForceEnableControls, OCC::REMOVE_AT_RESET, 0);

    Dosk_ClientEntity_Actor::AddConsoleCommands();
    Dosk_ClientEntity_Player::AddConsoleCommands();
    Dosk_ClientEntity_HandOfOshan::AddConsoleCommands();
    Dosk_ServerEntity_PhysicalObject::AddConsoleCommands();
    Dosk_ServerEntity_Dorb::AddConsoleCommands();
    Dosk_ClientEntity_Dorb::AddConsoleCommands();
    Dosk_ClientEntity_Pimm::AddConsoleCommands();
    Dosk_Dorb_Dorbball::AddConsoleCommands();
    Dosk_ServerEntity_Trune::AddConsoleCommands();
    Dosk_ClientEntity_Trune::AddConsoleCommands();
    Dosk_ServerEntity_Player::AddConsoleCommands();
    Dosk_ServerEntity_Actor::AddConsoleCommands();
    Dosk_ServerEntity_PickupObject::AddConsoleCommands();
    Rulk_Project_Sense_Vision::AddConsoleCommands();
    Dosk_ServerActor_NPC::AddConsoleCommands();
    Dosk_ServerEntity_PhysicsObject::AddConsoleCommands();
    Dosk_ServerEntity_Projectile::AddConsoleCommands();

    Dosk_Material_Sound_System::PostLoad_Initialise();
    // A level that could not be loaded neither saves (its empty state would
    // take the place of the last checkpoint) nor takes a checkpoint.
    const bool bLoaded = !LevelLoadFailed();
    if (!Dosk_Settings::IsFrontEnd() && bLoaded)
    {
        Step("Dosk_LoadAndSave::DoSave");
        Dosk_LoadAndSave::DoSave(false, true, false);
    }
    Dosk_HUD::StartHUD();
    Dosk_Menus::Start();
    Dosk_Score_System::Initialise();
    // When the level failed, the flag is dropped instead, so that it does not hang over to the
    // next level that loads.
    if (bLoaded)
        Dosk_LoadAndSave::DoRestoreCheckpoint();
    else
        Dosk_LoadAndSave::s_bIsLoadingSavedCheckpoint = false;

    g_bIsInitialising = false;
    g_bFirstLoad = false;

    if (Dosk_Settings::s_uNumberOfLocalPlayers < 2)
    {
        // With one player, characters that the first player does not own go to the AI, except
        // those of type CHARACTER_WIBB. The list holds client entities, so the server's entity is
        // looked up by the same GUID; if there is none, HandToAI does nothing.
        Dosk_ClientEntity_Player::s_xList.ForEach([](Dosk_ClientEntity_Player* p) {
            if (p->IsDestroyed() || p->GetCharacterType() == CHARACTER_WIBB ||
                p->GetOwnerGuid() == FIRST_LOCAL_PLAYER)
                return;
            HandToAI(Dosk_ServerEntity_Player::s_xList.FindLive(p->GetGUID()));
        });
    }
    // Done late, so a fade begun by the steps above does not carry into play.
    for (Fade& rxFade : s_axFade)
        rxFade = {false, 0.0f, 1.0f};

    if (bLoaded)
    {
        // Remembered only after a whole load, so the way back never leads to a level that has just
        // failed. Clearing g_bGoingBack lets a later failure use this level.
        std::memcpy(g_acLevelBefore, Dosk_Settings::s_acLevelName, sizeof(g_acLevelBefore));
        g_uGameTypeBefore = Dosk_Settings::s_eGameType;
        g_bBeforeWasFrontEnd = Dosk_Settings::IsFrontEnd();
        g_bGoingBack = false;
    }
    else
    {
        // Told on screen, never left in an empty level.
        Dosk_Menus::ShowLevelNotLoaded(Dosk_Settings::s_acLevelName, &GoBackFromLevelNotLoaded);
    }
}

// Ends the level but not the run: the loading thread stays in its wait and serves the next
// Initialise.
void Dosk_Game_Core::Shutdown()
{
    // The level's events go with the level: the table must not keep them.
    Dosk_Material_Sound_System::Reset();
    Dosk_Player::DeleteAll();
    Dosk_Score_System::Shutdown();
    Dosk_Dialogue_Manager::Shutdown();
    Orvan_Rumble_System::s_bPaused = false;
    Orvan_Rumble_System::Shutdown();
    Dosk_HUD::StopHUD();
    Dosk_HUD_System::Shutdown();
    Orvan_GUIMenu_System::DestroyAllMenuPages();
    Dosk_AI_World::Uninstall();
    Platform_Shutdown();
}

// Call it on the main thread with no load under way, since it waits for the thread to end.
void Dosk_Game_Core::ShutdownLoadingThread()
{
    // The loads of this run are over: a later start in the same process
    // makes its first load again, and no failed load of this run stops it.
    g_bFirstLoad = true;
    g_bLevelLoadFailed.store(false, std::memory_order_release);
    g_acLevelBefore[0] = '\0';
    g_bGoingBack = false;
    Orvan_SyncEvent* pxEvent = g_pxLoadingEvent.load(std::memory_order_acquire);
    // No event means that no thread was made or that its creation failed, so there is nothing to
    // join.
    if (!pxEvent)
        return;
    // The thread must be out of its wait before the event goes.
    g_bLoadingThreadRunning.store(false, std::memory_order_release);
    // The flag goes down before the signal. The other way round, the thread could wake, still read
    // true and begin another load.
    pxEvent->Platform_SetSignal();
    Orvan_Thread_System::Platform_JoinThread();
    g_pxLoadingEvent.store(nullptr, std::memory_order_release);
    delete pxEvent;
}

bool Dosk_Game_Core::SaveToBlock(Orvan_ProtoSaveBlock* pxBlock)
{
    if (!pxBlock)
        return false;
    // The block is emptied first, so nothing of an earlier save remains in front of the new one.
    pxBlock->Clear(true);
    return Orvan_LoadAndSave::SaveToBuffer(*pxBlock);
}

bool Dosk_Game_Core::LoadFromBlock(const Orvan_ProtoSaveBlock* pxBlock)
{
    // A null or too short block is turned down before anything is reset, which leaves the running
    // level as it was.
    if (!pxBlock || pxBlock->GetUsed() < MIN_CHECKPOINT_BLOCK)
        return false;
    Orvan_Decal_System::Reset();
    Orvan_Sound_System::PauseAllSystems(true);
    Orvan_Sound_System::UnpauseAllSystems();
    ResetCameras();
    // The local players are deleted before the restore and made afresh after it, so none of the
    // old objects is left beside the restored state.
    Dosk_Player::DeleteAll();
    // The result is kept until the end. The players are made and the post-load steps run even when
    // the restore fails, and the caller learns of it from the return value.
    const bool bLoaded = Orvan_LoadAndSave::LoadFromBuffer(*pxBlock, true);
    CreateLocalPlayers();
    s_bIsLevelWon = false;
    s_bIsLevelFailed = false;
    Orvan_Entity_System::PostLoadInitialise();
    Rulk_System::PostLoadInitialise();
    Orvan_Rumble_System::StopAllRumbling();
    return bLoaded;
}

// Also ends a death delay in progress; if it ran on, Update would ask for the load again on every
// frame after it.
bool Dosk_Game_Core::RequestCheckpointLoad()
{
    s_bRequestCheckpointLoad = true;
    s_bRequestDeathFail = false;
    s_fDeathFailTimer = 0.0f;
    return true;
}

void Dosk_Game_Core::RequestDeathFail()
{
    // A repeated request must not restart the delay, or a run of deaths could put the load off
    // without end.
    if (s_bRequestDeathFail)
        return;
    s_bRequestDeathFail = true;
    s_fDeathFailTimer = 0.0f;
    // A zero-time fade-in clears any fade-out at the next fade step.
    for (Fade& rxFade : s_axFade)
    {
        rxFade.bFadingOut = false;
        rxFade.fTime = 0.0f;
    }
    // Holds new fade-outs back until SetFadeAvailable(true) or the next level start. FadeIn does
    // not test it, so black can still be cleared.
    s_bFadeAvailable = false;
}

void Dosk_Game_Core::RequestPause(unsigned int uLocalPlayer)
{
    // While this page exists no pause is recorded at all.
    if (Orvan_GUIMenu_System::GetMenuPageByID(PAGE_BLOCKS_PAUSE))
        return;
    // Update sees the flag through IsPaused and stops game time on the next frame; it drops the
    // flag once the pause menu is no longer open.
    s_bRequestPause = true;
    s_uDevPauseItem = 0;
    s_uDevPausePlayerIdx = uLocalPlayer;
    if (!Orvan_GUIMenu_System::IsMenuPageHashActive(PAGE_SKIPS_PAUSE_SEQUENCE))
        Dosk_Menus::BeginPauseSequence(uLocalPlayer);
}

void Dosk_Game_Core::RequestObjectives(unsigned int uLocalPlayer)
{
    s_bRequestObjectives = true;
    Dosk_Menus::UpdateVyrMapAvailable();
    Dosk_Menus::OpenObjectivesMenu(uLocalPlayer);
}

// Update sets the game's time scale from this. A pending death fail is deliberately absent: its
// delay is counted in game time and would never run out if it stopped the clock.
bool Dosk_Game_Core::IsPaused()
{
    return Orvan_GUIMenu_System::ShouldPause() || s_bRequestFail || s_bRequestWin || s_bRequestPause ||
           s_bRequestInterrupt || s_bRequestObjectives;
}

void Dosk_Game_Core::UpdateLevelTimer() { s_fLevelTimer += Orvan_Timers::s_fGameTime; }

void Dosk_Game_Core::IncrementDeaths()
{
    ++s_uNumDeaths;
    // In game type 3 the first death already fails the level.
    if (Dosk_Settings::s_eGameType == 3)
        s_bRequestFail = true;
}

// Needs a single local player, no character switch in progress, no death delay, and at least one
// live, active companion that can be switched to.
bool Dosk_Game_Core::CanPlayer2DropIn()
{
    if (Dosk_ServerEntity_Player::s_ePlayerSwitchState != 0 || Dosk_Settings::s_uNumberOfLocalPlayers > 1 ||
        s_bRequestDeathFail)
        return false;
    bool bFound = false;
    Dosk_ServerActor_NPC::s_xBuddies.ForEach([&](Dosk_ServerActor_NPC* p) {
        if (!p->IsDestroyed() && p->IsActive() && p->CanSwitch())
            bFound = true;
    });
    return bFound;
}

// The second player may leave only while a character they own can be switched, and never during a
// Vela moment. ForEach has no early end, so the flag just stays set once one is found.
bool Dosk_Game_Core::CanPlayer2DropOut()
{
    if (Dosk_Settings::IsVelaMoment() || Dosk_Settings::s_uNumberOfLocalPlayers < 2 || s_bRequestDeathFail)
        return false;
    bool bFound = false;
    Dosk_ClientEntity_Player::s_xList.ForEach([&](Dosk_ClientEntity_Player* p) {
        if (!p->IsDestroyed() && p->GetCharacterType() != CHARACTER_WIBB &&
            p->GetOwnerGuid() == SECOND_LOCAL_PLAYER && p->CanSwitch())
            bFound = true;
    });
    return bFound;
}

void Dosk_Game_Core::ProcessPlayerChange()
{
    const u32 eChange = g_ePendingPlayerChange;
    // Taken out of the slot before the checks, so a change that is refused is dropped and not
    // tried again on each frame.
    g_ePendingPlayerChange = PLAYER_CHANGE_NONE;
    if (eChange == PLAYER_CHANGE_DROP_IN)
    {
        // Asked here again, whatever was true when the change was requested, because a death or a
        // character switch may have begun since.
        if (!CanPlayer2DropIn())
            return;
        Dosk_Player* pxPlayer = new Dosk_Player(SECOND_LOCAL_PLAYER);
        pxPlayer->SetLocalPlayerIndex(1);
        pxPlayer->SendPlayerConnectedMsg();
        Dosk_Settings::SetNumberOfLocalPlayers(2);
        Dosk_ServerEntity_InteractionTrigger::Trigger(0);
    }
    else if (eChange == PLAYER_CHANGE_DROP_OUT)
    {
        if (!CanPlayer2DropOut())
            return;
        Dosk_Player* pxPlayer = Dosk_Player::s_xList.FindLive(SECOND_LOCAL_PLAYER);
        if (pxPlayer)
        {
            // Eight bytes: the player's GUID and then the value 1. For the second player the GUID
            // is 1001, or 0x3E9. If no message can be made, the player is still removed below.
            if (Orvan_Message* pxMessage = Orvan_Network::CreateMessage(MSG_PLAYER_DISCONNECTED, 8, 0, nullptr))
            {
                Orvan_BE_WriteU32(pxMessage->GetData(), pxPlayer->GetGUID());
                Orvan_BE_WriteU32(pxMessage->GetData() + 4, 1);
                pxMessage->uDestination = Orvan_Message::TO_SERVER;
                pxMessage->UseGuaranteedDelivery();
                Orvan_Network::Send(pxMessage, true, true);
            }
            // Deleted after the message is filled, since the GUID is read from the player.
            delete pxPlayer;
        }
        Dosk_Settings::SetNumberOfLocalPlayers(1);
        Dosk_ServerEntity_InteractionTrigger::Trigger(1);
    }
}

// Turning fades off also turns running fade-outs round with a time of zero, so the next
// UpdateFades clears the screen.
void Dosk_Game_Core::SetFadeAvailable(bool bAvailable)
{
    if (!bAvailable)
    {
        for (Fade& rxFade : s_axFade)
        {
            rxFade.bFadingOut = false;
            rxFade.fTime = 0.0f;
        }
    }
    s_bFadeAvailable = bAvailable;
}

void Dosk_Game_Core::FadeOut(unsigned int uCamera, f32 fTime)
{
    // Ignored, not remembered, while fades are unavailable. The level itself is not touched, so a
    // fade-out that follows a half-done fade-in goes on from where that stood.
    if (!s_bFadeAvailable || uCamera >= NUM_FADES)
        return;
    s_axFade[uCamera].bFadingOut = true;
    s_axFade[uCamera].fTime = fTime;
}

void Dosk_Game_Core::FadeIn(unsigned int uCamera, f32 fTime)
{
    if (uCamera >= NUM_FADES)
        return;
    s_axFade[uCamera].bFadingOut = false;
    s_axFade[uCamera].fTime = fTime;
}

bool Dosk_Game_Core::FadingOut(unsigned int uCamera) { return uCamera < NUM_FADES && s_axFade[uCamera].bFadingOut; }

bool Dosk_Game_Core::FadeFinished(int iCamera)
{
    // A camera without a fade counts as finished, so code that waits for it is not held up for
    // good.
    if (iCamera < 0 || iCamera >= NUM_FADES)
        return true;
    const Fade& rxFade = s_axFade[iCamera];
    // Finished depends on the direction: fully black for a fade-out, fully clear for a fade-in.
    return rxFade.bFadingOut ? rxFade.fLevel >= 1.0f : rxFade.fLevel <= 0.0f;
}

void Dosk_Game_Core::UpdateFades(f32 fSeconds)
{
    for (Fade& rxFade : s_axFade)
    {
        // The floor avoids a division by zero and makes a zero-time fade complete in one step: a
        // slice of 1/60 gives a step of about 167, which the limits cut to 0 or 1. With a time of
        // 0.5, a slice of 0.1 moves the level by 0.2, and 0.9 ends at 1.0. A slice of zero leaves
        // it where it is.
        const f32 fTime = rxFade.fTime > 0.0001f ? rxFade.fTime : 0.0001f;
        const f32 fStep = fSeconds / fTime;
        if (rxFade.bFadingOut && rxFade.fLevel < 1.0f)
            rxFade.fLevel = rxFade.fLevel + fStep < 1.0f ? rxFade.fLevel + fStep : 1.0f;
        else if (!rxFade.bFadingOut && rxFade.fLevel > 0.0f)
            rxFade.fLevel = rxFade.fLevel - fStep > 0.0f ? rxFade.fLevel - fStep : 0.0f;
    }
}

unsigned int Dosk_Game_Core::GetNumberOfCamerasInPlay()
{
    return Dosk_Settings::IsVelaMoment() ? 1 : Dosk_Settings::s_uNumberOfLocalPlayers;
}

// Camera 0 is the answer for the AI, for an unknown GUID and for a player without a camera, so the
// result does not tell these from a real camera 0.
unsigned int Dosk_Game_Core::GetCameraIDFromGuid(unsigned int uGUID)
{
    if (uGUID == AI_CONTROL)
        return 0;
    const Dosk_ClientEntity_Player* pxPlayer = Dosk_ClientEntity_Player::s_xList.FindLive(uGUID);
    if (!pxPlayer || !pxPlayer->GetGameCamera())
        return 0;
    return pxPlayer->GetGameCamera()->GetCameraIndex();
}

void Dosk_Game_Core::RenderFade()
{
    const bool bWidescreen = Orvan_Render::s_bRenderForWidescreen;
    // Drawing already queued is flushed before the widescreen flag changes, and again at the end
    // after the flag has been put back, so it is not drawn under the wrong setting.
    if (bWidescreen)
        Orvan_Render::Platform_FlushDisplay();
    Orvan_Render::s_bRenderForWidescreen = false;
    Orvan_Render::Platform_AllowFullScreenRendering();
    const unsigned int uCameras = GetNumberOfCamerasInPlay();
    const f32 fWidth = static_cast<f32>(Orvan_Viewport::Width);
    const f32 fHeight = static_cast<f32>(Orvan_Viewport::Height);
    for (unsigned int i = 0; i < uCameras && i < static_cast<unsigned int>(NUM_FADES); ++i)
    {
        // The level goes into the alpha byte and the colour stays black: 0.5 gives 127.5, which
        // rounds to 128, so the colour is 0x80000000.
        const u32 uAlpha = static_cast<u32>(std::lround(255.0f * s_axFade[i].fLevel));
        Orvan_Render::Overlay.SetColour(uAlpha << 24);
        Orvan_Render::Overlay.SetTexture(-1);
        Orvan_Render::Overlay.SetTranslucencyMode(1);
        // One camera covers the full width; with two, the left half belongs to camera 0 and the
        // right half to camera 1. At a width of 1280 the second rectangle starts at 640 and is 640
        // wide.
        if (uCameras == 1)
            Orvan_Render::Overlay.SetRectXY(0.0f, 0.0f, fWidth, fHeight);
        else
            Orvan_Render::Overlay.SetRectXY(i == 0 ? 0.0f : 0.5f * fWidth, 0.0f, 0.5f * fWidth, fHeight);
        Orvan_Render::Overlay.Render(true);
    }
    Orvan_Render::Platform_FlushDisplay();
    Orvan_Render::s_bRenderForWidescreen = bWidescreen;
    if (bWidescreen)
        Orvan_Render::Platform_FlushDisplay();
}

// A cutscene takes a single full-screen camera and leaves the players' cameras alone. Otherwise
// the active players update theirs, and a full-screen chat then picks one of them. The modules are
// updated after each camera is set, as they go by the current one.
void Dosk_Game_Core::UpdatePlayerCameras()
{
    const int iCameras = static_cast<int>(GetNumberOfCamerasInPlay());
    if (Orvan_Render::GetCutsceneHasCameraControl())
    {
        Step("Cameras for a cutscene");
        Dosk_CameraOutput::SetNumberOfCameras(1);
        Dosk_CameraOutput::SelectCamera(0);
        Dosk_CameraOutput::SetViewingArea(1.0f, 1.0f, 0.0f, 0.0f);
        Dosk_CameraOutput::SetEntityToIgnore(0);
        // A cutscene is never drawn behind a fade.
        for (Fade& rxFade : s_axFade)
        {
            if (rxFade.fLevel > 0.0f)
            {
                rxFade.bFadingOut = false;
                rxFade.fTime = 0.0f;
            }
        }
        Orvan_Module_System::Update(nullptr, nullptr);
        return;
    }
    const bool bChat = Dosk_ClientEntity_Player::GetChatCamHasCameraControl();
    Step(bChat ? "Cameras for a chat" : "Cameras for the players");
    Dosk_CameraOutput::SetNumberOfCameras(iCameras);
    bool bDone = false;
    bool bFound = false;
    bool bAnyPlayer = false;
    unsigned int uDrawn = 0;
    Dosk_ClientEntity_Player::s_xList.ForEach([&](Dosk_ClientEntity_Player* p) {
        if (bDone || p->IsDestroyed() || !p->IsActive())
            return;
        p->UpdateCamera();
        Orvan_Module_System::Update(nullptr, nullptr);
        bAnyPlayer = true;
        if (!bChat)
        {
            // With one camera in play the first active player is enough and the others are
            // skipped. During a chat all active players are visited, since the one to draw is
            // known only after their cameras have been updated.
            bDone = iCameras == 1;
            return;
        }
        if (p->IsFullscreenChatCamActive() && p->GetGameCamera())
        {
            const unsigned int uIndex = p->GetGameCamera()->GetCameraIndex();
            // Camera 0 wins whatever the order: chats on cameras 1 and then 0 draw 0, while a chat
            // on camera 1 alone draws 1. If none is found, uDrawn keeps its 0.
            if (!bFound || uIndex == 0)
                uDrawn = uIndex;
            bFound = true;
        }
    });
    // Without an active player (no characters are made yet) the camera
    // still sees the modules around it.
    if (!bAnyPlayer)
        Orvan_Module_System::Update(nullptr, nullptr);
    if (!bChat)
        return;
    Dosk_CameraOutput::SelectCamera(uDrawn);
    // Asked again because the camera updates above may have ended the chat; the players' camera
    // count then stands.
    if (Dosk_ClientEntity_Player::GetChatCamHasCameraControl())
        Dosk_CameraOutput::SetNumberOfCameras(1);
}

void Dosk_Game_Core::Render()
{
    // The cameras must be settled before BeginFrame, since the passes below draw from them.
    UpdatePlayerCameras();
    Step("Orvan_Environment_System::Update");
    Orvan_Environment_System::Update();
    Step("Orvan_Render::BeginFrame");
    Orvan_Render::BeginFrame();
    Step("Orvan_Render::CurrentStates");
    Orvan_Render::CurrentStates.Prime();
    Step("Dosk_SortedRender::BeginFrame");
    Dosk_SortedRender::BeginFrame();
    Step("Dosk_SpecialFX::BeginGeometryLineRendering");
    Dosk_SpecialFX::BeginGeometryLineRendering();
    Step("Orvan_Module_System::Render");
    Orvan_Module_System::Render();
    Step("Orvan_SpecialFX_System::RenderDecals");
    Orvan_SpecialFX_System::RenderDecals();
    Step("Dosk_SortedRender::RenderEntities");
    Dosk_SortedRender::RenderEntities();
    Step("Orvan_SpecialFX_System::RenderProjectEffects");
    Orvan_SpecialFX_System::RenderProjectEffects();
    Step("Dosk_SortedRender::RenderTranslucentEntitiesEarly");
    Dosk_SortedRender::RenderTranslucentEntitiesEarly();
    Step("Dosk_SpecialFX::RenderLines");
    Dosk_SpecialFX::RenderLines();
    // The outline pass draws the sky itself, between the palette colours and
    // the lines; a frame in true colours draws it here, behind everything.
    if (!Dosk_SpecialFX::IsOutlinePassActive())
    {
        Step("Orvan_Skybox::Render");
        Orvan_Skybox::Render();
        Orvan_SpecialFX_System::RenderSkyboxEffects();
    }
    Step("Dosk_SortedRender::RenderTranslucentEntitiesLate");
    Dosk_SortedRender::RenderTranslucentEntitiesLate();
    Step("Dosk_Player::Render");
    Dosk_Player::s_xList.ForEach([](Dosk_Player* p) {
        if (!p->IsDestroyed())
            p->Render();
    });
    Step("Orvan_SpecialFX_System::Render");
    Orvan_SpecialFX_System::Render();
    // While a page pauses the game its hint line takes the subtitles' place:
    // they come back with the game.
    Orvan_SpecialFX_System::Render2DEffects(!Orvan_GUIMenu_System::ShouldPause());
    Step("Dosk_HUD::Render");
    // From here on, later layers cover earlier ones: HUD, score, menus, credits and, on top, the
    // console.
    Dosk_HUD::Render();
    Step("Dosk_HUD_System::Render");
    Dosk_HUD_System::Render();
    Dosk_Score_System::Render();
    Orvan_GUIMenu_System::Render();
    Dosk_Menus::Credits_Render();
    Orvan_CommandConsole::Render();
    Step("Dosk_SortedRender::EndFrame");
    Dosk_SortedRender::EndFrame();
    Step("Orvan_Render::EndFrame");
    Orvan_Render::EndFrame();
}

// One frame. Requests come first, then time scale, input and simulation, then the level's end and
// the pause checks, and Render last. A request raised after its own step waits for the next frame.
void Dosk_Game_Core::Update()
{
    Dosk_Menus::ApplyAudioVolumes();
    UpdateLevelTimer();

    if (s_bRequestCheckpointSave)
    {
        // Cleared before the save, so a request raised while saving is kept for the next frame.
        s_bRequestCheckpointSave = false;
        Step("Dosk_LoadAndSave::DoSave");
        Dosk_LoadAndSave::DoSave(true, true, true);
    }

    // Waits while the pause menu is on; the request stays set and is taken up when the menu has
    // gone.
    if (s_bRequestCheckpointLoad && !Dosk_Menus::IsPauseMenuOn())
    {
        if (!Dosk_Settings::IsVelaMoment())
        {
            if (!Orvan_GUIMenu_System::IsMenuPageHashActive(PAGE_BACK_TO_CHECKPOINT))
            {
                // Clears a fade-out and blocks new ones, so the page does not come up behind
                // black.
                SetFadeAvailable(false);
                const bool bOpened = Orvan_GUIMenu_System::OpenMenuPageIfPresent(PAGE_BACK_TO_CHECKPOINT, true, true);
                s_bRequestCheckpointLoad = false;
                if (!bOpened)
                {
                    // Without the page nobody would ever load: do now what
                    // its command does (back to the last checkpoint).
                    Step("Dosk_Menus::ResetToLastCheckpoint");
                    Dosk_Menus::ResetToLastCheckpoint();
                }
            }
        }
        else
        {
            // A Vela moment has no page to ask the player and loads at once.
            s_bRequestCheckpointLoad = false;
            g_bIsLoadingCheckpointData = true;
            Step("Dosk_LoadAndSave::DoLoad");
            Dosk_LoadAndSave::DoLoad(false);
            Dosk_Player_HUD::NotifyHUDOfCheckpointLoaded(true);
            g_bIsLoadingCheckpointData = false;
        }
    }

    if (s_bRequestDeathFail)
    {
        s_fDeathFailTimer += Orvan_Timers::GetGameTimeSlice();
        // The test is strictly greater: with slices of 0.25 the fourth reaches 1.0 and does
        // nothing, and the fifth asks for the load. The checkpoint step lies above, so the load
        // itself begins on the next frame.
        if (s_fDeathFailTimer > DEATH_FAIL_DELAY)
            RequestCheckpointLoad();
    }

    if (s_bRequestRestart)
    {
        s_bRequestRestart = false;
        // The score system hears of the restart before the load brings the old state back.
        Dosk_Score_System::RequestRestart();
        g_bIsLoadingCheckpointData = true;
        Dosk_LoadAndSave::DoLoad(false);
        g_bIsLoadingCheckpointData = false;
    }

    if (g_ePendingPlayerChange != PLAYER_CHANGE_NONE)
        ProcessPlayerChange();

    // When the pause ends, the scale is set to 1 only if it had been stopped, so a slowed scale
    // such as 0.5 is not overwritten each frame.
    if (IsPaused())
        Orvan_Timers::SetGameTimeScale(0.0f);
    else if (Orvan_Timers::GetGameTimeScale() <= 0.0f)
        Orvan_Timers::SetGameTimeScale(1.0f);

    // Read before the entities are updated further down, so they act on this frame's controls.
    Orvan_Input::Update();
    Orvan_ControlManager::Update();
    Orvan_Network::Update();
    Orvan_Rumble_System::Update();
    Dosk_Rumble_System::Update();

    if (Orvan_Render::GetCutsceneHasCameraControl())
    {
        if (!s_bRumblesStoppedForCutscene)
        {
            Orvan_Rumble_System::StopAllRumbling();
            s_bRumblesStoppedForCutscene = true;
        }
        Dosk_Player::s_xList.ForEach([](Dosk_Player* p) {
            // The order of the tests matters: the last one makes the skip request, so it must be
            // reached only when this player pressed the skip control.
            if (!p->IsDestroyed() && p->IsMappingActive(MAPPING_SKIP_CUTSCENE) &&
                Orvan_Cutscene_System::CheckAndRequestSkipCutscenes(1.0f))
            {
                // The control values are cleared so the same press is not taken for something else
                // later in the frame.
                Orvan_ControlManager::ResetAllControlMapValues();
                Orvan_Dialogue_System::StopAll();
            }
        });
    }
    else
    {
        s_bRumblesStoppedForCutscene = false;
    }
    // Cutscenes stand still while the game is paused.
    if (Orvan_Timers::GetGameTimeScale() > 0.0f)
        Orvan_Cutscene_System::Update();

    Orvan_Entity_System::Update();
    Dosk_ServerEntity_Player::UpdatePlayerSwitch();
    Rulk_System::Update();
    Orvan_SpecialFX_System::Update();
    Orvan_Physics_System::Update();
    Dosk_PlayerProfileLoadAndSave::Update();
    Orvan_GUIMenu_System::Update();
    Dosk_HUD::Update();
    Dosk_HUD_System::Update();

    // Runs on game time, so a fade holds its level during a pause.
    UpdateFades(Orvan_Timers::GetGameTimeSlice());

    // The players' updates are sent between the begin and end calls; without players neither call
    // is made.
    if (!Dosk_Player::s_xList.IsEmpty())
    {
        Orvan_Network::BeginClientToServerUpdates();
        Dosk_Player::s_xList.ForEach([](Dosk_Player* p) {
            if (!p->IsDestroyed())
                p->Update();
        });
        Orvan_Network::EndClientToServerUpdates();
    }

    if ((s_bRequestWin || s_bRequestFail) && Dosk_Settings::IsVelaMoment())
    {
        // A true answer means the game is over; false passes the turn to the next player. Clearing
        // both flags here keeps the block below from handling the same end twice.
        if (Dosk_Score_System::RequestWinFail(s_bRequestWin))
            Dosk_Menus::OpenVelaMomentGameOverMenu();
        else
            Dosk_Menus::OpenVelaMomentNextPlayerMenu();
        s_bRequestWin = false;
        s_bRequestFail = false;
        s_bRequestPause = false;
        Dosk_Menus::ShutdownPauseMenu();
    }

    if (!Dosk_Menus::IsPauseMenuOn())
    {
        const bool bOpen = !Dosk_Settings::IsVelaMoment() && !s_bIsLevelWon && !s_bIsLevelFailed;
        // When both are requested in one frame, the win is taken and the fail dropped.
        if (s_bRequestWin && bOpen)
        {
            if (const Orvan_Sound_Event* pxEvent = Orvan_Sound_Event_Lookup::FindEvent_CalledByMacro(SOUND_LEVEL_END, false))
                Orvan_Sound_Event_System::PlayEvent(pxEvent, nullptr, nullptr, 1.0f);
            s_bIsLevelWon = true;
            Dosk_PlayerProfile* pxProfile = Dosk_Settings::GetPlayerProfile(0);
            // Fills in the timer only if nothing was recorded: a profile time of 83.5 stays, and
            // zero takes the level timer's value.
            if (pxProfile && pxProfile->GetLevelActualTime() == 0.0f)
                pxProfile->SetLevelActualTime(s_fLevelTimer);
            // The time the episode page shows: the level may have stopped
            // the clock before its end.
            PrintLevelTime("won", pxProfile ? pxProfile->GetLevelActualTime() : s_fLevelTimer);
            Step("Dosk_Menus::OpenEpisodeCompleteMenu");
            // Without its page nobody could go on: what its OK does, once the
            // box that says so is closed.
            if (Dosk_Menus::OpenEpisodeCompleteMenu() != 1)
                Dosk_Menus::AfterPageNotLoaded(
                    [] { Orvan_CommandConsole::Execute(u"Menu.EpisodeComplete.Continue", nullptr, nullptr); });
        }
        else if (s_bRequestFail && bOpen)
        {
            if (const Orvan_Sound_Event* pxEvent = Orvan_Sound_Event_Lookup::FindEvent_CalledByMacro(SOUND_LEVEL_END, false))
                Orvan_Sound_Event_System::PlayEvent(pxEvent, nullptr, nullptr, 1.0f);
            s_bIsLevelFailed = true;
            PrintLevelTime("failed", s_fLevelTimer);
            // Recorded here and acted on in the next Update, which opens the checkpoint page.
            RequestCheckpointLoad();
        }
        // Cleared even when the level had already ended, as a late request would otherwise keep
        // IsPaused true and the game stopped.
        s_bRequestWin = false;
        s_bRequestFail = false;
    }

    if (!Dosk_Menus::IsPauseMenuOpen())
    {
        // Dropped while no pause menu is open, then raised again below if a player presses pause.
        s_bRequestPause = false;
        // No pause during a Vela moment's menu, in the middle of a fade or during the death delay.
        const bool bAllowed = !Dosk_Menus::IsVelaMomentMenuOpen() && FadeFinished(0) && FadeFinished(1) &&
                              !s_bRequestDeathFail;
        if (bAllowed)
        {
            Dosk_Player::s_xList.ForEach([](Dosk_Player* p) {
                if (!p->IsDestroyed() && p->IsPausePressed())
                {
                    RequestPause(p->GetLocalPlayerIndex());
                    Dosk_ServerEntity_InteractionTrigger::ClientTrigger(2);
                }
            });
        }
    }
    else if (Orvan_GUIMenu_System::s_uButtonInput & GUIINPUT_TWO_PRESSED)
    {
        // The pause button pressed again resumes, as Resume does. While the
        // menu has the focus the players' own controls are off: the menu's
        // controls (those of the player who paused) hear it.
        Dosk_Menus::ResumeFromPauseMenu();
    }

    // Cleared just before the buttons are polled, so a request made below lives until this point
    // in the next frame and IsPaused sees it there.
    s_bRequestObjectives = false;
    if (!s_bRequestDeathFail)
    {
        Dosk_Player::s_xList.ForEach([](Dosk_Player* p) {
            if (!p->IsDestroyed() && p->IsObjectivesPressed())
                RequestObjectives(p->GetLocalPlayerIndex());
        });
    }

    Orvan_CommandConsole::Update();
    Orvan_Network::EndOfFrameUpdate();
    Render();

    // Sound centres come from the players' camera volumes, which do not exist
    // yet: the automatic centre stays on.
    const bool bAutomatic = Orvan_Sound_System::GetUseAutomaticSoundCentre();
    // A sound centre set by hand lasts for a single update: the mode is read first, the update
    // uses it, and then the automatic centre is switched back on.
    Orvan_Sound_System::Update();
    if (!bAutomatic)
        Orvan_Sound_System::SetUseAutomaticSoundCentre(true);
}
