#pragma once
// Animation. Lifecycle entry points only, so far.

class Orvan_Animation_System
{
public:
    static void Initialise();
    static void Reset();
    static void Shutdown();
};
