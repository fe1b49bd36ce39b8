/*
 * Moves particles through the static world and keeps the scratch triangles they are tested
 * against. Each pass of MoveParticle boxes the move, lets an environment cache gather the faces
 * near it, copies them into the shared collision array and finds the nearest one hit. Initialise
 * has to run first, because without the array nothing is gathered and particles pass through
 * everything. The array, its write pointer and its count are static state that each pass
 * overwrites, so two moves must not run at once.
 */
#include "engine/physics/Orvan_Dynamics_System.h"

#include "engine/core/Orvan_Maths.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/core/Orvan_Timers.h"
#include "engine/physics/Orvan_Collision_Object.h"
#include "engine/physics/Orvan_Physics_Environment.h"
#include "engine/physics/Orvan_Physics_EnvironmentCache.h"

#include <new>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

float Orvan_Dynamics_System::s_fGravity = 10.0f;
Orvan_Collision_Poly* Orvan_Dynamics_System::s_pxCollisionPolysArray = nullptr;
Orvan_Collision_Poly* Orvan_Dynamics_System::s_pxCollisionPolysPtr = nullptr;
int Orvan_Dynamics_System::s_iNumberOfCollisionPolys = 0;
Orvan_Collision_Poly* Orvan_Dynamics_System::s_pxInterferencePolygons = nullptr;
// Each minimum lies above its maximum, so the box starts out holding no point.
Orvan_Bounding_Box Orvan_Dynamics_System::DynamicBoundingBox = {1e30f, -1e30f, 1e30f, -1e30f, 1e30f, -1e30f};
Orvan_Vector_3 Orvan_Dynamics_System::s_xParticlesLastObstacleNormal = {0.0f, 0.0f, 0.0f};

namespace
{
constexpr int PASSES = 2;
// A fraction of the move, not a distance: the gap left before a face grows with the length of the
// move.
constexpr float BACK_OFF = 0.01f;
constexpr float FAR_ENOUGH = 0.9f;
constexpr float SLIDE_OVERSHOOT = 1.01f;
constexpr u16 TWO_SIDED = 0x1;
constexpr u16 IGNORED = 0x4;
} // namespace

void Orvan_Dynamics_System::Initialise()
{
    s_fGravity = 10.0f;
    // Deleting first lets Initialise be called again without leaking; on the first call the
    // pointers are null and nothing happens.
    delete[] s_pxCollisionPolysArray;
    delete[] s_pxInterferencePolygons;
    s_pxCollisionPolysArray = new (std::nothrow) Orvan_Collision_Poly[MAX_COLLISION_POLYS]();
    s_pxInterferencePolygons = new (std::nothrow) Orvan_Collision_Poly[MAX_INTERFERENCE_POLYS]();
    s_pxCollisionPolysPtr = s_pxCollisionPolysArray;
    s_iNumberOfCollisionPolys = 0;
}

void Orvan_Dynamics_System::Reset() {}

void Orvan_Dynamics_System::Shutdown()
{
    delete[] s_pxCollisionPolysArray;
    delete[] s_pxInterferencePolygons;
    // Clearing the pointers makes a second Shutdown delete only null, and stops
    // OutputCacheContentsToCollisionPolys at its first test.
    s_pxCollisionPolysArray = s_pxCollisionPolysPtr = s_pxInterferencePolygons = nullptr;
    s_iNumberOfCollisionPolys = 0;
    Reset();
}

void Orvan_Dynamics_System::OutputCacheContentsToCollisionPolys(Orvan_Physics_EnvironmentCache& rxCache, bool)
{
    // Without the array (not initialised, or no memory) nothing is kept.
    if (s_pxCollisionPolysArray == nullptr)
        return;
    for (const Orvan_Physics_EnvironmentCache_Face* pxFace = rxCache.GetFaceList(); pxFace != nullptr;
         pxFace = pxFace->m_pxNext)
    {
        const Orvan_Physics_Environment_Vertex* apxCorners[3];
        bool bHeld = true;
        // The lookup stops at the first missing corner, and a face without all three is skipped as
        // a whole.
        for (unsigned int k = 0; k < 3; ++k)
            bHeld = bHeld && (apxCorners[k] = Orvan_Physics_Environment::GetFaceVertex(pxFace->m_uFaceID, k)) != nullptr;
        if (!bHeld)
            continue;
        if (s_iNumberOfCollisionPolys >= MAX_COLLISION_POLYS)
            return;
        // p stays bound to this slot when the write pointer moves on, so the second side below can
        // be copied from it.
        Orvan_Collision_Poly& p = *s_pxCollisionPolysPtr;
        p.a = Orvan_Vector_3(apxCorners[0]->x, apxCorners[0]->y, apxCorners[0]->z);
        p.b = Orvan_Vector_3(apxCorners[1]->x, apxCorners[1]->y, apxCorners[1]->z);
        p.c = Orvan_Vector_3(apxCorners[2]->x, apxCorners[2]->y, apxCorners[2]->z);
        p.xNormal = (p.b - p.a).Cross(p.c - p.a);
        p.xNormal.Normalise();
        ++s_pxCollisionPolysPtr;
        ++s_iNumberOfCollisionPolys;
        if (Orvan_Physics_Environment::GetFaceFlags(pxFace->m_uFaceID) & TWO_SIDED)
        {
            if (s_iNumberOfCollisionPolys >= MAX_COLLISION_POLYS)
                return;
            *s_pxCollisionPolysPtr = p;
            s_pxCollisionPolysPtr->xNormal = -p.xNormal;
            ++s_pxCollisionPolysPtr;
            ++s_iNumberOfCollisionPolys;
        }
    }
}

bool Orvan_Dynamics_System::MoveParticle(Orvan_Vector_3& rxPosition, Orvan_Vector_3& rxVelocity, float fRestitution)
{
    Orvan_Vector_3 d = rxVelocity * Orvan_Timers::s_fGameTime;
    bool bHit = false;
    Orvan_Vector_3 n(0.0f, 0.0f, 0.0f);
    for (int iPass = 0; iPass < PASSES; ++iPass)
    {
        DynamicBoundingBox.Reset();
        DynamicBoundingBox.Set(rxPosition);
        DynamicBoundingBox.Set(rxPosition + d);
        // The pointer and the count must go back together, since the fill appends at one and
        // checks its room by the other.
        s_pxCollisionPolysPtr = s_pxCollisionPolysArray;
        s_iNumberOfCollisionPolys = 0;
        {
            // The triangles are copied out by value, so the cache can be emptied and destroyed
            // before they are tested.
            Orvan_Physics_EnvironmentCache xCache;
            xCache.Reset();
            xCache.SetFlagsOfPolysToIgnore(IGNORED);
            xCache.m_uOptions |= Orvan_Physics_EnvironmentCache::OPTION_FACES_ONLY;
            xCache.Update(DynamicBoundingBox, 0.0f);
            OutputCacheContentsToCollisionPolys(xCache, false);
            xCache.Reset();
        }
        float fBest = 1.0f;
        for (int i = 0; i < s_iNumberOfCollisionPolys; ++i)
        {
            const Orvan_Collision_Poly& p = s_pxCollisionPolysArray[i];
            bool bFront = false;
            const float t = Orvan_Maths::RayIntersectsTri(rxPosition, d, p.a, p.b, p.c, bFront);
            // Only a triangle met from the front of its winding counts, so
            // the turned copy of a two-sided face is never hit.
            if (t >= 0.0f && t < fBest && bFront)
            {
                // The strict comparison keeps the first of two equal hits. The reversed copy of a
                // two-sided face has the same corners and comes later, so its opposite normal does
                // not replace this one.
                fBest = t;
                n = p.xNormal;
                s_xParticlesLastObstacleNormal = n;
            }
        }
        if (fBest < 1.0f)
        {
            // Removes the speed into the face and gives back the restitution's share of it. With n
            // (0, -1, 0), velocity (3, 4, 0) and restitution 0.5, n.Dot is -4 and the factor -6,
            // which leaves (3, -2, 0).
            rxVelocity -= n * ((1.0f + fRestitution) * n.Dot(rxVelocity));
            // Stops short of the face: a hit at 0.5 moves the point 0.49 of the way. A hit nearer
            // than 0.01 goes negative, and the point then stays where it is.
            fBest -= BACK_OFF;
            bHit = true;
        }
        if (fBest > 0.0f)
            rxPosition += d * fBest;
        // A pass without a hit has 1 here and ends the move. So does a late hit, such as 0.95
        // backed off to 0.94, whose small remainder is dropped.
        if (fBest > FAR_ENOUGH)
            return bHit;
        // The extra hundredth turns the move slightly away from the face, so that the next pass
        // does not run into it again: a part of -2 along n becomes 0.02.
        d -= n * (n.Dot(d) * SLIDE_OVERSHOOT);
    }
    return bHit;
}
