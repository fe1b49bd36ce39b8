#pragma once
// The HUD. Lifecycle entry points only, so far.

class Dosk_HUD
{
public:
    static void StartHUD() {}
    static void StopHUD() {}
    static void Update() {}
    static void Render() {}
    static void Initialise();
    static void Shutdown();
};
