#pragma once
// Force fields such as conveyors, which push the bodies inside them. Only
// the entry points the step loop calls so far: there are no fields yet.
class Orvan_Physics_ForceField
{
public:
    static void UpdateAll();
    static void ResetAll();
};
