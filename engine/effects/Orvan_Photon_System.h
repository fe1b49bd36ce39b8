#pragma once
// Point lights (photons): dynamic ones made and destroyed at run time by
// light entities and particle effects, in a pool of blocks of 16 addressed
// by handle; and the query that lists the photons touching an object's box,
// strongest first. Static photons (made from a level's static lights) wait
// for the lighting system: none is made, so queries list dynamic photons.
#include "engine/core/Orvan_Bounding_Box.h"
#include "engine/core/Orvan_Types.h"
#include "engine/core/Orvan_Vector.h"

template <typename T> class Orvan_TrackingHandlePool;

class Orvan_Photon
{
public:
    enum : u32
    {
        FLAG_ON = 0x80000000,
        FLAG_BOX_LIMITED = 0x10000000,
        FLAG_SHADOW_VOLUME = 0x08000000,
        FLAG_STATIC = 0x04000000,
        FLAG_NO_WORLD_LIGHTING = 0x02000000,
    };

    Orvan_Vector_3 m_xPosition;
    f32 m_fRange;
    f32 m_afColour[3];
    i32 m_iHandle;
    Orvan_Bounding_Box m_xBox;
    u32 m_uFlags;
};

class Orvan_Photon_System
{
public:
    static constexpr u32 MAX_LOCAL_PHOTONS = 32;
    static constexpr u32 BLOCK_SIZE = 16;

    static void Initialise();
    // Every dynamic photon is gone.
    static void Reset();
    static void Shutdown();

    // A dynamic photon, on, with its handle set; the caller sets the rest.
    // Null when memory for a new block cannot be had.
    static Orvan_Photon* CreatePhoton();
    // Gives the photon back to the pool; null, a handle of -1 or a photon
    // the pool does not hold is ignored.
    static void DestroyPhoton(const Orvan_Photon* pxPhoton);
    // Offers a dynamic photon to the list of the current query.
    static void DynamicPhotonCallback(Orvan_Photon* pxPhoton);
    // Strongest first.
    static int PhotonSortSub(const void* pA, const void* pB);
    // Calls fn(photon) for every dynamic photon: blocks from the newest, in
    // each the photons in use from the last to the first.
    template <typename F> static void ForEachDynamicPhoton(F&& fn);
    static u32 GetNumberOfDynamicPhotons();
    struct LocalPhoton
    {
        Orvan_Photon* pxPhoton;
        f32 fInfluence;
    };

    // Fills LocalPhotons with the photons touching the box, strongest first,
    // at most uMaxPhotons of them.
    static void MakePhotonListForBoundingBox(const Orvan_Bounding_Box& xBox, const Orvan_Vector_3& xCentre,
                                             bool bIncludeStatic, bool bIncludeDynamic, unsigned int uMaxPhotons,
                                             bool bClearList);

    static Orvan_TrackingHandlePool<Orvan_Photon>* s_pxDynamicPhotonList;
    static const Orvan_Vector_3* s_pxProximityTestCentre;
    static const Orvan_Bounding_Box* s_pxProximityTestBoundingBox;
    static bool s_bGettingPhotonsForEnv;
    static LocalPhoton LocalPhotons[MAX_LOCAL_PHOTONS];
    static u32 NumberOfLocalPhotons;
    static f32 s_fShadowVolumeScale;
};

#include "engine/core/Orvan_TrackingHandlePool.h"

template <typename F> void Orvan_Photon_System::ForEachDynamicPhoton(F&& fn)
{
    if (s_pxDynamicPhotonList)
        s_pxDynamicPhotonList->ForEach([&fn](int, Orvan_Photon& rxPhoton) { fn(&rxPhoton); });
}
