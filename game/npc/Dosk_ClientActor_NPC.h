#pragma once
// The client half of an NPC. Not built yet: its factory records the call and
// makes nothing.
#include "engine/core/Orvan_Types.h"

struct Orvan_Message;

class Dosk_ClientActor_NPC
{
public:
    // Null until the class is built.
    static Dosk_ClientActor_NPC* Create(const Orvan_Message* pxMessage);
};
