#pragma once
// The HUD: its lifecycle, which drives the menus.

class Dosk_HUD
{
public:
    static void StartHUD() {}
    static void StopHUD() {}
    static void Update();
    static void Render() {}
    static void Initialise();
    static void Shutdown();
};
