#pragma once
// A proxy trigger. Not built yet: its factory records the call and
// skips the entity's part of the level data.
#include "engine/core/Orvan_Types.h"

class Orvan_ServerEntity_ProxyTrigger
{
public:
    static Orvan_ServerEntity_ProxyTrigger* CreateFromChunkBuffer(unsigned int uGUID, const char* pcBuffer);
};
