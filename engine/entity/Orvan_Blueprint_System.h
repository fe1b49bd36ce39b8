#pragma once
// Blueprints. Lifecycle entry points only, so far.

class Orvan_Blueprint_System
{
public:
    static void Initialise();
    static void Shutdown();
};
