#pragma once
// A movement query: how far an oriented box can travel along a displacement
// before it meets the world or bodies. Constructing the results runs it.
// Not built yet beyond its interface: nothing is met, so every query covers
// its whole displacement.
#include "engine/core/Orvan_Types.h"
#include "engine/core/Orvan_Vector.h"
#include "engine/physics/Orvan_OBB.h"

class Orvan_Physics_MovementQuery
{
public:
    // 1 one sphere, 2 a stack of spheres, any other value the box itself.
    typedef u32 ORVAN_PMQ_COLLISION_PROXY;

    Orvan_Physics_MovementQuery(const Orvan_AVector3& xStart, const Orvan_AVector3& xDisplacement,
                                const Orvan_OBB& xBox, ORVAN_PMQ_COLLISION_PROXY eProxy,
                                unsigned short uPolyFlagsToIgnore, bool bStopAtFirst, bool bStatics,
                                bool bExternallyControlled, bool bActors, bool bEnvironment, bool bDynamics,
                                unsigned int uOwnGroups, unsigned int uGroupsToCollideWith);

    void SetStartPosition(const Orvan_AVector3& xStart) { m_xStart = xStart; }
    void SetDisplacement(const Orvan_AVector3& xDisplacement) { m_xDisplacement = xDisplacement; }
    const Orvan_AVector3& GetDisplacement() const { return m_xDisplacement; }
    void SetHandleToIgnore(int iHandle) { m_iHandleToIgnore = iHandle; }

    Orvan_AVector3 m_xStart;
    Orvan_AVector3 m_xDisplacement;
    Orvan_OBB m_xBox;
    ORVAN_PMQ_COLLISION_PROXY m_eProxy;
    int m_iHandleToIgnore = -1;
    u16 m_uPolyFlagsToIgnore;
    u16 m_uOptions;
    u32 m_uOwnGroups;
    u32 m_uGroupsToCollideWith;
};

class Orvan_Physics_MovementQuery_Results
{
public:
    explicit Orvan_Physics_MovementQuery_Results(const Orvan_Physics_MovementQuery& rxQuery);

    Orvan_AVector3 m_xMoved;
    Orvan_AVector3 m_xEndPosition;
    Orvan_AVector3 m_xNormal;
};
