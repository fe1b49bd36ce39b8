#pragma once
// The client half of Dorb. Not built yet: its factory records the call and
// makes nothing.
#include "engine/core/Orvan_Types.h"

struct Orvan_Message;

class Dosk_ClientEntity_Dorb
{
public:
    // The per-level console commands; none yet.
    static void AddConsoleCommands() {}
    // Null until the class is built.
    static Dosk_ClientEntity_Dorb* Create(const Orvan_Message* pxMessage);
};
