#pragma once
// The graphics layer. Only the start-up parts so far.
#include <atomic>

class Orvan_GX
{
public:
    // Loads the one-pixel white texture into the permanent reset group.
    static void LoadWhiteTexture();

    // True once drawing is allowed.
    static bool ReadyToDraw();
    // The recursive rendering mutex.
    static void LockMutex();
    static void UnlockMutex();

    // Set by the console's reset and power buttons; the renderer polls them.
    static std::atomic<bool> s_bResetHasBeenPressed;
    static std::atomic<bool> s_bPowerHasBeenPressed;
};
