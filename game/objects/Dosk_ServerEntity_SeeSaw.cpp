/*
 * Simulates a platform's tilt on two axes and poses an externally controlled physics body from it.
 * Tilt, speeds, tuning and the active flag live in m_xOwn, which records load and save, messages
 * alter and Update advances. Each active update sums torques from the platform's own weight and
 * its collision reports, turns them into angular speeds, then applies spring, damping, side
 * contacts and limits before setting the pose. Loading and switching both go through SetActive,
 * which keeps visibility, updating and collision in step with the flag.
 */
#include "game/objects/Dosk_ServerEntity_SeeSaw.h"

#include "engine/core/Orvan_Endian.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/core/Orvan_Timers.h"
#include "engine/entity/Orvan_EntityRecord.h"
#include "engine/entity/Orvan_Message.h"
#include "engine/files/Orvan_RecordCodec.h"
#include "engine/physics/Orvan_Physics_Object.h"
#include "engine/physics/Orvan_Physics_RigidBodyInstance.h"
#include "engine/physics/Orvan_Physics_System.h"

#include <cmath>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_Hashed_List<Dosk_ServerEntity_SeeSaw> Dosk_ServerEntity_SeeSaw::s_xList(32);

namespace
{
// The torque about one axis of a weight w at offset (a, b) in that axis's
// plane, for a tilt whose sign the caller gives.
float Torque(float w, float a, float b, float fTiltTerm)
{
    // The caller's angle is the offset's own angle plus or minus the tilt, so length times sine is
    // the lever arm after tilting. Weight 10 at (0, 2) with no tilt gives a quarter turn, so 10 *
    // 2 * 1 = 20. A zero offset has no lever.
    const float fLength = std::sqrt(a * a + b * b);
    return fLength == 0.0f ? 0.0f : w * fLength * std::sin(fTiltTerm);
}

float Sign(float f) { return f > 0.0f ? 1.0f : f < 0.0f ? -1.0f : 0.0f; }

// Spring, then damping outside the dead zone.
void Damp(float& rfOmega, float fDamping, float fDeadZone, float dt)
{
    // Only the speed beyond the dead zone is damped: speed 2, zone 0.5, damping 5 and dt 0.02 give
    // 2 - 5 * 1.5 * 0.02 = 1.85. A zone of 0 damps the whole speed.
    if (fDeadZone == 0.0f || std::fabs(rfOmega) > fDeadZone)
        rfOmega -= fDamping * (rfOmega - Sign(rfOmega) * fDeadZone) * dt;
}

// One axis's step: held by a side, or advanced and kept in its limits.
void Advance(float& rfTheta, float& rfOmega, float fOmegaBefore, bool bHeldPlus, bool bHeldMinus, float fMin,
             float fMax, float fBounce, float dt)
{
    // A held side blocks motion towards itself only. The angle stays and this step's change of
    // speed is dropped, so pressing against a contact does not build up speed.
    if ((bHeldPlus && rfOmega > 0.0f) || (bHeldMinus && rfOmega < 0.0f))
    {
        rfOmega = fOmegaBefore;
        return;
    }
    rfTheta += rfOmega * dt;
    if (rfTheta > fMax || rfTheta < fMin)
    {
        // The angle lands exactly on the limit and the speed turns back, scaled: 0.5 with bounce
        // 0.3 becomes -0.15, and bounce 0 stops it.
        rfTheta = rfTheta > fMax ? fMax : fMin;
        rfOmega = -rfOmega * fBounce;
    }
}
} // namespace

Dosk_ServerEntity_SeeSaw::Dosk_ServerEntity_SeeSaw(unsigned int uGUID)
    : Orvan_Entity_Server(uGUID), Orvan_ServerEntity_PhysicalObject(uGUID, 0), Dosk_ServerEntity_PhysicalObject(uGUID)
{
    SetPhysicsObject(Orvan_Physics_Object::Create(ORVAN_PHYSICS_OBJECT_TYPE_EXTERNALLY_CONTROLLED));
    if (m_pxPhysicsObject)
    {
        m_pxPhysicsObject->SetAssociatedEntityGuid(m_uGUID);
        // Update finds riders and side contacts in these reports.
        m_pxPhysicsObject->SetReportObjectCollisions(true);
    }
    SetClassification(CLASS_ID);
    s_xList.Insert(this);
}

Dosk_ServerEntity_SeeSaw::~Dosk_ServerEntity_SeeSaw() { s_xList.Remove(this); }

Dosk_ServerEntity_SeeSaw* Dosk_ServerEntity_SeeSaw::CreateFromChunkBuffer(unsigned int uGUID, Orvan_RecordCodec& rxRecord)
{
    return Orvan_EntityRecord::Create<Dosk_ServerEntity_SeeSaw>(uGUID, rxRecord);
}

// The same calls read and write, so their order is the stored layout. A field that an older
// version lacks keeps the value o came in with.
static void DescribeOwn(Orvan_RecordCodec& c, i32 iVersion, Dosk_ServerEntity_SeeSaw::Own& o)
{
    c.U32(o.uFlags).Vector(o.xPivot).Vector(o.xPivotPosition).Euler(o.xRestAngles).Vector(o.xCentreOfMass).F32(o.fMass);
    c.F32(o.fMinTiltX).F32(o.fMaxTiltX).F32(o.fMinTiltZ).F32(o.fMaxTiltZ);
    c.F32(o.fAngularVelocityX).F32(o.fAngularVelocityZ).F32(o.fSpringX).F32(o.fSpringZ).F32(o.fDampingX).F32(o.fDampingZ);
    if (iVersion >= 4)
        c.F32(o.fDeadZoneX).F32(o.fDeadZoneZ);
    c.F32(o.fGravityScale).F32(o.fInertiaRadiusX).F32(o.fInertiaRadiusZ);
    if (iVersion >= 1)
        c.F32(o.fLimitBounceX).F32(o.fLimitBounceZ);
    if (iVersion >= 2)
        c.Euler(o.xTilt).F32(o.fTiltBlend).F32(o.fTiltBlendRate);
    if (iVersion >= 3)
        c.I32(o.iCollisionProxy);
    if (iVersion >= 5)
        c.U32(o.uStartSound).U32(o.uStopSound).F32(o.fMovingThreshold);
}

void Dosk_ServerEntity_SeeSaw::DescribeSeeSaw(Orvan_RecordCodec& rxRecord, Record& r)
{
    r.iVersion = rxRecord.Version(r.iVersion);
    Dosk_ServerEntity_PhysicalObject::DescribeGamePhysicalObject(rxRecord, r.xObject);
    DescribeOwn(rxRecord, r.iVersion, r.xOwn);
}

void Dosk_ServerEntity_SeeSaw::DescribeRecord(Orvan_RecordCodec& rxRecord)
{
    const i32 iVersion = rxRecord.Version(CHUNK_VERSION);
    Dosk_ServerEntity_PhysicalObject::DescribeRecord(rxRecord);
    Own xOwn = m_xOwn;
    // Taken from the live body, so a write stores its present proxy and not the one last loaded.
    xOwn.iCollisionProxy = m_pxPhysicsObject ? static_cast<i32>(m_pxPhysicsObject->GetCollisionProxy()) : 0;
    DescribeOwn(rxRecord, iVersion, xOwn);
    // A write or a failed read leaves m_xOwn as it was.
    if (!rxRecord.IsReading() || !rxRecord.Ok())
        return;
    m_xOwn = xOwn;
    // Must follow the assignment, because SetActive edits the flag word in m_xOwn.
    SetActive((xOwn.uFlags & FLAG_ACTIVE) != 0);
    if (iVersion >= 3 && m_pxPhysicsObject)
        m_pxPhysicsObject->SetCollisionProxy(static_cast<Orvan_Physics_Object::COLLISION_PROXY>(xOwn.iCollisionProxy));
}

bool Dosk_ServerEntity_SeeSaw::HandleMessage(const Orvan_Message* pxMessage)
{
    if (!pxMessage)
        return false;
    switch (pxMessage->uType)
    {
    case 3:
    case 4:
        // A repeat of the present state is consumed without another client update.
        if (IsActive() != (pxMessage->uType == 3))
            SetActive(pxMessage->uType == 3);
        return true;
    case MSG_TILT_BLEND:
        if (pxMessage->HasData(5))
        {
            // Four bytes of big-endian time, then a direction byte: non-zero moves the blend
            // towards 0, zero towards 1. A time of 2 gives a rate of -0.5 or 0.5.
            const u8* p = pxMessage->GetData();
            const float fTime = Orvan_BE_ReadF32(p);
            // NaN counts as the shortest time.
            const float t = fTime > MIN_BLEND_TIME ? fTime : MIN_BLEND_TIME;
            m_xOwn.fTiltBlendRate = p[4] ? -1.0f / t : 1.0f / t;
        }
        return true;
    default:
        return Dosk_ServerEntity_PhysicalObject::HandleMessage(pxMessage);
    }
}

void Dosk_ServerEntity_SeeSaw::SetActive(bool bActive)
{
    m_xOwn.uFlags = bActive ? (m_xOwn.uFlags | FLAG_ACTIVE) : (m_xOwn.uFlags & ~FLAG_ACTIVE);
    SetFlag(FLAG_INVISIBLE, !bActive);
    if (bActive)
    {
        SetAlwaysUpdateClient(true);
        SetNeverUpdates(false);
        MakeClientUpdateMessage();
        // A see-saw flagged for no collisions stays ignored even when switched on.
        if (!(GetPhysicalObjectFlags() & FLAG_NO_COLLISIONS) && m_pxPhysicsObject && m_pxPhysicsObject->IsIgnore())
            m_pxPhysicsObject->SetIgnore(false);
    }
    else
    {
        // Made before client updates are turned off, just as the branch above makes it after they
        // are turned on.
        MakeClientUpdateMessage();
        SetNeverUpdateClient();
        SetNeverUpdates(true);
        if (m_pxPhysicsObject && !m_pxPhysicsObject->IsIgnore())
            m_pxPhysicsObject->SetIgnore(true);
    }
}

void Dosk_ServerEntity_SeeSaw::Update()
{
    Dosk_ServerEntity_PhysicalObject::Update();
    if (!IsActive())
        return;
    Own& o = m_xOwn;
    const float dt = Orvan_Timers::GetGameTimeSlice();
    const float g = Orvan_Physics_System::GetGravityScalar();
    Orvan_Euler_3& th = o.xTilt;
    const Orvan_Vector_3& p = o.xPivot;
    if (m_pxPhysicsObject)
        m_pxPhysicsObject->SetUseAsRestFrame(true);
    // Own weight.
    const Orvan_Vector_3 d = o.xCentreOfMass - p;
    const float W = o.fGravityScale * o.fMass * g;
    // d is in the platform's untilted axes, so the tilt enters through the angle. The two axes
    // take it with opposite signs, which the speed updates below match.
    float fTorqueX = Torque(W, d.y, d.z, th.x + std::atan2(d.z, d.y));
    float fTorqueZ = Torque(W, d.x, d.y, std::atan2(d.x, d.y) - th.z);
    // What stands on it weighs; what touches a side holds it.
    bool bPlusX = false, bMinusX = false, bPlusZ = false, bMinusZ = false;
    const Orvan_Physics_RigidBodyInstance* pxOwnBody = m_pxPhysicsObject ? m_pxPhysicsObject->GetBody() : nullptr;
    if (m_pxPhysicsObject)
    {
        const Orvan_Vector_3 X = GetPosition();
        const float* M = GetOrientation().m;
        for (const Orvan_Physics_ObjectCollisionReport* pxReport = m_pxPhysicsObject->GetObjectCollisionReportList();
             pxReport; pxReport = pxReport->GetNextReport())
        {
            const Orvan_Physics_RigidBodyInstance* pxOther = Orvan_Physics_RigidBodyInstance::GetInstance(pxReport->GetHandle());
            if (!pxOther)
                continue;
            const Orvan_AVector3& c = pxOther->GetCentreOfMass();
            const Orvan_Vector_3 v(c.x - X.x, c.y - X.y, c.z - X.z);
            // M's transpose undoes its rotation, giving the other body's centre in the platform's
            // own axes, measured from the pivot like d. The tilt has to come out here because the
            // torque terms put it back in.
            const Orvan_Vector_3 q(M[0] * v.x + M[3] * v.y + M[6] * v.z - p.x, M[1] * v.x + M[4] * v.y + M[7] * v.z - p.y,
                                   M[2] * v.x + M[5] * v.y + M[8] * v.z - p.z);
            if (pxOther->HasRestFrameFrom(pxOwnBody))
            {
                const float fInvMass = pxOther->GetInvMass();
                // A body of no inverse mass weighs nothing measurable here.
                if (fInvMass == 0.0f)
                    continue;
                // Dividing by the inverse mass multiplies by the mass: 0.0125 stands for 80, so g
                // 10 and scale 1 give a weight of 800.
                const float w = g * pxOther->GetGravityScale() / fInvMass;
                fTorqueX += Torque(w, q.y, q.z, th.x + std::atan2(q.z, q.y));
                fTorqueZ += Torque(w, q.x, q.y, std::atan2(q.x, q.y) - th.z);
            }
            else
            {
                // The flags gather over all reports, so bodies on opposite sides block both
                // directions. A centre exactly level with the pivot on an axis sets neither flag.
                bPlusX |= q.x > 0.0f;
                bMinusX |= q.x < 0.0f;
                bPlusZ |= q.z > 0.0f;
                bMinusZ |= q.z < 0.0f;
            }
        }
    }
    // Saved before any force is added, since Advance goes back to these when a side is held.
    const float fOmegaX0 = o.fAngularVelocityX, fOmegaZ0 = o.fAngularVelocityZ;
    float& wx = o.fAngularVelocityX;
    float& wz = o.fAngularVelocityZ;
    // Angular acceleration is torque over mass times radius squared: torque 20, mass 10, radius 1
    // and dt 0.02 change the speed by 0.04. Mass and radii must not be zero.
    wx -= fTorqueX / o.fMass / o.fInertiaRadiusX / o.fInertiaRadiusX * dt;
    wz += fTorqueZ / o.fMass / o.fInertiaRadiusZ / o.fInertiaRadiusZ * dt;
    // The spring acts on the tilt from before this step and ignores mass: tilt 0.1, spring 5 and
    // dt 0.02 take 0.01 off the speed.
    wx -= th.x * o.fSpringX * dt;
    wz -= th.z * o.fSpringZ * dt;
    Damp(wx, o.fDampingX, o.fDeadZoneX, dt);
    Damp(wz, o.fDampingZ, o.fDeadZoneZ, dt);
    Advance(th.x, wx, fOmegaX0, bPlusX, bMinusX, o.fMinTiltX, o.fMaxTiltX, o.fLimitBounceX, dt);
    Advance(th.z, wz, fOmegaZ0, bPlusZ, bMinusZ, o.fMinTiltZ, o.fMaxTiltZ, o.fLimitBounceZ, dt);
    // The tilt shown uses the blend from before this step.
    const float fBlend = o.fTiltBlend;
    // A blend already at the end its rate points to is left alone. A step past the end is clamped:
    // 0.95 + 5 * 0.02 = 1.05 becomes 1.
    if ((o.fTiltBlend > 0.0f && o.fTiltBlendRate < 0.0f) || (o.fTiltBlend < 1.0f && o.fTiltBlendRate > 0.0f))
    {
        o.fTiltBlend += o.fTiltBlendRate * dt;
        o.fTiltBlend = o.fTiltBlend < 0.0f ? 0.0f : o.fTiltBlend > 1.0f ? 1.0f : o.fTiltBlend;
    }
    // Blend 0 shows the rest angles and 1 the full tilt. The simulated tilt itself is not scaled,
    // so it carries on unseen at blend 0.
    const Orvan_Euler_3 a(o.xRestAngles.x + th.x * fBlend, o.xRestAngles.y + th.y * fBlend,
                          o.xRestAngles.z + th.z * fBlend);
    Orvan_Matrix_3x3 xM;
    a.ToMatrix(xM);
    // Solves position + xM * p = xPivotPosition, so the pivot stays put at any tilt. Unrotated, a
    // pivot of (0, 1, 0) held at (5, 3, 5) puts the origin at (5, 2, 5).
    SetPosition(o.xPivotPosition - xM * p);
    SetOrientation(xM);
    // Starting and stopping, by this update's speeds.
    const bool bAbove = std::fabs(wx) >= o.fMovingThreshold || std::fabs(wz) >= o.fMovingThreshold;
    // One axis at the threshold is enough to count as moving, and both must drop below it to stop.
    // m_bMoving keeps this to one message per change.
    if (!m_bMoving && bAbove)
    {
        if (o.uStartSound != 0)
            SendSound(o.uStartSound);
        m_bMoving = true;
    }
    else if (m_bMoving && !bAbove)
    {
        SendSound(o.uStopSound);
        m_bMoving = false;
    }
}

void Dosk_ServerEntity_SeeSaw::SendSound(u32 uHash)
{
    u8 a[4];
    Orvan_BE_WriteU32(a, uHash);
    SendToClientHalves(MSG_PLAY_SOUND, a, sizeof(a));
}
