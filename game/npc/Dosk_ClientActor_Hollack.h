#pragma once
// The client half of Hollack. Not built yet: its factory records the call and
// makes nothing.
#include "engine/core/Orvan_Types.h"

struct Orvan_Message;

class Dosk_ClientActor_Hollack
{
public:
    // Null until the class is built.
    static Dosk_ClientActor_Hollack* Create(const Orvan_Message* pxMessage);
};
