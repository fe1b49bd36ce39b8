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
#include "tools/MeshWriter.h"

#include <cmath>

namespace
{
namespace GX = Console::GX;

// A 45-bone skin in a bent pose, the draw statics pointing at it.
Orvan_Hierarchy_Skin& PosedSkin()
{
    static Orvan_Hierarchy_Skin* s_pxSkin = [] {
        Orvan_Hierarchy_Skin* pxSkin = new Orvan_Hierarchy_Skin;
        const u32 n = Orvan_Hierarchy_System::MAX_BONES;
        pxSkin->m_uNumBones = n;
        pxSkin->m_puParents = new u32[n];
        pxSkin->m_pxRestPositions = new Orvan_Vector_3[n];
        pxSkin->m_pxRestOrientations = new Orvan_Matrix_3x3[n];
        for (u32 i = 0; i < n; ++i)
        {
            pxSkin->m_puParents[i] = i == 0 ? 0 : i - 1;
            pxSkin->m_pxRestPositions[i] = Orvan_Vector_3(0.0f, -0.1f * static_cast<float>(i), 0.0f);
            pxSkin->m_pxRestOrientations[i] = Orvan_Matrix_3x3{1, 0, 0, 0, 1, 0, 0, 0, 1};
        }
        return pxSkin;
    }();
    return *s_pxSkin;
}

void Pose()
{
    for (u32 i = 0; i < Orvan_Hierarchy_System::MAX_BONES; ++i)
    {
        const float a = 0.05f * static_cast<float>(i);
        Orvan_Hierarchy_System::s_axBoneOri[i] =
            Orvan_Matrix_3x3{std::cos(a), 0, std::sin(a), 0, 1, 0, -std::sin(a), 0, std::cos(a)};
        Orvan_Hierarchy_System::s_axBonePos[i] = Orvan_Vector_3(0.01f * static_cast<float>(i), -0.1f * i, 3.0f);
    }
    Orvan_Hierarchy_System::s_bBonesInWorldspace = true;
}

void Start()
{
    static bool s_bStarted = false;
    if (s_bStarted)
        return;
    s_bStarted = true;
    GX::Config xConfig;
    xConfig.eBackend = GX::BACKEND_CAPTURE;
    GX::Init(xConfig);
    GX::SetDrawSyncCallback(&Orvan_GX::DrawSyncCallback);
    Orvan_GX::InitVertexFormats();
    Orvan_Camera::SetNumberOfCameras(1);
    Orvan_Camera::SetCameraIndex(0);
    Orvan_Camera::SetToDefaults();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 5 || size > (1u << 20))
        return 0;
    Start();
    const bool bSmooth = data[0] & 1;
    const u32 uVersion = (data[0] >> 1) & 3;
    Orvan_Chunk_Memory_Stream xBody(static_cast<const void*>(data + 1), static_cast<u32>(size - 1));
    const u32 uHash = static_cast<u32>(data[1]) << 24 | static_cast<u32>(data[2]) << 16 |
                      static_cast<u32>(data[3]) << 8 | data[4];
    Orvan_Hierarchy_Skin& rxSkin = PosedSkin();
    rxSkin.m_uNumSmoothRecords = bSmooth ? 1 : 0;
    Orvan_Hierarchy_System::s_pxSkin = &rxSkin;
    const Orvan_Matrix_3x3 I{1, 0, 0, 0, 1, 0, 0, 0, 1};
    Orvan_Hierarchy_System::SetCurrentPlace(Orvan_Vector_3(0, 0, 3), I);
    if (bSmooth && Orvan_GX_SmoothSkinRenderer::AddSmoothSkin(xBody, static_cast<u32>(size - 1), uVersion, 0))
    {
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
    GX::DrawDone();
    // The capture keeps every draw until cleared.
    GX::Capture::Clear();
    Orvan_GX_SmoothSkinRenderer::Reset();
    Orvan_GX_HierarchyRenderer::Reset();
    Orvan_Hierarchy_System::s_pxSkin = nullptr;
    return 0;
}

std::vector<std::vector<uint8_t>> DoskFuzzSeeds()
{
    using namespace MeshWriter;
    std::vector<std::vector<uint8_t>> xSeeds;
    auto Seed = [&](bool bSmooth, u32 uVersion, const std::vector<u8>& xResource) {
        std::vector<uint8_t> x{static_cast<uint8_t>((bSmooth ? 1 : 0) | uVersion << 1)};
        x.insert(x.end(), xResource.begin(), xResource.end());
        xSeeds.push_back(x);
    };
    for (u32 v = 0; v <= 3; ++v)
    {
        SmoothSkin s = DemoBlob(Orvan_GetHashID("blob"));
        s.uVersion = v;
        s.xBatches = {static_cast<u32>(s.xIndices.size()), 0};
        if (v == 2)
        {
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
        m.uFlags = v == 3 ? 13 : 5;
        m.xVertices.assign(4 * RigidStride(m.uFlags), 0);
        for (size_t i = 0; i < m.xVertices.size(); i += 3)
            m.xVertices[i] = static_cast<u8>(i * 37);
        if (m.uFlags & 8)
        {
            RigidStrip s;
            s.xList = {0x99, 0, 4, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 1, 0, 2, 0, 2, 0, 2, 0, 3, 0, 3, 0, 3};
            s.uTriangles = 2;
            m.xStrips = {s, s};
        }
        else
        {
            m.xIndices = {0, 1, 2, 3, 3, 2, 1, 0};
            m.xStrips = {{0, 4}, {0, 4}, {0, 8}};
        }
        Seed(false, v, RigidMeshResource(m));
    }
    return xSeeds;
}
