// The world's readers over any bytes: the environment's module list, fog,
// skybox, weather, render settings, static coronas, fragment types, beam
// request messages and the world-geometry resource. The
// input is a selector byte, then the chunk from its version word on (for the
// resource, the resource itself). Each read ends inside its input; world
// geometry that loads is drawn through the capture backend from its display
// lists and again vertex by vertex, every index inside its arrays.
#include "fuzz/driver/DoskFuzz.h"
#include "fuzz/driver/DoskFuzzChunk.h"

#include "console/gx/Console_GX.h"
#include "console/gx/Console_GX_Capture.h"
#include "engine/core/Orvan_Endian.h"
#include "engine/effects/Orvan_Beam_System.h"
#include "engine/effects/Orvan_Environment_System.h"
#include "engine/effects/Orvan_Fragment_System.h"
#include "engine/effects/Orvan_Fog.h"
#include "engine/effects/Orvan_StaticCorona_System.h"
#include "engine/effects/Orvan_GX_Environment.h"
#include "engine/effects/Orvan_Skybox.h"
#include "engine/effects/Orvan_SpecialFX_System.h"
#include "engine/effects/Orvan_Weather_System.h"
#include "engine/entity/Orvan_Message.h"
#include "engine/files/Orvan_Chunk_Stream.h"
#include "engine/files/Orvan_Module_System.h"
#include "engine/platform/Orvan_GX.h"
#include "engine/render/Orvan_Render.h"
#include "tools/CollisionWriter.h"
#include "tools/WorldWriter.h"

#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace
{
namespace GX = Console::GX;

// The selector byte modulo KIND_COUNT picks the reader, so 10 % 9 = 1 selects KIND_FOG. Inserting
// or reordering values changes what stored inputs mean, and HEADER_LENGTHS must follow the same
// order.
enum Kind : u8
{
    KIND_EMOD,
    KIND_FOG,
    KIND_SKYB,
    KIND_WTHR,
    KIND_REND,
    KIND_CRNA,
    KIND_FRAG,
    KIND_BEAM,
    KIND_GEOMETRY,
    KIND_COUNT
};
// Indexed by Kind. The last two entries go unread, because beam messages and geometry don't pass
// through DoskFuzz_ReadChunk.
const u32 HEADER_LENGTHS[KIND_COUNT] = {20, 16, 28, 16, 16, 20, 16, 0, 0};

// Runs its body once per process. GX has to be initialised with the capture backend before the
// vertex formats are set up on it.
void Start()
{
    static bool s_bStarted = false;
    if (s_bStarted)
        return;
    s_bStarted = true;
    GX::Config xConfig;
    xConfig.eBackend = GX::BACKEND_CAPTURE;
    GX::Init(xConfig);
    Orvan_GX::InitVertexFormats();
    Orvan_Fragment_System::Initialise();
}

void DrawWorld()
{
    typedef Orvan_GX_Environment E;
    // Each input is drawn as a frame of its own.
    Orvan_Render::ResetFrameStatistics();
    E::RenderSetup();
    // The first pass draws through the display lists and the second without them, so both paths
    // cover the same meshes and strips.
    for (bool bLists : {true, false})
    {
        E::dbg_bUseDisplayLists = bLists;
        for (u32 m = 0; m < E::s_uNumberOfMeshes; ++m)
        {
            const Orvan_GX_Env_Mesh& rxMesh = E::s_pxMeshStorage[m];
            // The strips index into their mesh's arrays, so these must be set up before the first
            // strip of each mesh is rendered.
            rxMesh.SetupArrays(m);
            for (u32 s = 0; s < rxMesh.m_uStripCount; ++s)
                rxMesh.m_pxStrips[s].Render(true);
        }
    }
    // The flag is static and was left false by the second pass, so it is put back for whatever
    // draws next.
    E::dbg_bUseDisplayLists = true;
    GX::DrawDone();
}

// Turns a finished chunk into an input: the first 8 bytes are dropped, so the data begins at the
// version word, and the selector byte goes in front. The writer must therefore have produced at
// least 8 bytes.
std::vector<uint8_t> ChunkSeed(Kind k, ChunkFileWriter& rxWriter)
{
    const std::vector<u8> x = rxWriter.Finish(false);
    std::vector<uint8_t> xSeed = {k};
    xSeed.insert(xSeed.end(), x.begin() + 8, x.end());
    return xSeed;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // At least the selector byte is needed. The upper limit is 256 KiB.
    if (size < 1 || size > 0x40000)
        return 0;
    Start();
    static const int s_iNull = open("/dev/null", O_WRONLY);
    // Standard output goes to /dev/null while the readers run, and descriptor 1 is restored after
    // the switch. A return from inside the switch would leave the output silenced and leak the
    // saved descriptor, so each case must end in a break.
    const int iSaved = dup(1);
    dup2(s_iNull, 1);
    const Kind k = static_cast<Kind>(data[0] % KIND_COUNT);
    const uint8_t* p = data + 1;
    const size_t n = size - 1;
    switch (k)
    {
    case KIND_EMOD: DoskFuzz_ReadChunk<Orvan_Chunk_Environment_ModuleList>(p, n, HEADER_LENGTHS[k]); break;
    case KIND_FOG: DoskFuzz_ReadChunk<Orvan_Chunk_Fog>(p, n, HEADER_LENGTHS[k]); break;
    case KIND_SKYB: DoskFuzz_ReadChunk<Orvan_Chunk_SkyBox>(p, n, HEADER_LENGTHS[k]); break;
    case KIND_WTHR: DoskFuzz_ReadChunk<Orvan_Chunk_WeatherSystem>(p, n, HEADER_LENGTHS[k]); break;
    case KIND_REND: DoskFuzz_ReadChunk<Orvan_Chunk_RenderSettings>(p, n, HEADER_LENGTHS[k]); break;
    case KIND_CRNA: DoskFuzz_ReadChunk<Orvan_Chunk_Corona>(p, n, HEADER_LENGTHS[k]); break;
    case KIND_FRAG:
    {
        // Twice: the second chunk of a hash is refused and keeps the first.
        DoskFuzz_ReadChunk<Orvan_Chunk_Fragment>(p, n, HEADER_LENGTHS[k]);
        DoskFuzz_ReadChunk<Orvan_Chunk_Fragment>(p, n, HEADER_LENGTHS[k]);
        const Orvan_Matrix_3x3 I = {1, 0, 0, 0, 1, 0, 0, 0, 1};
        const Orvan_Vector_3 Q(0, 1, 0);
        // The word at offset 8 is the hash to look up, and reading its 4 bytes needs n to be at
        // least 12. The lookup gives null when no such type was stored. Only unanimated types with
        // fewer than 64 parts go on to GenerateFragments, which bounds the work per input.
        if (n >= 12)
            if (const Orvan_FragmentType* t = Orvan_Fragment_System::GetFragmentType(Orvan_BE_ReadU32(p + 8)))
                if (!t->m_bAnimated && t->m_axParts.size() < 64)
                    t->GenerateFragments(Q, I, nullptr, &Q, 1.0f);
        break;
    }
    case KIND_BEAM:
    {
        // The braces zero the fields not set below. The data pointer refers straight to the input,
        // and the cast is there only because pData isn't const.
        Orvan_Message xMessage{};
        xMessage.uType = Orvan_Beam_System::MESSAGE_TYPE;
        xMessage.pData = const_cast<uint8_t*>(p);
        xMessage.uDataSize = static_cast<u32>(n);
        // Handling the same message three times lets the system meet repeated requests before
        // Update runs over what they left.
        for (int i = 0; i < 3; ++i)
            Orvan_Beam_System::HandleMessage(&xMessage);
        Orvan_Beam_System::Update();
        break;
    }
    default:
    {
        // Only KIND_GEOMETRY gets here, as the modulo rules out KIND_COUNT and larger values.
        // Geometry that Initialise refuses is not drawn.
        Orvan_Chunk_Memory_Stream xBody(static_cast<const void*>(p), static_cast<u32>(n));
        if (Orvan_GX_Environment::Initialise(xBody, static_cast<u32>(n)))
            DrawWorld();
        break;
    }
    }
    dup2(iSaved, 1);
    close(iSaved);

    // What was built must hold what its counts say.
    volatile u32 uSum = 0;
    // These reads must come before the resets below, which empty the stores. The volatile sum
    // keeps the compiler from removing them, so a count larger than its array shows up under an
    // address sanitizer.
    if (const Orvan_Environment* pxEnvironment = Orvan_Environment_System::s_pxCurrentEnvironment)
    {
        for (u32 i = 0; i < pxEnvironment->m_uModuleCount; ++i)
            uSum = uSum + pxEnvironment->m_pxModules[i].m_uFlags;
    }
    for (const Orvan_Skybox::SkyboxObject* pxObject : Orvan_Skybox::s_xSkyboxObjects)
        uSum = uSum + pxObject->m_uShapeOrSkinHash;
    // The capture keeps every draw until cleared.
    GX::Capture::Clear();
    // Resetting the stores keeps the next input from seeing this one's objects. A fragment type
    // left behind, for example, would make a later chunk with the same hash be refused.
    Orvan_Module_System::Reset();
    Orvan_Environment_System::Reset();
    Orvan_Skybox::Reset();
    Orvan_StaticCorona_System::Reset();
    Orvan_Fragment_System::Reset();
    Orvan_Beam_System::Reset();
    return 0;
}

std::vector<std::vector<uint8_t>> DoskFuzzSeeds()
{
    using namespace WorldWriter;
    std::vector<std::vector<uint8_t>> xSeeds;
    {
        CollisionWriter::CollisionMesh xMesh;
        xMesh.xVertices = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}};
        xMesh.xPolys = {{0, 1, 2, 0xFFFF}};
        CollisionWriter::FitBounds(xMesh);
        Module a;
        a.xCollision = CollisionWriter::CollisionMeshRecord(xMesh);
        Module b;
        b.uFlags = 6;
        b.xOffset = {1, 2, 3};
        ChunkFileWriter w;
        AddModuleList(w, "level", {a, b});
        xSeeds.push_back(ChunkSeed(KIND_EMOD, w));
    }
    for (u32 uVersion : {1u, 2u})
    {
        Fog f;
        f.uVersion = uVersion;
        ChunkFileWriter w;
        AddFog(w, f);
        xSeeds.push_back(ChunkSeed(KIND_FOG, w));
    }
    // One seed for each version from 1 to 10, all with the same names and objects, so the seeds
    // differ only in how the writer lays out each version.
    for (u32 uVersion = 1; uVersion <= 10; ++uVersion)
    {
        Sky s;
        s.uVersion = uVersion;
        s.xNames = {"up", "front", "back", "left", "right", "down", "clouds", "more"};
        s.uFlags = 7;
        s.xObjects = {{{0, 0, 5}, {1, 0, 0, 0, 1, 0, 0, 0, 1}, 11, 0, 0, 0}, {{1, 1, 1}, {1, 0, 0, 0, 1, 0, 0, 0, 1}, 12, 13, 2, 1u << 31}};
        ChunkFileWriter w;
        AddSkybox(w, s);
        xSeeds.push_back(ChunkSeed(KIND_SKYB, w));
    }
    for (u32 uVersion : {9u, 10u})
    {
        Weather x;
        x.uVersion = uVersion;
        x.uLegacyCount = 2;
        x.uSunFlags = 7;
        ChunkFileWriter w;
        AddWeather(w, x);
        xSeeds.push_back(ChunkSeed(KIND_WTHR, w));
    }
    {
        ChunkFileWriter w;
        AddRenderSettings(w, 0, "specialfx\\chrome");
        xSeeds.push_back(ChunkSeed(KIND_REND, w));
    }
    for (u32 v : {0u, 2u, 4u})
    {
        StaticCorona a, b;
        a.uFlags = 0x50000000u;
        b.iTexture = -1;
        ChunkFileWriter w;
        AddCoronas(w, v, {a, b});
        xSeeds.push_back(ChunkSeed(KIND_CRNA, w));
    }
    // Both kinds reach the reader, but only the unanimated one can go on to GenerateFragments.
    for (bool bAnimated : {false, true})
    {
        ChunkFileWriter w;
        AddFragmentType(w, 0x1234, {{1, {0, 0, 0}, 0, 2}, {2, {0, 0, 0}, 2, 1}, {3, {1, 2, 3}, 1, 1}}, bAnimated);
        xSeeds.push_back(ChunkSeed(KIND_FRAG, w));
    }
    {
        // Start, end, a template with tile handle 0, an override.
        std::vector<uint8_t> x(1 + Orvan_Beam_System::MESSAGE_SIZE, 0);
        // Every offset below has 1 added for this selector byte, so x[1 + 12] is byte 12 of the
        // message.
        x[0] = KIND_BEAM;
        // The bytes 3F 00 00 00 are the big-endian float 0.5. The zero fill supplies the rest, so
        // one byte is enough here, and likewise 0x40 alone makes 2.0 below.
        x[1 + 12] = 0x3F; // end x = 0.5
        x[1 + 13] = 0x00;
        x[1 + 24 + 16] = 0x3F; // life rate 0.5
        x[1 + 116] = 0x40;     // override 2
        xSeeds.push_back(x);
    }
    Mesh xMesh;
    xMesh.xPositions = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {1, 0, 1}};
    xMesh.xTexCoords = {{0, 0}, {1024, 0}, {0, 1024}, {1024, 1024}, {0, 0}};
    xMesh.xColours.assign(5 * 3, 0x80);
    // Five vertices share four positions: the last entry maps vertex 4 back to position 0. Texture
    // coordinates, colours and normals are given per vertex, hence five of each.
    xMesh.xPositionMap = {0, 1, 2, 3, 0};
    // Each value indexes the geometry's xNormalTable, which has two entries in the seeds below, so
    // only 0 and 1 are valid.
    xMesh.xNormals = {0, 1, 0, 1, 0};
    Strip xRun;
    xRun.uVertexCount = 6;
    // This strip covers its six vertices with two entries that have the top bit set, while
    // xSingles has one plain entry per vertex. Together they bring both forms of entry into the
    // seeds.
    xRun.xEntries = {0x8000, 0x8002};
    xRun.xVertices = {0, 1, 2, 2, 3, 3};
    Strip xSingles;
    xSingles.uVertexCount = 4;
    xSingles.xEntries = {4, 3, 2, 1};
    xSingles.xVertices = {4, 3, 2, 1};
    xMesh.xStrips = {xRun, xSingles};
    for (u32 uFlags : {0u, 1u, 2u, 3u, 4u, 7u})
    {
        Geometry g;
        g.uExportFlags = uFlags;
        g.xNormalTable = {{0, -1, 0}, {1, 0, 0}};
        // With bit 4 the colours take 2 bytes per vertex instead of 3. xMesh is shared by all
        // rounds and not put back, so the flag values with this bit have to come last in the list.
        if (uFlags & 4)
            xMesh.xColours.assign(5 * 2, 0x42);
        // The second mesh is empty, so loading and drawing also meet a mesh without vertices or
        // strips.
        g.xMeshes = {xMesh, Mesh()};
        std::vector<uint8_t> x = {KIND_GEOMETRY};
        const std::vector<u8> xResource = Resource(g);
        x.insert(x.end(), xResource.begin(), xResource.end());
        xSeeds.push_back(x);
    }
    for (u32 uColourSize : {2u, 3u})
    {
        Geometry g;
        g.uVersion = 0;
        g.uColourSize = uColourSize;
        g.xNormalTable = {{0, -1, 0}, {1, 0, 0}};
        // The size is set anew each round, giving 10 bytes for a colour size of 2 and 15 for 3,
        // because xMesh still holds the colours of the previous round.
        xMesh.xColours.assign(5 * uColourSize, 0x42);
        g.xMeshes = {xMesh};
        std::vector<uint8_t> x = {KIND_GEOMETRY};
        const std::vector<u8> xResource = Resource(g);
        x.insert(x.end(), xResource.begin(), xResource.end());
        xSeeds.push_back(x);
    }
    return xSeeds;
}
