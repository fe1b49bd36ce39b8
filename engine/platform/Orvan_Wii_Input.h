#pragma once
// The remotes. Only the controller limit so far.
#include "engine/core/Orvan_Types.h"

class Orvan_Wii_Input
{
public:
    // Remotes on channels from this number up are disconnected.
    static u32 s_uMaxAllowedControllers;
};
