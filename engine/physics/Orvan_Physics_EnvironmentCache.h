#pragma once
// The pieces of the static collision world near one box, refilled only when
// the box asked for leaves the box last filled for. Only its entry points so
// far: it holds no faces, edges or corners yet.
#include "engine/core/Orvan_Bounding_Box.h"
#include "engine/core/Orvan_Types.h"

class Orvan_Physics_EnvironmentCache
{
public:
    // Covers the box, grown by the margin, whenever the box leaves the cached one.
    void Update(const Orvan_Bounding_Box& xBox, float fMargin);
    // Gives every record back and empties the cached box.
    void Flush();
    // Flush, then poly flags to ignore 0x4 and faces-only cleared.
    void Reset();

    u16 GetFlagsOfPolysToIgnore() const { return m_uFlagsOfPolysToIgnore; }
    void SetFlagsOfPolysToIgnore(u16 uFlags) { m_uFlagsOfPolysToIgnore = uFlags; }

    // Refills since the physics system last cleared it.
    static u32 s_uNumberOfCacheUpdates;

    Orvan_Bounding_Box m_xCachedBox = {1e30f, -1e30f, 1e30f, -1e30f, 1e30f, -1e30f};
    u16 m_uFlagsOfPolysToIgnore = 0x4;
    u16 m_uOptions = 0;
};
