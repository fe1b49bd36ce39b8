#include "engine/physics/Orvan_Physics_SphereGroup.h"

#include "engine/core/Orvan_MemoryManagement_System.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_Physics_SphereGroup::Orvan_Physics_SphereGroup(const Orvan_Physics_RigidBodyInstance&) {}

float Orvan_Physics_SphereGroup::SweptSpheresVsEnvironment(const Orvan_AVector3&, float fDistance,
                                                          const Orvan_Physics_EnvironmentCache&, Orvan_AVector3&,
                                                          unsigned int&, bool&) const
{
    return fDistance;
}
