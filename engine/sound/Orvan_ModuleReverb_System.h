#pragma once
// Module reverb. Lifecycle entry points only, so far.

class Orvan_ModuleReverb_System
{
public:
    static void Initialise();
    static void Reset();
    static void Shutdown();
};
