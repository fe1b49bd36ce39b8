#pragma once
// The game's start-up, main loop and shutdown. Only the least of each so far.

class Dosk_Core
{
public:
    static void EarlyInitialise();
    static void LateInitialise();
    static void Shutdown();
    // One step of the game; 0 once the game quits.
    static int MainLoop();
};
