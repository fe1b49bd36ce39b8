/*
 * Builds one movement query for the camera's box, runs it, and returns the moved displacement, the
 * end position and the normal as plain vectors.
 */
#include "game/core/Dosk_CameraSweep.h"

#include "engine/core/Orvan_Maths.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/physics/Orvan_OBB.h"
#include "engine/physics/Orvan_Physics_MovementQuery.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

unsigned int Dosk_CameraSweep::s_uSweeps = 0;

Dosk_CameraSweep::Result Dosk_CameraSweep::Sweep(const Orvan_Vector_3& xFrom, const Orvan_Vector_3& xDelta,
                                                 const Settings& s)
{
    ++s_uSweeps;
    const float h = HALF_SIZE;
    const Orvan_OBB xBox(Orvan_AVector3(h, h, h), Orvan_AVector3(0.0f, 0.0f, 0.0f), Orvan_Maths::IdentityAMatrix3x3);
    Orvan_Physics_MovementQuery xQuery(Orvan_AVector3(xFrom), Orvan_AVector3(xDelta), xBox, PROXY,
                                       s.uPolyFlagsToIgnore, s.bStopAtFirst, true, true, s.bActors, true, false,
                                       s.uOwnGroups, s.uGroupsToCollideWith);
    // Must be set before the results object below is built from the query, or the body to ignore
    // would come too late to count.
    xQuery.SetHandleToIgnore(s.iBodyToIgnore);
    const Orvan_Physics_MovementQuery_Results xResults(xQuery);
    // Carries over x, y and z only, from the query's vector type to the one the cameras use.
    const auto V = [](const Orvan_AVector3& x) { return Orvan_Vector_3(x.x, x.y, x.z); };
    return Result{V(xResults.m_xMoved), V(xResults.m_xEndPosition), V(xResults.m_xNormal)};
}
