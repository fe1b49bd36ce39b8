#pragma once
// The game's lift. Not built yet: its factory records the call and
// skips the entity's part of the level data.
#include "engine/core/Orvan_Types.h"

class Orvan_RecordCodec;

class Dosk_ServerEntity_Lift
{
public:
    static Dosk_ServerEntity_Lift* CreateFromChunkBuffer(unsigned int uGUID, Orvan_RecordCodec& rxRecord);
};
