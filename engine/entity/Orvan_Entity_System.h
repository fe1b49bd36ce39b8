#pragma once
// The entity system. Lifecycle entry points only, so far.
#include "engine/files/Orvan_Chunk_Header.h"

class Orvan_Entity_System
{
public:
    static void Initialise();
    static void Reset();
    static void Shutdown();
};

// Chunk "ENTI": one level entity. Until its reader is built the chunk is skipped.
class Orvan_Chunk_Entity : public Orvan_Chunk_Header
{
public:
    int Process(int iFile) const;
};

// Chunk "ENTT": an entity's tools data. Until its reader is built the chunk is skipped.
class Orvan_Chunk_Entity_ToolsData : public Orvan_Chunk_Header
{
public:
    int Process(int iFile) const;
};
