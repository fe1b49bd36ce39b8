#pragma once
// A pickup. Not built yet: its factory records the call and
// skips the entity's part of the level data.
#include "engine/core/Orvan_Types.h"
#include "engine/core/Orvan_Vector.h"

class Orvan_RecordCodec;

class Dosk_ServerEntity_PickupObject
{
public:
    // The per-level console commands; none yet.
    static void AddConsoleCommands() {}
    static Dosk_ServerEntity_PickupObject* CreateFromChunkBuffer(unsigned int uGUID, Orvan_RecordCodec& rxRecord);
    // A live pickup of the GUID appears at the position without travelling
    // its arc (a destructible that held it broke); none exist yet.
    static void PlaceWithoutArc(unsigned int, const Orvan_Vector_3&) {}
};
