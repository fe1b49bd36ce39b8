#pragma once
// Writes the attractor chunk ("ATRT") of a level and the attractors' state
// chunk of a checkpoint ("ATIG"): records by version, with the box tree over
// the fixed attractors. Tests, fuzz seeds and the demo disc use it.
#include "engine/core/Orvan_Types.h"
#include "engine/core/Orvan_Vector.h"
#include "tools/ChunkFileWriter.h"

#include <vector>

namespace AttractorWriter
{
struct Attractor
{
    u32 uType = 0;
    f32 fRadius = 1.0f;
    Orvan_Vector_3 xStart{0.0f, 0.0f, 0.0f};
    Orvan_Vector_3 xEnd{0.0f, 0.0f, 0.0f};
    u32 uID = 0;
    u32 uNumTags = 0;
    u32 uFirstTag = 0;
    Orvan_Vector_3 xNormal{0.0f, 0.0f, 0.0f};
    u32 uFlags = 1;
    // Carried attractors only: the carrier and the ends in its frame.
    u32 uEntityGUID = 999;
    Orvan_Vector_3 xRelativeStart{0.0f, 0.0f, 0.0f};
    Orvan_Vector_3 xRelativeEnd{0.0f, 0.0f, 0.0f};
};

struct Level
{
    std::vector<u32> xTags;
    std::vector<Attractor> xCompiled;
    std::vector<Attractor> xCarried;
};

// The chunk body for the version (3 to 6 shape the records; the carried
// section from 4). The fixed attractors are written in the tree's leaf
// order, which need not be the order given.
std::vector<u8> AttractorBody(const Level& rxLevel, u32 uVersion);
void AddAttractors(ChunkFileWriter& rxWriter, const Level& rxLevel, u32 uVersion = 6);

// The checkpoint chunk, header included: both counts and flag words.
std::vector<u8> InGameChunk(const std::vector<u32>& xCompiledFlags, const std::vector<u32>& xCarriedFlags,
                            u32 uVersion = 0);
} // namespace AttractorWriter
