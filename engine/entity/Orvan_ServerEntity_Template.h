#pragma once
// A template entity. Not built yet: its factory records the call and
// skips the entity's part of the level data.
#include "engine/entity/Orvan_Entity_Server.h"

class Orvan_ServerEntity_Template : public Orvan_Entity_Server
{
public:
    static constexpr u16 CLASS_ID = 34;

    Orvan_ServerEntity_Template(unsigned int uGUID, const char*& rpcBuffer);
};
