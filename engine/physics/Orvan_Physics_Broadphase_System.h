#pragma once
// The broadphase: spatial hashes of the static and the moving bodies, which
// offer pairings. Only the entry points the step loop calls so far: nothing
// is hashed and no pairing is offered yet.
class Orvan_OBB;
class Orvan_Physics_RigidBodyInstance;

class Orvan_Physics_Broadphase_System
{
public:
    static void Reset();
    static void ResetDynamicBroadphase();
    static void ResetStaticBroadphase();
    // Offers the body pairings with what the hash holds (bFindPairings) and
    // then enters it (bInsert).
    static void AddObjectToStaticBroadphase(Orvan_Physics_RigidBodyInstance* pxBody, bool bFindPairings, bool bInsert);
    static void AddObjectToDynamicBroadphase(Orvan_Physics_RigidBodyInstance* pxBody, bool bFindPairings, bool bInsert);
    // True when the box overlaps a moving body other than the one with the handle.
    static bool DoesOBBIntersectDynamicObjects(const Orvan_OBB& xBox, int iHandleToIgnore);
    // The same against the static bodies.
    static bool DoesOBBIntersectStaticObjects(const Orvan_OBB& xBox, int iHandleToIgnore);
};
