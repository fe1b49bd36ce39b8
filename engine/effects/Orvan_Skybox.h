#pragma once
// The skybox. Lifecycle entry points only, so far.
#include "engine/files/Orvan_Chunk_Header.h"

class Orvan_Skybox
{
public:
    static void ClearSkyboxObjectList();
};

// Chunk "SKYB": the skybox. Until its reader is built the chunk is skipped.
class Orvan_Chunk_SkyBox : public Orvan_Chunk_Header
{
public:
    int Process(int iFile);
};
