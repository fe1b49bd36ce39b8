#pragma once
// A countdown trigger. Not built yet: its factory records the call and
// skips the entity's part of the level data.
#include "engine/entity/Orvan_Entity_Server.h"

class Orvan_ServerEntity_TimeTrigger : public Orvan_Entity_Server
{
public:
    static constexpr u16 CLASS_ID = 1;

    Orvan_ServerEntity_TimeTrigger(unsigned int uGUID, const char*& rpcBuffer);
};
