#pragma once
// Physics and collision. Lifecycle entry points only, so far.

class Orvan_Physics_System
{
public:
    static void Initialise();
    static void Reset();
    static void Shutdown();
};
