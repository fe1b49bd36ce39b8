#pragma once
// Readers of the particle template chunks.
#include "engine/files/Orvan_Chunk_Header.h"

// Chunk "FXET": an effect template. Until its reader is built the chunk is skipped.
class Orvan_Chunk_PFX_EffectTemp : public Orvan_Chunk_Header
{
public:
    int Process(int iFile) const;
};

// Chunk "FXPT": a particle template. Until its reader is built the chunk is skipped.
class Orvan_Chunk_PFX_ParticleTemp : public Orvan_Chunk_Header
{
public:
    int Process(int iFile) const;
};

// Chunk "FXST": a particle source template. Until its reader is built the chunk is skipped.
class Orvan_Chunk_PFX_SourceTemp : public Orvan_Chunk_Header
{
public:
    int Process(int iFile) const;
};
