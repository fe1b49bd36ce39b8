/*
 * Turns a versioned binary record into vertex, polygon, flag and material arrays, then answers ray
 * tests and hands out triangles from them. Reading fills temporary arrays first and moves them
 * into the mesh only once the whole record has passed its checks, so the queries index the arrays
 * without checking again. Ray tests work in the mesh's own frame and turn just the resulting
 * normal, while the polygon fill places each corner first. The iterator steps over the same
 * polygons, counting a quad as two triangles, and relies on the mesh outliving it and not being
 * read again during a walk.
 */
#include "engine/physics/Orvan_CollisionMesh.h"

#include "engine/core/Orvan_CommandConsole.h"
#include "engine/core/Orvan_Maths.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/core/Orvan_ResourceAllocator.h"
#include "engine/files/Orvan_Chunk_Bounded_Stream.h"
#include "engine/physics/Orvan_LOS.h"
#include "engine/physics/Orvan_Physics_Environment.h"
#include "engine/physics/Orvan_Physics_Tri.h"
#include "engine/render/Orvan_Material_System.h"

#include <new>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

namespace
{
constexpr ORVAN_RESOURCE_TYPE RESOURCE_PHYSICS = 3;

class ResourceScope : public Orvan_ResourceScope
{
public:
    ResourceScope() : Orvan_ResourceScope(RESOURCE_PHYSICS) {}
};

// File material indices from -1 exclusive to 1000 exclusive name the file's
// own materials; the rest stay as read.
i16 ConvertMaterial(i16 iIndex)
{
    // An index of 5 is mapped, while -1 and 1000 come back unchanged.
    return (iIndex != -1 && iIndex < 1000) ? static_cast<i16>(Orvan_Material_System::ConvertIndex(iIndex)) : iIndex;
}

// Flags of records before version 4 used other bits.
u16 ConvertOldFlags(u16 uOld)
{
    // Bits outside these four are dropped: 0x420 becomes 0x1 | 0x4 = 0x5.
    return static_cast<u16>(((uOld & 0x400) ? 0x1 : 0) | ((uOld & 0x200) ? 0x2 : 0) | ((uOld & 0x20) ? 0x4 : 0) |
                            ((uOld & 0x40) ? 0x8 : 0));
}

Orvan_Vector_3 Unit(Orvan_Vector_3 v)
{
    v.Normalise();
    return v;
}

Orvan_Vector_3 TriNormal(const Orvan_Vector_3& a, const Orvan_Vector_3& b, const Orvan_Vector_3& c)
{
    // The winding decides the side: (0,0,0), (1,0,0), (0,1,0) gives (0,0,1), and swapping the last
    // two corners flips it.
    return Unit((b - a).Cross(c - a));
}

// What a read holds until it is known whole.
struct MeshArrays
{
    // Every early return of a read frees what was allocated so far through this destructor, so
    // ownership must be taken away before a successful read ends.
    ~MeshArrays()
    {
        delete[] pxVertices;
        delete[] pxPolys;
        delete[] puFlags;
        delete[] puExtra;
        delete[] piMaterials;
    }
    Orvan_Vector_3* pxVertices = nullptr;
    Orvan_CollisionMesh_Poly* pxPolys = nullptr;
    u16* puFlags = nullptr;
    u32* puExtra = nullptr;
    i16* piMaterials = nullptr;
};

bool Refuse(const char* pszProblem)
{
    Orvan_CommandConsole::Printf("Collision mesh: %s", pszProblem);
    return false;
}

template <typename T>
bool Allocate(T*& rp, u32 uCount)
{
    // A count of zero succeeds and leaves the pointer null, so null alone does not mean that
    // memory ran out.
    if (uCount == 0)
        return true;
    rp = new (std::nothrow) T[uCount];
    return rp != nullptr;
}
} // namespace

Orvan_CollisionMesh::Orvan_CollisionMesh(const char*& rpcBuffer, const char* pcEnd)
{
    // An end at or before the cursor gives a length of 0 instead of a huge unsigned one, and
    // longer data is capped at what 32 bits hold.
    const u64 uLength = pcEnd > rpcBuffer ? static_cast<u64>(pcEnd - rpcBuffer) : 0;
    Orvan_Chunk_ChunkBuffer_Stream xBuffer(rpcBuffer, pcEnd);
    Orvan_Chunk_Bounded_Stream xStream(xBuffer, uLength > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<u32>(uLength));
    ReadFromChunkStream(xStream);
}

Orvan_CollisionMesh::~Orvan_CollisionMesh()
{
    Free();
}

void Orvan_CollisionMesh::Free()
{
    ResourceScope xScope;
    delete[] m_pxVertices;
    delete[] m_pxPolys;
    delete[] m_puPolyFlags;
    delete[] m_puExtraWords;
    delete[] m_piPolyMaterials;
    // The pointers and counts are cleared because a refused read leaves the mesh in this state,
    // and the destructor then calls Free again.
    m_pxVertices = nullptr;
    m_pxPolys = nullptr;
    m_puPolyFlags = nullptr;
    m_puExtraWords = nullptr;
    m_piPolyMaterials = nullptr;
    m_uVertexCount = 0;
    m_uPolyCount = 0;
}

bool Orvan_CollisionMesh::ReadFromChunkStream(Orvan_Chunk_Bounded_Stream& rxStream)
{
    // Declared before the temporary arrays, so it is destroyed after them and still covers their
    // release on an early return.
    ResourceScope xScope;
    Free();
    m_uFlags = 0;
    m_iMaterial = -1;
    m_uWord = 0;
    m_bValid = false;

    i32 iVersion = 0;
    rxStream >> iVersion;
    u32 uVertices = 0, uPolys = 0, uHasFlags = 0, uHasMaterials = 0, uHasExtra = 0, uWord = 0;
    u16 uFlags = 0;
    i16 iMaterial = -1;
    Orvan_Bounding_Box xBox = m_xLocalBB;
    f32 fRadius = m_fBoundingRadius;
    MeshArrays x;
    // A version below 3 skips this whole block and ends as a valid mesh without vertices or
    // polygons, keeping its earlier box and radius.
    if (iVersion >= FIRST_VERSION_READ)
    {
        rxStream >> uVertices >> uPolys >> uHasFlags >> uHasMaterials;
        if (iVersion >= 9)
            rxStream >> uHasExtra;
        rxStream >> uFlags >> iMaterial;
        if (iVersion >= 9)
            rxStream >> uWord;
        rxStream >> xBox >> fRadius;
        // Checked before the counts are used, so a header that breaks off never sizes an
        // allocation.
        if (rxStream.HasFailed())
            return Refuse("the record breaks off");
        // Bytes one polygon takes across all its arrays: 8 for the four indices plus the optional
        // words, so 10 with flags only and 16 with flags, materials and extra words.
        const u64 uPolyBytes = 8 + (uHasFlags ? 2 : 0) + (uHasMaterials ? 2 : 0) + (iVersion >= 9 && uHasExtra ? 4 : 0);
        // The sums are made in 64 bits so that large counts cannot wrap to a small total. Four
        // vertices and two polygons with flags need 4 * 12 + 2 * 10 = 68 bytes.
        if (!rxStream.Fits(uVertices, 12) ||
            !rxStream.Fits(1, static_cast<u64>(uVertices) * 12 + static_cast<u64>(uPolys) * uPolyBytes))
        {
            Orvan_CommandConsole::Printf("Collision mesh: %u vertices and %u polygons do not fit the data", uVertices,
                                         uPolys);
            return false;
        }
        // An optional array is allocated just when the header announces it, and from here on its
        // null pointer means absent, both for the loops below and for the getters.
        if (!Allocate(x.pxVertices, uVertices) || !Allocate(x.pxPolys, uPolys) ||
            (uHasFlags && !Allocate(x.puFlags, uPolys)) || (uHasMaterials && !Allocate(x.piMaterials, uPolys)) ||
            (iVersion >= 9 && uHasExtra && !Allocate(x.puExtra, uPolys)))
            return false;
        for (u32 i = 0; i < uVertices; ++i)
            rxStream >> x.pxVertices[i];
        for (u32 i = 0; i < uPolys; ++i)
        {
            Orvan_CollisionMesh_Poly& p = x.pxPolys[i];
            rxStream >> p.c[0] >> p.c[1] >> p.c[2] >> p.c[3];
            // The ray test, the polygon fill and the iterator index the vertices unchecked and
            // depend on this. The fourth index is exempt when it is NO_CORNER, since a triangle
            // never uses it.
            if (p.c[0] >= uVertices || p.c[1] >= uVertices || p.c[2] >= uVertices ||
                (p.IsQuad() && p.c[3] >= uVertices))
            {
                Orvan_CommandConsole::Printf("Collision mesh: polygon %u names a vertex beyond %u", i, uVertices);
                return false;
            }
        }
        for (u32 i = 0; x.puFlags && i < uPolys; ++i)
            rxStream >> x.puFlags[i];
        for (u32 i = 0; x.piMaterials && i < uPolys; ++i)
        {
            rxStream >> x.piMaterials[i];
            // Converted once here, so GetPolyMaterial returns an index that needs no further
            // mapping.
            x.piMaterials[i] = ConvertMaterial(x.piMaterials[i]);
        }
        for (u32 i = 0; x.puExtra && i < uPolys; ++i)
            rxStream >> x.puExtra[i];
    }
    if (iVersion < 4)
    {
        uFlags = ConvertOldFlags(uFlags);
        for (u32 i = 0; x.puFlags && i < uPolys; ++i)
            x.puFlags[i] = ConvertOldFlags(x.puFlags[i]);
    }
    else if (iVersion == 4)
    {
        // Copies bits 4 to 7 into bits 8 to 11 and keeps the originals: 0x0030 becomes 0x0330.
        for (u32 i = 0; x.puFlags && i < uPolys; ++i)
            x.puFlags[i] = static_cast<u16>(x.puFlags[i] | ((x.puFlags[i] << 4) & 0x0F00));
    }
    if (iVersion >= 8)
    {
        u32 k = 0;
        rxStream.Skip(4);
        rxStream >> k;
        if (k != 0)
        {
            // The trailing words are stepped over, not stored, but they must be present for the
            // stream to end up after the record.
            if (!rxStream.Fits(uPolys, 4))
            {
                Orvan_CommandConsole::Printf("Collision mesh: its trailing words do not fit the data");
                return false;
            }
            rxStream.Skip(uPolys * 4);
        }
    }
    // Covers the array reads and the tail together; the members below are written only after it.
    if (rxStream.HasFailed())
        return Refuse("the record breaks off");

    if (iVersion >= FIRST_VERSION_READ)
    {
        m_xLocalBB = xBox;
        m_fBoundingRadius = fRadius;
        m_iMaterial = ConvertMaterial(iMaterial);
        m_uWord = uWord;
        ResetBB();
    }
    m_uFlags = uFlags;
    m_uVertexCount = uVertices;
    m_uPolyCount = uPolys;
    m_pxVertices = x.pxVertices;
    m_pxPolys = x.pxPolys;
    m_puPolyFlags = x.puFlags;
    m_piPolyMaterials = x.piMaterials;
    m_puExtraWords = x.puExtra;
    // Assigning an empty set nulls the pointers without freeing them, as the mesh owns the arrays
    // now. Without this line the destructor of x would delete them under the mesh.
    x = MeshArrays();
    m_bValid = true;
    return true;
}

u16 Orvan_CollisionMesh::GetPolyFlags(u32 uPoly) const
{
    return Orvan_Physics_Environment::AddMaterialFlags(m_puPolyFlags ? m_puPolyFlags[uPoly] : m_uFlags,
                                                       GetPolyMaterial(uPoly));
}

bool Orvan_CollisionMesh::LOSTest(const Orvan_Vector_3& xPosition, const Orvan_Matrix_3x3& xOrientation,
                                  const Orvan_LOS_InputData* pxInput, Orvan_LOS_OutputData* pxOutput) const
{
    if (!pxInput)
        return false;
    // Tested first, so the sphere wins when both option bits are set.
    if (pxInput->m_uOptions & Orvan_LOS_InputData::OPTION_SPHERES_ONLY)
        return LOSTestSphere(xPosition, pxInput, pxOutput);
    if (pxInput->m_uOptions & Orvan_LOS_InputData::OPTION_ROTATED_BOXES)
        return LOSTestRotatedBB(xPosition, xOrientation, pxInput, pxOutput);
    return LOSTestPolygons(xPosition, xOrientation, pxInput, pxOutput);
}

bool Orvan_CollisionMesh::LOSTestPolygons(const Orvan_Vector_3& xPosition, const Orvan_Matrix_3x3& M,
                                          const Orvan_LOS_InputData* pxInput, Orvan_LOS_OutputData* pxOutput) const
{
    Orvan_Vector_3 s, d, xBoxNormal;
    float t = 0.0f;
    bool bInside = false;
    // The box test comes first to spare the polygon loop on a miss. It also supplies s and d, the
    // ray in the mesh's frame, which is why the vertices below are used unturned.
    if (!RejectOrHitRotatedBB(xPosition, M, pxInput, pxOutput, s, d, t, bInside, xBoxNormal))
        return false;
    float fBest = 1e30f;
    // The polygon count serves as the mark for no hit, since no valid index reaches it.
    u32 uHit = m_uPolyCount;
    u16 uHitFlags = 0;
    for (u32 i = 0; i < m_uPolyCount; ++i)
    {
        const u16 uFlags = GetPolyFlags(i);
        if (uFlags & pxInput->m_uPolyFlagsToIgnore)
            continue;
        const Orvan_CollisionMesh_Poly& p = m_pxPolys[i];
        const Orvan_Vector_3* v = m_pxVertices;
        bool bFront = false;
        float fT = Orvan_Maths::RayIntersectsTri(s, d, v[p.c[0]], v[p.c[1]], v[p.c[2]], bFront);
        // The second half of a quad is tried unless the first half already gave a nearer hit. With
        // a best of 0.5, a first result of 0.7 or a negative one leads to the second test.
        if (!(fT >= 0.0f && fT < fBest) && p.IsQuad())
            fT = Orvan_Maths::RayIntersectsTri(s, d, v[p.c[2]], v[p.c[3]], v[p.c[0]], bFront);
        if (fT >= 0.0f && fT < fBest)
        {
            fBest = fT;
            uHit = i;
            uHitFlags = uFlags;
        }
    }
    // The output carries the nearest fraction found so far, so a hit at 0.4 is dropped when 0.3 is
    // already there; an equal one is dropped too.
    if (uHit == m_uPolyCount || !(fBest < pxOutput->m_fFraction))
        return false;
    const Orvan_CollisionMesh_Poly& p = m_pxPolys[uHit];
    // The normal comes from the first three corners even when the second half was hit, so a quad
    // has one normal, turned here by M.
    WriteHit(pxOutput, fBest, uHitFlags, GetPolyMaterial(uHit),
             M * TriNormal(m_pxVertices[p.c[0]], m_pxVertices[p.c[1]], m_pxVertices[p.c[2]]));
    return true;
}

// Moves the caller's pointer past what was written and returns the number of triangles. When the
// limit falls inside a quad, just its first half is written: two quads with room for 3 give 3
// triangles.
int Orvan_CollisionMesh::FillPolyArray(int iMaxCount, Orvan_Collision_Poly*& rpxOut, const Orvan_Vector_3& xPosition,
                                       const Orvan_Matrix_3x3* pxOrientation) const
{
    if (iMaxCount < 1 || !rpxOut)
        return 0;
    // A null orientation means the mesh is moved but not turned.
    auto Place = [&](u16 uIndex) {
        const Orvan_Vector_3& v = m_pxVertices[uIndex];
        return (pxOrientation ? *pxOrientation * v : v) + xPosition;
    };
    int iWritten = 0;
    for (u32 i = 0; i < m_uPolyCount && iWritten < iMaxCount; ++i)
    {
        // The bit may come from the polygon's own word, the mesh's word or the material, as
        // GetPolyFlags merges them.
        if (GetPolyFlags(i) & 0x4)
            continue;
        const Orvan_CollisionMesh_Poly& p = m_pxPolys[i];
        const Orvan_Vector_3 c0 = Place(p.c[0]), c1 = Place(p.c[1]), c2 = Place(p.c[2]);
        // Made from placed corners, so it is already turned and needs no matrix, unlike the one in
        // LOSTestPolygons.
        const Orvan_Vector_3 xNormal = TriNormal(c0, c1, c2);
        *rpxOut++ = {c0, c1, c2, xNormal};
        ++iWritten;
        if (p.IsQuad() && iWritten < iMaxCount)
        {
            *rpxOut++ = {c2, Place(p.c[3]), c0, xNormal};
            ++iWritten;
        }
    }
    return iWritten;
}

// ---------------------------------------------------------------------------
// The iterator

void Orvan_Physics_CollisionMesh_Iterator::AccessNextTri()
{
    // Stepping at the end changes nothing, so further calls stay there. A quad followed by a
    // triangle goes polygon 0 first half, 0 second half, 1, then end.
    if (AtEnd())
        return;
    if (!m_ucSecondTri && m_pxMesh->GetPolys()[m_uPoly].IsQuad())
    {
        m_ucSecondTri = 1;
        return;
    }
    m_ucSecondTri = 0;
    ++m_uPoly;
}

bool Orvan_Physics_CollisionMesh_Iterator::GetCurrentTri(Orvan_Physics_Tri& rxTri) const
{
    if (AtEnd())
        return false;
    const Orvan_CollisionMesh_Poly& p = m_pxMesh->GetPolys()[m_uPoly];
    const Orvan_Vector_3* v = m_pxMesh->GetVertices();
    // The second half runs c2, c3, c0, which keeps the winding of the first. Polygons are not
    // filtered by flags here; a caller that wants that asks GetFlagsOfCurrentTri.
    const u16 a = m_ucSecondTri ? p.c[2] : p.c[0];
    const u16 b = m_ucSecondTri ? p.c[3] : p.c[1];
    const u16 c = m_ucSecondTri ? p.c[0] : p.c[2];
    rxTri = Orvan_Physics_Tri(Orvan_AVector3(v[a]), Orvan_AVector3(v[b]), Orvan_AVector3(v[c]));
    return true;
}

u16 Orvan_Physics_CollisionMesh_Iterator::GetFlagsOfCurrentTri() const
{
    // Both halves of a quad report the same word, as flags are held per polygon.
    return AtEnd() ? 0 : m_pxMesh->GetPolyFlags(m_uPoly);
}
