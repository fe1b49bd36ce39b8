/*
 * Creates, tests and removes the pairs of bodies that may collide. GetOrCreatePairing filters a
 * pair, finds or adds its entry in the shared list, stamps it with the step count and, when asked,
 * puts it in an island with its dynamic bodies. RemoveBrokenParings drops entries with an older
 * stamp, so it belongs after the step's offers and before the count advances. Update picks a
 * contact finder by shape, and the finders come back through Respond or NotifyObjectsOfCollision
 * to wake and inform the bodies.
 */
#include "engine/physics/Orvan_Physics_Pairing.h"

#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/physics/Orvan_CollisionMesh.h"
#include "engine/physics/Orvan_Physics_Island.h"
#include "engine/physics/Orvan_Physics_RigidBodyDefinition.h"
#include "engine/physics/Orvan_Physics_RigidBodyInstance.h"
#include "engine/physics/Orvan_Physics_System.h"

// Stays above the pairing list: statics of one source file are constructed in order of definition
// and destroyed in reverse.
static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

// Kept by hand beside the list: creation raises it and each removal here lowers or clears it, so a
// new removal path must do so too.
u32 Orvan_Physics_Pairing::s_uNumberOfActivePairings = 0;
Orvan_MempoolHashListTemplate<Orvan_Physics_Pairing> Orvan_Physics_Pairing::s_xPairingsList;

namespace
{
typedef Orvan_Physics_RigidBodyInstance Body;

// cos 45 degrees: a contact within it of the vertical is a resting one.
constexpr float RESTING = 0.70710677f;

bool StepBoxesOverlap(const Body& a, const Body& b)
{
    const Orvan_Bounding_Box& x = a.GetCollisionTestBox();
    const Orvan_Bounding_Box& y = b.GetCollisionTestBox();
    // Inclusive on every axis, so boxes that only share a face still count as overlapping.
    return x.fMaxX >= y.fMinX && x.fMinX <= y.fMaxX && x.fMaxY >= y.fMinY && x.fMinY <= y.fMaxY && x.fMaxZ >= y.fMinZ &&
           x.fMinZ <= y.fMaxZ;
}

// Handles of any size tell pairs apart; the 32-bit key is kept as well.
u64 Identity(const Body* pxFirst, const Body* pxSecond)
{
    // Handles (1, 2) and (65537, 1) both give the 32-bit key 131073, but here their halves differ.
    // Swapping the bodies gives another identity, so a pair must be offered in the same order each
    // time.
    return static_cast<u64>(static_cast<u32>(pxFirst->GetHandle())) |
           static_cast<u64>(static_cast<u32>(pxSecond->GetHandle())) << 32;
}

// The polygon finders read the definition's mesh without a null check, so all three conditions
// must hold before a body is passed to them as polygons.
bool HasMesh(const Body* pxBody)
{
    return pxBody->GetCollisionProxy() == Body::PROXY_POLYGONS && pxBody->GetDefinition() != nullptr &&
           pxBody->GetDefinition()->GetCollisionMesh() != nullptr;
}

void Wake(Body* pxBody)
{
    if (pxBody->m_bStatic)
        return;
    pxBody->m_bAsleep = 0;
    pxBody->m_fSleepTimer = 0.0f;
}

// A body resting on another: the floor flag, unless an actor rests on a body
// it must slide off; its jump velocity stops either way.
void Rests(Body* pxBody, const Body* pxOn)
{
    if (!pxBody->IsDynamic())
        return;
    if (!(pxBody->m_bActor && pxOn->m_bActorsShouldSlideOffMe))
        pxBody->m_bInContactWithFloor = 1;
    pxBody->m_xActorJumpVelocity.Zero();
}
} // namespace

Orvan_Physics_Pairing* Orvan_Physics_Pairing::GetOrCreatePairing(Body* pxFirst, Body* pxSecond, bool bJoinIslands)
{
    if (pxFirst->m_bIgnore || pxFirst->GetHandleToIgnore() == pxSecond->GetHandle() || pxSecond->m_bIgnore ||
        pxSecond->GetHandleToIgnore() == pxFirst->GetHandle() || !pxFirst->CollisionGroupsAllowCollision(*pxSecond) ||
        !StepBoxesOverlap(*pxFirst, *pxSecond))
        return nullptr;

    const u64 uIdentity = Identity(pxFirst, pxSecond);
    Orvan_Physics_Pairing* pxPairing = s_xPairingsList.Find(uIdentity);
    const bool bNew = pxPairing == nullptr;
    if (bNew)
    {
        const u32 uKey = static_cast<u32>(pxFirst->GetHandle()) + 65536u * static_cast<u32>(pxSecond->GetHandle());
        pxPairing = s_xPairingsList.Add(uKey, uIdentity);
        // A failed add leaves the active count as it was.
        if (pxPairing == nullptr)
            return nullptr;
        pxPairing->m_pxFirst = pxFirst;
        pxPairing->m_pxSecond = pxSecond;
        // The previous step's number means "not yet in this step": JoinIslands would take the
        // current one as already held by an island.
        pxPairing->m_uIslandStep = Orvan_Physics_System::s_uPhysicsUpdateCount - 1;
        pxPairing->m_uHoldTestStep = pxPairing->m_uIslandStep;
        pxPairing->m_uHeldStep = pxPairing->m_uIslandStep;
        pxPairing->m_bHeld = false;
        ++s_uNumberOfActivePairings;
    }
    pxPairing->m_uLastUpdateCount = Orvan_Physics_System::s_uPhysicsUpdateCount;
    if (bJoinIslands)
        pxPairing->JoinIslands();
    // Worked out at every offer, not just at creation. Inverse masses 0.5 and 0.25 give 1 / 0.75 =
    // 1.333; times each inverse mass that is 2/3 and 1/3, the shares of a push. Two immovable
    // bodies give 0 instead of a division by zero.
    const float fSum = pxFirst->GetInvMass(true) + pxSecond->GetInvMass(true);
    pxPairing->m_fReducedMass = fSum > 0.0f ? 1.0f / fSum : 0.0f;
    return pxPairing;
}

// Only dynamic bodies become members, so a static floor never links the separate piles standing on
// it into one island.
void Orvan_Physics_Pairing::JoinIslands()
{
    typedef Orvan_Physics_Island Island;
    Body* A = m_pxFirst;
    Body* B = m_pxSecond;
    const u32 uStep = Orvan_Physics_System::s_uPhysicsUpdateCount;
    auto AddTo = [this, uStep](Island* pxIsland) {
        // Stamped only when the island took the pairing; a refused one can be tried again at a
        // later offer.
        if (pxIsland->AddPairing(this))
            m_uIslandStep = uStep;
    };
    auto AddIfNotHeld = [&](Island* pxIsland) {
        if (m_uIslandStep != uStep)
            AddTo(pxIsland);
    };
    auto Join = [](Island* pxIsland, Body* pxBody) {
        pxIsland->AddMember(pxBody);
        pxBody->m_pxIsland = pxIsland;
    };
    Island* I1 = A->m_pxIsland;
    Island* I2 = B->m_pxIsland;
    if (I1 == nullptr && I2 == nullptr)
    {
        Island* pxIsland = Island::Create();
        // No island to be had: the pair takes no part in this step's
        // contact resolution.
        if (pxIsland == nullptr)
            return;
        AddTo(pxIsland);
        if (A->IsDynamic())
            Join(pxIsland, A);
        if (B->IsDynamic())
            Join(pxIsland, B);
    }
    else if (I1 == I2)
    {
        AddIfNotHeld(I1);
    }
    else if (I1 != nullptr && I2 != nullptr)
    {
        I1->Absorb(I2);
        AddTo(I1);
    }
    else
    {
        Island* pxIsland = I1 != nullptr ? I1 : I2;
        Body* pxOther = I1 != nullptr ? B : A;
        if (pxOther->IsDynamic())
        {
            Join(pxIsland, pxOther);
            // No stamp check is needed: had an island taken this pairing earlier in the step, the
            // dynamic body would have joined it too.
            AddTo(pxIsland);
        }
        else
        {
            // The other body never joins, so a second offer in the same step lands here again; the
            // stamp keeps the pairing from being added twice.
            AddIfNotHeld(pxIsland);
        }
    }
}

void Orvan_Physics_Pairing::RemoveBrokenParings()
{
    const u32 uStep = Orvan_Physics_System::s_uPhysicsUpdateCount;
    s_xPairingsList.RemoveIf([uStep](Orvan_Physics_Pairing& rxPairing) {
        if (rxPairing.m_uLastUpdateCount == uStep)
            return false;
        --s_uNumberOfActivePairings;
        return true;
    });
}

bool Orvan_Physics_Pairing::Update()
{
    Body* A = m_pxFirst;
    Body* B = m_pxSecond;
    // Comes before the tests that break a pairing, so a sleeping pair is kept whatever they would
    // say.
    if (A->m_bAsleep && B->m_bAsleep)
        return false;
    if (A->m_bIgnore || B->m_bIgnore)
        return true;
    if (!StepBoxesOverlap(*A, *B))
        return true;
    bool bFound;
    // A's mesh is looked at first: when both bodies have one, B is tested as a box against A's
    // triangles. The finders take the box or sphere first and the mesh second, whichever body is
    // first in the pairing.
    if (HasMesh(A))
        bFound = B->GetCollisionProxy() == Body::PROXY_SPHERE ? FindContactPoints_SweptSphereVsSweptPolygons(B, A)
                                                              : FindContactPoints_SweptOBBVsSweptPolygons(B, A);
    else if (HasMesh(B))
        bFound = A->GetCollisionProxy() == Body::PROXY_SPHERE ? FindContactPoints_SweptSphereVsSweptPolygons(A, B)
                                                              : FindContactPoints_SweptOBBVsSweptPolygons(A, B);
    else if (A->GetCollisionProxy() == Body::PROXY_SPHERE)
        bFound = FindContactPoints_SweptOBBVsSweptSphere(B, A);
    else if (B->GetCollisionProxy() == Body::PROXY_SPHERE)
        bFound = FindContactPoints_SweptOBBVsSweptSphere(A, B);
    else
        bFound = FindContactPoints_SweptOBBs();
    return !bFound;
}

void Orvan_Physics_Pairing::OnDeletion(bool bWake)
{
    --s_uNumberOfActivePairings;
    if (!bWake)
        return;
    Wake(m_pxFirst);
    Wake(m_pxSecond);
}

void Orvan_Physics_Pairing::NotifyObjectsOfCollision(const Orvan_AVector3& n)
{
    Body* A = m_pxFirst;
    Body* B = m_pxSecond;
    // Wake also zeroes the sleep timer, so calling it on an awake body would restart that timer at
    // every contact.
    if (A->m_bAsleep)
        Wake(A);
    if (B->m_bAsleep)
        Wake(B);
    if (B->IsWideAwake())
        A->m_bTouchedByWideAwakeBody = 1;
    if (A->IsWideAwake())
        B->m_bTouchedByWideAwakeBody = 1;
    A->AddObjectCollisionReport(*B);
    B->AddObjectCollisionReport(*A);
    if (A->m_bUseAsRestFrame && !B->m_bUseAsRestFrame && n.y > RESTING)
        B->LinkToRestFrame(A->GetOwnedRestFrame());
    if (B->m_bUseAsRestFrame && !A->m_bUseAsRestFrame && n.y < -RESTING)
        A->LinkToRestFrame(B->GetOwnedRestFrame());
    if (n.y < -RESTING)
        Rests(A, B);
    if (n.y > RESTING)
        Rests(B, A);
}

void Orvan_Physics_Pairing::Delete(Orvan_Physics_Pairing* pxPairing)
{
    pxPairing->OnDeletion(false);
    s_xPairingsList.Remove(pxPairing);
}

void Orvan_Physics_Pairing::DeleteAll()
{
    // With the count already at 0, the unsigned decrements wrap (three pairings leave 4294967293),
    // hence the assignment after the loop.
    s_xPairingsList.RemoveIf([](Orvan_Physics_Pairing& rxPairing) {
        rxPairing.OnDeletion(false);
        return true;
    });
    // The reset clears the count before the pairings go.
    s_uNumberOfActivePairings = 0;
}

void Orvan_Physics_Pairing::DeleteAllUsing(const Body* pxBody)
{
    s_xPairingsList.RemoveIf([pxBody](Orvan_Physics_Pairing& rxPairing) {
        if (!rxPairing.UsesInstance(pxBody))
            return false;
        // Wakes both bodies through their pointers, so the body must still exist when this is
        // called. A sleeping neighbour is woken too, as what it leaned on may be going.
        rxPairing.OnDeletion(true);
        return true;
    });
}

Orvan_AVector3 Orvan_Physics_Pairing::Motion(const Body* pxBody)
{
    return pxBody->m_xCentreOfMass - pxBody->m_xPreviousCentreOfMass;
}

void Orvan_Physics_Pairing::Respond(bool bFirst, unsigned int uCount, const Orvan_AVector3* pxOnA,
                                    const Orvan_AVector3* pxOnB, const Orvan_AVector3& n)
{
    // The finders work in box, sphere or mesh roles, while the response expects the pairing's own
    // order. When the roles are reversed, the point arrays swap and the normal changes sign
    // together; changing just one would push the bodies the wrong way.
    if (bFirst)
    {
        NotifyObjectsOfCollision(n);
        CalculateCollisionResponses(uCount, pxOnA, pxOnB, n);
    }
    else
    {
        NotifyObjectsOfCollision(-n);
        CalculateCollisionResponses(uCount, pxOnB, pxOnA, -n);
    }
}
