#pragma once
// Attractors. Lifecycle entry points only, so far.
#include "engine/files/Orvan_Chunk_Header.h"

struct Orvan_Message;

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
