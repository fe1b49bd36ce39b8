#pragma once
// Smooth skin meshes. Not built yet: resources are refused.

class Orvan_GX_SmoothSkinRenderer
{
public:
    // Reads a smooth-skin mesh of the chunk's version from the open file; 1 when taken.
    static int AddSmoothSkin(int, unsigned int, unsigned int) { return 0; }
};
