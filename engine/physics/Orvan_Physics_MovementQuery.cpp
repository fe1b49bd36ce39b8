/*
 * Sweeps an oriented box through the world and works out how far it gets. The query object only
 * holds the inputs; the results constructor does all the work in a loop of sweeps. With the
 * matching options set, a sweep tests the environment first and the bodies after it, advances by
 * the distance the tests allow, then turns the direction along the surface met. The remaining
 * distance r, the unit direction d and the last normal carry over from one sweep to the next.
 * Contact times for the box are fractions of the sweep vector D, while a and r are distances.
 */
#include "engine/physics/Orvan_Physics_MovementQuery.h"

#include "engine/core/Orvan_Maths.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/physics/Orvan_CollisionMesh.h"
#include "engine/physics/Orvan_Physics_Broadphase_System.h"
#include "engine/physics/Orvan_Physics_CCD.h"
#include "engine/physics/Orvan_Physics_Environment.h"
#include "engine/physics/Orvan_Physics_EnvironmentCache.h"
#include "engine/physics/Orvan_Physics_RigidBodyDefinition.h"
#include "engine/physics/Orvan_Physics_RigidBodyInstance.h"
#include "engine/physics/Orvan_Physics_SphereGroup.h"
#include "engine/physics/Orvan_Physics_Tri.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

namespace
{
typedef Orvan_AVector3 V;
typedef Orvan_Physics_MovementQuery Query;

constexpr int MOST_SWEEPS = 10;
constexpr float PENETRATING = -0.1f;
constexpr float BACK_OFF = 0.005f;
constexpr float LEAST_REMAINING = 0.0001f;
// The y of a unit normal at 45 degrees. A normal with y below this lies within 45 degrees of the
// negative y axis; one between this and WALL_Y is closer to horizontal than to vertical.
constexpr float FLOOR_Y = -0.707107f;
constexpr float WALL_Y = 0.707107f;
constexpr u32 WALKABLE = 0x0010;
constexpr float WALKABLE_STEERING_Y = -30.0f;
constexpr float SLIDE_OVERSHOOT = 1.01f;
constexpr float LEAST_SLID = 0.1f;
constexpr unsigned int NO_FACE = 0xFFFFFFFFu;

// Turns a contact time t over a length a into a distance that stops short of the surface, so the
// next sweep does not start in contact. With t 0.5 and a 2 the result is 0.995; with t 0.001 and a
// 2 the gap exceeds the distance and the result is 0, never a step backwards.
float BackedOff(float t, float a)
{
    const float f = t * a - BACK_OFF;
    return f > 0.0f ? f : 0.0f;
}
} // namespace

// Packs the six switches into one u16 of option bits. The handles to ignore are not parameters:
// they keep their -1 from the class until the setters are called.
Orvan_Physics_MovementQuery::Orvan_Physics_MovementQuery(const Orvan_AVector3& xStart,
                                                         const Orvan_AVector3& xDisplacement, const Orvan_OBB& xBox,
                                                         ORVAN_PMQ_COLLISION_PROXY eProxy,
                                                         unsigned short uPolyFlagsToIgnore, bool bStopAtFirst,
                                                         bool bStatics, bool bExternallyControlled, bool bActors,
                                                         bool bEnvironment, bool bDynamics, unsigned int uOwnGroups,
                                                         unsigned int uGroupsToCollideWith)
    : m_xStart(xStart), m_xDisplacement(xDisplacement), m_xBox(xBox), m_eProxy(eProxy),
      m_uPolyFlagsToIgnore(uPolyFlagsToIgnore),
      m_uOptions(static_cast<u16>((bStopAtFirst ? OPTION_STOP_AT_FIRST : 0) | (bStatics ? OPTION_STATICS : 0) |
                                  (bExternallyControlled ? OPTION_EXTERNALLY_CONTROLLED : 0) |
                                  (bActors ? OPTION_ACTORS : 0) | (bEnvironment ? OPTION_ENVIRONMENT : 0) |
                                  (bDynamics ? OPTION_DYNAMICS : 0))),
      m_uOwnGroups(uOwnGroups), m_uGroupsToCollideWith(uGroupsToCollideWith)
{
}

// The results start as "did not move", so the early return for a zero, NaN or huge displacement
// already leaves valid values behind.
Orvan_Physics_MovementQuery_Results::Orvan_Physics_MovementQuery_Results(const Query& q)
    : m_xMoved(0.0f, 0.0f, 0.0f), m_xEndPosition(q.m_xStart), m_xNormal(0.0f, 0.0f, 0.0f)
{
    V d = q.m_xDisplacement;
    float r = d.NormaliseReturningMagnitude();
    // A move that is not a number goes nowhere.
    if (!(r > 0.0f) || !(r < 1e30f))
        return;

    // This cache belongs to this one query. Each way out from here on resets it first, and a new
    // return must do the same.
    Orvan_Physics_EnvironmentCache xCache;
    xCache.Reset();
    xCache.SetFlagsOfPolysToIgnore(q.m_uPolyFlagsToIgnore);
    const bool bEnvironment = (q.m_uOptions & Query::OPTION_ENVIRONMENT) != 0;
    const bool bStatics = (q.m_uOptions & Query::OPTION_STATICS) != 0;
    const bool bExternals = (q.m_uOptions & Query::OPTION_EXTERNALLY_CONTROLLED) != 0;
    const bool bActors = (q.m_uOptions & Query::OPTION_ACTORS) != 0;
    const bool bDynamics = (q.m_uOptions & Query::OPTION_DYNAMICS) != 0;
    const bool bBodies = bStatics || bExternals || bActors || bDynamics;
    // Judged on the displacement as asked for, not on d, so a drop still counts as vertical after
    // a slide has turned it.
    const bool bVertical = q.m_xDisplacement.x == 0.0f && q.m_xDisplacement.z == 0.0f;
    const float fGrowth = Orvan_Maths::Max(q.m_xBox.m_xHalfExtents.x,
                                           Orvan_Maths::Max(q.m_xBox.m_xHalfExtents.y, q.m_xBox.m_xHalfExtents.z));
    Orvan_Physics_Broadphase_Query xBodies;

    // The cap ends moves that keep meeting surfaces, as in a tight corner. Distance still left
    // after the last sweep is dropped, and the results hold what was covered until then.
    for (int iSweep = 0; r > 0.0f && iSweep < MOST_SWEEPS; ++iSweep)
    {
        const V D = d * r;
        unsigned int uBestFace = NO_FACE;
        u32 uHitFlags = 0;
        Orvan_Bounding_Box xSweep;
        xSweep.Reset();
        xSweep.Set(m_xEndPosition);
        xSweep.Set(m_xEndPosition + D);
        xSweep.Grow(fGrowth);
        Orvan_OBB xMoving = q.m_xBox;
        // Only the centre follows the move; the extents and orientation stay those of the query,
        // so the box does not turn on the way.
        xMoving.m_xCentre = m_xEndPosition + q.m_xBox.m_xCentre;
        float a = r;

        if (bEnvironment)
        {
            xCache.Update(xSweep, 0.0f);
            // The box test yields a time that BackedOff converts below, whereas the sphere group
            // is given r and its result is used directly as a distance.
            if (q.m_eProxy != 1 && q.m_eProxy != 2)
            {
                float fBest = 1.0f;
                for (Orvan_Physics_EnvironmentCache_Face* pxFace = xCache.GetFaceList(); pxFace != nullptr;
                     pxFace = pxFace->m_pxNext)
                {
                    V n;
                    bool bEdge = false;
                    const float t = Orvan_Physics_CCD::FindTimeOfIntersection_SweptOBBVsTri(
                        xMoving, D, Orvan_Physics_Tri(pxFace->m_uFaceID), n, pxFace->m_uHint, bEdge, true);
                    // Too deep inside the environment to slide out, so the whole query ends here.
                    // What earlier sweeps covered stays in the results.
                    if (t < PENETRATING)
                    {
                        xCache.Reset();
                        return;
                    }
                    // fBest starts at 1, so a contact at the very end of the sweep is not a hit.
                    // Times from -0.1 up to 0 are accepted: -0.05 over a length of 2 backs off to
                    // 0, so the box stays put for this sweep but can still slide.
                    if (t < fBest)
                    {
                        fBest = t;
                        uBestFace = pxFace->m_uFaceID;
                        m_xNormal = n;
                    }
                    if (fBest == 0.0f)
                        break;
                }
                a = fBest < 1.0f ? BackedOff(fBest, r) : r;
            }
            else
            {
                bool bEdge = false;
                a = Orvan_Physics_SphereGroup(xMoving, q.m_eProxy == 2)
                        .SweptSpheresVsEnvironment(d, r, xCache, m_xNormal, uBestFace, bEdge);
            }
        }

        bool bStuck = false;
        // When the environment already leaves no room to advance, the bodies need no test in this
        // sweep.
        if (bBodies && a > 0.0f)
        {
            xBodies.MakeQuery(xSweep, bStatics, bExternals, bActors, bDynamics);
            float fBest = 1.0f;
            for (const Orvan_Physics_Broadphase_Entry* pxEntry = xBodies.GetFirstEntry(); pxEntry != nullptr && !bStuck;
                 pxEntry = pxEntry->GetNextEntry())
            {
                Orvan_Physics_RigidBodyInstance* pxBody = pxEntry->GetInstance();
                if (pxBody == nullptr || (pxBody->m_uCollisionGroups & q.m_uGroupsToCollideWith) == 0 ||
                    (pxBody->m_uCollisionGroupsToCollideWith & q.m_uOwnGroups) == 0 ||
                    pxBody->GetHandle() == q.m_iHandleToIgnore ||
                    (q.m_iOtherHandleToIgnore != -1 && pxBody->GetHandle() == q.m_iOtherHandleToIgnore))
                    continue;
                if (pxBody->GetCollisionProxy() == Orvan_Physics_RigidBodyInstance::PROXY_POLYGONS)
                {
                    const Orvan_Physics_RigidBodyDefinition* pxDefinition = pxBody->GetDefinition();
                    if (pxDefinition == nullptr || pxDefinition->GetCollisionMesh() == nullptr)
                        continue;
                    // Done before m_xPosition is read below, as the triangles are placed in the
                    // world with it.
                    pxBody->CalculateRenderingPosition();
                    Orvan_Physics_CollisionMesh_Iterator it(pxDefinition->GetCollisionMesh());
                    Orvan_Physics_Tri xTri;
                    for (it.AccessFirstTri(); it.GetCurrentTri(xTri); it.AccessNextTri())
                    {
                        xTri.Transform(pxBody->GetOrientation(), pxBody->m_xPosition);
                        V n;
                        unsigned int uFirstAxis = 0;
                        bool bEdge = false;
                        const float t =
                            Orvan_Physics_CCD::FindTimeOfIntersection_SweptOBBVsTri(xMoving, D, xTri, n, uFirstAxis,
                                                                                    bEdge, true);
                        // Touching or overlapping a mesh triangle ends the query, unlike an
                        // environment contact at 0, which may still slide. The flag is needed
                        // because the break leaves only the triangle loop.
                        if (t <= 0.0f)
                        {
                            fBest = -1.0f;
                            bStuck = true;
                            break;
                        }
                        // On equal times the normal that opposes the move more strongly wins. For
                        // D (2, 0, 0) the normal (-1, 0, 0) gives -2 and beats (-0.7, 0.7, 0),
                        // which gives -1.4.
                        if (t < fBest || (t == fBest && n * D < m_xNormal * D))
                        {
                            fBest = t;
                            m_xNormal = n;
                            uBestFace = NO_FACE;
                            uHitFlags = it.GetFlagsOfCurrentTri();
                        }
                    }
                }
                else
                {
                    const Orvan_OBB xOther(pxBody->GetHalfExtents(), pxBody->GetCentreOfMass(),
                                           pxBody->GetOrientation());
                    if (Orvan_Physics_CCD::FindTimeOfIntersection_SweptOBBVsOBB(xMoving, xOther, D, fBest, m_xNormal,
                                                                               false))
                    {
                        uBestFace = NO_FACE;
                        uHitFlags = 0;
                        m_xNormal.Normalise();
                    }
                }
            }
            if (fBest < 0.0f)
                a = 0.0f;
            else if (fBest < 1.0f)
                a = BackedOff(fBest, a);
        }
        if (bStuck)
            break;

        if (a > 0.0f)
        {
            r -= a;
            m_xEndPosition += d * a;
            m_xMoved += d * a;
        }
        // A sweep that met nothing used up all of r, so it ends here too.
        if ((q.m_uOptions & Query::OPTION_STOP_AT_FIRST) || r < LEAST_REMAINING)
            break;

        // Environment hits are known by face and their flags are looked up only now. Body hits
        // cleared uBestFace and set uHitFlags themselves, so that a face from the environment test
        // cannot supply the flags.
        if (uBestFace != NO_FACE)
            uHitFlags = Orvan_Physics_Environment::GetFaceFlags(uBestFace);
        const V& n = m_xNormal;
        // A straight vertical move ends on such a surface instead of sliding down its slope.
        if ((n.y < FLOOR_Y || (uHitFlags & WALKABLE)) && bVertical)
            break;
        // Turns the move almost entirely towards negative y along a steep walkable face: a d of
        // (1, 0, 0) becomes about (0.033, -0.999, 0).
        if (n.y > FLOOR_Y && n.y < WALL_Y && (uHitFlags & WALKABLE))
        {
            d.y = WALKABLE_STEERING_Y;
            d.Normalise();
        }
        // Removes the part of d that runs into the surface, plus one percent so that the slide
        // leaves it slightly. Against the normal (-1, 0, 0), a d of (0.6, -0.8, 0) becomes
        // (-0.006, -0.8, 0).
        const float fInto = -d * n;
        if (fInto > 0.0f)
            d += n * (fInto * SLIDE_OVERSHOOT);
        // A nearly head-on hit leaves almost nothing to slide with: (1, 0, 0) becomes (-0.01, 0,
        // 0), of length 0.01, and normalising that would send the rest of the move backwards.
        // Otherwise d is a unit vector again and the whole remaining r is spent along the new
        // direction.
        if (d.NormaliseReturningMagnitude() < LEAST_SLID)
            break;
    }
    xCache.Reset();
}
