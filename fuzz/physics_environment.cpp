// The static collision world's chunk (PHEN) over arbitrary bytes: the input is
// the chunk from its version word on (its id and size are made to match),
// loaded from a level file through the chunk loader. A loaded world is then
// asked for caches around a few boxes, rays (a ground probe among them) and
// the flags and corners of every cached face; every read stays inside its
// tables, and a refused chunk leaves no world.
#include "engine/core/Orvan_Endian.h"
#include "engine/physics/Orvan_LOS.h"
#include "engine/physics/Orvan_Physics_Environment.h"
#include "engine/physics/Orvan_Physics_EnvironmentCache.h"
#include "fuzz/driver/DoskFuzz.h"
#include "fuzz/driver/DoskFuzzDisc.h"
#include "tools/PhysicsEnvironmentWriter.h"

#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace PEW = PhysicsEnvironmentWriter;

namespace
{
const char* const FILE_NAME = "fuzz.orvBE";

volatile float g_fSink = 0.0f;

void Walk(const Orvan_Physics_EnvironmentCache& c)
{
    for (const Orvan_Physics_EnvironmentCache_Face* p = c.GetFaceList(); p; p = p->m_pxNext)
    {
        g_fSink = g_fSink + Orvan_Physics_Environment::GetFaceFlags(p->m_uFaceID);
        for (u32 k = 0; k < 3; ++k)
            if (const Orvan_Physics_Environment_Vertex* v = Orvan_Physics_Environment::GetFaceVertex(p->m_uFaceID, k))
                g_fSink = g_fSink + v->x;
    }
    for (const Orvan_Physics_EnvironmentCache_Edge* p = c.GetEdgeList(); p; p = p->m_pxNext)
        g_fSink = g_fSink + Orvan_Physics_Environment::GetVertex(p->m_uVertexA)->y +
                  Orvan_Physics_Environment::GetVertex(p->m_uVertexB)->y;
    for (const Orvan_Physics_EnvironmentCache_Corner* p = c.GetCornerList(); p; p = p->m_pxNext)
        g_fSink = g_fSink + Orvan_Physics_Environment::GetVertex(p->m_uVertex)->z;
}

void Query()
{
    const Orvan_Physics_Zone& z = Orvan_Physics_Environment::s_xZone;
    if (!z.GetSectorCount())
        return;
    const Orvan_Bounding_Box& r = z.GetZoneTree().m_xRootBox;
    const Orvan_Bounding_Box axBoxes[] = {r, {-1, 1, -1, 1, -1, 1}, {-100, 100, -5, 5, -100, 100}, {0, 0, 0, 0, 0, 0}};
    Orvan_Physics_EnvironmentCache c;
    for (const Orvan_Bounding_Box& b : axBoxes)
    {
        c.Reset();
        c.Update(b, 0.1f);
        Walk(c);
    }
    const Orvan_Vector_3 axRays[][2] = {{{0, -1000, 0}, {0, 1, 0}},
                                        {{-50, -50, -50}, {0.57735f, 0.57735f, 0.57735f}},
                                        {{r.fMinX, 0.5f * (r.fMinY + r.fMaxY), r.fMinZ}, {0.70710677f, 0, 0.70710677f}}};
    for (const auto& xRay : axRays)
    {
        Orvan_LOS_InputData xIn(xRay[0], xRay[1], 999, 1e6f);
        xIn.m_uOptions = Orvan_LOS_InputData::OPTION_TWO_SIDED_FACES;
        const Orvan_LOS_OutputData* pxOut = Orvan_LOS::TestAgainstEnvironment(&xIn);
        if (pxOut->m_ucEnvironmentHit)
            g_fSink = g_fSink + Orvan_Physics_Environment::GetFaceFlags(pxOut->m_uFaceID);
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string s_xRoot = DoskFuzz_SetUpDisc(nullptr);
    if (size < 32 || size > 0x40000)
        return 0;
    std::vector<u8> xFile;
    {
        ChunkFileWriter xWriter;
        xWriter.AddRawU32(Orvan_ChunkID("PHEN"));
        xWriter.AddRawU32(static_cast<u32>(size + 8));
        xWriter.AddRaw(std::vector<u8>(data, data + size));
        xFile = xWriter.FinishPlainFile();
    }
    DoskFuzz_WriteDiscFile(s_xRoot, FILE_NAME, xFile.data(), xFile.size());
    static const int s_iNull = open("/dev/null", O_WRONLY);
    const int iSaved = dup(1);
    dup2(s_iNull, 1);
    LoadOrvanFile(FILE_NAME);
    Query();
    dup2(iSaved, 1);
    close(iSaved);
    Orvan_Physics_Environment::Reset();
    return 0;
}

std::vector<std::vector<uint8_t>> DoskFuzzSeeds()
{
    std::vector<PEW::World> xWorlds;
    {
        PEW::World w;
        PEW::Sector s;
        s.xVertices = {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}};
        PEW::Face f;
        f.c = {0, 1, 2, PEW::NO_CORNER};
        s.xFaces = {f};
        w.xSectors = {s};
        xWorlds.push_back(w);
    }
    xWorlds.push_back(PEW::DemoWorld());
    {
        // Tables off a multiple of four (five faces, three flag words, two
        // materials) and the skipped table before the materials.
        PEW::World w;
        w.bMaterialTable = true;
        PEW::Sector a, b;
        a.uFlags = 0x4000;
        b.uFlags = 0x8000 | 0x4000;
        for (float x : {0.0f, 3.0f})
            a.xFaces.push_back(PEW::FloorQuad(a, {x, 0, 0}, 1.0f));
        for (float x : {6.0f, 9.0f, 12.0f})
            b.xFaces.push_back(PEW::FloorQuad(b, {x, -float(x) * 0.1f, 0}, 1.0f));
        a.xFaces[1].uFlags = 0x11;
        b.xFaces[0].iMaterial = 3;
        w.xSectors = {a, b};
        xWorlds.push_back(w);
    }
    std::vector<std::vector<uint8_t>> xSeeds;
    for (const PEW::World& w : xWorlds)
    {
        const std::vector<u8> xChunk = PEW::Chunk(PEW::Build(w));
        // From the version word on.
        xSeeds.emplace_back(xChunk.begin() + 8, xChunk.end());
    }
    return xSeeds;
}
