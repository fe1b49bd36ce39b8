#pragma once
// The logical screen: 640 by 480, set once at start-up.
#include "engine/core/Orvan_Types.h"

class Orvan_Viewport
{
public:
    static u32 Width;
    static u32 Height;
    static f32 CentreX;
    static f32 CentreY;
};
