// The collision response of a pairing: restitution impulses at the
// approaching contact points solved in repeated sweeps, then one friction
// impulse at their mean point and a damping of the spin about the normal.
#include "engine/core/Orvan_Maths.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/physics/Orvan_Physics_Pairing.h"
#include "engine/physics/Orvan_Physics_RigidBodyInstance.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

namespace
{
typedef Orvan_Physics_RigidBodyInstance Body;
typedef Orvan_AVector3 V;

constexpr int MAX_SWEEPS = 10;
// Below this a speed or a spin counts as none.
constexpr float STILL = 0.0001f;
constexpr float SPIN_DAMPING = 0.05f;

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
} // namespace

void Orvan_Physics_Pairing::CalculateCollisionResponses(unsigned int uCount, const V* pxOnFirst, const V* pxOnSecond,
                                                        const V& n)
{
    Body* A = m_pxFirst;
    Body* B = m_pxSecond;
    // An actor meeting a mover it cannot push is a firm wall to it.
    if (B->m_bActor && A->IsDynamic() && !A->m_bActor && A->m_bActorsDontPushMe)
    {
        CalculateCollisionResponses(A, B, uCount, pxOnFirst, n);
        return;
    }
    if (A->m_bActor && B->IsDynamic() && !B->m_bActor && B->m_bActorsDontPushMe)
    {
        CalculateCollisionResponses(B, A, uCount, pxOnSecond, -n);
        return;
    }
    if (uCount > MAX_CONTACT_POINTS)
        uCount = MAX_CONTACT_POINTS;

    const float e = Orvan_Maths::Sqrt(A->GetElasticity() * B->GetElasticity());
    const float f = Orvan_Maths::Min(1.0f, Orvan_Maths::Sqrt(A->GetFriction() * B->GetFriction()));
    const Orvan_AMatrix3x3 IA = A->GetInvInertiaTensorDiagonal(), IB = B->GetInvInertiaTensorDiagonal();
    const V& cA = A->GetCollisionMeshCentre();
    const V& cB = B->GetCollisionMeshCentre();
    const float fInvMasses = A->GetInvMass(true) + B->GetInvMass(true);

    PairingVelocityConstraint axConstraints[MAX_CONTACT_POINTS];
    float Jn = 0.0f;
    V xSumA(0.0f, 0.0f, 0.0f), xSumB(0.0f, 0.0f, 0.0f);
    unsigned int uApproaching = 0;
    for (unsigned int i = 0; i < uCount; ++i)
    {
        PairingVelocityConstraint& c = axConstraints[i];
        c.xOnFirst = pxOnFirst[i] - cA;
        c.xOnSecond = pxOnSecond[i] - cB;
        const float K = Turning(IA, c.xOnFirst, n) + Turning(IB, c.xOnSecond, n) + fInvMasses;
        c.fEffectiveMass = K != 0.0f ? 1.0f / K : 0.0f;
        const float vn = (Velocity(A, c.xOnFirst) - Velocity(B, c.xOnSecond)) * n;
        if (vn < 0.0f)
        {
            c.fTargetNormalVelocity = -vn * e;
            Jn += c.fEffectiveMass * (-vn * (1.0f + e));
            xSumA += pxOnFirst[i];
            xSumB += pxOnSecond[i];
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
            const float vn = (Velocity(A, c.xOnFirst) - Velocity(B, c.xOnSecond)) * n;
            const float j = (c.fTargetNormalVelocity - vn) * c.fEffectiveMass;
            A->ApplyImpulseAtRelativePosition(c.xOnFirst, n * j);
            B->ApplyImpulseAtRelativePosition(c.xOnSecond, n * -j);
        }
        if (!bAny)
            break;
    }
    ZeroWhenStill(A);
    ZeroWhenStill(B);

    const float fInvCount = 1.0f / static_cast<float>(uApproaching);
    const V rA = xSumA * fInvCount - cA, rB = xSumB * fInvCount - cB;
    const V v = Velocity(A, rA) - Velocity(B, rB);
    V t = v - n * (v * n);
    const float s = t.Magnitude();
    if (!(s > STILL))
        return;
    t *= 1.0f / s;
    const float Kt = Turning(IA, rA, t) + Turning(IB, rB, t) + fInvMasses;
    const float jt = Orvan_Maths::Min(s / Kt, f * Orvan_Maths::Abs(Jn));
    A->ApplyImpulseAtRelativePosition(rA, t * -jt);
    B->ApplyImpulseAtRelativePosition(rB, t * jt);
    DampSpin(A, n, f);
    DampSpin(B, n, f);
}

void Orvan_Physics_Pairing::CalculateCollisionResponses(Body* X, Body* Y, unsigned int uCount, const V* pxPoints,
                                                        const V& n)
{
    if (uCount > MAX_CONTACT_POINTS)
        uCount = MAX_CONTACT_POINTS;
    const float e = Orvan_Maths::Sqrt(X->GetElasticity() * Y->GetElasticity());
    const float f = Orvan_Maths::Min(1.0f, Orvan_Maths::Sqrt(X->GetFriction() * Y->GetFriction()));
    const Orvan_AMatrix3x3 IX = X->GetInvInertiaTensorDiagonal();
    const V& cX = X->GetCollisionMeshCentre();
    const float fInvMass = X->GetInvMass(true);

    PairingVelocityConstraint axConstraints[MAX_CONTACT_POINTS];
    float Jn = 0.0f;
    V xSum(0.0f, 0.0f, 0.0f);
    unsigned int uApproaching = 0;
    for (unsigned int i = 0; i < uCount; ++i)
    {
        PairingVelocityConstraint& c = axConstraints[i];
        c.xOnFirst = pxPoints[i] - cX;
        const float K = Turning(IX, c.xOnFirst, n) + fInvMass;
        c.fEffectiveMass = K != 0.0f ? 1.0f / K : 0.0f;
        const float vn = Velocity(X, c.xOnFirst) * n;
        if (vn < 0.0f)
        {
            c.fTargetNormalVelocity = -vn * e;
            Jn += c.fEffectiveMass * (-vn * (1.0f + e));
            xSum += pxPoints[i];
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
            const float vn = Velocity(X, c.xOnFirst) * n;
            X->ApplyImpulseAtRelativePosition(c.xOnFirst, n * ((c.fTargetNormalVelocity - vn) * c.fEffectiveMass));
        }
        if (!bAny)
            break;
    }
    ZeroWhenStill(X);

    // No threshold on the sliding speed here: a standing contact simply
    // gives no friction impulse.
    const V r = xSum * (1.0f / static_cast<float>(uApproaching)) - cX;
    const V v = Velocity(X, r);
    V t = v - n * (v * n);
    const float s = t.NormaliseReturningMagnitude();
    const float Kt = Turning(IX, r, t) + fInvMass;
    const float jt = Orvan_Maths::Min(s / Kt, f * Orvan_Maths::Abs(Jn));
    if (jt == jt)
        X->ApplyImpulseAtRelativePosition(r, t * -jt);
    DampSpin(X, n, f);
}
