// One model mesh of any bytes: a selector byte (bit 0: smooth skin, else
// rigid hierarchy; bits 1-2: the version), then the resource from its name
// hash on. A mesh that loads is drawn through the graphics layer's capture
// backend over a 45-bone pose, twice (blended and single-bone skinning), and
// the commands executed: the ring is never overrun, every weight run ends
// inside its vertex's pairs, every index and list stays inside its arrays.
#include "fuzz/driver/DoskFuzz.h"

#include "console/gx/Console_GX.h"
#include "console/gx/Console_GX_Capture.h"
#include "engine/animation/Orvan_Hierarchy_Skin.h"
#include "engine/animation/Orvan_Hierarchy_System.h"
#include "engine/core/Orvan_GetHashID.h"
#include "engine/files/Orvan_Chunk_Stream.h"
#include "engine/platform/Orvan_GX.h"
#include "engine/platform/Orvan_GX_HierarchyRenderer.h"
#include "engine/platform/Orvan_GX_SmoothSkinRenderer.h"
#include "engine/render/Orvan_Camera.h"
#include "engine/render/Orvan_Render.h"
#include "tools/MeshWriter.h"

#include <cmath>

namespace
{
namespace GX = Console::GX;

// A 45-bone skin in a bent pose, the draw statics pointing at it.
Orvan_Hierarchy_Skin& PosedSkin()
{
    // Built on the first call and kept for the life of the process, since every input shares it.
    // Between inputs just the number of smooth records changes. The caller has to point s_pxSkin
    // at it.
    static Orvan_Hierarchy_Skin* s_pxSkin = [] {
        Orvan_Hierarchy_Skin* pxSkin = new Orvan_Hierarchy_Skin;
        const u32 n = Orvan_Hierarchy_System::MAX_BONES;
        pxSkin->m_uNumBones = n;
        pxSkin->m_puParents = new u32[n];
        pxSkin->m_pxRestPositions = new Orvan_Vector_3[n];
        pxSkin->m_pxRestOrientations = new Orvan_Matrix_3x3[n];
        for (u32 i = 0; i < n; ++i)
        {
            // The bones form one chain: bone 0 is its own parent and bone 5 hangs from bone 4. A
            // parent's index is therefore never above its child's, and no index leaves the array.
            pxSkin->m_puParents[i] = i == 0 ? 0 : i - 1;
            // Each rest position lies 0.1 further down than the last, so bone 10 rests at y = -1.
            // With identity orientations, the rest pose is a straight vertical line.
            pxSkin->m_pxRestPositions[i] = Orvan_Vector_3(0.0f, -0.1f * static_cast<float>(i), 0.0f);
            pxSkin->m_pxRestOrientations[i] = Orvan_Matrix_3x3{1, 0, 0, 0, 1, 0, 0, 0, 1};
        }
        return pxSkin;
    }();
    return *s_pxSkin;
}

// Fills the shared bone arrays directly, without running an animation. It is called before each
// draw, so a draw starts from the same bones whatever the one before it did to them.
void Pose()
{
    for (u32 i = 0; i < Orvan_Hierarchy_System::MAX_BONES; ++i)
    {
        const float a = 0.05f * static_cast<float>(i);
        // A turn about the y axis that grows by 0.05 radians a bone: bone 0 gets the identity and
        // bone 20 gets 1 radian. No two neighbours share a matrix, so a wrong bone index changes
        // the skinned result.
        Orvan_Hierarchy_System::s_axBoneOri[i] =
            Orvan_Matrix_3x3{std::cos(a), 0, std::sin(a), 0, 1, 0, -std::sin(a), 0, std::cos(a)};
        Orvan_Hierarchy_System::s_axBonePos[i] = Orvan_Vector_3(0.01f * static_cast<float>(i), -0.1f * i, 3.0f);
    }
    // Marks the positions and matrices written above as being in world space already.
    Orvan_Hierarchy_System::s_bBonesInWorldspace = true;
}

// The graphics layer and camera are set up once per process, on the first input of acceptable
// size. The flag makes later calls return at once.
void Start()
{
    static bool s_bStarted = false;
    if (s_bStarted)
        return;
    s_bStarted = true;
    GX::Config xConfig;
    // The backend has to be chosen in the config before Init, and Init has to come before the
    // callback and the vertex formats that build on it.
    xConfig.eBackend = GX::BACKEND_CAPTURE;
    GX::Init(xConfig);
    GX::SetDrawSyncCallback(&Orvan_GX::DrawSyncCallback);
    Orvan_GX::InitVertexFormats();
    // The number of cameras is set first so that index 0 is in range when it is selected, and the
    // defaults then go to that camera.
    Orvan_Camera::SetNumberOfCameras(1);
    Orvan_Camera::SetCameraIndex(0);
    Orvan_Camera::SetToDefaults();
}

// A smooth skin of version 3 with no vertices whose display list indexes far
// past them: the normals' array was given a size below zero, and the draw
// read outside the ring of skinned vertices.
const char* const FINDING_SKIN_WITHOUT_VERTICES =
    "07002e2f9d00000000000000010000080000000000000000000000000000000000000000000000000000000000000000000000008000652d"
    "002d000037fc33008418003a000000fc33008f00003f00ffc9fc330084e8003a00ff9bfc330065d3002d00ff7cfc330037c6001800ff71fc"
    "330000c1000000ff7cfc33ffc9c600e800ff9bfc33ff9bd300d300ffc9fc33ff7ce800c6000000fc33ff71220000c1000037fc33ff7c1800"
    "c6000065fc33ff9b2d00d3000084fc33ffc93a00e800008ffc3300003f000000008ffbcd00003f0000000084fbcd00373a0018000065fbcd"
    "00652d002d000037fbcd008418003a000000fbcd008f00003f00ffc9fbcd0084e8003a00ff9bfbcd0065d3002d00ff7cfbcd0037c6001800"
    "ff71fbcd0000c1000000ff7cfbcdffc9c600e800ff9bfbcdff9bd300d300ffc9fbcdff7ce800c6000000fbcdff710000c1000037fbcdff7c"
    "1800c6000065fbcdff9b2d00d3000084fbcdffc93a00e800008ffbcd00003f0000000133fb6600003f000000011cfb6600763a00180000d9"
    "fb6600d92d002d000076fb66011c18003a000000fb66013300003f00ff8afb66011ce8003a00ff27fb6600d9d3002d00fee4fb660076c600"
    "1800fecdfb660000c1000000fee4fb66ff8ac600e800ff27fb66ff27d300d300ff8afb66fee4e800c6000000fb66fecd0000c1000076fb66"
    "fee41800c60000d9fb66ff272d00d300011cfb66ff8a3a00e8000133fb6600003f000000015cfa9a00003f0000000142fa9a00853a001800"
    "00f6fa9a00f62d002d000085fa9a014218003a000000fa9a015c00003f00ff7bfa9a0142e8003a00ff0afa9a00f6d3002d00febefa9a0085"
    "c6001800fea4fa9a0000c1000000febefa9aff7bc600e800ff0afa9aff0ad300d300ff7bfa9afebee800c6000000fa9afea40000c1000085"
    "fa9afebe1800c60000f6fa9aff0a2d00d3000142fa9aff7b3a00e800015cfa9a00003f000000010af9cd00003f00000000f6f9cd00663a00"
    "180000bcf9cd00bc2d002d000066f9cd00f618003a000000f9cd010a00003f00ff9af9cd00f6e8003a00ff44f9cd00bcd3002d00ff0af9cd"
    "0066c6001800fef6f9cd0000c1000000ff0af9cdff9ac600e800ff44f9cdff44d300d300ff9af9cdff0ae800c6000000f9cdfef60000c100"
    "0066f9cdff0a1800c60000bcf9cdff442d00d30000f6f9cdff9a3a00e800010af9cd00003f0000000000f94800003f0000000000f9480000"
    "3a0018000000f94800002d002d000000f948000018003a000000f948000000003f000000f9480000e8003a000000f9480000d3002d000000"
    "f9480000c60018000000f9480000c10000000000f9480000c600e8000000f9480000d300d3000000f9480000e800c6000000f94800000000"
    "c1000000f94800001800c6000000f94800002d00d3000000f94800003a00e8000000f94800003f00000000000000004000000080000000c0"
    "000001000000014000000180000001c0000002000000024000000280000002c0000003000000034000000380000003c00000040000000000"
    "000c0040000c0080000c00c0000c0100000c0140000c0180000c01c0000c0200000c0240000c0280000c02c0000c0300000c0340000c0380"
    "000c03c0000c0400000c0000007a0040007a0080007a00c0007a0100007a0140007a01800000000164000000bb000000ff00000001000000"
    "0000000166000000000000000000003f0000000000000000003a0018000000000000002d002d0000000000000018003a0000004e31305f5f"
    "637878616269760000e8003a00000000000000d3002d0000000000060000004d0000000d000000020000003600000004000000000000001b"
    "00000002000000000000001b000000020000006f0000de00004d0000bc00002b00009a0000090008780000e70000560000c50000340000a3"
    "0000120000810000f000005f0000ce00003d0000ac00001b990004000000f600ff00f6f6f6f6f6f6f6f6f6f6f6f6f6f6f6f6f6f6f6f6f6f6"
    "f6f6f6f6f6f6f6f6f6f6f6f6f6f6f6f6f6f6f6f6f6f6f6f6f6f6f6f6f6f6f6f6f6f6f6f6f6f6f6f6f6f6f6f6f6f6f6f6f6f6f6f6f6f6f6f6"
    "f6f6f6f6f6f6f6f6f6f6f6f6f6f6f6f6f6f6f6f6f6c00000c6001800000000000000c1000000000000000000c600e800000000000000d300"
    "d300000000000000e800c6000000000000000000c1000000000000001800c6000000000000002d00d3000000000000003a00e80000000000"
    "00003f0000000100ffec00003f00000000edffec00623a00180000b5ffec00b52d002d000062ffec00ed18003a000000ffec010000003f00"
    "ff9effec00ede8003a00ff4bffec00b5d3002d00ff13ffec0062c6001800ff00ffec0000c1000000ff13ffecff9ec600e800ff4bffecff4b"
    "d300d300ff9effecff13e800c6000000ffecff000000c1000062ffecff131800c60000b5ffecff4b2d00d30000edffecff9e3a00e8000100"
    "ffec00003f00000001aeff3300003f00a70000018dff3300a53a0018000130ff3301302d002d0000a5ff33018d18003a000000ff3301ae00"
    "003f00ff5bff33018de8003a00fed0ff330130d3002d00fe73ff3300a5c6001800fe52ff330000c1000000fe73ff33ff5bc600e800fed0ff"
    "33fed0d300d300ff5bff33fe73e800c6000000ff33fe520000c10000a5ff33fe731800c6000130ff33fed02d00d300018dff33ff5b3a00e8"
    "0001aeff3300003f00000001cdfe0000003f00000001aafe0000b03a0018000146fe0001462d002d0000b0fe0001aa18003a000000fe0001"
    "cd00003f00ff50fe0001aae8003a00febafe000146d3002d00fe56fe0000b0c6001800fe33fe000000c1000000fe56fe00ff50c600e800fe"
    "bafe00febad300d300ff50fe00fe56e800c6000000fe00fe330000c10000b0fe00fe561800c6000146fe00feba2d00d30001aafe00ff503a"
    "00e80001cdfe0000003f0000000148fccd00003f000000012ffccd007d3a00180000e8fccd00e82d002d00007dfccd012f18003a000000fc"
    "cd014800003f00ff83fccd012fe8003a00ff18fccd00e8d3002d00fed1fccd007dc6001800feb8fccd0000c1000000fed1fccdff83c600e8"
    "00ff18fccdff18d300d300ff83fccdfed1e800c6000000fccdfeb80000c100007dfccdfed11800c60000e8fccdff182d00d300012ffccdff"
    "833a00e8000148fccd00003f000000008ffc3300009bfbcd0065d3002d00ff7cfbcd0037c6001800ff71fbcd0000c1002800280017001700"
    "17002900290029001800180018002a002a002a001900190019002b002b002b001a001a001a002c002d002c001b001b001b002d002d002d00"
    "1c001c001c002e002e002e001d001d001d002f002f002f001e001e001e003000300030001f001f001f003100310031002000200020003200"
    "3200320021002100210021002100210033003300330033003300330022002200220034003400340023002300230035003500350024002400"
    "24003600360036002500250025003700370037002600260026003800380038002700270027003900390039002800280028003a003a003a00"
    "2900290029003b003b003b002a002a002a003c003c003c002b002b002b003d003d003d002c002c002c003e003e003e002d002d002d003f00"
    "3f003f002e002e002e004000400040002f002f002f0041004100410030003000300042004200420031003100310043004300430032003200"
    "3200320032003200440044004400440044004400330033003300450045004500340034003400460046004600350035003500470047004700"
    "360036003600480048004800370037f6f6f6f6f6f6f6f6f6f6f6f6f6f6f60037004900490049003800380038004a004a004a003900390039"
    "004b004b004b003a003a003a004c004c004c0000000000000000000000000000000000000000000000000000000000000000000000000000"
    "3b003b003b004d004d004d003c003c003c004e004e004e8d3d07002e2f9d00000000000000010000088000000164000000bb000000ff0000"
    "00010000000000000166000000000000000000003f0000000000000000003a0018000000000000002d002d0000000000000018003a000000"
    "0000000000003f00000000000000e8003a00000000000000d3002d00000000000000c6001800000000000000c1000000000000000000c600"
    "e800000000000000d300d300000000000000e800c6000000000000000000c1000000000000001800c6000000000000002d00d30000000000"
    "00003a00e8000000000000003f0000000100ffec00003f00000000edffec00623a00180000b5ffec00b52d002d000062ffec00ed1800003d"
    "003d004f004f004f003e003e00c5ffafff500050003f003f003f005100510051004000400040005200520052004100410041005300530053"
    "0042004200423100f6f6f6f6f6f6f6f6f6f6f6f6f6ff54f1fb79a9de00000100010001000200540054005400430043004300430043004300"
    "55000200";
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Five bytes are the selector and the four of the name hash, so data[0] to data[4] can be read
    // without further checks. Inputs above 1,048,576 bytes are skipped, which bounds the time and
    // memory one run can take.
    if (size < 5 || size > (1u << 20))
        return 0;
    Start();
    // Each input is drawn as a frame of its own.
    Orvan_Render::ResetFrameStatistics();
    // A selector of 0x07 gives 7 & 1 = 1, smooth, and (7 >> 1) & 3 = 3, version 3. A selector of
    // 0x04 gives a rigid mesh of version 2. The upper five bits are ignored.
    const bool bSmooth = data[0] & 1;
    const u32 uVersion = (data[0] >> 1) & 3;
    // Starts after the selector but includes the name hash, since the loaders take the resource
    // from there.
    Orvan_Chunk_Memory_Stream xBody(static_cast<const void*>(data + 1), static_cast<u32>(size - 1));
    // Reads the hash separately, big-endian, without moving the stream. The draws below look the
    // mesh up by it, so it must match what the loader reads from the same four bytes: 12 34 56 78
    // gives 0x12345678. The casts come before the shifts so that a high first byte is not shifted
    // into an int's sign bit.
    const u32 uHash = static_cast<u32>(data[1]) << 24 | static_cast<u32>(data[2]) << 16 |
                      static_cast<u32>(data[3]) << 8 | data[4];
    Orvan_Hierarchy_Skin& rxSkin = PosedSkin();
    // The skin is shared, so this has to be set both ways for each input, or a rigid mesh would
    // inherit the count of the smooth one before it.
    rxSkin.m_uNumSmoothRecords = bSmooth ? 1 : 0;
    // Set before loading as well as drawing, so that the loaders and renderers find a skin in
    // place.
    Orvan_Hierarchy_System::s_pxSkin = &rxSkin;
    const Orvan_Matrix_3x3 I{1, 0, 0, 0, 1, 0, 0, 0, 1};
    // Places the model three units along z with no rotation. The rigid draw uses this place; the
    // smooth draws set their own.
    Orvan_Hierarchy_System::SetCurrentPlace(Orvan_Vector_3(0, 0, 3), I);
    // A smooth mesh that fails to load is not tried as a rigid one: the second branch tests the
    // kind again, so a refused input goes straight to the clean-up.
    if (bSmooth && Orvan_GX_SmoothSkinRenderer::AddSmoothSkin(xBody, static_cast<u32>(size - 1), uVersion, 0))
    {
        // The distance is all that differs between the two draws, so it is what leads the renderer
        // to each of the two kinds of skinning: near at 3 units, far at 30.
        for (float fDistance : {3.0f, 30.0f})
        {
            Pose();
            Orvan_Hierarchy_System::SetCurrentPlace(Orvan_Vector_3(0, 0, fDistance), I);
            Orvan_GX_SmoothSkinRenderer::RenderSmoothSkin(uHash, 1, -1);
        }
    }
    else if (!bSmooth && Orvan_GX_HierarchyRenderer::AddHierarchy(xBody, static_cast<u32>(size - 1),
                                                                  static_cast<int>(uVersion)))
    {
        Pose();
        Orvan_GX_HierarchyRenderer::RenderHierarchy(uHash, 1);
    }
    // Finishes the queued drawing while the mesh is still loaded. It must stay ahead of the two
    // Reset calls, since draws may refer to vertex and index data that the renderers hold. It also
    // runs when nothing loaded.
    GX::DrawDone();
    // The capture keeps every draw until cleared.
    GX::Capture::Clear();
    // Both renderers are reset whatever kind was loaded. A mesh left behind could otherwise be
    // found by a later input with the same hash, and the outcome would then depend on the order of
    // inputs.
    Orvan_GX_SmoothSkinRenderer::Reset();
    Orvan_GX_HierarchyRenderer::Reset();
    Orvan_Hierarchy_System::s_pxSkin = nullptr;
    return 0;
}

std::vector<std::vector<uint8_t>> DoskFuzzSeeds()
{
    using namespace MeshWriter;
    std::vector<std::vector<uint8_t>> xSeeds;
    // Builds the selector that LLVMFuzzerTestOneInput takes apart, and puts it before the
    // resource. The shift binds tighter than the or, so smooth version 2 becomes 1 | 4 = 5 and
    // rigid version 2 becomes 4. Versions must stay within 0 to 3 to survive the two-bit mask.
    auto Seed = [&](bool bSmooth, u32 uVersion, const std::vector<u8>& xResource) {
        std::vector<uint8_t> x{static_cast<uint8_t>((bSmooth ? 1 : 0) | uVersion << 1)};
        x.insert(x.end(), xResource.begin(), xResource.end());
        xSeeds.push_back(x);
    };
    // Runs through all four values the version bits can hold, for smooth skins here and for rigid
    // meshes below.
    for (u32 v = 0; v <= 3; ++v)
    {
        SmoothSkin s = DemoBlob(Orvan_GetHashID("blob"));
        s.uVersion = v;
        // The first number is the size of the whole index list and the second is 0, so the batches
        // together ask for exactly the indices there are.
        s.xBatches = {static_cast<u32>(s.xIndices.size()), 0};
        if (v == 2)
        {
            // The colour array must hold the stride times the number of vertices: with 4 bytes
            // each, 100 vertices need 400. The other versions are left without these colours.
            s.uColourStride = 4;
            s.xColours.assign(s.xVertices.size() * 4, 0x80);
        }
        Seed(true, v, SmoothSkinResource(s));
    }
    for (u32 v = 0; v <= 3; ++v)
    {
        RigidMesh m;
        m.uVersion = v;
        m.uNameHash = 77;
        // 13 is 5 with the bit of value 8 added. That bit selects the branch below, so version 3
        // gets strips with their own lists and the others get a shared index array.
        m.uFlags = v == 3 ? 13 : 5;
        // Room for four vertices. The stride is worked out from the flags, so they must be set
        // before this line.
        m.xVertices.assign(4 * RigidStride(m.uFlags), 0);
        // Writes every third byte and leaves the rest zero, so the vertices differ. The product
        // wraps at 256: i = 3 gives 111, i = 6 gives 222 and i = 9 gives 333 - 256 = 77.
        for (size_t i = 0; i < m.xVertices.size(); i += 3)
            m.xVertices[i] = static_cast<u8>(i * 37);
        if (m.uFlags & 8)
        {
            RigidStrip s;
            // After the first byte comes 4 as a big-endian 16-bit number, then the indices 0, 1, 2
            // and 3, three times each, also 16-bit: 3 + 4 * 3 * 2 = 27 bytes. The highest index is
            // 3, the last of the four vertices.
            s.xList = {0x99, 0, 4, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 1, 0, 2, 0, 2, 0, 2, 0, 3, 0, 3, 0, 3};
            // A strip of four vertices makes 4 - 2 = 2 triangles.
            s.uTriangles = 2;
            // The same strip goes in twice, so the reader has to step from one list to the next.
            m.xStrips = {s, s};
        }
        else
        {
            // Eight indices over the same four vertices, forwards and then backwards. The largest
            // number given to a strip below is 8, the length of this list.
            m.xIndices = {0, 1, 2, 3, 3, 2, 1, 0};
            m.xStrips = {{0, 4}, {0, 4}, {0, 8}};
        }
        Seed(false, v, RigidMeshResource(m));
    }
    // Added directly and not through Seed, because a stored finding is a whole input and already
    // begins with its selector.
    xSeeds.push_back(DoskFuzzFinding(FINDING_SKIN_WITHOUT_VERTICES));
    return xSeeds;
}
