#pragma once
// The AI system. Lifecycle entry points only, so far.

class Rulk_System
{
public:
    static void Initialise();
    static void Reset();
    static void Shutdown();
};
