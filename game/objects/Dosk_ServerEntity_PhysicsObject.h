#pragma once
// The game's physics object. Not built yet: its factory records the call and
// skips the entity's part of the level data.
#include "engine/core/Orvan_Types.h"

class Orvan_RecordCodec;

class Dosk_ServerEntity_PhysicsObject
{
public:
    // The per-level console commands; none yet.
    static void AddConsoleCommands() {}
    static Dosk_ServerEntity_PhysicsObject* CreateFromChunkBuffer(unsigned int uGUID, Orvan_RecordCodec& rxRecord);
};
