#include "engine/effects/Orvan_Photon_System.h"

#include "engine/core/Orvan_MemoryManagement_System.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_Photon_System::LocalPhoton Orvan_Photon_System::LocalPhotons[Orvan_Photon_System::MAX_LOCAL_PHOTONS] = {};
u32 Orvan_Photon_System::NumberOfLocalPhotons = 0;
f32 Orvan_Photon_System::s_fShadowVolumeScale = 1.0f;

void Orvan_Photon_System::MakePhotonListForBoundingBox(const Orvan_Bounding_Box&, const Orvan_Vector_3&, bool bIncludeStatic,
                                                       bool, unsigned int, bool bClearList)
{
    if (bClearList)
        NumberOfLocalPhotons = 0;
    if (bIncludeStatic)
        s_fShadowVolumeScale = 1.0f;
}
