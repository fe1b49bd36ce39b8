#pragma once
// File access. Lifecycle entry points only, so far.

class Orvan_FileAccess
{
public:
    static void Initialise();
    static void Shutdown();
};
