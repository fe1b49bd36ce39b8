#pragma once
// The server half of a start point. Not built yet: its factory records the call and
// skips the entity's part of the level data.
#include "engine/core/Orvan_Types.h"

class Orvan_ServerEntity_StartPoint
{
public:
    static Orvan_ServerEntity_StartPoint* CreateFromChunkBuffer(unsigned int uGUID, const char*& rpcBuffer);
};
