#pragma once
// The game's sound registry: a source that makes the same kind of sound
// again refreshes its entry (place, reach and time left) where it stands in
// the list, so one source keeps at most one entry per kind.
#include "ai/core/Rulk_Sound_Registry.h"

class Rulk_Project_Sound_Registry : public Rulk_Sound_Registry
{
public:
    void RegisterSound(u32 uSourceGUID, u32 uClassification, const Orvan_Vector_3& xPosition, float fRadius,
                       u32 uType) override;
};
