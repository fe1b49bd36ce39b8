/*
 * Polls the wall clock and sends an event block when the time has moved onto a chosen moment since
 * the last poll. Update compares the present time with m_xPrevious, starts the hour strikes and
 * turns the hands; UpdateHourRepeat then spaces the strikes in game time on every update.
 * DescribeRecord loads the settings and sets the hands at once, so they don't wait for the next
 * change of hour or minute.
 */
#include "engine/entity/Orvan_ServerEntity_ClockTrigger.h"

#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/core/Orvan_Timers.h"
#include "engine/entity/Orvan_ServerEntity_PhysicalObject.h"
#include "engine/files/Orvan_RecordCodec.h"

#include <cmath>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

f32 Orvan_ServerEntity_ClockTrigger::s_fUpdatePeriod = 1.0f;

namespace
{
constexpr float PI = 3.14159265358979f;
} // namespace

Orvan_ServerEntity_ClockTrigger::Orvan_ServerEntity_ClockTrigger(unsigned int uGUID)
    : Orvan_ServerEntity_Trigger(uGUID), m_xPrevious(*Orvan_Time_System::GetCurrentDateAndTime())
{
    SetClassification(CLASS_ID);
    SetNeverUpdateClient();
}

// An unsupported version stops after the version word and leaves the other fields as the caller
// set them. Version 0 likewise leaves both hands untouched.
void Orvan_ServerEntity_ClockTrigger::DescribeBlock(Orvan_RecordCodec& rxRecord, Block& b)
{
    b.iVersion = rxRecord.Version(b.iVersion);
    if (b.iVersion != 0 && b.iVersion != 1)
        return;
    rxRecord.U32(b.uSettings).U8(b.ucChimeOn).Pad(3).F32(b.fChimeInterval).F32(b.fSpare);
    rxRecord.I32(b.aiAlarm[0]).I32(b.aiAlarm[1]).I32(b.aiAlarm[2]);
    if (b.iVersion == 1)
        rxRecord.U32(b.uHourHand).U32(b.uMinuteHand);
    for (u16& uBlock : b.auBlocks)
        rxRecord.U16(uBlock);
}

void Orvan_ServerEntity_ClockTrigger::DescribeRecord(Orvan_RecordCodec& rxRecord)
{
    Orvan_ServerEntity_Trigger::DescribeRecord(rxRecord);
    Block b = m_xBlock;
    // A block loaded as version 0 keeps that number in m_xBlock, so it is raised here for the next
    // write to use the current layout.
    b.iVersion = CHUNK_VERSION;
    DescribeBlock(rxRecord, b);
    if (!rxRecord.IsReading() || !rxRecord.Ok())
        return;
    // A block of another version is not taken, and turns no hands.
    if (b.iVersion != 0 && b.iVersion != 1)
        return;
    m_xBlock = b;
    const Orvan_Time& rxNow = *Orvan_Time_System::GetCurrentDateAndTime();
    // Each hour is 30 degrees and each minute 6: at 15:45 the hour hand gets 3 * 30 = 90 and the
    // minute hand 45 * 6 = 270. The hour hand moves in whole hours only.
    TurnHand(b.uHourHand, static_cast<float>(rxNow.uHour % 12) * (PI / 6.0f));
    TurnHand(b.uMinuteHand, static_cast<float>(rxNow.uMinute) * (PI / 30.0f));
}

void Orvan_ServerEntity_ClockTrigger::Update()
{
    if (IsDestroyed())
        return;
    m_fPollTimer -= Orvan_Timers::s_fGameTime;
    if (m_fPollTimer <= 0.0f)
    {
        // Adding the period instead of assigning it keeps the overshoot: at -0.02 the timer
        // becomes 0.98, so the polls don't drift.
        m_fPollTimer += s_fUpdatePeriod;
        const Orvan_Time xNow = *Orvan_Time_System::GetCurrentDateAndTime();
        const Orvan_Time& xWas = m_xPrevious;
        const u32 uSettings = m_xBlock.uSettings;
        const u16* pu = m_xBlock.auBlocks;
        // The last poll must have seen the minute before, so the block goes out once, on the step
        // from 14 to 15, and not on later polls within minute 15.
        if ((uSettings & EVENT_QUARTER_PAST) && xNow.uMinute == 15 && xWas.uMinute == 14)
            SendBlock(pu[BLOCK_QUARTER_PAST]);
        if ((uSettings & EVENT_HALF_PAST) && xNow.uMinute == 30 && xWas.uMinute == 29)
            SendBlock(pu[BLOCK_HALF_PAST]);
        if ((uSettings & EVENT_QUARTER_TO) && xNow.uMinute == 45 && xWas.uMinute == 44)
            SendBlock(pu[BLOCK_QUARTER_TO]);
        if ((uSettings & EVENT_HOUR) && xNow.uHour != xWas.uHour)
        {
            SendBlock(pu[BLOCK_HOUR]);
            if (m_xBlock.ucChimeOn)
            {
                m_eChimeState = CHIME_FIRST;
                // 15:00 gives 3 strikes; 0:00 and 12:00 both give 0 here and become 12. A new hour
                // during the strikes restarts the count.
                const u8 ucStrikes = static_cast<u8>(xNow.uHour % 12);
                m_ucChimesLeft = ucStrikes ? ucStrikes : 12;
                m_fChimeTimer = m_xBlock.fChimeInterval;
            }
        }
        auto IsAlarm = [this](const Orvan_Time& t) {
            return t.uHour == m_xBlock.aiAlarm[0] && t.uMinute == m_xBlock.aiAlarm[1] &&
                   t.uSecond == m_xBlock.aiAlarm[2];
        };
        // Testing the previous time as well sends the alarm once, even if two polls fall in the
        // same second.
        if ((uSettings & EVENT_ALARM) && !IsAlarm(xWas) && IsAlarm(xNow))
            SendBlock(pu[BLOCK_ALARM]);
        if (xNow.uHour != xWas.uHour && m_xBlock.uHourHand != NO_GUID)
            TurnHand(m_xBlock.uHourHand, static_cast<float>(xNow.uHour % 12) * (PI / 6.0f));
        if (xNow.uMinute != xWas.uMinute && m_xBlock.uMinuteHand != NO_GUID)
            TurnHand(m_xBlock.uMinuteHand, static_cast<float>(xNow.uMinute) * (PI / 30.0f));
        // Must come last, because xWas refers to this member in all the comparisons above.
        m_xPrevious = xNow;
    }
    UpdateHourRepeat();
}

// Sends at most one strike per call. With an interval of 2 seconds and 3 strikes, they fall about
// 2, 4 and 6 seconds after the hour block, and the state then returns to idle.
void Orvan_ServerEntity_ClockTrigger::UpdateHourRepeat()
{
    if (m_eChimeState == CHIME_IDLE)
        return;
    m_fChimeTimer -= Orvan_Timers::s_fGameTime;
    if (m_fChimeTimer > 0.0f)
        return;
    SendBlock(m_xBlock.auBlocks[BLOCK_CHIME]);
    if (m_ucChimesLeft > 0)
        --m_ucChimesLeft;
    if (m_ucChimesLeft > 0)
    {
        m_fChimeTimer += m_xBlock.fChimeInterval;
        m_eChimeState = CHIME_MORE;
    }
    else
        m_eChimeState = CHIME_IDLE;
}

void Orvan_ServerEntity_ClockTrigger::TurnHand(u32 uGUID, float fAngle) const
{
    Orvan_ServerEntity_PhysicalObject* pxHand = Orvan_ServerEntity_PhysicalObject::FindEntity(uGUID);
    if (!pxHand)
        return;
    const Orvan_Matrix_3x3& m = pxHand->GetOrientation();
    float p, y;
    // With pitch at plus or minus 90 degrees its cosine is 0, so m[2] and m[8] no longer give the
    // yaw and other elements are used. The comparison also catches values that rounding has pushed
    // past 1, for which asin has no result.
    if (-m[5] >= 1.0f)
    {
        p = PI / 2.0f;
        y = std::atan2(m[1], m[7]);
    }
    else if (-m[5] <= -1.0f)
    {
        p = -PI / 2.0f;
        y = std::atan2(-m[6], m[0]);
    }
    else
    {
        p = std::asin(-m[5]);
        y = std::atan2(m[2], m[8]);
    }
    const float cp = std::cos(p), sp = std::sin(p), cy = std::cos(y), sy = std::sin(y);
    const float cr = std::cos(fAngle), sr = std::sin(fAngle);
    // Builds the matrix anew with fAngle as the roll, not added to the old one. With pitch and yaw
    // 0 and an angle of 90 degrees it is (0, -1, 0, 1, 0, 0, 0, 0, 1).
    const Orvan_Matrix_3x3 xTurned(cy * cr + sr * sp * sy, -cy * sr + cr * sp * sy, cp * sy, cp * sr, cp * cr, -sp,
                                   -sy * cr + sr * sp * cy, sy * sr + cr * sp * cy, cp * cy);
    pxHand->SetOrientation(xTurned);
    pxHand->RequestClientUpdate();
}
