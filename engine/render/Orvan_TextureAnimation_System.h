#pragma once
// Texture animation. Lifecycle entry points only, so far.

class Orvan_TextureAnimation_System
{
public:
    static void Initialise();
    static void Reset();
    static void Shutdown();
};
