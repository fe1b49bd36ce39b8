#pragma once
// Shape sounds. Lifecycle entry points only, so far.

class Orvan_ShapeSound_System
{
public:
    static void Initialise();
    static void Reset();
    static void Shutdown();
};
