#pragma once
// Text looked up by page and text hash. Lifecycle entry points only, so far.
#include "engine/files/Orvan_Chunk_Header.h"

class Orvan_HashedLocalisedText
{
public:
    static void Initialise();
    static void Shutdown();
};

// Chunk "HTXT": hashed localised text. Until its reader is built the chunk is skipped.
class Orvan_Chunk_HashedLocalisedText : public Orvan_Chunk_Header
{
public:
    int Process(int iFile) const;
};
