/*
 * Drives the program from start-up through MainLoop's steps to shutdown. A state is changed by
 * request: the pending state is compared with the current one at the head of each step, and
 * CheckForStateChange does the closing and starting work before the new state becomes current.
 * Boot, the two exits from play and the transition each put the level name into Dosk_Settings
 * before they make their request. Play is left through the reload or transition state, and both
 * lead back into play.
 */
#include "game/core/Dosk_Core.h"

#include "engine/core/Orvan_CommandConsole.h"
#include "engine/core/Orvan_Core.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/core/Orvan_PrintfToBfr.h"
#include "engine/core/Orvan_StringUtil.h"
#include "engine/core/Orvan_Timers.h"
#include "engine/core/Orvan_Viewport.h"
#include "engine/cutscene/Orvan_Dialogue_System.h"
#include "engine/cutscene/Orvan_FMVSubtitles.h"
#include "engine/cutscene/Orvan_ServerEntity_FMVTrigger.h"
#include "engine/entity/Orvan_Entity_System.h"
#include "engine/entity/Orvan_Network.h"
#include "engine/entity/Orvan_StaticMessage_System.h"
#include "engine/files/Orvan_ChunkLoading_System.h"
#include "engine/files/Orvan_LocalisedText.h"
#include "engine/gui/Orvan_GUIMenu_Menu_Page.h"
#include "engine/gui/Orvan_GUIMenu_System.h"
#include "engine/input/Orvan_Rumble_System.h"
#include "engine/physics/Orvan_Dynamic_Extents.h"
#include "engine/physics/Orvan_Physics_Object.h"
#include "engine/platform/Orvan_Vela_HomeButtonMenu.h"
#include "engine/render/Orvan_Camera.h"
#include "engine/render/Orvan_Font_System.h"
#include "engine/render/Orvan_Render.h"
#include "game/actors/Dosk_ClientEntity_Actor.h"
#include "game/actors/Dosk_ServerEntity_Player.h"
#include "game/core/Dosk_Animation_System.h"
#include "game/core/Dosk_ChunkLoading_System.h"
#include "game/core/Dosk_Client.h"
#include "game/core/Dosk_Dynamic_Extents.h"
#include "game/core/Dosk_Entity_System.h"
#include "game/core/Dosk_Game_Core.h"
#include "game/core/Dosk_Physics.h"
#include "game/core/Dosk_ProjectHooks.h"
#include "game/core/Dosk_Rumble_System.h"
#include "game/core/Dosk_Server.h"
#include "game/core/Dosk_Settings.h"
#include "game/frontend/Dosk_HUD.h"
#include "game/frontend/Dosk_LoadAndSave.h"
#include "game/frontend/Dosk_Menus.h"
#include "game/frontend/Dosk_PlayerProfileLoadAndSave.h"
#include "game/frontend/Dosk_PlayerUpgrades.h"
#include "game/frontend/Dosk_Score_System.h"
#include "game/cutscene/Dosk_Cutscene.h"
#include "game/cutscene/Dosk_FMV.h"
#include "game/frontend/Dosk_StaticMessage_System.h"
#include "game/frontend/Dosk_ThoughtBubble.h"

#include <atomic>
#include <cstring>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

DOSK_GAMESTATE_ID Dosk_Core::s_eGameState = DOSK_GAMESTATE_BOOT;
DOSK_GAMESTATE_ID Dosk_Core::s_ePendingGameState = DOSK_GAMESTATE_BOOT;
bool Dosk_Core::s_bReadyToQuit = false;
bool Dosk_Core::s_bShowWhatRuns = false;
void (*Dosk_Core::s_pfnStepHook)(const char*) = nullptr;
// Held as a pointer so that another test can be put in its place; null counts as not busy.
bool (*Dosk_Core::s_pfnIsLoadAndSaveBusy)() = &Dosk_LoadAndSave::IsBusy;

namespace
{
// The save flow's result that holds the player in the level.
constexpr u32 PROFILE_RESULT_HOLD = 4;
// The overlay's translucency mode of a plain blend.
constexpr int TRANSLUCENCY_BLEND = 1;

// Tells the hook the name of a stage just before that stage runs, so the last name heard is the
// stage in progress. Without a hook it does nothing.
void Step(const char* szStep)
{
    if (Dosk_Core::s_pfnStepHook)
    {
        Dosk_Core::s_pfnStepHook(szStep);
    }
}

bool IsLoadAndSaveBusy() { return Dosk_Core::s_pfnIsLoadAndSaveBusy && Dosk_Core::s_pfnIsLoadAndSaveBusy(); }

// A blank frame, so that nothing stale shows while start-up goes on.
void RenderBlankFrame() { Dosk_Game_Core::RenderScreenFrame(0x00000000, TRANSLUCENCY_BLEND); }

void ClearLastCharacterTypes()
{
    Dosk_ServerEntity_Player::s_uPlayer0LastCharacterType = 0;
    Dosk_ServerEntity_Player::s_uPlayer1LastCharacterType = 0;
}

// "Game.ShowWhatRuns 1": a line each time what the player sees changes
// underneath the pages: the level that starts (with the save slot its game
// saves to), the slot the game in play saves to, the credits, the HOME menu
// and the page that has the focus.
void ReportWhatRuns()
{
    // The last values seen. They are kept up to date even while reporting is off, so switching it
    // on does not bring out changes that happened earlier.
    static bool s_bPlaying = false;
    static bool s_bCredits = false;
    static bool s_bHome = false;
    static u32 s_uFocus = 0;
    using OCC = Orvan_CommandConsole;
    // A level that is still initialising does not count as playing, so its line comes only once it
    // is up.
    const bool bPlaying = Dosk_Core::s_eGameState == DOSK_GAMESTATE_INGAME && !Dosk_Game_Core::IsInitialising();
    if (bPlaying != s_bPlaying && Dosk_Core::s_bShowWhatRuns)
    {
        // The front end is a level too, told apart as the game does.
        if (!bPlaying)
            OCC::Printf("Game.Runs: loading");
        else if (Dosk_Settings::IsFrontEnd())
            OCC::Printf("Game.Runs: front end");
        else
            OCC::Printf("Game.Runs: level %s, slot %d", Dosk_Settings::s_acLevelName,
                        static_cast<int>(Dosk_PlayerProfileLoadAndSave::s_iProfileSlotIndex));
    }
    s_bPlaying = bPlaying;
    if (Dosk_Menus::s_bCreditsRunning != s_bCredits)
    {
        s_bCredits = Dosk_Menus::s_bCreditsRunning;
        if (Dosk_Core::s_bShowWhatRuns)
            OCC::Printf("Game.Runs: %s", s_bCredits ? "credits" : "credits ended");
    }
    if (Orvan_Vela_HomeButtonMenu::IsActive() != s_bHome)
    {
        // This runs only when the two differ, so flipping the value brings it level with the menu.
        s_bHome = !s_bHome;
        if (Dosk_Core::s_bShowWhatRuns)
            OCC::Printf("Game.HomeMenu: %s", s_bHome ? "open" : "closed");
    }
    // Starts at -2, so that a slot index of -1 or 0 already counts as a change on the first call.
    static i32 s_iSlot = -2;
    if (Dosk_PlayerProfileLoadAndSave::s_iProfileSlotIndex != s_iSlot)
    {
        s_iSlot = Dosk_PlayerProfileLoadAndSave::s_iProfileSlotIndex;
        if (Dosk_Core::s_bShowWhatRuns)
            OCC::Printf("Game.Slot: %d", static_cast<int>(s_iSlot));
    }
    const u32 uFocus = Orvan_GUIMenu_System::GetFocusedMenuByID();
    if (uFocus != s_uFocus)
    {
        s_uFocus = uFocus;
        if (Dosk_Core::s_bShowWhatRuns)
        {
            // Focus 0 is not looked up. A page that is missing or has no name text is reported as
            // an empty name, so no null reaches the %s below.
            const Orvan_GUIMenu_Menu_Page* pxPage = uFocus ? Orvan_GUIMenu_System::FindMenuPageByID(uFocus) : nullptr;
            const char* pszPage = pxPage ? pxPage->GetName().GetText() : nullptr;
            OCC::Printf("Game.Focus: %s", pszPage ? pszPage : "");
        }
    }
}
} // namespace

void Dosk_Core::EarlyInitialise()
{
    Step("SetProjectSpecificChunkParser");
    // Goes in first, so that a chunk file loaded by a later step can already reach the game's own
    // readers.
    SetProjectSpecificChunkParser(Dosk_ChunkLoading_System::ParseChunk);
    Step("Dosk_Core::Platform_EarlyInitialise");
    Platform_EarlyInitialise();
    Step("Orvan_LocalisedText::Initialise");
    Orvan_LocalisedText::Initialise(Platform_GetLanguage());
    Step("RenderBlankFrame");
    RenderBlankFrame();
    Step("RenderBlankFrame");
    RenderBlankFrame();

    Step("Hooks");
    Dosk_ProjectHooks::Install();
    Dosk_Entity_System::InstallHooks();
    Dosk_Animation_System::InstallHooks();
    Dosk_Cutscene::InstallHooks();
    // The lambda reads the menu's setting each time it is called, so a change of the option needs
    // no new hook.
    Orvan_FMVSubtitles::Project_ShouldDisplaySubtitles = [] { return Dosk_Menus::s_bSubtitlesOn; };
    Orvan_ServerEntity_FMVTrigger::Project_PlayFMV = Dosk_FMV::PlayFMV;
    Orvan_StaticMessage_System::SetMessageFilterCallback(Dosk_StaticMessage_System::MessageFilterCallback);
    Orvan_Rumble_System::s_pfnProjectIsRumbleActive = Dosk_Rumble_System::IsRumbleActive;
    Orvan_Rumble_System::s_pfnProjectGetRumblerPosition = Dosk_Rumble_System::GetRumblerPosition;
    Orvan_Font_System::s_bUsePlatformYScaleFactor = false;
}

void Dosk_Core::LateInitialise()
{
    Orvan_CommandConsole::AddVar(u"Game.ShowWhatRuns", &s_bShowWhatRuns, Orvan_CommandConsole::REMOVE_AT_SHUTDOWN, 0);
    // The counter is a plain u32, and atomic_ref makes this one store atomic. It is cleared before
    // the console gets hold of it, so a value from an earlier start in the same process does not
    // carry over.
    std::atomic_ref<u32>(Dosk_Game_Core::s_uLoadAfterPageFrames).store(0);
    Orvan_CommandConsole::AddVar(u"Debug.LoadAfterPageFrames", &Dosk_Game_Core::s_uLoadAfterPageFrames, 0u, 600u,
                                 Orvan_CommandConsole::REMOVE_AT_SHUTDOWN, 0);
    Step("Dosk_Core::Platform_LateInitialise");
    Platform_LateInitialise();

    Step("Widescreen");
    // The display is flushed only when the widescreen setting is about to change, and while the
    // renderer still holds the old one. The assignment below then makes the two agree, so an
    // unchanged setting costs no flush.
    if (Orvan_Render::s_bRenderForWidescreen != Orvan_Camera::s_bIsWidescreen)
    {
        Orvan_Render::Platform_FlushDisplay();
    }
    Orvan_Render::s_bRenderForWidescreen = Orvan_Camera::s_bIsWidescreen;

    Step("Physics hooks");
    Orvan_Dynamic_Extents::SetExtentsHandler(Dosk_Dynamic_Extents::GetCollisionObject_ExtentsHandler);
    Orvan_Physics_Object::SetDefaultFlagsOfPolysToIgnoreCallback(Dosk_Physics::GetDefaultFlagsOfPolysToIgnore);

    Step("Dosk_LoadAndSave::Initialise");
    Dosk_LoadAndSave::Initialise();

    Step("Goals and common files");
    // Without a two-letter code English is taken, which gives Misc\Goals\Goals_en.orvBE: 25
    // characters and the terminator, within the 32 of the buffer. A longer code or folder name has
    // to be weighed against that size.
    const char* pszCode = Orvan_LocalisedText::GetTwoCharCodeForCurLang();
    char szGoals[32];
    Orvan_PrintfToBfr(szGoals, "Misc\\Goals\\Goals_%s.orvBE", sizeof(szGoals), true, pszCode ? pszCode : "en");
    Orvan_ChunkLoading_System::LoadOrvanFileIfPresent(szGoals);
    Orvan_ChunkLoading_System::LoadOrvanFileIfPresent("Misc\\common.orv");

    Step("Dosk_ThoughtBubble::SetupStatics");
    Dosk_ThoughtBubble::SetupStatics();
    Step("Dosk_HUD::Initialise");
    Dosk_HUD::Initialise();
    Step("Dosk_Score_System::AddConsoleVars");
    Dosk_Score_System::AddConsoleVars();
    Step("Dosk_PlayerUpgrades::Initialise");
    Dosk_PlayerUpgrades::Initialise();
    Step("Dosk_Settings::Initialise");
    Dosk_Settings::Initialise();
}

void Dosk_Core::Shutdown()
{
    Step("Dosk_LoadAndSave::Shutdown");
    Dosk_LoadAndSave::Shutdown();
    // The message pool shows whether the network is up. It may not be: boot does not start it, and
    // leaving play shuts it down.
    if (Orvan_Network::s_pxMessagePool)
    {
        Step("Orvan_Network::Shutdown");
        Orvan_Network::Shutdown();
    }
    Step("Dosk_HUD::Shutdown");
    Dosk_HUD::Shutdown();
    Step("Dosk_Game_Core::ShutdownLoadingThread");
    Dosk_Game_Core::ShutdownLoadingThread();
    // A later start in the same process boots afresh, with no characters
    // remembered from this run.
    ClearLastCharacterTypes();
    // Both are set alike, so the first step of a later start finds no change pending and runs the
    // boot state.
    s_eGameState = DOSK_GAMESTATE_BOOT;
    s_ePendingGameState = DOSK_GAMESTATE_BOOT;
    s_bReadyToQuit = false;
}

// One step: apply a pending change, run the current state, report, then advance the timer. The
// result is 0 once the quit state has run and 1 until then.
int Dosk_Core::MainLoop()
{
    CheckForStateChange();
    switch (s_eGameState)
    {
    case DOSK_GAMESTATE_BOOT:
        ExecuteState_Boot();
        break;
    case DOSK_GAMESTATE_INGAME:
        ExecuteState_InGame();
        break;
    case DOSK_GAMESTATE_QUIT:
        s_bReadyToQuit = true;
        break;
    case DOSK_GAMESTATE_RELOAD:
        // Reload is a stop on the way. Entering it from play has already closed the old level, and
        // this request starts the new one on the next step. Asking for play directly from play
        // would do nothing, since a request equal to the current state is ignored.
        RequestState(DOSK_GAMESTATE_INGAME);
        break;
    case DOSK_GAMESTATE_TRANSITION:
        ExecuteState_Transition();
        break;
    }
    ReportWhatRuns();
    Orvan_Timers::HandlePrimaryTimer();
    return s_bReadyToQuit ? 0 : 1;
}

void Dosk_Core::CheckForStateChange()
{
    // Taken once: a request made while the level starts waits for the next step.
    const DOSK_GAMESTATE_ID ePending = s_ePendingGameState;
    if (ePending == s_eGameState)
    {
        return;
    }
    // Only a reload waits for the save flow. The request stays pending, and the current state goes
    // on running each step until the flow is done.
    if (ePending == DOSK_GAMESTATE_RELOAD && IsLoadAndSaveBusy())
    {
        return;
    }
    // Only play has a level and a network to close. The game core goes down before the network,
    // the reverse of the start below.
    if (s_eGameState == DOSK_GAMESTATE_INGAME)
    {
        Step("Dosk_Game_Core::Shutdown");
        Dosk_Game_Core::Shutdown();
        if (Orvan_Network::s_pxMessagePool)
        {
            Step("Orvan_Network::Shutdown");
            Orvan_Network::Shutdown();
        }
    }
    if (ePending == DOSK_GAMESTATE_INGAME)
    {
        Step("Orvan_Core::Reset");
        Orvan_Core::Reset();
        Step("Orvan_Network::Initialise");
        // Both message handlers are handed over here, before the level starts in
        // Dosk_Game_Core::Initialise.
        Orvan_Network::Initialise(false, true, Dosk_Server::MessageHandler, Dosk_Client::MessageHandler, 2, 2, 1,
                                  nullptr);
        Step("Dosk_Game_Core::Initialise");
        Dosk_Game_Core::Initialise();
    }
    // Set last, so that s_eGameState names the state being left during all the work above. The
    // value taken at the top is stored, not the pending one, which may have changed since; such a
    // difference is what the next step finds.
    s_eGameState = ePending;
}

// Makes the front end the first level, with one local player and this process as the server, and
// asks for play. The next step leaves boot, so this runs once for each start.
void Dosk_Core::ExecuteState_Boot()
{
    Dosk_Menus::s_bDevMode = false;
    char szLevel[256];
    Orvan_PrintfToBfr(szLevel, "envs\\frontend%s", sizeof(szLevel), true, Platform_GetLevelExtension());
    Dosk_Settings::SetLevelName(szLevel);
    Dosk_Settings::s_bIsServer = true;
    Dosk_Settings::s_bExternalNetwork = false;
    Dosk_Settings::s_bOnline = false;
    Dosk_Settings::SetNumberOfLocalPlayers(1);
    Dosk_Settings::s_eGameType = 0;
    RequestState(DOSK_GAMESTATE_INGAME);
}

// Advances the level, then looks at the two requests to leave it: exit goes to the front end,
// continue to the next level. While the save flow is busy neither is acted on, and the flags stay
// set for a later step.
void Dosk_Core::ExecuteState_InGame()
{
    Dosk_Game_Core::Update();

    if (Dosk_Game_Core::s_bRequestExit && !IsLoadAndSaveBusy())
    {
        // The save flow can hold the player in the level: the exit request is dropped, and the
        // return also passes over the continue check for this step.
        if (Dosk_PlayerProfileLoadAndSave::s_eResult == PROFILE_RESULT_HOLD)
        {
            Dosk_Game_Core::s_bRequestExit = false;
            return;
        }
        if (Dosk_Settings::IsVelaMoment())
        {
            // Clears the game type and the pending level name, so that neither goes along to the
            // front end.
            Dosk_Settings::s_eGameType = 0;
            Dosk_Settings::SetPendingLevelName("");
        }
        Dosk_Settings::SetNumberOfLocalPlayers(1);
        Dosk_Settings::s_xTransitionData.Clear();
        ClearLastCharacterTypes();
        char szLevel[128];
        Orvan_PrintfToBfr(szLevel, "envs\\Frontend%s", sizeof(szLevel), true, Platform_GetLevelExtension());
        Dosk_Settings::SetLevelName(szLevel);
        RequestState(DOSK_GAMESTATE_RELOAD);
    }

    if (Dosk_Game_Core::s_bRequestContinue && !IsLoadAndSaveBusy())
    {
        Dosk_Settings::s_xTransitionData.Clear();
        // With more than one local player the remembered character types are kept for the next
        // level; a single player goes on with none.
        if (Dosk_Settings::s_uNumberOfLocalPlayers == 1)
        {
            ClearLastCharacterTypes();
        }
        // Looked up from the current level's name, so it must come before SetLevelName replaces
        // that name. A null result is printed as an empty string.
        const char* pszNext = Dosk_Menus::GetLevelToGotoNext(Dosk_Settings::s_acLevelName);
        char szLevel[128];
        Orvan_PrintfToBfr(szLevel, "%s%s", sizeof(szLevel), true, pszNext ? pszNext : "",
                          Platform_GetLevelExtension());
        Dosk_Settings::SetLevelName(szLevel);
        RequestState(DOSK_GAMESTATE_RELOAD);
    }
}

// Moves to the pending level and notes whether the way leads into or out of a mini-game, whose
// names begin with wm. For example, from a level "hub" with "wm_c" pending, the level becomes
// envs\wm_c with the extension, "hub" becomes pending and the game type 6. Coming back with "hub"
// pending sets the type to 0, clears the pending name and asks for the saved checkpoint.
void Dosk_Core::ExecuteState_Transition()
{
    char szPending[64];
    // Both names are copied before anything is set, because SetLevelName and SetPendingLevelName
    // below replace the strings they come from.
    Orvan_PrintfToBfr(szPending, "%s", sizeof(szPending), true, Dosk_Settings::s_szPendingLevelName);
    char szCurrent[256];
    Orvan_PrintfToBfr(szCurrent, "%s", sizeof(szCurrent), true, Dosk_Settings::s_acLevelName);

    // The current level's bare name: after the first '\' up to the next '.'.
    char szBare[256] = "";
    if (const char* pcSlash = std::strchr(szCurrent, '\\'))
    {
        const char* pcStart = pcSlash + 1;
        // Without a dot the count runs to the end of the name. Either way it is shorter than
        // szCurrent, so the name and its terminator fit the equally large szBare. Without a
        // backslash szBare stays empty.
        std::size_t uLength = std::strcspn(pcStart, ".");
        std::memcpy(szBare, pcStart, uLength);
        szBare[uLength] = '\0';
    }

    char szLevel[256];
    Orvan_PrintfToBfr(szLevel, "envs\\%s%s", sizeof(szLevel), true, szPending, Platform_GetLevelExtension());
    Dosk_Settings::SetLevelName(szLevel);

    // The destination is tested first, so going from one mini-game to another counts as going in,
    // and the one being left is the name remembered.
    if (Orvan_StringUtil::StartsWith(szPending, "wm", true))
    {
        // Into a mini-game: remember the level to come back to.
        Dosk_Settings::SetPendingLevelName(szBare);
        // The fourth character picks the game type, so the name must be long enough to have one:
        // in "wm_b" it is the b, giving 7. Any other letter leaves the type as it was.
        if (std::strlen(szPending) >= 4)
        {
            switch (szPending[3])
            {
            case 'b': Dosk_Settings::s_eGameType = 7; break;
            case 'c': Dosk_Settings::s_eGameType = 6; break;
            case 'h': Dosk_Settings::s_eGameType = 8; break;
            case 's': Dosk_Settings::s_eGameType = 5; break;
            default: break;
            }
        }
    }
    else if (Orvan_StringUtil::StartsWith(szBare, "wm", true))
    {
        // Out of a mini-game: the level restores the checkpoint saved before it.
        Dosk_LoadAndSave::s_bIsLoadingSavedCheckpoint = true;
        Dosk_Settings::s_eGameType = 0;
        Dosk_Settings::SetPendingLevelName("");
    }
    else
    {
        // Between ordinary levels there is nothing to come back to, and the pending name has
        // already been used above.
        Dosk_Settings::SetPendingLevelName("");
    }
    // No reload is needed in between: the transition is a state of its own, so this request
    // differs from the current state and the next step starts the level.
    RequestState(DOSK_GAMESTATE_INGAME);
}
