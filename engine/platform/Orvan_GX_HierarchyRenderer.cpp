/*
 * Loads meshes built of strips that each follow one bone, keeps them by name hash and draws them
 * for the cameras a mask picks. Loading checks the header's counts against the bytes left before
 * it allocates, then reads strip records, vertices and either a ready display list or 16-bit
 * indices. Drawing takes the pose from Orvan_Hierarchy_System: BeginRender sets projection, lights
 * and render states, and Render then binds the vertex arrays once and draws the strips for each
 * chosen camera. Strip i goes with bone i, so the order of the strips matters throughout.
 */
#include "engine/platform/Orvan_GX_HierarchyRenderer.h"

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
#include "engine/render/Orvan_TextureAnimationController.h"

#include <new>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

namespace GX = Console::GX;

Orvan_TemplateHashTree<Orvan_GX_Hierarchy> Orvan_GX_HierarchyRenderer::s_xHashTree;

namespace
{
// Returns false whatever the reason, so a failed check can log and leave the loader in one return
// statement.
bool Refuse(const char* pszWhy)
{
    Orvan_CommandConsole::Printf("Rigid hierarchy: %s", pszWhy);
    return false;
}


} // namespace

Orvan_GX_Hierarchy::~Orvan_GX_Hierarchy() { Free(); }

// The strips' m_pucDisplayListPart pointers reach into m_xDisplayList, so both go together.
// Nulling the pointers and zeroing the counts makes a second call harmless.
void Orvan_GX_Hierarchy::Free()
{
    delete[] m_pxStrips;
    delete[] m_pucVertices;
    delete[] m_puIndices;
    m_pxStrips = nullptr;
    m_pucVertices = nullptr;
    m_puIndices = nullptr;
    m_uNumStrips = m_uIndexCount = m_uNumVertices = 0;
    m_xDisplayList.Release();
}

// Expects a mesh that holds nothing yet, because the array pointers are overwritten without a
// delete. A refusal can come after some arrays are made; Orvan_GX_AddMesh then removes the entry
// from the tree.
bool Orvan_GX_Hierarchy::LoadFromChunk(Orvan_Chunk_Stream& rxStream, u32 uLimit, int v)
{
    Orvan_Chunk_Bounded_Stream xBody(rxStream, uLimit);
    // Version 0 has one more word ahead of the counts; it is read only to move the stream past it.
    if (v == 0)
        Orvan_GX_ReadMeshWord(xBody);
    // Versions before 2 store no flags. Their fixed value 5 means normals and texture coordinates,
    // drawn by indices.
    m_uVertexFlags = v >= 2 ? Orvan_GX_ReadMeshWord(xBody) : 5;
    const bool bLists = (m_uVertexFlags & VERTEX_DISPLAY_LISTS) != 0;
    // A vertex is one interleaved record that starts with three 16-bit position values, 6 bytes.
    // Flags 5 put normals at 6 and texture coordinates at 12, for a stride of 16.
    m_uStride = 6;
    m_iNormalOffset = m_iColourOffset = m_iTexCoordOffset = -1;
    if (m_uVertexFlags & VERTEX_NORMALS)
    {
        m_iNormalOffset = static_cast<i32>(m_uStride);
        m_uStride += 6;
    }
    if (m_uVertexFlags & VERTEX_COLOURS)
    {
        // Colours start on a multiple of 4: with flags 6 the 6 bytes of position round up to 8, so
        // colours sit at 8, texture coordinates at 12, and the stride is 16.
        m_uStride = (m_uStride + 3) & ~3u;
        m_iColourOffset = static_cast<i32>(m_uStride);
        m_uStride += 4;
    }
    if (m_uVertexFlags & VERTEX_TEXCOORDS)
    {
        m_iTexCoordOffset = static_cast<i32>(m_uStride);
        m_uStride += 4;
    }
    const u32 N = Orvan_GX_ReadMeshWord(xBody);
    const u32 uSizeOrCount = Orvan_GX_ReadMeshWord(xBody);
    const u32 V = Orvan_GX_ReadMeshWord(xBody);
    if (xBody.HasFailed())
        return Refuse("the header is cut");
    // Index mode draws in vertex format 1 or 6 only.
    if (!bLists && m_uVertexFlags != 5 && m_uVertexFlags != 6)
        return Refuse("index-mode vertices of a layout no vertex format reads");
    if (N > MAX_STRIPS || V > 0x10000)
        return Refuse("more strips than bones or more vertices than indices reach");
    // Size of one strip record in the stream: the end index alone in version 0, else a material
    // word plus an end index, or plus a list size and, from version 3, a triangle count.
    const u64 uRecord = v == 0 ? 4 : 4 + (bLists ? 4 + (v >= 3 ? 4 : 0) : 4);
    const u64 uBytes = N * uRecord + static_cast<u64>(V) * m_uStride +
                       (bLists ? static_cast<u64>(uSizeOrCount) : static_cast<u64>(uSizeOrCount) * 2);
    // Tested in 64 bits before anything is allocated, so a huge count can neither wrap the sum nor
    // ask for memory the resource could not fill.
    if (uBytes > xBody.Left())
        return Refuse("the counts do not fit the resource");
    m_uNumStrips = N;
    m_uNumVertices = V;
    m_uIndexCount = bLists ? 0 : uSizeOrCount;
    m_pxStrips = N ? new (std::nothrow) Orvan_GX_Hierarchy_Strip[N] : nullptr;
    m_pucVertices = V ? new (std::nothrow) u8[static_cast<size_t>(V) * m_uStride] : nullptr;
    m_puIndices = m_uIndexCount ? new (std::nothrow) u16[m_uIndexCount] : nullptr;
    if (bLists)
        m_xDisplayList.Initialise(uSizeOrCount, false);
    if ((N && !m_pxStrips) || (V && !m_pucVertices) || (m_uIndexCount && !m_puIndices) ||
        (bLists && uSizeOrCount && !m_xDisplayList.m_pucData))
        return Refuse("out of memory");
    u32 uPrevious = 0;
    u32 uPartStart = 0;
    for (u32 i = 0; i < N; ++i)
    {
        Orvan_GX_Hierarchy_Strip& s = m_pxStrips[i];
        if (v == 0)
        {
            s.m_iMaterial = Orvan_Material_System::ConvertIndex(0);
            s.m_uEndIndex = Orvan_GX_ReadMeshWord(xBody);
        }
        else
        {
            s.m_iMaterial = Orvan_Material_System::ConvertIndex(static_cast<int>(Orvan_GX_ReadMeshWord(xBody)));
            if (bLists)
            {
                s.m_uDisplayListPartSize = Orvan_GX_ReadMeshWord(xBody);
                if (v >= 3)
                    s.m_uTriangleCount = Orvan_GX_ReadMeshWord(xBody);
                // A stored count beyond what the part's bytes can draw only
                // feeds the frame's tallies: held to the part.
                if (s.m_uTriangleCount > s.m_uDisplayListPartSize)
                    s.m_uTriangleCount = s.m_uDisplayListPartSize;
            }
            else
            {
                s.m_uEndIndex = Orvan_GX_ReadMeshWord(xBody);
            }
        }
        if (bLists)
        {
            // uPartStart never exceeds uSizeOrCount, because each part is checked before it is
            // added, so this subtraction cannot wrap.
            if (s.m_uDisplayListPartSize > uSizeOrCount - uPartStart)
                return Refuse("the strips' lists run past the display list");
            s.m_pucDisplayListPart = m_xDisplayList.m_pucData + uPartStart;
            uPartStart += s.m_uDisplayListPartSize;
        }
        else
        {
            // End indices are running totals and a strip begins where the one before it ended.
            // Render subtracts neighbours to get a count, which would wrap if they ran backwards.
            if (s.m_uEndIndex < uPrevious || s.m_uEndIndex > m_uIndexCount)
                return Refuse("a strip's indices run backwards or past the indices");
            // Version 0 keeps no counts; its strips count like later ones.
            const u32 uCount = s.m_uEndIndex - uPrevious;
            // A strip of n indices makes n - 2 triangles: ends of 10 and 25 give the second strip
            // 15 indices and 13 triangles.
            s.m_uTriangleCount = uCount >= 2 ? uCount - 2 : 0;
            uPrevious = s.m_uEndIndex;
        }
    }
    if (V)
        xBody.Read(V * m_uStride, m_pucVertices);
    if (bLists)
    {
        if (uSizeOrCount)
            xBody.Read(uSizeOrCount, m_xDisplayList.m_pucData);
        // Version 2 stores no triangle counts. They come from the 16-bit vertex count after the
        // part's command byte, so this has to wait until the list has been read; a count of 10
        // gives 8 triangles.
        if (v == 2)
        {
            for (u32 i = 0; i < N; ++i)
            {
                Orvan_GX_Hierarchy_Strip& s = m_pxStrips[i];
                const u32 uVertices = s.m_uDisplayListPartSize >= 3 ? Orvan_BE_ReadU16(s.m_pucDisplayListPart + 1) : 0;
                s.m_uTriangleCount = uVertices >= 2 ? uVertices - 2 : 0;
            }
        }
    }
    else
    {
        for (u32 i = 0; i < m_uIndexCount; ++i)
        {
            u16 u = 0;
            xBody >> u;
            if (u >= V)
                return Refuse("an index names no vertex");
            m_puIndices[i] = u;
        }
    }
    if (xBody.HasFailed())
        return Refuse("the data is cut");
    return true;
}

// Sets up what holds for the whole mesh and must run before Render. The lights are chosen from a
// box given the world positions of the strips' bones.
void Orvan_GX_Hierarchy::BeginRender() const
{
    Orvan_GX::Set3DProjection(true, false);
    Orvan_Bounding_Box xLightBox;
    xLightBox.Reset();
    for (u32 i = 0; i < m_uNumStrips; ++i)
        xLightBox.Set(Orvan_Hierarchy_System::GetWorldspaceBonePos(static_cast<int>(i)));
    Orvan_GX::SetUpEntityLights(xLightBox, nullptr, nullptr);
    Orvan_Render_States& rxStates = Orvan_Render::CurrentStates;
    rxStates.RequestCullMode(ORVAN_CULLMODE_FRONT);
    rxStates.RequestZBufferEnabled(true);
    rxStates.RequestZBufferWriteEnabled(true);
    rxStates.RequestZBufferCompareMode(ORVAN_ZBUFFERCMP_LESSEQUAL);
    rxStates.RequestAlphaTest(true, 10);
}

// Joins the bone's rotation and position into a 3x4 matrix and puts the view in front of it. It
// reads the view at the time of the call, so it has to run again for each camera.
void Orvan_GX_Hierarchy::LoadBoneMatrix(u32 uBone)
{
    const Orvan_Matrix_3x3 R = Orvan_Hierarchy_System::GetWorldspaceBoneOri(static_cast<int>(uBone));
    const Orvan_Vector_3 p = Orvan_Hierarchy_System::GetWorldspaceBonePos(static_cast<int>(uBone));
    const float M[3][4] = {{R[0], R[1], R[2], p.x}, {R[3], R[4], R[5], p.y}, {R[6], R[7], R[8], p.z}};
    float MV[3][4];
    const float(*V)[4] = Orvan_GX::s_xViewMatrix;
    for (int r = 0; r < 3; ++r)
    {
        for (int c = 0; c < 4; ++c)
            MV[r][c] = V[r][0] * M[0][c] + V[r][1] * M[1][c] + V[r][2] * M[2][c] + (c == 3 ? V[r][3] : 0.0f);
    }
    GX::LoadPosMtxImm(MV, GX::PNMTX0);
    float N[3][3];
    Orvan_GX::NormalMatrix(MV, N);
    GX::LoadNrmMtxImm3x3(N, GX::PNMTX0);
}

void Orvan_GX_Hierarchy::DrawStrip(const Orvan_GX_Hierarchy_Strip& s, u32 uStrip, u32 uFirst, u32 uCount) const
{
    Orvan_Render_States& rxStates = Orvan_Render::CurrentStates;
    const int t = Orvan_Material_System::GetTextureID(s.m_iMaterial, 0);
    if (t == -2)
        rxStates.m_aiTextureIndex[0] = -2;
    else
        rxStates.SetTextureIndex(0, t);
    const unsigned int uFlags = Orvan_Material_System::GetMaterialFlags(s.m_iMaterial);
    Orvan_TextureAnimationOutput xOutput{};
    // The animation output is passed on only when the material reports one; otherwise the stages
    // are set up with a null pointer.
    if (Orvan_Material_System::GetTextureAnimationState(s.m_iMaterial, nullptr, &xOutput))
        Orvan_GX::InitialiseTevStages(uFlags, 0, 0, &xOutput);
    else
        Orvan_GX::InitialiseTevStages(uFlags, 0, 0, nullptr);
    rxStates.RequestTranslucencyMode((uFlags & Orvan_Material::FLAG_TRANSPARENT) ? ORVAN_TRANSLUCENCY_ALPHA
                                                                                 : ORVAN_TRANSLUCENCY_NONE);

    // Matrix 0 is overwritten for each strip, so this must come before the strip's vertices are
    // sent.
    LoadBoneMatrix(uStrip);

    if (s.m_pucDisplayListPart != nullptr)
    {
        if (s.m_uDisplayListPartSize != 0)
            GX::CallDisplayList(s.m_pucDisplayListPart, s.m_uDisplayListPartSize);
    }
    else
    {
        // Format 1 serves flags 5 and format 6 serves flags 6, the two index layouts that
        // LoadFromChunk accepts.
        GX::Begin(GX::PRIM_TRIANGLESTRIP, m_uVertexFlags == 5 ? 1 : 6, static_cast<u16>(uCount));
        for (u32 i = uFirst; i < uFirst + uCount; ++i)
        {
            // One index serves all the attributes because they share a record. GX expects them in
            // this order, and exactly those that Render switched on in the descriptor.
            const u16 u = m_puIndices[i];
            GX::Position1x16(u);
            if (m_uVertexFlags & VERTEX_NORMALS)
                GX::Normal1x16(u);
            if (m_uVertexFlags & VERTEX_COLOURS)
                GX::Color1x16(u);
            if (m_uVertexFlags & VERTEX_TEXCOORDS)
                GX::TexCoord1x16(u);
        }
        GX::End();
    }
    Orvan_Render::s_aiNumberOfTrianglesRendered[Orvan_Render::TRIANGLES_HIERARCHIES] +=
        static_cast<int>(s.m_uTriangleCount);
    Orvan_Render::s_iNumTriPassesRendered += static_cast<int>(s.m_uTriangleCount);
}

void Orvan_GX_Hierarchy::Render(unsigned int uCameraMask) const
{
    // Strip i is drawn with bone i: a skin with fewer bones cannot draw it.
    const Orvan_Hierarchy_Skin* pxSkin = Orvan_Hierarchy_System::s_pxSkin;
    if (pxSkin == nullptr || m_uNumStrips > pxSkin->GetNumberOfBones())
        return;
    GX::ClearVtxDesc();
    GX::SetVtxDesc(GX::VA_POS, GX::ATTR_INDEX16);
    if (m_uVertexFlags & VERTEX_NORMALS)
        GX::SetVtxDesc(GX::VA_NRM, GX::ATTR_INDEX16);
    if (m_uVertexFlags & VERTEX_COLOURS)
        GX::SetVtxDesc(GX::VA_CLR0, GX::ATTR_INDEX16);
    if (m_uVertexFlags & VERTEX_TEXCOORDS)
        GX::SetVtxDesc(GX::VA_TEX0, GX::ATTR_INDEX16);
    GX::SetNumChans(1);
    GX::SetNumTexGens(1);
    // The attributes share one buffer and stride and differ only in where they start. Ten vertices
    // with flags 5 take 160 bytes, which leaves 154 for normals at 6 and 148 for texture
    // coordinates at 12.
    const u32 uBytes = m_uNumVertices * m_uStride;
    // The stride is at most 20 with all attributes present, so the mask loses nothing.
    const u32 uStride = m_uStride & 0xFF;
    // A mesh of no vertices gives empty arrays: its lists' indices find nothing.
    const auto SetArray = [&](GX::Attr eAttr, i32 iOffset) {
        const bool bInside = static_cast<u32>(iOffset) < uBytes;
        GX::SetArray(eAttr, bInside ? m_pucVertices + iOffset : nullptr, bInside ? uBytes - iOffset : 0, uStride);
    };
    SetArray(GX::VA_POS, 0);
    if (m_iNormalOffset >= 0)
        SetArray(GX::VA_NRM, m_iNormalOffset);
    if (m_iColourOffset >= 0)
        SetArray(GX::VA_CLR0, m_iColourOffset);
    if (m_iTexCoordOffset >= 0)
        SetArray(GX::VA_TEX0, m_iTexCoordOffset);
    // The arrays have just moved to this mesh, and the vertex cache could still hold entries
    // fetched from the last one.
    GX::InvalidateVtxCache();
    // Runs from the highest camera down: a mask of 5 draws camera 2, then camera 0. The last
    // camera selected stays current afterwards.
    for (int c = Orvan_Camera::GetNumberOfCameras() - 1; c >= 0; --c)
    {
        if (!(uCameraMask & (1u << c)))
            continue;
        Orvan_Camera::SetCameraIndex(static_cast<unsigned int>(c));
        if (!Orvan_Camera::IsCameraActive())
            continue;
        Orvan_Render::Platform_ApplyCameraSettings();
        // The first index of the next strip. It starts at 0 again for each camera because the
        // strips are walked anew.
        u32 uCursor = 0;
        for (u32 i = 0; i < m_uNumStrips; ++i)
        {
            const Orvan_GX_Hierarchy_Strip& s = m_pxStrips[i];
            u32 uCount = 0;
            if (s.m_pucDisplayListPart == nullptr)
            {
                // A strip without indices is skipped, and the cursor already equals its end.
                uCount = s.m_uEndIndex - uCursor;
                if (uCount == 0)
                    continue;
            }
            DrawStrip(s, i, uCursor, uCount);
            if (s.m_pucDisplayListPart == nullptr)
                uCursor = s.m_uEndIndex;
        }
    }
    GX::SetTevSwapMode(1, 0, 0);
}

int Orvan_GX_HierarchyRenderer::AddHierarchy(int iFile, int iVersion, u32 uDataSize)
{
    Orvan_Chunk_File_Stream xFile(iFile);
    return AddHierarchy(xFile, uDataSize, iVersion);
}

// The hash is read first by Orvan_GX_AddMesh, so the loader is given only the bytes that remain.
// The arguments stand in a different order from the file overload: limit before version here,
// version before size there.
int Orvan_GX_HierarchyRenderer::AddHierarchy(Orvan_Chunk_Stream& rxStream, u32 uLimit, int iVersion)
{
    auto fnLoad = [&](Orvan_GX_Hierarchy& rxMesh, Orvan_Chunk_Bounded_Stream& rxBody) {
        return rxMesh.LoadFromChunk(rxBody, rxBody.Left(), iVersion);
    };
    return Orvan_GX_AddMesh(s_xHashTree, rxStream, uLimit, fnLoad);
}

Orvan_GX_Hierarchy* Orvan_GX_HierarchyRenderer::GetHierarchy(unsigned int uHash)
{
    return s_xHashTree.GetDataByHash(uHash, true);
}

int Orvan_GX_HierarchyRenderer::GetMaterialIndex(unsigned int uHash)
{
    const Orvan_GX_Hierarchy* pxMesh = GetHierarchy(uHash);
    for (u32 i = 0; pxMesh != nullptr && i < pxMesh->m_uNumStrips; ++i)
    {
        if (pxMesh->m_pxStrips[i].m_iMaterial != -1)
            return pxMesh->m_pxStrips[i].m_iMaterial;
    }
    return -1;
}

// An unknown hash draws nothing and leaves the render states as they were.
void Orvan_GX_HierarchyRenderer::RenderHierarchy(unsigned int uHash, unsigned int uCameraMask)
{
    const Orvan_GX_Hierarchy* pxMesh = GetHierarchy(uHash);
    if (pxMesh == nullptr)
        return;
    pxMesh->BeginRender();
    pxMesh->Render(uCameraMask);
}

void Orvan_GX_HierarchyRenderer::Reset() { s_xHashTree.Reset(); }
