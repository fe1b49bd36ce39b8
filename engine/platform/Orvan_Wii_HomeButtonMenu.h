#pragma once
// The HOME button menu. Only whether it may open, so far.

class Orvan_Wii_HomeButtonMenu
{
public:
    static void Allow(bool bAllow);
    static bool IsAllowed();
    // Whether the menu is showing.
    static bool IsActive();
    static void Render();

    static bool s_bInitialised;
    static bool s_bActive;
};
