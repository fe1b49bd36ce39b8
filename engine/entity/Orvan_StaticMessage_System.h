#pragma once
// Static messages. Lifecycle entry points only, so far.
#include "engine/files/Orvan_Chunk_Header.h"

class Orvan_StaticMessage_System
{
public:
    static void Initialise();
    static void Reset();
    static void Shutdown();
};

// Chunk "SMSG": static-message blocks. Until its reader is built the chunk is skipped.
class Orvan_Chunk_StaticMessages : public Orvan_Chunk_Header
{
public:
    int Process(int iFile);
};
