#pragma once
// A conveyor force field. Not built yet: its factory records the call and
// skips the entity's part of the level data.
#include "engine/core/Orvan_Types.h"

class Orvan_RecordCodec;

class Orvan_ServerEntity_ForceField_Conveyor
{
public:
    static Orvan_ServerEntity_ForceField_Conveyor* Create(unsigned int uGUID, Orvan_RecordCodec& rxRecord);
};
