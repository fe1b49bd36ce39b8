/*
 * Keeps the respawn points in a list keyed by GUID and answers two questions about them: where a
 * point is and whether it is occupied. The constructor and destructor maintain that list, which
 * FindPlace searches. FindPlace does not test for blocking or enabling, so a caller that cares
 * must ask separately.
 */
#include "game/objects/Dosk_ServerEntity_Respawn.h"

#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/entity/Orvan_EntityRecord.h"
#include "engine/files/Orvan_RecordCodec.h"
#include "engine/physics/Orvan_Collision_Object.h"
#include "engine/physics/Orvan_Dynamic_Extents.h"
#include "engine/physics/Orvan_LOS.h"
#include "engine/physics/Orvan_OBB.h"
#include "engine/physics/Orvan_Physics_System.h"
#include "game/objects/Dosk_ServerEntity_PhysicsObject.h"

#include <cmath>

// Defined above s_xList because statics in one file are constructed in order of definition.
static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_Hashed_List<Dosk_ServerEntity_Respawn> Dosk_ServerEntity_Respawn::s_xList(32);

Dosk_ServerEntity_Respawn::Dosk_ServerEntity_Respawn(unsigned int uGUID) : Orvan_ServerEntity_StartPoint(uGUID)
{
    SetClassification(CLASS_ID);
    s_xList.Insert(this);
}

Dosk_ServerEntity_Respawn::~Dosk_ServerEntity_Respawn() { s_xList.Remove(this); }

Dosk_ServerEntity_Respawn* Dosk_ServerEntity_Respawn::CreateFromChunkBuffer(unsigned int uGUID,
                                                                            Orvan_RecordCodec& rxRecord)
{
    return Orvan_EntityRecord::Create<Dosk_ServerEntity_Respawn>(uGUID, rxRecord);
}

void Dosk_ServerEntity_Respawn::DescribeRecord(Orvan_RecordCodec& c)
{
    u32 uGameVersion = GAME_VERSION;
    c.U32(uGameVersion);
    Orvan_ServerEntity_StartPoint::DescribeRecord(c);
}

float Dosk_ServerEntity_Respawn::HeadingOf(const Orvan_Matrix_3x3& m)
{
    const float fX = m.m[2];
    const float fZ = m.m[8];
    // Zero faces +Z and the angle grows towards +X: a forward of (1, 0, 0) gives about 1.571.
    return (fX == 0.0f && fZ == 0.0f) ? 0.0f : std::atan2(fX, fZ);
}

bool Dosk_ServerEntity_Respawn::IsRespawnPointBlocked() const
{
    // Without a shape the box test is skipped and the ray alone decides.
    if (const Orvan_Collision_Object* pxShape = Orvan_Dynamic_Extents::GetCollisionObject(CHARACTER_BOX_INDEX, 0, 999))
    {
        const Orvan_OBB xBox(pxShape->GetBoundingBox(), Orvan_AVector3(m_xPosition));
        if (Orvan_Physics_System::DoesOBBIntersectDynamicObjects(xBox, -1))
            return true;
    }
    // Up is negative Y: for a point at y = 10 the ray starts at 9.9 and ends at -40.1.
    const Orvan_Vector_3 xStart(m_xPosition.x, m_xPosition.y - BLOCK_RAY_LIFT, m_xPosition.z);
    const Orvan_LOS_InputData xInput(xStart, Orvan_Vector_3(0.0f, -1.0f, 0.0f), 999, BLOCK_RAY_LENGTH);
    const Orvan_LOS_OutputData* pxOutput = Orvan_LOS::TestAgainstEntities(&xInput);
    if (!pxOutput || pxOutput->m_uGUID == 0 || pxOutput->m_uGUID == 999)
        return false;
    // A hit on an entity outside the physics object list does not block.
    return Dosk_ServerEntity_PhysicsObject::s_xList.FindLive(pxOutput->m_uGUID) != nullptr;
}

bool Dosk_ServerEntity_Respawn::FindPlace(unsigned int uGUID, Orvan_Vector_3& rxPosition,
                                          Orvan_Matrix_3x3& rxOrientation)
{
    // 999 means no point; on failure both outputs stay untouched.
    const Dosk_ServerEntity_Respawn* pxPoint = uGUID == 999 ? nullptr : s_xList.FindLive(uGUID);
    if (!pxPoint)
        return false;
    rxPosition = pxPoint->GetPosition();
    rxOrientation = pxPoint->GetOrientation();
    return true;
}
