#pragma once
// The HOME button menu. Only whether it may open, so far.

class Orvan_Wii_HomeButtonMenu
{
public:
    static void Allow(bool bAllow);
    static bool IsAllowed();
};
