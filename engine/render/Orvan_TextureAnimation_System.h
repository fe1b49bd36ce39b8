#pragma once
// Texture animation. Lifecycle entry points only, so far.
#include "engine/files/Orvan_Chunk_Header.h"

struct Orvan_Message;

class Orvan_TextureAnimation_System
{
public:
    static void Initialise();
    static void Reset();
    static void Shutdown();

    // Texture animation control from the server side.
    static void HandleMessage(const Orvan_Message* pxMessage);
};

// Chunk "TXAN": texture animations. Until its reader is built the chunk is skipped.
class Orvan_Chunk_TextureAnimation : public Orvan_Chunk_Header
{
public:
    int Process(int iFile) const;
};
