#pragma once
// An interactive object. Not built yet: its factory records the call and
// skips the entity's part of the level data.
#include "engine/core/Orvan_Types.h"

class Orvan_RecordCodec;

class Dosk_ServerEntity_Interactive
{
public:
    // The live object of a GUID; none exist yet.
    static Dosk_ServerEntity_Interactive* FindEntity(unsigned int) { return nullptr; }
    unsigned int GetUser() const { return 999; }
    static Dosk_ServerEntity_Interactive* CreateFromChunkBuffer(unsigned int uGUID, Orvan_RecordCodec& rxRecord);
};
