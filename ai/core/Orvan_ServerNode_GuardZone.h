#pragma once
// A guard zone. Not built yet: its factory records the call and
// skips the entity's part of the level data.
#include "engine/core/Orvan_Types.h"

class Orvan_RecordCodec;

class Orvan_ServerNode_GuardZone
{
public:
    static Orvan_ServerNode_GuardZone* CreateFromChunkBuffer(unsigned int uGUID, Orvan_RecordCodec& rxRecord);
};
