// The profile menus: the selection page with its five slots and their
// details, typing a new profile's name on the keyboard, and the load, save
// and delete operations the page starts on the save manager, whose end it
// waits for.
#include "engine/core/Orvan_CommandConsole.h"
#include "engine/core/Orvan_GetHashID.h"
#include "engine/files/Orvan_FileAccess.h"
#include "engine/gui/Orvan_GUIMenu_Element_Text.h"
#include "engine/gui/Orvan_GUIMenu_Menu_Page.h"
#include "engine/gui/Orvan_GUIMenu_System.h"
#include "game/core/Dosk_Settings.h"
#include "game/frontend/Dosk_LoadAndSave.h"
#include "game/frontend/Dosk_Menus.h"
#include "game/frontend/Dosk_Menus_Registry.h"
#include "game/frontend/Dosk_PlayerProfile.h"
#include "game/frontend/Dosk_PlayerProfileLoadAndSave.h"

#include <cstdio>
#include <cstring>

i32 Dosk_Menus::s_iActiveProfileIndexBackup = -1;
bool Dosk_Menus::s_bHilightedProfileInUseBackup = false;
bool Dosk_Menus::s_bHilightedProfileEmpty = true;
bool Dosk_Menus::s_bHilightedProfileInUse = false;
u32 Dosk_Menus::s_eProfileMenuType = 0;
bool Dosk_Menus::s_bProfileMenuActive = false;
u32 Dosk_Menus::s_uLastKnownProfileHash = 0;
bool Dosk_Menus::s_bLoadSaveProcessing = false;
bool Dosk_Menus::s_bLastLoadSaveBusyFlag = false;
Dosk_Menus::EditProfileState Dosk_Menus::s_eEditProfileState = Dosk_Menus::EDIT_IDLE;
Orvan_WChar Dosk_Menus::s_wszProfileEditName[PROFILE_NAME_LENGTH + 1] = {};
u32 Dosk_Menus::s_eProfTitleBackup = 0;
bool Dosk_Menus::s_bProfileOSKOnStartup = false;
bool Dosk_Menus::s_bStartupProfileFinishSave = false;
bool Dosk_Menus::s_bHasActiveProfile = false;

namespace
{
using GUISys = Orvan_GUIMenu_System;
using M = Dosk_Menus;
using PLS = Dosk_PlayerProfileLoadAndSave;

constexpr Orvan_WChar NO_SAVE_NAME[] = u"NoSave";

// The keyboard was cancelled: the name is abandoned.
bool s_bTextInputCancelled = false;

bool Active(u32 uPage) { return GUISys::IsMenuPageHashActive(uPage); }

Orvan_GUIMenu_Element_Text* TextItem(Orvan_GUIMenu_Menu_Page* pxPage, u32 uItem)
{
    Orvan_GUIMenu_Root* px = pxPage ? pxPage->FindContainerObject(uItem) : nullptr;
    return px && px->GetType() == Orvan_GUIMenu_Root::TYPE_ELEMENT_TEXT ? static_cast<Orvan_GUIMenu_Element_Text*>(px)
                                                                         : nullptr;
}

// Shows the text, or clears the item without one. True when there was text.
bool ShowText(Orvan_GUIMenu_Menu_Page* pxPage, u32 uItem, const Orvan_WChar* pwszText)
{
    if (Orvan_GUIMenu_Element_Text* pxText = TextItem(pxPage, uItem))
        pxText->SetText(pwszText ? pwszText : u"");
    return pwszText && pwszText[0];
}

bool IsSlot(unsigned int uSlot, const char* pszCommand)
{
    if (uSlot < M::PROFILE_SLOTS)
        return true;
    Orvan_CommandConsole::Printf("%s: there is no profile slot %u", pszCommand, uSlot);
    return false;
}

void BackUpActiveProfile()
{
    M::s_iActiveProfileIndexBackup = M::s_iActiveProfileIndex;
    M::s_bHilightedProfileInUseBackup = M::s_bHilightedProfileInUse;
}

// The slot the game in play saved to when the page began a slot operation;
// NO_OPERATION while none of the page's runs (a new game's save is none).
constexpr i32 NO_OPERATION = -2;
i32 s_iGameSlotBefore = NO_OPERATION;

// Starts the slot's load, save or delete. A load leaves the game's slot as
// it is until it has worked (the load list opens on the slot chosen); a
// save or a delete is of the slot chosen. The slot the game had is given
// back after an operation that did not work.
void BeginSlotOperation(unsigned int uSlot, void (*pfnOperation)(), bool bLoad)
{
    M::s_bLoadSaveProcessing = true;
    BackUpActiveProfile();
    s_iGameSlotBefore = PLS::s_iProfileSlotIndex;
    M::s_iActiveProfileIndex = static_cast<i32>(uSlot);
    if (bLoad)
        PLS::s_iSlotChosen = static_cast<i32>(uSlot);
    else
    {
        PLS::s_iProfileSlotIndex = static_cast<i32>(uSlot);
        PLS::Platform_SetSaveSlot(static_cast<i32>(uSlot));
    }
    pfnOperation();
}

void EndTextInput()
{
    GUISys::Platform_EndTextInput();
    M::s_eEditProfileState = M::EDIT_IDLE;
}

// The name is abandoned: back to the slots it was asked for, the slot left
// still highlighted. A new game's slot list takes up the start-up check
// again, so that no game starts before the player has chosen one.
void LeaveNameEntry()
{
    if (M::s_bProfileOSKOnStartup)
        M::Platform_ReturnToNewGameSlots();
    else
        GUISys::ReturnToMenuPage(M::PAGE_PROFILE_SELECT, false);
}

// The new profile is made, saved, and its first level waits for the save.
void BeginNewProfile()
{
    M::s_eTitleType = M::s_eProfTitleBackup;
    M::ClearPlayerPreferences();
    Dosk_Settings::Initialise();
    if (Dosk_PlayerProfile* pxProfile = Dosk_Settings::GetPlayerProfile(0))
        pxProfile->SetProfileName(M::s_wszProfileEditName);
    M::s_bLoadSaveProcessing = true;
    M::GetLevelFilenameFromNumber(0, M::s_acStartLevelName, sizeof(M::s_acStartLevelName));
    Dosk_Settings::SetLevelName(M::s_acStartLevelName);
    PLS::s_iProfileSlotIndex = M::s_iActiveProfileIndex;
    PLS::Platform_SetSaveSlot(M::s_iActiveProfileIndex);
    Dosk_LoadAndSave::SetLevelFileName(M::s_acStartLevelName);
    Dosk_LoadAndSave::s_bIsLoadingSavedCheckpoint = false;
    Dosk_LoadAndSave::s_bGameInProgress = true;
    s_iGameSlotBefore = NO_OPERATION;
    Dosk_LoadAndSave::DoSave(false, false, false);
    Dosk_LoadAndSave::DoMemCardSave();
    M::s_bStartupProfileFinishSave = true;
}

// Each slot's label names the profile it holds, or says it is empty.
void ShowSlotLabels()
{
    Orvan_GUIMenu_Menu_Page* pxPage = GUISys::GetMenuPageByID(M::PAGE_PROFILE_SELECT);
    for (u32 uSlot = 0; uSlot < M::PROFILE_SLOTS; ++uSlot)
    {
        Orvan_GUIMenu_Element_Text* pxLabel = TextItem(pxPage, M::PROFILE_SLOT_LABELS[uSlot]);
        if (!pxLabel)
            continue;
        const Orvan_WChar* pwszName = Dosk_LoadAndSave::GetProfileName(uSlot);
        if (pwszName && pwszName[0])
            pxLabel->SetText(pwszName);
        else
        {
            pxLabel->SetTextPage(M::TEXT_PAGE_FRONTEND);
            pxLabel->SetTextID(Orvan_GetHashID("MENU_PROFILE_LABEL_EMPTY"));
        }
    }
}

bool Help(bool bHelp, const char* pszText) { return M::PrintHelp(bHelp, nullptr, pszText); }

bool Cmd_SetNameTextData(bool bHelp)
{
    Help(bHelp, "sets the text element that needs the current profile name.");
    return true;
}

bool Cmd_CreateOrLoadProfile(unsigned int uSlot, bool, bool)
{
    if (M::s_eProfileMenuType == 2 || !IsSlot(uSlot, "Menu.Profile.CreateOrLoadProfile"))
        return true;
    if (M::s_bHilightedProfileEmpty)
    {
        GUISys::CloseMenuPage(M::PAGE_PROFILE_SELECT);
        BackUpActiveProfile();
        M::s_iActiveProfileIndex = static_cast<i32>(uSlot);
        M::StartProfileEditing(false);
        return true;
    }
    // On the save page a slot is saved into.
    const bool bLoad = M::s_eProfileMenuType != 1;
    BeginSlotOperation(uSlot, bLoad ? Dosk_LoadAndSave::DoMemCardLoad : Dosk_LoadAndSave::DoMemCardSave, bLoad);
    return true;
}

bool Cmd_ChangeProfile(unsigned int uSlot, bool, bool)
{
    if (IsSlot(uSlot, "Menu.Profile.ChangeProfile"))
        BeginSlotOperation(uSlot, Dosk_LoadAndSave::DoMemCardLoad, true);
    return true;
}

bool Cmd_DeleteProfile(unsigned int uSlot, bool, bool)
{
    if (M::s_bHilightedProfileEmpty || M::s_bHilightedProfileInUse || !IsSlot(uSlot, "Menu.Profile.DeleteProfile"))
        return true;
    BeginSlotOperation(uSlot, Dosk_LoadAndSave::DoMemCardDelete, false);
    return true;
}

bool Cmd_CancelCreation(bool)
{
    EndTextInput();
    GUISys::CloseMenuPage(M::PAGE_KEYBOARD);
    LeaveNameEntry();
    M::s_iActiveProfileIndex = M::s_iActiveProfileIndexBackup;
    M::s_bHilightedProfileInUse = M::s_bHilightedProfileInUseBackup;
    return true;
}

bool Cmd_DeInitOSK(bool)
{
    EndTextInput();
    return true;
}

bool Cmd_RestartOSK(bool)
{
    M::s_eEditProfileState = M::EDIT_START;
    M::s_eCalloutType = 0;
    return true;
}

bool Cmd_SetupProfileSelection(bool bHelp)
{
    if (Help(bHelp, "Used to setup the dynamic data in the profile selection screen."))
        return true;
    M::s_eTitleType = 0;
    M::s_eCalloutType = 0;
    Dosk_LoadAndSave::DoMemCardGetDirectory();
    // The labels as the page shows them after a load, however it was reached.
    ShowSlotLabels();
    M::s_bProfileMenuActive = true;
    return true;
}

bool Cmd_ShutdownProfileSelection(bool)
{
    M::s_bProfileMenuActive = false;
    M::s_uLastKnownProfileHash = 0;
    return true;
}

bool Cmd_OpenPSPQuery(bool)
{
    GUISys::OpenMenuPageIfPresent(M::PAGE_PROFILE_QUERY, true, true);
    return true;
}

bool Cmd_StartPSPNameEntry(bool bHelp)
{
    if (M::PrintHelp(bHelp, "Menu.StartNameEntry",
                     "    used to specifically start the doskins name entry sequence on PSP."))
        return true;
    M::StartProfileEditing(false);
    return true;
}

} // namespace

// Registers the profile pages' commands and variables.
void Dosk_Menus_RegisterProfileConsoleVars()
{
    using namespace Dosk_Menus_Registry;
    Cmd(u"Menu.StartPSPNameEntry", Cmd_StartPSPNameEntry);
    Var(u"Menu.HasActiveProfile", &M::s_bHasActiveProfile);
    Cmd(u"Menu.Profile.SetNameTextData", Cmd_SetNameTextData);
    const Orvan_CommandConsole::Parameter xSlot = {.dMin = 0, .dMax = M::PROFILE_SLOTS - 1, .bNeeded = true};
    Cmd(u"Menu.Profile.CreateOrLoadProfile", Cmd_CreateOrLoadProfile, xSlot);
    Cmd(u"Menu.Profile.DeleteProfile", Cmd_DeleteProfile, xSlot);
    Cmd(u"Menu.Profile.CancelCreation", Cmd_CancelCreation);
    Cmd(u"Menu.Profile.DeInitOSK", Cmd_DeInitOSK);
    Cmd(u"Menu.Profile.RestartOSK", Cmd_RestartOSK);
    Cmd(u"Menu.Profile.ChangeProfile", Cmd_ChangeProfile, xSlot);
    Cmd(u"Menu.Profile.SetupProfileSelection", Cmd_SetupProfileSelection);
    Cmd(u"Menu.Profile.ShutdownProfileSelection", Cmd_ShutdownProfileSelection);
    Var(u"Menu.Profile.HilightedProfileEmpty", &M::s_bHilightedProfileEmpty);
    Var(u"Menu.Profile.HilightedProfileInUse", &M::s_bHilightedProfileInUse);
    Var(u"Menu.Profile.MenuType", &M::s_eProfileMenuType, 0u, 2u);
    Cmd(u"Menu.Profile.OpenPSPQuery", Cmd_OpenPSPQuery);
}

void Dosk_Menus::SetStartLevelFromSave()
{
    if (Dosk_LoadAndSave::s_bSaveReturnsToCheckpoint)
    {
        // A save made when the levels had another extension names its level
        // by that one: the level with the same stem on this disc is it.
        const char* pszSaved = Dosk_LoadAndSave::s_szLevelFileName;
        const char* pszDot = std::strrchr(pszSaved, '.');
        char acOnDisc[sizeof(s_acStartLevelName)];
        if (pszDot && !std::strchr(pszDot, '\\') && !Orvan_FileAccess::Platform_FileExists(pszSaved) &&
            std::snprintf(acOnDisc, sizeof(acOnDisc), "%.*s.%s", static_cast<int>(pszDot - pszSaved), pszSaved,
                          Platform_GetLevelExtension()) < static_cast<int>(sizeof(acOnDisc)) &&
            Orvan_FileAccess::Platform_FileExists(acOnDisc))
            Dosk_LoadAndSave::SetLevelFileName(acOnDisc);
        SetStartLevelName(Dosk_LoadAndSave::s_szLevelFileName);
    }
    else
        std::snprintf(s_acStartLevelName, sizeof(s_acStartLevelName), "%s.%s",
                      GetHubToReturnTo(Dosk_LoadAndSave::s_szLevelFileName), Platform_GetLevelExtension());
}

void Dosk_Menus::StartProfileEditing(bool bFromStartup)
{
    s_eEditProfileState = EDIT_START;
    s_bProfileOSKOnStartup = bFromStartup;
}

void Dosk_Menus::Profile_UpdateMemCardOps()
{
    const bool bBusy = Dosk_LoadAndSave::IsBusy();
    if (PLS::s_eResult == PLS::RESULT_IN_PROGRESS)
    {
        s_uLastKnownProfileHash = 0;
        ShowSlotLabels();
    }
    if (!bBusy && s_bLoadSaveProcessing)
    {
        s_bLoadSaveProcessing = false;
        PLS::s_iSlotChosen = -1;
        // The lit slot's details are shown again for the slot in use as it
        // ends up (while the operation ran, it was the slot chosen).
        s_uLastKnownProfileHash = 0;
        const u32 uState = Dosk_LoadAndSave::GetLoadSaveOperationState();
        // The slot in use is the one the game was loaded from, whichever
        // was chosen here; an operation that did not work changes none.
        if (uState == PLS::OPERATION_LOADED)
        {
            s_iActiveProfileIndex = PLS::s_iProfileSlotIndex;
            SetStartLevelFromSave();
        }
        else if (uState != PLS::OPERATION_SAVED && s_iGameSlotBefore != NO_OPERATION)
        {
            s_iActiveProfileIndex = PLS::s_iProfileSlotIndex = s_iGameSlotBefore;
            PLS::Platform_SetSaveSlot(s_iGameSlotBefore);
        }
        s_iGameSlotBefore = NO_OPERATION;
        if (uState == PLS::OPERATION_LOADED || uState == PLS::OPERATION_SAVED)
        {
            GUISys::CloseMenuPage(PAGE_PROFILE_SELECT);
            GUISys::OpenMenuPage(PAGE_MAIN_MENU, true, true);
        }
    }
    s_bLastLoadSaveBusyFlag = bBusy;
}

void Dosk_Menus::Profile_UpdateEditing()
{
    switch (s_eEditProfileState)
    {
    case EDIT_START:
        s_bTextInputCancelled = false;
        if (s_bSaveAllowed)
        {
            s_eProfTitleBackup = s_eTitleType;
            s_eTitleType = 0;
            s_eCalloutType = 0;
            s_wszProfileEditName[0] = 0;
            GUISys::StartTextInput(0, s_wszProfileEditName, PROFILE_NAME_LENGTH, u"PROFILE_ENTER_NAME");
            s_eEditProfileState = EDIT_TYPING;
            // Without the keyboard's page (its opener has said so) the
            // entry ended at once: back to the slots the name was asked for.
            if (!GUISys::DoesMenuPageExist(PAGE_KEYBOARD))
                Cmd_CancelCreation(false);
        }
        else
        {
            for (u32 i = 0; i < sizeof(NO_SAVE_NAME) / sizeof(NO_SAVE_NAME[0]); ++i)
                s_wszProfileEditName[i] = NO_SAVE_NAME[i];
            s_eEditProfileState = EDIT_FINISH;
        }
        break;
    case EDIT_TYPING:
        GUISys::Platform_UpdateTextInput();
        if (!GUISys::Platform_IsTextInputFinished())
            break;
        s_bTextInputCancelled = GUISys::Platform_IsTextInputCancelled();
        GUISys::Platform_EndTextInput();
        if (s_bTextInputCancelled)
        {
            s_wszProfileEditName[0] = 0;
            s_eEditProfileState = EDIT_FINISH;
        }
        // Only the slot being made is left out (it may hold the save the new
        // game replaces): the game in play's name is taken too.
        else if (PLS::Platform_IsProfileNameDuplicate(s_wszProfileEditName, s_iActiveProfileIndex))
        {
            GUISys::OpenMenuPage(PAGE_DUPLICATE_NAME, true, true);
            s_eCalloutType = 8;
            s_eEditProfileState = EDIT_DUPLICATE;
        }
        else
            s_eEditProfileState = EDIT_FINISH;
        break;
    case EDIT_FINISH:
        s_eEditProfileState = EDIT_IDLE;
        if (s_bTextInputCancelled)
            LeaveNameEntry();
        else
            BeginNewProfile();
        break;
    default: break;
    }
}

void Dosk_Menus::Profile_UpdateInfo()
{
    if (!s_bProfileMenuActive)
        return;
    Orvan_GUIMenu_Menu_Page* pxPage = GUISys::GetMenuPageByID(PAGE_PROFILE_SELECT);
    if (!pxPage || !Active(PAGE_PROFILE_SELECT))
        return;
    const u32 uWidget = pxPage->GetFocusedWidgetID();
    if (uWidget == s_uLastKnownProfileHash)
        return;
    if (uWidget >= PROFILE_SLOT_WIDGET_0 && uWidget < PROFILE_SLOT_WIDGET_0 + PROFILE_SLOTS)
    {
        const u32 uSlot = uWidget - PROFILE_SLOT_WIDGET_0;
        s_bHilightedProfileEmpty = true;
        s_bHilightedProfileInUse = static_cast<i32>(uSlot) == s_iActiveProfileIndex;
        ShowText(pxPage, PROFILE_DETAIL_NAME, Dosk_LoadAndSave::GetProfileName(uSlot));
        if (ShowText(pxPage, PROFILE_DETAIL_DATE, Dosk_LoadAndSave::GetProfileDateTimeText(uSlot)))
            s_bHilightedProfileEmpty = false;
        ShowText(pxPage, PROFILE_DETAIL_DESCRIPTION, Dosk_LoadAndSave::GetProfileDescription(uSlot));
    }
    s_uLastKnownProfileHash = uWidget;
}

void Dosk_Menus::Profile_WaitForStartupProfileFinishSave()
{
    if (s_bStartupProfileFinishSave && !Dosk_LoadAndSave::IsBusy())
    {
        LoadLevel();
        s_bStartupProfileFinishSave = false;
    }
}
