#pragma once
// The profile load and save flow. Only its result so far.
#include "engine/core/Orvan_Types.h"

class Dosk_PlayerProfileLoadAndSave
{
public:
    // Nothing to do on this console.
    static void Update() {}
    // The last profile operation's result; 4 holds the player in the level.
    static u32 s_eResult;
};
