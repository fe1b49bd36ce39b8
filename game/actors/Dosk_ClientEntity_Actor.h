#pragma once
// The client half shared by every actor. Not built yet: only its per-level
// console commands and the test of playable character types.
#include "engine/core/Orvan_Types.h"

class Dosk_ClientEntity_Actor
{
public:
    static void AddConsoleCommands() {}
    // Dorb 1, Pimm 2, Yela 3, Trune 4 and Wibb 6 are playable characters.
    static bool IsPlayerCharacter(u32 uCharacterType)
    {
        return (uCharacterType >= 1 && uCharacterType <= 4) || uCharacterType == 6;
    }
};
