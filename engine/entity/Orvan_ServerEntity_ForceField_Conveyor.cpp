/*
 * Turns a list of oriented boxes and one velocity into physics force fields, and keeps those
 * fields in step with the entity's activation. Reading a record fills the part and then rebuilds
 * the fields from it. Activation and deactivation run the base class first and then pass the new
 * state to the fields. The entity owns the field array, whose slots may be null, so code that
 * calls into a field tests its slot first.
 */
#include "engine/entity/Orvan_ServerEntity_ForceField_Conveyor.h"

#include "engine/core/Orvan_Maths.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/entity/Orvan_EntityRecord.h"
#include "engine/files/Orvan_RecordCodec.h"
#include "engine/physics/Orvan_Physics_ForceField.h"

#include <cmath>
#include <new>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_Hashed_List<Orvan_ServerEntity_ForceField_Conveyor> Orvan_ServerEntity_ForceField_Conveyor::s_xList(4);

namespace
{
constexpr float HALF_PI = 1.5707963705062866f;
} // namespace

Orvan_ServerEntity_ForceField_Conveyor::Orvan_ServerEntity_ForceField_Conveyor(unsigned int uGUID)
    : Orvan_ServerEntity_ActivatableWithPosition(uGUID)
{
    SetClassification(CLASS_ID);
    s_xList.Insert(this);
}

Orvan_ServerEntity_ForceField_Conveyor::~Orvan_ServerEntity_ForceField_Conveyor()
{
    s_xList.Remove(this);
    // A virtual call made in a destructor resolves to this class's own version, so an override in
    // a derived class does not run here.
    DestroyPhysicsFields();
}

Orvan_ServerEntity_ForceField_Conveyor* Orvan_ServerEntity_ForceField_Conveyor::Create(unsigned int uGUID,
                                                                                       Orvan_RecordCodec& rxRecord)
{
    return Orvan_EntityRecord::Create<Orvan_ServerEntity_ForceField_Conveyor>(uGUID, rxRecord);
}

// Near straight up or down, yaw and roll turn about the same axis and cannot be told apart, so
// both outer cases set roll to zero and take yaw from other matrix elements. They also keep asin
// within its range when rounding pushes s past 1 or -1.
Orvan_Euler_3 Orvan_ServerEntity_ForceField_Conveyor::AnglesFromVelocity(const Orvan_Vector_3& xVelocity)
{
    Orvan_Matrix_3x3 m;
    Orvan_Maths::OrientationFromDirection(m, xVelocity);
    auto M = [&m](int r, int c) { return m.m[3 * r + c]; };
    const float s = -M(1, 2);
    if (s >= 1.0f)
        return {HALF_PI, std::atan2(M(0, 1), M(2, 1)), 0.0f};
    if (s > -1.0f)
        return {std::asin(s), std::atan2(M(0, 2), M(2, 2)), std::atan2(M(1, 0), M(1, 1))};
    return {-HALF_PI, std::atan2(-M(2, 0), M(0, 0)), 0.0f};
}

void Orvan_ServerEntity_ForceField_Conveyor::DescribePart(Orvan_RecordCodec& rxRecord, i32 iVersion, Part& p)
{
    rxRecord.Vector(p.xVelocity).Euler(p.xAngles);
    // The stored angles are still read for version 0, which keeps the record position right for
    // the volumes, and are then replaced.
    if (iVersion == 0 && rxRecord.IsReading())
        p.xAngles = AnglesFromVelocity(p.xVelocity);
    rxRecord.Array(p.axVolumes, Orvan_OrientedVolume::CHUNK_BYTES, [](Orvan_RecordCodec& c, Orvan_OrientedVolume& v) {
        c.Box(v.m_xBox).Quat(v.m_xRotation);
    });
}

void Orvan_ServerEntity_ForceField_Conveyor::DescribeRecord(Orvan_RecordCodec& rxRecord)
{
    const i32 iVersion = rxRecord.Version(CHUNK_VERSION);
    if (iVersion < 0 || iVersion > CHUNK_VERSION)
        return;
    Orvan_ServerEntity_ActivatableWithPosition::DescribeRecord(rxRecord);
    Part xPart;
    xPart.xVelocity = m_xPart.xVelocity;
    xPart.xAngles = m_xPart.xAngles;
    xPart.axVolumes.Swap(m_xPart.axVolumes);
    DescribePart(rxRecord, iVersion, xPart);
    // The volumes were lent to the local part by swapping, not copying. They must come back before
    // the early return, or writing a record would empty the entity's own list.
    m_xPart.axVolumes.Swap(xPart.axVolumes);
    if (!rxRecord.IsReading() || !rxRecord.Ok())
        return;
    m_xPart.xVelocity = xPart.xVelocity;
    m_xPart.xAngles = xPart.xAngles;
    DestroyPhysicsFields();
    CreatePhysicsFields();
}

void Orvan_ServerEntity_ForceField_Conveyor::CreatePhysicsFields()
{
    DestroyPhysicsFields();
    const u32 uCount = m_xPart.axVolumes.Size();
    if (uCount == 0)
        return;
    // The trailing parentheses null each slot, so a field that fails to allocate leaves a null
    // that the other methods skip.
    m_apxFields = new (std::nothrow) Orvan_Physics_ForceField_Conveyor*[uCount]();
    if (!m_apxFields)
        return;
    m_uFieldCount = uCount;
    const Orvan_AVector3 xVelocity(m_xPart.xVelocity);
    for (u32 i = 0; i < uCount; ++i)
    {
        const Orvan_OrientedVolume& v = m_xPart.axVolumes[i];
        const Orvan_Bounding_Box& b = v.m_xBox;
        // A box from -1 to 3 in x, with the entity at x = 10, gives a half extent of 2 and a
        // centre of 11.
        const Orvan_AVector3 xHalf((b.fMaxX - b.fMinX) * 0.5f, (b.fMaxY - b.fMinY) * 0.5f, (b.fMaxZ - b.fMinZ) * 0.5f);
        // Centred on the box's own centre moved by the position, not turned.
        const Orvan_AVector3 xCentre((b.fMinX + b.fMaxX) * 0.5f + m_xPosition.x, (b.fMinY + b.fMaxY) * 0.5f + m_xPosition.y,
                                     (b.fMinZ + b.fMaxZ) * 0.5f + m_xPosition.z);
        Orvan_Matrix_3x3 xAxes;
        v.m_xRotation.ToMatrix(xAxes);
        m_apxFields[i] = new (std::nothrow)
            Orvan_Physics_ForceField_Conveyor(xVelocity, Orvan_OBB(xHalf, xCentre, Orvan_AMatrix3x3(xAxes)));
        // A new field takes the entity's present state, since no activation call follows a
        // rebuild.
        if (m_apxFields[i])
            m_apxFields[i]->SetActive(m_bActive);
    }
}

void Orvan_ServerEntity_ForceField_Conveyor::DestroyPhysicsFields()
{
    if (!m_apxFields)
        return;
    for (u32 i = 0; i < m_uFieldCount; ++i)
        delete m_apxFields[i];
    delete[] m_apxFields;
    m_apxFields = nullptr;
    // Clearing pointer and count together makes a repeated call harmless, which
    // CreatePhysicsFields relies on when it destroys first.
    m_uFieldCount = 0;
}

void Orvan_ServerEntity_ForceField_Conveyor::SetFieldsActive(bool bActive)
{
    for (u32 i = 0; i < m_uFieldCount && m_apxFields; ++i)
        if (m_apxFields[i])
            m_apxFields[i]->SetActive(bActive);
}

void Orvan_ServerEntity_ForceField_Conveyor::OnActivation()
{
    Orvan_ServerEntity_ActivatableWithPosition::OnActivation();
    SetFieldsActive(true);
}

void Orvan_ServerEntity_ForceField_Conveyor::OnDeactivation()
{
    Orvan_ServerEntity_ActivatableWithPosition::OnDeactivation();
    SetFieldsActive(false);
}
