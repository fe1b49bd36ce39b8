#pragma once
// The game's files in the console's save memory. Lifecycle entry points only, so far.

class Orvan_Wii_NAND
{
public:
    static void Initialise();
    static void Shutdown();
};
