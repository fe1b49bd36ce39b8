/*
 * Gathers health, power, buddy, boss, house, counter and notice state for the player's display,
 * exposes it as console variables and posts bar and number values to the GUI. Initialise registers
 * the variables and loads the pages; the constructor and destructor count the HUDs, so shared
 * pages open with the first and close with the last. Update refreshes the state, leaving slower
 * work to SlowUpdate on a timed tick, and Render places the player's page in its camera's part of
 * the screen. Much of the state is static and so shared by all HUDs, while the tick time, blink
 * counter and saved page layout belong to each object.
 */
#include "game/frontend/Dosk_Player_HUD.h"

#include "engine/core/Orvan_CommandConsole.h"
#include "engine/core/Orvan_GetHashID.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/core/Orvan_Timers.h"
#include "engine/core/Orvan_Viewport.h"
#include "engine/cutscene/Orvan_Dialogue_System.h"
#include "engine/entity/Orvan_Blueprint_System.h"
#include "engine/entity/Orvan_Entity_Server.h"
#include "engine/entity/Orvan_ServerEntity_CountedTrigger.h"
#include "engine/entity/Orvan_ServerEntity_TimeTrigger.h"
#include "engine/files/Orvan_ChunkLoading_System.h"
#include "engine/gui/Orvan_GUIMenu_Draw.h"
#include "engine/gui/Orvan_GUIMenu_Element_Text.h"
#include "engine/gui/Orvan_GUIMenu_Menu_Page.h"
#include "engine/gui/Orvan_GUIMenu_System.h"
#include "engine/render/Orvan_Camera.h"
#include "engine/render/Orvan_Render.h"
#include "game/actors/Dosk_ClientEntity_Player.h"
#include "game/actors/Dosk_Player.h"
#include "game/actors/Dosk_ServerEntity_Player.h"
#include "game/core/Dosk_Game_Core.h"
#include "game/core/Dosk_GameCamera.h"
#include "game/core/Dosk_Settings.h"
#include "game/frontend/Dosk_Character_HUD.h"
#include "game/frontend/Dosk_HUD_System.h"
#include "game/frontend/Dosk_Menus.h"
#include "game/frontend/Dosk_PlayerProfile.h"
#include "game/frontend/Dosk_PlayerUpgrades.h"
#include "game/frontend/Dosk_ThoughtBubble.h"
#include "game/npc/Dosk_ClientActor_Buddy.h"
#include "game/npc/Dosk_ClientActor_NPC.h"
#include "game/npc/Dosk_ServerActor_Gorgan.h"
#include "game/objects/Dosk_ServerEntity_DestructibleObject.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

bool Dosk_Player_HUD::s_bCameraIconActive = false;
bool Dosk_Player_HUD::s_bPlayerHealthBarActive = false;
bool Dosk_Player_HUD::s_bBuddyHealthBarActive = false;
u32 Dosk_Player_HUD::s_uBuddyFrame = 0;
u32 Dosk_Player_HUD::s_uBuddyHealth = 0;
bool Dosk_Player_HUD::s_bBuddyIsIdle = false;
bool Dosk_Player_HUD::s_bBuddyIsRunning = false;
bool Dosk_Player_HUD::s_bBuddyIsFighting = false;
bool Dosk_Player_HUD::s_bCollectibleHUDActive = false;
u32 Dosk_Player_HUD::s_uCollectibleToShow = 0;
u32 Dosk_Player_HUD::s_uClicheToShow = 0;
u32 Dosk_Player_HUD::s_uPowerupToShow = 0;
bool Dosk_Player_HUD::s_bPowerBarVisible = false;
bool Dosk_Player_HUD::s_bDisplayTutorialText = false;
bool Dosk_Player_HUD::s_bPimmIsBuddy = false;
bool Dosk_Player_HUD::s_bDorbIsBuddy = false;
bool Dosk_Player_HUD::s_bYelaIsBuddy = false;
bool Dosk_Player_HUD::s_bTruneIsBuddy = false;
bool Dosk_Player_HUD::s_abCounterEnabled[COUNTER_TYPES] = {};
bool Dosk_Player_HUD::s_bBossHealthEnabled = false;
u32 Dosk_Player_HUD::s_uCurrentBoss = 0;
bool Dosk_Player_HUD::s_bShowNoSwitchIcon = false;
bool Dosk_Player_HUD::s_bInvincible = false;
bool Dosk_Player_HUD::s_bObjectiveNotificationVisible = false;
bool Dosk_Player_HUD::s_bObjectiveCompleteVisible = false;
bool Dosk_Player_HUD::s_bCheckpointVisible = false;
u32 Dosk_Player_HUD::s_eGestureToShow = 0;
u32 Dosk_Player_HUD::s_uMaxHealthLevel = 0;
bool Dosk_Player_HUD::s_bInterruptContinueButtonActive = false;
bool Dosk_Player_HUD::s_bForceDorbBallOn = false;
bool Dosk_Player_HUD::s_bDisableInterruptScreens = false;
bool Dosk_Player_HUD::s_bHouseHUDEnabled = false;
u32 Dosk_Player_HUD::s_auHouseStatus[3] = {};
bool Dosk_Player_HUD::s_bSubtitleVisible = false;
f32 Dosk_Player_HUD::s_fLeftScreenXOffset = 0.0f;
f32 Dosk_Player_HUD::s_fRightScreenXOffset = 95.0f;
bool Dosk_Player_HUD::s_bCanDropin = false;
u32 Dosk_Player_HUD::s_uReferences = 0;
u32 Dosk_Player_HUD::s_uTriggerGUID = 0;
i32 Dosk_Player_HUD::s_eCounterType = 0;
u32 Dosk_Player_HUD::s_auHouseGuids[3] = {NO_GUID, NO_GUID, NO_GUID};
bool Dosk_Player_HUD::s_abHouseDestroyed[3] = {};
u32 Dosk_Player_HUD::s_uLastHealthLevel = 0;
f32 Dosk_Player_HUD::s_fTutorialTextTimeoutStart = 0.0f;
f32 Dosk_Player_HUD::s_fCollectibleTimeoutStart = 0.0f;
f32 Dosk_Player_HUD::s_fCheckpointTimeout = 0.0f;
f32 Dosk_Player_HUD::s_fGestureTimeout = 0.0f;
f32 Dosk_Player_HUD::s_fObjectiveTimeout = 0.0f;
f32 Dosk_Player_HUD::s_fBuddyStatusTimeoutStart = 0.0f;
f32 Dosk_Player_HUD::s_fInterruptScreenTimeout = 0.0f;
bool Dosk_Player_HUD::s_bCheckpointLoaded = false;
bool Dosk_Player_HUD::s_bSinglePlayerLevel = false;
u32 Dosk_Player_HUD::s_uNumActiveClicheInterrupts = 0;
u32 Dosk_Player_HUD::s_uNumActiveCollectibleInterrupts = 0;
u32 Dosk_Player_HUD::s_uNumActivePowerupInterrupts = 0;
u32 Dosk_Player_HUD::s_uLastSubtitleHash = 0;
// Places of the global page's elements from before the split-screen move. Null means they are not
// moved, so the pointer doubles as the flag for that.
Orvan_Vector_3* Dosk_Player_HUD::s_pxOriginalElementPositions = nullptr;
// Each pair names an element and the anchor whose place it takes while the screen is split.
const Dosk_Player_HUD::HashPair Dosk_Player_HUD::s_axGlobalRepositionList[3] = {
    {0x91697AC9, 0x0B663792}, {0x6194954E, 0xA9C95910}, {0x533E0427, 0xBD508129}};

namespace
{
using GUISys = Orvan_GUIMenu_System;
// Indexed by counter type, with 0 for no counter. Types 2 and 3 write to the same countdown text
// and differ only in how UpdateCounter formats the time.
constexpr u32 COUNTER_ELEMENTS[Dosk_Player_HUD::COUNTER_TYPES] = {0, Dosk_Player_HUD::ELEMENT_FLAG_COUNT,
                                                                  Dosk_Player_HUD::ELEMENT_COUNTDOWN,
                                                                  Dosk_Player_HUD::ELEMENT_COUNTDOWN,
                                                                  Dosk_Player_HUD::ELEMENT_HOUSE_COUNT};
constexpr int COUNTER_FLAGS = 1, COUNTER_BOMB = 3;
constexpr int FLAGS_TO_FIND = 20;
constexpr u16 CLASS_BOSS_STATUE = 0x8021, CLASS_BOSS_BEVVY = 0x8023, CLASS_BOSS_APE = 0x8020;
constexpr f32 APE_HEALTH = 605.0f;
constexpr f32 BEVVY_HEALTH = 100.0f;
constexpr u32 PARAM_BEVVY_MAX_HEALTH = 0xB735025C;
constexpr f32 BUDDY_STATUS_TIME = 3.0f;
constexpr u32 BUDDY_IDLE = 0x2, BUDDY_RUNNING = 0x4, BUDDY_FIGHTING = 0x601;
constexpr u32 GUI_FLAG_NO_WIDESCREEN_OFFSET = 0x4000;
constexpr u32 HOUSE_NONE = 999;
// Command bits in the fourth word of the house message. RegisterHousesWithHUD tests them in this
// order, so register wins over clear, and clear over destroy and restore.
constexpr u32 HOUSE_REGISTER = 1u << 31, HOUSE_CLEAR = 1u << 30, HOUSE_DESTROY = 1u << 29, HOUSE_RESTORE = 1u << 28;
constexpr u32 HOUSE_SELECT[3] = {1u << 27, 1u << 26, 1u << 25};
constexpr u32 PAGE_THOUGHT_BUBBLES[2] = {Dosk_ThoughtBubble::PAGE_IDS[0], Dosk_ThoughtBubble::PAGE_IDS[1]};

f32 Now() { return Orvan_Timers::GetLocalScaledTime(); }
// Rounds to the nearest whole number, halves away from zero, so 2.5 gives 3. NaN and infinities
// give 0 and large values are held to one thousand million either way, because converting a float
// outside the range of int is undefined.
int Round(f32 f) { return std::isfinite(f) ? static_cast<int>(std::round(f < -1e9f ? -1e9f : (f > 1e9f ? 1e9f : f))) : 0; }
// The fraction of the maximum; 0 for a maximum of 0.
f32 Fraction(f32 fValue, f32 fMax) { return fMax != 0.0f ? fValue / fMax : 0.0f; }

// Built byte by byte, so the result does not depend on the machine's byte order and p needs no
// alignment. The bytes 00 00 03 E7 give 999.
u32 BigEndianWord(const u8* p) { return u32(p[0]) << 24 | u32(p[1]) << 16 | u32(p[2]) << 8 | u32(p[3]); }

// The type is tested before the static_cast, so an object of another type gives null just as a
// missing one does; callers must test for it.
Orvan_GUIMenu_Element_Text* FindText(u32 uID)
{
    Orvan_GUIMenu_Root* px = GUISys::FindRootObjectByID(uID);
    return px && px->GetType() == Orvan_GUIMenu_Root::TYPE_ELEMENT_TEXT ? static_cast<Orvan_GUIMenu_Element_Text*>(px)
                                                                          : nullptr;
}

// Returns true when only the help text was asked for; the hook must then return without acting.
bool Help(bool bHelp, const char* pszText)
{
    if (bHelp)
        Orvan_CommandConsole::Printf("%s", pszText);
    return bHelp;
}

// Makes a camera current with its settings applied.
void MakeCameraCurrent(unsigned int uCamera)
{
    Orvan_Camera::SetCameraIndex(uCamera);
    Orvan_Render::ApplyCameraSettings();
}
} // namespace

// Takes bits 19 and 20 of the flag word as a level from 0 to 3. The default flags 0x9D800000 have
// both clear and give 0, while 0x00180000 would give 3.
u32 Dosk_Player_HUD::GetHealthUpgradeLevel() { return (Dosk_PlayerUpgrades::GetAllFlags() >> 19) & 3u; }

const Dosk_ClientEntity_Player* Dosk_Player_HUD::GetPlayer() const
{
    // Null both for no actor and for an actor that is not a player, so Update and Render need just
    // one test.
    return dynamic_cast<const Dosk_ClientEntity_Player*>(m_pxActor);
}

bool Dosk_Player_HUD::LevelNameContains(const char* pszCode)
{
    if (!pszCode || !*pszCode)
        return false;
    char acUpper[sizeof(Dosk_Settings::s_acLevelName)];
    u32 i = 0;
    // Stops one short of the buffer's size, which leaves room for the terminator even if the name
    // fills its array. Only the level name is raised to capitals, so pszCode must be given in
    // capitals: "E1" is found in "e1_a", but "e1" never is.
    for (; i + 1 < sizeof(acUpper) && Dosk_Settings::s_acLevelName[i]; ++i)
    {
        const char c = Dosk_Settings::s_acLevelName[i];
        acUpper[i] = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    }
    acUpper[i] = '\0';
    return std::strstr(acUpper, pszCode) != nullptr;
}

void Dosk_Player_HUD::SetupStatics()
{
    s_bCameraIconActive = false;
    constexpr auto R = Orvan_CommandConsole::REMOVE_AT_RESET;
    using C = Orvan_CommandConsole;
    C::AddVar(u"HUD.Camera.1.IconActive", &s_bCameraIconActive, R, 0);
    C::AddVar(u"HUD.Global.PlayerHealthActive", &s_bPlayerHealthBarActive, R, 0);
    C::AddVar(u"HUD.Global.BuddyHealthActive", &s_bBuddyHealthBarActive, R, 0);
    C::AddVar(u"HUD.Global.BuddyAnimFrame", &s_uBuddyFrame, 0u, 100u, R, 0);
    C::AddVar(u"HUD.Global.BuddyHealth", &s_uBuddyHealth, 0u, 100u, R, 0);
    C::AddVar(u"HUD.Global.BuddyIsIdle", &s_bBuddyIsIdle, R, 0);
    C::AddVar(u"HUD.Global.BuddyIsRunning", &s_bBuddyIsRunning, R, 0);
    C::AddVar(u"HUD.Global.BuddyIsFighting", &s_bBuddyIsFighting, R, 0);
    C::AddVar(u"HUD.Global.CollectibleHUDActive", &s_bCollectibleHUDActive, R, 0);
    C::AddVar(u"HUD.Global.CollectibleToShow", &s_uCollectibleToShow, 0u, 100u, R, 0);
    C::AddVar(u"HUD.Global.ClicheToShow", &s_uClicheToShow, 0u, 100u, R, 0);
    C::AddVar(u"HUD.Global.PowerupToShow", &s_uPowerupToShow, 0u, 100u, R, 0);
    C::AddVar(u"HUD.Global.PowerBarVisible", &s_bPowerBarVisible, R, 0);
    C::AddVar(u"HUD.Global.DisplayTutorialText", &s_bDisplayTutorialText, R, 0);
    C::AddVar(u"HUD.Pimm.IsBuddy", &s_bPimmIsBuddy, R, 0);
    C::AddVar(u"HUD.Dorb.IsBuddy", &s_bDorbIsBuddy, R, 0);
    C::AddVar(u"HUD.Yela.IsBuddy", &s_bYelaIsBuddy, R, 0);
    C::AddVar(u"HUD.Trune.IsBuddy", &s_bTruneIsBuddy, R, 0);
    // The index is the counter type that SetupHUDTrigger switches on. Type 0 means no counter and
    // has no variable.
    C::AddVar(u"HUD.Global.FlagCountActive", &s_abCounterEnabled[1], R, 0);
    C::AddVar(u"HUD.Global.CountdownActive", &s_abCounterEnabled[2], R, 0);
    C::AddVar(u"HUD.Global.C4TimerActive", &s_abCounterEnabled[3], R, 0);
    C::AddVar(u"HUD.Global.HouseCountActive", &s_abCounterEnabled[4], R, 0);
    C::AddVar(u"HUD.Global.BossHUDActive", &s_bBossHealthEnabled, R, 0);
    C::AddVar(u"HUD.Global.BossType", &s_uCurrentBoss, 0u, 100u, R, 0);
    C::AddVar(u"HUD.Global.ShowNoSwitchIcon", &s_bShowNoSwitchIcon, R, 0);
    C::AddVar(u"HUD.Global.PlayerIsInvincible", &s_bInvincible, R, 0);
    C::AddVar(u"HUD.Global.ObjectiveNotificationVisible", &s_bObjectiveNotificationVisible, R, 0);
    C::AddVar(u"HUD.Global.ObjectiveCompleteVisible", &s_bObjectiveCompleteVisible, R, 0);
    C::AddVar(u"HUD.Global.CheckpointMessageVisible", &s_bCheckpointVisible, R, 0);
    C::AddVar(u"HUD.Global.GestureIconToShow", &s_eGestureToShow, 0u, 100u, R, 0);
    C::AddVar(u"HUD.Global.MaxHealthLevel", &s_uMaxHealthLevel, 0u, 10u, R, 0);
    C::AddVar(u"HUD.Global.InterruptButtonEnabled", &s_bInterruptContinueButtonActive, R, 0);
    C::AddVar(u"HUD.Dorb.ForceDorbballOn", &s_bForceDorbBallOn, R, 0);
    C::AddVar(u"HUD.Global.DisableInterruptScreens", &s_bDisableInterruptScreens, R, 0);
    C::AddVar(u"HUD.Global.HouseHUD.Active", &s_bHouseHUDEnabled, R, 0);
    C::AddVar(u"HUD.Global.HouseHUD.House1", &s_auHouseStatus[0], 0u, 5u, R, 0);
    C::AddVar(u"HUD.Global.HouseHUD.House2", &s_auHouseStatus[1], 0u, 5u, R, 0);
    C::AddVar(u"HUD.Global.HouseHUD.House3", &s_auHouseStatus[2], 0u, 5u, R, 0);
    C::AddVar(u"HUD.Global.SubtitlesVisible", &s_bSubtitleVisible, R, 0);
    C::AddVar(u"HUD.Splitscreen.LeftScreenXOffset", &s_fLeftScreenXOffset, 0.0f, 1024.0f, R, 0);
    C::AddVar(u"HUD.Splitscreen.RightScreenXOFfset", &s_fRightScreenXOffset, 0.0f, 1024.0f, R, 0);
    C::AddVar(u"HUD.Splitscreen.CanDropIn", &s_bCanDropin, R, 0);
    C::AddCmd(u"HUD.Global.InterruptInit", CommandConsoleMenuInitHook, R, 0);
    C::AddCmd(u"HUD.Global.InterruptShutdown", CommandConsoleMenuShutdownHook, R, 0);
    // The engine's dialogue code reaches the HUD through this pointer, so it needs no knowledge of
    // the game's class.
    Orvan_Dialogue_System::s_pfnProjectRenderSubtitles = RenderSubtitles;
}

void Dosk_Player_HUD::Initialise()
{
    SetupStatics();
    Orvan_ChunkLoading_System::LoadOrvanFile("GUIMenu\\GloblHUD.guiBE");
    // The interrupt screens and thought bubbles are pages a disc may lack.
    for (const char* pszFile : {"GUIMenu\\Intrpts.guiBE", "GUIMenu\\tbubbles.guiBE"})
        Orvan_ChunkLoading_System::LoadOrvanFileIfPresent(pszFile);
}

void Dosk_Player_HUD::Shutdown()
{
    GUISys::DestroyMenuPage(PAGE_GLOBAL, false);
    for (u32 uPage : PAGE_THOUGHT_BUBBLES)
        GUISys::DestroyMenuPage(uPage, false);
    // delete[] accepts null, so this holds whether or not the elements were moved. Clearing the
    // pointer lets a later reposition save the places afresh.
    delete[] s_pxOriginalElementPositions;
    s_pxOriginalElementPositions = nullptr;
}

void Dosk_Player_HUD::ResetForNewLevel()
{
    // Switches off what the last level may have left showing. Notices are cleared together with
    // their timeouts, where 0 means no timer is running. The house GUIDs are kept, but
    // UpdateHouseStatusHUD ignores them while the house display is off.
    s_bHouseHUDEnabled = false;
    for (bool& b : s_abCounterEnabled)
        b = false;
    s_bObjectiveNotificationVisible = s_bObjectiveCompleteVisible = s_bCheckpointVisible = false;
    s_fObjectiveTimeout = s_fCheckpointTimeout = 0.0f;
    s_bDisplayTutorialText = false;
    s_eGestureToShow = 0;
    s_fGestureTimeout = 0.0f;
    s_bCollectibleHUDActive = false;
    s_bCameraIconActive = false;
    s_bPlayerHealthBarActive = s_bBuddyHealthBarActive = false;
    s_bBuddyIsIdle = s_bBuddyIsRunning = s_bBuddyIsFighting = false;
    s_bPowerBarVisible = false;
    s_bPimmIsBuddy = s_bDorbIsBuddy = s_bYelaIsBuddy = s_bTruneIsBuddy = false;
    s_bBossHealthEnabled = false;
    s_bShowNoSwitchIcon = false;
    s_bInvincible = false;
    s_bForceDorbBallOn = false;
}

Dosk_Player_HUD::Dosk_Player_HUD(Dosk_ClientEntity_PhysicalObject* pxActor) : Dosk_Generic_HUD(pxActor)
{
    // Only the first HUD opens the shared pages; a second player's HUD finds the count above 0 and
    // just raises it.
    if (s_uReferences == 0)
    {
        GUISys::InitMenuPageData(PAGE_GLOBAL, false);
        for (u32 uPage : PAGE_THOUGHT_BUBBLES)
            GUISys::OpenMenuPage(uPage, false, false);
        Dosk_ThoughtBubble::InitialiseImageDimensions();
    }
    ++s_uReferences;
    // Outside the count test, so these shared values start again with every HUD made, not only
    // with the first.
    s_eCounterType = 0;
    s_uLastHealthLevel = GetHealthUpgradeLevel();
    s_fTutorialTextTimeoutStart = s_fCollectibleTimeoutStart = 0.0f;
    s_uNumActiveClicheInterrupts = s_uNumActiveCollectibleInterrupts = s_uNumActivePowerupInterrupts = 0;
    s_bBossHealthEnabled = false;
}

Dosk_Player_HUD::~Dosk_Player_HUD()
{
    // The test against 0 keeps the unsigned count from wrapping. The shared pages stay open until
    // the last HUD has gone, since the others still draw with them.
    if (s_uReferences > 0 && --s_uReferences == 0)
    {
        for (u32 uPage : {u32(PAGE_GLOBAL), u32(PAGE_INTERRUPT_COLLECTIBLE), u32(PAGE_INTERRUPT_CLICHE),
                          u32(PAGE_INTERRUPT_POWERUP)})
            GUISys::DeInitMenuPageData(uPage);
        for (u32 uPage : PAGE_THOUGHT_BUBBLES)
            GUISys::CloseMenuPage(uPage);
    }
    s_eCounterType = 0;
    delete[] m_pxSavedElementPositions;
    m_pxSavedElementPositions = nullptr;
}

void Dosk_Player_HUD::SetupHUDTrigger(unsigned int uGUID, int iType)
{
    s_uTriggerGUID = uGUID;
    s_eCounterType = iType;
    // A GUID or a type of 0 turns every counter off. Otherwise at most one is on: type 3 sets
    // entry 3 and clears the rest, which takes the former counter off the screen.
    const bool bOn = uGUID != 0 && iType != 0;
    for (int i = 0; i < COUNTER_TYPES; ++i)
        s_abCounterEnabled[i] = bOn && i == iType;
}

void Dosk_Player_HUD::RegisterHousesWithHUD(const u8* pucData, u32 uSize)
{
    // The message is four big-endian words: three house GUIDs at bytes 0, 4 and 8 and the flags at
    // byte 12. Anything shorter is ignored, and so are bytes after the sixteenth.
    if (!pucData || uSize < 16)
        return;
    const u32 uFlags = BigEndianWord(pucData + 12);
    if (uFlags & HOUSE_REGISTER)
    {
        for (u32 i = 0; i < 3; ++i)
        {
            s_auHouseGuids[i] = BigEndianWord(pucData + 4 * i);
            // A newly registered house starts as standing, even if the one shown in this place
            // before was marked destroyed.
            s_abHouseDestroyed[i] = false;
        }
        s_bHouseHUDEnabled = true;
    }
    else if (uFlags & HOUSE_CLEAR)
    {
        for (u32 i = 0; i < 3; ++i)
        {
            s_auHouseGuids[i] = 0;
            s_abHouseDestroyed[i] = false;
        }
        s_bHouseHUDEnabled = false;
    }
    else if (uFlags & (HOUSE_DESTROY | HOUSE_RESTORE))
    {
        // Destroy wins if both bits are set. Only selected houses change: flags 0x2C000000 hold
        // destroy and the first two select bits, so houses 0 and 1 are marked and house 2 keeps
        // its state.
        const bool bDestroy = (uFlags & HOUSE_DESTROY) != 0;
        for (u32 i = 0; i < 3; ++i)
            if (uFlags & HOUSE_SELECT[i])
                s_abHouseDestroyed[i] = bDestroy;
    }
}

void Dosk_Player_HUD::UpdateHouseStatusHUD()
{
    if (!s_bHouseHUDEnabled)
        return;
    for (u32 i = 0; i < 3; ++i)
    {
        // The number 999 marks a place with no house, so no lookup is made. It then gets status 4,
        // the same as a house that is gone or marked destroyed.
        const Dosk_ServerEntity_DestructibleObject* pxHouse =
            s_auHouseGuids[i] == HOUSE_NONE ? nullptr : Dosk_ServerEntity_DestructibleObject::s_xList.FindLive(s_auHouseGuids[i]);
        if (!pxHouse || s_abHouseDestroyed[i])
        {
            s_auHouseStatus[i] = 4;
            continue;
        }
        const f32 r = Fraction(pxHouse->GetHealth(), pxHouse->GetMaxHealth());
        // Status 0 is full health, 1 above 60 percent, 2 above 30, 3 anything left and 4 nothing.
        // A house with 50 of 100 has the fraction 0.5 and gets 2; a maximum of 0 gives the
        // fraction 0 and so 4.
        s_auHouseStatus[i] = r == 1.0f ? 0 : (r > 0.6f ? 1 : (r > 0.3f ? 2 : (r > 0.0f ? 3 : 4)));
    }
}

void Dosk_Player_HUD::NotifyOfNewObjective()
{
    s_bObjectiveNotificationVisible = true;
    // Both objective notices share this timeout. Raising one restarts the time for the other, and
    // Update hides the two together.
    s_fObjectiveTimeout = Now() + NOTICE_TIME;
}

void Dosk_Player_HUD::NotifyOfObjectiveComplete()
{
    s_bObjectiveCompleteVisible = true;
    s_fObjectiveTimeout = Now() + NOTICE_TIME;
}

void Dosk_Player_HUD::ObjectiveScreenOpened()
{
    s_bObjectiveNotificationVisible = s_bObjectiveCompleteVisible = false;
    // Stopped along with the notices, so an old timer cannot cut short one raised afterwards.
    s_fObjectiveTimeout = 0.0f;
}

void Dosk_Player_HUD::NotifyHUDOfCheckpoint()
{
    s_bCheckpointVisible = true;
    s_fCheckpointTimeout = Now() + NOTICE_TIME;
}

void Dosk_Player_HUD::NotifyHUDOfCheckpointLoaded(bool bLoaded)
{
    s_bCheckpointLoaded = bLoaded;
    // A load takes down a checkpoint message still on screen, with its timer. With false only the
    // flag is recorded.
    if (bLoaded)
    {
        s_bCheckpointVisible = false;
        s_fCheckpointTimeout = 0.0f;
    }
}

void Dosk_Player_HUD::ShowGestureIcon(GESTURE_ICON eIcon)
{
    s_eGestureToShow = eIcon;
    // GESTURE_NONE stops the timer as well as the icon; any other icon starts its full time again.
    s_fGestureTimeout = eIcon != GESTURE_NONE ? Now() + NOTICE_TIME : 0.0f;
}

// Refused in a single-player level whatever the caller asks. That flag is set by SlowUpdate, so
// the answer is as recent as the last tick.
void Dosk_Player_HUD::SetCanDropin(bool bCan) { s_bCanDropin = bCan && !s_bSinglePlayerLevel; }

void Dosk_Player_HUD::RenderSubtitles(const Orvan_WChar* pszText)
{
    if (!pszText)
        return;
    u32 uLength = 0;
    while (pszText[uLength])
        ++uLength;
    // Hashes the text at two bytes a character, without the terminator. A line passed again
    // unchanged gives the same hash and skips the element search and the text change.
    const u32 uHash = Orvan_GetHashID_Binary(pszText, 2 * uLength);
    if (uHash != s_uLastSubtitleHash)
    {
        Orvan_GUIMenu_Element_Text* pxText = FindText(ELEMENT_SUBTITLE);
        if (!pxText)
        {
            // The stored hash is left as it was, so the next call with this line looks for the
            // element again.
            s_bSubtitleVisible = false;
            return;
        }
        pxText->SetText(pszText);
        s_uLastSubtitleHash = uHash;
    }
    // Read on every call, not just for a new line, so switching the subtitle option takes effect
    // while a line is still up.
    s_bSubtitleVisible = Dosk_Menus::s_bSubtitlesOn;
}

void Dosk_Player_HUD::RepositionHUDForSplitscreen(u32 uPageID, const HashPair* pxPairs, u32 uCount,
                                                  Orvan_Vector_3** ppxSaved)
{
    // A saved array already present means the elements have been moved. Going on would save the
    // anchors' places as the original ones and lose the real layout. Render relies on this, as it
    // calls here every frame in split-screen.
    if (!ppxSaved || *ppxSaved || !pxPairs || uCount == 0)
        return;
    Orvan_GUIMenu_Menu_Page* pxPage = GUISys::GetMenuPageByID(uPageID);
    if (!pxPage)
        return;
    // If memory runs out the layout stays as it is and *ppxSaved stays null, so the next call
    // tries again.
    Orvan_Vector_3* pxSaved = new (std::nothrow) Orvan_Vector_3[uCount];
    if (!pxSaved)
        return;
    for (u32 i = 0; i < uCount; ++i)
    {
        Orvan_GUIMenu_Root* pxElement = pxPage->FindContainerObject(pxPairs[i].uElement);
        Orvan_GUIMenu_Root* pxAnchor = pxPage->FindContainerObject(pxPairs[i].uAnchor);
        // A pair with its element or anchor missing keeps this zero as a filler; the restore skips
        // such pairs, so it is not used as a place.
        pxSaved[i] = Orvan_Vector_3(0.0f, 0.0f, 0.0f);
        if (!pxElement || !pxAnchor)
            continue;
        // The old place has to be read before the next line overwrites it.
        pxSaved[i] = pxElement->GetLocalPos();
        pxElement->SetLocalPos(pxAnchor->GetLocalPos());
    }
    *ppxSaved = pxSaved;
}

void Dosk_Player_HUD::UnrepositionHUDForSplitscreen(u32 uPageID, const HashPair* pxPairs, u32 uCount,
                                                    Orvan_Vector_3** ppxSaved)
{
    // Null means nothing was moved, so Render can call this every frame for an unsplit screen at
    // little cost.
    if (!ppxSaved || !*ppxSaved || !pxPairs)
        return;
    Orvan_GUIMenu_Menu_Page* pxPage = GUISys::GetMenuPageByID(uPageID);
    // The saved places are kept when the page is not there, so a later call can still restore
    // them.
    if (!pxPage)
        return;
    // The saved places are matched by index, so the list and count must be the ones the move was
    // made with.
    for (u32 i = 0; i < uCount; ++i)
    {
        Orvan_GUIMenu_Root* pxElement = pxPage->FindContainerObject(pxPairs[i].uElement);
        // Pairs that were not moved kept no place.
        if (pxElement && pxPage->FindContainerObject(pxPairs[i].uAnchor))
            pxElement->SetLocalPos((*ppxSaved)[i]);
    }
    delete[] *ppxSaved;
    *ppxSaved = nullptr;
}

void Dosk_Player_HUD::RepositionGlobalHUDForSplitscreen()
{
    RepositionHUDForSplitscreen(PAGE_GLOBAL, s_axGlobalRepositionList, 3, &s_pxOriginalElementPositions);
}

void Dosk_Player_HUD::UnrepositionGlobalHUDForSplitscreen()
{
    UnrepositionHUDForSplitscreen(PAGE_GLOBAL, s_axGlobalRepositionList, 3, &s_pxOriginalElementPositions);
}

void Dosk_Player_HUD::RepositionPlayerHUDForSplitscreen()
{
    // The saved places belong to this object, not to the class, so each player's page can be moved
    // and restored on its own.
    RepositionHUDForSplitscreen(GetPlayerHudMenuID(), GetRepositionList(), GetRepositionListSize(),
                                &m_pxSavedElementPositions);
}

void Dosk_Player_HUD::UnrepositionPlayerHUDForSplitscreen()
{
    UnrepositionHUDForSplitscreen(GetPlayerHudMenuID(), GetRepositionList(), GetRepositionListSize(),
                                  &m_pxSavedElementPositions);
}

bool Dosk_Player_HUD::CommandConsoleMenuInitHook(bool bHelp)
{
    // A request for help prints the text and stops here, without pausing the game.
    if (Help(bHelp, "Run by an interrupt page when it opens: pauses the game."))
        return true;
    Dosk_Game_Core::s_bRequestInterrupt = true;
    return true;
}

bool Dosk_Player_HUD::CommandConsoleMenuShutdownHook(bool bHelp)
{
    if (Help(bHelp, "Run by an interrupt page when it closes: closes the interrupt screens."))
        return true;
    CloseInterrupts();
    return true;
}

void Dosk_Player_HUD::UpdateCounter()
{
    // Type 0 means no counter is set. The range test also guards the index into COUNTER_ELEMENTS.
    if (s_eCounterType <= 0 || s_eCounterType >= COUNTER_TYPES)
        return;
    // Looked up by GUID on each update instead of keeping a pointer, as the trigger may have been
    // removed. In that case the last value posted stays.
    Orvan_Entity_Server* pxEntity = Orvan_Entity_Server::s_xList.FindLive(s_uTriggerGUID);
    if (!pxEntity)
        return;
    const u32 uElement = COUNTER_ELEMENTS[s_eCounterType];
    if (const auto* pxCounted = dynamic_cast<const Orvan_ServerEntity_CountedTrigger*>(pxEntity))
    {
        const int iCount = pxCounted->GetCount();
        // The flag counter shows the trigger's count taken from 20, so a count of 13 shows 7.
        // Other counted triggers show their count as it is.
        Dosk_HUD_System::PostNumericValue(uElement, s_eCounterType == COUNTER_FLAGS ? FLAGS_TO_FIND - iCount : iCount);
    }
    else if (const auto* pxTimer = dynamic_cast<const Orvan_ServerEntity_TimeTrigger*>(pxEntity))
    {
        Orvan_GUIMenu_Element_Text* pxText = FindText(uElement);
        if (!pxText)
            return;
        Orvan_WChar awcTime[64];
        // The bomb's time is passed on unchanged. The other countdowns get 1 added and use a
        // different format, so 9.4 left is formatted as 10.4.
        if (s_eCounterType == COUNTER_BOMB)
            Dosk_Menus::GetLocalisedTime(awcTime, 64, pxTimer->GetTimeLeft(), 1, false);
        else
            Dosk_Menus::GetLocalisedTime(awcTime, 64, pxTimer->GetTimeLeft() + 1.0f, 2, false);
        pxText->SetText(awcTime);
    }
}

bool Dosk_Player_HUD::GetBossBar(const Dosk_ClientActor_NPC& rxNPC, u32& ruBoss, f32& rfPercent)
{
    // The NPC's class decides the boss number and how its bar is worked out. For an NPC that is no
    // boss both outputs keep their values, which lets UpdateBossBar pass s_uCurrentBoss straight
    // in.
    switch (rxNPC.GetClassification())
    {
    case CLASS_BOSS_STATUE:
    {
        // A third of the bar for each flap left.
        const Dosk_ServerActor_Gorgan* pxServer =
            dynamic_cast<const Dosk_ServerActor_Gorgan*>(Dosk_ServerActor_NPC::s_xList.FindLive(rxNPC.GetGUID()));
        // With no server actor to ask, no flap counts as killed and the bar stays full.
        const int iKilled = pxServer ? pxServer->GetKilledFlapCount() : 0;
        ruBoss = 1;
        // Each flap left is worth 33.333, so two left give 66.666, which UpdateBossBar rounds to
        // 67 percent.
        rfPercent = static_cast<f32>(static_cast<int>(Dosk_ServerActor_Gorgan::NUM_FLAPS) - iKilled) * 33.333f;
        return true;
    }
    case CLASS_BOSS_BEVVY:
    {
        // Used unless the NPC's blueprint is found and holds the maximum health parameter.
        f32 fMax = BEVVY_HEALTH;
        Orvan_Blueprint* pxBlueprint = nullptr;
        Orvan_Value xValue;
        if (Orvan_Blueprint_System::GetBlueprint(Dosk_ClientEntity_Actor::BLUEPRINT_GROUP, rxNPC.GetBlueprintHash(),
                                                 pxBlueprint) &&
            pxBlueprint != nullptr && pxBlueprint->GetParameterValue(PARAM_BEVVY_MAX_HEALTH, xValue))
            fMax = xValue.GetFloat();
        ruBoss = 2;
        rfPercent = Fraction(rxNPC.GetHealth(), fMax) * 100.0f;
        return true;
    }
    case CLASS_BOSS_APE:
        ruBoss = 3;
        // Measured against a fixed maximum: 302.5 health gives 50 percent.
        rfPercent = rxNPC.GetHealth() / APE_HEALTH * 100.0f;
        return true;
    default: return false;
    }
}

void Dosk_Player_HUD::UpdateBossBar()
{
    // Cleared before the list is walked, so the bar goes out on the first tick that finds no live
    // boss.
    s_bBossHealthEnabled = false;
    Dosk_ClientActor_NPC::s_xList.ForEach([](const Dosk_ClientActor_NPC* pxNPC) {
        f32 fPercent = 0.0f;
        if (pxNPC->IsDestroyed() || !GetBossBar(*pxNPC, s_uCurrentBoss, fPercent))
            return;
        s_bBossHealthEnabled = true;
        // Rounded to a whole percent and then passed as a fraction, so 66.666 is posted as 0.67.
        // With several bosses alive, the last in the list sets the bar and the boss number.
        Dosk_HUD_System::PostProgressValue(ELEMENT_BOSS_HEALTH, static_cast<f32>(Round(fPercent)) / 100.0f);
    });
    if (s_bBossHealthEnabled)
        if (Orvan_GUIMenu_Root* pxBar = GUISys::FindRootObjectByID(ELEMENT_BOSS_HEALTH))
            pxBar->ChangeFlag(GUI_FLAG_NO_WIDESCREEN_OFFSET, true);
}

const Dosk_ClientEntity_Actor* Dosk_Player_HUD::FindShownBuddy(u32 uOwnCharacterType)
{
    // Cleared ahead of the early returns, so no character stays marked when there is no buddy to
    // show. At most one is set again below.
    s_bPimmIsBuddy = s_bDorbIsBuddy = s_bYelaIsBuddy = s_bTruneIsBuddy = false;
    // The buddy is shown only with exactly one local player, and not while a cutscene has the
    // camera.
    if (Dosk_Settings::s_uNumberOfLocalPlayers != 1 || Orvan_Render::GetCutsceneHasCameraControl())
        return nullptr;
    // The last active buddy in the list.
    u32 uBuddy = NO_GUID;
    Dosk_ServerActor_NPC::s_xBuddies.ForEach([&](const Dosk_ServerActor_NPC* pxBuddy) {
        if (!pxBuddy->IsDestroyed() && pxBuddy->IsActive())
            uBuddy = pxBuddy->GetGUID();
    });
    if (uBuddy == NO_GUID)
        return nullptr;
    // The client lists in the order Pimm, Dorb, Yela, Trune; the player's own
    // character is passed over.
    const struct
    {
        const Dosk_ClientEntity_Actor* pxClient;
        u32 uCharacterType;
        bool* pbIsBuddy;
    } axLists[] = {
        {Dosk_ClientActor_BuddyPimm::s_xList.FindLive(uBuddy), 2, &s_bPimmIsBuddy},
        {Dosk_ClientActor_BuddyDorb::s_xList.FindLive(uBuddy), 1, &s_bDorbIsBuddy},
        {Dosk_ClientActor_BuddyYela::s_xList.FindLive(uBuddy), 3, &s_bYelaIsBuddy},
        {Dosk_ClientActor_BuddyTrune::s_xList.FindLive(uBuddy), 4, &s_bTruneIsBuddy},
    };
    // The first list that has the buddy and is not for the player's own character wins; its flag
    // is raised and its client actor gives the health.
    for (const auto& x : axLists)
        if (x.pxClient != nullptr && x.uCharacterType != uOwnCharacterType)
        {
            *x.pbIsBuddy = true;
            return x.pxClient;
        }
    return nullptr;
}

void Dosk_Player_HUD::UpdateBuddyBar(const Dosk_ClientEntity_Player* pxPlayer, f32 fMaxHealth)
{
    // Without a player the type is 0, which matches none of the types 1 to 4, so no buddy is
    // passed over.
    const Dosk_ClientEntity_Actor* pxBuddy = FindShownBuddy(pxPlayer ? pxPlayer->GetCharacterType() : 0);
    if (pxBuddy == nullptr)
    {
        s_bBuddyHealthBarActive = false;
        return;
    }
    const int iHealth = Round(pxBuddy->GetHealth());
    // Held at 0 before the cast, as a negative health would become a huge unsigned number.
    s_uBuddyHealth = static_cast<u32>(std::max(iHealth, 0));
    // Both sides are rounded, so 99.7 of 100 counts as full and the bar stays hidden unless the
    // status below shows it.
    s_bBuddyHealthBarActive = iHealth < Round(fMaxHealth);
    // Posted as a fraction in whole percents: 45 of 80 is 56.25 percent, rounds to 56 and is
    // posted as 0.56.
    Dosk_HUD_System::PostProgressValue(
        ELEMENT_BUDDY_HEALTH, static_cast<f32>(Round(100.0f * Fraction(static_cast<f32>(iHealth), fMaxHealth))) / 100.0f);
    const f32 fNow = Now();
    // SlowUpdate switches the frame between 0 and 1 after each call, so the buddy's activity is
    // sampled on every second tick.
    if (s_uBuddyFrame == 0)
    {
        const u32 uActivity = pxBuddy->GetCodeAnimFlags();
        // Idle is taken before fighting and fighting before running, so no more than one status is
        // set. Activity 0x6 has both the idle and the running bit and counts as idle.
        const bool bIdle = (uActivity & BUDDY_IDLE) != 0;
        const bool bFighting = !bIdle && (uActivity & BUDDY_FIGHTING) != 0;
        const bool bRunning = !bIdle && !bFighting && (uActivity & BUDDY_RUNNING) != 0;
        // With none of these activities the last status stays and its time runs on.
        if (bIdle || bFighting || bRunning)
        {
            s_bBuddyIsIdle = bIdle;
            s_bBuddyIsFighting = bFighting;
            s_bBuddyIsRunning = bRunning;
            s_fBuddyStatusTimeoutStart = fNow + BUDDY_STATUS_TIME;
        }
    }
    // For 3 units of game time after the last activity seen, the bar is shown even at full health
    // so that the status has somewhere to appear. After that the status flags are cleared and
    // health alone decides.
    if (fNow < s_fBuddyStatusTimeoutStart)
        s_bBuddyHealthBarActive = true;
    else
        s_bBuddyIsIdle = s_bBuddyIsFighting = s_bBuddyIsRunning = false;
}

void Dosk_Player_HUD::SlowUpdate(const Dosk_ClientEntity_Player* pxPlayer, f32 fMaxHealth)
{
    Dosk_PlayerProfile* pxProfile = Dosk_Settings::GetPlayerProfile(0);
    // Once 30 cliches are counted, the one for having them all is given too. It waits until no
    // cliche interrupt is active. Only profile 0 is looked at.
    if (pxProfile &&
        Dosk_PlayerProfile::CountBits(pxProfile->GetClichesCollectedBitField(), Dosk_PlayerProfile::CLICHES) == 30 &&
        s_uNumActiveClicheInterrupts == 0)
        pxProfile->SetClicheCollected(Dosk_PlayerProfile::CLICHE_ALL, true);

    // Also read by SetCanDropin, which refuses a second player while it is set.
    s_bSinglePlayerLevel = IsEpisode1Level();
    s_bForceDorbBallOn = s_bSinglePlayerLevel;

    UpdateBuddyBar(pxPlayer, fMaxHealth);
    // Advanced after UpdateBuddyBar has used it, so a frame of 0 is sampled before it moves on to
    // 1.
    s_uBuddyFrame = s_uBuddyFrame + 1 >= 2 ? 0 : s_uBuddyFrame + 1;

    s_bShowNoSwitchIcon = false;
    UpdateHouseStatusHUD();
    UpdateBossBar();
    // Runs through 0 to 4. Update blinks on values above 1, which is three ticks in every five.
    m_uBlinkCounter = m_uBlinkCounter + 1 >= 5 ? 0 : m_uBlinkCounter + 1;
}

void Dosk_Player_HUD::UpdateTimeouts()
{
    const f32 fNow = Now();
    // A timeout of 0 means no timer is running. Without that test an idle timer would count as run
    // out on every frame. The tutorial and checkpoint timers below work the same way.
    if (s_fCollectibleTimeoutStart != 0.0f && fNow >= s_fCollectibleTimeoutStart)
    {
        s_bCollectibleHUDActive = false;
        s_fCollectibleTimeoutStart = 0.0f;
    }
    Dosk_Pimm_HUD::UpdatePlayerCollectible();
    Dosk_Dorb_HUD::UpdatePlayerCollectible();
    Dosk_Yela_HUD::UpdatePlayerCollectible();
    Dosk_Trune_HUD::UpdatePlayerCollectible();
    if (s_fTutorialTextTimeoutStart != 0.0f && fNow >= s_fTutorialTextTimeoutStart)
    {
        s_bDisplayTutorialText = false;
        s_fTutorialTextTimeoutStart = 0.0f;
    }
    CheckForUpgrades();
    // A Vela moment takes the checkpoint message down at once, whatever time it had left.
    if ((s_fCheckpointTimeout != 0.0f && fNow >= s_fCheckpointTimeout) || Dosk_Settings::IsVelaMoment())
    {
        s_bCheckpointVisible = false;
        s_fCheckpointTimeout = 0.0f;
    }
}

void Dosk_Player_HUD::UpdateInterruptContinue()
{
    // Measured on the unscaled clock, unlike the notices, because an interrupt page asks for the
    // game to be paused when it opens. Until the time has passed the button is off and input is
    // not read.
    if (Orvan_Timers::s_fLocalUnscaledTime < s_fInterruptScreenTimeout)
    {
        s_bInterruptContinueButtonActive = false;
        return;
    }
    s_bInterruptContinueButtonActive = true;
    bool bContinue = false;
    // Any live player can press to continue, not just the one this HUD belongs to.
    Dosk_Player::s_xList.ForEach([&](const Dosk_Player* p) {
        if (!p->IsDestroyed() && p->IsMappingActive(CONTROL_CONTINUE))
            bContinue = true;
    });
    // The press counts only while an interrupt is active, so the same control does nothing here
    // during normal play.
    if (bContinue && (s_uNumActiveClicheInterrupts || s_uNumActiveCollectibleInterrupts || s_uNumActivePowerupInterrupts))
        CloseInterrupts();
}

void Dosk_Player_HUD::Update()
{
    const Dosk_ClientEntity_Player* pxPlayer = GetPlayer();
    const Dosk_ServerEntity_Player* pxServer =
        m_pxActor ? Dosk_ServerEntity_Player::s_xList.FindLive(m_pxActor->GetGUID()) : nullptr;
    // Both halves are needed: the client player gives the camera and power, the server one health
    // and immunity. Until both exist nothing is refreshed, timeouts included.
    if (!pxPlayer || !pxServer)
        return;
    const f32 M = pxServer->GetMaxHealthPoints();
    const int Mi = Round(M);
    s_uMaxHealthLevel = GetHealthUpgradeLevel();

    const Dosk_GameCamera* pxCamera = pxPlayer->GetGameCamera();
    const bool bFixed = pxCamera && pxCamera->IsFixedCameraActive() && !Dosk_Settings::IsVelaMoment() &&
                        !ShouldHideCameraIcon();
    // One player uses the shared camera icon and split-screen uses each player's own. The other is
    // switched off each time, so a change in the number of players leaves no stale icon.
    if (Dosk_Settings::s_uNumberOfLocalPlayers <= 1)
    {
        s_bCameraIconActive = bFixed;
        SetPlayerCameraVisible(false);
    }
    else
    {
        s_bCameraIconActive = false;
        SetPlayerCameraVisible(bFixed);
    }

    const f32 P = pxPlayer->GetPower();
    // Power is measured against the maximum health: 30 power with a maximum of 120 is posted as
    // 0.25. An ID of 0 means the page has no power bar.
    if (GetPlayerPowerBarID())
        Dosk_HUD_System::PostProgressValue(GetPlayerPowerBarID(), static_cast<f32>(Round(100.0f * Fraction(P, M))) / 100.0f);
    // The rounded value decides, so a remainder such as 0.4 already hides the bar.
    s_bPowerBarVisible = Round(P) != 0;
    SetPowerBarVisible(s_bPowerBarVisible);

    UpdateCounter();

    // The next tick counts from now, not from when this one was due, so a long frame causes one
    // slow update and no burst of them to catch up.
    if (Now() > m_fNextTickTime)
    {
        m_fNextTickTime = Now() + TICK_TIME;
        SlowUpdate(pxPlayer, M);
    }

    s_bInvincible = pxServer->IsImmune();
    // Blinks only as immunity ends. The blink counter is the one SlowUpdate may just have
    // advanced.
    const bool bBlink = pxServer->IsImmunityRunningOut() && m_uBlinkCounter > 1;
    SetPlayerIsInvincible(s_bInvincible, bBlink);

    // While the player is immune the bar shows full health, whatever the server holds.
    const int H = s_bInvincible ? Mi : Round(pxServer->GetHealth());
    if (GetPlayerHealthBarID())
        Dosk_HUD_System::PostProgressValue(GetPlayerHealthBarID(),
                                           static_cast<f32>(Round(100.0f * Fraction(static_cast<f32>(H), M))) / 100.0f);
    // The player's bar also appears whenever the buddy's does. This needs the buddy flag from
    // SlowUpdate, so the test has to stay after the tick.
    s_bPlayerHealthBarActive = H < Mi || s_bBuddyHealthBarActive;
    SetHealthActive(s_bPlayerHealthBarActive);

    UpdateTimeouts();
    UpdateInterruptContinue();

    const f32 fNow = Now();
    if (s_fGestureTimeout != 0.0f && fNow >= s_fGestureTimeout)
    {
        s_eGestureToShow = 0;
        s_fGestureTimeout = 0.0f;
    }
    // One timer serves both objective notices, so they go out together.
    if (s_fObjectiveTimeout != 0.0f && fNow >= s_fObjectiveTimeout)
    {
        s_bObjectiveNotificationVisible = s_bObjectiveCompleteVisible = false;
        s_fObjectiveTimeout = 0.0f;
    }
}

void Dosk_Player_HUD::Render()
{
    RenderTarget();
    if (!Orvan_GUIMenu_Draw::s_bOffsetForWidescreen)
    {
        // Flushed before the setting changes, so that anything already queued is drawn with the
        // offset it was queued under.
        Orvan_GUIMenu_Draw::FlushDisplay();
        Orvan_GUIMenu_Draw::s_bOffsetForWidescreen = true;
    }
    const Dosk_ClientEntity_Player* pxPlayer = GetPlayer();
    if (pxPlayer && pxPlayer->IsActive())
    {
        // A player without a game camera is drawn with camera 0.
        const unsigned int uCamera = pxPlayer->GetGameCamera() ? pxPlayer->GetGameCamera()->GetCameraIndex() : 0;
        if (Orvan_GUIMenu_Menu_Page* pxPage = GUISys::GetMenuPageByID(GetPlayerHudMenuID()))
        {
            MakeCameraCurrent(uCamera);
            // Read after MakeCameraCurrent, which makes the current camera this player's own.
            const Orvan_ViewingArea& a = Orvan_Camera::s_pxCurrentCamera->m_xViewingArea;
            // The area's left and top are fractions of the screen: a left of 0.5 on a width of 640
            // gives 320.
            Orvan_Vector_3 xPos(a.m_fLeft * static_cast<f32>(Orvan_Viewport::Width),
                                a.m_fTop * static_cast<f32>(Orvan_Viewport::Height), 0.0f);
            // A left edge other than 0 means the right half of a split screen, which gets the
            // right offset and the moved layout: 320 becomes 415 with the default of 95. Otherwise
            // the left offset applies and the original layout is put back. Both layout calls do
            // nothing once the page is already in that state.
            if (xPos.x != 0.0f)
            {
                xPos.x += s_fRightScreenXOffset;
                RepositionPlayerHUDForSplitscreen();
            }
            else
            {
                xPos.x += s_fLeftScreenXOffset;
                UnrepositionPlayerHUDForSplitscreen();
            }
            // The page is moved only when its place has changed since the last frame, as when a
            // second player joins or leaves.
            if (xPos.x != m_xLastPagePosition.x || xPos.y != m_xLastPagePosition.y || xPos.z != m_xLastPagePosition.z)
            {
                m_xLastPagePosition = xPos;
                pxPage->SetLocalPos(xPos);
            }
            pxPage->Update(1.0f);
            pxPage->Render(0);
            // Flushed while this player's camera and the widescreen offset are still in force.
            Orvan_GUIMenu_Draw::FlushDisplay();
        }
    }
    // The offset is switched off again after a flush, so what is drawn next starts without it,
    // even if no page was rendered.
    if (Orvan_GUIMenu_Draw::s_bOffsetForWidescreen)
    {
        Orvan_GUIMenu_Draw::FlushDisplay();
        Orvan_GUIMenu_Draw::s_bOffsetForWidescreen = false;
    }
}
