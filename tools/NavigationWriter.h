#pragma once
// Waypoint graphs for tests, benches and fuzz seeds: grids on the ground
// with their connections, rough grids whose costs vary and whose links are
// cut here and there, the NAV1 chunk of a graph, and loading a graph into
// the AI's navigation handler as the level loader does.
#include "tools/LevelChunkWriter.h"

#include <functional>
#include <vector>

namespace NavigationWriter
{
// Columns × rows waypoints spacing apart on the ground (y 0), waypoint
// c + r × columns at (c × spacing, 0, r × spacing), radius 0.75 × spacing,
// zone 0, each joined both ways to its four neighbours (eight with the
// diagonals) at their distance as cost. The waypoint tree is built.
LevelChunkWriter::Navigation Grid(u32 uColumns, u32 uRows, float fSpacing, bool bDiagonals = false);
// The grid of diagonals laid from xOrigin without the waypoints where
// bOpen answers false (inside walls and props): a level's ground. A
// diagonal link is kept only where both waypoints beside it are, so that no
// route cuts a corner.
LevelChunkWriter::Navigation GroundGrid(u32 uColumns, u32 uRows, float fSpacing, const Orvan_Vector_3& xOrigin,
                                        const std::function<bool(const Orvan_Vector_3&)>& bOpen);
// The grid with every connection's cost scaled by a seeded factor in
// [1, 3), and one link in uCutEvery (0: none) left out.
LevelChunkWriter::Navigation RoughGrid(u32 uColumns, u32 uRows, float fSpacing, u32 uSeed, u32 uCutEvery);
// The NAV1 chunk of the graph, header included.
std::vector<u8> Chunk(const LevelChunkWriter::Navigation& rxNavigation);
// Loads the chunk's bytes into the AI's navigation handler as the chunk
// dispatcher hands them over; the reader's answer (0 refused or too short).
int LoadChunk(const std::vector<u8>& xChunk);
inline int Load(const LevelChunkWriter::Navigation& rxNavigation) { return LoadChunk(Chunk(rxNavigation)); }
} // namespace NavigationWriter
