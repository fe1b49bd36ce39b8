#include "engine/effects/Orvan_Photon_System.h"

#include "engine/core/Orvan_MemoryManagement_System.h"

#include <cmath>
#include <cstdlib>
#include <new>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_TrackingHandlePool<Orvan_Photon>* Orvan_Photon_System::s_pxDynamicPhotonList = nullptr;
const Orvan_Vector_3* Orvan_Photon_System::s_pxProximityTestCentre = nullptr;
const Orvan_Bounding_Box* Orvan_Photon_System::s_pxProximityTestBoundingBox = nullptr;
bool Orvan_Photon_System::s_bGettingPhotonsForEnv = false;
Orvan_Photon_System::LocalPhoton Orvan_Photon_System::LocalPhotons[Orvan_Photon_System::MAX_LOCAL_PHOTONS] = {};
u32 Orvan_Photon_System::NumberOfLocalPhotons = 0;
f32 Orvan_Photon_System::s_fShadowVolumeScale = 1.0f;

namespace
{
// Touching counts as overlapping.
bool Overlap(const Orvan_Bounding_Box& q, const Orvan_Bounding_Box& b)
{
    return q.fMaxX >= b.fMinX && q.fMinX <= b.fMaxX && q.fMaxY >= b.fMinY && q.fMinY <= b.fMaxY && q.fMaxZ >= b.fMinZ &&
           q.fMinZ <= b.fMaxZ;
}

void Join(Orvan_Photon* pxPhoton, float fInfluence)
{
    typedef Orvan_Photon_System S;
    if (S::NumberOfLocalPhotons < S::MAX_LOCAL_PHOTONS)
    {
        S::LocalPhotons[S::NumberOfLocalPhotons++] = {pxPhoton, fInfluence};
        return;
    }
    u32 uWeakest = 0;
    for (u32 i = 1; i < S::MAX_LOCAL_PHOTONS; ++i)
        if (S::LocalPhotons[i].fInfluence < S::LocalPhotons[uWeakest].fInfluence)
            uWeakest = i;
    if (fInfluence > S::LocalPhotons[uWeakest].fInfluence)
        S::LocalPhotons[uWeakest] = {pxPhoton, fInfluence};
}
} // namespace

void Orvan_Photon_System::Initialise()
{
    if (!s_pxDynamicPhotonList)
        s_pxDynamicPhotonList = new (std::nothrow) Orvan_TrackingHandlePool<Orvan_Photon>(BLOCK_SIZE);
    NumberOfLocalPhotons = 0;
}

void Orvan_Photon_System::Reset()
{
    if (s_pxDynamicPhotonList)
        s_pxDynamicPhotonList->Clear();
    NumberOfLocalPhotons = 0;
}

void Orvan_Photon_System::Shutdown()
{
    delete s_pxDynamicPhotonList;
    s_pxDynamicPhotonList = nullptr;
    NumberOfLocalPhotons = 0;
}

u32 Orvan_Photon_System::GetNumberOfDynamicPhotons()
{
    u32 uCount = 0;
    ForEachDynamicPhoton([&uCount](Orvan_Photon*) { ++uCount; });
    return uCount;
}

Orvan_Photon* Orvan_Photon_System::CreatePhoton()
{
    if (!s_pxDynamicPhotonList)
        return nullptr;
    const int iHandle = s_pxDynamicPhotonList->Allocate();
    Orvan_Photon* pxPhoton = iHandle >= 0 ? s_pxDynamicPhotonList->GetPointer(iHandle) : nullptr;
    if (!pxPhoton)
        return nullptr;
    pxPhoton->m_uFlags = Orvan_Photon::FLAG_ON;
    pxPhoton->m_iHandle = iHandle;
    return pxPhoton;
}

void Orvan_Photon_System::DestroyPhoton(const Orvan_Photon* pxPhoton)
{
    if (!pxPhoton || !s_pxDynamicPhotonList)
        return;
    // Found by address among the photons in use, so that a photon the pool
    // no longer holds (a reset freed its block) is never read.
    int iHandle = -1;
    s_pxDynamicPhotonList->ForEach([pxPhoton, &iHandle](int iIn, Orvan_Photon& rxPhoton) {
        if (&rxPhoton == pxPhoton)
            iHandle = iIn;
    });
    if (iHandle != -1 && pxPhoton->m_iHandle != -1)
        s_pxDynamicPhotonList->Release(iHandle);
}

void Orvan_Photon_System::DynamicPhotonCallback(Orvan_Photon* pxPhoton)
{
    const Orvan_Photon& p = *pxPhoton;
    if (!(p.m_uFlags & Orvan_Photon::FLAG_ON))
        return;
    if (s_bGettingPhotonsForEnv && (p.m_uFlags & Orvan_Photon::FLAG_NO_WORLD_LIGHTING))
        return;
    const float r = p.m_fRange;
    if (!(r > 0.0f))
        return;
    const Orvan_Bounding_Box& q = *s_pxProximityTestBoundingBox;
    if ((p.m_uFlags & Orvan_Photon::FLAG_BOX_LIMITED) && !Overlap(q, p.m_xBox))
        return;
    const Orvan_Vector_3& x = p.m_xPosition;
    if (!(q.fMaxX >= x.x - r && q.fMinX <= x.x + r && q.fMaxY >= x.y - r && q.fMinY <= x.y + r &&
          q.fMaxZ >= x.z - r && q.fMinZ <= x.z + r))
        return;
    const float d = (x - *s_pxProximityTestCentre).Length();
    float a = 1.0f - d / r;
    if (a < 0.0f)
        a = 0.0f;
    Join(pxPhoton, a * (p.m_afColour[0] + p.m_afColour[1] + p.m_afColour[2]));
}

int Orvan_Photon_System::PhotonSortSub(const void* pA, const void* pB)
{
    const float a = static_cast<const LocalPhoton*>(pA)->fInfluence;
    const float b = static_cast<const LocalPhoton*>(pB)->fInfluence;
    return a < b ? 1 : (a > b ? -1 : 0);
}

void Orvan_Photon_System::MakePhotonListForBoundingBox(const Orvan_Bounding_Box& xBox, const Orvan_Vector_3& xCentre,
                                                       bool bIncludeStatic, bool bIncludeDynamic,
                                                       unsigned int uMaxPhotons, bool bClearList)
{
    if (bClearList)
        NumberOfLocalPhotons = 0;
    s_pxProximityTestCentre = &xCentre;
    s_pxProximityTestBoundingBox = &xBox;
    s_bGettingPhotonsForEnv = !bIncludeStatic;
    if (bIncludeDynamic)
        ForEachDynamicPhoton([](Orvan_Photon* pxPhoton) { DynamicPhotonCallback(pxPhoton); });
    // No static photon exists yet; a query that would search them starts
    // from full light.
    if (bIncludeStatic)
        s_fShadowVolumeScale = 1.0f;
    s_bGettingPhotonsForEnv = false;
    std::qsort(LocalPhotons, NumberOfLocalPhotons, sizeof(LocalPhoton), PhotonSortSub);
    if (NumberOfLocalPhotons > uMaxPhotons)
        NumberOfLocalPhotons = uMaxPhotons;
    s_pxProximityTestCentre = nullptr;
    s_pxProximityTestBoundingBox = nullptr;
}
