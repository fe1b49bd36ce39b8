#pragma once
// The game's start point. Not built yet: its factory records the call and
// skips the entity's part of the level data.
#include "engine/core/Orvan_Types.h"

class Orvan_RecordCodec;

class Dosk_ServerEntity_StartPoint
{
public:
    // Creates the playable characters at their start points; none yet.
    static void CreatePlayers() {}
    static Dosk_ServerEntity_StartPoint* CreateFromChunkBuffer(unsigned int uGUID, Orvan_RecordCodec& rxRecord);
};
