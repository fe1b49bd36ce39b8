#pragma once
// Special effects. Lifecycle entry points only, so far.

class Orvan_SpecialFX_System
{
public:
    static void Initialise();
    static void Reset();
    static void Shutdown();
};
