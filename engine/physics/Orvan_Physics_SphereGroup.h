#pragma once
// A body's sphere group: one sphere, or a row of two to four along its box's
// longest axis, swept against the faces and edges of an environment cache.
// Only the sweep's entry point so far: nothing stops the spheres yet.
#include "engine/core/Orvan_Types.h"
#include "engine/core/Orvan_Vector.h"

class Orvan_Physics_EnvironmentCache;
class Orvan_Physics_RigidBodyInstance;

class Orvan_Physics_SphereGroup
{
public:
    explicit Orvan_Physics_SphereGroup(const Orvan_Physics_RigidBodyInstance& xBody);

    // How far the group may move along the unit direction, up to the
    // distance; the normal, face id and edge flag of what stops it.
    float SweptSpheresVsEnvironment(const Orvan_AVector3& xDirection, float fDistance,
                                    const Orvan_Physics_EnvironmentCache& xCache, Orvan_AVector3& xNormal,
                                    unsigned int& uFaceId, bool& bEdge) const;
};
