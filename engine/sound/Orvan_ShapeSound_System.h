#pragma once
// Shape sounds: the sound a render shape makes when an object built from it
// is destroyed, by the shape's name hash, from the level's SHSN chunk.
#include "engine/core/Orvan_TemplateHashTree.h"
#include "engine/core/Orvan_Types.h"
#include "engine/files/Orvan_Chunk_Header.h"

class Orvan_Chunk_Stream;
class Orvan_Vector_3;

struct Orvan_ShapeSounds
{
    u32 m_uShapeHash = 0;
    u32 m_uSecondWord = 0;
    u32 m_uDestroyedSound = 0;
};

class Orvan_ShapeSound_Handler
{
public:
    // Nothing while the tree is walked or when the hash is there already.
    void AddShapeSounds(const Orvan_ShapeSounds& rxRecord);
    // A one-shot 3D sound at the position with a pitch from 0.9 up to 1.1.
    void PlayDestroyedSound(unsigned int uShapeHash, const Orvan_Vector_3& xPosition);

    Orvan_TemplateHashTree<Orvan_ShapeSounds> m_xTree;
};

class Orvan_ShapeSound_System
{
public:
    static void Initialise() {}
    static void Reset();
    static void Shutdown();

    static Orvan_ShapeSound_Handler s_xHandler;
};

// Chunk "SHSN": shape sounds; refused while the table holds records.
class Orvan_Chunk_ShapeSound : public Orvan_Chunk_Header
{
public:
    static constexpr u32 HEADER_LENGTH = 20;
    static constexpr u32 RECORD_BYTES = 12;
    u32 GetRecordCount() const { return m_auExtra[0]; }
    int Process(int iFile) const;
    int Process(Orvan_Chunk_Stream& rxStream) const;
};
