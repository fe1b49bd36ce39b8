#pragma once
// Shapes. Lifecycle entry points only, so far.

class Orvan_Shape_System
{
public:
    static void Initialise();
    static void Reset();
    static void Shutdown();
};
