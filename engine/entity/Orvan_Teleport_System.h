#pragma once
// Teleporters. Lifecycle entry points only, so far.

class Orvan_Teleport_System
{
public:
    static void Initialise();
    static void Reset();
    static void Shutdown();
};
