/*
 * Counts the lookers at a point and turns that count into a trigger that fires and releases once
 * per change. Clients report changes in their camera counts by message; about every 0.2 s the
 * update takes over that sum and adds the actors that pass the shared test. A hold timer runs down
 * while enough look, and the two trigger queries judge count and timer together. Parameter and
 * update messages give the client half the test values and the active state.
 */
#include "engine/entity/Orvan_ServerEntity_LookAtTrigger.h"

#include "engine/core/Orvan_Endian.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/core/Orvan_Random.h"
#include "engine/core/Orvan_Timers.h"
#include "engine/entity/Orvan_Message.h"
#include "engine/entity/Orvan_Network.h"
#include "engine/entity/Orvan_ServerEntity_Actor.h"
#include "engine/files/Orvan_RecordCodec.h"
#include "engine/physics/Orvan_LOS.h"
#include "engine/render/Orvan_Camera.h"

#include <cmath>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

namespace
{
constexpr float PI = 3.14159265358979f;

void WriteVector(u8* p, const Orvan_Vector_3& v)
{
    Orvan_BE_WriteF32(p, v.x);
    Orvan_BE_WriteF32(p + 4, v.y);
    Orvan_BE_WriteF32(p + 8, v.z);
}
} // namespace

Orvan_ServerEntity_LookAtTrigger::Orvan_ServerEntity_LookAtTrigger(unsigned int uGUID)
    : Orvan_ServerEntity_Trigger(uGUID),
      m_fPeriodTimer(Orvan_Random::s_xSharedGenerator.GetFloat01() * TEST_PERIOD)
{
    SetClassification(CLASS_ID);
    SetAlwaysUpdateClient(true);
}

bool Orvan_ServerEntity_LookAtTrigger::Counts(const Test& t, const Orvan_Vector_3& xLooker,
                                              const Orvan_Vector_3& xViewing, bool bCamera)
{
    const Orvan_Vector_3 d = t.xPosition - xLooker;
    const float fDistance = d.Length();
    // A looker exactly at the point has no direction; the zero vector is kept to avoid a division
    // by zero, so the cosine below becomes 0.
    const Orvan_Vector_3 u = fDistance != 0.0f ? d * (1.0f / fDistance) : d;
    float fMin = t.fMinDistance;
    float fMax = t.fMaxDistance;
    // A narrower field moves the distance band outwards, as zoom makes the point look nearer. A
    // full field of 45 degrees gives a scale of 0.5, so a band of 10 to 20 becomes 20 to 40. This
    // needs a current camera.
    if (bCamera && t.bScaleByFOV)
    {
        // The full horizontal field as a fraction of 90 degrees.
        const float fScale = Orvan_Camera::s_pxCurrentCamera->m_fHalfHorizontalFOV * 2.0f * 2.0f / PI;
        fMin /= fScale;
        fMax /= fScale;
    }
    bool bLooks = fDistance >= fMin && fDistance <= fMax;
    if (bLooks && !t.bScreenMode)
    {
        // With a unit viewing vector this is the cosine of the angle off the view axis, so limits
        // of 0.5 and 1 accept up to 60 degrees.
        const float fCos = xViewing.Dot(u);
        bLooks = fCos >= t.fLower && fCos <= t.fUpper;
    }
    else if (bLooks)
    {
        // The projection overwrites its argument, hence the copy. Offsets are measured from the
        // screen centre at 0.5: a margin of 0.2 gives a bound of 0.4, accepting 0.1 to 0.9 on both
        // axes. An exclusion of 0.2 gives 0.1, which rejects a point only when both axes lie
        // inside the central square.
        Orvan_Vector_3 xScreen = t.xPosition;
        Orvan_Camera::ProjectWorldCoordsToScreenSpace(xScreen, false);
        const float ax = std::fabs(xScreen.x - 0.5f);
        const float ay = std::fabs(xScreen.y - 0.5f);
        const float fBound = 0.5f * (1.0f - t.fLower);
        const float fDead = 0.5f * t.fUpper;
        bLooks = bCamera && xScreen.z > 0.0f && ax <= fBound && ay <= fBound && (ax >= fDead || ay >= fDead);
    }
    // A threshold of 1 or more turns this test off. The direction is reversed to run from the
    // point to the looker, so 0 accepts the half space in front of the facing.
    if (bLooks && t.fFacingThreshold < 1.0f)
        bLooks = t.xFacing.Dot(-u) >= t.fFacingThreshold;
    if (bLooks && t.bLineOfSight)
    {
        const Orvan_LOS_InputData xRay(xLooker, u, 999, fDistance);
        bLooks = !Orvan_LOS::TestAgainstEnvironment(&xRay)->m_ucEnvironmentHit;
    }
    // Inversion comes last and covers every test, so an inverted trigger also counts a looker
    // outside the distance band.
    return bLooks != t.bInvert;
}

Orvan_ServerEntity_LookAtTrigger::Test Orvan_ServerEntity_LookAtTrigger::GetTest() const
{
    const Block& b = m_xBlock;
    Test t;
    t.fMaxDistance = b.fMaxDistance;
    t.fMinDistance = b.fMinDistance;
    t.bScreenMode = (b.uFlags & FLAG_SCREEN_MODE) != 0;
    t.fLower = t.bScreenMode ? b.fScreenEdgeMargin : b.fViewLower;
    t.fUpper = t.bScreenMode ? b.fScreenCentreExclusion : b.fViewUpper;
    t.bLineOfSight = (b.uFlags & FLAG_LINE_OF_SIGHT) != 0;
    t.bInvert = (b.uFlags & FLAG_INVERT) != 0;
    t.fFacingThreshold = b.fFacingThreshold;
    t.bScaleByFOV = (b.uFlags & FLAG_SCALE_BY_FOV) != 0;
    t.xPosition = b.xPosition;
    t.xFacing = b.xFacing;
    return t;
}

void Orvan_ServerEntity_LookAtTrigger::DescribeBlock(Orvan_RecordCodec& rxRecord, Block& b)
{
    b.iVersion = rxRecord.Version(b.iVersion);
    if (b.iVersion != BLOCK_VERSION)
        return;
    rxRecord.F32(b.fMaxDistance).F32(b.fMinDistance).F32(b.fViewLower).F32(b.fViewUpper);
    rxRecord.F32(b.fScreenEdgeMargin).F32(b.fScreenCentreExclusion).F32(b.fHoldTime).F32(b.fFacingThreshold);
    rxRecord.U32(b.uLookerMode).U32(b.uPlayerIndex).I32(b.iLookersNeeded);
    rxRecord.Vector(b.xPosition).Vector(b.xFacing).U32(b.uFlags);
}

void Orvan_ServerEntity_LookAtTrigger::DescribeRecord(Orvan_RecordCodec& rxRecord)
{
    Orvan_ServerEntity_Trigger::DescribeRecord(rxRecord);
    Block b = m_xBlock;
    b.iVersion = BLOCK_VERSION;
    if (!rxRecord.IsReading())
    {
        // Written sorted, without the starting state.
        b.fMaxDistance = std::fmax(m_xBlock.fMaxDistance, m_xBlock.fMinDistance);
        // Both values are read from the member, not the copy, whose maximum has just been
        // overwritten; a stored pair of 5 and 10 is thus written as 10 and 5.
        b.fMinDistance = std::fmin(m_xBlock.fMaxDistance, m_xBlock.fMinDistance);
        b.fViewLower = std::fmin(m_xBlock.fViewLower, m_xBlock.fViewUpper);
        b.fViewUpper = std::fmax(m_xBlock.fViewLower, m_xBlock.fViewUpper);
        b.uFlags &= FLAG_SCREEN_MODE | FLAG_LINE_OF_SIGHT | FLAG_RESET_HOLD_TIMER | FLAG_SCALE_BY_FOV | FLAG_INVERT;
    }
    DescribeBlock(rxRecord, b);
    // A write must not adopt the sorted copy, and a failed read or another version leaves the
    // current block and running state as they were.
    if (!rxRecord.IsReading() || !rxRecord.Ok() || b.iVersion != BLOCK_VERSION)
        return;
    m_xBlock = b;
    m_fHoldTimer = b.fHoldTime;
    m_iLookerCount = 0;
    m_iClientLookerCount = 0;
    m_bTriggered = (b.uFlags & FLAG_STARTS_TRIGGERED) != 0;
}

// The hooks run before SetActive. The message handler calls this on a real change only, so a
// repeated activation runs no hook.
void Orvan_ServerEntity_LookAtTrigger::SetActiveAndTell(bool bActive)
{
    if (bActive)
        OnActivation();
    else
        OnDeactivation();
    SetActive(bActive);
    RequestClientUpdate();
}

bool Orvan_ServerEntity_LookAtTrigger::HandleMessage(const Orvan_Message* pxMessage)
{
    if (!pxMessage)
        return false;
    switch (pxMessage->uType)
    {
    case MSG_REQUEST_PARAMETERS:
        SendParameters();
        return true;
    case MSG_COUNT_CHANGED:
        if (pxMessage->HasData(COUNT_BYTES))
        {
            // The message holds two counts and the second less the first is added, so reports from
            // several senders add up: 1 and 3 raise the sum by 2. The 64-bit arithmetic and the
            // clamp prevent overflow.
            const i64 iChange = static_cast<i64>(Orvan_BE_ReadI32(pxMessage->GetData() + 4)) -
                                Orvan_BE_ReadI32(pxMessage->GetData());
            const i64 iSum = m_iClientLookerCount + iChange;
            m_iClientLookerCount = static_cast<i32>(iSum > 0x7FFFFFFF ? 0x7FFFFFFF : (iSum < -0x7FFFFFFF ? -0x7FFFFFFF : iSum));
        }
        return true;
    case MSG_ACTIVATE:
        if (!IsDestroyed() && !m_bActive)
            SetActiveAndTell(true);
        return true;
    case MSG_DEACTIVATE:
        if (!IsDestroyed() && m_bActive)
            SetActiveAndTell(false);
        return true;
    default:
        return Orvan_ServerEntity_Trigger::HandleMessage(pxMessage);
    }
}

void Orvan_ServerEntity_LookAtTrigger::SendParameters() const
{
    Orvan_Message* pxMessage = Orvan_Network::CreateMessage(MSG_PARAMETERS, PARAMETERS_BYTES, GetClassification(), nullptr);
    if (!pxMessage || !pxMessage->HasData(PARAMETERS_BYTES))
    {
        Orvan_Network::DestroyMessage(pxMessage);
        return;
    }
    const Test t = GetTest();
    u8* p = pxMessage->GetData();
    p[0] = m_bActive ? 1 : 0;
    Orvan_BE_WriteF32(p + 4, t.fMaxDistance);
    Orvan_BE_WriteF32(p + 8, t.fMinDistance);
    p[12] = t.bScreenMode ? 1 : 0;
    Orvan_BE_WriteF32(p + 16, t.fLower);
    Orvan_BE_WriteF32(p + 20, t.fUpper);
    p[24] = t.bLineOfSight ? 1 : 0;
    p[25] = t.bInvert ? 1 : 0;
    Orvan_BE_WriteF32(p + 28, t.fFacingThreshold);
    p[32] = t.bScaleByFOV ? 1 : 0;
    const u32 uMode = m_xBlock.uLookerMode;
    // One camera needs the mode to be exactly 4 and sends its player index; otherwise the
    // all-cameras bit decides, so mode 3 sends -1 and mode 2 sends -2.
    const i32 iSelector = uMode == LOOKERS_ONE_CAMERA ? static_cast<i32>(m_xBlock.uPlayerIndex)
                                                       : ((uMode & LOOKERS_ALL_CAMERAS) ? SELECT_ALL : SELECT_NONE);
    Orvan_BE_WriteI32(p + 36, iSelector);
    WriteVector(p + 40, t.xPosition);
    WriteVector(p + 52, t.xFacing);
    Send(pxMessage, Orvan_Message::TO_SENDERS_CLIENT);
}

void Orvan_ServerEntity_LookAtTrigger::MakeClientUpdateMessage()
{
    const u32 uMode = m_xBlock.uLookerMode;
    // Without camera lookers the client half has nothing to test, so no update is sent.
    if (uMode != LOOKERS_ONE_CAMERA && !(uMode & LOOKERS_ALL_CAMERAS))
        return;
    Orvan_Message* pxMessage = Orvan_Network::CreateMessage(MSG_CLIENT_UPDATE, 1, GetClassification(), nullptr);
    if (!pxMessage || !pxMessage->HasData(1))
    {
        Orvan_Network::DestroyMessage(pxMessage);
        return;
    }
    pxMessage->GetData()[0] = m_bActive ? 1 : 0;
    Send(pxMessage, Orvan_Message::TO_SENDERS_CLIENT);
}

void Orvan_ServerEntity_LookAtTrigger::Update()
{
    if (m_bActive && !IsDestroyed())
    {
        m_fPeriodTimer -= Orvan_Timers::s_fGameTime;
        if (m_fPeriodTimer < 0.0f)
        {
            m_iLookerCount = m_iClientLookerCount;
            // Adding the period carries the overshoot into the next one: a timer at -0.01 restarts
            // at 0.19.
            m_fPeriodTimer += TEST_PERIOD;
            // Actors have no screen, so screen mode leaves them out; with inversion they would
            // otherwise all count.
            if ((m_xBlock.uLookerMode & LOOKERS_ACTORS) && !(m_xBlock.uFlags & FLAG_SCREEN_MODE))
            {
                const Test t = GetTest();
                Orvan_ServerEntity_Actor::s_xList.ForEach([&](Orvan_ServerEntity_Actor* p) {
                    if (p->GetGUID() > FIRST_ACTOR_GUID && p->GetHealth() > 0.0f && !p->IsDestroyed() &&
                        Counts(t, p->GetPosition(), p->GetOrientation().GetForward(), false))
                        ++m_iLookerCount;
                });
            }
        }
        // Runs each active frame on the latest count. Without the reset flag looking time adds up
        // over breaks: a hold of 2 s is met by 1.5 s and a later 0.5 s. With it, any shortfall
        // starts the hold again.
        if (m_iLookerCount < m_xBlock.iLookersNeeded)
        {
            if (m_xBlock.uFlags & FLAG_RESET_HOLD_TIMER)
                m_fHoldTimer = m_xBlock.fHoldTime;
        }
        else
            m_fHoldTimer -= Orvan_Timers::s_fGameTime;
    }
    Orvan_ServerEntity_Trigger::Update();
}

// The query changes state: it gives true once, then false until IsUnTriggered has released the
// trigger.
bool Orvan_ServerEntity_LookAtTrigger::IsTriggered()
{
    if (m_bTriggered || m_iLookerCount < m_xBlock.iLookersNeeded || m_fHoldTimer > 0.0f)
        return false;
    m_bTriggered = true;
    return true;
}

// Releases when lookers are too few or the hold timer is positive again.
bool Orvan_ServerEntity_LookAtTrigger::IsUnTriggered()
{
    if (!m_bTriggered || (m_iLookerCount >= m_xBlock.iLookersNeeded && m_fHoldTimer <= 0.0f))
        return false;
    m_bTriggered = false;
    return true;
}
