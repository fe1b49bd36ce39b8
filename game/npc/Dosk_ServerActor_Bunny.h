#pragma once
// The bunny, server half. Not built yet: its factory records the call and
// skips the entity's part of the level data.
#include "engine/core/Orvan_Types.h"

class Orvan_RecordCodec;

class Dosk_ServerActor_Bunny
{
public:
    static Dosk_ServerActor_Bunny* CreateFromChunkBuffer(unsigned int uGUID, Orvan_RecordCodec& rxRecord);
};
