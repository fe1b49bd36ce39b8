#pragma once
// The AI system. Its start-up registers the AI library's chunk readers and
// entity factories with the engine; its shutdown takes them away.
#include "engine/files/Orvan_Chunk_Header.h"

class Rulk_Sound_Registry;

class Rulk_System
{
public:
    // The AI's hearing; null while there is none (the AI framework that
    // makes it is not built yet).
    static Rulk_Sound_Registry* s_pxSoundRegistry;

    static void Update() {}
    static void PostLoadInitialise() {}
    static void Initialise();
    static void Reset();
    static void Shutdown();
};

// Chunk "AXAT": gamescene animation templates. Until its reader is built the chunk is skipped.
class Rulk_Chunk_AnimTemplates : public Orvan_Chunk_Header
{
public:
    int Process(int iFile) const;
};
