#pragma once
// Shape sounds. Lifecycle entry points only, so far.
#include "engine/files/Orvan_Chunk_Header.h"

class Orvan_Vector_3;

// The sounds of shapes and skins by their hash. Nothing plays yet.
class Orvan_ShapeSound_Handler
{
public:
    void PlayDestroyedSound(unsigned int uShapeOrSkinHash, const Orvan_Vector_3& xPosition) {}
};

class Orvan_ShapeSound_System
{
public:
    static Orvan_ShapeSound_Handler s_xHandler;

    static void Initialise();
    static void Reset();
    static void Shutdown();
};

// Chunk "SHSN": shape sounds. Until its reader is built the chunk is skipped.
class Orvan_Chunk_ShapeSound : public Orvan_Chunk_Header
{
public:
    int Process(int iFile) const;
};
