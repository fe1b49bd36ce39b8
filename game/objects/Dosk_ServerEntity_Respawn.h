#pragma once
// A respawn point. Not built yet: its factory records the call and
// skips the entity's part of the level data.
#include "engine/core/Orvan_Matrix_3x3.h"
#include "engine/core/Orvan_Types.h"
#include "engine/core/Orvan_Vector.h"

class Orvan_RecordCodec;

class Dosk_ServerEntity_Respawn
{
public:
    static Dosk_ServerEntity_Respawn* CreateFromChunkBuffer(unsigned int uGUID, Orvan_RecordCodec& rxRecord);
    // The place and orientation of the live respawn point of that GUID;
    // false, with none, until respawn points exist.
    static bool FindPlace(unsigned int, Orvan_Vector_3&, Orvan_Matrix_3x3&) { return false; }
};
