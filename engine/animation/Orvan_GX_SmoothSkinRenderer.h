#pragma once
// Smooth skin meshes. Not built yet: resources are refused.

class Orvan_GX_SmoothSkinRenderer
{
public:
    // Reads a smooth-skin mesh of the chunk's version from the open file; 1 when taken.
    static int AddSmoothSkin(int, unsigned int, unsigned int) { return 0; }
    // Empties the mesh store at a level reset.
    static void Reset() {}
};

// The ring of skinned vertices the GPU reads. Not built yet: nothing is
// queued, so the GPU consumes nothing.
class Orvan_GX_SmoothSkin_RenderBuffer
{
public:
    // The GPU has drawn the oldest queued skin (a draw-sync token says so).
    static void IncrementGPUPtr() {}
};
