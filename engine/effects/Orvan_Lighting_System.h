#pragma once
// Static and dynamic lights. Lifecycle entry points only, so far.

class Orvan_Lighting_System
{
public:
    static void Initialise();
    static void Reset();
    static void Shutdown();
};
