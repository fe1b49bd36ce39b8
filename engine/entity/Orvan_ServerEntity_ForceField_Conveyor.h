#pragma once
// A conveyor: pushes physics bodies at a constant velocity inside one or
// more oriented boxes, through one force field per box, which activation
// switches on and off. Server half only.
#include "engine/core/Orvan_RecordArray.h"
#include "engine/entity/Orvan_ServerEntity_Activatable.h"
#include "engine/physics/Orvan_OrientedVolume.h"

class Orvan_Physics_ForceField_Conveyor;

class Orvan_ServerEntity_ForceField_Conveyor : public Orvan_ServerEntity_ActivatableWithPosition
{
public:
    static constexpr u16 CLASS_ID = 72;
    static constexpr i32 CHUNK_VERSION = 1;

    explicit Orvan_ServerEntity_ForceField_Conveyor(unsigned int uGUID);
    ~Orvan_ServerEntity_ForceField_Conveyor() override;
    // Reads the record and makes the fields; null when it was refused.
    static Orvan_ServerEntity_ForceField_Conveyor* Create(unsigned int uGUID, Orvan_RecordCodec& rxRecord);

    struct Part
    {
        Orvan_Vector_3 xVelocity = {0.0f, 0.0f, 0.0f};
        Orvan_Euler_3 xAngles = {0.0f, 0.0f, 0.0f};
        Orvan_RecordArray<Orvan_OrientedVolume> axVolumes;
    };
    // The conveyor's part after its activatable-with-position layout:
    // velocity, angles (version 0: taken from the velocity), the volumes
    // (box, then quaternion).
    static void DescribePart(Orvan_RecordCodec& rxRecord, i32 iVersion, Part& rxPart);
    // Version; for versions 0 and 1 the activatable-with-position layout and
    // the part. Reading makes the fields anew.
    void DescribeRecord(Orvan_RecordCodec& rxRecord) override;
    bool IsFilledFromChunkBuffer() const override { return false; }

    void OnActivation() override;
    void OnDeactivation() override;

    virtual void CreatePhysicsFields();
    virtual void DestroyPhysicsFields();
    virtual void SetFieldsActive(bool bActive);

    // The angles of a direction: pitch, yaw, roll.
    static Orvan_Euler_3 AnglesFromVelocity(const Orvan_Vector_3& xVelocity);

    const Orvan_Vector_3& GetVelocity() const { return m_xPart.xVelocity; }
    const Orvan_Euler_3& GetAngles() const { return m_xPart.xAngles; }
    u32 GetVolumeCount() const { return m_xPart.axVolumes.Size(); }
    // Null before the fields are made.
    Orvan_Physics_ForceField_Conveyor* GetField(u32 uIndex) const
    {
        return m_apxFields && uIndex < m_uFieldCount ? m_apxFields[uIndex] : nullptr;
    }

    static Orvan_Hashed_List<Orvan_ServerEntity_ForceField_Conveyor> s_xList;

private:
    Part m_xPart;
    Orvan_Physics_ForceField_Conveyor** m_apxFields = nullptr;
    u32 m_uFieldCount = 0;
};
