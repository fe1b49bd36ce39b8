// The collision response of a pairing: restitution impulses at the
// approaching contact points solved in repeated sweeps, then one friction
// impulse at their mean point and a damping of the spin about the normal.
#include "engine/core/Orvan_Maths.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/physics/Orvan_Physics_Pairing.h"
#include "engine/physics/Orvan_Physics_RigidBodyInstance.h"
#include "engine/physics/Orvan_Physics_System.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

namespace
{
typedef Orvan_Physics_RigidBodyInstance Body;
typedef Orvan_AVector3 V;

constexpr int MAX_SWEEPS = 10;
// Below this a speed or a spin counts as none.
constexpr float STILL = 0.0001f;
constexpr float SPIN_DAMPING = 0.05f;
// A contact counts as resting when its normal is within 45 degrees of the
// vertical and nothing there moves along it faster than a resting speed.
constexpr float RESTING_NORMAL = 0.70710677f;
constexpr float RESTING_SPEED = Body::RESTING_SPEED;

struct PairingVelocityConstraint
{
    V xOnFirst;
    V xOnSecond;
    float fTargetNormalVelocity;
    float fEffectiveMass;
};

// n . ((I^-1 (r x n)) x r): how much a unit impulse along n at r turns into
// speed along n there.
float Turning(const Orvan_AMatrix3x3& xInvInertia, const V& r, const V& n)
{
    return n * (((r ^ n) * xInvInertia) ^ r);
}

V Velocity(const Body* pxBody, const V& r)
{
    V v;
    pxBody->CalculateVelocityOfRelativePointOnBody(r, v);
    return v;
}

void ZeroWhenStill(Body* pxBody)
{
    if (pxBody->m_xAngularVelocity.Magnitude() < STILL)
        pxBody->m_xAngularVelocity.Zero();
    if (pxBody->m_xLinearVelocity.Magnitude() < STILL)
        pxBody->m_xLinearVelocity.Zero();
}

void DampSpin(Body* pxBody, const V& n, float f)
{
    pxBody->m_xAngularVelocity -= n * (SPIN_DAMPING * f * (pxBody->m_xAngularVelocity * n));
}

float Friction(const Body* A, const Body* B)
{
    return Orvan_Maths::Min(1.0f, Orvan_Maths::Sqrt(A->GetFriction() * B->GetFriction()));
}

// A point given in the world, as a point of the body in its own frame, and back.
V PointOfBody(const Body* pxBody, const V& p)
{
    return pxBody->GetOrientation().ApplyTranspose(p - pxBody->GetCollisionMeshCentre());
}

V PointInWorld(const Body* pxBody, const V& xOfBody)
{
    return pxBody->GetCollisionMeshCentre() + xOfBody * pxBody->GetOrientation();
}

// How far a step of the body's own gravity presses it along n.
float Weight(const Body* pxBody, const V& n)
{
    if (!pxBody->m_bFeelsGravity)
        return 0.0f;
    return Orvan_Maths::Abs(pxBody->GetGravityDirection() * n) *
           (Orvan_Physics_System::GetStepOfGravity() * pxBody->m_fGravityScale);
}

// The response of A against B at the point pairs, n from B towards A. A
// null B is a firm body, neither read nor moved (the firm body Y lends its
// material only); then the friction has no threshold on the sliding speed.
void Solve(Body* A, Body* B, const Body* pxMaterialB, unsigned int uCount, const V* pxOnA, const V* pxOnB, const V& n)
{
    if (uCount > Orvan_Physics_Pairing::MAX_CONTACT_POINTS)
        uCount = Orvan_Physics_Pairing::MAX_CONTACT_POINTS;
    const float e = Orvan_Maths::Sqrt(A->GetElasticity() * pxMaterialB->GetElasticity());
    const float f = Friction(A, pxMaterialB);
    const Orvan_AMatrix3x3 IA = A->GetInvInertiaTensorDiagonal();
    const Orvan_AMatrix3x3 IB = B != nullptr ? B->GetInvInertiaTensorDiagonal() : Orvan_AMatrix3x3();
    const V& cA = A->GetCollisionMeshCentre();
    const V cB = B != nullptr ? B->GetCollisionMeshCentre() : V(0.0f, 0.0f, 0.0f);
    const float fInvMasses = A->GetInvMass(true) + (B != nullptr ? B->GetInvMass(true) : 0.0f);
    // Terms of B, none for a firm body.
    auto TurningB = [&](const V& r, const V& d) { return B != nullptr ? Turning(IB, r, d) : 0.0f; };
    auto RelativeVelocity = [&](const V& rA, const V& rB) {
        return B != nullptr ? Velocity(A, rA) - Velocity(B, rB) : Velocity(A, rA);
    };

    PairingVelocityConstraint axConstraints[Orvan_Physics_Pairing::MAX_CONTACT_POINTS];
    float Jn = 0.0f;
    V xSumA(0.0f, 0.0f, 0.0f), xSumB(0.0f, 0.0f, 0.0f);
    unsigned int uApproaching = 0;
    for (unsigned int i = 0; i < uCount; ++i)
    {
        PairingVelocityConstraint& c = axConstraints[i];
        c.xOnFirst = pxOnA[i] - cA;
        if (B != nullptr)
            c.xOnSecond = pxOnB[i] - cB;
        const float K = Turning(IA, c.xOnFirst, n) + TurningB(c.xOnSecond, n) + fInvMasses;
        c.fEffectiveMass = K != 0.0f ? 1.0f / K : 0.0f;
        const float vn = RelativeVelocity(c.xOnFirst, c.xOnSecond) * n;
        if (vn < 0.0f)
        {
            c.fTargetNormalVelocity = -vn * e;
            Jn += c.fEffectiveMass * (-vn * (1.0f + e));
            xSumA += pxOnA[i];
            if (B != nullptr)
                xSumB += pxOnB[i];
            ++uApproaching;
        }
        else
        {
            c.fTargetNormalVelocity = vn;
        }
    }
    if (uApproaching == 0)
        return;

    for (int iSweep = 0; iSweep < MAX_SWEEPS; ++iSweep)
    {
        bool bAny = false;
        for (unsigned int i = 0; i < uCount; ++i)
        {
            const PairingVelocityConstraint& c = axConstraints[i];
            if (c.fEffectiveMass == 0.0f)
                continue;
            bAny = true;
            const float vn = RelativeVelocity(c.xOnFirst, c.xOnSecond) * n;
            const float j = (c.fTargetNormalVelocity - vn) * c.fEffectiveMass;
            A->ApplyImpulseAtRelativePosition(c.xOnFirst, n * j);
            if (B != nullptr)
                B->ApplyImpulseAtRelativePosition(c.xOnSecond, n * -j);
        }
        if (!bAny)
            break;
    }
    ZeroWhenStill(A);
    if (B != nullptr)
        ZeroWhenStill(B);

    const float fInvCount = 1.0f / static_cast<float>(uApproaching);
    const V rA = xSumA * fInvCount - cA, rB = xSumB * fInvCount - cB;
    const V v = RelativeVelocity(rA, rB);
    V t = v - n * (v * n);
    const float s = t.NormaliseReturningMagnitude();
    // Between two bodies a contact barely sliding gets no friction and no
    // spin damping; against a firm body a standing contact simply gets a
    // friction impulse of nothing.
    if (B != nullptr && !(s > STILL))
        return;
    const float Kt = Turning(IA, rA, t) + TurningB(rB, t) + fInvMasses;
    const float jt = Orvan_Maths::Min(s / Kt, f * Orvan_Maths::Abs(Jn));
    if (jt == jt)
    {
        A->ApplyImpulseAtRelativePosition(rA, t * -jt);
        if (B != nullptr)
            B->ApplyImpulseAtRelativePosition(rB, t * jt);
    }
    DampSpin(A, n, f);
    if (B != nullptr)
        DampSpin(B, n, f);
}
} // namespace

void Orvan_Physics_Pairing::HoldStaticFriction(unsigned int uCount, const V& p, const V& n)
{
    Body* A = m_pxFirst;
    Body* B = m_pxSecond;
    // The free body standing on a firm one.
    Body* pxTop = nullptr;
    if (!A->m_bActor && !B->m_bActor && A->IsDynamic() != B->IsDynamic())
    {
        if (A->IsDynamic() && n.y < -RESTING_NORMAL)
            pxTop = A;
        else if (B->IsDynamic() && n.y > RESTING_NORMAL)
            pxTop = B;
    }
    if (pxTop == nullptr)
    {
        m_bHeld = false;
        return;
    }
    const u32 uStep = Orvan_Physics_System::s_uPhysicsUpdateCount;
    const bool bFirstTest = m_uHoldTestStep != uStep;
    m_uHoldTestStep = uStep;
    if (bFirstTest && m_bHeld && m_uHeldStep + 1 == uStep)
    {
        const V d = PointInWorld(A, m_xHeldOnFirst) - PointInWorld(B, m_xHeldOnSecond);
        const V xDrift = d - n * (d * n);
        if (xDrift.Magnitude() <= Friction(A, B) * Weight(pxTop, n))
        {
            pxTop->m_xCentreOfMass -= pxTop == A ? xDrift : -xDrift;
            // A face cannot roll on a face without lifting; a slow turn left
            // by the contact's impulses would carry the box off its contact.
            if (uCount >= 3)
                pxTop->m_xAngularVelocity.Zero();
            m_uHeldStep = uStep;
            return;
        }
    }
    m_bHeld = true;
    m_uHeldStep = uStep;
    m_xHeldOnFirst = PointOfBody(A, p);
    m_xHeldOnSecond = PointOfBody(B, p);
}

Orvan_Physics_Pairing::Support Orvan_Physics_Pairing::RestingSupport(unsigned int uCount, const V* pxOnFirst,
                                                                     const V* pxOnSecond, const V& n) const
{
    const Body* A = m_pxFirst;
    const Body* B = m_pxSecond;
    if (!A->IsDynamic() || !B->IsDynamic() || A->m_bActor || B->m_bActor)
        return SUPPORT_NONE;
    Support eSupport = SUPPORT_NONE;
    if (n.y < -RESTING_NORMAL)
        eSupport = SUPPORT_SECOND;
    else if (n.y > RESTING_NORMAL)
        eSupport = SUPPORT_FIRST;
    else
        return SUPPORT_NONE;
    if (uCount > MAX_CONTACT_POINTS)
        uCount = MAX_CONTACT_POINTS;
    // Neither closing fast nor a support moving fast along the normal.
    const V& cA = A->GetCollisionMeshCentre();
    const V& cB = B->GetCollisionMeshCentre();
    for (unsigned int i = 0; i < uCount; ++i)
    {
        const V vA = Velocity(A, pxOnFirst[i] - cA), vB = Velocity(B, pxOnSecond[i] - cB);
        const float fSupport = (eSupport == SUPPORT_SECOND ? vB : vA) * n;
        if ((vA - vB) * n < -RESTING_SPEED || Orvan_Maths::Abs(fSupport) > RESTING_SPEED)
            return SUPPORT_NONE;
    }
    return eSupport;
}

void Orvan_Physics_Pairing::CalculateCollisionResponses(unsigned int uCount, const V* pxOnFirst, const V* pxOnSecond,
                                                        const V& n)
{
    Body* A = m_pxFirst;
    Body* B = m_pxSecond;
    // An actor meeting a mover it cannot push is a firm wall to it, and so
    // is a body's support to a body settling on it.
    if (B->m_bActor && A->IsDynamic() && !A->m_bActor && A->m_bActorsDontPushMe)
        CalculateCollisionResponses(A, B, uCount, pxOnFirst, n);
    else if (A->m_bActor && B->IsDynamic() && !B->m_bActor && B->m_bActorsDontPushMe)
        CalculateCollisionResponses(B, A, uCount, pxOnSecond, -n);
    else
        switch (RestingSupport(uCount, pxOnFirst, pxOnSecond, n))
        {
        case SUPPORT_SECOND:
            CalculateCollisionResponses(A, B, uCount, pxOnFirst, n);
            break;
        case SUPPORT_FIRST:
            CalculateCollisionResponses(B, A, uCount, pxOnSecond, -n);
            break;
        case SUPPORT_NONE:
            Solve(A, B, B, uCount, pxOnFirst, pxOnSecond, n);
            break;
        }
}

void Orvan_Physics_Pairing::CalculateCollisionResponses(Body* X, Body* Y, unsigned int uCount, const V* pxPoints,
                                                        const V& n)
{
    Solve(X, nullptr, Y, uCount, pxPoints, pxPoints, n);
}
