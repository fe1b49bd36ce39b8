#pragma once
// AI navigation. Lifecycle entry points only, so far.

class Orvan_AI_Navigation_System
{
public:
    static void Initialise();
    static void Reset();
    static void Shutdown();
};
