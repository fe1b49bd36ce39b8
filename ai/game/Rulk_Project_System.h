#pragma once
// The game's answers to the AI library. Only the combat query so far: no
// fight is ever under way.

class Rulk_Project_System
{
public:
    static bool IsEngagedInPlayerCombat() { return false; }
};
