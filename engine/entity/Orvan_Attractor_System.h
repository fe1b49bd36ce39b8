#pragma once
// Attractors. Lifecycle entry points only, so far.

class Orvan_Attractor_System
{
public:
    static void Initialise();
    static void Reset();
    static void Shutdown();
};
