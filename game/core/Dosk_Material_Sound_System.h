#pragma once
// Sounds of materials in contact. Entry points only, so far.

class Dosk_Material_Sound_System
{
public:
    static void PostLoad_Initialise() {}
};
