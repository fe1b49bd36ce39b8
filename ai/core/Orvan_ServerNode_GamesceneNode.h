#pragma once
// A gamescene node. Not built yet: its factory records the call and
// skips the entity's part of the level data.
#include "engine/core/Orvan_Types.h"

class Orvan_RecordCodec;

class Orvan_ServerNode_GamesceneNode
{
public:
    static Orvan_ServerNode_GamesceneNode* CreateFromChunkBuffer(unsigned int uGUID, Orvan_RecordCodec& rxRecord);
};
