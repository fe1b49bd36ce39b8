#pragma once
// Dynamics. Lifecycle entry points only, so far.

class Orvan_Dynamics_System
{
public:
    static void Initialise();
    static void Reset();
    static void Shutdown();
};
