#pragma once
// A local player's HUD. Entry points only, so far: nothing is shown, and
// no cliche is known to the level tables.
#include "engine/core/Orvan_Types.h"

class Dosk_Player_HUD
{
public:
    static void NotifyHUDOfCheckpointLoaded(bool) {}
    static void NotifyHUDOfCheckpoint() {}
    // Remembers the entity that drives the counter and its type.
    static void SetupHUDTrigger(unsigned int uGUID, int iType)
    {
        s_uTriggerGUID = uGUID;
        s_eCounterType = iType;
    }
    static void DisplayTutorialText(unsigned int, unsigned int) {}
    // A new objective appeared, or one was completed; only counted until the HUD shows notices.
    static void NotifyOfNewObjective() { ++s_uNewObjectiveNotices; }
    static void NotifyOfObjectiveComplete() { ++s_uObjectiveCompleteNotices; }
    static inline u32 s_uNewObjectiveNotices = 0;
    static inline u32 s_uObjectiveCompleteNotices = 0;
    // The payload and its size in bytes.
    static void RegisterHousesWithHUD(const u8*, u32) {}
    static void DisplayClicheInterrupt(unsigned int) {}
    static void DisplayDorbCollectibleInterrupt(unsigned int) {}
    static void DisplayTruneCollectibleInterrupt(unsigned int) {}
    static void DisplayPimmCollectibleInterrupt(unsigned int) {}
    static void DisplayYelaCollectibleInterrupt(unsigned int) {}
    // Whether a level's cliche table lists the cliche; none until the tables
    // exist.
    static bool IsClicheValid(int) { return false; }

    // The entity that drives the counter (0 or 999 for none) and the
    // counter's type (0 to 4).
    static u32 s_uTriggerGUID;
    // A refused character switch shows the no-switch icon.
    static bool s_bShowNoSwitchIcon;
    static i32 s_eCounterType;
};

// The characters' collectibles in the game, from their level tables; none
// until the tables exist.
class Dosk_Dorb_HUD
{
public:
    static bool DoesCollectibleExistInGame(int) { return false; }
    static u32 GetNumberOfValidCollectiblesInGame() { return 0; }
};
class Dosk_Trune_HUD
{
public:
    static bool DoesCollectibleExistInGame(int) { return false; }
    static u32 GetNumberOfValidCollectiblesInGame() { return 0; }
};
class Dosk_Pimm_HUD
{
public:
    static bool DoesCollectibleExistInGame(int) { return false; }
    static u32 GetNumberOfValidCollectiblesInGame() { return 0; }
};
class Dosk_Yela_HUD
{
public:
    static bool DoesCollectibleExistInGame(int) { return false; }
    static u32 GetNumberOfValidCollectiblesInGame() { return 0; }
};
