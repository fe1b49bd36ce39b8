#pragma once
// Tiled textures. Lifecycle entry points only, so far.

class Orvan_TiledTextureManagement
{
public:
    static void Initialise();
    static void Reset();
    static void Shutdown();
};
