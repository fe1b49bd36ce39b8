#pragma once
// Debug drawing switches.

class Orvan_Debugging
{
public:
    // Clears every switch.
    static void Initialise();

    static bool HighlightCurves;
    static bool GraphicNovel;
    static bool GraphicNovel2;
    static bool Wireframe;
    static bool WolfVision;
};
