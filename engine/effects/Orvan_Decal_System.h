#pragma once
// Decals. Entry points only, so far.

class Orvan_Decal_System
{
public:
    static void Reset() {}
};
