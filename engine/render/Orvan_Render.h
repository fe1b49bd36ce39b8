#pragma once
// The renderer. Lifecycle entry points only, so far.

class Orvan_Render
{
public:
    static void Initialise();
    static void Reset();
    static void EarlyShutdown();
    static void LateShutdown();
};
