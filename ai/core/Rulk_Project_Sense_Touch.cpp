#include "ai/core/Rulk_Project_Sense_Touch.h"

#include "ai/core/Rulk_Project_Actor.h"
#include "ai/core/Rulk_Project_Brain.h"
#include "ai/core/Rulk_Project_Knowledge_System.h"
#include "ai/core/Rulk_Project_World.h"
#include "engine/core/Orvan_Endian.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/entity/Orvan_Message.h"
#include "engine/files/Orvan_RecordCodec.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

namespace
{
constexpr u16 MSG_INFORM_ALLIES = 0x804B;
constexpr f32 GAME_TOUCH_DURATION = 5.0f;
} // namespace

Rulk_Project_Sense_Touch::Rulk_Project_Sense_Touch(Rulk_Project_Knowledge_System* pxOwner)
    : Rulk_Sense_Touch(pxOwner), m_pxProjectOwner(pxOwner)
{
    m_fSensitivity = 1.0f;
}

void Rulk_Project_Sense_Touch::InitialiseFromBlueprint(const Orvan_Blueprint& rxBlueprint)
{
    s_fTouchDuration = GAME_TOUCH_DURATION;
}

void Rulk_Project_Sense_Touch::DescribeRecord(Orvan_RecordCodec& c)
{
    c.Version(0);
    DescribeLibraryRecord(c);
}

f32 Rulk_Project_Sense_Touch::MeasureTouchDistance(const Orvan_Vector_3& xPosition) const
{
    const Rulk_Project_Actor* pxOwner = m_pxProjectOwner->GetBrain()->GetActor();
    return pxOwner ? (xPosition - pxOwner->GetPosition()).Length() : 0.0f;
}

bool Rulk_Project_Sense_Touch::HandleMessage(const Orvan_Message* pxMessage)
{
    if (pxMessage->uType != MSG_INFORM_ALLIES)
        return false;
    const Rulk_Project_Actor* pxTarget = m_pxProjectOwner->GetInformedHostile(pxMessage, Rulk_Knowledge::SENSE_TOUCH);
    if (!pxTarget)
        return true;
    const Rulk_Project_Actor* pxOwner = m_pxProjectOwner->GetBrain()->GetActor();
    Orvan_Vector_3 xDirection = pxTarget->GetPosition() - pxOwner->GetPosition();
    xDirection.Normalise();
    NewTouchData(pxTarget->GetGUID(), pxTarget->GetClassification(), 0.0f, pxTarget->GetPosition(), xDirection, 0);
    return true;
}

Rulk_Knowledge* Rulk_Project_Sense_Touch::GetClosestThreatKnowledge() const
{
    const Rulk_Project_Actor* pxOwner = m_pxProjectOwner->GetBrain()->GetActor();
    if (!pxOwner)
        return nullptr;
    const Rulk_Project_World& rxWorld = Rulk_Project_World::Get();
    const Orvan_Vector_3 xOwner = pxOwner->GetPosition();
    Rulk_Knowledge* pxBest = nullptr;
    float fBest = 1.0e30f;
    m_xRecords.Walk([&](Rulk_Knowledge* pxRecord) {
        const Rulk_Project_Actor* pxActor = pxRecord->uGUID == 999 ? nullptr : rxWorld.FindActor(pxRecord->uGUID);
        if (pxActor && pxActor->IsActive() && pxActor->GetHealth() > 0.0f)
        {
            const float fDistance = (pxRecord->xPosition - xOwner).LengthSquared();
            if (fDistance < fBest)
            {
                fBest = fDistance;
                pxBest = pxRecord;
            }
        }
        return true;
    });
    return pxBest;
}
