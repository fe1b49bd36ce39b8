// Interrupt screens, the tutorial text, the collectible counts and the
// collectible and cliche tables of the levels.
#include "engine/core/Orvan_Timers.h"
#include "engine/gui/Orvan_GUIMenu_Element_Text.h"
#include "engine/gui/Orvan_GUIMenu_System.h"
#include "engine/render/Orvan_Render.h"
#include "engine/sound/Orvan_Sound_Event_System.h"
#include "game/core/Dosk_Game_Core.h"
#include "game/core/Dosk_Settings.h"
#include "game/frontend/Dosk_Character_HUD.h"
#include "game/frontend/Dosk_HUD_System.h"
#include "game/frontend/Dosk_Menus.h"
#include "game/frontend/Dosk_PlayerProfile.h"
#include "game/frontend/Dosk_Player_HUD.h"

#include <cstring>

namespace
{
using GUISys = Orvan_GUIMenu_System;
using Row = Dosk_Player_HUD::CollectibleRow;
// These numbers are bit indices in the profile's power-up bit field and also the value put in
// s_uPowerupToShow. 8 and 10 are shown once per profile, 9 may be shown again, and 11 never
// touches the bit field.
constexpr u32 POWERUP_SHOWN_ONCE_1 = 8, POWERUP_HEALTH = 9, POWERUP_FIRST_POWER = 10, POWERUP_GRAPPLE = 11;

f32 Now() { return Orvan_Timers::GetLocalScaledTime(); }

// Whichever character triggers a screen, progress is read from and written to profile 0. Callers
// test for null.
Dosk_PlayerProfile* Profile() { return Dosk_Settings::GetPlayerProfile(0); }

// The prompt waits 0.5 s of unscaled time before it may close the screen.
void StartPromptWait()
{
    // Opening another screen overwrites the deadline, so the wait starts again from the newest
    // one. Unscaled time is used here, while the tutorial text and collectible notice run on
    // scaled time through Now().
    Dosk_Player_HUD::s_bInterruptContinueButtonActive = false;
    Dosk_Player_HUD::s_fInterruptScreenTimeout = Orvan_Timers::s_fLocalUnscaledTime + Dosk_Player_HUD::INTERRUPT_PROMPT_TIME;
}

// Counts the used slots of a row that pass a test. With a HUD the test is its virtual
// PlayerHasCollectible and pfnFound may be null; without one pfnFound must be valid. A null row,
// meaning the level is in no table row, counts as 0. A row starting 4, 5 and otherwise -1 gives 2
// with Always.
int CountRow(const Row* pxRow, const Dosk_Player_HUD* pxHUD, bool (*pfnFound)(int))
{
    if (!pxRow)
        return 0;
    int iCount = 0;
    // The -1 test has to come first: cast to u32, an empty slot would become a huge bit index.
    for (i8 iBit : pxRow->aiBits)
        if (iBit != -1 && (pxHUD ? pxHUD->PlayerHasCollectible(static_cast<u32>(iBit)) : pfnFound(iBit)))
            ++iCount;
    return iCount;
}

// Accepts any used slot, which turns CountRow into the total for a level instead of the number
// found.
bool Always(int) { return true; }

// Without a profile nothing counts as found.
bool ClicheFound(int iCliche)
{
    const Dosk_PlayerProfile* pxProfile = Profile();
    return pxProfile && Dosk_PlayerProfile::IsBitSet(pxProfile->GetClichesCollectedBitField(), static_cast<u32>(iCliche),
                                                     Dosk_PlayerProfile::CLICHES);
}
} // namespace

// Row order matters twice: FindRow takes a non-negative level as a direct index, and a search by
// name stops at the first match. The slots hold the cliche numbers 1 to 30, each once; 0 is in no
// row, so IsClicheValid refuses it. The last row, with neither episode nor code, ends the
// searches.
const Row Dosk_Player_HUD::s_axCliches[CLICHE_ROWS] = {
    {0, nullptr, {1, 2, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1}},
    {1, nullptr, {4, 5, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1}},
    {2, nullptr, {6, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1}},
    {3, nullptr, {7, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1}},
    {4, nullptr, {8, 9, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1}},
    {5, nullptr, {10, 11, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1}},
    {6, nullptr, {13, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1}},
    {7, nullptr, {14, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1}},
    {8, nullptr, {15, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1}},
    {9, nullptr, {16, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1}},
    {10, nullptr, {20, 21, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1}},
    {11, nullptr, {22, 23, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1}},
    {12, nullptr, {24, 25, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1}},
    {13, nullptr, {26, 27, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1}},
    {14, nullptr, {28, 29, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1}},
    {15, nullptr, {30, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1}},
    {-1, "01_HOUSE", {3, 19, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1}},
    {-1, "GARDEN", {12, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1}},
    {-1, "GAMEHUB", {17, 18, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1}},
    {-1, nullptr, {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1}},
};

// A level code of its own wins over the episode number. An episode outside the menus' table gives
// null instead of reading past its end.
const char* Dosk_Player_HUD::RowCode(const CollectibleRow& rxRow)
{
    if (rxRow.pszLevel)
        return rxRow.pszLevel;
    return rxRow.iEpisode >= 0 && rxRow.iEpisode < static_cast<int>(Dosk_Menus::NUM_EPISODES)
               ? Dosk_Menus::s_apcEpFileNames[rxRow.iEpisode]
               : nullptr;
}

bool Dosk_Player_HUD::IsEpisode1Level()
{
    return Dosk_Menus::FindEpisodeFileIndex(Dosk_Settings::s_acLevelName) == 0;
}

const Row* Dosk_Player_HUD::FindRow(const CollectibleRow* pxTable, u32 uRows, int iLevel)
{
    if (!pxTable)
        return nullptr;
    // A direct index does not stop at the end marker: level 19 of the cliche table returns that
    // row, which counts as 0 because its slots are all -1. Level 20 is out of range and gives
    // null, which also counts as 0.
    if (iLevel >= 0)
        return static_cast<u32>(iLevel) < uRows ? &pxTable[iLevel] : nullptr;
    for (u32 i = 0; i < uRows && !IsTableEnd(pxTable[i]); ++i)
        if (LevelNameContains(RowCode(pxTable[i])))
            return &pxTable[i];
    return nullptr;
}

// Returns an index, where FindRow returns a row. Only a null table or name gives -1; a name that
// matches no row gives 0, the same result as a match on the first row.
int Dosk_Player_HUD::FindRowByName(const CollectibleRow* pxTable, u32 uRows, const char* pszLevelName)
{
    if (!pxTable || !pszLevelName)
        return -1;
    // The copy holds at most 63 characters, so a code further along a longer name is not seen.
    // Only a to z are changed, because strstr is case-sensitive and the table's own codes are
    // upper case: "garden_2" becomes "GARDEN_2" and contains GARDEN.
    char acUpper[64];
    u32 n = 0;
    for (; n + 1 < sizeof(acUpper) && pszLevelName[n]; ++n)
        acUpper[n] = pszLevelName[n] >= 'a' && pszLevelName[n] <= 'z' ? static_cast<char>(pszLevelName[n] - 'a' + 'A')
                                                                      : pszLevelName[n];
    acUpper[n] = '\0';
    for (u32 i = 0; i < uRows && !IsTableEnd(pxTable[i]); ++i)
    {
        const char* pszCode = RowCode(pxTable[i]);
        // The empty-code test is needed because strstr finds an empty string in every name, so
        // such a row would match any level.
        if (pszCode && *pszCode && std::strstr(acUpper, pszCode))
            return static_cast<int>(i);
    }
    return 0;
}

// Passing this makes CountRow ask the character's own PlayerHasCollectible. The base class has no
// table, so it counts 0.
int Dosk_Player_HUD::GetNumberOfCollectiblesFoundInLevel(int iLevel)
{
    return CountRow(FindRow(GetCollectibleData(), CHARACTER_ROWS, iLevel), this, nullptr);
}

int Dosk_Player_HUD::GetNumberOfCollectiblesInLevel(int iLevel)
{
    return CountRow(FindRow(GetCollectibleData(), CHARACTER_ROWS, iLevel), nullptr, Always);
}

int Dosk_Player_HUD::GetNumberOfClichesFound(int iLevel)
{
    return CountRow(FindRow(s_axCliches, CLICHE_ROWS, iLevel), nullptr, ClicheFound);
}

int Dosk_Player_HUD::GetNumberOfCliches(int iLevel)
{
    return CountRow(FindRow(s_axCliches, CLICHE_ROWS, iLevel), nullptr, Always);
}

bool Dosk_Player_HUD::IsClicheValid(int iCliche)
{
    // Testing for -1 keeps an argument of -1 from matching the empty slots.
    for (const Row& x : s_axCliches)
        for (i8 iBit : x.aiBits)
            if (iBit != -1 && iBit == iCliche)
                return true;
    return false;
}

bool Dosk_Player_HUD::AreInterruptsAllowed()
{
    return !s_bDisableInterruptScreens && !Orvan_Render::GetCutsceneHasCameraControl();
}

void Dosk_Player_HUD::CloseInterrupts()
{
    const struct
    {
        u32* puCount;
        u32 uPage;
    } axKinds[] = {{&s_uNumActiveClicheInterrupts, PAGE_INTERRUPT_CLICHE},
                   {&s_uNumActiveCollectibleInterrupts, PAGE_INTERRUPT_COLLECTIBLE},
                   {&s_uNumActivePowerupInterrupts, PAGE_INTERRUPT_POWERUP}};
    for (const auto& x : axKinds)
    {
        // The counts act as open flags, set to 1 and never added to, so one call closes a page
        // however often it was raised. A second call finds 0 and leaves the page alone.
        if (*x.puCount == 0)
            continue;
        *x.puCount = 0;
        GUISys::DeInitMenuPageData(x.uPage);
    }
    Dosk_Game_Core::s_bRequestInterrupt = false;
}

void Dosk_Player_HUD::DisplayTutorialText(unsigned int uTextID, unsigned int)
{
    Orvan_GUIMenu_Root* px = GUISys::FindRootObjectByID(ELEMENT_TUTORIAL_TEXT);
    // The type is checked before the downcast; an element that is missing or not text leaves the
    // current tutorial state unchanged.
    if (!px || px->GetType() != Orvan_GUIMenu_Root::TYPE_ELEMENT_TEXT)
        return;
    auto* pxText = static_cast<Orvan_GUIMenu_Element_Text*>(px);
    pxText->SetTextPage(TEXT_PAGE_OBJECTIVES);
    pxText->SetTextID(uTextID);
    s_bDisplayTutorialText = true;
    // Despite its name this holds the end time, five seconds from now; a new text sets it afresh.
    s_fTutorialTextTimeoutStart = Now() + COLLECTIBLE_TIME;
}

void Dosk_Player_HUD::DisplayClicheInterrupt(unsigned int uCliche)
{
    if (!AreInterruptsAllowed())
        return;
    s_uClicheToShow = uCliche;
    // The numbers are posted and the open flag set only once the page has initialised, so
    // CloseInterrupts does not shut down a page that failed to open.
    if (GUISys::InitMenuPageData(PAGE_INTERRUPT_CLICHE, false))
    {
        const Dosk_PlayerProfile* pxProfile = Profile();
        const u32 uCollected =
            pxProfile ? Dosk_PlayerProfile::CountBits(pxProfile->GetClichesCollectedBitField(), Dosk_PlayerProfile::CLICHES)
                      : 0;
        Dosk_HUD_System::PostNumericValue(ELEMENT_CLICHES_COLLECTED, static_cast<int>(uCollected));
        Dosk_HUD_System::PostNumericValue(ELEMENT_CLICHE_NUMBER, static_cast<int>(uCliche));
        s_uNumActiveClicheInterrupts = 1;
    }
    StartPromptWait();
}

void Dosk_Player_HUD::DisplayPowerupInterrupt(unsigned int uPowerup)
{
    // Leaving before the profile is touched keeps a refused power-up unseen, so its first showing
    // is still to come.
    if (!AreInterruptsAllowed())
        return;
    if (uPowerup != POWERUP_GRAPPLE)
    {
        Dosk_PlayerProfile* pxProfile = Profile();
        if (pxProfile && uPowerup < Dosk_PlayerProfile::POWER_UPS)
        {
            const bool bSeen = Dosk_PlayerProfile::IsBitSet(pxProfile->GetPowerUpBitField(), uPowerup,
                                                            Dosk_PlayerProfile::POWER_UPS);
            // A seen 8 or 10 ends here, while the others open their screen again. The bound on
            // uPowerup above keeps larger numbers out of the bit field.
            if (bSeen && (uPowerup == POWERUP_SHOWN_ONCE_1 || uPowerup == POWERUP_FIRST_POWER))
                return;
            if (!bSeen)
                pxProfile->SetPowerUpSeen(uPowerup);
        }
    }
    s_uPowerupToShow = uPowerup;
    if (GUISys::InitMenuPageData(PAGE_INTERRUPT_POWERUP, false))
        s_uNumActivePowerupInterrupts = 1;
    StartPromptWait();
}

void Dosk_Player_HUD::DisplayPowerCollectionInterrupt()
{
    // Unlike DisplayPowerupInterrupt, this does nothing without a profile. Both share bit 10, so
    // whichever shows the first power screen stops the other from repeating it.
    Dosk_PlayerProfile* pxProfile = Profile();
    if (!IsEpisode1Level() || !AreInterruptsAllowed() || !pxProfile ||
        Dosk_PlayerProfile::IsBitSet(pxProfile->GetPowerUpBitField(), POWERUP_FIRST_POWER, Dosk_PlayerProfile::POWER_UPS))
        return;
    pxProfile->SetPowerUpSeen(POWERUP_FIRST_POWER);
    s_uPowerupToShow = POWERUP_FIRST_POWER;
    if (GUISys::InitMenuPageData(PAGE_INTERRUPT_POWERUP, false))
        s_uNumActivePowerupInterrupts = 1;
    StartPromptWait();
}

namespace
{
// The collectible interrupt of a character, by its class and the index the
// page shows.
void DisplayCollectibleInterrupt(u16 uClass, u32 uIndex, const u8* pucBits, u32 uCount)
{
    Dosk_Player_HUD* pxHUD = static_cast<Dosk_Player_HUD*>(Dosk_HUD_System::GetCharacterHUD(uClass));
    // The page opens only while the profile holds fewer than two of this character's collectibles;
    // later ones get just the count notice below. InitMenuPageData stands last because it opens
    // the page, so the other tests must pass first.
    if (Dosk_PlayerProfile::CountBits(pucBits, uCount) < 2 && Dosk_Player_HUD::AreInterruptsAllowed() &&
        GUISys::InitMenuPageData(Dosk_Player_HUD::PAGE_INTERRUPT_COLLECTIBLE, false))
    {
        if (!pxHUD)
            return;
        Dosk_HUD_System::PostNumericValue(Dosk_Player_HUD::ELEMENT_COLLECTIBLES_FOUND,
                                          pxHUD->GetNumberOfCollectiblesFoundInLevel(-1));
        Dosk_HUD_System::PostNumericValue(Dosk_Player_HUD::ELEMENT_COLLECTIBLES_IN_LEVEL,
                                          pxHUD->GetNumberOfCollectiblesInLevel(-1));
        Dosk_Player_HUD::s_uNumActiveCollectibleInterrupts = 1;
        StartPromptWait();
    }
    // Must be set before the recalculation, which picks the character's HUD by this index when
    // several players are local.
    Dosk_Player_HUD::s_uCollectibleToShow = uIndex;
    if (pxHUD)
        pxHUD->RecalculateCollectibleCounts();
}
} // namespace

void Dosk_Player_HUD::DisplayPimmCollectibleInterrupt(unsigned int)
{
    // The index, 0 here and 1 to 3 in the next three methods, must agree with the switch in
    // RecalculateCollectibleCounts.
    if (const Dosk_PlayerProfile* p = Profile())
        DisplayCollectibleInterrupt(Dosk_HUD_System::CLASS_PIMM, 0, p->GetPimmCollectedBitField(),
                                    Dosk_PlayerProfile::PIMM_COLLECTIBLES);
}

void Dosk_Player_HUD::DisplayDorbCollectibleInterrupt(unsigned int)
{
    if (const Dosk_PlayerProfile* p = Profile())
        DisplayCollectibleInterrupt(Dosk_HUD_System::CLASS_DORB, 1, p->GetDorbCollectedBitField(),
                                    Dosk_PlayerProfile::DORB_COLLECTIBLES);
}

void Dosk_Player_HUD::DisplayYelaCollectibleInterrupt(unsigned int)
{
    if (const Dosk_PlayerProfile* p = Profile())
        DisplayCollectibleInterrupt(Dosk_HUD_System::CLASS_YELA, 2, p->GetYelaCollectedBitField(),
                                    Dosk_PlayerProfile::YELA_COLLECTIBLES);
}

void Dosk_Player_HUD::DisplayTruneCollectibleInterrupt(unsigned int)
{
    if (const Dosk_PlayerProfile* p = Profile())
        DisplayCollectibleInterrupt(Dosk_HUD_System::CLASS_TRUNE, 3, p->GetTruneCollectedBitField(),
                                    Dosk_PlayerProfile::TRUNE_COLLECTIBLES);
}

void Dosk_Player_HUD::RecalculateCollectibleCounts()
{
    const int iFound = GetNumberOfCollectiblesFoundInLevel(-1);
    const int iTotal = GetNumberOfCollectiblesInLevel(-1);
    // With several local players the counts go to the collecting character's own HUD, and the
    // return keeps the shared notice off. A single player gets the shared elements for five
    // seconds.
    if (Dosk_Settings::s_uNumberOfLocalPlayers > 1)
    {
        const u32 uFound = static_cast<u32>(iFound), uTotal = static_cast<u32>(iTotal);
        switch (s_uCollectibleToShow)
        {
        case 0: Dosk_Pimm_HUD::ShowPlayerCollectible(uFound, uTotal); break;
        case 1: Dosk_Dorb_HUD::ShowPlayerCollectible(uFound, uTotal); break;
        case 2: Dosk_Yela_HUD::ShowPlayerCollectible(uFound, uTotal); break;
        case 3: Dosk_Trune_HUD::ShowPlayerCollectible(uFound, uTotal); break;
        default: break;
        }
        return;
    }
    Dosk_HUD_System::PostNumericValue(ELEMENT_GLOBAL_FOUND, iFound);
    Dosk_HUD_System::PostNumericValue(ELEMENT_GLOBAL_TOTAL, iTotal);
    s_bCollectibleHUDActive = true;
    s_fCollectibleTimeoutStart = Now() + COLLECTIBLE_TIME;
}

void Dosk_Player_HUD::CheckForUpgrades()
{
    const u32 uLevel = GetHealthUpgradeLevel();
    // Only a rise is announced, and not while s_bCheckpointLoaded is set. Going from 1 to 2 raises
    // the screen once, since the next call compares 2 with 2. The sound plays even when the screen
    // is refused.
    if (!s_bCheckpointLoaded && uLevel > s_uLastHealthLevel)
    {
        DisplayPowerupInterrupt(POWERUP_HEALTH);
        if (const Orvan_Sound_Event* pxEvent = Orvan_Sound_Event_Lookup::FindEvent_CalledByMacro(SOUND_HEALTH_UPGRADE, false))
            Orvan_Sound_Event_System::PlayEvent(pxEvent, nullptr, nullptr, 1.0f);
    }
    // Stored on every call, so a level that came with a loaded checkpoint silently becomes the new
    // baseline: after 1 to 3 that way, 3 is not announced later.
    s_uLastHealthLevel = uLevel;
}
