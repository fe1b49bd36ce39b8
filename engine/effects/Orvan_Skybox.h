#pragma once
// The skybox. Lifecycle entry points only, so far.

class Orvan_Skybox
{
public:
    static void ClearSkyboxObjectList();
};
