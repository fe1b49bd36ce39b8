#pragma once
// A node. Not built yet: its factory records the call and
// skips the entity's part of the level data.
#include "engine/core/Orvan_Types.h"

class Orvan_ServerEntity_Node
{
public:
    static Orvan_ServerEntity_Node* CreateFromChunkBuffer(unsigned int uGUID, const char*& rpcBuffer);
};
