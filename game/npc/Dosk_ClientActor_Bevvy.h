#pragma once
// The client half of the flying boss. Not built yet: its factory records the call and
// makes nothing.
#include "engine/core/Orvan_Types.h"

struct Orvan_Message;

class Dosk_ClientActor_Bevvy
{
public:
    // Null until the class is built.
    static Dosk_ClientActor_Bevvy* Create(const Orvan_Message* pxMessage);
};
