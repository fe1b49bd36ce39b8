/*
 * Carries the gamescene settings between a node's members, a plain Settings and a record.
 * LendSettings copies the members out, DescribeSettings passes them through the codec, with the
 * same code for reading and writing, and TakeSettings copies them back. The three work in that
 * order on one Settings.
 */
#include "ai/core/gamescene/Orvan_Gamescene_Node_Base.h"

#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/files/Orvan_RecordCodec.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

void Orvan_Gamescene_Node_Base::DescribeSettings(Orvan_RecordCodec& c, Settings& x)
{
    x.iVersion = c.Version(x.iVersion);
    if (x.iVersion < 0 || x.iVersion > 2)
        return;
    if (x.iVersion == 0)
        c.Pad(4);
    c.U32(x.uFlags).F32(x.fMinimumWait);
    // A version 1 record with a wait of 3 gives minimum 3 and maximum 3; when an old version is
    // written, the maximum in the Settings stays as it was.
    if (x.iVersion == 2)
        c.F32(x.fMaximumWait);
    else if (c.IsReading())
        x.fMaximumWait = x.fMinimumWait;
    c.F32(x.fFactor).F32(x.fExitDistance).U32(x.uExitActor).U32(x.uAnimTemplateID).U32(x.uExitConditionKind);
    c.U32(x.uExitConditionValue);
    if (x.iVersion == 0)
        c.Pad(4);
}

void Orvan_Gamescene_Node_Base::LendSettings(Settings& x) const
{
    x.uFlags = m_uGamesceneFlags;
    x.fMinimumWait = m_fMinimumWait;
    x.fMaximumWait = m_fMaximumWait;
    x.fFactor = m_fFactor;
    x.fExitDistance = m_fExitDistance;
    x.uExitActor = m_uExitActor;
    x.uAnimTemplateID = m_uAnimTemplateID;
    x.uExitConditionKind = m_uExitConditionKind;
    x.uExitConditionValue = m_uExitConditionValue;
}

void Orvan_Gamescene_Node_Base::TakeSettings(const Settings& x, const Orvan_RecordCodec& c)
{
    // All or nothing: after a write, a failed read or an unknown version the members keep their
    // values.
    if (!c.IsReading() || !c.Ok() || x.iVersion < 0 || x.iVersion > 2)
        return;
    m_uGamesceneFlags = x.uFlags;
    m_fMinimumWait = x.fMinimumWait;
    m_fMaximumWait = x.fMaximumWait;
    m_fFactor = x.fFactor;
    m_fExitDistance = x.fExitDistance;
    m_uExitActor = x.uExitActor;
    m_uAnimTemplateID = x.uAnimTemplateID;
    m_uExitConditionKind = x.uExitConditionKind;
    m_uExitConditionValue = x.uExitConditionValue;
}
