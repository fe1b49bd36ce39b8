#pragma once
// Fonts. Lifecycle entry points only, so far.

class Orvan_Font_System
{
public:
    static void Initialise();
    static void Shutdown();
};
