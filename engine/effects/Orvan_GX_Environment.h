#pragma once
// The world geometry's renderer. Not built yet: the resource is refused and
// nothing is drawn.

class Orvan_GX_Environment
{
public:
    // Reads the world-geometry resource from the open file; 1 when taken.
    static int Initialise(int) { return 0; }
    // Draws the modules visible to the current camera.
    static void Render() { ++s_uRenderCalls; }
    static inline unsigned int s_uRenderCalls = 0;
};
