#pragma once
// The graphics layer. Only the start-up parts so far.

class Orvan_GX
{
public:
    // Loads the one-pixel white texture into the permanent reset group.
    static void LoadWhiteTexture();

    // Set by the console's reset and power buttons; the renderer polls them.
    static volatile bool s_bResetHasBeenPressed;
    static volatile bool s_bPowerHasBeenPressed;
};
