/*
 * Feeds the on-screen displays of the four playable characters. Dosk_Character_HUD<T> holds what
 * they share and takes the page, the variable names and the collectible table from T; Initialise
 * resets the static flags, registers them as console variables and loads the page. After that each
 * character's Update reads the player's state, sets the flags and posts numbers and bar values by
 * element id, while CheckForUpgrades compares the abilities with those last seen and raises a
 * power-up display on a change. The flags are static, so displays of the same character share
 * them.
 */
#include "game/frontend/Dosk_Character_HUD.h"

#include "engine/core/Orvan_CommandConsole.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/core/Orvan_Timers.h"
#include "engine/files/Orvan_ChunkLoading_System.h"
#include "engine/gui/Orvan_GUIMenu_Menu_Page.h"
#include "engine/gui/Orvan_GUIMenu_System.h"
#include "engine/sound/Orvan_Sound_Event_System.h"
#include "game/actors/Dosk_ClientEntity_Player.h"
#include "engine/render/Orvan_Camera.h"
#include "engine/render/Orvan_Overlay_Quad.h"
#include "engine/render/Orvan_Texture_Management.h"
#include "game/characters/Dosk_ClientEntity_Dorb.h"
#include "game/characters/Dosk_ClientEntity_Pimm.h"
#include "game/characters/Dosk_ClientEntity_PimmRing.h"
#include "game/characters/Dosk_ClientEntity_Trune.h"
#include "game/characters/Dosk_ClientEntity_Yela.h"
#include "game/characters/Dosk_ServerEntity_HandOfOshan.h"
#include "game/characters/Dosk_ServerEntity_Trune.h"
#include "game/characters/Dosk_Trune_Message.h"
#include "game/npc/Dosk_ServerActor_NPC.h"
#include "game/npc/Dosk_ServerActor_Parachute.h"
#include "game/objects/Dosk_ClientEntity_DestructibleObject.h"
#include "game/objects/Dosk_ServerEntity_DestructibleObject.h"
#include "game/core/Dosk_Settings.h"
#include "game/frontend/Dosk_HUD_System.h"
#include "game/frontend/Dosk_PlayerProfile.h"
#include "game/frontend/Dosk_PlayerUpgrades.h"

#include <cmath>
#include <initializer_list>
#include <utility>
#include <vector>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

namespace
{
using GUISys = Orvan_GUIMenu_System;
// Goes with each variable registered here: they are dropped at a reset, so Initialise has to
// register them again afterwards.
constexpr auto R = Orvan_CommandConsole::REMOVE_AT_RESET;
constexpr u32 POWERUP_HELIUM = 0, POWERUP_GUMMI = 1, POWERUP_GLIDE = 2, POWERUP_SLINGSHOT = 3, POWERUP_FLICK = 4,
              POWERUP_LIGHTNING = 5, POWERUP_SAX = 6, POWERUP_MOB = 7, POWERUP_GRAPPLE = 11;
// Masks for Upgrade, one bit each in the flags that Dosk_PlayerUpgrades returns.
constexpr u32 UPGRADE_HELIUM = 1u << 30, UPGRADE_GUMMI = 1u << 29, UPGRADE_BULLHORN = 1u << 28,
              UPGRADE_GRAPPLE = 1u << 25, UPGRADE_GLIDE = 1u << 26, UPGRADE_FLICK = 1u << 22, UPGRADE_LIGHTNING = 1u << 21;

// The flight map's height of a place along the course, which runs toward
// smaller x.
float CourseY(float x) { return (2140.0f - (x + 900.0f)) / 6.0f; }

// Meant for a single bit; a mask of several would give true as soon as one of them is set.
bool Upgrade(u32 uBit) { return (Dosk_PlayerUpgrades::GetAllFlags() & uBit) != 0; }

// Per-level flag variables of a character's page.
void AddFlags(std::initializer_list<std::pair<const Orvan_WChar*, bool*>> axFlags)
{
    // The console gets the address of each flag and not its value. The flags passed in are static
    // members, so the addresses stay good after the HUD object is gone.
    for (const auto& [pszName, pbFlag] : axFlags)
        Orvan_CommandConsole::AddVar(pszName, pbFlag, R, 0);
}

// Raises the power-up when the ability changed since it was last seen
// (never once a checkpoint has been loaded), then remembers it.
void Check(bool& rbWas, bool bNow, u32 uPowerup)
{
    // Reacts to a change either way, so a lost ability raises the display too. rbWas is updated
    // even when a loaded checkpoint holds the display back, so the same change is not raised
    // later.
    if (rbWas != bNow && !Dosk_Player_HUD::s_bCheckpointLoaded)
        Dosk_Player_HUD::DisplayPowerupInterrupt(uPowerup);
    rbWas = bNow;
}

// The profile of player 0; it can be null, which the CollectedBits functions pass on as a null bit
// field.
const Dosk_PlayerProfile* Profile() { return Dosk_Settings::GetPlayerProfile(0); }
} // namespace

// One object per character type: two Dorb displays share it, while Dorb and Pimm have their own.
template <class T> Dosk_Character_HUD_Statics Dosk_Character_HUD<T>::s_xStatics;

template <class T>
Dosk_Character_HUD<T>::Dosk_Character_HUD(Dosk_ClientEntity_PhysicalObject* pxActor) : Dosk_Player_HUD(pxActor)
{
    // Paired with DeInitMenuPageData in the destructor, so the page's data lasts as long as this
    // object.
    GUISys::InitMenuPageData(T::PAGE, false);
    // Hidden until an Update has found an active player.
    s_xStatics.bHUDVisible = false;
}

template <class T> Dosk_Character_HUD<T>::~Dosk_Character_HUD() { GUISys::DeInitMenuPageData(T::PAGE); }

// Puts the shared flags back to their defaults and registers them, then lets the character add its
// own. The assignment resets the object in place, so its address, which the console is given, does
// not change.
template <class T> void Dosk_Character_HUD<T>::SetupStatics()
{
    Dosk_Character_HUD_Statics& s = s_xStatics;
    s = Dosk_Character_HUD_Statics();
    // The order must match T::s_apszVarNames, since the two are paired by index: entry 5 is
    // bShowPlayerCollectible and the name there ends in ShowCollectibleCount. Moving one without
    // the other would tie a name to the wrong flag.
    bool* apbFlags[7] = {&s.bHUDVisible,      &s.bHealthActive,          &s.bCameraActive,   &s.bInvincible,
                         &s.bInvincibleFlash, &s.bShowPlayerCollectible, &s.bPowerBarVisible};
    for (u32 i = 0; i < 7; ++i)
        Orvan_CommandConsole::AddVar(T::s_apszVarNames[i], apbFlags[i], R, 0);
    T::RegisterOwnVariables();
}

// The variables are registered even when the character is not present; only the page depends on
// bPresent. A page that already exists is not loaded again.
template <class T> void Dosk_Character_HUD<T>::Initialise(bool bPresent)
{
    SetupStatics();
    if (bPresent && !GUISys::DoesMenuPageExist(T::PAGE))
        Orvan_ChunkLoading_System::LoadOrvanFile(T::PAGE_FILE);
}

template <class T> void Dosk_Character_HUD<T>::Shutdown() { GUISys::DestroyMenuPage(T::PAGE, false); }

// A count of 0 takes the display down at once. Any other count starts the time afresh, so a second
// collectible found while the first is still shown extends the display.
template <class T> void Dosk_Character_HUD<T>::ShowPlayerCollectible(unsigned int uFound, unsigned int uTotal)
{
    if (uFound == 0)
    {
        s_xStatics.bShowPlayerCollectible = false;
        s_xStatics.fCollectibleTimeout = 0.0f;
        return;
    }
    s_xStatics.bShowPlayerCollectible = true;
    s_xStatics.uNumCollectibles = uFound;
    s_xStatics.uTotalCollectibles = uTotal;
    s_xStatics.fCollectibleTimeout = Orvan_Timers::GetLocalScaledTime() + COLLECTIBLE_TIME;
}

// Posts both numbers on each update until the time runs out, then hides them. A timeout of 0
// counts as run out, whatever the clock says.
template <class T> void Dosk_Character_HUD<T>::UpdatePlayerCollectible()
{
    Dosk_Character_HUD_Statics& s = s_xStatics;
    if (!s.bShowPlayerCollectible)
        return;
    if (s.fCollectibleTimeout != 0.0f && Orvan_Timers::GetLocalScaledTime() < s.fCollectibleTimeout)
    {
        Dosk_HUD_System::PostNumericValue(T::FOUND, static_cast<int>(s.uNumCollectibles));
        Dosk_HUD_System::PostNumericValue(T::TOTAL, static_cast<int>(s.uTotalCollectibles));
        return;
    }
    s.fCollectibleTimeout = 0.0f;
    s.bShowPlayerCollectible = false;
}

// iRow is a row of the table and not a level number: for Pimm, row 3 and column 0 give bit 20,
// though that row starts with 5. Out of range gives -1, the value that also fills unused cells, so
// callers test for one value.
template <class T> int Dosk_Character_HUD<T>::GetCollectibleBitIndex(int iRow, int iColumn)
{
    if (iRow < 0 || iRow > 15 || iColumn < 0 || iColumn > 15)
        return -1;
    return T::s_axCollectibles[iRow].aiBits[iColumn];
}

// Finds the row by level name first; a negative row means the character has none for that level
// and gives -1, like a null name or a bad column.
template <class T> int Dosk_Character_HUD<T>::GetCollectibleBitIndex(const char* pszLevelName, int iColumn)
{
    if (!pszLevelName || iColumn < 0 || iColumn >= 16)
        return -1;
    const int iRow = FindRowByName(T::s_axCollectibles, CHARACTER_ROWS, pszLevelName);
    return iRow < 0 ? -1 : T::s_axCollectibles[iRow].aiBits[iColumn];
}

// Searches the whole table, as the bit numbers have gaps: Pimm's go from 11 to 13, so 12 gives
// false. The test against -1 keeps the filler from matching a request for -1.
template <class T> bool Dosk_Character_HUD<T>::DoesCollectibleExistInGame(int iBit)
{
    for (const CollectibleRow& x : T::s_axCollectibles)
        for (i8 i : x.aiBits)
            if (i != -1 && i == iBit)
                return true;
    return false;
}

// Counts the used cells, which gives 62 for Pimm, 55 for Dorb, 39 for Yela and 16 for Trune. The
// highest bit would not do as a count: Pimm's is 71.
template <class T> unsigned int Dosk_Character_HUD<T>::GetNumberOfValidCollectiblesInGame()
{
    unsigned int n = 0;
    for (const CollectibleRow& x : T::s_axCollectibles)
        for (i8 i : x.aiBits)
            n += i != -1 ? 1 : 0;
    return n;
}

// Without a profile there is no bit field, and the answer is false. COLLECTIBLE_BITS goes along as
// the size of the field.
template <class T> bool Dosk_Character_HUD<T>::PlayerHasCollectible(unsigned int uBit) const
{
    const u8* puc = T::CollectedBits();
    return puc && Dosk_PlayerProfile::IsBitSet(puc, uBit, T::COLLECTIBLE_BITS);
}

// The template's members are defined in this source file, so each character has to be instantiated
// here; a new one without such a line would not link.
template class Dosk_Character_HUD<Dosk_Pimm_HUD>;
template class Dosk_Character_HUD<Dosk_Dorb_HUD>;
template class Dosk_Character_HUD<Dosk_Yela_HUD>;
template class Dosk_Character_HUD<Dosk_Trune_HUD>;

// Unused columns and rows are filled with -1, which the lookups read as no collectible. The
// numbers are bits in Pimm's own field, so the same number in another character's table is another
// collectible.
const Dosk_Player_HUD::CollectibleRow Dosk_Pimm_HUD::s_axCollectibles[CHARACTER_ROWS] = {
    {1, nullptr, {1, 2, 3, 4, 5, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1}},
    {2, nullptr, {6, 7, 8, 9, 10, 11, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1}},
    {3, nullptr, {13, 14, 15, 16, 17, 18, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1}},
    {5, nullptr, {20, 21, 22, 23, 24, 25, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1}},
    {6, nullptr, {27, 28, 29, 30, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1}},
    {7, nullptr, {32, 33, 34, 35, 36, 37, 38, 39, -1, -1, -1, -1, -1, -1, -1, -1}},
    {8, nullptr, {41, 42, 43, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1}},
    {9, nullptr, {45, 46, 47, 48, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1}},
    {12, nullptr, {50, 51, 52, 53, 54, 55, 56, 57, 58, -1, -1, -1, -1, -1, -1, -1}},
    {14, nullptr, {60, 61, 62, 63, 64, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1}},
    {15, nullptr, {66, 67, 68, 69, 70, 71, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1}},
    {-1, nullptr, {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1}},
    {-1, nullptr, {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1}},
    {-1, nullptr, {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1}},
    {-1, nullptr, {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1}},
    {-1, nullptr, {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1}},
};

// Ten rows in use. The gaps between rows are not regular: bit 6 is left out after the first, but
// 32 follows 31 directly, so a bit cannot be worked out from its row and column.
const Dosk_Player_HUD::CollectibleRow Dosk_Dorb_HUD::s_axCollectibles[CHARACTER_ROWS] = {
    {0, nullptr, {1, 2, 3, 4, 5, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1}},
    {1, nullptr, {7, 8, 9, 10, 11, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1}},
    {2, nullptr, {12, 13, 14, 15, 16, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1}},
    {7, nullptr, {18, 19, 20, 21, 22, 23, 24, 25, 26, -1, -1, -1, -1, -1, -1, -1}},
    {8, nullptr, {28, 29, 30, 31, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1}},
    {9, nullptr, {32, 33, 34, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1}},
    {10, nullptr, {35, 36, 37, 38, 39, 40, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1}},
    {12, nullptr, {42, 43, 44, 45, 46, 47, 48, -1, -1, -1, -1, -1, -1, -1, -1, -1}},
    {13, nullptr, {50, 51, 52, 53, 54, 55, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1}},
    {14, nullptr, {57, 58, 59, 60, 61, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1}},
    {-1, nullptr, {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1}},
    {-1, nullptr, {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1}},
    {-1, nullptr, {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1}},
    {-1, nullptr, {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1}},
    {-1, nullptr, {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1}},
    {-1, nullptr, {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1}},
};

// Seven rows in use; the bits run from 1 to 44 with gaps.
const Dosk_Player_HUD::CollectibleRow Dosk_Yela_HUD::s_axCollectibles[CHARACTER_ROWS] = {
    {3, nullptr, {1, 2, 3, 4, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1}},
    {4, nullptr, {6, 7, 8, 9, 10, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1}},
    {5, nullptr, {12, 13, 14, 15, 16, 17, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1}},
    {6, nullptr, {19, 20, 21, 22, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1}},
    {11, nullptr, {24, 25, 26, 27, 28, 29, 30, 31, -1, -1, -1, -1, -1, -1, -1, -1}},
    {13, nullptr, {32, 33, 34, 35, 36, 37, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1}},
    {15, nullptr, {39, 40, 41, 42, 43, 44, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1}},
    {-1, nullptr, {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1}},
    {-1, nullptr, {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1}},
    {-1, nullptr, {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1}},
    {-1, nullptr, {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1}},
    {-1, nullptr, {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1}},
    {-1, nullptr, {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1}},
    {-1, nullptr, {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1}},
    {-1, nullptr, {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1}},
    {-1, nullptr, {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1}},
};

// Three rows in use, with 1 to 5, 7 to 12 and 14 to 18.
const Dosk_Player_HUD::CollectibleRow Dosk_Trune_HUD::s_axCollectibles[CHARACTER_ROWS] = {
    {4, nullptr, {1, 2, 3, 4, 5, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1}},
    {10, nullptr, {7, 8, 9, 10, 11, 12, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1}},
    {11, nullptr, {14, 15, 16, 17, 18, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1}},
    {-1, nullptr, {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1}},
    {-1, nullptr, {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1}},
    {-1, nullptr, {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1}},
    {-1, nullptr, {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1}},
    {-1, nullptr, {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1}},
    {-1, nullptr, {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1}},
    {-1, nullptr, {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1}},
    {-1, nullptr, {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1}},
    {-1, nullptr, {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1}},
    {-1, nullptr, {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1}},
    {-1, nullptr, {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1}},
    {-1, nullptr, {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1}},
    {-1, nullptr, {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1}},
};
const Orvan_WChar* const Dosk_Pimm_HUD::s_apszVarNames[7] = {
    u"HUD.Pimm.Visible", u"HUD.Pimm.HealthActive", u"HUD.Pimm.CameraIconActive", u"HUD.Pimm.IsInvincible",
    u"HUD.Pimm.IsInvincibilityBlinking", u"HUD.Pimm.ShowCollectibleCount", u"HUD.Pimm.PowerBarVisible"};
const Orvan_WChar* const Dosk_Dorb_HUD::s_apszVarNames[7] = {
    u"HUD.Dorb.Visible", u"HUD.Dorb.HealthActive", u"HUD.Dorb.CameraIconActive", u"HUD.Dorb.IsInvincible",
    u"HUD.Dorb.IsInvincibilityBlinking", u"HUD.Dorb.ShowCollectibleCount", u"HUD.Dorb.PowerBarVisible"};
const Orvan_WChar* const Dosk_Yela_HUD::s_apszVarNames[7] = {
    u"HUD.Yela.Visible", u"HUD.Yela.HealthActive", u"HUD.Yela.CameraIconActive", u"HUD.Yela.IsInvincible",
    u"HUD.Yela.IsInvincibilityBlinking", u"HUD.Yela.ShowCollectibleCount", u"HUD.Yela.PowerBarVisible"};
const Orvan_WChar* const Dosk_Trune_HUD::s_apszVarNames[7] = {
    u"HUD.Trune.Visible", u"HUD.Trune.HealthActive", u"HUD.Trune.CameraIconActive", u"HUD.Trune.IsInvincible",
    u"HUD.Trune.IsInvincibilityBlinking", u"HUD.Trune.ShowCollectibleCount", u"HUD.Trune.PowerBarVisible"};

// Each character's power bar takes an anchor's place in a split-screen view;
// on the pages that have them, so do the heart and bars together, which the
// right-hand view's offset would otherwise push past the screen's edge.
const Dosk_Player_HUD::HashPair Dosk_Pimm_HUD::s_axReposition[2] = {{0x9358A5A3, 0x807FA078}, {BARS, BARS_SPLIT}};
const Dosk_Player_HUD::HashPair Dosk_Dorb_HUD::s_axReposition[2] = {{0x1A46D885, 0x75F22C56}, {BARS, BARS_SPLIT}};
const Dosk_Player_HUD::HashPair Dosk_Yela_HUD::s_axReposition[1] = {{0x2F92158F, 0x551F450C}};
const Dosk_Player_HUD::HashPair Dosk_Trune_HUD::s_axReposition[1] = {{0x40C5DDE5, 0xF4EC0AF6}};

// The profile is asked for on each call and the pointer is not kept, so a change of profile is
// followed.
const u8* Dosk_Pimm_HUD::CollectedBits() { return Profile() ? Profile()->GetPimmCollectedBitField() : nullptr; }
const u8* Dosk_Dorb_HUD::CollectedBits() { return Profile() ? Profile()->GetDorbCollectedBitField() : nullptr; }
const u8* Dosk_Yela_HUD::CollectedBits() { return Profile() ? Profile()->GetYelaCollectedBitField() : nullptr; }
const u8* Dosk_Trune_HUD::CollectedBits() { return Profile() ? Profile()->GetTruneCollectedBitField() : nullptr; }

// Pimm.
bool Dosk_Pimm_HUD::s_bNearHook = false;
bool Dosk_Pimm_HUD::s_bCatapultVisible = false;
bool Dosk_Pimm_HUD::s_bWasNearHook = false;
bool Dosk_Pimm_HUD::dbg_bRenderPimmWingsHUD = true;
// Farther than the player can be, so the first UpdateNextRing is sure to search.
f32 Dosk_Pimm_HUD::s_fNextRingX = 1.0e30f;
f32 Dosk_Pimm_HUD::s_fArrowSizeCounter = 96.0f;
bool Dosk_Pimm_HUD::s_bIsCountingUp = true;
// 999 stands for no ring, and Render_PimmWings tests for it before looking one up.
u32 Dosk_Pimm_HUD::s_uNextRingGuid = 999;
u32 Dosk_Pimm_HUD::s_uCatapultLevel = 0;
u32 Dosk_Pimm_HUD::s_uGlideLevel = 0;
// Indexed by ammo type, like the names in RegisterOwnVariables.
bool Dosk_Pimm_HUD::s_abAmmoVisible[14] = {};

void Dosk_Pimm_HUD::RegisterOwnVariables()
{
    using C = Orvan_CommandConsole;
    AddFlags({{u"HUD.Pimm.NearHook", &s_bNearHook},
              {u"HUD.Pimm.CatapultOn", &s_bCatapultVisible}});
    C::AddVar(u"HUD.Pimm.CatapultLevel", &s_uCatapultLevel, 0u, 100u, R, 0);
    C::AddVar(u"HUD.Pimm.GlideLevel", &s_uGlideLevel, 0u, 100u, R, 0);
    C::AddVar(u"VelaMoments.PimmWings.RenderHUD", &dbg_bRenderPimmWingsHUD, R, 0);
    // The position in this list is the ammo type, so the two null entries (1 and 10) must stay to
    // keep later names in place: M80 is type 11 only because of them.
    static const Orvan_WChar* const apszAmmo[14] = {
        u"HUD.Pimm.CorkAmmoVisible",   nullptr,
        u"HUD.Pimm.EggAmmoVisible",    u"HUD.Pimm.GeodeAmmoVisible",
        u"HUD.Pimm.PillAmmoVisible",   u"HUD.Pimm.PineconeAmmoVisible",
        u"HUD.Pimm.CoinAmmoVisible",   u"HUD.Pimm.AtomAmmoVisible",
        u"HUD.Pimm.TunaAmmoVisible",   u"HUD.Pimm.BaseballAmmoVisible",
        nullptr,                       u"HUD.Pimm.M80AmmoVisible",
        u"HUD.Pimm.GoldbrickAmmoVisible", u"HUD.Pimm.HaloAmmoVisible"};
    for (u32 i = 0; i < 14; ++i)
        if (apszAmmo[i])
            C::AddVar(apszAmmo[i], &s_abAmmoVisible[i], R, 0);
}

// Starts the remembered levels at their present values, so an upgrade the player already has is
// not announced as new.
Dosk_Pimm_HUD::Dosk_Pimm_HUD(Dosk_ClientEntity_PhysicalObject* pxActor)
    : Dosk_Character_HUD(pxActor), m_bWasGlide2(Dosk_PlayerUpgrades::GetPimmGlideLevel() == 2),
      m_bWasSlingshot2(Dosk_PlayerUpgrades::GetPimmSlingshotLevel() == 2), m_bHadGrapple(Upgrade(UPGRADE_GRAPPLE))
{
    // These are static and would otherwise carry a ring over from an earlier HUD.
    s_fNextRingX = 1.0e30f;
    s_uNextRingGuid = 999;
}

// Reads the player's state into the page's flags. Without a player it returns early and the flags
// keep their last values; without a live Pimm entity the ammo, glide and hook parts are off.
void Dosk_Pimm_HUD::Update()
{
    Dosk_Player_HUD::Update();
    const Dosk_ClientEntity_Player* pxPlayer = GetPlayer();
    if (!pxPlayer)
        return;
    s_xStatics.bHUDVisible = pxPlayer->IsActive() && !Dosk_Settings::IsVelaMoment();
    const bool bDancing = Dosk_ClientEntity_Player::s_uCurrentZUDPlayer == pxPlayer->GetGUID();
    Dosk_ClientEntity_Pimm* pxPimm = Dosk_ClientEntity_Pimm::s_xList.FindLive(pxPlayer->GetGUID());
    const bool bOnWire = pxPimm && (pxPimm->GetPimmFlags() & Dosk_ClientEntity_Pimm::FLAG_WIRE_GRAB_ATTACHED);
    // The icon goes when there is no slingshot, on a wire and while dancing, but the level itself
    // is still passed on.
    s_uCatapultLevel = Dosk_PlayerUpgrades::GetPimmSlingshotLevel();
    s_bCatapultVisible = s_uCatapultLevel != 0 && !bOnWire && !bDancing;
    // The glide only when the glide's start test found it possible since
    // the last update.
    const bool bCanGlide = pxPimm && pxPimm->CanGlide();
    // The test has to be read before it is cleared below. A level of 0 means no glide to show,
    // whether the upgrade is missing or gliding is not possible just now.
    s_uGlideLevel = Upgrade(UPGRADE_GLIDE) && bCanGlide && !bOnWire ? Dosk_PlayerUpgrades::GetPimmGlideLevel() : 0;
    // Used up here: unless the start test sets it again before the next update, the glide goes
    // off.
    if (pxPimm)
        pxPimm->SetCanGlide(false);
    // All are cleared first, so that after a change of ammo the old type's icon does not stay on
    // beside the new one.
    for (bool& b : s_abAmmoVisible)
        b = false;
    if (pxPimm)
    {
        const u32 uType = pxPimm->GetAmmoType();
        u32 uCount = 0;
        // Types 0, 1 and 10 show no icon and post no count.
        if (uType >= 2 && uType <= 13 && uType != 10)
        {
            uCount = pxPimm->GetAmmoCount(uType);
            s_abAmmoVisible[uType] = !bDancing;
        }
        if (uCount != 0)
            Dosk_HUD_System::PostNumericValue(ELEMENT_AMMO, static_cast<int>(uCount));
    }
    const bool bNear = pxPimm && pxPimm->GetGrappleTarget() != 0 && Upgrade(UPGRADE_GRAPPLE) && !bOnWire;
    // Plays only on the update where the hook comes into reach; s_bWasNearHook keeps it silent
    // while the hook stays there. The event can be missing, in which case nothing plays.
    if (bNear && !s_bWasNearHook)
        if (const Orvan_Sound_Event* pxEvent = Orvan_Sound_Event_Lookup::FindEvent_CalledByMacro(SOUND_NEAR_HOOK, false))
            Orvan_Sound_Event_System::PlayEvent(pxEvent, nullptr, nullptr, 1.0f);
    s_bNearHook = s_bWasNearHook = bNear;
}

// Shown only while Pimm has a slingshot model.
bool Dosk_Pimm_HUD::ShouldShowSoftLock() const
{
    const Dosk_ClientEntity_Player* pxPlayer = GetPlayer();
    const Dosk_ClientEntity_Pimm* pxPimm =
        pxPlayer ? Dosk_ClientEntity_Pimm::s_xList.FindLive(pxPlayer->GetGUID()) : nullptr;
    return pxPimm && pxPimm->GetSlingshotModel() != nullptr;
}

// The flight map is drawn after the common display, and so over it, in the wings game type only.
void Dosk_Pimm_HUD::Render()
{
    Dosk_Player_HUD::Render();
    if (Dosk_Settings::s_eGameType == Dosk_ClientEntity_Pimm::GAME_TYPE_WINGS && dbg_bRenderPimmWingsHUD)
        Render_PimmWings();
}

// Flight goes toward smaller x, so a ring is still ahead while its x is below the player's. With
// the player at 500 and the ring at 400 the ring is kept; at 400 or less a new one is sought. When
// none is found s_fNextRingX stays as it was, so the search is repeated on the next call.
void Dosk_Pimm_HUD::UpdateNextRing(float fPlayerX)
{
    if (fPlayerX - s_fNextRingX > 0.0f)
        return;
    s_uNextRingGuid = 999;
    float fBest = 1.0e30f;
    Dosk_ClientEntity_PimmRing::s_xList.ForEach([&](Dosk_ClientEntity_PimmRing* pxRing) {
        if (pxRing->IsDestroyed() || !pxRing->IsActive())
            return;
        const float d = fPlayerX - pxRing->GetPosition().x;
        // Only rings ahead count, and the nearest wins; of two at the same distance the later in
        // the list is taken.
        if (d > 0.0f && d <= fBest)
        {
            fBest = d;
            s_uNextRingGuid = pxRing->GetGUID();
            s_fNextRingX = pxRing->GetPosition().x;
        }
    });
}

void Dosk_Pimm_HUD::UpdateArrowSize(float fTime)
{
    constexpr float SMALL = 96.0f, LARGE = 128.0f, RATE = 128.0f;
    if (s_bIsCountingUp)
    {
        s_fArrowSizeCounter += RATE * fTime;
        if (s_fArrowSizeCounter >= LARGE)
        {
            s_fArrowSizeCounter = LARGE;
            s_bIsCountingUp = false;
        }
        return;
    }
    s_fArrowSizeCounter -= RATE * fTime;
    if (s_fArrowSizeCounter <= SMALL)
    {
        s_fArrowSizeCounter = SMALL;
        s_bIsCountingUp = true;
    }
}

void Dosk_Pimm_HUD::Render_PimmWings()
{
    const Dosk_ClientEntity_Player* pxPlayer = GetPlayer();
    if (!pxPlayer)
        return;
    // Moves the course column to the right on a widescreen display: the parachute markers go from
    // 526 to 636.
    const float fWide = Orvan_Camera::s_bIsWidescreen ? 110.0f : 0.0f;
    const float x = pxPlayer->GetCurrentPosition().x;
    Orvan_Overlay_Quad xQuad;
    xQuad.SetColour(0xFFFFFFFF);
    xQuad.SetTranslucencyMode(1);
    xQuad.SetRectUV(0.0f, 0.0f, 1.0f, 1.0f);
    // The course runs down the right-hand column: the live parachutes, then
    // the player over them.
    const i32 iParachute = Orvan_Texture_Management::GetIndexFromHashID(TEXTURE_PARACHUTE_MARKER);
    Dosk_ServerActor_Parachute::s_xList.ForEach([&](Dosk_ServerActor_Parachute* pxParachute) {
        if (pxParachute->IsDestroyed() || !pxParachute->IsActive())
            return;
        xQuad.SetTexture(iParachute);
        // An x of 1240 lies at height 0 and one of -900 at about 357, so the markers move down as
        // the flight goes on.
        xQuad.SetRectXY(640.0f - 114.0f + fWide, CourseY(pxParachute->GetPosition().x), 64.0f, 64.0f);
        xQuad.Render(true);
    });
    xQuad.SetTexture(Orvan_Texture_Management::GetIndexFromHashID(TEXTURE_PLAYER_MARKER));
    xQuad.SetRectXY(640.0f - 127.0f + fWide, CourseY(x), 64.0f, 64.0f);
    xQuad.Render(true);
    UpdateNextRing(x);
    const Dosk_ClientEntity_PimmRing* pxRing =
        s_uNextRingGuid != 999 ? Dosk_ClientEntity_PimmRing::s_xList.FindLive(s_uNextRingGuid) : nullptr;
    // Resets the pulse as well, so the next arrow starts small and growing.
    if (!pxRing)
    {
        s_fArrowSizeCounter = 96.0f;
        s_bIsCountingUp = true;
        return;
    }
    // A copy, because the projection below overwrites it with the place on the screen; the ring's
    // position is read again for the test of what lies behind.
    Orvan_Vector_3 xScreen = pxRing->GetPosition();
    if (Orvan_Camera::s_pxCurrentCamera == nullptr)
        return;
    Orvan_Camera::ProjectWorldCoordsToScreenSpace(xScreen, false);
    // No arrow while the point lies in the middle 80% of the screen both ways: (0.5, 0.3) draws
    // none, (0.95, 0.5) draws one.
    if (xScreen.x >= 0.1f && xScreen.x <= 0.9f && xScreen.y >= 0.1f && xScreen.y <= 0.9f)
        return;
    Orvan_Vector_3 xDirection(xScreen.x - 0.5f, xScreen.y - 0.5f, 0.0f);
    const Orvan_Matrix_3x3& R = Orvan_Camera::GetOrientation();
    Orvan_Vector_3 xToRing = pxRing->GetPosition() - Orvan_Camera::GetPosition();
    const float fLength = xToRing.Length();
    // A negative product means the ring is behind the camera. Such a point projects to the
    // opposite side, so the direction is turned round. The length is tested first to avoid a
    // division by zero.
    if (fLength > 0.0f && (xToRing * (1.0f / fLength)).Dot(Orvan_Vector_3(R.m[2], R.m[5], R.m[8])) < 0.0f)
        xDirection = xDirection * -1.0f;
    // Zero points up and the angle grows to the right; y is negated because it runs down the
    // screen. A ring straight to the right gives a quarter turn, one straight below a half turn.
    const float fAngle = std::atan2(xDirection.x, -xDirection.y);
    UpdateArrowSize(Orvan_Timers::s_fGameTime);
    const float fDirection = xDirection.Length();
    if (fDirection > 0.0f)
        xDirection = xDirection * (1.0f / fDirection);
    xQuad.SetColour(0xFFFFFFFF);
    xQuad.SetTranslucencyMode(1);
    xQuad.SetRectUV(0.0f, 0.0f, 1.0f, 1.0f);
    xQuad.SetTexture(Orvan_Texture_Management::GetIndexFromHashID(TEXTURE_RING_ARROW));
    // Places the arrow on an ellipse about the centre, 35% of the screen's size each way: pointing
    // right it sits at (544, 240), pointing up at (320, 72).
    xQuad.SetRotatedRectXY(640.0f * (0.5f + 0.35f * xDirection.x), 480.0f * (0.5f + 0.35f * xDirection.y),
                           s_fArrowSizeCounter, s_fArrowSizeCounter, fAngle);
    xQuad.Render(true);
}

void Dosk_Pimm_HUD::CheckForUpgrades()
{
    // Only the second level is compared, so reaching the first one raises nothing here.
    Check(m_bWasGlide2, Dosk_PlayerUpgrades::GetPimmGlideLevel() == 2, POWERUP_GLIDE);
    Check(m_bWasSlingshot2, Dosk_PlayerUpgrades::GetPimmSlingshotLevel() == 2, POWERUP_SLINGSHOT);
    // The grapple is shown only when it comes, never when it goes.
    const bool bHad = m_bHadGrapple;
    // Updated before the test and outside it, so a grapple that came with a checkpoint counts as
    // seen.
    m_bHadGrapple = Upgrade(UPGRADE_GRAPPLE);
    if (m_bHadGrapple && !bHad && !s_bCheckpointLoaded)
        DisplayPowerupInterrupt(POWERUP_GRAPPLE);
    Dosk_Player_HUD::CheckForUpgrades();
}

// Dorb.
bool Dosk_Dorb_HUD::s_bBallOn = false;
bool Dosk_Dorb_HUD::s_bBoostOn = false;
bool Dosk_Dorb_HUD::s_bSlamOn = false;
bool Dosk_Dorb_HUD::s_bSlamInAir = false;
bool Dosk_Dorb_HUD::s_bHeliumOn = false;
bool Dosk_Dorb_HUD::s_bGummiOn = false;
bool Dosk_Dorb_HUD::s_bHasDorbBallCalories = false;
bool Dosk_Dorb_HUD::s_bHasHeliumCalories = false;
bool Dosk_Dorb_HUD::s_bHasGummiCalories = false;

void Dosk_Dorb_HUD::RegisterOwnVariables()
{
    AddFlags({{u"HUD.Dorb.BallOn", &s_bBallOn},
              {u"HUD.Dorb.BoostOn", &s_bBoostOn},
              {u"HUD.Dorb.SlamOn", &s_bSlamOn},
              {u"HUD.Dorb.SlamInAir", &s_bSlamInAir},
              {u"HUD.Dorb.HeliumOn", &s_bHeliumOn},
              {u"HUD.Dorb.GummiActive", &s_bGummiOn},
              {u"HUD.Dorb.HasDorbBallCalories", &s_bHasDorbBallCalories},
              {u"HUD.Dorb.HasHeliumCalories", &s_bHasHeliumCalories},
              {u"HUD.Dorb.HasGummiCalories", &s_bHasGummiCalories}});
}

// Records what Dorb already has, so that CheckForUpgrades reports only later changes.
Dosk_Dorb_HUD::Dosk_Dorb_HUD(Dosk_ClientEntity_PhysicalObject* pxActor)
    : Dosk_Character_HUD(pxActor), m_bHadHelium(Upgrade(UPGRADE_HELIUM)), m_bHadGummi(Upgrade(UPGRADE_GUMMI))
{
}

// Posts three bars and sets the flags that go with them. A missing Dorb entity counts as the
// normal state with empty meters, so the bars are still posted and drop to zero.
void Dosk_Dorb_HUD::Update()
{
    Dosk_Player_HUD::Update();
    const Dosk_ClientEntity_Player* pxPlayer = GetPlayer();
    if (!pxPlayer)
        return;
    s_xStatics.bHUDVisible = pxPlayer->IsActive() && !Dosk_Settings::IsVelaMoment();
    const Dosk_ClientEntity_Dorb* pxDorb = Dosk_ClientEntity_Dorb::s_xList.FindLive(pxPlayer->GetGUID());
    const bool bBall = Dosk_PlayerUpgrades::IsDorbballPermitted();
    const bool bHelium = Upgrade(UPGRADE_HELIUM);
    const bool bGummi = Upgrade(UPGRADE_GUMMI);
    const DOSK_DORB_STATE eState = pxDorb ? pxDorb->GetBallState() : DOSK_DORB_NORMAL;
    // Meters are posted in whole units (the bars take a hundredth of their
    // value as the fraction); a meter that is not a number shows empty.
    auto Round = [](f32 f, f32 fMax) { return f > 0.0f ? std::round(f < fMax ? f : fMax) : 0.0f; };
    f32 fBall = bBall && pxDorb ? std::round(pxDorb->GetCalories()) : 0.0f;
    // The ball's meter does not go through Round, so a value that is not finite is caught here
    // before it reaches the bar.
    if (!std::isfinite(fBall))
        fBall = 0.0f;
    // Taken before the first episode's rule empties the bar, so the flag still tells whether there
    // are calories.
    s_bHasDorbBallCalories = fBall != 0.0f;
    // The first episode's level keeps the ball bar empty.
    if (IsEpisode1Level())
        fBall = 0.0f;
    Dosk_HUD_System::PostProgressValue(BAR_BALL, fBall / 100.0f);
    s_bBallOn = bBall;
    // Boost and slam share one condition: the ball is permitted and Dorb is in a ball shape now.
    s_bBoostOn = s_bSlamOn = bBall && Dosk_Dorb_Shape::IsBall(eState);
    s_bSlamInAir = bBall && pxDorb && pxDorb->CanDoInAirSlam();
    // The meter is scaled by 1000 and capped at 100: 0.05 becomes 50 and fills half the bar, 0.1
    // or more fills it.
    f32 fHelium = bHelium && pxDorb ? Round(pxDorb->GetHelium() * 1000.0f, 100.0f) : 0.0f;
    s_bHasHeliumCalories = fHelium != 0.0f;
    // Keeps a sliver of 1 while Dorb is still in the helium state, so the bar stays on until he
    // leaves it. s_bHasHeliumCalories was set before this and tells of the real meter.
    if (eState == DOSK_DORB_HELIUM && fHelium == 0.0f)
        fHelium = 1.0f;
    Dosk_HUD_System::PostProgressValue(BAR_HELIUM, fHelium / 100.0f);
    s_bHeliumOn = fHelium != 0.0f;
    const f32 fGummi = bGummi && pxDorb ? Round(pxDorb->GetGummiCalories(), 1000.0f) : 0.0f;
    s_bHasGummiCalories = fGummi != 0.0f;
    Dosk_HUD_System::PostProgressValue(BAR_GUMMI, fGummi / 100.0f);
    // Follows the state and not the meter, unlike the helium flag: stored gummi alone does not
    // turn it on.
    s_bGummiOn = eState == DOSK_DORB_GUMMI;
}

void Dosk_Dorb_HUD::CheckForUpgrades()
{
    Check(m_bHadHelium, Upgrade(UPGRADE_HELIUM), POWERUP_HELIUM);
    Check(m_bHadGummi, Upgrade(UPGRADE_GUMMI), POWERUP_GUMMI);
    Dosk_Player_HUD::CheckForUpgrades();
}

// Yela.
bool Dosk_Yela_HUD::s_bSaxaphoneOn = false;
bool Dosk_Yela_HUD::s_bHOOIsActive = false;
bool Dosk_Yela_HUD::s_bHOOCanPickup = false;
bool Dosk_Yela_HUD::s_bHOOCanFlick = false;
bool Dosk_Yela_HUD::s_bHOOCanUseLightning = false;

void Dosk_Yela_HUD::RegisterOwnVariables()
{
    AddFlags({{u"HUD.Yela.SaxaphoneOn", &s_bSaxaphoneOn},
              {u"HUD.Yela.HOOIsActive", &s_bHOOIsActive},
              {u"HUD.Yela.HOOCanPickup", &s_bHOOCanPickup},
              {u"HUD.Yela.HOOCanFlick", &s_bHOOCanFlick},
              {u"HUD.Yela.HOOCanUseLightning", &s_bHOOCanUseLightning}});
}

// The saxophone is remembered as being at level 2 or not, so a rise to level 1 raises nothing.
Dosk_Yela_HUD::Dosk_Yela_HUD(Dosk_ClientEntity_PhysicalObject* pxActor)
    : Dosk_Character_HUD(pxActor), m_bHadFlick(Upgrade(UPGRADE_FLICK)), m_bHadLightning(Upgrade(UPGRADE_LIGHTNING)),
      m_bWasSax2(Dosk_PlayerUpgrades::GetYelaSaxaphoneStunLevel() == 2)
{
}

void Dosk_Yela_HUD::Update()
{
    Dosk_Player_HUD::Update();
    const Dosk_ClientEntity_Player* pxPlayer = GetPlayer();
    if (!pxPlayer)
        return;
    // Stays visible in a Vela moment too, where Pimm's and Dorb's displays are hidden.
    s_xStatics.bHUDVisible = pxPlayer->IsActive();
    // On except while this player is the one dancing.
    s_bSaxaphoneOn = Dosk_ClientEntity_Player::s_uCurrentZUDPlayer != pxPlayer->GetGUID();
    // The saxophone bar always shows an empty charge.
    Dosk_HUD_System::PostProgressValue(BAR_SAXOPHONE, 0.0f);
    // Both flags follow one server-wide value, which is not tied to this player.
    s_bHOOIsActive = s_bHOOCanPickup = Dosk_ServerEntity_HandOfOshan::s_bAnyHoOActive;
    s_bHOOCanFlick = Upgrade(UPGRADE_FLICK);
    s_bHOOCanUseLightning = Upgrade(UPGRADE_LIGHTNING);
}

// The cast gives null for no player or one of another class, and the icon then stays.
bool Dosk_Yela_HUD::ShouldHideCameraIcon() const
{
    const Dosk_ClientEntity_Yela* pxYela = dynamic_cast<const Dosk_ClientEntity_Yela*>(GetPlayer());
    return pxYela && pxYela->IsUsingHOO();
}

void Dosk_Yela_HUD::CheckForUpgrades()
{
    Check(m_bHadFlick, Upgrade(UPGRADE_FLICK), POWERUP_FLICK);
    Check(m_bHadLightning, Upgrade(UPGRADE_LIGHTNING), POWERUP_LIGHTNING);
    Check(m_bWasSax2, Dosk_PlayerUpgrades::GetYelaSaxaphoneStunLevel() == 2, POWERUP_SAX);
    Dosk_Player_HUD::CheckForUpgrades();
}

// Trune.
bool Dosk_Trune_HUD::s_bWibbActive = false;
bool Dosk_Trune_HUD::s_bBullhornOn = false;
bool Dosk_Trune_HUD::s_bOrdersOn = false;
bool Dosk_Trune_HUD::s_bTargetOn = false;
bool Dosk_Trune_HUD::s_bShowBuildIcon = false;
bool Dosk_Trune_HUD::s_bShowDestroyIcon = false;
bool Dosk_Trune_HUD::s_bShowWaitIcon = false;
bool Dosk_Trune_HUD::s_bShowNPCIcon = false;
bool Dosk_Trune_HUD::s_bShowItemCounter = false;
bool Dosk_Trune_HUD::s_bShowGlobalCounter = false;

void Dosk_Trune_HUD::RegisterOwnVariables()
{
    AddFlags({{u"HUD.Trune.WibbActive", &s_bWibbActive},
              {u"HUD.Trune.BullhornOn", &s_bBullhornOn},
              {u"HUD.Trune.OrdersOn", &s_bOrdersOn},
              {u"HUD.Trune.TargetOn", &s_bTargetOn},
              {u"HUD.Trune.BuildIconOn", &s_bShowBuildIcon},
              {u"HUD.Trune.DestroyIconOn", &s_bShowDestroyIcon},
              {u"HUD.Trune.WaitIconOn", &s_bShowWaitIcon},
              {u"HUD.Trune.NPCIconOn", &s_bShowNPCIcon},
              {u"HUD.Trune.ItemCounterOn", &s_bShowItemCounter},
              {u"HUD.Trune.GlobalCounterOn", &s_bShowGlobalCounter}});
}

// Remembers whether the mob is at level 2 now, for the comparison in CheckForUpgrades.
Dosk_Trune_HUD::Dosk_Trune_HUD(Dosk_ClientEntity_PhysicalObject* pxActor)
    : Dosk_Character_HUD(pxActor), m_bWasMob2(Dosk_PlayerUpgrades::GetTruneMobLevel() == 2)
{
}

// Works out the order icons and mob counts from the player's target and lock. Members and task
// counts come from server objects, the rest from client ones; a server object that is not found
// counts as an empty mob or zeros.
void Dosk_Trune_HUD::Update()
{
    Dosk_Player_HUD::Update();
    const Dosk_ClientEntity_Player* pxPlayer = GetPlayer();
    if (!pxPlayer)
        return;
    const Dosk_ServerEntity_Trune* pxServer = Dosk_ServerEntity_Trune::s_xList.FindLive(pxPlayer->GetGUID());
    const std::vector<Dosk_ServerActor_NPC*> apxMembers =
        pxServer ? pxServer->GetMobMembers() : std::vector<Dosk_ServerActor_NPC*>();
    const int iMembers = static_cast<int>(apxMembers.size());
    s_xStatics.bHUDVisible = pxPlayer->IsActive();
    s_bBullhornOn = Upgrade(UPGRADE_BULLHORN);
    const u32 uTarget = pxPlayer->GetTargetGuid();
    // The test against 999 is needed because two guids that both stand for none would compare as
    // equal.
    const bool bLocked = uTarget != 999 && pxPlayer->GetLockedGuid() == uTarget;
    // On while the target is not the locked one. With target 40 and a lock on 7 it is on; once 40
    // is locked it goes off and the orders show instead, provided the mob has members. With both
    // at none the guids are equal as well, so orders show then too.
    s_bTargetOn = uTarget != pxPlayer->GetLockedGuid();
    s_bOrdersOn = !s_bTargetOn && iMembers != 0;
    const Dosk_ClientEntity_Trune* pxTrune = Dosk_ClientEntity_Trune::s_xList.FindLive(pxPlayer->GetGUID());
    s_bWibbActive = pxTrune && pxTrune->GetWibbState() == DOSK_WIBB_OUT;
    if (s_bWibbActive)
        SetPowerBarVisible(false);
    // Cleared on each update, so an icon goes as soon as its target or lock does.
    s_bShowBuildIcon = s_bShowDestroyIcon = s_bShowWaitIcon = s_bShowNPCIcon = false;
    if (uTarget != 999)
    {
        typedef Dosk_ServerEntity_DestructibleObject D;
        // A guid does not tell its kind, so it is looked up in both lists and the object is tried
        // first.
        const Dosk_ClientEntity_DestructibleObject* pxObject = Dosk_ClientEntity_DestructibleObject::s_xList.FindLive(uTarget);
        const Dosk_ServerActor_NPC* pxNpc = Dosk_ServerActor_NPC::s_xList.FindLive(uTarget);
        if (pxObject && bLocked)
        {
            const u32 uTask = pxObject->GetMobTask();
            s_bShowDestroyIcon = uTask == D::TASK_DESTROY;
            // Two kinds of build task share the one icon.
            s_bShowBuildIcon = uTask == D::TASK_BUILD || uTask == D::TASK_BUILD_BY_DAMAGE;
            s_bShowWaitIcon = uTask == D::TASK_WAIT;
            const D* pxServerObject = D::s_xList.FindLive(uTarget);
            // Members assigned against places to fill. The NPC branch below uses the same two
            // elements for its attackers and their limit.
            Dosk_HUD_System::PostNumericValue(ELEMENT_ITEM_CURRENT,
                                              pxServerObject ? static_cast<int>(pxServerObject->GetAssignedCount()) : 0);
            Dosk_HUD_System::PostNumericValue(ELEMENT_ITEM_NEEDED,
                                              pxServerObject ? static_cast<int>(pxServerObject->GetSlotCount()) : 0);
        }
        else if (pxNpc && bLocked && !(pxNpc->GetStateFlags() & Dosk_ServerEntity_Actor::STATE_MOBABLE))
        {
            // Reached only for a locked NPC without the mobable flag, so one that can be mobbed
            // into the group shows no icon here.
            s_bShowNPCIcon = true;
            Dosk_HUD_System::PostNumericValue(ELEMENT_ITEM_CURRENT, static_cast<int>(pxNpc->m_xNPC.uMobAttackerCount));
            Dosk_HUD_System::PostNumericValue(ELEMENT_ITEM_NEEDED, Dosk_ServerActor_NPC::MAX_MOB_TARGETERS);
        }
    }
    Dosk_HUD_System::PostNumericValue(ELEMENT_MOB_MEMBERS, iMembers);
    // Members busy with an order are taken off the total: 6 members with 2 at work leave 4 free.
    int iFree = iMembers;
    for (const Dosk_ServerActor_NPC* pxMember : apxMembers)
        if (pxMember->IsCarringOutMobOrder())
            --iFree;
    Dosk_HUD_System::PostNumericValue(ELEMENT_FREE_MEMBERS, iFree);
}

// Needs a live Trune with the horn; no player or no such entity gives false.
bool Dosk_Trune_HUD::ShouldShowSoftLock() const
{
    const Dosk_ClientEntity_Player* pxPlayer = GetPlayer();
    const Dosk_ClientEntity_Trune* pxTrune = pxPlayer ? Dosk_ClientEntity_Trune::s_xList.FindLive(pxPlayer->GetGUID()) : nullptr;
    return pxTrune && pxTrune->HasHorn();
}

void Dosk_Trune_HUD::CheckForUpgrades()
{
    Check(m_bWasMob2, Dosk_PlayerUpgrades::GetTruneMobLevel() == 2, POWERUP_MOB);
    Dosk_Player_HUD::CheckForUpgrades();
}

// Centres the icon group on the target's box, or puts out the four icons when the target is
// hidden. If the group or its reference object is not found, nothing is moved.
void Dosk_Trune_HUD::RenderPlayerSpecificTarget(f32 fLeft, f32 fRight, f32 fTop, f32 fLower, bool bHide)
{
    if (bHide)
    {
        s_bShowBuildIcon = s_bShowDestroyIcon = s_bShowWaitIcon = s_bShowNPCIcon = false;
        return;
    }
    Orvan_GUIMenu_Root* pxGroup = GUISys::FindRootObjectByID(ICON_GROUP);
    Orvan_GUIMenu_Root* pxReference = GUISys::FindRootObjectByID(ICON_REFERENCE);
    if (!pxGroup || !pxReference)
        return;
    const Orvan_Vector_3 r = pxReference->GetWorldPos();
    // The local position is the box's centre less the reference object's place and a fixed offset
    // of 50 and 30. A box from 200 to 300 across and 100 to 180 down, with the reference at (20,
    // 10), gives (180, 100).
    pxGroup->SetLocalPos((fLeft + fRight) * 0.5f - r.x - 50.0f, (fTop + fLower) * 0.5f - r.y - 30.0f, r.z);
    pxGroup->ChangeFlag(0x4000, true);
}
