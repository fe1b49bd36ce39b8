#include "game/core/Dosk_CameraSweep.h"

#include "engine/core/Orvan_Bounding_Box.h"
#include "engine/core/Orvan_Maths.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/physics/Orvan_OBB.h"
#include "engine/physics/Orvan_Physics_EnvironmentCache.h"
#include "engine/physics/Orvan_Physics_SphereGroup.h"

#include <cmath>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

unsigned int Dosk_CameraSweep::s_uSweeps = 0;

Dosk_CameraSweep::Result Dosk_CameraSweep::Sweep(const Orvan_Vector_3& xFrom, const Orvan_Vector_3& xDelta, bool,
                                                 int)
{
    ++s_uSweeps;
    Result xResult{xDelta, xFrom + xDelta, Orvan_Vector_3(0.0f, 0.0f, 0.0f)};
    const float fLength = xDelta.Length();
    if (!(fLength > 0.0f) || !std::isfinite(fLength))
    {
        xResult.xMoved = Orvan_Vector_3(0.0f, 0.0f, 0.0f);
        xResult.xEnd = xFrom;
        return xResult;
    }
    const Orvan_Vector_3 xEnd = xFrom + xDelta;
    const float h = HALF_SIZE;
    const Orvan_Bounding_Box xBox = {std::fmin(xFrom.x, xEnd.x) - h, std::fmax(xFrom.x, xEnd.x) + h,
                                     std::fmin(xFrom.y, xEnd.y) - h, std::fmax(xFrom.y, xEnd.y) + h,
                                     std::fmin(xFrom.z, xEnd.z) - h, std::fmax(xFrom.z, xEnd.z) + h};
    // The faces around this sweep alone: a cache kept between frames would
    // outlive the level's collision world.
    Orvan_Physics_EnvironmentCache xCache;
    xCache.SetFlagsOfPolysToIgnore(POLY_FLAGS_TO_IGNORE);
    xCache.Update(xBox, 0.01f);
    const Orvan_OBB xSweptBox(Orvan_AVector3(h, h, h), Orvan_AVector3(xFrom), Orvan_Maths::IdentityAMatrix3x3);
    const Orvan_Physics_SphereGroup xSphere(xSweptBox, false);
    const Orvan_AVector3 xDirection(xDelta * (1.0f / fLength));
    Orvan_AVector3 xNormal(0.0f, 0.0f, 0.0f);
    unsigned int uFace = 0;
    bool bEdge = false;
    const float fMoved = xSphere.SweptSpheresVsEnvironment(xDirection, fLength, xCache, xNormal, uFace, bEdge);
    if (fMoved < fLength)
    {
        xResult.xMoved = xDelta * (fMoved / fLength);
        xResult.xEnd = xFrom + xResult.xMoved;
        xResult.xNormal = Orvan_Vector_3(xNormal.x, xNormal.y, xNormal.z);
    }
    return xResult;
}
