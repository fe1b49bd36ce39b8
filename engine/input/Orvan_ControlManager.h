#pragma once
// Control maps. Lifecycle entry points only, so far.

class Orvan_ControlManager
{
public:
    static void Update() {}
    static void ResetAllControlMapValues() {}
    static void Initialise();
    static void Reset();
    static void Shutdown();
};
