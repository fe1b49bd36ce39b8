#pragma once
// A dialogue trigger. Not built yet: its factory records the call and
// skips the entity's part of the level data.
#include "engine/core/Orvan_Types.h"

class Orvan_RecordCodec;

class Orvan_ServerEntity_DialogueTrigger
{
public:
    static Orvan_ServerEntity_DialogueTrigger* CreateFromChunkBuffer(unsigned int uGUID, Orvan_RecordCodec& rxRecord);
};
