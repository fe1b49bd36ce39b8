#pragma once
// The material table. Lifecycle entry points only, so far.

class Orvan_Material_System
{
public:
    static void Initialise();
    static void Reset();
    static void Shutdown();
};
