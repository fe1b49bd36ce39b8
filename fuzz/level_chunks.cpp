// The level readers of file information, resources, resource lists, start
// positions, navigation and module links over arbitrary chunks: the input is
// a selector byte, then the chunk from its version word on (its id and size
// are made to match). Each load ends, never reads outside its chunk, and
// leaves whatever it built consistent with its counts.
#include "ai/core/Orvan_AI_Navigation_System.h"
#include "engine/core/Orvan_Endian.h"
#include "engine/effects/Orvan_Environment_System.h"
#include "engine/files/Orvan_Module_System.h"
#include "fuzz/driver/DoskFuzz.h"
#include "fuzz/driver/DoskFuzzDisc.h"
#include "tools/AssetFileWriter.h"
#include "tools/ChunkFileWriter.h"
#include "tools/LevelChunkWriter.h"

#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

using namespace LevelChunkWriter;

namespace
{
// Turns the input into a one-chunk file for one of six readers, loads it, then walks the resulting
// arrays by their own counts. The first byte picks an entry of s_axKinds, and DoskFuzzSeeds uses
// the same positions when it cuts seeds out of writer output. Loading works on an environment that
// lives on the stack and is reached through a global pointer, so it must be set before the load,
// and the resets come before it goes out of scope.
struct Kind
{
    u32 uID;
    u32 uHeaderLength;
};
// The order matters: the seeds pass 0 to 5 as positions in this table, so moving an entry would
// send them to the wrong reader.
const Kind s_axKinds[] = {{Orvan_ChunkID("FNFO"), 16}, {Orvan_ChunkID("RSCF"), 28}, {Orvan_ChunkID("RSFL"), 20},
                          {Orvan_ChunkID("STPS"), 64}, {Orvan_ChunkID("NAV1"), 24}, {Orvan_ChunkID("MLIN"), 20}};
constexpr u32 KIND_COUNT = sizeof(s_axKinds) / sizeof(s_axKinds[0]);
const char* const FILE_NAME = "fuzz.orvBE";

// The input form of a writer's first chunk for kind k.
std::vector<uint8_t> Seed(u8 k, ChunkFileWriter& rxWriter)
{
    const std::vector<u8> x = rxWriter.Finish(false);
    std::vector<uint8_t> xSeed = {k};
    // Drops the id and size, eight bytes that the target writes itself. All that follows counts as
    // one chunk, so a writer should hold just one.
    xSeed.insert(xSeed.end(), x.begin() + 8, x.end());
    return xSeed;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string s_xRoot = DoskFuzz_SetUpDisc(nullptr);
    if (size < 9 || size > 0x40000)
        return 0;
    // The remainder makes any byte a valid choice: 7 picks 7 % 6 = 1.
    const Kind& rxKind = s_axKinds[data[0] % KIND_COUNT];
    std::vector<u8> xFile;
    {
        ChunkFileWriter xWriter;
        xWriter.AddRawU32(rxKind.uID);
        // The size word counts itself and the id: a 9-byte input has 8 bytes after the selector
        // and gives a chunk of 16.
        xWriter.AddRawU32(static_cast<u32>(size - 1 + 8));
        xWriter.AddRaw(std::vector<u8>(data + 1, data + size));
        xFile = xWriter.FinishPlainFile();
    }
    DoskFuzz_WriteDiscFile(s_xRoot, FILE_NAME, xFile.data(), xFile.size());

    Orvan_Environment xEnvironment;
    xEnvironment.m_uModuleCount = 3;
    xEnvironment.m_pxModules = new Orvan_Environment_Module[3];
    xEnvironment.m_bOwnsModules = true;
    Orvan_Environment_System::s_pxCurrentEnvironment = &xEnvironment;
    static const int s_iNull = open("/dev/null", O_WRONLY);
    // Standard output goes to /dev/null during the load only. The saved descriptor is put back and
    // closed, as each input would otherwise leak one.
    const int iSaved = dup(1);
    dup2(s_iNull, 1);
    LoadOrvanFile(FILE_NAME);
    dup2(iSaved, 1);
    close(iSaved);

    // What was built must hold what its counts say.
    const Orvan_AI_Navigation_Handler& h = Orvan_AI_Navigation_System::s_xHandler;
    // Being volatile, it keeps the compiler from dropping reads whose sum nobody uses.
    volatile u32 uSum = 0;
    for (u32 i = 0; i < h.m_uWaypointCount; ++i)
    {
        const Orvan_AI_NavVertex& v = h.m_pxWaypoints[i];
        // A connection's target also indexes the weights, so a target beyond that array shows up
        // here as a read outside it.
        for (u32 c = 0; c < v.m_ucConnectionCount; ++c)
            uSum = uSum + v.m_pxConnections[c].m_uTarget + h.m_pucWeights[v.m_pxConnections[c].m_uTarget];
        // Null cover data ends the loop before its first pass.
        for (u32 c = 0; h.m_pxCoverData && c < h.m_pxCoverData[i].m_uCoverIndexCount; ++c)
            uSum = uSum + h.m_pxCoverpoints[h.m_pxCoverData[i].m_puCoverIndices[c]].m_uWord;
    }
    for (i32 i = 0; i < xEnvironment.m_iStartPositionCount; ++i)
        uSum = uSum + xEnvironment.m_pxStartPositions[i].m_uWord;
    const Orvan_Module_Handler& m = Orvan_Module_System::s_xHandler;
    for (i32 i = 0; i < m.GetModuleCount(); ++i)
    {
        const Orvan_Module& rxModule = m.GetModuleData(i);
        for (u32 l = 0; l < rxModule.m_uLinkCount; ++l)
            uSum = uSum + rxModule.m_puLinks[l];
    }
    Orvan_Module_System::Reset();
    Orvan_AI_Navigation_System::Reset();
    Orvan_Environment_System::Reset();
    return 0;
}

std::vector<std::vector<uint8_t>> DoskFuzzSeeds()
{
    std::vector<std::vector<uint8_t>> xSeeds;
    for (u32 uVersion : {0u, 1u})
    {
        ChunkFileWriter w;
        AddFileInfo(w, true, 4096, uVersion);
        xSeeds.push_back(Seed(0, w));
    }
    const std::vector<std::vector<u8>> xResources[] = {
        {{2}, {}}, {{3}, {1, 2, 3, 4}}, {{4}, SoundPropertiesData({{5, {1, -1, 0, 2}}})},
        {{5}, SoundIDMappingData(1, {{1, 2, 3}})}, {{6}, {}}, {{0}, {1, 2, 3, 4}}};
    for (const std::vector<std::vector<u8>>& r : xResources)
    {
        ChunkFileWriter w;
        // r[0][0] is the resource's type and r[1] its data, which may be empty; type 0 is given 9
        // where the others get 1.
        AddResource(w, r[0][0], r[0][0] == 0 ? 9 : 1, "textures\\rock", r[1]);
        xSeeds.push_back(Seed(1, w));
    }
    {
        ChunkFileWriter w;
        AddResourceFileList(w, std::vector<u8>(12, 1));
        xSeeds.push_back(Seed(2, w));
    }
    for (u32 uVersion : {1u, 2u, 3u})
    {
        ChunkFileWriter w;
        AddStartPosition(w, uVersion, {1, 0, 0, 0, 1, 0, 0, 0, 1}, {1, 2, 3}, 2, 9);
        xSeeds.push_back(Seed(3, w));
    }
    for (u32 uVersion : {10u, 11u, 13u, 14u})
    {
        Navigation n;
        n.uVersion = uVersion;
        n.uFlags = 7;
        n.uPointCount = 1;
        n.uList8Count = 1;
        n.uList24Count = 1;
        n.xWaypoints = {{{1, 2, 3}, 1.0f, 1, 0, 0, 1}, {{4, 5, 6}, 1.0f, 1, 0, 0, 0}};
        // The two waypoints lead to each other, and the one cover index, 0, names the only
        // coverpoint, so the indices stay inside their lists.
        n.xConnections = {{1, 0, 1.5f}, {0, 1, 2.5f}};
        n.xCoverIndices = {0};
        n.xCoverpoints = {{{0, 0, 0}, 1, {2, 3}}};
        ChunkFileWriter w;
        AddNavigation(w, n);
        xSeeds.push_back(Seed(4, w));
    }
    {
        ChunkFileWriter w;
        // Three lists for the three modules the target sets up; one is empty, and 7 lies beyond
        // the module count.
        AddModuleLinks(w, {{1, 2}, {}, {0, 7}});
        xSeeds.push_back(Seed(5, w));
    }
    return xSeeds;
}
