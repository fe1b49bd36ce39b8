#pragma once
// Attractors. Lifecycle entry points only, so far.
#include "engine/files/Orvan_Chunk_Header.h"

struct Orvan_Message;
class Orvan_ProtoSaveBlock;

class Orvan_Attractor_System
{
public:
    static void Initialise();
    static void Reset();
    static void Shutdown();

    // Attractor flag changes from the server side (type 141).
    void HandleMessage(const Orvan_Message* pxMessage);

    // The one instance; null until the system makes it.
    static Orvan_Attractor_System* s_pxInstance;
};

// Chunk "ATRT": attractors. Until its reader is built the chunk is skipped.
class Orvan_Chunk_Attractors : public Orvan_Chunk_Header
{
public:
    int Process(int iFile) const;
};

// Chunk "ATIG": the attractors' state in a checkpoint. Nothing is saved or
// restored until attractors exist.
class Orvan_Chunk_Attractors_InGame : public Orvan_Chunk_Header
{
public:
    static constexpr u32 ID = 0x47495441;
    static int Create(Orvan_ProtoSaveBlock* pxBlock);
    int Process(const char* pcBody) const;
};
