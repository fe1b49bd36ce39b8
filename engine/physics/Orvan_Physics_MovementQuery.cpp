#include "engine/physics/Orvan_Physics_MovementQuery.h"

#include "engine/core/Orvan_MemoryManagement_System.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_Physics_MovementQuery::Orvan_Physics_MovementQuery(const Orvan_AVector3& xStart,
                                                         const Orvan_AVector3& xDisplacement, const Orvan_OBB& xBox,
                                                         ORVAN_PMQ_COLLISION_PROXY eProxy,
                                                         unsigned short uPolyFlagsToIgnore, bool bStopAtFirst,
                                                         bool bStatics, bool bExternallyControlled, bool bActors,
                                                         bool bEnvironment, bool bDynamics, unsigned int uOwnGroups,
                                                         unsigned int uGroupsToCollideWith)
    : m_xStart(xStart), m_xDisplacement(xDisplacement), m_xBox(xBox), m_eProxy(eProxy),
      m_uPolyFlagsToIgnore(uPolyFlagsToIgnore),
      m_uOptions(static_cast<u16>((bStopAtFirst ? 0x8000 : 0) | (bStatics ? 0x4000 : 0) |
                                  (bExternallyControlled ? 0x2000 : 0) | (bActors ? 0x1000 : 0) |
                                  (bEnvironment ? 0x0800 : 0) | (bDynamics ? 0x0400 : 0))),
      m_uOwnGroups(uOwnGroups), m_uGroupsToCollideWith(uGroupsToCollideWith)
{
}

Orvan_Physics_MovementQuery_Results::Orvan_Physics_MovementQuery_Results(const Orvan_Physics_MovementQuery& rxQuery)
    : m_xMoved(rxQuery.m_xDisplacement), m_xEndPosition(rxQuery.m_xStart + rxQuery.m_xDisplacement),
      m_xNormal(0.0f, 0.0f, 0.0f)
{
}
