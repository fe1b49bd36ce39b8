/*
 * Remembers who touched the NPC and numbers the strikes among those touches. One counter,
 * s_uLastStrike, serves the touch senses of all NPCs, so a caller can keep the number from
 * GetLastStrike and later ask GetClosestStrikerKnowledge for strikes made since. NoteStrikeBy only
 * marks a record that already exists, so the touch has to be recorded before the strike is noted.
 */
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
constexpr f32 GAME_TOUCH_DURATION = 5.0f;
} // namespace

u32 Rulk_Project_Sense_Touch::s_uLastStrike = 0;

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
    // With no actor to measure from, the touch is taken to be at distance zero.
    return pxOwner ? (xPosition - pxOwner->GetPosition()).Length() : 0.0f;
}

bool Rulk_Project_Sense_Touch::HandleMessage(const Orvan_Message* pxMessage)
{
    // False leaves other messages unclaimed by this sense. An inform message counts as handled
    // even when it yields no hostile target.
    if (pxMessage->uType != Rulk_Project_Knowledge_System::MSG_INFORM_ALLIES)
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
    Rulk_Project_Knowledge_System::ClosestThreat xClosest(*m_pxProjectOwner, 999);
    m_xRecords.Walk([&](Rulk_Knowledge* pxRecord) {
        xClosest.Offer(pxRecord);
        return true;
    });
    return xClosest.Get();
}

void Rulk_Project_Sense_Touch::NoteStrikeBy(u32 uGUID)
{
    // The increment comes first, so the earliest strike gets number 1 and 0 stays free to mean
    // that no strike was noted, which HasStruck relies on.
    if (Rulk_Knowledge* pxRecord = uGUID == 999 ? nullptr : GetThreatKnowledgeOnGuid(uGUID))
        pxRecord->uStrike = ++s_uLastStrike;
}

bool Rulk_Project_Sense_Touch::HasStruck(u32 uGUID) const
{
    const Rulk_Knowledge* pxRecord = uGUID == 999 ? nullptr : GetThreatKnowledgeOnGuid(uGUID);
    return pxRecord && pxRecord->uStrike != 0;
}

Rulk_Knowledge* Rulk_Project_Sense_Touch::GetClosestStrikerKnowledge(u32 uAfter) const
{
    Rulk_Project_Knowledge_System::ClosestThreat xClosest(*m_pxProjectOwner, 999);
    m_xRecords.Walk([&](Rulk_Knowledge* pxRecord) {
        // The comparison is strict: with uAfter 5, records with strikes 3 and 5 are passed over
        // and one with 7 is offered. Among those offered the nearest wins, not the latest striker.
        if (pxRecord->uStrike > uAfter)
            xClosest.Offer(pxRecord);
        return true;
    });
    return xClosest.Get();
}
