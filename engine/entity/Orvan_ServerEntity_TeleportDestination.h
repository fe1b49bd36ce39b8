#pragma once
// A teleport destination. Not built yet: its factory records the call and
// skips the entity's part of the level data.
#include "engine/entity/Orvan_Entity_Server.h"

class Orvan_ServerEntity_TeleportDestination : public Orvan_Entity_Server
{
public:
    static constexpr u16 CLASS_ID = 69;

    // Null until the class is built; the chunk reader then reads nothing.
    static Orvan_ServerEntity_TeleportDestination* Create(unsigned int uGUID);
    explicit Orvan_ServerEntity_TeleportDestination(unsigned int uGUID);
};
