#pragma once
// A movement query: how far an oriented box can travel along a displacement
// before it meets the world or bodies, sliding along what it meets unless
// asked to stop at the first contact. Constructing the results runs it; it
// moves nothing.
#include "engine/core/Orvan_Types.h"
#include "engine/core/Orvan_Vector.h"
#include "engine/physics/Orvan_OBB.h"

class Orvan_Physics_MovementQuery
{
public:
    // What meets the environment: 1 one sphere, 2 a stack of spheres, any
    // other value the box itself. Bodies are always met by the box.
    typedef u32 ORVAN_PMQ_COLLISION_PROXY;

    static constexpr u16 OPTION_STOP_AT_FIRST = 0x8000;
    static constexpr u16 OPTION_STATICS = 0x4000;
    static constexpr u16 OPTION_EXTERNALLY_CONTROLLED = 0x2000;
    static constexpr u16 OPTION_ACTORS = 0x1000;
    static constexpr u16 OPTION_ENVIRONMENT = 0x0800;
    static constexpr u16 OPTION_DYNAMICS = 0x0400;

    // The box's centre is an offset from the moving position. A body is met
    // only when its groups to collide with share a bit with the own groups,
    // and its own groups with the groups to collide with.
    Orvan_Physics_MovementQuery(const Orvan_AVector3& xStart, const Orvan_AVector3& xDisplacement,
                                const Orvan_OBB& xBox, ORVAN_PMQ_COLLISION_PROXY eProxy,
                                unsigned short uPolyFlagsToIgnore, bool bStopAtFirst, bool bStatics,
                                bool bExternallyControlled, bool bActors, bool bEnvironment, bool bDynamics,
                                unsigned int uOwnGroups, unsigned int uGroupsToCollideWith);

    void SetStartPosition(const Orvan_AVector3& xStart) { m_xStart = xStart; }
    void SetDisplacement(const Orvan_AVector3& xDisplacement) { m_xDisplacement = xDisplacement; }
    const Orvan_AVector3& GetDisplacement() const { return m_xDisplacement; }
    void SetHandleToIgnore(int iHandle) { m_iHandleToIgnore = iHandle; }
    // A second body passed through: the one a mover heads for, which it
    // would otherwise stop against short of its goal.
    void SetOtherHandleToIgnore(int iHandle) { m_iOtherHandleToIgnore = iHandle; }

    Orvan_AVector3 m_xStart;
    Orvan_AVector3 m_xDisplacement;
    Orvan_OBB m_xBox;
    ORVAN_PMQ_COLLISION_PROXY m_eProxy;
    int m_iHandleToIgnore = -1;
    int m_iOtherHandleToIgnore = -1;
    u16 m_uPolyFlagsToIgnore;
    u16 m_uOptions;
    u32 m_uOwnGroups;
    u32 m_uGroupsToCollideWith;
};

class Orvan_Physics_MovementQuery_Results
{
public:
    // Runs the query: up to ten sweeps, each backed off 0.005 from what it
    // meets. Moved is the sum of the sweeps, the normal that of the last
    // surface met (zero when none).
    explicit Orvan_Physics_MovementQuery_Results(const Orvan_Physics_MovementQuery& rxQuery);

    Orvan_AVector3 m_xMoved;
    Orvan_AVector3 m_xEndPosition;
    Orvan_AVector3 m_xNormal;
};
