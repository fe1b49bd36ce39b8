#pragma once
// Quillon, server half. Not built yet: its factory records the call and
// skips the entity's part of the level data.
#include "engine/core/Orvan_Types.h"

class Orvan_RecordCodec;

class Dosk_ServerActor_Quillon
{
public:
    static Dosk_ServerActor_Quillon* CreateFromChunkBuffer(unsigned int uGUID, Orvan_RecordCodec& rxRecord);
};
