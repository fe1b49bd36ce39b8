#pragma once
// Sound. Lifecycle entry points only, so far.

class Orvan_Sound_System
{
public:
    static void Initialise();
    static void Reset();
    static void Shutdown();

    // Counted: every pause needs its unpause.
    static void PauseAllSystems(bool bIncludeMusic);
    static void UnpauseAllSystems();
    static int s_iPauseCount;
};
