#pragma once
// Animation. Lifecycle entry points only, so far.
#include "engine/files/Orvan_Chunk_Header.h"

class Orvan_Animation_System
{
public:
    static void Initialise();
    static void Reset();
    static void Shutdown();
};

// Chunk "HSBB": hierarchy section boxes. Until its reader is built the chunk is skipped.
class Orvan_Chunk_Hierarchy_SectionBBs : public Orvan_Chunk_Header
{
public:
    int Process(int iFile) const;
};

// Chunk "HSND": hierarchy sounds. Until its reader is built the chunk is skipped.
class Orvan_Chunk_Hierarchy_Sounds : public Orvan_Chunk_Header
{
public:
    int Process(int iFile) const;
};

// Chunk "ATBL": an animation table. Until its reader is built the chunk is skipped.
class Orvan_Chunk_AnimationTable : public Orvan_Chunk_Header
{
public:
    int Process(int iFile);
};

// Chunk "HSKL": skin levels of detail. Until its reader is built the chunk is skipped.
class Orvan_Chunk_Hierarchy_SkinLOD : public Orvan_Chunk_Header
{
public:
    int Process(int iFile) const;
};

// Chunk "HANM": a hierarchy animation. Until its reader is built the chunk is skipped.
class Orvan_Chunk_Hierarchy_Anim : public Orvan_Chunk_Header
{
public:
    int Process(int iFile) const;
};

// Chunk "HCAN": a compressed animation. Until its reader is built the chunk is skipped.
class Orvan_Chunk_Hierarchy_CompressedAnim : public Orvan_Chunk_Header
{
public:
    int Process(int iFile) const;
};

// Chunk "HSKN": a skin. Until its reader is built the chunk is skipped.
class Orvan_Chunk_Hierarchy_Skin : public Orvan_Chunk_Header
{
public:
    int Process(int iFile);
};

// Chunk "HMPT": hierarchy marker points. Until its reader is built the chunk is skipped.
class Orvan_Chunk_Hierarchy_MarkerPoints : public Orvan_Chunk_Header
{
public:
    int Process(int iFile) const;
};

// Chunk "ATEX": an exported animation table. Until its reader is built the chunk is skipped.
class Orvan_Chunk_ExportedAnimationTable : public Orvan_Chunk_Header
{
public:
    int Process(int iFile) const;
};
