#pragma once
// An interactive object. Not built yet: its factory records the call and
// skips the entity's part of the level data.
#include "engine/core/Orvan_Types.h"

class Dosk_ServerEntity_Interactive
{
public:
    static Dosk_ServerEntity_Interactive* CreateFromChunkBuffer(unsigned int uGUID, const char*& rpcBuffer);
};
