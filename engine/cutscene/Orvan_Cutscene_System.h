#pragma once
// Cutscenes. Lifecycle entry points only, so far.

class Orvan_Cutscene_System
{
public:
    static void Initialise();
    static void Reset();
    static void Shutdown();
};
