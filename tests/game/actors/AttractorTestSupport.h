#pragma once
// Loads a level's attractors into a running attractor system, as the level
// file's ATRT chunk would.
#include "engine/entity/Orvan_Attractor_System.h"
#include "engine/files/Orvan_Chunk_Stream.h"
#include "tools/AttractorWriter.h"

#include <vector>

namespace ActorTest
{
// The chunk reader's result (1 when taken).
inline int LoadAttractors(const AttractorWriter::Level& rxLevel, u32 uVersion = 6)
{
    const std::vector<u8> xBody = AttractorWriter::AttractorBody(rxLevel, uVersion);
    Orvan_Chunk_Attractors h;
    h.m_uVersion = uVersion;
    h.m_uSize = static_cast<u32>(16 + xBody.size());
    Orvan_Chunk_Memory_Stream s(xBody.data(), static_cast<u32>(xBody.size()));
    return h.Process(s);
}
} // namespace ActorTest
