#pragma once
// A destructible object. Not built yet: its factory records the call and
// skips the entity's part of the level data.
#include "engine/core/Orvan_Types.h"

class Orvan_RecordCodec;

class Dosk_ServerEntity_DestructibleObject
{
public:
    // The live object of a GUID; none exist yet.
    static Dosk_ServerEntity_DestructibleObject* FindEntity(unsigned int) { return nullptr; }
    void RecallMobMembers() {}
    static Dosk_ServerEntity_DestructibleObject* CreateFromChunkBuffer(unsigned int uGUID, Orvan_RecordCodec& rxRecord);
};
