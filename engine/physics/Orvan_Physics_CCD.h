#pragma once
// The narrow-phase tests of the physics code: oriented boxes, triangles and
// spheres, static and swept. Separating-axis tests; the swept ones find the
// time of first contact as a fraction of the displacement by intersecting
// the intervals in which the projections overlap. Nothing here allocates or
// keeps state, and input that is not finite gives no contact.
#include "engine/core/Orvan_Vector.h"
#include "engine/physics/Orvan_OBB.h"
#include "engine/physics/Orvan_Physics_Tri.h"

class Orvan_Physics_RigidBodyInstance;

class Orvan_Physics_CCD
{
public:
    static constexpr float NO_CONTACT = 2.0f;
    static constexpr float START_OVERLAP = -1.0f;
    static constexpr unsigned int TRI_AXIS_COUNT = 13;

    Orvan_Physics_CCD() = delete;

    // Box A moving by v against box B. True when they first touch before the
    // time passed in: t becomes that time and the normal the contact axis,
    // pointing from B towards A. Boxes overlapping at the start give false
    // when rejected, else time 0 with the normal against v (zero for v zero).
    static bool FindTimeOfIntersection_SweptOBBVsOBB(const Orvan_OBB& xA, const Orvan_OBB& xB, const Orvan_AVector3& v,
                                                     float& t, Orvan_AVector3& xNormal, bool bRejectStartOverlap);

    // The box moving by v against the triangle: the fraction of v at first
    // contact (0 up to below 1), NO_CONTACT, or START_OVERLAP. The axes are
    // tried from uFirstAxis on; a miss writes back the axis that separated.
    // One-sided ignores a triangle the box does not approach from its front.
    // The normal points from the triangle towards the box; bEdgeHit when the
    // contact is not on the triangle's face.
    static float FindTimeOfIntersection_SweptOBBVsTri(const Orvan_OBB& xBox, const Orvan_AVector3& v,
                                                      const Orvan_Physics_Tri& xTri, Orvan_AVector3& xNormal,
                                                      unsigned int& uFirstAxis, bool& bEdgeHit, bool bOneSided);

    // Static overlap with the least push-out. Depth and normal (from the
    // triangle towards the box) are written whenever they overlap; true only
    // when the push-out leaves through the triangle's front.
    static bool DoesOBBIntersectTri(const Orvan_OBB& xBox, const Orvan_Physics_Tri& xTri, float& fDepth,
                                    Orvan_AVector3& xNormal);

    // The normal points from the sphere's centre into the box.
    static bool DoesOBBIntersectSphere(const Orvan_OBB& xBox, const Orvan_AVector3& xCentre, float fRadius,
                                       float& fDepth, Orvan_AVector3& xNormal);

    // True when the sphere overlaps the triangle with its centre not behind
    // the triangle's plane; the normal points from the triangle towards the
    // centre (zero for a centre on the triangle).
    static bool FindPenetration_SphereVsTri(const Orvan_Physics_Tri& xTri, const Orvan_AVector3& xCentre, float fRadius,
                                            float& fDepth, Orvan_AVector3& xNormal, Orvan_AVector3& xPoint);

    // The point of triangle abc nearest to p.
    static void FindClosestPointOnTriangle(const Orvan_AVector3& p, const Orvan_AVector3& a, const Orvan_AVector3& b,
                                           const Orvan_AVector3& c, Orvan_AVector3& xOut);

    // Contact pairs of two touching boxes from the features each turns to
    // the other; the normal points from B towards A. Entry k of the two
    // arrays (at least 8 each) is one pair. 0 when the features give none.
    static int FindContactPointsFromSupportFeatures(Orvan_AVector3* pxOnA, Orvan_AVector3* pxOnB,
                                                    const Orvan_Physics_RigidBodyInstance* pxA,
                                                    const Orvan_Physics_RigidBodyInstance* pxB,
                                                    const Orvan_AVector3& xNormal);
    // The same for a body's box against a triangle; the normal points from
    // the triangle towards the body.
    static int FindContactPoints_OBBTri(Orvan_AVector3* pxOnBody, Orvan_AVector3* pxOnTri,
                                        const Orvan_Physics_RigidBodyInstance* pxBody, const Orvan_Physics_Tri& xTri,
                                        const Orvan_AVector3& xNormal);
};
