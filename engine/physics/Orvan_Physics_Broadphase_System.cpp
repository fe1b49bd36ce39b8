/*
 * Finds which physics bodies lie near one another, or near a box, without testing every pair.
 * Adding a body walks the grid cells under its collision box, offers pairings with the bodies
 * already listed there, and then lists it. Box queries walk cells in the same way and test the
 * bodies they meet. Entries live in one growing pool per hash, and a bucket counts as empty unless
 * its generation number is current, so entry pointers last only until the pool grows and entries
 * only until the next reset. Collected queries share one global stamp, written on the bodies,
 * which keeps a body from being collected twice.
 */
#include "engine/physics/Orvan_Physics_Broadphase_System.h"

#include "engine/core/Orvan_CommandConsole.h"
#include "engine/core/Orvan_Maths.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/physics/Orvan_OBB.h"
#include "engine/physics/Orvan_Physics_Pairing.h"
#include "engine/physics/Orvan_Physics_RigidBodyInstance.h"
#include "engine/physics/Orvan_Physics_System.h"

#include <algorithm>
#include <climits>
#include <initializer_list>
#include <new>

// Defined ahead of the two hashes, whose constructors allocate. Objects in one source file are
// constructed in the order of their definitions and destroyed in reverse, so this one is there
// before both hashes and outlives them.
static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_Physics_SpatialHash g_xStaticObjects_SpatialHash("static");
Orvan_Physics_SpatialHash g_xDynamicObjects_SpatialHash("dynamic");

namespace
{
typedef Orvan_Physics_RigidBodyInstance Body;
typedef Orvan_Physics_SpatialHash Hash;

// A box within the insertion limit touches at most 16 cells along an axis.
// A larger query box walks the hash's entries instead of its cells: the
// same bodies, found without visiting millions of empty cells.
constexpr u64 MOST_CELLS_WALKED = 16 * 16 * 16;

// Query results are told apart by the number of the query that found them.
u32 g_uQueryStamp = 0;

bool Overlap(const Orvan_Bounding_Box& a, const Orvan_Bounding_Box& b)
{
    return a.fMaxX >= b.fMinX && a.fMinX <= b.fMaxX && a.fMaxY >= b.fMinY && a.fMinY <= b.fMaxY && a.fMaxZ >= b.fMinZ &&
           a.fMinZ <= b.fMaxZ;
}

// Calls the function with the key of every cell of the range, x slowest and
// z fastest, stepping the key instead of working it out again.
template <typename Fn>
void ForEachCell(const Hash::CellRange& r, Fn&& fn)
{
    u32 kx = Hash::CellKey(r.x0, r.y0, r.z0);
    // The counters are wider than the int bounds, so a range that ends at the int limit still ends
    // the loop. The key may wrap, and unsigned arithmetic keeps it equal to CellKey of the next
    // cell: from cell (-1, 0, 0) with key 2^32 - 7, one step gives key 0, that of cell (0, 0, 0).
    for (long long x = r.x0; x <= r.x1; ++x, kx += Hash::KEY_X)
    {
        u32 ky = kx;
        for (long long y = r.y0; y <= r.y1; ++y, ky += Hash::KEY_Y)
        {
            u32 k = ky;
            for (long long z = r.z0; z <= r.z1; ++z, k += Hash::KEY_Z)
                fn(k);
        }
    }
}

// Calls the function with every entry that may hold a body under the box:
// the entries with the keys of its cells, or every entry for a box of more
// cells than a listed body can touch. False when the box covers no cell.
template <typename Fn>
bool ForEachCandidate(const Hash& rxHash, const Orvan_Bounding_Box& xBox, Fn&& fn)
{
    // The function returns true to stop the walk. It may be given one body several times, once per
    // cell that lists it, and also distant bodies whose cells merely share a key: cells (503, 0,
    // 0) and (0, 7, 0) both have key 3521. Callers therefore have to test the body itself.
    Hash::CellRange r;
    if (!Hash::GetCellRange(xBox, r))
        return false;
    // A cube from 0 to 100 covers indices 0 to 25 on each axis, 26^3 = 17576 cells, and so takes
    // this path through the 16384 buckets.
    if (r.GetCount() > MOST_CELLS_WALKED)
    {
        for (u32 b = 0; b < Hash::BUCKET_COUNT; ++b)
            for (const Hash::Entry* e = rxHash.GetBucket(b); e != nullptr; e = rxHash.GetNext(e))
                if (fn(*e))
                    return true;
        return true;
    }
    bool bStop = false;
    // ForEachCell cannot be broken off, so after a stop the remaining cells are still stepped
    // through, and the flag ends their inner loops at once.
    ForEachCell(r, [&](u32 k) {
        for (const Hash::Entry* e = rxHash.GetBucket(Hash::BucketOf(k)); e != nullptr && !bStop; e = rxHash.GetNext(e))
            if (e->uKey == k && fn(*e))
                bStop = true;
    });
    return true;
}

void Add(Hash& rxHash, Body* pxBody, bool bFindPairings, bool bInsert)
{
    const Orvan_Bounding_Box& b = pxBody->GetCollisionTestBox();
    // A body turned away here gets neither pairings nor entries. A length that is not a number
    // fails these comparisons and is left for GetCellRange to refuse.
    if (b.fMaxX - b.fMinX > Hash::LONGEST_BOX || b.fMaxY - b.fMinY > Hash::LONGEST_BOX ||
        b.fMaxZ - b.fMinZ > Hash::LONGEST_BOX)
        return;
    Hash::CellRange r;
    if (!Hash::GetCellRange(b, r))
        return;
    // A return inside this function ends the work for one cell only; the walk then goes on to the
    // next.
    ForEachCell(r, [&](u32 k) {
        const u32 uBucket = Hash::BucketOf(k);
        for (const Hash::Entry* e = rxHash.GetBucket(uBucket); e != nullptr; e = rxHash.GetNext(e))
        {
            if (e->uKey != k)
                continue;
            // Listed here already: nothing more to do in this cell.
            if (e->pxBody == pxBody)
                return;
            if (bFindPairings)
            {
                Body* pxListed = e->pxBody;
                // The pair is asked for the same way round whichever body was added first. Two
                // bodies that share several cells come through here once for each of them.
                if (pxBody->GetHandle() < pxListed->GetHandle())
                    Orvan_Physics_Pairing::GetOrCreatePairing(pxBody, pxListed, true);
                else
                    Orvan_Physics_Pairing::GetOrCreatePairing(pxListed, pxBody, true);
            }
        }
        if (!bInsert)
            return;
        // Taking an entry may move the whole pool, so no entry pointer from the loop above may be
        // used after this. On null the body is missing from this cell, and the other cells are
        // still tried.
        if (Hash::Entry* e = rxHash.TakeEntry())
        {
            e->pxBody = pxBody;
            e->uKey = k;
            // Assigned rather than merged, because a reused entry still holds its old link and
            // Link will OR the bucket's head into these bits.
            e->uNextAndKind = pxBody->m_bExternallyControlled ? Hash::EXTERNAL : 0;
            rxHash.Link(uBucket, e);
        }
    });
}

bool DoesOBBIntersect(const Hash& rxHash, const Orvan_OBB& xBox, int iHandleToIgnore)
{
    const Orvan_AMatrix3x3& M = xBox.m_xOrientation;
    const Orvan_AVector3& h = xBox.m_xHalfExtents;
    const Orvan_AVector3& c = xBox.m_xCentre;
    float afHalf[3];
    // Half the width of the upright box around the oriented one: each half extent adds the size of
    // its axis' component along k. Half extents (1, 2, 0.5) turned a quarter turn about z give (2,
    // 1, 0.5).
    for (int k = 0; k < 3; ++k)
        afHalf[k] =
            Orvan_Maths::Abs(h.x * M.m[k]) + Orvan_Maths::Abs(h.y * M.m[3 + k]) + Orvan_Maths::Abs(h.z * M.m[6 + k]);
    const Orvan_Bounding_Box xWorld = {c.x - afHalf[0], c.x + afHalf[0], c.y - afHalf[1],
                                       c.y + afHalf[1], c.z - afHalf[2], c.z + afHalf[2]};
    bool bHit = false;
    ForEachCandidate(rxHash, xWorld, [&](const Hash::Entry& e) {
        const Body* pxBody = e.pxBody;
        if (pxBody->GetHandle() == iHandleToIgnore || pxBody->m_bIgnore)
            return false;
        // Compares the two oriented boxes themselves, so a shared cell or key alone is no hit. The
        // first hit ends the walk.
        bHit = Orvan_OBB(pxBody->GetHalfExtents(), pxBody->GetCollisionMeshCentre(), pxBody->GetOrientation())
                   .Intersects(xBox);
        return bHit;
    });
    return bHit;
}
} // namespace

u64 Orvan_Physics_SpatialHash::CellRange::GetCount() const
{
    if (x1 < x0 || y1 < y0 || z1 < z0)
        return 0;
    // Widened before subtracting, because bounds near opposite int limits lie further apart than
    // an int can hold.
    return static_cast<u64>(static_cast<long long>(x1) - x0 + 1) *
           static_cast<u64>(static_cast<long long>(y1) - y0 + 1) *
           static_cast<u64>(static_cast<long long>(z1) - z0 + 1);
}

Orvan_Physics_SpatialHash::Orvan_Physics_SpatialHash(const char* pszName, u32 uMostEntries)
    : m_pxPool(nullptr), m_uCapacity(0), m_uMostEntries(std::min(uMostEntries, MOST_ENTRIES)),
      m_pszName(pszName)
{
    const u32 uFirst = std::min(ENTRY_COUNT, m_uMostEntries);
    // If this fails the capacity stays 0, and the first TakeEntry tries again with a small pool.
    m_pxPool = new (std::nothrow) Entry[uFirst];
    if (m_pxPool != nullptr)
        m_uCapacity = uFirst;
    // Generation 0 marks a bucket as never written: the Reset below moves the hash on to
    // generation 1, so all of them start out empty.
    for (Bucket& b : m_axBuckets)
        b = {0, 0};
    Reset();
}

Orvan_Physics_SpatialHash::~Orvan_Physics_SpatialHash()
{
    delete[] m_pxPool;
}

void Orvan_Physics_SpatialHash::Reset()
{
    // A new generation empties every bucket at once; after 2^32 of them the
    // old marks are cleared.
    if (++m_uGeneration == 0)
    {
        // Without this, a bucket last written in generation 5 would look current when the count
        // came to 5 again, and would lead to entries long since reused.
        for (Bucket& b : m_axBuckets)
            b.uGeneration = 0;
        m_uGeneration = 1;
    }
    m_uNextFree = 0;
}

Orvan_Physics_SpatialHash::Entry* Orvan_Physics_SpatialHash::TakeEntry()
{
    if (m_uNextFree == m_uCapacity && m_uCapacity < m_uMostEntries)
    {
        // The pool goes from 10922 entries to 21844, then 43688. Past half the limit it goes
        // straight to the limit, which also keeps the doubling from overflowing.
        const u32 uCapacity = m_uCapacity > m_uMostEntries / 2 ? m_uMostEntries : std::max(2 * m_uCapacity, 16u);
        if (Entry* pxPool = new (std::nothrow) Entry[uCapacity])
        {
            // Links are indices, so they hold good in the copy. The old pool is deleted only after
            // the copy, and is kept as it was if the allocation failed.
            std::copy(m_pxPool, m_pxPool + m_uNextFree, pxPool);
            delete[] m_pxPool;
            m_pxPool = pxPool;
            m_uCapacity = uCapacity;
        }
    }
    if (m_uNextFree < m_uCapacity)
        return &m_pxPool[m_uNextFree++];
    if (!m_bReportedFull)
    {
        m_bReportedFull = true;
        Orvan_CommandConsole::Printf("Physics: the %s broadphase cannot grow beyond %u entries; bodies beyond it "
                                     "are not listed until it is emptied",
                                     m_pszName, m_uCapacity);
    }
    return nullptr;
}

// The entry must come from the present pool, since its index is its distance from the pool's
// start, and its next bits must be zero, since the old head is merged in with OR.
void Orvan_Physics_SpatialHash::Link(u32 uBucket, Entry* pxEntry)
{
    Bucket& b = m_axBuckets[uBucket];
    // A head left from an earlier generation would chain the new entry to entries already given
    // up.
    if (b.uGeneration != m_uGeneration)
    {
        b.uGeneration = m_uGeneration;
        b.uHead = 0;
    }
    pxEntry->uNextAndKind |= b.uHead;
    b.uHead = static_cast<u32>(pxEntry - m_pxPool) + 1;
}

// Nothing leads from a body to its entries, so all current buckets are searched. Entries unlinked
// here are not reused until the next Reset rewinds the pool.
void Orvan_Physics_SpatialHash::Remove(const Orvan_Physics_RigidBodyInstance* pxBody)
{
    for (Bucket& b : m_axBuckets)
    {
        if (b.uGeneration != m_uGeneration)
            continue;
        // The link that leads to the entry looked at: the bucket's head,
        // then each entry's next index (its kind bit kept).
        u32* puLink = &b.uHead;
        // A head uses all 32 bits for its index; a link inside an entry must leave that entry's
        // own kind bit alone.
        u32 uMask = ~0u;
        while (Entry* e = At(*puLink & uMask))
        {
            if (e->pxBody == pxBody)
            {
                *puLink = (*puLink & ~uMask) | (e->uNextAndKind & ~EXTERNAL);
                // The same link is looked at again, as it now leads to another entry. In a chain
                // 5, 3, 2 where 3 and 2 belong to the body, the link in 5 becomes 2 and then 0.
                continue;
            }
            puLink = &e->uNextAndKind;
            uMask = ~EXTERNAL;
        }
    }
}

void Orvan_Physics_SpatialHash::Refresh(const Orvan_Physics_RigidBodyInstance* pxBody)
{
    // Only the kind bit changes. The next index is kept, so the chain being walked stays whole.
    for (u32 b = 0; b < BUCKET_COUNT; ++b)
        for (Entry* e = const_cast<Entry*>(GetBucket(b)); e != nullptr; e = const_cast<Entry*>(GetNext(e)))
            if (e->pxBody == pxBody)
                e->uNextAndKind = (e->uNextAndKind & ~EXTERNAL) | (pxBody->m_bExternallyControlled ? EXTERNAL : 0);
}

int Orvan_Physics_SpatialHash::CellIndex(float c)
{
    float f = c * INVERSE_CELL_SIZE;
    // Cell 1 runs from 2 up to but not including 6: 5.9 gives 1.475 + 0.5, cut to 1, while 6 gives
    // 2.
    f = f > 0.0f ? f + 0.5f : f - 0.5f;
    if (f >= 2147483648.0f)
        return INT_MAX;
    // The negated comparison also catches a value that is not a number, whose conversion to int
    // would be undefined, as it is for one out of range.
    if (!(f > -2147483648.0f))
        return INT_MIN;
    return static_cast<int>(f);
}

u32 Orvan_Physics_SpatialHash::CellKey(int ix, int iy, int iz)
{
    return static_cast<u32>(ix) * KEY_X + static_cast<u32>(iy) * KEY_Y + static_cast<u32>(iz) * KEY_Z;
}

bool Orvan_Physics_SpatialHash::GetCellRange(const Orvan_Bounding_Box& b, CellRange& r)
{
    const float af[6] = {b.fMinX, b.fMaxX, b.fMinY, b.fMaxY, b.fMinZ, b.fMaxZ};
    // Only NaN differs from itself. The range is left unwritten in this case.
    for (float f : af)
        if (f != f)
            return false;
    r = {CellIndex(b.fMinX), CellIndex(b.fMaxX), CellIndex(b.fMinY),
         CellIndex(b.fMaxY), CellIndex(b.fMinZ), CellIndex(b.fMaxZ)};
    // A saturated index no longer says which cell was meant. INT_MAX can only come from
    // saturation, since the largest float below 2^31 is 2^31 - 128.
    return r.x1 != INT_MAX && r.y1 != INT_MAX && r.z1 != INT_MAX && r.x0 != INT_MIN && r.y0 != INT_MIN &&
           r.z0 != INT_MIN;
}

void Orvan_Physics_Broadphase_System::Reset()
{
    for (Hash* pxHash : {&g_xStaticObjects_SpatialHash, &g_xDynamicObjects_SpatialHash})
    {
        pxHash->Reset();
        // The hash's own Reset leaves this flag set, so emptying the dynamic hash alone does not
        // bring the message back.
        pxHash->m_bReportedFull = false;
    }
}

void Orvan_Physics_Broadphase_System::ResetDynamicBroadphase()
{
    g_xDynamicObjects_SpatialHash.Reset();
}

void Orvan_Physics_Broadphase_System::ResetStaticBroadphase()
{
    g_xStaticObjects_SpatialHash.Reset();
}

void Orvan_Physics_Broadphase_System::AddObjectToStaticBroadphase(Body* pxBody, bool bFindPairings, bool bInsert)
{
    Add(g_xStaticObjects_SpatialHash, pxBody, bFindPairings, bInsert);
}

void Orvan_Physics_Broadphase_System::AddObjectToDynamicBroadphase(Body* pxBody, bool bFindPairings, bool bInsert)
{
    Add(g_xDynamicObjects_SpatialHash, pxBody, bFindPairings, bInsert);
}

bool Orvan_Physics_Broadphase_System::DoesOBBIntersectDynamicObjects(const Orvan_OBB& xBox, int iHandleToIgnore)
{
    return DoesOBBIntersect(g_xDynamicObjects_SpatialHash, xBox, iHandleToIgnore);
}

bool Orvan_Physics_Broadphase_System::DoesOBBIntersectStaticObjects(const Orvan_OBB& xBox, int iHandleToIgnore)
{
    Orvan_Physics_System::UpdateBroadphaseIfStaticObjectsHaveChanged();
    return DoesOBBIntersect(g_xStaticObjects_SpatialHash, xBox, iHandleToIgnore);
}

void Orvan_Physics_Broadphase_System::RemoveObject(const Body* pxBody)
{
    // Entries hold plain pointers, and later walks would follow one left behind. The caller does
    // not say which hash listed the body, so both are searched.
    g_xStaticObjects_SpatialHash.Remove(pxBody);
    g_xDynamicObjects_SpatialHash.Remove(pxBody);
}

void Orvan_Physics_Broadphase_System::RefreshObject(const Body* pxBody)
{
    g_xStaticObjects_SpatialHash.Refresh(pxBody);
    g_xDynamicObjects_SpatialHash.Refresh(pxBody);
}

void Orvan_Physics_Broadphase_Query::Free()
{
    while (Orvan_Physics_Broadphase_Entry* px = m_pxFirst)
    {
        // The head moves on first, because the link to the rest is inside the entry about to be
        // deleted.
        m_pxFirst = px->m_pxNext;
        delete px;
    }
}

void Orvan_Physics_Broadphase_Query::Begin()
{
    // The previous results are deleted here, so entries obtained from this object must not be used
    // once it makes another query.
    Free();
    m_bFull = false;
    // Number 0 is never given to a query, so a body whose stamp was cleared matches none.
    if (++g_uQueryStamp == 0)
    {
        // After 2^32 queries the marks start again from clean bodies.
        for (Body* pxList : {Body::s_pxDynamicList, Body::s_pxStaticList, Body::s_pxExternallyControlledList})
            for (Body* pxBody = pxList; pxBody != nullptr; pxBody = pxBody->GetNext())
                pxBody->m_uBroadphaseQueryStamp = 0;
        g_uQueryStamp = 1;
    }
    m_uStamp = g_uQueryStamp;
}

void Orvan_Physics_Broadphase_Query::Offer(Body* pxBody, const Orvan_Bounding_Box& xBox)
{
    // A body holds one stamp only, so a query has to finish collecting before another begins.
    // Ignored bodies are not filtered here; the callers do that.
    if (m_bFull || pxBody->m_uBroadphaseQueryStamp == m_uStamp || !Overlap(pxBody->GetCollisionTestBox(), xBox))
        return;
    Orvan_Physics_Broadphase_Entry* px = new (std::nothrow) Orvan_Physics_Broadphase_Entry{pxBody, m_pxFirst};
    if (px == nullptr)
    {
        m_bFull = true;
        return;
    }
    // Stamped only once the entry exists. Prepending is what reverses the order of the results.
    pxBody->m_uBroadphaseQueryStamp = m_uStamp;
    m_pxFirst = px;
}

void Orvan_Physics_Broadphase_Query::FromHash(const Hash& rxHash, const Orvan_Bounding_Box& xBox, bool bExternalOnly)
{
    ForEachCandidate(rxHash, xBox, [&](const Hash::Entry& e) {
        // The bit in the entry is tested before the body is read at all; the body's own flag is
        // then checked as well.
        if (bExternalOnly && !e.IsExternal())
            return false;
        if (!e.pxBody->m_bIgnore && (!bExternalOnly || e.pxBody->m_bExternallyControlled))
            Offer(e.pxBody, xBox);
        return false;
    });
}

void Orvan_Physics_Broadphase_Query::MakeQuery(const Orvan_Bounding_Box& xBox, bool bStatic, bool bExternallyControlled,
                                               bool bActors, bool bOthers)
{
    Begin();
    if (bExternallyControlled)
        FromHash(g_xDynamicObjects_SpatialHash, xBox, true);
    if (bStatic)
    {
        Orvan_Physics_System::UpdateBroadphaseIfStaticObjectsHaveChanged();
        FromHash(g_xStaticObjects_SpatialHash, xBox, false);
    }
    // Moving bodies come from the body list, so one whose box is too long for the hash is still
    // found. Two passes keep the groups apart: as each find goes to the front, actors end up ahead
    // of the others.
    if (bOthers)
        for (Body* pxBody = Body::s_pxDynamicList; pxBody != nullptr; pxBody = pxBody->GetNext())
            if (!pxBody->m_bActor && !pxBody->m_bIgnore)
                Offer(pxBody, xBox);
    if (bActors)
        for (Body* pxBody = Body::s_pxDynamicList; pxBody != nullptr; pxBody = pxBody->GetNext())
            if (pxBody->m_bActor && !pxBody->m_bIgnore)
                Offer(pxBody, xBox);
}

void Orvan_Physics_Broadphase_Query::MakeQuery_StandardActorMovement(const Orvan_Bounding_Box& xBox,
                                                                     bool bExternallyControlled, bool bActors,
                                                                     bool bOthers)
{
    Begin();
    if (bExternallyControlled)
        FromHash(g_xDynamicObjects_SpatialHash, xBox, true);
    Orvan_Physics_System::UpdateBroadphaseIfStaticObjectsHaveChanged();
    FromHash(g_xStaticObjects_SpatialHash, xBox, false);
    if (!bActors && !bOthers)
        return;
    // One pass serves both groups, so unlike in MakeQuery actors and other bodies come out mixed,
    // in reverse list order.
    for (Body* pxBody = Body::s_pxDynamicList; pxBody != nullptr; pxBody = pxBody->GetNext())
    {
        if (pxBody->m_bIgnore || pxBody->m_bIgnoreDynamicObjects)
            continue;
        // Moving bodies that actors can push are the pairings' business.
        if (pxBody->m_bActor ? bActors : (bOthers && pxBody->m_bActorsDontPushMe))
            Offer(pxBody, xBox);
    }
}
