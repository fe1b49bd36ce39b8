#pragma once
// The console half of the texture table. Only its resource entry so far.

class Orvan_GX_Texture_Management
{
public:
    // Reads the alpha mapping from the open file; not read yet: refused.
    static int InitialiseAlphaMapping(int) { return 0; }
};
