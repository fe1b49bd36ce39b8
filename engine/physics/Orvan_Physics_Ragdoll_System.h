#pragma once
// Ragdolls. Only the entry points the physics system calls so far: there
// are no ragdolls yet.
class Orvan_Physics_Ragdoll_System
{
public:
    static void Initialise();
    static void Reset();
    static void Shutdown();
    static void Update();
};
