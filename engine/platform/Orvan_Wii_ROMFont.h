#pragma once
// The console's ROM font. Lifecycle entry points only, so far.

class Orvan_Wii_ROMFont
{
public:
    static void Initialise();
};
