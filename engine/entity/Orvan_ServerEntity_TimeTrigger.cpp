/*
 * Counts game time down from a duration and reports the trigger as fired once nothing is left.
 * Update lowers the time left before the base trigger's update runs, and IsTriggered both tests
 * the countdown and prepares the next one. Messages restart, pause, resume or shift the countdown
 * between updates.
 */
#include "engine/entity/Orvan_ServerEntity_TimeTrigger.h"

#include "engine/core/Orvan_Endian.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/core/Orvan_Timers.h"
#include "engine/entity/Orvan_Message.h"
#include "engine/files/Orvan_RecordCodec.h"
#include "engine/render/Orvan_Render.h"

#include <cmath>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

namespace
{
constexpr i32 CHUNK_VERSION = 4;
} // namespace

Orvan_ServerEntity_TimeTrigger::Orvan_ServerEntity_TimeTrigger(unsigned int uGUID) : Orvan_ServerEntity_Trigger(uGUID)
{
    SetClassification(CLASS_ID);
}

void Orvan_ServerEntity_TimeTrigger::DescribeRecord(Orvan_RecordCodec& rxRecord)
{
    Orvan_ServerEntity_Trigger::DescribeRecord(rxRecord);
    DescribePart(rxRecord, m_fDuration, m_fTimeLeft, m_uSettings);
}

void Orvan_ServerEntity_TimeTrigger::DescribePart(Orvan_RecordCodec& rxRecord, f32& rfDuration, f32& rfTimeLeft,
                                                  u32& ruSettings)
{
    const i32 iVersion = rxRecord.Version(CHUNK_VERSION);
    rxRecord.F32(rfDuration);
    // Version 0 has no time left, so the countdown starts in full; the duration must be read first
    // for that.
    if (iVersion >= 1)
        rxRecord.F32(rfTimeLeft);
    else if (rxRecord.IsReading())
        rfTimeLeft = rfDuration;
    if (iVersion >= 4)
        rxRecord.U32(ruSettings);
    else if (iVersion == 3)
    {
        u8 ucRepeating = 0;
        rxRecord.U8(ucRepeating);
        ruSettings = ucRepeating ? SETTING_REPEATING : 0;
    }
}

bool Orvan_ServerEntity_TimeTrigger::HandleMessage(const Orvan_Message* pxMessage)
{
    if (pxMessage && IsDestroyed())
        return true;
    const u16 uType = pxMessage ? pxMessage->uType : 0;
    // A value these messages need but lack leaves the trigger as it is.
    const bool bValue = pxMessage && pxMessage->HasData(4);
    const f32 fValue = bValue ? Orvan_BE_ReadF32(pxMessage->GetData()) : 0.0f;
    // A null message counts as type 0, which no case uses, and so goes to the base.
    switch (pxMessage ? uType : 0)
    {
    case MSG_RESTART:
        Reset();
        SetActive(true);
        return true;
    case MSG_SET_ELAPSED:
        // With a duration of 10, an elapsed time of 3 leaves 7; more than 10 gives a negative
        // rest, which counts as run out.
        if (bValue)
            m_fTimeLeft = m_fDuration - fValue;
        return true;
    case MSG_SET_DURATION:
        if (bValue)
        {
            // Keeps the elapsed time and needs the old duration, so it comes before the assignment
            // below. Duration 10 with 4 left has run 6; a new duration of 8 leaves 2.
            m_fTimeLeft = fValue - (m_fDuration - m_fTimeLeft);
            m_fDuration = fValue;
        }
        return true;
    case MSG_ADD_TIME:
        if (bValue)
        {
            m_fTimeLeft += fValue;
            // The value may be negative and take time away. The negated test also turns a NaN into
            // 0.
            if (!(m_fTimeLeft >= 0.0f))
                m_fTimeLeft = 0.0f;
        }
        return true;
    case MSG_PAUSE:
        SetActive(false);
        return true;
    case MSG_RESUME:
        SetActive(true);
        return true;
    default:
        return Orvan_ServerEntity_Trigger::HandleMessage(pxMessage);
    }
}

void Orvan_ServerEntity_TimeTrigger::Update()
{
    if (m_bActive && !IsDestroyed() &&
        !((m_uSettings & SETTING_PAUSED_IN_CUTSCENES) && Orvan_Render::s_bCutsceneHasCameraControl))
        m_fTimeLeft -= Orvan_Timers::s_fGameTime;
    Orvan_ServerEntity_Trigger::Update();
}

// Not a plain query: a true result has already restarted or stopped the countdown, so asking twice
// can lose a firing.
bool Orvan_ServerEntity_TimeTrigger::IsTriggered()
{
    if (m_fTimeLeft > 0.0f)
        return false;
    if (m_uSettings & SETTING_REPEATING)
    {
        // Carries the overshoot over: duration 2 with -0.5 left gives 1.5. An overshoot of several
        // periods still fires once, and a duration of 0 skips the fmod and fires at each call.
        m_fTimeLeft = m_fDuration > 0.0f ? m_fDuration + std::fmod(m_fTimeLeft, m_fDuration) : 0.0f;
    }
    else
    {
        SetActive(false);
        // Refilled so that a later resume runs a full countdown instead of firing at once.
        m_fTimeLeft = m_fDuration;
    }
    return true;
}
