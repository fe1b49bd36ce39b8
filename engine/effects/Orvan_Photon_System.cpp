/*
 * Gathers the lights that reach a box into one shared array, strongest first, and owns the two
 * sets of lights it draws from. A query in MakePhotonListForBoundingBox parks its box and centre
 * in static members and runs the dynamic pool and the static tree through their callbacks; these
 * reject a photon or pass it to JoinList, after which the list is sorted and cut. Because that
 * state is static, one query must end before another starts, and a caller has to use the list
 * before the next query changes it. Initialise must come before CreatePhoton, and Shutdown
 * releases both sets.
 */
#include "engine/effects/Orvan_Photon_System.h"

#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/physics/Orvan_AABB_Tree.h"

#include <algorithm>
#include <cmath>
#include <new>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_TrackingHandlePool<Orvan_Photon>* Orvan_Photon_System::s_pxDynamicPhotonList = nullptr;
Orvan_Photon* Orvan_Photon_System::s_pxStaticPhotonStorage = nullptr;
u32 Orvan_Photon_System::s_uNumberOfStaticPhotons = 0;
Orvan_AABB_Tree* Orvan_Photon_System::s_pxStaticPhotonTree = nullptr;
Orvan_Photon_System::LocalPhoton Orvan_Photon_System::LocalPhotons[Orvan_Photon_System::MAX_LOCAL_PHOTONS] = {};
u32 Orvan_Photon_System::NumberOfLocalPhotons = 0;
// Borrowed pointers to the running query's arguments. The callbacks and Attenuation dereference
// them unchecked, so those may run only inside a query.
const Orvan_Vector_3* Orvan_Photon_System::s_pxProximityTestCentre = nullptr;
const Orvan_Bounding_Box* Orvan_Photon_System::s_pxProximityTestBoundingBox = nullptr;
bool Orvan_Photon_System::s_bGettingPhotonsForEnv = false;
f32 Orvan_Photon_System::s_fShadowVolumeScale = 1.0f;

void Orvan_Photon_System::Initialise()
{
    // A pool left from an earlier call is kept. If the allocation fails the pointer stays null,
    // which the other methods test before they use the pool.
    if (!s_pxDynamicPhotonList)
        s_pxDynamicPhotonList = new (std::nothrow) Orvan_TrackingHandlePool<Orvan_Photon>(PHOTONS_PER_BLOCK);
    s_pxStaticPhotonStorage = nullptr;
    s_pxStaticPhotonTree = nullptr;
    s_uNumberOfStaticPhotons = 0;
}

void Orvan_Photon_System::Reset()
{
    if (s_pxDynamicPhotonList)
        s_pxDynamicPhotonList->Clear();
}

void Orvan_Photon_System::FreeStaticPhotons()
{
    delete[] s_pxStaticPhotonStorage;
    delete s_pxStaticPhotonTree;
    s_pxStaticPhotonStorage = nullptr;
    s_pxStaticPhotonTree = nullptr;
    s_uNumberOfStaticPhotons = 0;
}

void Orvan_Photon_System::Shutdown()
{
    delete s_pxDynamicPhotonList;
    s_pxDynamicPhotonList = nullptr;
    FreeStaticPhotons();
    NumberOfLocalPhotons = 0;
}

Orvan_Photon* Orvan_Photon_System::CreatePhoton()
{
    if (!s_pxDynamicPhotonList)
        return nullptr;
    // Failure is detected through a null pointer from GetPointer; the handle itself is not tested.
    const int iHandle = s_pxDynamicPhotonList->Allocate();
    Orvan_Photon* pxPhoton = s_pxDynamicPhotonList->GetPointer(iHandle);
    if (!pxPhoton)
        return nullptr;
    pxPhoton->m_uFlags = Orvan_Photon::FLAG_ON;
    // DestroyPhoton finds the pool slot through this handle and ignores a photon that still holds
    // the default -1.
    pxPhoton->m_iHandle = iHandle;
    return pxPhoton;
}

void Orvan_Photon_System::DestroyPhoton(const Orvan_Photon* pxPhoton)
{
    if (!pxPhoton || pxPhoton->m_iHandle == -1 || !s_pxDynamicPhotonList)
        return;
    // Only the record the handle names in use goes: a stale pointer whose
    // slot was handed out again does not take the new photon with it.
    if (s_pxDynamicPhotonList->GetPointer(pxPhoton->m_iHandle) != pxPhoton)
        return;
    s_pxDynamicPhotonList->Release(pxPhoton->m_iHandle);
}

// Ownership of the array passes in whatever the count: with a count of 0 it is freed at once. It
// must come from new[], since it is released with delete[].
void Orvan_Photon_System::SetStaticPhotons(Orvan_Photon* pxPhotons, u32 uCount)
{
    FreeStaticPhotons();
    if (!pxPhotons || uCount == 0)
    {
        delete[] pxPhotons;
        return;
    }
    // The storage and count must be in place before the tree is built, because
    // AABBTreeCreateCallback reads both.
    s_pxStaticPhotonStorage = pxPhotons;
    s_uNumberOfStaticPhotons = uCount;
    s_pxStaticPhotonTree = Orvan_AABB_Tree_Creator::Create(static_cast<int>(uCount), AABBTreeCreateCallback);
}

bool Orvan_Photon_System::AABBTreeCreateCallback(unsigned int uCount, Orvan_Bounding_Box* pxBoxes, Orvan_Vector_3*)
{
    for (unsigned int i = 0; i < uCount && i < s_uNumberOfStaticPhotons; ++i)
    {
        const Orvan_Photon& p = s_pxStaticPhotonStorage[i];
        Orvan_Bounding_Box& b = pxBoxes[i];
        b.Reset();
        const Orvan_Vector_3 xReach(p.m_fRange, p.m_fRange, p.m_fRange);
        b.Set(p.m_xPosition - xReach);
        b.Set(p.m_xPosition + xReach);
        if (!(p.m_uFlags & Orvan_Photon::FLAG_BOX_LIMITED))
            continue;
        const Orvan_Bounding_Box& l = p.m_xBox;
        // Clips the reach to the limit box axis by axis: a photon at x = 0 with range 10 and
        // limits 4 to 20 gets 4 to 10.
        b.fMinX = std::max(b.fMinX, l.fMinX), b.fMaxX = std::min(b.fMaxX, l.fMaxX);
        b.fMinY = std::max(b.fMinY, l.fMinY), b.fMaxY = std::min(b.fMaxY, l.fMaxY);
        b.fMinZ = std::max(b.fMinZ, l.fMinZ), b.fMaxZ = std::min(b.fMaxZ, l.fMaxZ);
        // A limit box wholly outside the reach would leave min above max. With limits 15 to 20 in
        // the case above, the clip gives 15 to 10, and this turns it into the flat box 15 to 15.
        b.fMaxX = std::max(b.fMaxX, b.fMinX);
        b.fMaxY = std::max(b.fMaxY, b.fMinY);
        b.fMaxZ = std::max(b.fMaxZ, b.fMinZ);
    }
    return false;
}

// Boxes that only share a face count as overlapping, so a flat box can still be hit.
static bool Overlaps(const Orvan_Bounding_Box& q, const Orvan_Bounding_Box& b)
{
    return q.fMaxX >= b.fMinX && q.fMinX <= b.fMaxX && q.fMaxY >= b.fMinY && q.fMinY <= b.fMaxY &&
           q.fMaxZ >= b.fMinZ && q.fMinZ <= b.fMaxZ;
}

// 1 - d / r at the query's centre, never below 0.
static f32 Attenuation(const Orvan_Photon& p)
{
    const Orvan_Vector_3 d = p.m_xPosition - *Orvan_Photon_System::s_pxProximityTestCentre;
    // The box tests look at the query's box but the distance runs from its centre, so a photon can
    // touch the box and still be further from the centre than its range. At distance 2.5 and range
    // 10 the result is 0.75.
    const f32 a = 1.0f - std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z) / p.m_fRange;
    return a < 0.0f ? 0.0f : a;
}

// Keeps the strongest MAX_LOCAL_PHOTONS offered. While there is room everything is taken, even an
// influence of 0; once full, a newcomer must beat the weakest entry outright, and a tie leaves the
// list as it is.
void Orvan_Photon_System::JoinList(Orvan_Photon* pxPhoton, f32 fInfluence)
{
    if (NumberOfLocalPhotons < MAX_LOCAL_PHOTONS)
    {
        LocalPhotons[NumberOfLocalPhotons++] = {pxPhoton, fInfluence};
        return;
    }
    u32 uWeakest = 0;
    for (u32 i = 1; i < MAX_LOCAL_PHOTONS; ++i)
        if (LocalPhotons[i].fInfluence < LocalPhotons[uWeakest].fInfluence)
            uWeakest = i;
    if (fInfluence > LocalPhotons[uWeakest].fInfluence)
        LocalPhotons[uWeakest] = {pxPhoton, fInfluence};
}

void Orvan_Photon_System::DynamicPhotonCallback(Orvan_Photon* pxPhoton)
{
    const Orvan_Photon& p = *pxPhoton;
    const Orvan_Bounding_Box& q = *s_pxProximityTestBoundingBox;
    if (!(p.m_uFlags & Orvan_Photon::FLAG_ON))
        return;
    if (s_bGettingPhotonsForEnv && (p.m_uFlags & Orvan_Photon::FLAG_NO_WORLD_LIGHTING))
        return;
    const f32 r = p.m_fRange;
    // Written as a negation so that a NaN range is turned away along with zero and negative ones;
    // Attenuation divides by this value.
    if (!(r > 0.0f))
        return;
    if ((p.m_uFlags & Orvan_Photon::FLAG_BOX_LIMITED) && !Overlaps(q, p.m_xBox))
        return;
    const Orvan_Vector_3& X = p.m_xPosition;
    // The reach is tested as a cube, not a sphere, so a photon near a corner of the box may pass
    // here and join with influence 0.
    if (!Overlaps(q, Orvan_Bounding_Box(X.x - r, X.x + r, X.y - r, X.y + r, X.z - r, X.z + r)))
        return;
    // Influence is the falloff times the sum of the channels: colour 200, 100, 100 at falloff 0.75
    // gives 300.
    JoinList(pxPhoton, Attenuation(p) * (p.m_afColour[0] + p.m_afColour[1] + p.m_afColour[2]));
}

bool Orvan_Photon_System::StaticPhotonCallback(unsigned short uIndex)
{
    if (uIndex >= s_uNumberOfStaticPhotons)
        return true;
    Orvan_Photon& p = s_pxStaticPhotonStorage[uIndex];
    if ((p.m_uFlags & Orvan_Photon::FLAG_BOX_LIMITED) && !Overlaps(*s_pxProximityTestBoundingBox, p.m_xBox))
        return true;
    const f32 a = Attenuation(p);
    // A shadow volume never takes a slot in the list. It lowers the shared scale instead, and the
    // darkest one wins rather than the product of them: red 0.5 at falloff 0.5 gives 0.75, and a
    // later 0.9 changes nothing.
    if (p.m_uFlags & Orvan_Photon::FLAG_SHADOW_VOLUME)
    {
        f32 s = 1.0f - p.m_afColour[0] * a;
        s = s < 0.0f ? 0.0f : s;
        if (s < s_fShadowVolumeScale)
            s_fShadowVolumeScale = s;
        return true;
    }
    JoinList(&p, a * (p.m_afColour[0] + p.m_afColour[1] + p.m_afColour[2]));
    return true;
}

int Orvan_Photon_System::PhotonSortSub(const void* pA, const void* pB)
{
    const f32 a = static_cast<const LocalPhoton*>(pA)->fInfluence;
    const f32 b = static_cast<const LocalPhoton*>(pB)->fInfluence;
    // Descending order: the stronger photon yields -1 and so comes first.
    return a < b ? 1 : (a > b ? -1 : 0);
}

void Orvan_Photon_System::MakePhotonListForBoundingBox(const Orvan_Bounding_Box& xBox, const Orvan_Vector_3& xCentre,
                                                       bool bIncludeStatic, bool bIncludeDynamic,
                                                       unsigned int uMaxPhotons, bool bClearList)
{
    // Without clearing, the entries of earlier queries stay and compete with the new ones for the
    // same slots, keeping the influence worked out at their own centre.
    if (bClearList)
        NumberOfLocalPhotons = 0;
    s_pxProximityTestCentre = &xCentre;
    s_pxProximityTestBoundingBox = &xBox;
    // Leaving out the static photons is what marks a query as one for the world, and
    // DynamicPhotonCallback then drops photons flagged as not lighting it.
    s_bGettingPhotonsForEnv = !bIncludeStatic;
    if (bIncludeDynamic)
        ForEachDynamicPhoton([](Orvan_Photon& rxPhoton) { DynamicPhotonCallback(&rxPhoton); });
    if (bIncludeStatic && s_uNumberOfStaticPhotons > 0)
    {
        s_fShadowVolumeScale = 1.0f;
        if (s_pxStaticPhotonTree)
            s_pxStaticPhotonTree->TestTree(xBox, StaticPhotonCallback);
    }
    s_bGettingPhotonsForEnv = false;
    // Equal influences keep the order they were offered in, on every platform.
    std::stable_sort(LocalPhotons, LocalPhotons + NumberOfLocalPhotons,
                     [](const LocalPhoton& a, const LocalPhoton& b) { return PhotonSortSub(&a, &b) < 0; });
    // The cut must follow the sort, or strong photons could be lost. A maximum above
    // MAX_LOCAL_PHOTONS has no effect, and 0 empties the list.
    if (NumberOfLocalPhotons > uMaxPhotons)
        NumberOfLocalPhotons = uMaxPhotons;
    // Both point at the caller's objects, which may be gone once this returns.
    s_pxProximityTestCentre = nullptr;
    s_pxProximityTestBoundingBox = nullptr;
}
