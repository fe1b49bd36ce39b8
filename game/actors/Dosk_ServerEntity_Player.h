#pragma once
// The server half of a player-controlled character. Only the characters the
// two local players last had, so far.
#include "engine/core/Orvan_Types.h"

class Dosk_ServerEntity_Player
{
public:
    // Character types; 0 for none.
    static u32 s_uPlayer0LastCharacterType;
    static u32 s_uPlayer1LastCharacterType;
};
