#pragma once
// Writers of the level chunks that hand data to other systems: file
// information (FNFO), embedded resources (RSCF), resource lists (RSFL),
// start positions (STPS), the navigation graph (NAV1) and module links
// (MLIN), into a ChunkFileWriter. Tests, fuzz seeds and the demo disc use them.
#include "engine/core/Orvan_Bounding_Box.h"
#include "engine/core/Orvan_Matrix_3x3.h"
#include "engine/core/Orvan_Types.h"
#include "tools/ChunkFileWriter.h"

#include <string>
#include <vector>

namespace LevelChunkWriter
{
void AddFileInfo(ChunkFileWriter& rxWriter, bool bHasLanguageFile, u32 uFileSize, u32 uVersion = 0);

// An RSCF chunk; the data size word is the data's length unless given.
void AddResource(ChunkFileWriter& rxWriter, u32 uType, u32 uParameter, const std::string& xName,
                 const std::vector<u8>& xData, u32 uVersion = 0, u32 uFlags = 0, const u32* puDataSize = nullptr);
// Data of resource type 4: (sound id, four properties) per entry.
struct SoundProperties
{
    u32 uID;
    f32 afValues[4];
};
std::vector<u8> SoundPropertiesData(const std::vector<SoundProperties>& xEntries);
// Data of resource type 5: (id, mapped id, parameter) per entry; the
// parameter is written from version 1.
std::vector<u8> SoundIDMappingData(u32 uVersion, const std::vector<std::vector<u32>>& xEntries);

void AddResourceFileList(ChunkFileWriter& rxWriter, const std::vector<u8>& xBody);

void AddStartPosition(ChunkFileWriter& rxWriter, u32 uVersion, const Orvan_Matrix_3x3& xOrientation,
                      const Orvan_Vector_3& xPosition, u32 uIndex = 0, u32 uWord = 0);

struct Waypoint
{
    Orvan_Vector_3 xPosition = {0.0f, 0.0f, 0.0f};
    f32 fRadius = 1.0f;
    u8 ucConnectionCount = 0;
    u8 ucZone = 0;
    u16 uWord = 0;
    u16 uCoverIndexCount = 0;
};
struct Connection
{
    u16 uTarget = 0;
    u16 uFlags = 0;
    f32 fCost = 1.0f;
};
struct Coverpoint
{
    Orvan_Vector_3 xPosition = {0.0f, 0.0f, 0.0f};
    u16 uWord = 0;
    u8 aucValues[2] = {};
};
// The waypoint tree's nodes are written as 11 bytes each (then aligned).
struct Navigation
{
    u32 uVersion = 14;
    u32 uFlags = 0;
    std::vector<Waypoint> xWaypoints;
    std::vector<Connection> xConnections;
    std::vector<u16> xCoverIndices;
    std::vector<Coverpoint> xCoverpoints;
    Orvan_Bounding_Box xRootBox = {0.0f, 1.0f, 0.0f, 1.0f, 0.0f, 1.0f};
    // The waypoint tree built over the waypoints' spheres by the engine's
    // tree builder (its root box replaces the one above); otherwise a tree
    // whose nodes all span the root box.
    bool bBuildTree = false;
    // Counts of the optional lists by flag 1, 4 and 2.
    u32 uPointCount = 0;
    u32 uList8Count = 0;
    u32 uList24Count = 0;
};
void AddNavigation(ChunkFileWriter& rxWriter, const Navigation& rxNavigation);

// One entry of links per module.
void AddModuleLinks(ChunkFileWriter& rxWriter, const std::vector<std::vector<u32>>& xLinks, u32 uVersion = 1);
} // namespace LevelChunkWriter
