#pragma once
// The texture table. Lifecycle entry points only, so far.

class Orvan_Texture_Management
{
public:
    static void Initialise();
    static void Reset();
    static void Shutdown();
    // Loads an asset file with its textures put into the given reset group.
    static void LoadOrvanFileUsingResetGroup(const char* szName, unsigned int uResetGroup);
};
