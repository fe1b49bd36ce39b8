#pragma once
// The level's modules and their visibility. Lifecycle entry points only, so far.

class Orvan_Module_System
{
public:
    static void Initialise();
    static void Reset();
    static void Shutdown();
};
