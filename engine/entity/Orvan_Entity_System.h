#pragma once
// The entity system. Lifecycle entry points only, so far.

class Orvan_Entity_System
{
public:
    static void Initialise();
    static void Reset();
    static void Shutdown();
};
