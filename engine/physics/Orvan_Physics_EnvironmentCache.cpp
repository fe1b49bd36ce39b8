#include "engine/physics/Orvan_Physics_EnvironmentCache.h"

#include "engine/core/Orvan_MemoryManagement_System.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

u32 Orvan_Physics_EnvironmentCache::s_uNumberOfCacheUpdates = 0;

void Orvan_Physics_EnvironmentCache::Update(const Orvan_Bounding_Box& xBox, float fMargin)
{
    const Orvan_Bounding_Box& c = m_xCachedBox;
    if (xBox.fMinX >= c.fMinX && xBox.fMaxX <= c.fMaxX && xBox.fMinY >= c.fMinY && xBox.fMaxY <= c.fMaxY &&
        xBox.fMinZ >= c.fMinZ && xBox.fMaxZ <= c.fMaxZ)
        return;
    m_xCachedBox = xBox;
    if (fMargin > 0.0f)
        m_xCachedBox.Grow(fMargin);
    ++s_uNumberOfCacheUpdates;
}

void Orvan_Physics_EnvironmentCache::Flush() { m_xCachedBox.Reset(); }

void Orvan_Physics_EnvironmentCache::Reset()
{
    Flush();
    m_uFlagsOfPolysToIgnore = 0x4;
    m_uOptions = 0;
}
