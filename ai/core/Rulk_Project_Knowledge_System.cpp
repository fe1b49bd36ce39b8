/*
 * Feeds an NPC's senses with its pose and picks from their records whom the NPC should fight. The
 * standard system holds the vision, hearing and touch senses; Initialise keeps game-typed pointers
 * to the same three objects, and the other methods test those for null before use. Update passes
 * the actor's position and facing to the senses, then runs the standard update. The threat queries
 * build on one another: GetThreatToFight falls back on GetToucherFirst and then GetClosestThreat,
 * while GetToucherInsteadOf answers whether a target already chosen should give way. Records hold
 * GUIDs, so actors are looked up in the world at each query, and 999 stands for no actor.
 */
#include "ai/core/Rulk_Project_Knowledge_System.h"

#include "ai/core/Rulk_Project_Actor.h"
#include "ai/core/Rulk_Project_Brain.h"
#include "ai/core/Rulk_Project_Sense_Hearing.h"
#include "ai/core/Rulk_Project_Sense_Touch.h"
#include "ai/core/Rulk_Project_Sense_Vision.h"
#include "ai/core/Rulk_Project_World.h"
#include "engine/core/Orvan_Endian.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/entity/Orvan_Message.h"
#include "engine/files/Orvan_RecordCodec.h"

#include <new>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

void Rulk_Project_Knowledge_System::DescribeRecord(Orvan_RecordCodec& c)
{
    const i32 iGameVersion = c.Version(1);
    Rulk_Knowledge_System_Standard::DescribeRecord(c);
    // Only reading a version 0 record goes on from here; writing stops after the standard record.
    // The order hearing, touch, vision below is the order in which the old data is read, so it
    // must not change.
    if (!c.IsReading() || iGameVersion != 0)
        return;
    if (m_pxGameHearing)
        m_pxGameHearing->DescribeRecord(c);
    if (m_pxGameTouch)
        m_pxGameTouch->DescribeRecord(c);
    if (m_pxGameVision)
        m_pxGameVision->DescribeRecord(c);
}

void Rulk_Project_Knowledge_System::Initialise()
{
    // The standard Initialise has to run first, since the casts below read the sense pointers of
    // the base class. The casts are unchecked and hold because the Create overrides return exactly
    // these game classes.
    Rulk_Knowledge_System_Standard::Initialise();
    m_pxGameVision = static_cast<Rulk_Project_Sense_Vision*>(m_pxVision);
    m_pxGameHearing = static_cast<Rulk_Project_Sense_Hearing*>(m_pxHearing);
    m_pxGameTouch = static_cast<Rulk_Project_Sense_Touch*>(m_pxTouch);
}

void Rulk_Project_Knowledge_System::Shutdown()
{
    Rulk_Knowledge_System_Standard::Shutdown();
    // These pointers are second views of the base's senses, not owners. Clearing them turns later
    // calls that test them into no-ops.
    m_pxGameVision = nullptr;
    m_pxGameHearing = nullptr;
    m_pxGameTouch = nullptr;
}

void Rulk_Project_Knowledge_System::Update(float fElapsed)
{
    // The brain must have an actor by now, as its pose is read without a test.
    const Rulk_Project_Actor* pxActor = m_pxBrain->GetActor();
    const Orvan_Vector_3 xPosition = pxActor->GetPosition();
    const Orvan_Vector_3 xFacing = pxActor->GetOrientation().GetForward();
    Rulk_Sense* const apxSenses[] = {m_pxGameHearing, m_pxGameTouch, m_pxGameVision};
    for (Rulk_Sense* pxSense : apxSenses)
    {
        if (!pxSense)
            continue;
        pxSense->SetPosition(xPosition);
        pxSense->SetFacing(xFacing);
    }
    Rulk_Knowledge_System_Standard::Update(fElapsed);
}

Rulk_Sense_Vision* Rulk_Project_Knowledge_System::CreateVisionSense()
{
    // A failed allocation gives null instead of throwing, as in the two methods below, so users of
    // a sense have to allow for its absence.
    return new (std::nothrow) Rulk_Project_Sense_Vision(this);
}

Rulk_Sense_Hearing* Rulk_Project_Knowledge_System::CreateHearingSense()
{
    return new (std::nothrow) Rulk_Project_Sense_Hearing(this);
}

Rulk_Sense_Touch* Rulk_Project_Knowledge_System::CreateTouchSense()
{
    return new (std::nothrow) Rulk_Project_Sense_Touch(this);
}

void Rulk_Project_Knowledge_System::CreateTouchKnowledge(u32 uGUID, u32 uClassification, float fAmount,
                                                         const Orvan_Vector_3& xPosition,
                                                         const Orvan_Vector_3& xDirection, u32 uType, bool bStruckBy)
{
    if (!m_pxGameTouch)
        return;
    // The touch goes in before the strike is noted, so that there is a record for this GUID to
    // mark.
    m_pxGameTouch->NewTouchData(uGUID, uClassification, fAmount, xPosition, xDirection, uType);
    if (bStruckBy)
        m_pxGameTouch->NoteStrikeBy(uGUID);
}

void Rulk_Project_Knowledge_System::DestroyKnowledgeByGuid(u32 uGUID)
{
    if (m_pxGameVision)
        m_pxGameVision->DestroyKnowledgeByGuid(uGUID);
    if (m_pxGameHearing)
        m_pxGameHearing->DestroyKnowledgeByGuid(uGUID);
    if (m_pxGameTouch)
        m_pxGameTouch->DestroyKnowledgeByGuid(uGUID);
}

void Rulk_Project_Knowledge_System::DestroyAllKnowledge()
{
    if (m_pxVision)
        m_pxVision->DestroyAllKnowledge();
    if (m_pxHearing)
        m_pxHearing->DestroyAllKnowledge();
    if (m_pxTouch)
        m_pxTouch->DestroyAllKnowledge();
}

Rulk_Project_Knowledge_System::ClosestThreat::ClosestThreat(const Rulk_Project_Knowledge_System& rxOwner,
                                                            u32 uExcludeGUID)
    : m_pxOwner(rxOwner.GetBrain()->GetActor()), m_uExcludeGUID(uExcludeGUID)
{
    // Without an owner the position stays at the origin, and Offer then turns every record down.
    if (m_pxOwner)
        m_xOwner = m_pxOwner->GetPosition();
}

void Rulk_Project_Knowledge_System::ClosestThreat::Offer(Rulk_Knowledge* pxRecord)
{
    if (!m_pxOwner)
        return;
    const Rulk_Project_Actor* pxActor =
        pxRecord->uGUID == 999 ? nullptr : Rulk_Project_World::Get().FindActor(pxRecord->uGUID);
    // One beaten down (out of action) is no threat until it is up again.
    if (!pxActor || !pxActor->IsInPlay() || pxActor->IsOutOfAction() || !(pxActor->GetHealth() > 0.0f) ||
        pxActor->GetGUID() == m_uExcludeGUID)
        return;
    // Measured to the position held in the record, not to where the actor stands now. Squared
    // lengths keep the order without a root: records 3 and 4 units away compare as 9 and 16.
    const float fDistance = (pxRecord->xPosition - m_xOwner).LengthSquared();
    if (fDistance < m_fBest)
    {
        m_fBest = fDistance;
        m_pxBest = pxRecord;
    }
}

Rulk_Knowledge* Rulk_Project_Knowledge_System::GetClosestThreat(bool bByTouch) const
{
    // The order of the senses outranks distance: a threat seen 20 units away is returned before
    // one heard at 2, because hearing is asked only when vision has none.
    Rulk_Knowledge* pxThreat = nullptr;
    if (m_pxGameVision)
        pxThreat = m_pxGameVision->GetClosestThreatKnowledge(999);
    if (!pxThreat && m_pxGameHearing)
        pxThreat = m_pxGameHearing->GetClosestThreatKnowledge(999);
    if (!pxThreat && bByTouch && m_pxGameTouch)
        pxThreat = m_pxGameTouch->GetClosestThreatKnowledge();
    return pxThreat;
}

namespace
{
// How far a record's actor stands from the NPC now; a record whose actor is
// gone stands nowhere near.
float Apart(const Rulk_Project_Actor& rxOwner, const Rulk_Knowledge& rxRecord)
{
    const Rulk_Project_Actor* pxActor = Rulk_Project_World::Get().FindActor(rxRecord.uGUID);
    return pxActor ? (pxActor->GetPosition() - rxOwner.GetPosition()).Length() : 1.0e30f;
}
} // namespace

Rulk_Knowledge* Rulk_Project_Knowledge_System::GetToucherFirst() const
{
    const Rulk_Project_Actor* pxOwner = m_pxBrain->GetActor();
    Rulk_Knowledge* pxToucher = m_pxGameTouch ? m_pxGameTouch->GetClosestThreatKnowledge() : nullptr;
    if (!pxOwner || !pxToucher)
        return nullptr;
    // Touch is left out here so that the toucher is compared only with someone seen or heard.
    const Rulk_Knowledge* pxSeen = GetClosestThreat(false);
    if (pxSeen && pxSeen->uGUID != pxToucher->uGUID)
    {
        // Both distances use the actors' present positions. With one seen at 2 and the toucher at
        // 5, the result is null and the seen one goes first; seen at 4 and toucher at 10, the
        // toucher stays first, since 4 is beyond AT_HAND. An actor that is gone counts as 1.0e30
        // away, so it loses either way.
        const float fSeen = Apart(*pxOwner, *pxSeen);
        if (fSeen <= AT_HAND && fSeen < Apart(*pxOwner, *pxToucher))
            return nullptr;
    }
    return pxToucher;
}

Rulk_Knowledge* Rulk_Project_Knowledge_System::GetThreatToFight(u32 uTargetGUID, bool bByTouch) const
{
    const Rulk_Project_Actor* pxTarget =
        uTargetGUID == 999 ? nullptr : Rulk_Project_World::Get().FindActor(uTargetGUID);
    if (pxTarget && pxTarget->IsInPlay() && pxTarget->GetHealth() > 0.0f)
    {
        // Touch is asked first, then vision, then hearing, so the record returned for a target may
        // come from any of them. When none has one, the choice falls through to the general search
        // below.
        Rulk_Knowledge* pxRecord = m_pxGameTouch ? m_pxGameTouch->GetThreatKnowledgeOnGuid(uTargetGUID) : nullptr;
        if (!pxRecord && m_pxGameVision)
            pxRecord = m_pxGameVision->GetThreatKnowledgeOnGuid(uTargetGUID);
        if (!pxRecord && m_pxGameHearing)
            pxRecord = m_pxGameHearing->GetThreatKnowledgeOnGuid(uTargetGUID);
        if (pxRecord)
            return pxRecord;
    }
    if (bByTouch)
        if (Rulk_Knowledge* pxToucher = GetToucherFirst())
            return pxToucher;
    // When GetToucherFirst gave way to someone at hand, this finds that same one again, as vision
    // and hearing are asked before touch.
    return GetClosestThreat(bByTouch);
}

Rulk_Knowledge* Rulk_Project_Knowledge_System::GetToucherInsteadOf(u32 uTargetGUID, bool bLocked) const
{
    const Rulk_Project_Actor* pxOwner = m_pxBrain->GetActor();
    if (!m_pxGameTouch || !pxOwner)
        return nullptr;
    // The two trade blows when the target struck or shot the NPC too; one
    // the NPC only shot at is no reason to keep it.
    Rulk_Knowledge* pxToucher = m_pxGameTouch->GetClosestStrikerKnowledge(0);
    const Rulk_Knowledge* pxTarget = m_pxGameTouch->GetThreatKnowledgeOnGuid(uTargetGUID);
    // The target stays when nobody struck, when the nearest striker is the target itself, or when
    // the target's own touch record carries a strike.
    if (!pxToucher || pxToucher->uGUID == uTargetGUID || (pxTarget && pxTarget->uStrike != 0))
        return nullptr;
    // A locked target gives way at once to one who strikes at hand or
    // nearer than it; one farther off waits for the lock to end.
    if (bLocked)
    {
        const Rulk_Project_Actor* pxLocked =
            uTargetGUID == 999 ? nullptr : Rulk_Project_World::Get().FindActor(uTargetGUID);
        const float fToucher = Apart(*pxOwner, *pxToucher);
        // With the striker at 5, a locked target at 4 stays and one at 6 gives way. A striker at
        // 2.5 wins even over a target at 1, being within AT_HAND. A locked target no longer in the
        // world cannot hold the lock.
        if (pxLocked && fToucher > AT_HAND && (pxLocked->GetPosition() - pxOwner->GetPosition()).Length() <= fToucher)
            return nullptr;
    }
    return pxToucher;
}

const Rulk_Project_Actor* Rulk_Project_Knowledge_System::GetInformedHostile(const Orvan_Message* pxMessage,
                                                                            i32 iSense) const
{
    // The payload is big-endian: the target's GUID in the first four bytes, the sense number in
    // the next four. The size test must come before both reads.
    if (!pxMessage->HasData(8) || Orvan_BE_ReadI32(pxMessage->GetData() + 4) != iSense)
        return nullptr;
    const u32 uTarget = Orvan_BE_ReadU32(pxMessage->GetData());
    const Rulk_Project_Actor* pxTarget = uTarget == 999 ? nullptr : Rulk_Project_World::Get().FindActor(uTarget);
    const Rulk_Project_Actor* pxOwner = m_pxBrain->GetActor();
    // Hostility is asked from this NPC's side, so an ally's report about someone this NPC is not
    // hostile to adds nothing.
    if (!pxTarget || !pxOwner || !pxTarget->IsInPlay() || !pxOwner->IsHostileTowards(pxTarget->GetAllegiance()))
        return nullptr;
    return pxTarget;
}
