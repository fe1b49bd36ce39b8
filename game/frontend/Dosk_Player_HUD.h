#pragma once
// A local player's HUD. Entry points only, so far: nothing is shown.
#include "engine/core/Orvan_Types.h"

class Dosk_Player_HUD
{
public:
    static void NotifyHUDOfCheckpointLoaded(bool) {}
    static void SetupHUDTrigger(unsigned int, int) {}
    static void DisplayTutorialText(unsigned int, unsigned int) {}
    // The payload and its size in bytes.
    static void RegisterHousesWithHUD(const u8*, u32) {}
};
