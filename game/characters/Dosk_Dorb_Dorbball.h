#pragma once
// Dorb's ball. Not built yet: only its per-level console commands, of which
// there are none so far.

class Dosk_Dorb_Dorbball
{
public:
    static void AddConsoleCommands() {}
};
