#pragma once
// The client half of a client volume trigger. Not built yet: its factory records the call and
// skips the entity's part of the level data.
#include "engine/entity/Orvan_Entity_Client.h"

class Orvan_ClientEntity_ClientVolumeTrigger : public Orvan_Entity_Client
{
public:
    static constexpr u16 CLASS_ID = 40;

    Orvan_ClientEntity_ClientVolumeTrigger(unsigned int uGUID, const char*& rpcBuffer);
};
