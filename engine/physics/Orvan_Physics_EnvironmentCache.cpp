/*
 * Keeps the lists of faces, edges and corners near a box, and refills them only when a requested
 * box leaves the cached one. Update stores the new box before it prunes and asks the environment
 * to fill, because AddEdgeToCache tests against that stored box. Each record type has one pool,
 * which every cache shares, and each list is singly linked through m_pxNext. Flush returns the
 * records and empties the box together, so the next Update has to refill.
 */
#include "engine/physics/Orvan_Physics_EnvironmentCache.h"

#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/core/Orvan_ResizingMempool.h"
#include "engine/physics/Orvan_Physics_Environment.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

u32 Orvan_Physics_EnvironmentCache::s_uNumberOfCacheUpdates = 0;

namespace
{
typedef Orvan_Physics_EnvironmentCache_Face Face;
typedef Orvan_Physics_EnvironmentCache_Edge Edge;
typedef Orvan_Physics_EnvironmentCache_Corner Corner;

// Shared by every cache. Made on first use and never destroyed, so that a
// cache that outlives the program's other statics can still give back.
template <typename Record>
Orvan_ResizingMempool& Pool()
{
    static Orvan_ResizingMempool* s_pxPool =
        new Orvan_ResizingMempool(Orvan_Physics_EnvironmentCache::RECORDS_PER_BLOCK, sizeof(Record));
    return *s_pxPool;
}

template <typename Record>
Record* NewRecord(Record*& rpxHead)
{
    // The record is cleared as a whole before it is linked, so its keep word starts at 0 and the
    // next prune drops it.
    Record* pxRecord = static_cast<Record*>(Pool<Record>().Allocate());
    if (!pxRecord)
        return nullptr;
    *pxRecord = Record{};
    pxRecord->m_pxNext = rpxHead;
    rpxHead = pxRecord;
    return pxRecord;
}

template <typename Record>
void FreeAll(Record*& rpxHead)
{
    while (Record* pxRecord = rpxHead)
    {
        // The head moves on first, because the link cannot be read once the record is freed.
        rpxHead = pxRecord->m_pxNext;
        Pool<Record>().Free(pxRecord);
    }
}

template <typename Record>
void Prune(Record*& rpxHead)
{
    // ppxLink is the link that leads to the current record, either the head or a kept record's
    // m_pxNext, so removing the first needs no special case. From A, B, C with only B kept, the
    // head becomes B, then B's link becomes null.
    Record** ppxLink = &rpxHead;
    while (Record* pxRecord = *ppxLink)
    {
        if (pxRecord->m_uKeep)
        {
            ppxLink = &pxRecord->m_pxNext;
            continue;
        }
        *ppxLink = pxRecord->m_pxNext;
        Pool<Record>().Free(pxRecord);
    }
}
} // namespace

void Orvan_Physics_EnvironmentCache::Update(const Orvan_Bounding_Box& b, float fMargin)
{
    const Orvan_Bounding_Box& c = m_xCachedBox;
    // With x cached from 0 to 10, a request from 2 to 10 returns here and one from 2 to 10.5
    // refills.
    if (b.fMinX >= c.fMinX && b.fMaxX <= c.fMaxX && b.fMinY >= c.fMinY && b.fMaxY <= c.fMaxY &&
        b.fMinZ >= c.fMinZ && b.fMaxZ <= c.fMaxZ)
        return;
    m_xCachedBox = b;
    if (fMargin > 0.0f)
        m_xCachedBox.Grow(fMargin);
    // Kept records stay through the refill; the duplicate checks in the Add methods stop them from
    // being listed twice.
    PruneCache();
    Orvan_Physics_Environment::FillCache(this);
    ++s_uNumberOfCacheUpdates;
}

void Orvan_Physics_EnvironmentCache::Flush()
{
    FreeAll(m_pxFaceList);
    FreeAll(m_pxEdgeList);
    FreeAll(m_pxCornerList);
    m_xCachedBox.Reset();
}

void Orvan_Physics_EnvironmentCache::Reset()
{
    Flush();
    m_uPolyFlagsToIgnore = DEFAULT_FLAGS_TO_IGNORE;
    // Only the faces-only bit is cleared, the other options survive; ~ yields an int, hence the
    // cast.
    m_uOptions &= static_cast<u16>(~OPTION_FACES_ONLY);
}

void Orvan_Physics_EnvironmentCache::AddFaceToCache(unsigned int uFaceId)
{
    for (const Face* p = m_pxFaceList; p; p = p->m_pxNext)
        if (p->m_uFaceID == uFaceId)
            return;
    if (Face* p = NewRecord(m_pxFaceList))
        p->m_uFaceID = uFaceId;
}

void Orvan_Physics_EnvironmentCache::AddEdgeToCache(unsigned int a, unsigned int b)
{
    const Orvan_Physics_Environment_Vertex* pxA = Orvan_Physics_Environment::GetVertex(a);
    const Orvan_Physics_Environment_Vertex* pxB = Orvan_Physics_Environment::GetVertex(b);
    if (!pxA || !pxB || !Orvan_Physics_Environment::DoesEdgeIntersectAABB(*pxA, *pxB, m_xCachedBox))
        return;
    // After 3, 7 is listed, both 3, 7 and 7, 3 return here.
    for (const Edge* p = m_pxEdgeList; p; p = p->m_pxNext)
        if ((p->m_uVertexA == a && p->m_uVertexB == b) || (p->m_uVertexA == b && p->m_uVertexB == a))
            return;
    if (Edge* p = NewRecord(m_pxEdgeList))
    {
        p->m_uVertexA = a;
        p->m_uVertexB = b;
    }
}

bool Orvan_Physics_EnvironmentCache_Edge::GetEnds(Orvan_AVector3& rxA, Orvan_AVector3& rxB) const
{
    const Orvan_Physics_Environment_Vertex* pxA = Orvan_Physics_Environment::GetVertex(m_uVertexA);
    const Orvan_Physics_Environment_Vertex* pxB = Orvan_Physics_Environment::GetVertex(m_uVertexB);
    // Nothing has been written yet, so on false the caller's vectors keep their old values.
    if (!pxA || !pxB)
        return false;
    rxA = *pxA;
    rxB = *pxB;
    return true;
}

void Orvan_Physics_EnvironmentCache::AddVertexToCache(unsigned int uVertexId)
{
    for (const Corner* p = m_pxCornerList; p; p = p->m_pxNext)
        if (p->m_uVertex == uVertexId)
            return;
    if (Corner* p = NewRecord(m_pxCornerList))
        p->m_uVertex = uVertexId;
}

void Orvan_Physics_EnvironmentCache::PruneCache()
{
    Prune(m_pxFaceList);
    Prune(m_pxEdgeList);
    Prune(m_pxCornerList);
}
