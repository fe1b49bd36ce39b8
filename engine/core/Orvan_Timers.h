#pragma once
// The frame timers. Lifecycle entry points only, so far.

class Orvan_Timers
{
public:
    static void Initialise();
    static void Reset();
    static void Shutdown();
};
