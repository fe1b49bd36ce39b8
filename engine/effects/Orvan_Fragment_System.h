#pragma once
// Fragments. Lifecycle entry points only, so far.

class Orvan_Fragment_System
{
public:
    static void Initialise();
    static void Reset();
    static void Shutdown();
};
