// The console's half of the menus: the controller error pages (remote
// missing, pod missing), the strap reminder, the fatal page for corrupt
// save data, the start-up sequence of logo movies and the save-data check,
// and the search of the disc for level files.
#include "console/dvd/Console_DVDDir.h"
#include "console/os/Console_OS.h"
#include "engine/core/Orvan_CommandConsole.h"
#include "engine/core/Orvan_PrintfToBfr.h"
#include "engine/core/Orvan_StringUtil.h"
#include "engine/core/Orvan_Timers.h"
#include "engine/files/Orvan_HashedLocalisedText.h"
#include "engine/gui/Orvan_GUIMenu_System.h"
#include "engine/input/Orvan_Input.h"
#include "engine/platform/Orvan_Vela_Controller.h"
#include "engine/platform/Orvan_Vela_HomeButtonMenu.h"
#include "engine/platform/Orvan_Vela_Input.h"
#include "engine/platform/Orvan_Vela_NAND.h"
#include "game/core/Dosk_Settings.h"
#include "game/cutscene/Dosk_Credits_System.h"
#include "game/cutscene/Dosk_FMV.h"
#include "game/frontend/Dosk_LoadAndSave.h"
#include "game/frontend/Dosk_Menus.h"
#include "game/frontend/Dosk_Menus_Registry.h"
#include "game/frontend/Dosk_PlayerProfileLoadAndSave.h"
#include "game/frontend/Dosk_Vela_LoadAndSave.h"

#include <atomic>
#include <cstdio>
#include <vector>

// Platform_Update first looks for a report of corrupt save data, which ends the game, and then
// picks an error page and shows or hides it. Timers and remembered page hashes carry the state
// from one update to the next, so short drop-outs stay unseen and focus returns to the menu
// beneath. The start-up commands raise flags, and the two start-up steps act on them later and
// lower them. Level files are found by walking the disc's folders and handing each match to a
// callback.
bool Dosk_Menus::s_bErrorScreensEnabled = true;
bool Dosk_Menus::s_bConnectPod1 = false;
bool Dosk_Menus::s_bConnectPod2 = false;
f32 Dosk_Menus::s_fDisconnectTimer = 0.0f;
f32 Dosk_Menus::s_fReconnectTimer = 0.0f;
// 0 means that no error page is up.
u32 Dosk_Menus::s_uCurrentErrorMenuHash = 0;
// The menu that gets the focus back when the error page goes; 0 when there is none.
u32 Dosk_Menus::s_uLastFocusedMenuHash = 0;
bool Dosk_Menus::s_bMemCardStartup_Early = false;
bool Dosk_Menus::s_bMemCardStartup_Late = false;
// A replaceable hook that may be null, in which case the logos are skipped. The lambda captures
// nothing, which is what lets it convert to a plain function pointer.
void (*Dosk_Menus::s_pfnPlayLogoMovie)(const char* pszName) = [](const char* pszName) {
    Dosk_FMV::PlayFMV(pszName, nullptr, false, false);
};

namespace
{
using GUISys = Orvan_GUIMenu_System;
using M = Dosk_Menus;

constexpr f32 DISCONNECT_DELAY = 0.1f;
constexpr f32 RECONNECT_HOLD = 0.5f;
constexpr unsigned int MAX_FOLDER_DEPTH = 8;
constexpr unsigned int MAX_PATH_LENGTH = 256;
// The publisher's, the rights holder's and the studio's logo movies.
constexpr const char* LOGO_MOVIES[3] = {"logo_pub", "logo_rights", "lumbra"};

// Set from any thread by the NAND layer; the main thread shows the page.
std::atomic<bool> s_bCorruptDataReported{false};
// An error page holds the credits roll back.
bool s_bCreditsSuspended = false;

bool Active(u32 uPage) { return GUISys::IsMenuPageHashActive(uPage); }

// Whether the local player's controller has a pod.
bool HasPod(unsigned int uPlayer)
{
    // The cast gives null for a missing controller and for one of another type, so both count as
    // having no pod.
    const auto* pxController = dynamic_cast<const Orvan_Vela_Controller*>(Orvan_Input::GetController(uPlayer));
    return pxController && (pxController->GetStatus() & Orvan_Vela_Controller::STATUS_POD);
}

// The error page to show this frame; 0 for none.
u32 ChooseErrorPage()
{
    const unsigned int uPlayers = Dosk_Settings::s_uNumberOfLocalPlayers;
    const unsigned int uConnected = Orvan_Vela_Input::GetNumConnectedControllers();
    const f32 fFrame = Orvan_Timers::s_fActualFrameTime;
    u32 uPage = 0;
    if (uPlayers > uConnected)
    {
        // Adds up while remotes are missing. With frames of 0.04 it reaches 0.04, 0.08 and 0.12,
        // so the page comes up on the third.
        M::s_fDisconnectTimer += fFrame;
        // A drop-out too short to show the page is not held either.
        if (M::s_fDisconnectTimer > DISCONNECT_DELAY)
        {
            uPage = M::PAGE_CONTROLLER_DISCONNECTED;
            M::s_fReconnectTimer = RECONNECT_HOLD;
        }
    }
    else if (M::s_fReconnectTimer > 0.0f)
    {
        uPage = M::PAGE_CONTROLLER_DISCONNECTED;
        // The disconnect timer is not reset during the hold, so another drop-out in this time
        // shows the page at once and refills the hold. At 0.04 a frame the page stays for 13
        // frames after the remotes are back.
        M::s_fReconnectTimer -= fFrame;
    }
    else
    {
        M::s_fDisconnectTimer = 0.0f;
        // A player who has left asks for no pod.
        M::s_bConnectPod1 = false;
        M::s_bConnectPod2 = false;
        for (unsigned int i = 0; i < uPlayers; ++i)
            (i == 0 ? M::s_bConnectPod1 : M::s_bConnectPod2) = !HasPod(i);
        if (M::s_bConnectPod1 || M::s_bConnectPod2)
            uPage = M::PAGE_POD_MISSING;
        // One player is asked at a time: with both pods missing only the first is named, and the
        // second follows once the first is plugged in.
        if (M::s_bConnectPod1 && M::s_bConnectPod2)
            M::s_bConnectPod2 = false;
    }
    // Only the choice is overridden. The timers and pod flags above have already moved on, so a
    // lasting error shows as soon as this lifts.
    if (!M::s_bErrorScreensEnabled || Orvan_Vela_HomeButtonMenu::IsActive())
        uPage = 0;
    return uPage;
}

// Runs on each update without an error, so every step tests its own state and does nothing when no
// page was up.
void HideErrorPage()
{
    if (M::s_uCurrentErrorMenuHash)
        GUISys::CloseMenuPage(M::s_uCurrentErrorMenuHash);
    M::s_uCurrentErrorMenuHash = 0;
    if (M::s_uLastFocusedMenuHash)
    {
        // The remembered menu may have closed in the meantime; it is focused only if still active,
        // and forgotten either way.
        if (Active(M::s_uLastFocusedMenuHash))
            GUISys::SetFocusedMenuByID(M::s_uLastFocusedMenuHash);
        M::s_uLastFocusedMenuHash = 0;
    }
    // Only what the error page held back is let go.
    if (s_bCreditsSuspended)
        Dosk_Credits_System::s_bSystemDisabled = false;
    s_bCreditsSuspended = false;
}

void ShowErrorPage(u32 uPage)
{
    // Read before a page is opened or closed, while it still names the menu beneath.
    const u32 uFocused = GUISys::GetFocusedMenuByID();
    if (uPage != M::s_uCurrentErrorMenuHash)
    {
        // A page that is not loaded cannot be shown.
        if (!GUISys::DoesMenuPageExist(uPage))
        {
            // Takes down an older error page as well, so it does not stay up for an error that no
            // longer applies.
            HideErrorPage();
            return;
        }
        // When one error page replaces another, the focus is likely on the old error page, so the
        // menu remembered first is kept.
        if (M::s_uCurrentErrorMenuHash == 0)
            M::s_uLastFocusedMenuHash = uFocused;
        else
            GUISys::CloseMenuPage(M::s_uCurrentErrorMenuHash);
        GUISys::OpenMenuPage(uPage, true, false);
        M::s_uCurrentErrorMenuHash = uPage;
    }
    else if (uFocused != uPage)
    {
        // Another menu took the focus while the error page was up: it becomes the one to return
        // to, and the error page takes the focus back.
        M::s_uLastFocusedMenuHash = uFocused;
        GUISys::SetFocusedMenuByID(uPage);
    }
    Dosk_Credits_System::s_bSystemDisabled = true;
    s_bCreditsSuspended = true;
}

// The save data is corrupt: the console's fatal page with the system text.
// The game stops there.
[[noreturn]] void ShowCorruptScreen()
{
    const Orvan_WChar* pwszText = Orvan_HashedLocalisedText::GetString(M::TEXT_PAGE_SYSTEM, M::TEXT_CORRUPT_DATA);
    unsigned int uLength = 0;
    while (pwszText && pwszText[uLength])
        ++uLength;
    // One more than the length for the terminator. Without a text the length is 0 and the buffer
    // is a valid empty string.
    std::vector<char> xText(uLength + 1, '\0');
    if (pwszText)
        Orvan_PrintfToBfr(xText.data(), "%S", uLength + 1, true, pwszText);
    // Must not return, as the function is declared noreturn.
    Console::OS::Fatal(xText.data());
}

void FindFilesIn(const char* pszFolder, const char* pszEnding, void (*pfnCallback)(const char*), unsigned int uDepth)
{
    Console::DVD::DirInfo xDir;
    // A folder that cannot be opened is passed over without a word to the caller.
    if (!Console::DVD::OpenDir(pszFolder, &xDir))
        return;
    Console::DVD::DirEntry xEntry;
    while (Console::DVD::ReadDir(&xDir, &xEntry))
    {
        // Reused for the next entry, so a callback that wants to keep the path has to copy it.
        char acPath[MAX_PATH_LENGTH];
        const int iLength = std::snprintf(acPath, sizeof(acPath), "%s\\%s", pszFolder, xEntry.name.c_str());
        if (iLength < 0 || static_cast<unsigned int>(iLength) >= sizeof(acPath))
            continue; // a path cut short would name another file
        if (xEntry.isDir)
        {
            // The starting folder has depth 0, so folders down to depth 8 are read. Each parent
            // stays open during the descent, which makes up to nine open at once.
            if (uDepth < MAX_FOLDER_DEPTH)
                FindFilesIn(acPath, pszEnding, pfnCallback, uDepth + 1);
        }
        else if (Orvan_StringUtil::EndsWith(acPath, pszEnding, true))
            pfnCallback(acPath);
    }
    Console::DVD::CloseDir(&xDir);
}

bool Cmd_EnableErrorScreen(bool bValue, bool bNoArgument, bool bHelp)
{
    // Without an argument there is no value to apply, so the setting stays as it was.
    if (bHelp || bNoArgument)
    {
        Orvan_CommandConsole::Printf("Enables the remote and pod disconnected error messages");
        return true;
    }
    M::s_bErrorScreensEnabled = bValue;
    return true;
}

bool Cmd_StrapReminderInit(bool bHelp)
{
    if (M::PrintHelp(bHelp, nullptr, "Performs initialisation for Vela Strap Reminder screen"))
        return true;
    // Nothing here turns these two back on; for the error pages the command
    // Menu.Vela.EnableErrorScreen can.
    M::s_bErrorScreensEnabled = false;
    Orvan_Vela_HomeButtonMenu::SetEnabled(false);
    return true;
}

bool Cmd_ProfileStartupCheck_Early(bool bHelp)
{
    if (M::PrintHelp(bHelp, nullptr, "This triggers the memcard read at game startup."))
        return true;
    // Only asks for the work; the logos play when Platform_Profile_ProcessStartupCheck_Early next
    // runs.
    M::s_bMemCardStartup_Early = true;
    return true;
}

bool Cmd_ProfileStartupCheck_Late(bool bHelp)
{
    if (M::PrintHelp(bHelp, nullptr, "This triggers the memcard read at game startup."))
        return true;
    // Starts the check; the flag then lets the late step pick up its result once the save system
    // is idle.
    Dosk_LoadAndSave::DoMemCardStartup();
    M::s_bMemCardStartup_Late = true;
    return true;
}
} // namespace

// The start-up checks' commands, among the profile rows.
void Dosk_Menus_RegisterStartupConsoleVars()
{
    using namespace Dosk_Menus_Registry;
    Cmd(u"Menu.Profile.MemCardBootCheck", Cmd_ProfileStartupCheck_Early);
    Cmd(u"Menu.Profile.GameStartupCheck", Cmd_ProfileStartupCheck_Late);
}

void Dosk_Menus::Platform_Initialise()
{
    using namespace Dosk_Menus_Registry;
    // The callback only stores an atomic flag, so it may be called off the main thread.
    Orvan_Vela_NAND::s_pfnNANDCorruptCallback = OpenCorruptScreen;
    s_ePlatform = 3;
    Var(u"Menu.Vela.ConnectPod1", &s_bConnectPod1);
    Var(u"Menu.Vela.ConnectPod2", &s_bConnectPod2);
    Cmd(u"Menu.Vela.EnableErrorScreen", Cmd_EnableErrorScreen);
    Cmd(u"Menu.Vela.StrapReminderInit", Cmd_StrapReminderInit);
}

void Dosk_Menus::Platform_Update()
{
    if (s_bCorruptDataReported.load())
        ShowCorruptScreen();
    const u32 uPage = ChooseErrorPage();
    if (uPage)
        ShowErrorPage(uPage);
    else
        HideErrorPage();
}

void Dosk_Menus::OpenCorruptScreen() { s_bCorruptDataReported.store(true); }

bool Dosk_Menus::IsCorruptScreenPending() { return s_bCorruptDataReported.load(); }

void Dosk_Menus::Platform_Profile_ProcessStartupCheck_Early()
{
    if (!s_bMemCardStartup_Early)
        return;
    // Lowered before the movies, so they play once for each request.
    s_bMemCardStartup_Early = false;
    s_bErrorScreensEnabled = false;
    GUISys::CloseMenuPage(PAGE_BOOT);
    for (const char* pszMovie : LOGO_MOVIES)
        if (s_pfnPlayLogoMovie)
            s_pfnPlayLogoMovie(pszMovie);
    GUISys::OpenMenuPage(PAGE_AFTER_LOGOS, true, true);
    SyncOptionSettings();
}

void Dosk_Menus::Platform_Profile_ProcessStartupCheck_Late()
{
    // While the save system is busy the flag stays up, and the next call tries again.
    if (!s_bMemCardStartup_Late || Dosk_LoadAndSave::IsBusy())
        return;
    s_bMemCardStartup_Late = false;
    const i32 iSlot = Dosk_PlayerProfileLoadAndSave::s_iProfileSlotIndex;
    if (iSlot == -1)
    {
        // The new game goes into the slot chosen for it.
        GUISys::OpenMenuPage(PAGE_BACKGROUND, false, false);
        s_iActiveProfileIndex = static_cast<i32>(Dosk_Vela_LoadAndSave::s_uProfileIndex);
        // Kept equal, so the index does not differ from its backup when editing starts.
        s_iActiveProfileIndexBackup = s_iActiveProfileIndex;
        StartProfileEditing(true);
        return;
    }
    s_iActiveProfileIndex = iSlot;
    SetStartLevelFromSave();
    OpenMainMenu();
}

void Dosk_Menus::Platform_ReturnToNewGameSlots()
{
    // The check opens on its first page, which the new game's slot list had
    // closed.
    Cmd_ProfileStartupCheck_Late(false);
    GUISys::CloseMenuPage(Dosk_Vela_LoadAndSave::PAGE_STARTUP);
    GUISys::ReturnToMenuPage(Dosk_Vela_LoadAndSave::PAGE_NEW_GAME, false);
}

// A file b.vela in the folder a reaches AddLevelFile as Envs\a\b.vela.
void Dosk_Menus::Platform_GetLevelFiles() { FindFiles("Envs", ".vela", AddLevelFile); }

void Dosk_Menus::FindFiles(const char* pszFolder, const char* pszEnding, void (*pfnCallback)(const char*))
{
    if (pszFolder && pszEnding && pfnCallback)
        FindFilesIn(pszFolder, pszEnding, pfnCallback, 0);
}

void Dosk_Menus::Platform_ConvertCharToUnicode(Orvan_WChar& rwcOut, char c)
{
    // Through unsigned char first: where char is signed, the byte 0xE9 would otherwise become
    // 0xFFE9 and not 0x00E9.
    rwcOut = static_cast<Orvan_WChar>(static_cast<unsigned char>(c));
}
