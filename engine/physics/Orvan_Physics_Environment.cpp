/*
 * Loads the static collision world from a big-endian chunk and answers box and ray queries on it.
 * Loading checks counts and indices against the chunk, decodes into new arrays and hands them to
 * the zone together at the end. A query walks the zone's tree to sectors and each sector's tree to
 * faces. The tree callbacks receive just a number, so the query's input, output and current sector
 * travel through statics: one query must end before the next begins. Face ids hold the sector in
 * the upper 16 bits, then the face, and the triangle of a quad in bit 0.
 */
#include "engine/physics/Orvan_Physics_Environment.h"

#include "engine/core/Orvan_CommandConsole.h"
#include "engine/core/Orvan_Endian.h"
#include "engine/core/Orvan_PrintfToBfr.h"
#include "engine/core/Orvan_Maths.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/core/Orvan_ResourceAllocator.h"
#include "engine/files/Orvan_ChunkLoading_System.h"
#include "engine/physics/Orvan_Collision_Object.h"
#include "engine/physics/Orvan_LOS.h"
#include "engine/physics/Orvan_Physics_EnvironmentCache.h"
#include "engine/render/Orvan_Material_System.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_Physics_Zone Orvan_Physics_Environment::s_xZone;
// Zone, cache and sector of the walk in progress. They are set on the way down and not cleared
// afterwards, so they mean nothing between queries.
const Orvan_Physics_Zone* Orvan_Physics_Zone::s_pxCurrentZone = nullptr;
Orvan_Physics_EnvironmentCache* Orvan_Physics_Zone::s_pxCurrentCache = nullptr;
u32 Orvan_Physics_Zone::s_uCurrentAABBSector = 0;

namespace
{
constexpr ORVAN_RESOURCE_TYPE RESOURCE_ENVIRONMENT = 3;
// Four words, a box of six floats, two words and a 16-bit flag field make 16 + 24 + 8 + 2 = 50
// bytes; the last 2 are not read.
constexpr u32 SECTOR_RECORD_BYTES = 52;
// The node count (4 bytes) and the root box (24).
constexpr u32 ZONE_TREE_HEADER_BYTES = 28;

const Orvan_LOS_InputData* g_pxInputData = nullptr;
Orvan_LOS_OutputData* g_pxOutputData = nullptr;
// Stays NO_SECTOR until a ray accepts a face; the face number beside it has a meaning only after
// that.
u32 g_uHitSector = Orvan_Physics_Zone::NO_SECTOR;
u32 g_uHitPoly = 0;
// The cache box of the running fill as triBoxOverlap takes it.
float g_afBoxCentre[3];
float g_afBoxHalfSize[3];

// Bytes up to the next multiple of four: 5 gives 3, and 8 gives 0 because the outer mask turns 4
// into 0.
u64 Padding(u64 uBytes) { return (4 - (uBytes & 3)) & 3; }

void CopyCorners(float (&aafCorners)[3][3], const Orvan_Vector_3& a, const Orvan_Vector_3& b, const Orvan_Vector_3& c)
{
    const Orvan_Vector_3* apx[3] = {&a, &b, &c};
    for (int i = 0; i < 3; ++i)
    {
        aafCorners[i][0] = apx[i]->x;
        aafCorners[i][1] = apx[i]->y;
        aafCorners[i][2] = apx[i]->z;
    }
}

void BoxCentreAndHalfSize(const Orvan_Bounding_Box& b, float (&afCentre)[3], float (&afHalf)[3])
{
    afCentre[0] = 0.5f * (b.fMaxX + b.fMinX);
    afCentre[1] = 0.5f * (b.fMaxY + b.fMinY);
    afCentre[2] = 0.5f * (b.fMaxZ + b.fMinZ);
    afHalf[0] = 0.5f * (b.fMaxX - b.fMinX);
    afHalf[1] = 0.5f * (b.fMaxY - b.fMinY);
    afHalf[2] = 0.5f * (b.fMaxZ - b.fMinZ);
}

bool TriangleOverlapsBox(const Orvan_Vector_3& a, const Orvan_Vector_3& b, const Orvan_Vector_3& c,
                         const Orvan_Bounding_Box& xBox)
{
    float afCentre[3], afHalf[3], aafCorners[3][3];
    BoxCentreAndHalfSize(xBox, afCentre, afHalf);
    CopyCorners(aafCorners, a, b, c);
    return triBoxOverlap(afCentre, afHalf, aafCorners) != 0;
}

template <typename V>
bool SegmentOverlapsBox(const V& a, const V& b, const Orvan_Bounding_Box& xBox)
{
    // Separating-axis test on the segment's midpoint and half-extent, taken relative to the box
    // centre. Touching counts as overlap because the comparisons are strict, and a segment without
    // length becomes a test of a point.
    const float C[3] = {0.5f * (xBox.fMinX + xBox.fMaxX), 0.5f * (xBox.fMinY + xBox.fMaxY),
                        0.5f * (xBox.fMinZ + xBox.fMaxZ)};
    const float H[3] = {xBox.fMaxX - C[0], xBox.fMaxY - C[1], xBox.fMaxZ - C[2]};
    const float m[3] = {0.5f * (a.x + b.x) - C[0], 0.5f * (a.y + b.y) - C[1], 0.5f * (a.z + b.z) - C[2]};
    const float d[3] = {0.5f * (b.x - a.x), 0.5f * (b.y - a.y), 0.5f * (b.z - a.z)};
    const float ad[3] = {std::fabs(d[0]), std::fabs(d[1]), std::fabs(d[2])};
    for (int i = 0; i < 3; ++i)
        if (std::fabs(m[i]) > H[i] + ad[i])
            return false;
    // The axes perpendicular to the segment and to one box axis. For the box from -1 to 1 and the
    // segment (3,0,0) to (0,3,0) the box axes find no gap (1.5 against 2.5), but the last of these
    // does: 4.5 against 3.
    if (std::fabs(d[1] * m[2] - d[2] * m[1]) > H[1] * ad[2] + H[2] * ad[1])
        return false;
    if (std::fabs(d[2] * m[0] - d[0] * m[2]) > H[0] * ad[2] + H[2] * ad[0])
        return false;
    if (std::fabs(d[0] * m[1] - d[1] * m[0]) > H[0] * ad[1] + H[1] * ad[0])
        return false;
    return true;
}

// The refusal line of a chunk that cannot be read; always 0.
__attribute__((format(printf, 1, 2))) int Refuse(const char* pszFormat, ...)
{
    va_list xArgs;
    va_start(xArgs, pszFormat);
    const std::string szLine = Orvan_FormatWhole(pszFormat, xArgs);
    va_end(xArgs);
    Orvan_CommandConsole::Printf("PHEN: %s; the physics environment is not loaded", szLine.c_str());
    return 0;
}
} // namespace

// ---------------------------------------------------------------------------
// Box tests

int planeBoxOverlap(const float afNormal[3], const float afVertex[3], const float afBoxHalfSize[3])
{
    // Picks the two opposite box corners that lie lowest and highest along the normal, both
    // relative to the vertex. The plane cuts the box when the lowest is not above it and the
    // highest is not below it.
    float afMin[3], afMax[3];
    for (int q = 0; q < 3; ++q)
    {
        const float v = afVertex[q];
        if (afNormal[q] > 0.0f)
        {
            afMin[q] = -afBoxHalfSize[q] - v;
            afMax[q] = afBoxHalfSize[q] - v;
        }
        else
        {
            afMin[q] = afBoxHalfSize[q] - v;
            afMax[q] = -afBoxHalfSize[q] - v;
        }
    }
    if (afNormal[0] * afMin[0] + afNormal[1] * afMin[1] + afNormal[2] * afMin[2] > 0.0f)
        return 0;
    // Touching counts: with half-size 1, normal (0,0,1) and the vertex at z = 1, the highest
    // corner gives 0. At z = 3 it gives -2, no overlap. A zero normal gives 0 twice and passes.
    if (afNormal[0] * afMax[0] + afNormal[1] * afMax[1] + afNormal[2] * afMax[2] >= 0.0f)
        return 1;
    return 0;
}

int triBoxOverlap(const float afBoxCentre[3], const float afBoxHalfSize[3], const float aafCorners[3][3])
{
    enum
    {
        X,
        Y,
        Z
    };
    const float* h = afBoxHalfSize;
    float v0[3], v1[3], v2[3], e0[3], e1[3], e2[3];
    // Moves the triangle so that the box is centred on the origin; each projection of the box is
    // then symmetric and a single radius describes it.
    for (int i = 0; i < 3; ++i)
    {
        v0[i] = aafCorners[0][i] - afBoxCentre[i];
        v1[i] = aafCorners[1][i] - afBoxCentre[i];
        v2[i] = aafCorners[2][i] - afBoxCentre[i];
    }
    for (int i = 0; i < 3; ++i)
    {
        e0[i] = v1[i] - v0[i];
        e1[i] = v2[i] - v1[i];
        e2[i] = v0[i] - v2[i];
    }
    // Separated when the projections [min, max] of two corners miss [-rad, rad].
    auto Separated = [](float p, float q, float rad) {
        const float fMin = p < q ? p : q;
        const float fMax = p < q ? q : p;
        return fMin > rad || fMax < -rad;
    };
    // The nine axes edge x box axis, each with the two corners that differ.
    auto AxisX = [&](float a, float b, float fa, float fb, const float* p, const float* q) {
        // Projects on (0, a, -b), which is the edge crossed with the x axis when a is the edge's z
        // and b its y. The box's radius on it is the sum of its half-sizes weighted by the
        // absolute components.
        return Separated(a * p[Y] - b * p[Z], a * q[Y] - b * q[Z], fa * h[Y] + fb * h[Z]);
    };
    auto AxisY = [&](float a, float b, float fa, float fb, const float* p, const float* q) {
        return Separated(-a * p[X] + b * p[Z], -a * q[X] + b * q[Z], fa * h[X] + fb * h[Z]);
    };
    auto AxisZ = [&](float a, float b, float fa, float fb, const float* p, const float* q) {
        return Separated(a * p[X] - b * p[Y], a * q[X] - b * q[Y], fa * h[X] + fb * h[Y]);
    };
    // The box's own axes first: the cheapest test, and the one most
    // triangles near a box fail. Every test only ever refuses, so their
    // order does not change the answer.
    for (int i = 0; i < 3; ++i)
    {
        float fMin = v0[i], fMax = v0[i];
        fMin = v1[i] < fMin ? v1[i] : fMin;
        fMax = v1[i] > fMax ? v1[i] : fMax;
        fMin = v2[i] < fMin ? v2[i] : fMin;
        fMax = v2[i] > fMax ? v2[i] : fMax;
        if (fMin > h[i] || fMax < -h[i])
            return 0;
    }
    // Both ends of an edge project to the same value on an axis perpendicular to it, so one end
    // and the opposite corner span the triangle. For e0, from v0 to v1, that is v2 with either of
    // the two.
    float fex = std::fabs(e0[X]), fey = std::fabs(e0[Y]), fez = std::fabs(e0[Z]);
    if (AxisX(e0[Z], e0[Y], fez, fey, v0, v2) || AxisY(e0[Z], e0[X], fez, fex, v0, v2) ||
        AxisZ(e0[Y], e0[X], fey, fex, v1, v2))
        return 0;
    fex = std::fabs(e1[X]);
    fey = std::fabs(e1[Y]);
    fez = std::fabs(e1[Z]);
    if (AxisX(e1[Z], e1[Y], fez, fey, v0, v2) || AxisY(e1[Z], e1[X], fez, fex, v0, v2) ||
        AxisZ(e1[Y], e1[X], fey, fex, v0, v1))
        return 0;
    fex = std::fabs(e2[X]);
    fey = std::fabs(e2[Y]);
    fez = std::fabs(e2[Z]);
    if (AxisX(e2[Z], e2[Y], fez, fey, v0, v1) || AxisY(e2[Z], e2[X], fez, fex, v0, v1) ||
        AxisZ(e2[Y], e2[X], fey, fex, v1, v2))
        return 0;
    // The last axis, the triangle's own normal; a corner of the triangle fixes the plane. A
    // triangle without area has a zero normal, which the plane test lets pass, so the twelve axes
    // before it decide.
    const float afNormal[3] = {e0[Y] * e1[Z] - e0[Z] * e1[Y], e0[Z] * e1[X] - e0[X] * e1[Z],
                               e0[X] * e1[Y] - e0[Y] * e1[X]};
    return planeBoxOverlap(afNormal, v0, h);
}

bool Orvan_Physics_Environment::DoesFaceIntersectAABB(const Orvan_AVector3& a, const Orvan_AVector3& b,
                                                       const Orvan_AVector3& c, const Orvan_Bounding_Box& xBox)
{
    return TriangleOverlapsBox(a.ToVector3(), b.ToVector3(), c.ToVector3(), xBox);
}

bool Orvan_Physics_Environment::DoesFaceIntersectAABB(const Orvan_Vector_3& a, const Orvan_Vector_3& b,
                                                       const Orvan_Vector_3& c, const Orvan_Bounding_Box& xBox)
{
    return TriangleOverlapsBox(a, b, c, xBox);
}

bool Orvan_Physics_Environment::DoesEdgeIntersectAABB(const Orvan_AVector3& a, const Orvan_AVector3& b,
                                                       const Orvan_Bounding_Box& xBox)
{
    return SegmentOverlapsBox(a, b, xBox);
}

bool Orvan_Physics_Environment::DoesEdgeIntersectAABB(const Orvan_Vector_3& a, const Orvan_Vector_3& b,
                                                       const Orvan_Bounding_Box& xBox)
{
    return SegmentOverlapsBox(a, b, xBox);
}

unsigned short Orvan_Physics_Environment::AddMaterialFlags(unsigned short uFlags, int iMaterial)
{
    // Material -1 stands for none and must not reach the lookup. Bits are added and none removed:
    // face flags 0x1 with material flags 0x280000 become 0x7.
    const unsigned int uMaterial = iMaterial == -1 ? 0 : Orvan_Material_System::GetMaterialFlags(iMaterial);
    if (uMaterial & 0x80000u)
        uFlags |= 0x2;
    if (uMaterial & 0x200000u)
        uFlags |= 0x4;
    if (uMaterial & 0x400000u)
        uFlags |= 0x8;
    return uFlags;
}

// ---------------------------------------------------------------------------
// Reading

int Orvan_Chunk_PhysicsEnvironment::Process(int iFile) const
{
    // Another version gives 0 without a console line, and the zone keeps what it holds.
    if (m_uVersion != Orvan_Physics_Zone::VERSION)
        return 0;
    return Orvan_Physics_Environment::s_xZone.Process(iFile, *this);
}

namespace
{
// Where each table of a body starts, from the header's counts.
struct BodyLayout
{
    explicit BodyLayout(const Orvan_Chunk_PhysicsEnvironment& h)
    {
        // Widened to 64 bits before multiplying, since a 32-bit count times a record size could
        // wrap and make an oversized chunk look small. One sector, four vertices, one face, one
        // flag word and one material without the material table put the vertices at 52, faces at
        // 100, edge bytes at 108, flag words at 112, materials at 116, the zone tree at 120 and
        // the nodes at 148.
        const u64 S = h.GetSectorCount(), V = h.GetVertexCount(), F = h.GetFaceCount();
        const u64 W = h.GetFlagWordCount(), M = h.GetMaterialCount(), N = h.GetNodePoolSize();
        uVertices = SECTOR_RECORD_BYTES * S;
        uFaces = uVertices + 12 * V;
        uEdgeBytes = uFaces + 8 * F;
        uFlagWords = uEdgeBytes + F + Padding(F);
        uMaterials = uFlagWords + 2 * W + Padding(2 * W);
        // The table's 4 bytes per material come before the material indices; they are stepped over
        // and not read.
        if (h.m_uFlags & Orvan_Chunk_PhysicsEnvironment::FLAG_MATERIAL_TABLE)
            uMaterials += 4 * M;
        uZoneTree = uMaterials + 2 * M + Padding(2 * M);
        uNodes = uZoneTree + ZONE_TREE_HEADER_BYTES;
        uEnd = uNodes + Orvan_LBAABB_Tree_Double_Node::STREAM_BYTES * N;
    }
    u64 uVertices, uFaces, uEdgeBytes, uFlagWords, uMaterials, uZoneTree, uNodes, uEnd;
};

Orvan_Bounding_Box ReadBox(const u8* p)
{
    return {Orvan_BE_ReadF32(p), Orvan_BE_ReadF32(p + 4), Orvan_BE_ReadF32(p + 8),
            Orvan_BE_ReadF32(p + 12), Orvan_BE_ReadF32(p + 16), Orvan_BE_ReadF32(p + 20)};
}

// Every sector's records lie inside the tables, every corner names a vertex
// and the trees fit the node pool: what the queries index with is checked
// here, once. 0 with a console line otherwise.
int CheckSectors(const u8* pucBody, const BodyLayout& L, const Orvan_Chunk_PhysicsEnvironment& h)
{
    // The caller has made sure that the whole layout lies within the body, so reading inside the
    // tables needs no further size check. The sums are 64-bit so that a first index near the
    // 32-bit limit cannot wrap past a comparison.
    const u64 S = h.GetSectorCount(), V = h.GetVertexCount(), F = h.GetFaceCount();
    const u64 W = h.GetFlagWordCount(), M = h.GetMaterialCount();
    const u64 uZoneNodes = Orvan_BE_ReadU32(pucBody + L.uZoneTree);
    // A tree of n nodes has n + 1 leaves. Fewer leaves than sectors are accepted.
    if (uZoneNodes + 1 > S)
        return Refuse("the sector tree has %llu leaves for %llu sectors",
                      static_cast<unsigned long long>(uZoneNodes + 1), static_cast<unsigned long long>(S));
    // Adds up the pool's use, the zone tree first and then each sector, which is the order in
    // which Process hands the nodes out.
    u64 uDoubles = Orvan_LBAABB_Tree::GetDoubleNodeCount(static_cast<u32>(uZoneNodes));
    if (uDoubles > h.GetNodePoolSize())
        return Refuse("the trees need more than the %u double nodes of the pool", h.GetNodePoolSize());
    for (u64 s = 0; s < S; ++s)
    {
        const u8* p = pucBody + SECTOR_RECORD_BYTES * s;
        const u64 uFirstFace = Orvan_BE_ReadU32(p);
        const u64 uFirstVertex = Orvan_BE_ReadU32(p + 4);
        const u64 uNodes = Orvan_BE_ReadU32(p + 12);
        const u64 uFirstFlag = Orvan_BE_ReadU32(p + 40);
        const u64 uFirstMaterial = Orvan_BE_ReadU32(p + 44);
        const u16 uFlags = Orvan_BE_ReadU16(p + 48);
        const unsigned long long ull = s;
        // Node counts become face counts by adding one; in 64 bits the count 0xFFFFFFFF becomes
        // 2^32 and is refused here, and the casts to 32 bits below lose nothing.
        if (uNodes + 1 > Orvan_Physics_Zone::MAX_FACES_PER_SECTOR)
            return Refuse("sector %llu has %llu faces, more than a sector holds", ull,
                          static_cast<unsigned long long>(uNodes + 1));
        const u64 uFaces = uNodes + 1;
        // Before the faces are walked: what they cost is then bounded by the pool's bytes.
        uDoubles += Orvan_LBAABB_Tree::GetDoubleNodeCount(static_cast<u32>(uNodes));
        if (uDoubles > h.GetNodePoolSize())
            return Refuse("the trees need more than the %u double nodes of the pool", h.GetNodePoolSize());
        if (uFirstFace + uFaces > F)
            return Refuse("the faces of sector %llu run past the face table", ull);
        // A shared sector stores one entry for all its faces, so just that one has to lie in the
        // table.
        const u64 uFlagsUsed = (uFlags & Orvan_Physics_Environment_Sector::SHARED_FLAGS) ? 1 : uFaces;
        if (uFirstFlag + uFlagsUsed > W)
            return Refuse("the flag words of sector %llu run past their table", ull);
        const u64 uMaterialsUsed = (uFlags & Orvan_Physics_Environment_Sector::SHARED_MATERIAL) ? 1 : uFaces;
        if (uFirstMaterial + uMaterialsUsed > M)
            return Refuse("the materials of sector %llu run past their table", ull);
        const u8* pucFace = pucBody + L.uFaces + 8 * uFirstFace;
        for (u64 q = 0; q < uFaces; ++q, pucFace += 8)
            for (int c = 0; c < 4; ++c)
            {
                const u16 uCorner = Orvan_BE_ReadU16(pucFace + 2 * c);
                // NO_CORNER marks a triangle in the fourth place only; in the first three the same
                // value is treated as an index and must be in range.
                if (c == 3 && uCorner == Orvan_Physics_Environment_Face::NO_CORNER)
                    continue;
                if (uFirstVertex + uCorner >= V)
                    return Refuse("face %llu of sector %llu names a vertex beyond the %llu there are",
                                  static_cast<unsigned long long>(q), ull, static_cast<unsigned long long>(V));
            }
    }
    return 1;
}

// Whether a body of uBody bytes fits both the chunk's size and uAvailable.
bool FitsChunk(const Orvan_Chunk_PhysicsEnvironment& h, u64 uBody, u32 uAvailable)
{
    // The chunk's size includes its header, and a size smaller than the header counts as an empty
    // body instead of wrapping around. The smaller of what the chunk states and what is available
    // then decides.
    const u32 uChunk = h.m_uSize < Orvan_Physics_Zone::HEADER_BYTES ? 0 : h.m_uSize - Orvan_Physics_Zone::HEADER_BYTES;
    const u32 uHeld = uChunk < uAvailable ? uChunk : uAvailable;
    if (uBody <= uHeld)
        return true;
    Refuse("the counts need %llu bytes and the chunk holds %u", static_cast<unsigned long long>(uBody), uHeld);
    return false;
}

template <typename T>
T* NewArray(u64 uCount)
{
    // Null means either no elements or no memory, so the caller has to look at the count as well.
    // The elements of plain number arrays are not set.
    return uCount ? new (std::nothrow) T[uCount] : nullptr;
}
} // namespace

int Orvan_Physics_Zone::Process(int iFile, const Orvan_Chunk_PhysicsEnvironment& rxHeader)
{
    if (rxHeader.m_uVersion != VERSION)
        return 0;
    // A loaded zone has to be Reset before another chunk is read. A header without sectors does
    // that Reset itself, but only reaches it when nothing is loaded.
    if (m_uSectorCount)
        return Refuse("a physics environment is loaded already");
    if (rxHeader.GetSectorCount() == 0)
    {
        Reset();
        return 1;
    }
    const u64 uBody = BodyLayout(rxHeader).uEnd;
    // How much the file holds is not known yet, so the chunk's own size is the limit, capped at
    // 0x7FFFFFFF; the body size then fits the 32-bit cast below.
    if (!FitsChunk(rxHeader, uBody, 0x7FFFFFFFu))
        return 0;
    // Read whole first: a size the file does not back costs only what it holds.
    char* pcBody = Orvan_ChunkLoading_System::ReadChunkBody(iFile, static_cast<u32>(uBody));
    if (!pcBody)
        return Refuse("the chunk is cut short");
    // The result is held back so that the temporary memory is returned on failure too. The body
    // version repeats the checks because it can also be called directly.
    const int iResult = Process(reinterpret_cast<const u8*>(pcBody), static_cast<u32>(uBody), rxHeader);
    Orvan_ChunkLoading_System::Platform_ReturnTempChunkMemory(pcBody);
    return iResult;
}

int Orvan_Physics_Zone::Process(const u8* pucBody, u32 uBytes, const Orvan_Chunk_PhysicsEnvironment& h)
{
    if (h.m_uVersion != VERSION)
        return 0;
    if (m_uSectorCount)
        return Refuse("a physics environment is loaded already");
    const u32 S = h.GetSectorCount(), V = h.GetVertexCount(), F = h.GetFaceCount();
    const u32 W = h.GetFlagWordCount(), M = h.GetMaterialCount(), N = h.GetNodePoolSize();
    if (S == 0)
    {
        Reset();
        return 1;
    }
    if (S > MAX_SECTORS)
        return Refuse("%u sectors are more than a zone holds", S);
    const BodyLayout L(h);
    // A null body counts as 0 bytes available and is refused here, since a layout with a sector is
    // never empty.
    if (!FitsChunk(h, L.uEnd, pucBody ? uBytes : 0))
        return 0;
    // Nothing has been allocated or changed up to this point, so a refusal leaves the zone as it
    // was.
    if (!CheckSectors(pucBody, L, h))
        return 0;

    Orvan_ResourceScope xScope(RESOURCE_ENVIRONMENT);
    // Local owners until everything is decoded: an early return frees whatever was allocated and
    // the members are not touched.
    std::unique_ptr<Orvan_Physics_Environment_Sector[]> pxSectors(NewArray<Orvan_Physics_Environment_Sector>(S));
    std::unique_ptr<Orvan_Physics_Environment_Vertex[]> pxVertices(NewArray<Orvan_Physics_Environment_Vertex>(V));
    std::unique_ptr<Orvan_Physics_Environment_Face[]> pxFaces(NewArray<Orvan_Physics_Environment_Face>(F));
    std::unique_ptr<u8[]> pucEdges(NewArray<u8>(F));
    std::unique_ptr<u16[]> puFlags(NewArray<u16>(W));
    std::unique_ptr<i16[]> piMaterials(NewArray<i16>(M));
    std::unique_ptr<Orvan_LBAABB_Tree_Double_Node[]> pxPool(NewArray<Orvan_LBAABB_Tree_Double_Node>(N));
    // Null is a failure only where the count is not zero.
    if (!pxSectors || (V && !pxVertices) || (F && (!pxFaces || !pucEdges)) || (W && !puFlags) ||
        (M && !piMaterials) || (N && !pxPool))
        return Refuse("no memory for its tables");

    // Sector trees point into the pool: the first nodes are the zone tree's.
    Orvan_LBAABB_Tree_Double_Node* pxNextNodes = pxPool.get();
    // CheckSectors has shown that the sum of all trees fits the pool, so the pointer never leaves
    // it. If the zone tree takes 2 double nodes and sector 0 takes 3, sector 0 starts at node 2
    // and sector 1 at node 5.
    const u32 uZoneNodes = Orvan_BE_ReadU32(pucBody + L.uZoneTree);
    pxNextNodes += Orvan_LBAABB_Tree::GetDoubleNodeCount(uZoneNodes);
    for (u32 s = 0; s < S; ++s)
    {
        const u8* p = pucBody + SECTOR_RECORD_BYTES * s;
        Orvan_Physics_Environment_Sector& r = pxSectors[s];
        r.m_uFirstFace = Orvan_BE_ReadU32(p);
        r.m_uFirstVertex = Orvan_BE_ReadU32(p + 4);
        r.m_uThirdWord = Orvan_BE_ReadU32(p + 8);
        r.m_xTree.m_uNodeCount = Orvan_BE_ReadU32(p + 12);
        r.m_xTree.m_xRootBox = ReadBox(p + 16);
        r.m_uFirstFlagWord = Orvan_BE_ReadU32(p + 40);
        r.m_uFirstMaterial = Orvan_BE_ReadU32(p + 44);
        r.m_uFlags = Orvan_BE_ReadU16(p + 48);
        const u32 uDoubles = Orvan_LBAABB_Tree::GetDoubleNodeCount(r.m_xTree.m_uNodeCount);
        r.m_xTree.m_pxNodes = uDoubles ? pxNextNodes : nullptr;
        pxNextNodes += uDoubles;
    }
    Orvan_ChunkLoading_System::YieldBackgroundProcessing();
    for (u32 i = 0; i < V; ++i)
    {
        const u8* p = pucBody + L.uVertices + 12 * static_cast<u64>(i);
        pxVertices[i].x = Orvan_BE_ReadF32(p);
        pxVertices[i].y = Orvan_BE_ReadF32(p + 4);
        pxVertices[i].z = Orvan_BE_ReadF32(p + 8);
    }
    Orvan_ChunkLoading_System::YieldBackgroundProcessing();
    for (u32 i = 0; i < F; ++i)
        for (int c = 0; c < 4; ++c)
            pxFaces[i].c[c] = Orvan_BE_ReadU16(pucBody + L.uFaces + 8 * static_cast<u64>(i) + 2 * c);
    if (F)
        std::memcpy(pucEdges.get(), pucBody + L.uEdgeBytes, F);
    for (u32 i = 0; i < W; ++i)
        puFlags[i] = Orvan_BE_ReadU16(pucBody + L.uFlagWords + 2 * static_cast<u64>(i));
    // Converted from the chunk's index to the material system's once, here, so the face lookups
    // use the stored value directly.
    for (u32 i = 0; i < M; ++i)
        piMaterials[i] = static_cast<i16>(
            Orvan_Material_System::ConvertIndex(Orvan_BE_ReadI16(pucBody + L.uMaterials + 2 * static_cast<u64>(i))));
    // One copy for the whole array, which works only while a node is exactly STREAM_BYTES large.
    // Unlike the other tables the bytes keep the order they have in the chunk.
    if (N)
        std::memcpy(pxPool[0].m_aucBytes, pucBody + L.uNodes,
                    static_cast<size_t>(N) * Orvan_LBAABB_Tree_Double_Node::STREAM_BYTES);
    // The last yield before the members are set. Through all of them the sector count is still 0,
    // so a query made meanwhile finds an empty zone.
    Orvan_ChunkLoading_System::YieldBackgroundProcessing();

    m_xZoneTree.m_uNodeCount = uZoneNodes;
    m_xZoneTree.m_xRootBox = ReadBox(pucBody + L.uZoneTree + 4);
    m_xZoneTree.m_pxNodes = uZoneNodes ? pxPool.get() : nullptr;
    // Tells Reset that the trees' nodes belong to the pool and not to the trees.
    m_bLoadedFromChunk = true;
    // From here on the zone owns the arrays as raw pointers, and Reset is what frees them.
    m_pxNodePool = pxPool.release();
    m_pxSectors = pxSectors.release();
    m_pxVertices = pxVertices.release();
    m_pxFaces = pxFaces.release();
    m_pucEdgeBytes = pucEdges.release();
    m_puFlagWords = puFlags.release();
    m_piMaterials = piMaterials.release();
    m_uSectorCount = S;
    m_uVertexCount = V;
    m_uFaceCount = F;
    m_uFlagWordCount = W;
    m_uMaterialCount = M;
    return 1;
}

// Frees the tables and returns the zone to its empty state, after which Process accepts a chunk
// again. Calling it on an empty zone does no harm, because deleting null does nothing.
void Orvan_Physics_Zone::Reset()
{
    Orvan_ResourceScope xScope(RESOURCE_ENVIRONMENT);
    // Trees whose nodes lie in the pool must not free them themselves.
    if (m_bLoadedFromChunk)
    {
        for (u32 s = 0; s < m_uSectorCount; ++s)
            m_pxSectors[s].m_xTree.m_pxNodes = nullptr;
        m_xZoneTree.m_pxNodes = nullptr;
    }
    // The pool goes before the sectors, which is possible because their trees have let go of its
    // nodes above.
    delete[] m_pxNodePool;
    m_pxNodePool = nullptr;
    m_bLoadedFromChunk = false;
    delete[] m_pxSectors;
    delete[] m_pxVertices;
    delete[] m_pxFaces;
    delete[] m_pucEdgeBytes;
    delete[] m_puFlagWords;
    delete[] m_piMaterials;
    m_pxSectors = nullptr;
    m_pxVertices = nullptr;
    m_pxFaces = nullptr;
    m_pucEdgeBytes = nullptr;
    m_puFlagWords = nullptr;
    m_piMaterials = nullptr;
    // A sector count of 0 is what the queries and both Process functions take as not loaded.
    m_uSectorCount = m_uVertexCount = m_uFaceCount = m_uFlagWordCount = m_uMaterialCount = 0;
    // The zone tree keeps its node count and box: with no sectors it is
    // never walked, and without nodes a walk finds nothing.
    delete[] m_xZoneTree.m_pxNodes;
    // For a zone from a chunk the pointer was null already and the delete above had nothing to
    // free.
    m_xZoneTree.m_pxNodes = nullptr;
}

// ---------------------------------------------------------------------------
// Faces by id

u16 Orvan_Physics_Zone::GetPolyFlags(const Orvan_Physics_Environment_Sector& rxSector, u32 uFace) const
{
    // The face number is not checked: callers pass one below the sector's face count. With first
    // word 10, face 3 reads word 13, or word 10 when the sector shares its flags. The bits from
    // the material are merged in on each call and are not stored.
    const u32 uWord = rxSector.m_uFirstFlagWord +
                      ((rxSector.m_uFlags & Orvan_Physics_Environment_Sector::SHARED_FLAGS) ? 0 : uFace);
    return Orvan_Physics_Environment::AddMaterialFlags(m_puFlagWords[uWord], GetPolyMaterial(rxSector, uFace));
}

i16 Orvan_Physics_Zone::GetPolyMaterial(const Orvan_Physics_Environment_Sector& rxSector, u32 uFace) const
{
    return m_piMaterials[rxSector.m_uFirstMaterial +
                         ((rxSector.m_uFlags & Orvan_Physics_Environment_Sector::SHARED_MATERIAL) ? 0 : uFace)];
}

const Orvan_Physics_Environment_Face* Orvan_Physics_Zone::FindFace(
    unsigned int uFaceId, const Orvan_Physics_Environment_Sector*& rpxSector) const
{
    // Id 0x0002000B splits into sector 2, face 5 and, from bit 0, the second triangle.
    const u32 uSector = uFaceId >> 16;
    const u32 uFace = (uFaceId >> 1) & 0x7FFF;
    if (uSector >= m_uSectorCount || uFace >= m_pxSectors[uSector].GetFaceCount())
        return nullptr;
    // Set before the quad test below, so the sector can be written even when null is returned;
    // callers go by the result.
    rpxSector = &m_pxSectors[uSector];
    const Orvan_Physics_Environment_Face* pxFace = &m_pxFaces[rpxSector->m_uFirstFace + uFace];
    // A triangle has no second half, so an id with bit 0 set names nothing there.
    return (uFaceId & 1) && !pxFace->IsQuad() ? nullptr : pxFace;
}

u16 Orvan_Physics_Zone::GetFaceFlags(unsigned int uFaceId) const
{
    const Orvan_Physics_Environment_Sector* pxSector = nullptr;
    // Both triangles of a quad give the same flags, as bit 0 is shifted out. An unknown id gives 0
    // here and -1 for the material.
    return FindFace(uFaceId, pxSector) ? GetPolyFlags(*pxSector, (uFaceId >> 1) & 0x7FFF) : 0;
}

i16 Orvan_Physics_Zone::GetFaceMaterial(unsigned int uFaceId) const
{
    const Orvan_Physics_Environment_Sector* pxSector = nullptr;
    return FindFace(uFaceId, pxSector) ? GetPolyMaterial(*pxSector, (uFaceId >> 1) & 0x7FFF) : -1;
}

const Orvan_Physics_Environment_Vertex* Orvan_Physics_Zone::GetFaceVertex(unsigned int uFaceId,
                                                                          unsigned int uCorner) const
{
    // A quad is cut along the diagonal from corner 0 to corner 2, and both halves keep its
    // winding. FaceSearchCallback and FindPoly_PolyCallback use the same corner order.
    static const u8 s_aaucCorners[2][3] = {{0, 1, 2}, {2, 3, 0}};
    const Orvan_Physics_Environment_Sector* pxSector = nullptr;
    const Orvan_Physics_Environment_Face* pxFace = FindFace(uFaceId, pxSector);
    if (!pxFace || uCorner > 2)
        return nullptr;
    return &m_pxVertices[pxSector->m_uFirstVertex + pxFace->c[s_aaucCorners[uFaceId & 1][uCorner]]];
}

const Orvan_Physics_Environment_Vertex* Orvan_Physics_Zone::GetVertex(unsigned int uVertexId) const
{
    const u32 uSector = uVertexId >> 16;
    if (uSector >= m_uSectorCount)
        return nullptr;
    // The lower half of the id counts from the sector's first vertex, as in the ids
    // FaceSearchCallback builds. The sum is 64-bit so that it cannot wrap back into range.
    const u64 uIndex = static_cast<u64>(m_pxSectors[uSector].m_uFirstVertex) + (uVertexId & 0xFFFF);
    return uIndex < m_uVertexCount ? &m_pxVertices[uIndex] : nullptr;
}

bool Orvan_Physics_Zone::DoesFaceIntersectAABB(unsigned int uFaceId, const Orvan_Bounding_Box& xBox) const
{
    const Orvan_Physics_Environment_Vertex* a = GetFaceVertex(uFaceId, 0);
    if (!a)
        return false;
    // Whether a corner exists depends on the face id alone for corners 0 to 2, so the test of the
    // first one covers the other two.
    return TriangleOverlapsBox(*a, *GetFaceVertex(uFaceId, 1), *GetFaceVertex(uFaceId, 2), xBox);
}

bool Orvan_Physics_Zone::DoesFaceIntersectOBB(unsigned int uFaceId, const Orvan_Collision_Object& rxObject,
                                              const Orvan_Vector_3& xPosition,
                                              const Orvan_Matrix_3x3& xOrientation) const
{
    const Orvan_Physics_Environment_Vertex* pa = GetFaceVertex(uFaceId, 0);
    if (!pa)
        return false;
    const Orvan_Vector_3 a = *pa, b = *GetFaceVertex(uFaceId, 1), c = *GetFaceVertex(uFaceId, 2);
    // About the triangle's centroid, so that far from the origin the numbers stay small.
    const Orvan_Vector_3 g = (a + b + c) * 0.3333333f;
    float aafCorners[3][3];
    // The transpose of a rotation is its inverse, so this turns the triangle into the object's own
    // axes. The oriented box is axis-aligned there and the plain box test applies.
    CopyCorners(aafCorners, xOrientation.ApplyTranspose(a - g), xOrientation.ApplyTranspose(b - g),
                xOrientation.ApplyTranspose(c - g));
    float afCentre[3], afHalf[3];
    // The bounding box is the object's own and its centre may lie off the object's origin, so the
    // offset is added to that centre and does not replace it.
    BoxCentreAndHalfSize(rxObject.GetBoundingBox(), afCentre, afHalf);
    const Orvan_Vector_3 xOffset = xOrientation.ApplyTranspose(xPosition - g);
    afCentre[0] += xOffset.x;
    afCentre[1] += xOffset.y;
    afCentre[2] += xOffset.z;
    return triBoxOverlap(afCentre, afHalf, aafCorners) != 0;
}

// ---------------------------------------------------------------------------
// Filling a cache

void Orvan_Physics_Zone::FillCache(Orvan_Physics_EnvironmentCache* pxCache) const
{
    if (!m_uSectorCount || !pxCache)
        return;
    // Set before the walk because the callbacks find their zone and cache here. Nothing is emptied
    // first: the faces found are added to what the cache holds.
    s_pxCurrentCache = pxCache;
    s_pxCurrentZone = this;
    // Worked out once for the whole fill, as FaceSearchCallback tests up to two triangles per face
    // against it.
    BoxCentreAndHalfSize(pxCache->m_xCachedBox, g_afBoxCentre, g_afBoxHalfSize);
    m_xZoneTree.TestTreeWithBB(pxCache->m_xCachedBox, FillCache_SectorCallback, 0);
}

void Orvan_Physics_Zone::FillCache_SectorCallback(unsigned int uSector)
{
    const Orvan_Physics_Zone& z = *s_pxCurrentZone;
    if (uSector >= z.m_uSectorCount)
        return;
    // Must be set before the sector's tree is walked, since FaceSearchCallback gets a face number
    // that has a meaning only within this sector.
    s_uCurrentAABBSector = uSector;
    const Orvan_Physics_Environment_Sector& r = z.m_pxSectors[uSector];
    if ((r.m_uFlags & Orvan_Physics_Environment_Sector::SHARED_FLAGS) &&
        (z.GetPolyFlags(r, 0) & s_pxCurrentCache->m_uPolyFlagsToIgnore))
        return;
    r.m_xTree.TestTreeWithBB(s_pxCurrentCache->m_xCachedBox, FaceSearchCallback, 1);
}

// Tests one face of the current sector exactly, after the tree has matched just its box, and
// passes on the ids of the parts that belong in the cache.
void Orvan_Physics_Zone::FaceSearchCallback(unsigned int q)
{
    const Orvan_Physics_Zone& z = *s_pxCurrentZone;
    Orvan_Physics_EnvironmentCache& rxCache = *s_pxCurrentCache;
    const u32 s = s_uCurrentAABBSector;
    const Orvan_Physics_Environment_Sector& r = z.m_pxSectors[s];
    if (z.GetPolyFlags(r, q) & rxCache.m_uPolyFlagsToIgnore)
        return;
    const Orvan_Physics_Environment_Face& f = z.m_pxFaces[r.m_uFirstFace + q];
    const Orvan_Physics_Environment_Vertex* v = z.m_pxVertices + r.m_uFirstVertex;
    // Face ids add twice the face number and vertex ids the corner's index: corner 7 of sector 2
    // is 0x00020007, the form GetVertex takes apart.
    const u32 uBase = s << 16;
    float aafCorners[3][3];
    bool bAdded = false;
    CopyCorners(aafCorners, v[f.c[0]], v[f.c[1]], v[f.c[2]]);
    if (triBoxOverlap(g_afBoxCentre, g_afBoxHalfSize, aafCorners))
    {
        rxCache.AddFaceToCache(uBase + 2 * q);
        bAdded = true;
    }
    // The halves are tested apart, so a quad may add one of them, both or none.
    if (f.IsQuad())
    {
        CopyCorners(aafCorners, v[f.c[2]], v[f.c[3]], v[f.c[0]]);
        if (triBoxOverlap(g_afBoxCentre, g_afBoxHalfSize, aafCorners))
        {
            rxCache.AddFaceToCache(uBase + 2 * q + 1);
            bAdded = true;
        }
    }
    // Edges and corners are not tested against the box themselves: they come along when at least
    // one half of their face overlaps it.
    if (!bAdded || (rxCache.m_uOptions & Orvan_Physics_EnvironmentCache::OPTION_FACES_ONLY))
        return;
    // For a triangle k3 is built from NO_CORNER and names no vertex. The mask below and the choice
    // of k0 for the third edge keep it from being used.
    const u32 k0 = uBase + f.c[0], k1 = uBase + f.c[1], k2 = uBase + f.c[2], k3 = uBase + f.c[3];
    // A triangle has no fourth corner: its edge c3-c0 and corner c3 are not there to add.
    u8 ucEdges = z.m_pucEdgeBytes[r.m_uFirstFace + q];
    if (!f.IsQuad())
        ucEdges &= static_cast<u8>(~(EDGE_30 | CORNER_3));
    if (ucEdges & EDGE_01)
        rxCache.AddEdgeToCache(k0, k1);
    if (ucEdges & EDGE_12)
        rxCache.AddEdgeToCache(k1, k2);
    // In a triangle this bit stands for the closing edge, from c2 back to c0.
    if (ucEdges & EDGE_23)
        rxCache.AddEdgeToCache(k2, f.IsQuad() ? k3 : k0);
    if (ucEdges & EDGE_30)
        rxCache.AddEdgeToCache(k3, k0);
    if (ucEdges & CORNER_0)
        rxCache.AddVertexToCache(k0);
    if (ucEdges & CORNER_1)
        rxCache.AddVertexToCache(k1);
    if (ucEdges & CORNER_2)
        rxCache.AddVertexToCache(k2);
    if (ucEdges & CORNER_3)
        rxCache.AddVertexToCache(k3);
}

// ---------------------------------------------------------------------------
// Rays

bool Orvan_Physics_Zone::FindPolyInLOS(const Orvan_LOS_InputData* pxInput, Orvan_LOS_OutputData* pxOutput) const
{
    if (!m_uSectorCount || !pxInput || !pxOutput)
        return false;
    // The fraction in the output is also an input: the caller sets how far along the ray a hit
    // still counts, and nothing here does so. The other output fields are written only after a
    // hit.
    g_pxOutputData = pxOutput;
    s_pxCurrentZone = this;
    g_pxInputData = pxInput;
    g_uHitSector = NO_SECTOR;
    // The tree gets the address of the fraction, not its value, so the limit that
    // FindPoly_PolyCallback lowers with each hit also holds for the rest of the walk.
    m_xZoneTree.TestTreeWithRay(pxInput->m_xStart, pxInput->m_xDelta, &pxOutput->m_fFraction,
                                FindPoly_SectorCallback, 0);
    if (g_uHitSector == NO_SECTOR)
        return false;
    const Orvan_Physics_Environment_Sector& r = m_pxSectors[g_uHitSector];
    const Orvan_Physics_Environment_Face& f = m_pxFaces[r.m_uFirstFace + g_uHitPoly];
    const Orvan_Physics_Environment_Vertex* v = m_pxVertices + r.m_uFirstVertex;
    // The first triangle's normal, also when the second was hit.
    Orvan_Vector_3 xNormal = (v[f.c[1]] - v[f.c[0]]).Cross(v[f.c[2]] - v[f.c[0]]);
    // Follows the winding of the corners and is not turned towards the ray, also when a two-sided
    // face is met from behind.
    xNormal.Normalise();
    pxOutput->m_xNormal = xNormal;
    pxOutput->m_uFlags = GetPolyFlags(r, g_uHitPoly);
    // No material, -1, arrives as 0xFFFF in the unsigned field.
    pxOutput->m_uMaterial = static_cast<u16>(GetPolyMaterial(r, g_uHitPoly));
    // Names the face by its first triangle: bit 0 is clear whichever half was hit.
    pxOutput->m_uFaceID = (g_uHitSector << 16) + 2 * g_uHitPoly;
    return true;
}

void Orvan_Physics_Zone::FindPoly_SectorCallback(unsigned int uSector)
{
    if (uSector >= s_pxCurrentZone->m_uSectorCount)
        return;
    s_uCurrentAABBSector = uSector;
    // The limit carries over from one sector to the next, so the order in which sectors are
    // visited does not change which distance wins.
    s_pxCurrentZone->m_pxSectors[uSector].m_xTree.TestTreeWithRay(g_pxInputData->m_xStart, g_pxInputData->m_xDelta,
                                                                   &g_pxOutputData->m_fFraction,
                                                                   FindPoly_PolyCallback, 1);
}

// Accepts the face if its flags pass and the ray meets it nearer than the best hit so far. The
// walk goes on after a hit, so the last face accepted is the nearest.
void Orvan_Physics_Zone::FindPoly_PolyCallback(unsigned int q)
{
    const Orvan_Physics_Zone& z = *s_pxCurrentZone;
    const Orvan_Physics_Environment_Sector& r = z.m_pxSectors[s_uCurrentAABBSector];
    const u16 uFlags = z.GetPolyFlags(r, q);
    if (Orvan_LOS::s_uPolyFlagsToTestFor != Orvan_LOS_InputData::TEST_FOR_EVERYTHING &&
        !(uFlags & Orvan_LOS::s_uPolyFlagsToTestFor))
        return;
    // Comes after the wanted flags and overrules them: a face that has both a wanted and an
    // ignored flag is passed over.
    if (uFlags & Orvan_LOS::s_uPolyFlagsToIgnore)
        return;
    // Bit 0x1 makes a single face solid from both sides, the option does so for the whole ray.
    const bool bBothSides = (uFlags & 0x1) || (g_pxInputData->m_uOptions & Orvan_LOS_InputData::OPTION_TWO_SIDED_FACES);
    const Orvan_Physics_Environment_Face& f = z.m_pxFaces[r.m_uFirstFace + q];
    const Orvan_Physics_Environment_Vertex* v = z.m_pxVertices + r.m_uFirstVertex;
    const Orvan_Vector_3& s = g_pxInputData->m_xStart;
    const Orvan_Vector_3& d = g_pxInputData->m_xDelta;
    float& rfLimit = g_pxOutputData->m_fFraction;
    bool bFront = false;
    float t = Orvan_Maths::RayIntersectsTri(s, d, v[f.c[0]], v[f.c[1]], v[f.c[2]], bFront);
    if (t >= 0.0f && t < rfLimit)
    {
        // Met from behind: the face is done, its second triangle untested.
        if (!bFront && !bBothSides)
            return;
    }
    else
    {
        if (!f.IsQuad())
            return;
        // Reached when the first half was missed or lies no nearer than the limit.
        t = Orvan_Maths::RayIntersectsTri(s, d, v[f.c[2]], v[f.c[3]], v[f.c[0]], bFront);
        // Negated as a whole so that a NaN fraction is refused as well.
        if (!(t >= 0.0f && t < rfLimit && (bFront || bBothSides)))
            return;
    }
    // With the limit at 1, a hit at 0.4 lowers it; a face at 0.6 is then refused and one at 0.25
    // takes over. At equal distance the first face found stays.
    rfLimit = t;
    g_uHitSector = s_uCurrentAABBSector;
    g_uHitPoly = q;
}
