#pragma once
// Writer of the ragdoll description chunk "RAGD" (big-endian, version 0):
// the name, then the node, link, angular limit and master records with
// their counts, then the four root-frame bytes.
#include "engine/core/Orvan_Types.h"
#include "tools/ChunkFileWriter.h"

#include <array>
#include <string>
#include <vector>

namespace RagdollWriter
{
struct Limit
{
    u8 ucAnimNodeA, ucAnimNodeB;
    std::array<f32, 4> afLimits;
};

struct Description
{
    std::string xName;
    u32 uAnimationNodes = 0;
    // Animation node, aim node, flags.
    std::vector<std::array<u8, 3>> xNodes;
    std::vector<std::array<u8, 2>> xLinks;
    std::vector<Limit> xLimits;
    // The animation node, then its master (the file holds them the other
    // way round).
    std::vector<std::array<u8, 2>> xMasters;
    std::array<u8, 4> aucRootFrame = {0, 0, 0, 0};
};

// The chunk's body: what follows the 16-byte header.
std::vector<u8> Body(const Description& rxDescription);
void AddRagdollDescription(ChunkFileWriter& rxWriter, const Description& rxDescription, u32 uVersion = 0);
} // namespace RagdollWriter
