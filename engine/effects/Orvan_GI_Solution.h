#pragma once
// The light grid. Lifecycle entry points only, so far.

class Orvan_GI_Solution
{
public:
    static void Initialise();
    static void Reset();
    static void Shutdown();
};
