#pragma once
// Point lights (photons): dynamic ones made and destroyed at run time by
// light entities and effects, held in a pool by handle (records never move,
// so owners keep plain pointers), and static ones made once per level from
// the static lights, with a box tree over them. A query fills one shared
// list with the photons touching a box, strongest first.
#include "engine/core/Orvan_Bounding_Box.h"
#include "engine/core/Orvan_TrackingHandlePool.h"
#include "engine/core/Orvan_Types.h"
#include "engine/core/Orvan_Vector.h"

class Orvan_AABB_Tree;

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

    void SetFlag(u32 uFlag, bool bSet) { m_uFlags = bSet ? (m_uFlags | uFlag) : (m_uFlags & ~uFlag); }

    Orvan_Vector_3 m_xPosition{0.0f, 0.0f, 0.0f};
    f32 m_fRange = 0.0f;
    f32 m_afColour[3] = {0.0f, 0.0f, 0.0f};
    i32 m_iHandle = -1;
    Orvan_Bounding_Box m_xBox{0, 0, 0, 0, 0, 0};
    u32 m_uFlags = 0;
};

class Orvan_Photon_System
{
public:
    static constexpr u32 MAX_LOCAL_PHOTONS = 32;
    static constexpr u32 PHOTONS_PER_BLOCK = 16;
    struct LocalPhoton
    {
        Orvan_Photon* pxPhoton;
        f32 fInfluence;
    };

    static void Initialise();
    // Every dynamic photon goes (after the entities have let theirs go).
    static void Reset();
    static void Shutdown();

    // A dynamic photon, on, with its handle set; null when memory runs out
    // or before Initialise.
    static Orvan_Photon* CreatePhoton();
    // Null, or a handle no block holds in use, is ignored.
    static void DestroyPhoton(const Orvan_Photon* pxPhoton);

    // Fills LocalPhotons with the photons touching the box, strongest first,
    // at most uMaxPhotons of them. A list made without static photons (for
    // the world) skips dynamic photons that do not light the world.
    static void MakePhotonListForBoundingBox(const Orvan_Bounding_Box& xBox, const Orvan_Vector_3& xCentre,
                                             bool bIncludeStatic, bool bIncludeDynamic, unsigned int uMaxPhotons,
                                             bool bClearList);
    static void DynamicPhotonCallback(Orvan_Photon* pxPhoton);
    static bool StaticPhotonCallback(unsigned short uIndex);
    static int PhotonSortSub(const void* pA, const void* pB);
    // Each static photon's reach (clipped to its limit box); the tree
    // builder takes the centres itself.
    static bool AABBTreeCreateCallback(unsigned int uCount, Orvan_Bounding_Box* pxBoxes, Orvan_Vector_3* pxCentres);

    // Calls fn(photon) for every dynamic photon: the newest block first,
    // each block's photons from the last in use down.
    template <typename F> static void ForEachDynamicPhoton(F fn)
    {
        if (s_pxDynamicPhotonList)
            s_pxDynamicPhotonList->ForEach([&](int, Orvan_Photon& rxPhoton) { fn(rxPhoton); });
    }
    // Replaces the static photons (taking the array) and builds their tree.
    static void SetStaticPhotons(Orvan_Photon* pxPhotons, u32 uCount);

    static Orvan_TrackingHandlePool<Orvan_Photon>* s_pxDynamicPhotonList;
    static Orvan_Photon* s_pxStaticPhotonStorage;
    static u32 s_uNumberOfStaticPhotons;
    static Orvan_AABB_Tree* s_pxStaticPhotonTree;

    static LocalPhoton LocalPhotons[MAX_LOCAL_PHOTONS];
    static u32 NumberOfLocalPhotons;
    static const Orvan_Vector_3* s_pxProximityTestCentre;
    static const Orvan_Bounding_Box* s_pxProximityTestBoundingBox;
    static bool s_bGettingPhotonsForEnv;
    static f32 s_fShadowVolumeScale;

private:
    static void FreeStaticPhotons();
    static void JoinList(Orvan_Photon* pxPhoton, f32 fInfluence);
};
