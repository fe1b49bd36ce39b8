#pragma once
// An attractor controller. Not built yet: its factory records the call and
// skips the entity's part of the level data.
#include "engine/core/Orvan_Types.h"

class Orvan_RecordCodec;

class Orvan_ServerEntity_AttractorController
{
public:
    static Orvan_ServerEntity_AttractorController* Create(unsigned int uGUID, Orvan_RecordCodec& rxRecord);
};
