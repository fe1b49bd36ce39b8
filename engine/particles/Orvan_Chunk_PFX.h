#pragma once
// Readers of the particle template chunks. The header carries the
// template's hash after the common words; the body is the template's name
// (dropped) and its record. A template whose hash is stored already, a full
// store, a version newer than known or a record that does not read whole
// leaves the store as it was; the chunk still counts as read.
#include "engine/files/Orvan_Chunk_Header.h"

class Orvan_Chunk_Stream;

class Orvan_Chunk_PFX_Template : public Orvan_Chunk_Header
{
public:
    static constexpr u32 HEADER_LENGTH = 20;
    u32 GetTemplateHash() const { return GetWord(4); }
};

// Chunk "FXET": an effect template.
class Orvan_Chunk_PFX_EffectTemp : public Orvan_Chunk_PFX_Template
{
public:
    int Process(int iFile) const;
    int Process(Orvan_Chunk_Stream& rxStream) const;
};

// Chunk "FXPT": a particle template.
class Orvan_Chunk_PFX_ParticleTemp : public Orvan_Chunk_PFX_Template
{
public:
    int Process(int iFile) const;
    int Process(Orvan_Chunk_Stream& rxStream) const;
};

// Chunk "FXST": a particle source template.
class Orvan_Chunk_PFX_SourceTemp : public Orvan_Chunk_PFX_Template
{
public:
    int Process(int iFile) const;
    int Process(Orvan_Chunk_Stream& rxStream) const;
};
