// Actor bodies: each step swept as a box (or their sphere group) along the
// move game code asks for, against the faces of their environment cache and
// the bodies the broadphase finds, moving as far as they may and turning the
// rest of the move along what they meet, at most ten times. On the way they
// find floors and support, slide off bodies that ask for it, ride rest
// frames, and treat steep slopes as walls when asked. Vehicles then settle
// onto the ground and tilt with it.
#include "engine/core/Orvan_Maths.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/physics/Orvan_CollisionMesh.h"
#include "engine/physics/Orvan_OBB.h"
#include "engine/physics/Orvan_Physics_Broadphase_System.h"
#include "engine/physics/Orvan_Physics_CCD.h"
#include "engine/physics/Orvan_Physics_Environment.h"
#include "engine/physics/Orvan_Physics_RigidBodyDefinition.h"
#include "engine/physics/Orvan_Physics_RigidBodyInstance.h"
#include "engine/physics/Orvan_Physics_SphereGroup.h"
#include "engine/physics/Orvan_Physics_System.h"
#include "engine/physics/Orvan_Physics_Tri.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

namespace
{
typedef Orvan_Physics_RigidBodyInstance Body;
typedef Orvan_Physics_CollisionData Record;
typedef Orvan_AVector3 V;

constexpr float LEAST_MOVE = 1e-5f;
constexpr float DESCENDING = 0.003f;
// Sweep times are fractions of the move. One between this and zero is still an ordinary hit, with
// no room to advance.
constexpr float OVERLAPPING = -0.1f;
constexpr float DEEPEST_RECOVERY = 0.003f;
constexpr float LEAST_RECOVERY = 0.001f;
constexpr float SAME_TIME = 0.0001f;
constexpr float SKIN = 0.005f;
constexpr float CACHE_MARGIN = 0.1f;
// Limits on the dot of a unit normal with the gravity direction, where -1 is level ground. This
// one admits normals up to 45 degrees from upright; an edge's -0.9848 admits only about 10.
constexpr float FLOOR_LIMIT = -0.70710677f;
constexpr float EDGE_FLOOR_LIMIT = -0.9848f;
constexpr float STEEP_LIMIT = 0.70710677f;
constexpr float SLIDE_OFF_REQUEST = 0.000625f;
constexpr float SLIDE_OFF_JUMP_SQUARED = 100.0f;
constexpr float SLIDE_OFF_JUMP = 10.0f;
constexpr float STANDING_REQUEST = 3.2e-7f;
constexpr float WALKABLE_STEERING = -30.0f;
constexpr float SLIDE_OVERSHOOT = 1.01f;
constexpr float LEAST_SLOPE_NORMAL = 0.01f;
constexpr int MOST_PASSES = 10;
constexpr unsigned int MOST_RECORDS = 8;
constexpr u32 WALKABLE = 0x10;
constexpr float VEHICLE_SETTLE_SPEED = 0.005f;
constexpr float VEHICLE_DROP = 0.01f;
constexpr float VEHICLE_LIFT = 0.011f;
constexpr float VEHICLE_TILT_DEAD_BAND = 0.0001f;
constexpr float VEHICLE_ANGULAR_DAMPING = 0.6f;

V Horizontal(const V& v, const V& g) { return v - g * (g * v); }

Orvan_OBB BoxOf(const Body& xBody)
{
    return Orvan_OBB(xBody.GetHalfExtents(), xBody.GetCentreOfMass(), xBody.GetOrientation());
}
} // namespace

// Each pass sweeps the rest of the move against the environment, then the free part of it against
// bodies, advances just short of the nearest hit, and turns the direction u and shortens the
// distance d for the next pass. After the loop the linear velocity is set to the displacement of
// this step, not a speed per second; a vehicle then overwrites it while settling.
void Orvan_Physics_RigidBodyInstance::MoveActor()
{
    const V& g = GetGravityDirection();

    ClearObstructionFlags();
    if (!m_bActorMoveAsVehicle)
    {
        m_xAngularVelocity.Zero();
        HandleOrientationConstraints();
        CalculateWorldInvInertiaTensor();
    }
    if (!m_bConstrainNoRotation && m_uCollisionProxy == PROXY_BOX)
    {
        m_xContactClusters.Reset();
        TestForNewContacts();
    }
    // The force effect is already a displacement for this step, while the jump is a velocity: 5
    // over a slice of 0.02 adds 0.1.
    const V m = m_xForceEffect + m_xActorJumpVelocity * Orvan_Physics_System::GetTimeSlice();
    CopyCurrentVerticesToPrevious();
    m_bPreviousVerticesValid = 1;
    // Taken before the rest frame carries the body, so that ride counts in the velocity worked out
    // from this centre at the end.
    m_xPreviousCentreOfMass = m_xCentreOfMass;
    MoveWithRestFrame();

    m_xLinearVelocity = m;
    float d = m.Magnitude();
    if (d < LEAST_MOVE)
        return;
    V u = m * (1.0f / d);
    const bool bDescending = m * g > DESCENDING;
    bool bSlid = false;
    Orvan_Physics_Broadphase_Query xQuery;
    const bool bSpheres = m_uCollisionProxy == PROXY_SPHERE || m_uCollisionProxy == PROXY_SPHERE_STACK;
    const float fMaximumRadius = m_pxDefinition != nullptr ? m_pxDefinition->GetMaximumRadius() : 0.0f;

    for (int iPass = 0; d > 0.0f; ++iPass)
    {
        if (iPass == MOST_PASSES)
        {
            m_xActorJumpVelocity.Zero();
            m_bSupported = 1;
            break;
        }
        Record axRecords[MOST_RECORDS];
        unsigned int uCount = 0;
        Body* pxHitBody = nullptr;
        float a = d;

        if (!bSpheres)
        {
            // The box swept over the rest of the move, from where the body
            // stands at this pass.
            m_xCollisionTestBox.Reset();
            const Orvan_OBB xStart = BoxOf(*this);
            const V axAxes[3] = {m_xOrientation.GetColumn1() * xStart.m_xHalfExtents.x,
                                 m_xOrientation.GetColumn2() * xStart.m_xHalfExtents.y,
                                 m_xOrientation.GetColumn3() * xStart.m_xHalfExtents.z};
            const V xMove = u * d;
            for (int i = 0; i < 8; ++i)
            {
                // The bits of i pick the sign on each axis: i = 5 takes plus, minus, plus.
                const V p = m_xCentreOfMass + ((i & 1) ? axAxes[0] : -axAxes[0]) +
                            ((i & 2) ? axAxes[1] : -axAxes[1]) + ((i & 4) ? axAxes[2] : -axAxes[2]);
                m_xCollisionTestBox.Set(p);
                m_xCollisionTestBox.Set(p + xMove);
            }
            m_xEnvironmentCache.Update(m_xCollisionTestBox, CACHE_MARGIN);

            float fBest = 1.0f;
            for (Orvan_Physics_EnvironmentCache_Face* pxFace = m_xEnvironmentCache.GetFaceList(); pxFace != nullptr;
                 pxFace = pxFace->m_pxNext)
            {
                const Orvan_Physics_Tri xTri(pxFace->m_uFaceID);
                V n;
                bool bEdge = false;
                const float t = Orvan_Physics_CCD::FindTimeOfIntersection_SweptOBBVsTri(xStart, xMove, xTri, n,
                                                                                      pxFace->m_uHint, bEdge, true);
                if (t < OVERLAPPING)
                {
                    // Already in the face: out only when barely in, and the
                    // step ends here.
                    m_xActorJumpVelocity.Zero();
                    m_bSupported = 1;
                    UnlinkFromRestFrame();
                    m_bHitSomething = 1;
                    float fDepth = 0.0f;
                    V xPush;
                    // The depth scales the push, with a floor of 0.001: a depth of 0.0004 pushes
                    // by 0.001, one of 0.002 by 0.002, and one of 0.003 or more leaves the centre
                    // alone.
                    if (Orvan_Physics_CCD::DoesOBBIntersectTri(xStart, xTri, fDepth, xPush) &&
                        fDepth < DEEPEST_RECOVERY)
                        m_xCentreOfMass += xPush * Orvan_Maths::Max(LEAST_RECOVERY, fDepth);
                    SetCollisionTestAABB(false);
                    m_xLinearVelocity = m_xCentreOfMass - m_xPreviousCentreOfMass;
                    return;
                }
                const u32 uFlags = Orvan_Physics_Environment::GetFaceFlags(pxFace->m_uFaceID) & 0xFFFFu;
                // Hits within 0.0001 of the best are kept together for the choice below. With a
                // best of 0.5, a time of 0.49995 is added and lowers the best, while 0.4 starts
                // the list afresh. Ties beyond eight are dropped. The count test keeps a time near
                // the initial 1 from passing as a tie when nothing has been hit.
                if (uCount > 0 && Orvan_Maths::Abs(t - fBest) < SAME_TIME)
                {
                    if (uCount < MOST_RECORDS)
                    {
                        axRecords[uCount++] = Record(n, uFlags, pxFace->m_uFaceID, bEdge);
                        fBest = Orvan_Maths::Min(t, fBest);
                    }
                }
                else if (t < fBest)
                {
                    axRecords[0] = Record(n, uFlags, pxFace->m_uFaceID, bEdge);
                    uCount = 1;
                    fBest = t;
                }
            }
            // Turns the fraction into a distance and stops a skin short: d = 2 and a best of 0.25
            // give 0.495. The clamp covers hits nearer than the skin and slightly negative times.
            if (fBest < 1.0f)
                a = Orvan_Maths::Max(fBest * d - SKIN, 0.0f);
        }
        else
        {
            m_xCollisionTestBox.Reset();
            m_xCollisionTestBox.Set(m_xCentreOfMass);
            m_xCollisionTestBox.Set(m_xCentreOfMass + u * d);
            m_xCollisionTestBox.Grow(fMaximumRadius);
            m_xEnvironmentCache.Update(m_xCollisionTestBox, CACHE_MARGIN);
            a = Orvan_Physics_SphereGroup(*this).SweptSpheresVsEnvironment(u, d, m_xEnvironmentCache, axRecords,
                                                                           uCount, MOST_RECORDS);
        }

        // Only the stretch the environment left free is swept, so a body found here is met before
        // the faces above and its record replaces theirs.
        if (a > 0.0f)
        {
            // Bodies that actors push are left to the pairings.
            const bool bPushable = !m_bIgnoreDynamicObjects && m_bActorDontPushActors;
            xQuery.MakeQuery_StandardActorMovement(m_xCollisionTestBox, !m_bIgnoreExternalControlObjects, bPushable,
                                                   bPushable);
            const V s = u * a;
            const Orvan_OBB xStart = BoxOf(*this);
            float fBest = 1.0f;
            for (const Orvan_Physics_Broadphase_Entry* pxEntry = xQuery.GetFirstEntry(); pxEntry != nullptr;
                 pxEntry = pxEntry->GetNextEntry())
            {
                Body* pxOther = pxEntry->GetInstance();
                if (pxOther == this || !CollisionGroupsAllowCollision(*pxOther) ||
                    pxOther->m_iHandle == m_iHandleToIgnore || pxOther->m_bIgnoreDynamicObjects)
                    continue;
                const Orvan_Physics_RigidBodyDefinition* pxDefinition = pxOther->GetDefinition();
                if (pxOther->m_uCollisionProxy == PROXY_POLYGONS && pxDefinition != nullptr &&
                    pxDefinition->GetCollisionMesh() != nullptr)
                {
                    Orvan_Physics_CollisionMesh_Iterator it(pxDefinition->GetCollisionMesh());
                    Orvan_Physics_Tri xTri;
                    for (it.AccessFirstTri(); it.GetCurrentTri(xTri); it.AccessNextTri())
                    {
                        xTri.Transform(pxOther->GetOrientation(), pxOther->m_xPosition);
                        V n;
                        unsigned int uFirstAxis = 0;
                        bool bEdge = false;
                        const float t =
                            Orvan_Physics_CCD::FindTimeOfIntersection_SweptOBBVsTri(xStart, s, xTri, n, uFirstAxis,
                                                                                    bEdge, true);
                        // A triangle overlapped from the start does not hold the actor back,
                        // unlike an overlapped box.
                        if (t < 0.0f)
                            continue;
                        // Of triangles met at the same instant, the one facing the move most
                        // squarely gives the normal.
                        if (t < fBest || (t == fBest && pxHitBody != nullptr && n * u < axRecords[0].m_xNormal * u))
                        {
                            fBest = t;
                            axRecords[0] = Record(n, it.GetFlagsOfCurrentTri() & 0xFFFFu, Record::NO_FACE, bEdge);
                            uCount = 1;
                            pxHitBody = pxOther;
                        }
                    }
                }
                else
                {
                    V n;
                    if (Orvan_Physics_CCD::FindTimeOfIntersection_SweptOBBVsOBB(xStart, BoxOf(*pxOther), s, fBest, n,
                                                                               true))
                    {
                        n.Normalise();
                        axRecords[0] = Record(n, 0, Record::NO_FACE, false);
                        uCount = 1;
                        pxHitBody = pxOther;
                    }
                }
            }
            // Triangles with negative times were skipped, so this is an overlap found by a box
            // sweep. The body is neither woken nor reported, but its record still steers the turn
            // below.
            if (fBest < 0.0f)
            {
                a = 0.0f;
            }
            else if (fBest < 1.0f && pxHitBody != nullptr)
            {
                a = Orvan_Maths::Max(fBest * a - SKIN, 0.0f);
                if (pxHitBody->m_bAsleep)
                    pxHitBody->WakeUp();
                AddObjectCollisionReport(*pxHitBody);
                pxHitBody->AddObjectCollisionReport(*this);
                // Only a body met from above is ridden: its normal must lie within 45 degrees of
                // upright. An actor that serves as a rest frame itself links to none here.
                if (pxHitBody->HasOwnRestFrame() && !m_bUseAsRestFrame && axRecords[0].m_xNormal * g < FLOOR_LIMIT)
                    LinkToRestFrame(pxHitBody->GetOwnedRestFrame());
            }
        }

        if (a > 0.0f)
        {
            m_xCentreOfMass += u * a;
            d -= a;
        }
        if (d < SAME_TIME)
            break;
        m_bHitSomething = 1;
        if (uCount == 0)
            break;

        // Touching the world ends a ride, walls included. When a body stopped the pass its one
        // record has no face, so a link made above survives.
        for (unsigned int i = 0; i < uCount; ++i)
            if (axRecords[i].m_uFaceId != Record::NO_FACE)
            {
                AddEnvironmentCollisionReport(axRecords[i].m_uFaceId, axRecords[i].m_xNormal);
                UnlinkFromRestFrame();
            }
        // A face beats an edge; among the same kind the most opposed wins.
        const Record* pxChosen = &axRecords[0];
        for (unsigned int i = 1; i < uCount; ++i)
        {
            const Record& r = axRecords[i];
            if ((!r.m_bEdge && pxChosen->m_bEdge) ||
                (r.m_bEdge == pxChosen->m_bEdge && r.m_xNormal * u < pxChosen->m_xNormal * u))
                pxChosen = &r;
        }
        const V n = pxChosen->m_xNormal;
        // Negative where the surface faces up: -1 for level ground, 0 for a wall, 1 for a flat
        // ceiling.
        float ng = n * g;

        if (pxHitBody != nullptr && pxHitBody->m_bActorsShouldSlideOffMe && ng < FLOOR_LIMIT)
        {
            bool bTurned = false;
            const V h = Horizontal(m_xForceEffect, g);
            if (h.MagnitudeSquared() >= SLIDE_OFF_REQUEST)
            {
                u = h;
                u.Normalise();
                bTurned = true;
            }
            else
            {
                // With no real request the actor leaves away from the body's centre, along the
                // surface: r = (0.3, 1, 0) and n = (0, 1, 0) give u = (1, 0, 0). Straight above
                // the centre u stays as it is.
                const V r = m_xCentreOfMass - pxHitBody->m_xCentreOfMass;
                V rr = r - n * (r * n);
                if (rr.Magnitude() > 0.0f)
                {
                    rr.Normalise();
                    u = rr;
                    bTurned = true;
                }
            }
            if (bTurned)
            {
                // From here the top counts as a wall, so its slope alone cannot make it a floor.
                ng = 0.0f;
                bSlid = true;
                const float fUp = m_xActorJumpVelocity * g;
                // Holds the jump's speed along gravity within 10 either way: 25 gets -15 added
                // along g, and -25 gets 15.
                if (fUp * fUp > SLIDE_OFF_JUMP_SQUARED)
                    m_xActorJumpVelocity += g * ((fUp > 0.0f ? SLIDE_OFF_JUMP : -SLIDE_OFF_JUMP) - fUp);
            }
        }

        bool bWalkable;
        if (!pxChosen->m_bEdge)
        {
            bWalkable = (pxChosen->m_uPolyFlags & WALKABLE) != 0;
        }
        else if (m_uCollisionProxy == PROXY_BOX && uCount == 1)
        {
            bWalkable = false;
        }
        else
        {
            // An edge is chosen only when no face was hit, so the flags of every record are
            // combined, and one unwalkable edge denies the footing: 0x18 & 0x10 keeps the bit,
            // 0x18 & 0x08 loses it.
            u32 uFlags = pxChosen->m_uPolyFlags;
            for (unsigned int i = 0; i < uCount; ++i)
                if (axRecords[i].m_bEdge)
                    uFlags &= axRecords[i].m_uPolyFlags;
            bWalkable = (uFlags & WALKABLE) != 0;
        }

        if (bWalkable || ng < (pxChosen->m_bEdge ? EDGE_FLOOR_LIMIT : FLOOR_LIMIT))
        {
            m_bInContactWithFloor = 1;
            m_bSupported = 1;
            m_xActorJumpVelocity.Zero();
        }
        // A floored actor asked for no horizontal move does not slide.
        if (m_bInContactWithFloor && Horizontal(m_xForceEffect, g).MagnitudeSquared() < STANDING_REQUEST)
            break;
        if (bWalkable && ng > FLOOR_LIMIT && ng < STEEP_LIMIT)
        {
            // Walkable ground steeper than 45 degrees is climbed: a horizontal part of 1 gets 30
            // against gravity, about 88 degrees up, and taking out the part into the surface below
            // leaves u running up the slope.
            u = Horizontal(u, g) + g * WALKABLE_STEERING;
            u.Normalise();
        }

        const float fInto = -u * n;
        if (fInto > 0.0f)
        {
            // u loses slightly more than its part into the surface, so it ends pointing a little
            // outwards: (0.6, -0.8, 0) against n = (0, 1, 0) becomes (0.6, 0.008, 0).
            const V p = n * (fInto * SLIDE_OVERSHOOT);
            m_xActorJumpVelocity -= n * (m_xActorJumpVelocity * n);
            if (bDescending && !m_bSupported)
            {
                const float fDown = m_xActorJumpVelocity * g;
                if (fDown >= 0.0f && fDown < LEAST_RECOVERY)
                {
                    m_bSupported = 1;
                    m_xActorJumpVelocity.Zero();
                }
            }
            u += p;
            // A steep slope that is not walkable stops the climb as a wall.
            if (m_bActorShouldTreatSteepSlopesAsVertical && ng > FLOOR_LIMIT && ng < 0.0f && !bWalkable && u * g < 0.0f)
            {
                // Undoes the slide, which would climb, and blocks u by the normal's horizontal
                // part instead. With g = (0, -1, 0), n = (0.866, 0.5, 0) gives q = (1, 0, 0) once
                // normalised, so a u of (-1, 0, 0) becomes (0.01, 0, 0).
                u -= p;
                V q = n - g * ng;
                if (q.NormaliseReturningMagnitude() <= LEAST_SLOPE_NORMAL)
                    break;
                u -= q * (SLIDE_OVERSHOOT * (u * q));
            }
        }

        const float e = u.NormaliseReturningMagnitude();
        if (e < LEAST_MOVE)
            break;
        // The length left after the turn is the share of the move that survives: with d = 2 and e
        // = 0.6, 1.2 remains. Super slidy actors and walkable surfaces keep the full distance.
        if (!m_bActorIsSuperSlidy && !bWalkable)
            d *= e;
    }

    m_xLinearVelocity = m_xCentreOfMass - m_xPreviousCentreOfMass;
    if (bSlid)
    {
        m_bSupported = 0;
        m_bInContactWithFloor = 0;
    }
    else if (m_bHitSomething && bDescending && !m_bSupported)
    {
        // The same test as in the loop, now on the distance really covered: a fall that dropped
        // less than 0.001 counts as held up.
        const float fDown = m_xLinearVelocity * g;
        if (fDown >= 0.0f && fDown < LEAST_RECOVERY)
        {
            m_bSupported = 1;
            m_xActorJumpVelocity.Zero();
        }
    }
    if (!m_bActorMoveAsVehicle)
    {
        SetCollisionTestAABB(false);
        return;
    }

    // A vehicle settles onto the ground under it and tilts with it.
    const V h = GetHalfExtents();
    const float r = Orvan_Maths::Max(h.x, h.z);
    m_xLinearVelocity = g * VEHICLE_SETTLE_SPEED;
    // Sunk by 0.01 so that the contact tests find the ground and the responses turn the body. The
    // later lift of 0.011 puts the centre 0.001 above where it began, apart from what the
    // responses add.
    m_xCentreOfMass += g * VEHICLE_DROP;
    SetCollisionTestAABB(true);
    TestForNewContacts_ObjectVertices();
    TestForNewContacts_EnvironmentVertices();
    TestForNewContacts_Edges();
    CalculateAllCollisionResponses(false);
    m_xContactClusters.Reset();
    m_xCentreOfMass -= g * VEHICLE_LIFT;
    SetCollisionTestAABB(false);
    m_xAngularVelocity -= g * (m_xAngularVelocity * g);
    V w = m_xAngularVelocity;
    // The dead band grows with the box: r = 2 and a speed of 0.0102 leave 0.01, scaled by 4 to a
    // turn of 0.04. A speed within the band leaves the orientation as it is.
    const float k = w.NormaliseReturningMagnitude() - VEHICLE_TILT_DEAD_BAND * r;
    if (k > 0.0f)
    {
        w *= k * Orvan_Maths::Max(1.0f, r * r);
        Orvan_AMatrix3x3 xTilde;
        xTilde.Tilde(w);
        // A first-order step, which stretches the axes a little; without the call after it the
        // error would build up from step to step.
        m_xOrientation.Add(m_xOrientation * xTilde);
        m_xOrientation.Orthogonalise();
    }
    m_xAngularVelocity *= VEHICLE_ANGULAR_DAMPING;
    HandleOrientationConstraints();
    CalculateWorldInvInertiaTensor();
}
