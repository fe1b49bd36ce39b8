#pragma once
// The console's ROM font. Lifecycle entry points only, so far.

class Orvan_Wii_ROMFont
{
public:
    static void Initialise();
    // Glyph size and spacing, in 1/16 pixel units.
    static void SetSize(short sSize, short sSpace);
    static void RenderString(short sX, short sY, short sZ, const char* pszText);
};
