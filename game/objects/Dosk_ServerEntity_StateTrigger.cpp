/*
 * A trigger that checks the player's saved progress once and fires if it meets every condition.
 * IsTriggered compares the profile's level, tutorial and cliche bits with the required and
 * excluded masks in m_xState. The record carries those masks together with the flag that says the
 * check has been made, so a restored trigger does not check again.
 */
#include "game/objects/Dosk_ServerEntity_StateTrigger.h"

#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/entity/Orvan_EntityRecord.h"
#include "engine/files/Orvan_RecordCodec.h"
#include "game/core/Dosk_Settings.h"
#include "game/frontend/Dosk_PlayerProfile.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_Hashed_List<Dosk_ServerEntity_StateTrigger> Dosk_ServerEntity_StateTrigger::s_xList(4);

Dosk_ServerEntity_StateTrigger::Dosk_ServerEntity_StateTrigger(unsigned int uGUID)
    : Orvan_ServerEntity_Trigger(uGUID)
{
    SetClassification(CLASS_ID);
    s_xList.Insert(this);
}

Dosk_ServerEntity_StateTrigger::~Dosk_ServerEntity_StateTrigger() { s_xList.Remove(this); }

Dosk_ServerEntity_StateTrigger* Dosk_ServerEntity_StateTrigger::CreateFromChunkBuffer(unsigned int uGUID,
                                                                                      Orvan_RecordCodec& rxRecord)
{
    return Orvan_EntityRecord::Create<Dosk_ServerEntity_StateTrigger>(uGUID, rxRecord);
}

void Dosk_ServerEntity_StateTrigger::DescribeState(Orvan_RecordCodec& c, i32 iVersion, State& r)
{
    u32 uEvaluated = r.bEvaluated ? 1 : 0;
    c.U32(uEvaluated).U32(r.uRequiredLevels).U32(r.uExcludedLevels).U32(r.uRequiredLastLevel);
    c.U32(r.uRequiredTutorials).U32(r.uExcludedTutorials);
    // Required and excluded bytes alternate in the record, one pair per index, rather than forming
    // two separate blocks.
    if (iVersion >= 1)
        for (u32 i = 0; i < CLICHE_BYTES; ++i)
            c.U8(r.aucRequiredCliches[i]).U8(r.aucExcludedCliches[i]);
    // The single bytes above can end off a 4-byte boundary, so version 2 pads after them.
    if (iVersion >= 2)
        c.PadToAlignment(4);
    // Only 1 counts as evaluated.
    r.bEvaluated = uEvaluated == 1;
}

void Dosk_ServerEntity_StateTrigger::DescribeRecord(Orvan_RecordCodec& c)
{
    const i32 iVersion = c.Version(CHUNK_VERSION);
    Orvan_ServerEntity_Trigger::DescribeRecord(c);
    State xState = m_xState;
    DescribeState(c, iVersion, xState);
    if (c.IsReading() && c.Ok())
        m_xState = xState;
}

bool Dosk_ServerEntity_StateTrigger::IsTriggered()
{
    if (m_xState.bEvaluated)
        return false;
    // Set before any test, so a missing profile or a failed condition also uses up the only check.
    m_xState.bEvaluated = true;
    const Dosk_PlayerProfile* pxProfile = Dosk_Settings::GetPlayerProfile(0);
    if (!pxProfile)
        return false;
    const auto Passes = [](u32 uHave, u32 uRequired, u32 uExcluded) {
        // Every required bit must be present and no excluded one: have 6 passes with required 2
        // and excluded 8, but fails with excluded 4. Zero masks pass anything.
        return (uHave & uRequired) == uRequired && (uHave & uExcluded) == 0;
    };
    if (!Passes(pxProfile->GetLevelCompleteBits(), m_xState.uRequiredLevels, m_xState.uExcludedLevels))
        return false;
    // ANY_LEVEL switches this condition off; otherwise the last completed level must match
    // exactly.
    if (m_xState.uRequiredLastLevel != ANY_LEVEL && m_xState.uRequiredLastLevel != pxProfile->GetLastCompletedLevel())
        return false;
    if (!Passes(pxProfile->GetTutorialCompleteBits(), m_xState.uRequiredTutorials, m_xState.uExcludedTutorials))
        return false;
    // One failing byte is enough to refuse the trigger.
    for (u32 i = 0; i < CLICHE_BYTES; ++i)
        if (!Passes(pxProfile->GetClichesCollectedByte(i), m_xState.aucRequiredCliches[i], m_xState.aucExcludedCliches[i]))
            return false;
    return true;
}
