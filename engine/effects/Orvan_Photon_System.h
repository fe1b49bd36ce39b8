#pragma once
// Point lights (photons). Only what the entity light set-up reads exists so
// far: the photon record, the shared list a query fills and the shadow
// scale; no photon is ever made, so every list is empty.
#include "engine/core/Orvan_Bounding_Box.h"
#include "engine/core/Orvan_Types.h"
#include "engine/core/Orvan_Vector.h"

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

    static LocalPhoton LocalPhotons[MAX_LOCAL_PHOTONS];
    static u32 NumberOfLocalPhotons;
    static f32 s_fShadowVolumeScale;
};
