#pragma once
// Controller rumble. Only what the disc-error screen needs so far.

class Orvan_Rumble_System
{
public:
    // Stops the motors while paused.
    static void Update();

    static bool s_bIsInitialised;
    static bool s_bPaused;
};
