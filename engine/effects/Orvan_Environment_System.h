#pragma once
// The level environment. Lifecycle entry points only, so far.

class Orvan_Environment_System
{
public:
    static void Initialise();
    static void Reset();
    static void Shutdown();
};
