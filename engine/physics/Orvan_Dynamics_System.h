#pragma once
// Dynamics beside the rigid bodies: the gravity that particle effects use,
// and particle moves that bounce off the static world, tested against a
// scratch array of the world's triangles near the move.
#include "engine/core/Orvan_Bounding_Box.h"
#include "engine/core/Orvan_Vector.h"

class Orvan_Physics_EnvironmentCache;
struct Orvan_Collision_Poly;

class Orvan_Dynamics_System
{
public:
    static constexpr int MAX_COLLISION_POLYS = 2000;
    static constexpr int MAX_INTERFERENCE_POLYS = 1000;

    // Gravity 10 and the two triangle arrays.
    static void Initialise();
    static void Reset();
    // Frees the triangle arrays.
    static void Shutdown();

    // Appends the triangles of the cache's faces to the collision array, a
    // face that counts from both sides twice (the second facing the other
    // way); stops when the array is full.
    static void OutputCacheContentsToCollisionPolys(Orvan_Physics_EnvironmentCache& rxCache, bool bUnused);
    // Moves the point along its velocity for the frame's game time, at most
    // twice, bouncing the velocity off the first front face in the way with
    // the restitution and turning the rest of the move along it. True when
    // something was hit.
    static bool MoveParticle(Orvan_Vector_3& rxPosition, Orvan_Vector_3& rxVelocity, float fRestitution);

    static float s_fGravity;
    static Orvan_Collision_Poly* s_pxCollisionPolysArray;
    static Orvan_Collision_Poly* s_pxCollisionPolysPtr;
    static int s_iNumberOfCollisionPolys;
    static Orvan_Collision_Poly* s_pxInterferencePolygons;
    static Orvan_Bounding_Box DynamicBoundingBox;
    // The normal of the nearest face the last particle move hit.
    static Orvan_Vector_3 s_xParticlesLastObstacleNormal;
};
