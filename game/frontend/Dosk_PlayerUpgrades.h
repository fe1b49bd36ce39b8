#pragma once
// The players' upgrades. Only their start-up so far.

class Dosk_PlayerUpgrades
{
public:
    static void Initialise();
};
