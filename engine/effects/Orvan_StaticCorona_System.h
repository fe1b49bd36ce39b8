#pragma once
// Static coronas. Lifecycle entry points only, so far.

class Orvan_StaticCorona_System
{
public:
    static void Initialise();
    static void Reset();
    static void Shutdown();
};
