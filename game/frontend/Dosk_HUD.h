#pragma once
// The HUD. Lifecycle entry points only, so far.

class Dosk_HUD
{
public:
    static void Initialise();
    static void Shutdown();
};
