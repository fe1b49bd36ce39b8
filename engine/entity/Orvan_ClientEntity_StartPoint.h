#pragma once
// The client half of a start point. Not built yet: its factory records the call and
// skips the entity's part of the level data.
#include "engine/core/Orvan_Types.h"

class Orvan_Chunk_Stream;

class Orvan_ClientEntity_StartPoint
{
public:
    static Orvan_ClientEntity_StartPoint* Create(unsigned int uGUID, Orvan_Chunk_Stream& rxStream);
};
