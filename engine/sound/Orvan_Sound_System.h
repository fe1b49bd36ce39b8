#pragma once
// Sound. Lifecycle entry points only, so far.

class Orvan_Sound_System
{
public:
    static void Initialise();
    static void Reset();
    static void Shutdown();
};
