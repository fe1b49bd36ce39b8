/*
 * Skins meshes on the CPU and draws the result through display lists. Loading checks counts, bones
 * and indices once, so the skinning loop can run without bounds checks, and builds a display list
 * for versions up to 2. To draw, Render turns the pose into bone matrices in g_xBones, writes
 * transformed vertices into a ring shared with the GPU, binds the arrays and calls the list for
 * each chosen camera. The ring has a CPU and a GPU slot index; allocation waits while unread
 * vertices would be overwritten.
 */
#include "engine/platform/Orvan_GX_SmoothSkinRenderer.h"

#include "console/gx/Console_GX.h"
#include "engine/animation/Orvan_Hierarchy_Skin.h"
#include "engine/animation/Orvan_Hierarchy_System.h"
#include "engine/core/Orvan_Bounding_Box.h"
#include "engine/core/Orvan_CommandConsole.h"
#include "engine/core/Orvan_Endian.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/files/Orvan_Chunk_Bounded_Stream.h"
#include "engine/files/Orvan_Chunk_File_Stream.h"
#include "engine/platform/Orvan_GX.h"
#include "engine/platform/Orvan_GX_MeshStore.h"
#include "engine/render/Orvan_Camera.h"
#include "engine/render/Orvan_Material_System.h"
#include "engine/render/Orvan_Render.h"

#include <bit>
#include <cstring>
#include <new>
#include <thread>
#include <vector>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

namespace GX = Console::GX;

// World matrices of the mesh being drawn, with the translation in column 3. CalculateBoneOffsets
// refills them on each Render, so they mean nothing between meshes.
float g_xBones[45][3][4];

Orvan_TemplateHashTree<Orvan_GX_SmoothSkin> Orvan_GX_SmoothSkinRenderer::s_xHashTree;

Orvan_GX_SmoothSkin_Output_Vertex Orvan_GX_SmoothSkin_RenderBuffer::s_axRenderVertices[RING_VERTICES];
// The first vertex of each slot. A slot's start is written when the slot before it is allocated,
// and set to 0 if its mesh has to wrap.
u32 Orvan_GX_SmoothSkin_RenderBuffer::s_auRenderVertexPtr[RING_SLOTS];
// The CPU index names the slot being filled and the GPU index the oldest one not yet consumed.
// Equal values mean that nothing is waiting to be read.
std::atomic<u32> Orvan_GX_SmoothSkin_RenderBuffer::s_pxRenderVertexCPUIndex{0};
std::atomic<u32> Orvan_GX_SmoothSkin_RenderBuffer::s_pxRenderVertexGPUIndex{0};
u32 Orvan_GX_SmoothSkin_RenderBuffer::s_uWaits = 0;

namespace
{
// Slightly above 1/255, so that weights summing to 255 give at least 1.
const float WEIGHT_SCALE = std::bit_cast<float>(0x3B808083u);

// The flush matters as much as the yield: the commands that let the GPU index move may still be
// buffered, and waiting without sending them might never end.
void FlushAndYield()
{
    GX::Flush();
    std::this_thread::yield();
}

bool Refuse(const char* pszWhy)
{
    Orvan_CommandConsole::Printf("Smooth skin: %s", pszWhy);
    return false;
}

// Null stands both for a count of 0 and for a failed allocation, so callers test the count along
// with the pointer. The elements start as zero.
template <typename T> T* NewArray(u64 uCount)
{
    return uCount == 0 ? nullptr : new (std::nothrow) T[static_cast<size_t>(uCount)]();
}

} // namespace

void (*Orvan_GX_SmoothSkin_RenderBuffer::s_pfnWait)() = FlushAndYield;

// ---------------------------------------------------------------------------
// Loading

Orvan_GX_SmoothSkin::~Orvan_GX_SmoothSkin() { Free(); }

void Orvan_GX_SmoothSkin::Free()
{
    delete[] m_pxVertices;
    delete[] m_pucTexCoords;
    delete[] m_pucWeights;
    delete[] m_puIndices;
    delete[] m_puBatches;
    delete[] m_pucColours;
    m_pxVertices = nullptr;
    m_pucTexCoords = m_pucWeights = m_pucColours = nullptr;
    m_puIndices = nullptr;
    m_puBatches = nullptr;
    m_xDisplayList.Release();
    m_uIndexCount = m_uNumVertices = m_uNumWeights = m_uNumBatches = m_uColourStride = 0;
}

// The header grows with the version: 1 adds the batch count, 2 the colour stride, and 3 a normals
// flag and the size of a ready display list. The order of the reads below is the order of the data
// in the stream.
bool Orvan_GX_SmoothSkin::LoadFromChunk(Orvan_Chunk_Stream& rxStream, u32 uLimit, unsigned int v, unsigned int)
{
    Orvan_Chunk_Bounded_Stream xBody(rxStream, uLimit);
    const u32 uMaterial = Orvan_GX_ReadMeshWord(xBody);
    u32 uListSize = 0;
    if (v >= 3)
    {
        m_bIncludeNormals = Orvan_GX_ReadMeshWord(xBody) == 1;
        uListSize = Orvan_GX_ReadMeshWord(xBody);
        // Stored as two less than the number of indices, so a stored 10 means 12. If the addition
        // wraps it gives 0 or 1, which the check for fewer than 2 refuses.
        m_uIndexCount = Orvan_GX_ReadMeshWord(xBody) + 2;
    }
    else
    {
        m_bIncludeNormals = true;
        m_uIndexCount = Orvan_GX_ReadMeshWord(xBody);
    }
    const u32 V = Orvan_GX_ReadMeshWord(xBody);
    const u32 W = Orvan_GX_ReadMeshWord(xBody);
    const u32 B = v >= 1 ? Orvan_GX_ReadMeshWord(xBody) : 1;
    const u32 S = v >= 2 ? Orvan_GX_ReadMeshWord(xBody) : 0;
    if (xBody.HasFailed())
        return Refuse("the header is cut");
    const bool bFileList = v >= 3 && uListSize != 0;
    // Everything the counts name must be there before anything is made.
    const u64 uBytes = static_cast<u64>(V) * S + (v >= 1 ? static_cast<u64>(B) * 8 : 0) +
                       static_cast<u64>(V) * (m_bIncludeNormals ? 10 : 6) + static_cast<u64>(V) * 4 +
                       static_cast<u64>(W) * 2 + (bFileList ? uListSize : static_cast<u64>(m_uIndexCount) * 2);
    // For example, version 2 with 100 vertices, colour stride 4, one batch, 150 weight pairs and
    // 200 indices needs 400 + 8 + 1000 + 400 + 300 + 400 = 2508 bytes.
    if (uBytes > xBody.Left())
        return Refuse("the counts do not fit the resource");
    // The index count must fit the 16-bit count of a strip command, and the colour stride the 8
    // bits that SetupArrays passes on.
    if (V > MAX_VERTICES || m_uIndexCount < 2 || m_uIndexCount > 0xFFFF || S > 255)
        return Refuse("more vertices or indices than the ring takes");
    m_iMaterial = Orvan_Material_System::ConvertIndex(static_cast<int>(uMaterial));
    m_uNumVertices = V;
    m_uNumWeights = W;
    m_uNumBatches = B;
    m_uColourStride = S;
    if (S != 0)
    {
        m_pucColours = NewArray<u8>(static_cast<u64>(V) * S);
        xBody.Read(V * S, m_pucColours);
    }
    if (!bFileList)
        m_puIndices = NewArray<u16>(m_uIndexCount);
    m_pxVertices = NewArray<Orvan_GX_SmoothSkin_Vertex>(V);
    m_pucTexCoords = NewArray<u8>(static_cast<u64>(V) * 4);
    m_pucWeights = NewArray<u8>(static_cast<u64>(W) * 2);
    m_puBatches = NewArray<u32>(static_cast<u64>(B) * 2);
    if ((S != 0 && !m_pucColours) || (!bFileList && !m_puIndices) || (V && (!m_pxVertices || !m_pucTexCoords)) ||
        (W && !m_pucWeights) || (B && !m_puBatches))
        return Refuse("out of memory");
    // Version 0 has no batch table, so a single batch covering all the indices is made up.
    if (v == 0)
    {
        m_puBatches[0] = m_uIndexCount;
        m_puBatches[1] = 0;
    }
    else
    {
        for (u32 i = 0; i < 2 * B; ++i)
            m_puBatches[i] = Orvan_GX_ReadMeshWord(xBody);
    }
    for (u32 i = 0; i < V; ++i)
    {
        // Ten bytes hold three big-endian 16-bit positions, three signed normal bytes and one
        // spare. Without normals only 6 are read, and the zeroed rest gives a zero normal.
        u8 a[10] = {};
        xBody.Read(m_bIncludeNormals ? 10 : 6, a);
        Orvan_GX_SmoothSkin_Vertex& x = m_pxVertices[i];
        for (int k = 0; k < 3; ++k)
            x.aiPosition[k] = Orvan_BE_ReadI16(a + 2 * k);
        for (int k = 0; k < 3; ++k)
            x.aiNormal[k] = static_cast<i8>(a[6 + k]);
        x.uSpare = a[9];
    }
    // Texture coordinates and colours stay big-endian as stored; SetupArrays declares that order
    // when it binds them.
    xBody.Read(V * 4, m_pucTexCoords);
    xBody.Read(W * 2, m_pucWeights);
    if (bFileList)
    {
        m_xDisplayList.Initialise(uListSize, false);
        if (m_xDisplayList.m_pucData == nullptr)
            return Refuse("out of memory");
        xBody.Read(uListSize, m_xDisplayList.m_pucData);
    }
    else
    {
        for (u32 i = 0; i < m_uIndexCount; ++i)
        {
            u16 u = 0;
            xBody >> u;
            m_puIndices[i] = u;
        }
    }
    if (xBody.HasFailed())
        return Refuse("the data is cut");
    // Version 0 bone bytes are divided by 3, so 12 becomes bone 4. This has to come before the
    // bones are checked below.
    if (v == 0)
    {
        for (u32 i = 0; i < W; ++i)
            m_pucWeights[2 * i] = static_cast<u8>(m_pucWeights[2 * i] / 3);
    }
    // Each vertex's run of weights must end inside the weights, and name
    // bones the skinning tables hold.
    u32 uPair = 0;
    // The highest bone named by a weight, kept so that Render can refuse a skin with too few
    // bones.
    m_uHighestBone = 0;
    for (u32 i = 0; i < V; ++i)
    {
        // A vertex owns at least one pair of bone and weight, and its run ends when the low byte
        // of the sum reaches 255: weights 200 and 55 end after the second pair.
        // CalculateAndConvertVertexPositions ends its runs by the same test, so the two must
        // change together.
        u32 uSum = 0;
        do
        {
            if (uPair >= W)
                return Refuse("a vertex's weights run past the weights");
            const u32 uBone = m_pucWeights[2 * uPair];
            if (uBone >= Orvan_Hierarchy_System::MAX_BONES)
                return Refuse("a weight names a bone beyond 45");
            m_uHighestBone = uBone > m_uHighestBone ? uBone : m_uHighestBone;
            uSum += m_pucWeights[2 * uPair + 1];
            ++uPair;
        } while ((uSum & 0xFF) != 0xFF);
    }
    if (m_puIndices)
    {
        for (u32 i = 0; i < m_uIndexCount; ++i)
        {
            if (m_puIndices[i] >= V)
                return Refuse("an index names no vertex");
        }
    }
    // Comes after the index check, since the indices are copied into the list as they are.
    if (v <= 2 && !BuildDisplayList())
        return Refuse("out of memory");
    return true;
}

// Each index is written three times, or four with colours, to match the attributes
// SetupVertexDescriptor switches on. Normals are always counted, which holds because versions up
// to 2 always have them.
bool Orvan_GX_SmoothSkin::BuildDisplayList()
{
    // One strip in vertex format 4: the command, the count, then per vertex
    // the index once per attribute, big-endian as every list is read.
    const u32 uPerIndex = m_uColourStride != 0 ? 8 : 6;
    // Three bytes go to the command and its count: 10 indices without colours take 63 bytes.
    const u32 n = m_uIndexCount * uPerIndex + 3;
    m_xDisplayList.Initialise(n, true);
    if (m_xDisplayList.m_pucData == nullptr)
        return false;
    u8* p = m_xDisplayList.m_pucData;
    // Zero is the GX command that does nothing, so bytes left over after the strip are harmless to
    // the GPU.
    std::memset(p, 0, m_xDisplayList.m_uSize);
    *p++ = GX::PRIM_TRIANGLESTRIP | 4;
    Orvan_BE_WriteU16(p, static_cast<u16>(m_uIndexCount));
    p += 2;
    for (u32 i = 0; i < m_uIndexCount; ++i)
    {
        for (u32 k = 0; k < uPerIndex / 2; ++k, p += 2)
            Orvan_BE_WriteU16(p, m_puIndices[i]);
    }
    return true;
}

// ---------------------------------------------------------------------------
// The store

int Orvan_GX_SmoothSkinRenderer::AddSmoothSkin(int iFile, unsigned int uVersion, unsigned int uFlags, u32 uDataSize)
{
    Orvan_Chunk_File_Stream xFile(iFile);
    return AddSmoothSkin(xFile, uDataSize, uVersion, uFlags);
}

int Orvan_GX_SmoothSkinRenderer::AddSmoothSkin(Orvan_Chunk_Stream& rxStream, u32 uLimit, unsigned int uVersion,
                                               unsigned int uFlags)
{
    // The loader sees only what is left after the name hash, which Orvan_GX_AddMesh has already
    // read.
    auto fnLoad = [&](Orvan_GX_SmoothSkin& rxMesh, Orvan_Chunk_Bounded_Stream& rxBody) {
        return rxMesh.LoadFromChunk(rxBody, rxBody.Left(), uVersion, uFlags);
    };
    return Orvan_GX_AddMesh(s_xHashTree, rxStream, uLimit, fnLoad);
}

Orvan_GX_SmoothSkin* Orvan_GX_SmoothSkinRenderer::GetSkin(unsigned int uHash)
{
    return s_xHashTree.GetDataByHash(uHash, true);
}

int Orvan_GX_SmoothSkinRenderer::GetMaterialIndex(unsigned int uHash)
{
    const Orvan_GX_SmoothSkin* pxMesh = GetSkin(uHash);
    return pxMesh ? pxMesh->GetMaterialID() : -1;
}

// An iTexture of -1 keeps the material's own texture; another value replaces it for this draw. An
// unknown hash draws nothing.
void Orvan_GX_SmoothSkinRenderer::RenderSmoothSkin(unsigned int uHash, unsigned int uCameraMask, int iTexture)
{
    const Orvan_GX_SmoothSkin* pxMesh = GetSkin(uHash);
    if (pxMesh == nullptr)
        return;
    pxMesh->BeginRender(iTexture);
    pxMesh->Render(uCameraMask);
}

void Orvan_GX_SmoothSkinRenderer::Reset() { s_xHashTree.Reset(); }

// ---------------------------------------------------------------------------
// Drawing

void Orvan_GX_SmoothSkin::BeginRender(int iTexture) const
{
    Orvan_GX::Set3DProjection(true, false);
    const Orvan_Hierarchy_Skin* pxSkin = Orvan_Hierarchy_System::s_pxSkin;
    Orvan_Bounding_Box xLightBox;
    xLightBox.Reset();
    // Lights are chosen for a single point: the entity's position plus the middle of the skin's
    // box, added without rotation. A box from 0 to 2 in y lifts the point by 1.
    Orvan_Vector_3 xCentre = *Orvan_Hierarchy_System::s_pxPos;
    if (pxSkin != nullptr)
    {
        const Orvan_Bounding_Box& b = pxSkin->m_xBoundingBox;
        xCentre += Orvan_Vector_3(0.5f * (b.fMinX + b.fMaxX), 0.5f * (b.fMinY + b.fMaxY), 0.5f * (b.fMinZ + b.fMaxZ));
    }
    xLightBox.Set(xCentre);
    Orvan_GX::SetUpEntityLights(xLightBox, nullptr, nullptr);

    Orvan_Render_States& rxStates = Orvan_Render::CurrentStates;
    rxStates.RequestZBufferEnabled(true);
    rxStates.RequestZBufferWriteEnabled(true);
    rxStates.RequestZBufferCompareMode(ORVAN_ZBUFFERCMP_LESSEQUAL);
    rxStates.RequestTranslucencyMode(ORVAN_TRANSLUCENCY_NONE);
    rxStates.RequestCullMode(ORVAN_CULLMODE_FRONT);
    rxStates.RequestAlphaTest(false, 10);

    const int t = iTexture == -1 ? Orvan_Material_System::GetTextureID(m_iMaterial, 0) : iTexture;
    if (t == -2)
        rxStates.m_aiTextureIndex[0] = -2;
    else
        rxStates.SetTextureIndex(0, t);

    GX::SetNumChans(1);
    GX::SetNumTexGens(1);
    GX::SetNumTevStages(1);
    GX::SetTevSwapMode(0, 0, 0);
    GX::SetTevOrder(0, 0, 0, GX::CH_COLOR0A0);
    GX::SetTexCoordGen2(0, GX::TG_MTX2x4, GX::TG_TEX0, GX::IDENTITY, false, GX::PTIDENTITY);
    // The stage works out d + (1 - c) * a + c * b, so these inputs give texture times lit colour.
    // The alpha inputs below are all zero, so the alpha result is 0.
    GX::SetTevColorIn(0, GX::CC_ZERO, GX::CC_TEXC, GX::CC_RASC, GX::CC_ZERO);
    GX::SetTevColorOp(0, GX::TEV_ADD, GX::TB_ZERO, GX::CS_SCALE_1, true, GX::TEVPREV);
    GX::SetTevAlphaIn(0, GX::CA_ZERO, GX::CA_ZERO, GX::CA_ZERO, GX::CA_ZERO);
    GX::SetTevAlphaOp(0, GX::TEV_ADD, GX::TB_ZERO, GX::CS_SCALE_1, true, GX::TEVPREV);
}

// Builds for each bone the matrix that carries a vertex from the rest pose into the world. The
// results also go into s_axBoneOri and s_axBonePos, so those hold skinning transforms after this
// call.
void Orvan_GX_SmoothSkin::CalculateBoneOffsets() const
{
    const Orvan_Hierarchy_Skin* pxSkin = Orvan_Hierarchy_System::s_pxSkin;
    if (pxSkin == nullptr)
        return;
    // Held to 45, the number of matrices in g_xBones.
    const u32 n = pxSkin->m_uNumBones < 45 ? pxSkin->m_uNumBones : 45;
    for (u32 i = 0; i < n; ++i)
    {
        const Orvan_Matrix_3x3 W = Orvan_Hierarchy_System::GetWorldspaceBoneOri(static_cast<int>(i));
        const Orvan_Matrix_3x3 R = W * pxSkin->m_pxRestOrientations[i];
        // Subtracting the turned rest position makes the bone's rest point land on its world
        // position. Without rotation, a rest height of 1 and a world height of 3 give an offset of
        // 2, so a vertex at 1.2 ends at 3.2.
        const Orvan_Vector_3 t =
            Orvan_Hierarchy_System::GetWorldspaceBonePos(static_cast<int>(i)) - R * pxSkin->m_pxRestPositions[i];
        Orvan_Hierarchy_System::s_axBoneOri[i] = R;
        Orvan_Hierarchy_System::s_axBonePos[i] = t;
        for (int r = 0; r < 3; ++r)
        {
            for (int c = 0; c < 3; ++c)
                g_xBones[i][r][c] = R[3 * r + c];
        }
        g_xBones[i][0][3] = t.x;
        g_xBones[i][1][3] = t.y;
        g_xBones[i][2][3] = t.z;
    }
}

// The vertices are skinned once for all cameras, so one near camera is enough to ask for full
// blending. The limit applies to distance times zoom ratio: 15 at ratio 1 is near, 15 at ratio 2
// counts as 30 and is far. The loop changes the current camera.
bool Orvan_GX_SmoothSkin::ShouldRenderSimple(unsigned int uCameraMask) const
{
    bool bSimple = true;
    for (int c = Orvan_Camera::GetNumberOfCameras() - 1; c >= 0; --c)
    {
        if (!Orvan_Camera::IsCameraActive(static_cast<unsigned int>(c)) || !(uCameraMask & (1u << c)))
            continue;
        Orvan_Camera::SetCameraIndex(static_cast<unsigned int>(c));
        const float fDistance = (*Orvan_Hierarchy_System::s_pxPos - Orvan_Camera::GetPosition()).Length();
        if (fDistance * Orvan_Camera::s_pxCurrentCamera->m_fZoomRatio < 20.0f)
            bSimple = false;
    }
    return bSimple;
}

// Writes one world-space vertex per mesh vertex into the current ring slot, walking the weight
// pairs in step. LoadFromChunk has proved that each run ends inside the weights and that the bones
// are in range.
void Orvan_GX_SmoothSkin::CalculateAndConvertVertexPositions(bool bSingleBone) const
{
    // Must come before GetCurrentVertices, because a mesh that does not fit before the end of the
    // ring moves the slot's start to 0.
    Orvan_GX_SmoothSkin_RenderBuffer::AllocateRenderVertices(m_uNumVertices);
    Orvan_GX_SmoothSkin_Output_Vertex* pxOut = Orvan_GX_SmoothSkin_RenderBuffer::GetCurrentVertices();
    const u8* pucPair = m_pucWeights;
    for (u32 i = 0; i < m_uNumVertices; ++i, ++pxOut)
    {
        const Orvan_GX_SmoothSkin_Vertex& x = m_pxVertices[i];
        // Positions are fixed point with 1024 to the unit, so 1536 is 1.5; normals use 64 for 1.
        const float p[3] = {x.aiPosition[0] / 1024.0f, x.aiPosition[1] / 1024.0f, x.aiPosition[2] / 1024.0f};
        const float(*M)[4] = g_xBones[pucPair[0]];
        const u32 w = pucPair[1];
        pucPair += 2;
        if (m_bIncludeNormals)
        {
            const float n[3] = {x.aiNormal[0] / 64.0f, x.aiNormal[1] / 64.0f, x.aiNormal[2] / 64.0f};
            // Normals follow the first bone alone, even when the position is blended, and the
            // translation is left out because they are directions.
            for (int r = 0; r < 3; ++r)
                pxOut->afNormal[r] = M[r][0] * n[0] + M[r][1] * n[1] + M[r][2] * n[2];
        }
        for (int r = 0; r < 3; ++r)
            pxOut->afPosition[r] = M[r][0] * p[0] + M[r][1] * p[1] + M[r][2] * p[2] + M[r][3];
        // A first weight of 255 is the whole run, so the position is already final.
        if (w == 255)
            continue;
        // With one bone the first transform counts in full. Otherwise weights of 200 and 55 scale
        // their transforms by about 0.784 and 0.216.
        const float fFirst = bSingleBone ? 1.0f : static_cast<float>(w) * WEIGHT_SCALE;
        for (float& f : pxOut->afPosition)
            f *= fFirst;
        u32 uSum = w;
        do
        {
            const float(*N)[4] = g_xBones[pucPair[0]];
            const u32 w2 = pucPair[1];
            pucPair += 2;
            uSum += w2;
            // Skips only the arithmetic. The remaining pairs must still be stepped over, or the
            // next vertex would start inside this one's run.
            if (bSingleBone)
                continue;
            const float s = static_cast<float>(w2) * WEIGHT_SCALE;
            for (int r = 0; r < 3; ++r)
                pxOut->afPosition[r] += (N[r][0] * p[0] + N[r][1] * p[1] + N[r][2] * p[2] + N[r][3]) * s;
        } while ((uSum & 0xFF) != 0xFF);
    }
    // The GPU reads the ring from another thread: what was written is
    // published before the draw's commands are.
    std::atomic_thread_fence(std::memory_order_release);
}

void Orvan_GX_SmoothSkin::SetupVertexDescriptor() const
{
    // Ring memory is used again with new contents, so vertices cached from an earlier mesh have to
    // be dropped.
    GX::InvalidateVtxCache();
    GX::ClearVtxDesc();
    GX::SetVtxDesc(GX::VA_POS, GX::ATTR_INDEX16);
    GX::SetVtxDesc(GX::VA_NRM, m_bIncludeNormals ? GX::ATTR_INDEX16 : GX::ATTR_NONE);
    // Lists of meshes with colours carry a colour index per vertex.
    if (m_uColourStride != 0)
        GX::SetVtxDesc(GX::VA_CLR0, GX::ATTR_INDEX16);
    GX::SetVtxDesc(GX::VA_TEX0, GX::ATTR_INDEX16);
}

void Orvan_GX_SmoothSkin::SetupArrays() const
{
    const Orvan_GX_SmoothSkin_Output_Vertex* pxOut = Orvan_GX_SmoothSkin_RenderBuffer::GetCurrentVertices();
    const u32 uBytes = m_uNumVertices * sizeof(Orvan_GX_SmoothSkin_Output_Vertex);
    // Positions and normals were written by this CPU, hence the host order and the stride of 24:
    // six floats to a vertex.
    GX::SetArray(GX::VA_POS, pxOut->afPosition, uBytes, 24, GX::ORDER_HOST);
    // The normals start 12 bytes in: a skin of no vertices has none.
    if (m_bIncludeNormals)
        GX::SetArray(GX::VA_NRM, pxOut->afNormal, uBytes >= 12 ? uBytes - 12 : 0, 24, GX::ORDER_HOST);
    GX::SetArray(GX::VA_TEX0, m_pucTexCoords, m_uNumVertices * 4, 4, GX::ORDER_BIG_ENDIAN);
    GX::SetArray(GX::VA_CLR0, m_pucColours, m_uNumVertices * m_uColourStride, m_uColourStride & 0xFF,
                 GX::ORDER_BIG_ENDIAN);
}

// The vertices are in world space, so one skinned copy serves all the cameras and only the camera
// settings change between calls.
void Orvan_GX_SmoothSkin::DrawForCameras(unsigned int uCameraMask) const
{
    const int iTriangles = m_uIndexCount >= 2 ? static_cast<int>(m_uIndexCount - 2) : 0;
    for (int c = Orvan_Camera::GetNumberOfCameras() - 1; c >= 0; --c)
    {
        if (!Orvan_Camera::IsCameraActive(static_cast<unsigned int>(c)) || !(uCameraMask & (1u << c)))
            continue;
        Orvan_Camera::SetCameraIndex(static_cast<unsigned int>(c));
        Orvan_Render::Platform_ApplyCameraSettings();
        if (m_xDisplayList.m_pucData != nullptr)
            GX::CallDisplayList(m_xDisplayList.m_pucData, m_xDisplayList.m_uSize);
        Orvan_Render::s_aiNumberOfTrianglesRendered[Orvan_Render::TRIANGLES_SMOOTH_SKINS] += iTriangles;
        Orvan_Render::s_iNumTriPassesRendered += iTriangles;
    }
    if (Orvan_Render::CurrentStates.m_eZBufferCompare != ORVAN_ZBUFFERCMP_LESSEQUAL)
        Orvan_Render::CurrentStates.SetZBufferCompareMode(ORVAN_ZBUFFERCMP_LESSEQUAL);
    // Once per mesh and after the last camera: posting earlier could free the slot while a later
    // draw still reads it. It runs even if no camera drew, as the slot has been allocated either
    // way.
    Orvan_GX_SmoothSkin_RenderBuffer::PostRenderVerts();
}

void Orvan_GX_SmoothSkin::Render(unsigned int uCameraMask) const
{
    // A skin with fewer bones than the weights name has no matrices for them.
    const Orvan_Hierarchy_Skin* pxSkin = Orvan_Hierarchy_System::s_pxSkin;
    if (pxSkin == nullptr || !FitsSkin(pxSkin->m_uNumBones))
        return;
    // The order is fixed: matrices before vertices, and vertices before arrays, since allocation
    // decides where the slot starts.
    CalculateBoneOffsets();
    CalculateAndConvertVertexPositions(ShouldRenderSimple(uCameraMask));
    SetupVertexDescriptor();
    SetupArrays();
    DrawForCameras(uCameraMask);
}

// ---------------------------------------------------------------------------
// The ring

void Orvan_GX_SmoothSkin_RenderBuffer::AllocateRenderVertices(unsigned int n)
{
    const u32 uCPU = s_pxRenderVertexCPUIndex.load();
    const u32 uOldStart = s_auRenderVertexPtr[uCPU];
    u32 uStart = uOldStart;
    // A mesh must lie in one piece, so it is never split over the end. In a ring of 1000, 200
    // vertices from 900 start at 0 instead, and the next slot starts at 200.
    const bool bWrapped = uStart + n > RING_VERTICES;
    if (bWrapped)
    {
        uStart = 0;
        s_auRenderVertexPtr[uCPU] = 0;
    }
    // Without a graphics layer nothing reads the ring.
    if (GX::IsInitialised())
    {
        auto Conflicts = [&](bool bAfterWait) {
            const u32 uGPU = s_pxRenderVertexGPUIndex.load();
            // Equal indices mean the GPU has caught up, so the whole ring is free.
            if (uGPU == uCPU)
                return false;
            // The next slot may not reach the GPU's: equal slots read as idle.
            if ((uCPU + 1) % RING_SLOTS == uGPU)
                return true;
            // Unread data begins at the GPU slot's start, so a start inside the new range would be
            // overwritten. Once waiting has begun, a start exactly at the range's end also counts
            // as a conflict.
            const u32 g = s_auRenderVertexPtr[uGPU];
            if ((uStart <= g && g < uStart + n) || (bAfterWait && g == uStart + n))
                return true;
            // After a wrap, a GPU start at or above the old CPU start is still on the previous
            // lap, and its unread data runs over the end and on from 0. With an old start of 900
            // and the GPU at 950, writing from 0 would destroy it.
            return bWrapped && g >= uOldStart;
        };
        if (Conflicts(false))
        {
            do
            {
                ++s_uWaits;
                s_pfnWait();
            } while (Conflicts(true));
        }
    }
    // The next slot begins right after this mesh; a later call decides whether it has to wrap.
    s_auRenderVertexPtr[(uCPU + 1) % RING_SLOTS] = uStart + n;
}

void Orvan_GX_SmoothSkin_RenderBuffer::PostRenderVerts()
{
    // The CPU index moves on before the callback is queued. The other way round, the GPU index
    // could pass it, and equal indices would no longer mean idle.
    s_pxRenderVertexCPUIndex.store((s_pxRenderVertexCPUIndex.load() + 1) % RING_SLOTS);
    GX::PixModeSync();
    Orvan_GX::AddDrawSyncCallback(Orvan_GX::GPU_CALLBACK_SKIN_CONSUMED);
    GX::PixModeSync();
}

// Must run once for each PostRenderVerts, or the two indices drift apart. The load and the store
// are separate steps, so only one thread may advance this index.
void Orvan_GX_SmoothSkin_RenderBuffer::IncrementGPUPtr()
{
    s_pxRenderVertexGPUIndex.store((s_pxRenderVertexGPUIndex.load() + 1) % RING_SLOTS);
}
