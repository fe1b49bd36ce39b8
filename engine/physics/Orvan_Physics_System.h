#pragma once
// Physics and collision. Lifecycle entry points only, so far.
#include "engine/files/Orvan_Chunk_Header.h"
#include "engine/physics/Orvan_LBAABB_Tree.h"
#include "engine/physics/Orvan_Physics_Environment.h"

class Orvan_Physics_System
{
public:
    static void Update() {}
    static void Initialise();
    static void Reset();
    static void Shutdown();
};

// Chunk "RAGD": a ragdoll description. Until its reader is built the chunk is skipped.
class Orvan_Chunk_RagdollDescription : public Orvan_Chunk_Header
{
public:
    int Process(int iFile) const;
};
