#pragma once
// A logic trigger. Not built yet: its factory records the call and
// skips the entity's part of the level data.
#include "engine/core/Orvan_Types.h"

class Orvan_ServerEntity_LogicTrigger
{
public:
    static Orvan_ServerEntity_LogicTrigger* CreateFromChunkBuffer(unsigned int uGUID, const char*& rpcBuffer);
};
