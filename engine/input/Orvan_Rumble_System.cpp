/*
 * Plays strength curves on the motors of up to four controllers. A shape is a linked list of
 * steps; a platform rumble points at a shape, a template adds strength range, speed and repeats,
 * and an active rumble from a pool carries the running phase. Update takes the frame time, then
 * Update2 clears the motor sums and, unless paused, moves the active rumbles on, adds up what the
 * users feel, scales and clamps the sums, and lets the platform play them. Initialise has to make
 * the pools before a shape or rumble can be created.
 */
#include "engine/input/Orvan_Rumble_System.h"

#include "engine/core/Orvan_Core.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/core/Orvan_Timers.h"
#include "engine/entity/Orvan_Entity_Renderable.h"

#include <cmath>
#include <new>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_TrackingHandlePool<Orvan_Rumble>* Orvan_Rumble::s_pxDynamicRumbleList = nullptr;
Orvan_TrackingHandlePool<Orvan_Rumble_Step>* Orvan_Rumble::s_pxDynamicRumbleStepList = nullptr;

bool Orvan_Rumble_System::s_bIsInitialised = false;
bool Orvan_Rumble_System::s_bPaused = false;
bool (*Orvan_Rumble_System::s_pfnProjectIsRumbleActive)(unsigned int) = nullptr;
bool (*Orvan_Rumble_System::s_pfnProjectGetRumblerPosition)(unsigned int, Orvan_Vector_3&) = nullptr;
Orvan_TrackingHandlePool<Orvan_HUDRumble>* Orvan_Rumble_System::s_pxHUDRumbleList = nullptr;
Orvan_TrackingHandlePool<Orvan_WorldRumble>* Orvan_Rumble_System::s_pxWorldRumbleList = nullptr;
Orvan_TrackingHandlePool<Orvan_Platform_Rumble>* Orvan_Rumble_System::s_pxDynamicPlatformRumbleList = nullptr;
// Strengths start at zero, so a motor's sum is scaled to nothing until its user is given a
// strength, as AddPlayer does.
Orvan_Rumble_System::User Orvan_Rumble_System::s_axCurrentUsers[MAX_USERS] = {};
f32 Orvan_Rumble_System::s_fCurrentMotorMagnitudes[MAX_USERS] = {};
f32 Orvan_Rumble_System::s_fCurrentTimeSlice = 0.0f;
Orvan_Platform_Rumble* Orvan_Rumble_System::ORVAN_STANDARD_RUMBLE_HEARTBEAT = nullptr;
Orvan_Platform_Rumble* Orvan_Rumble_System::ORVAN_STANDARD_RUMBLE_HIT = nullptr;
Orvan_Platform_Rumble* Orvan_Rumble_System::ORVAN_STANDARD_RUMBLE_EXPLOSION = nullptr;
Orvan_Platform_Rumble* Orvan_Rumble_System::ORVAN_STANDARD_RUMBLE_SINGLESHOT = nullptr;

namespace
{
// Marks a user slot as free. UserPosition looks up no entity for it.
constexpr u32 NO_GUID = 999;

// Maps a phase of 0 to 1 to a curve value. At phase 0.5 linear gives 0.5, quadratic 0.25 and the
// quarter sine about 0.71.
float Curve(RUMBLE_BASE_EFFECT eEffect, float fX)
{
    switch (eEffect)
    {
    case RUMBLE_LINEAR:
        return fX;
    case RUMBLE_QUADRATIC:
        return fX * fX;
    case RUMBLE_QUARTER_SINE:
        return std::sin(1.5707964f * fX);
    case RUMBLE_RAISED_COSINE:
        // Starts at 0.5, peaks at 1 in the middle of the cycle and falls back to 0.5, so it does
        // not touch zero.
        return (1.0f + std::cos(3.14159265f * (fX - 0.5f))) * 0.5f;
    // RUMBLE_CONSTANT has no case of its own and lands here with the unknown effects: full curve
    // value throughout.
    default:
        return 1.0f;
    }
}

// Whole cycles in a phase, saturated so that a huge phase cannot overflow.
i32 WholeCycles(float fPhase)
{
    // Written as a negated test so that NaN counts as no cycles too, along with zero and negative
    // phases.
    if (!(fPhase > 0.0f))
        return 0;
    // 2147483520 is the largest float below 2^31. Casting a larger float to i32 would be
    // undefined.
    return fPhase >= 2147483520.0f ? 2147483520 : i32(fPhase);
}

void FillStep(Orvan_Rumble_Step& rxStep, RUMBLE_BASE_EFFECT eEffect, RUMBLE_ADJUST uAdjust, float fHigh, float fLow,
              float fRate, int iCycles)
{
    // The values follow the member order of Orvan_Rumble_Step. The null link makes the step the
    // tail of its list, which the walk in AddRumbleStep and the end test in Update depend on.
    rxStep = {eEffect, uAdjust, fHigh, fLow, fRate, iCycles, nullptr};
}

// Where a user is: the game's answer, else its renderable entity's position.
bool UserPosition(const Orvan_Rumble_System::User& rxUser, Orvan_Vector_3& rxPosition)
{
    // With a hook set its answer is final: when it returns false the user has no position, and the
    // entity list is not tried.
    if (Orvan_Rumble_System::s_pfnProjectGetRumblerPosition != nullptr)
        return Orvan_Rumble_System::s_pfnProjectGetRumblerPosition(rxUser.uGUID, rxPosition);
    if (rxUser.uGUID == NO_GUID)
        return false;
    Orvan_Entity_Renderable* pxEntity = Orvan_Entity_Renderable::s_xList.FindLive(rxUser.uGUID);
    if (pxEntity == nullptr)
        return false;
    rxPosition = pxEntity->GetCurrentPosition();
    return true;
}

// Runs one rumble for this frame: fnFeel(v) takes each output strength.
// False once the rumble has ended (the caller removes it).
template <typename F>
bool Advance(Orvan_ActiveRumble& rxRumble, F fnFeel)
{
    // Paused rumbles and those with a repeat count of 0 stay in their pool, silent and without
    // moving on. True only tells the caller to keep them.
    if (rxRumble.m_bPaused || rxRumble.m_iRepeatCount == 0)
        return true;
    // The first frame runs with no elapsed time, so a rumble is felt from the very start of its
    // shape, however long that frame was.
    float fDelta = rxRumble.m_bStarted ? Orvan_Rumble_System::s_fCurrentTimeSlice : 0.0f;
    rxRumble.m_bStarted = true;
    // Each pass plays out one repeat at least, so the loop is bounded by the
    // repeats that fit into the frame; a cap guards zero-length shapes.
    for (int iPass = 0; iPass < 1024; ++iPass)
    {
        if (rxRumble.m_pxPlatformRumble == nullptr || rxRumble.m_pxPlatformRumble->pxShape == nullptr)
            return false;
        // The sign carries the meaning: zero and above is a strength to feel, below zero is the
        // time left after the shape ran out.
        const float fValue = rxRumble.Update(fDelta, 0);
        if (fValue >= 0.0f)
        {
            fnFeel(fValue);
            return true;
        }
        // Time left over goes into the next repeat. With both speeds at 1, a shape of 0.5 seconds
        // given 0.75 hands back 0.25. The smaller value is taken, so the remaining time cannot
        // grow from pass to pass.
        fDelta = fDelta < -fValue ? fDelta : -fValue;
        // A count of 1 is the last repeat and ends the rumble. Higher counts step down, while a
        // negative count is never changed and so repeats without end.
        if (rxRumble.m_iRepeatCount == 1)
            return false;
        if (rxRumble.m_iRepeatCount > 1)
            --rxRumble.m_iRepeatCount;
        rxRumble.Restart();
    }
    return true;
}
} // namespace

// ---- shapes

int Orvan_Rumble::CreateOrvanRumble(RUMBLE_BASE_EFFECT eEffect, RUMBLE_ADJUST uAdjust, float fHigh, float fLow,
                                    float fRate, int iCycles)
{
    if (s_pxDynamicRumbleList == nullptr || s_pxDynamicRumbleStepList == nullptr)
        return -1;
    // Returns the shape's handle, not a pointer; GetRumblePointer turns it into one. Both the
    // shape and its first step must be had, or neither is kept.
    const int iShape = s_pxDynamicRumbleList->Allocate();
    if (iShape == -1)
        return -1;
    const int iStep = s_pxDynamicRumbleStepList->Allocate();
    if (iStep == -1)
    {
        // Gives the shape back, as otherwise a slot without steps would stay taken with no handle
        // known to the caller.
        s_pxDynamicRumbleList->Release(iShape);
        return -1;
    }
    Orvan_Rumble_Step* pxStep = s_pxDynamicRumbleStepList->GetPointer(iStep);
    FillStep(*pxStep, eEffect, uAdjust, fHigh, fLow, fRate, iCycles);
    Orvan_Rumble* pxShape = s_pxDynamicRumbleList->GetPointer(iShape);
    pxShape->m_fSpeed = 1.0f;
    pxShape->m_pxFirstStep = pxStep;
    return iShape;
}

void Orvan_Rumble::AddRumbleStep(int iShape, RUMBLE_BASE_EFFECT eEffect, RUMBLE_ADJUST uAdjust, float fHigh, float fLow,
                                 float fRate, int iCycles)
{
    Orvan_Rumble* pxShape = GetRumblePointer(iShape);
    if (pxShape == nullptr || s_pxDynamicRumbleStepList == nullptr)
        return;
    const int iStep = s_pxDynamicRumbleStepList->Allocate();
    if (iStep == -1)
        return;
    Orvan_Rumble_Step* pxStep = s_pxDynamicRumbleStepList->GetPointer(iStep);
    FillStep(*pxStep, eEffect, uAdjust, fHigh, fLow, fRate, iCycles);
    if (pxShape->m_pxFirstStep == nullptr)
    {
        pxShape->m_pxFirstStep = pxStep;
        return;
    }
    // Steps play in list order, so a new one goes behind the last. The walk from the head makes
    // adding cost more as the shape grows.
    Orvan_Rumble_Step* pxLast = pxShape->m_pxFirstStep;
    while (pxLast->pxNext != nullptr)
        pxLast = pxLast->pxNext;
    pxLast->pxNext = pxStep;
}

Orvan_Rumble* Orvan_Rumble::GetRumblePointer(int iShape)
{
    return s_pxDynamicRumbleList != nullptr ? s_pxDynamicRumbleList->GetPointer(iShape) : nullptr;
}

// ---- templates

void Orvan_HUDRumble_Template::Create(Orvan_Platform_Rumble* pxRumble, float fMaximum, float fMinimum, float fSpeed,
                                      int iRepeats)
{
    m_pxPlatformRumble = pxRumble;
    m_fMaximum = fMaximum;
    m_fMinimum = fMinimum;
    m_fSpeed = fSpeed;
    m_iRepeatCount = iRepeats;
}

void Orvan_WorldRumble_Template::Create(Orvan_Platform_Rumble* pxRumble, float fMaximum, float fMinimum, float fSpeed,
                                        int iRepeats, float fFarRadius, float fNearRadius)
{
    Orvan_HUDRumble_Template::Create(pxRumble, fMaximum, fMinimum, fSpeed, iRepeats);
    m_fFarRadius = fFarRadius;
    m_fNearRadius = fNearRadius;
}

// ---- active rumbles

void Orvan_ActiveRumble::Start(const Orvan_HUDRumble_Template& rxTemplate, bool bPaused, int iHandle)
{
    // The template's values are copied, so changing it later does not alter this rumble. The
    // platform rumble is only pointed at and has to outlive it.
    m_pxPlatformRumble = rxTemplate.m_pxPlatformRumble;
    m_fMaximum = rxTemplate.m_fMaximum;
    m_fMinimum = rxTemplate.m_fMinimum;
    m_fSpeed = rxTemplate.m_fSpeed;
    m_iRepeatCount = rxTemplate.m_iRepeatCount;
    m_bPaused = bPaused;
    m_iHandle = iHandle;
    m_bStarted = false;
    // Comes last, because Restart finds the first step through the platform rumble set above.
    Restart();
}

// Goes back to the first step without touching the repeat count or the started flag, so Advance
// can use it between repeats.
void Orvan_ActiveRumble::Restart()
{
    m_fPhase = 0.0f;
    Orvan_Rumble* pxShape = m_pxPlatformRumble != nullptr ? m_pxPlatformRumble->pxShape : nullptr;
    m_pxCurrentStep = pxShape != nullptr ? pxShape->m_pxFirstStep : nullptr;
    m_iCyclesLeft = m_pxCurrentStep != nullptr ? m_pxCurrentStep->iCycles : 0;
}

float Orvan_ActiveRumble::Update(float fDelta, int)
{
    Orvan_Rumble* pxShape = m_pxPlatformRumble != nullptr ? m_pxPlatformRumble->pxShape : nullptr;
    Orvan_Rumble_Step* pxStep = m_pxCurrentStep;
    // With nothing to play, all of the time is handed back as left over.
    if (pxShape == nullptr || pxStep == nullptr)
        return -fDelta;
    // Phase counts cycles of the current step: its whole part is finished cycles, its fraction the
    // place within the running one. At rate 2 and both speeds 1, 0.25 seconds add 0.5.
    float fPhase = m_fPhase + fDelta * m_fSpeed * pxShape->m_fSpeed * pxStep->fRate;
    i32 iWhole = WholeCycles(fPhase);
    // Each pass either drops the finished cycles and leaves the loop, or moves to the next step,
    // so one long frame can cross several short steps.
    while (iWhole > 0)
    {
        // An endless step only wraps its phase, so steps behind it are not reached.
        if (pxStep->iCycles == 0)
        {
            fPhase -= float(iWhole);
            iWhole = 0;
        }
        else if (m_iCyclesLeft > iWhole)
        {
            // With 5 cycles left and a phase of 3.25, 2 cycles remain and the phase becomes 0.25.
            m_iCyclesLeft -= iWhole;
            fPhase -= float(iWhole);
            iWhole = 0;
        }
        else
        {
            // Only the cycles this step still had are taken off; the rest of the phase belongs to
            // what follows.
            fPhase -= float(m_iCyclesLeft);
            // A rate of zero never ends a cycle, so the division is safe here.
            const float fLeftOver = fPhase / pxStep->fRate;
            if (pxStep->pxNext == nullptr)
            {
                m_fPhase = 1.0f;
                return -fLeftOver;
            }
            pxStep = pxStep->pxNext;
            m_pxCurrentStep = pxStep;
            // The rest is carried over as time, not phase, since the steps may have different
            // rates. A phase of 0.5 at rate 2 is 0.25 of time, which at rate 1 becomes a phase of
            // 0.25.
            fPhase = fLeftOver * pxStep->fRate;
            m_iCyclesLeft = pxStep->iCycles;
            iWhole = WholeCycles(fPhase);
        }
    }
    m_fPhase = fPhase;
    // The curves expect 0 to 1, but a negative speed or rate can take the phase below zero, and
    // WholeCycles does not wrap that.
    float fX = fPhase < 0.0f ? 0.0f : (fPhase > 1.0f ? 1.0f : fPhase);
    // Backwards mirrors the curve in time, before it is looked up; inverted flips its value
    // afterwards. A step can have both.
    if (pxStep->uAdjust & RUMBLE_ADJUST_BACKWARDS)
        fX = 1.0f - fX;
    float fCurve = Curve(pxStep->eBaseEffect, fX);
    if (pxStep->uAdjust & RUMBLE_ADJUST_INVERTED)
        fCurve = 1.0f - fCurve;
    // The value is scaled twice, into the step's range and then into the rumble's. A curve value
    // of 0.5 between 0.2 and 0.8 gives 0.5, and a rumble range of 0 to 0.6 turns that into 0.3.
    const float fLevel = pxStep->fLow + fCurve * (pxStep->fHigh - pxStep->fLow);
    return m_fMinimum + fLevel * (m_fMaximum - m_fMinimum);
}

// ---- the system

void Orvan_Rumble_System::Initialise()
{
    // A start without a shutdown begins again from empty pools.
    if (s_bIsInitialised)
        Shutdown();
    // A failed allocation leaves a null pool. The add functions then return -1 and Update2 skips
    // that pool.
    s_pxHUDRumbleList = new (std::nothrow) Orvan_TrackingHandlePool<Orvan_HUDRumble>(BLOCK_SIZE);
    s_pxWorldRumbleList = new (std::nothrow) Orvan_TrackingHandlePool<Orvan_WorldRumble>(BLOCK_SIZE);
    s_pxDynamicPlatformRumbleList = new (std::nothrow) Orvan_TrackingHandlePool<Orvan_Platform_Rumble>(BLOCK_SIZE);
    Orvan_Rumble::s_pxDynamicRumbleList = new (std::nothrow) Orvan_TrackingHandlePool<Orvan_Rumble>(BLOCK_SIZE);
    Orvan_Rumble::s_pxDynamicRumbleStepList = new (std::nothrow) Orvan_TrackingHandlePool<Orvan_Rumble_Step>(BLOCK_SIZE);
    s_bPaused = false;
    Platform_Initialise();
    // Runs once the pools exist, so a hook may create shapes. Users are reset after it, so a
    // player added from the hook would not stay.
    Project_Initialise();
    ResetUsers();
    s_bIsInitialised = true;
}

void Orvan_Rumble_System::Shutdown()
{
    // Releases into the pools, so it has to run before they are deleted.
    RemoveAll();
    s_bPaused = false;
    Platform_StopAllRumbles();
    delete s_pxHUDRumbleList;
    delete s_pxWorldRumbleList;
    delete s_pxDynamicPlatformRumbleList;
    delete Orvan_Rumble::s_pxDynamicRumbleList;
    delete Orvan_Rumble::s_pxDynamicRumbleStepList;
    s_pxHUDRumbleList = nullptr;
    s_pxWorldRumbleList = nullptr;
    s_pxDynamicPlatformRumbleList = nullptr;
    Orvan_Rumble::s_pxDynamicRumbleList = nullptr;
    Orvan_Rumble::s_pxDynamicRumbleStepList = nullptr;
    // The standard rumbles go with the pools, so that no pointer from this run is left for the
    // next.
    ORVAN_STANDARD_RUMBLE_HEARTBEAT = nullptr;
    ORVAN_STANDARD_RUMBLE_HIT = nullptr;
    ORVAN_STANDARD_RUMBLE_EXPLOSION = nullptr;
    ORVAN_STANDARD_RUMBLE_SINGLESHOT = nullptr;
    ResetUsers();
    Platform_Shutdown();
    Project_Shutdown();
    s_bIsInitialised = false;
}

void Orvan_Rumble_System::ResetUsers()
{
    // Frees the slot and resets its channel, but keeps the strength it had.
    for (User& rxUser : s_axCurrentUsers)
        rxUser = {NO_GUID, 0, rxUser.fStrength};
}

void Orvan_Rumble_System::RemoveAll()
{
    // Elements are released from inside ForEach, here and in Update2, so the pool must allow the
    // visited element to go.
    if (s_pxHUDRumbleList != nullptr)
        s_pxHUDRumbleList->ForEach([](int iHandle, Orvan_HUDRumble&) { s_pxHUDRumbleList->Release(iHandle); });
    if (s_pxWorldRumbleList != nullptr)
        s_pxWorldRumbleList->ForEach([](int iHandle, Orvan_WorldRumble&) { s_pxWorldRumbleList->Release(iHandle); });
}

void Orvan_Rumble_System::AddPlayer(int iUser, unsigned int uGUID)
{
    // Controller channel and user index are the same number here. Update2 relies on that when it
    // scales a channel's sum by the strength at the same index.
    if (iUser >= 0 && iUser < int(MAX_USERS))
        s_axCurrentUsers[iUser] = {uGUID, iUser, 1.0f};
}

void Orvan_Rumble_System::RemovePlayer(int iUser)
{
    if (iUser >= 0 && iUser < int(MAX_USERS))
    {
        s_axCurrentUsers[iUser].uGUID = NO_GUID;
        s_axCurrentUsers[iUser].iChannel = 0;
    }
}

void Orvan_Rumble_System::Update()
{
    // Update2 works from this stored slice, so calling it directly repeats the last frame's time.
    s_fCurrentTimeSlice = Orvan_Timers::s_fFrameTime;
    Update2();
}

void Orvan_Rumble_System::Update2()
{
    // Cleared even while paused. The platform call at the end still runs then and finds zeros,
    // while the rumbles keep their phases.
    for (f32& rfMagnitude : s_fCurrentMotorMagnitudes)
        rfMagnitude = 0.0f;
    if (!s_bPaused)
    {
        if (s_pxHUDRumbleList != nullptr)
        {
            s_pxHUDRumbleList->ForEach([](int iHandle, Orvan_HUDRumble& rxRumble) {
                const i32 iUser = rxRumble.m_iUser;
                // Handles are not needed to end a rumble that has played out: Advance returns
                // false and the slot is given back here.
                if (!Advance(rxRumble, [iUser](float fValue) {
                        if (iUser >= 0 && iUser < i32(MAX_USERS))
                            s_fCurrentMotorMagnitudes[iUser] += fValue;
                    }))
                    s_pxHUDRumbleList->Release(iHandle);
            });
        }
        if (s_pxWorldRumbleList != nullptr)
        {
            s_pxWorldRumbleList->ForEach([](int iHandle, Orvan_WorldRumble& rxRumble) {
                float afDistances[MAX_USERS];
                for (u32 u = 0; u < MAX_USERS; ++u)
                {
                    // A negative distance marks a user without a position and fails the range test
                    // below.
                    afDistances[u] = -1.0f;
                    Orvan_Vector_3 xPosition;
                    if (UserPosition(s_axCurrentUsers[u], xPosition))
                        afDistances[u] = (xPosition - rxRumble.m_xPosition).Length();
                }
                const float fFar = rxRumble.m_fFarRadius;
                const float fNear = rxRumble.m_fNearRadius;
                if (!Advance(rxRumble, [&](float fValue) {
                        for (u32 u = 0; u < MAX_USERS; ++u)
                        {
                            const float fDistance = afDistances[u];
                            const i32 iChannel = s_axCurrentUsers[u].iChannel;
                            // The far radius is exclusive, and the negated form also rejects a NaN
                            // distance.
                            if (!(fDistance >= 0.0f && fDistance < fFar) || iChannel < 0 || iChannel >= i32(MAX_USERS))
                                continue;
                            // Full strength up to and including the near radius.
                            if (fDistance <= fNear)
                            {
                                s_fCurrentMotorMagnitudes[iChannel] += fValue;
                                continue;
                            }
                            // Between the radii the fall-off takes away up to 1 of strength.
                            const float fFalloff = fValue - 1.0f + (fFar - fDistance) / (fFar - fNear);
                            // Weak rumbles fade out before the far radius. With radii 10 and 2 and
                            // distance 6 the fraction is 0.5, so a strength of 0.8 is felt as 0.3,
                            // and one of 0.4 not at all.
                            if (fFalloff > 0.0f)
                                s_fCurrentMotorMagnitudes[iChannel] += fFalloff;
                        }
                    }))
                    s_pxWorldRumbleList->Release(iHandle);
            });
        }
        // Scaling comes before clamping: rumbles of 0.7 and 0.6 at strength 0.5 give 0.65, where
        // clamping first would give 0.5.
        for (u32 u = 0; u < MAX_USERS; ++u)
        {
            if (s_pfnProjectIsRumbleActive != nullptr && !s_pfnProjectIsRumbleActive(u))
                s_fCurrentMotorMagnitudes[u] = 0.0f;
            else
                s_fCurrentMotorMagnitudes[u] *= s_axCurrentUsers[u].fStrength;
            // The negated test turns NaN into zero as well, so the platform gets a value from 0 to
            // 1.
            if (!(s_fCurrentMotorMagnitudes[u] > 0.0f))
                s_fCurrentMotorMagnitudes[u] = 0.0f;
            else if (s_fCurrentMotorMagnitudes[u] > 1.0f)
                s_fCurrentMotorMagnitudes[u] = 1.0f;
        }
    }
    Platform_PlayCurrentRumbles();
}

namespace
{
// A rumble taken from its pool and started from the template; null when
// the pool cannot grow.
template <typename R>
R* StartRumble(Orvan_TrackingHandlePool<R>* pxPool, const Orvan_HUDRumble_Template& rxTemplate, bool bPaused,
               int& riHandle)
{
    riHandle = pxPool != nullptr ? pxPool->Allocate() : -1;
    R* pxRumble = riHandle != -1 ? pxPool->GetPointer(riHandle) : nullptr;
    if (pxRumble != nullptr)
        pxRumble->Start(rxTemplate, bPaused, riHandle);
    return pxRumble;
}
} // namespace

int Orvan_Rumble_System::AddHUDRumble(int iPlayer, const Orvan_HUDRumble_Template& rxTemplate, bool bPaused)
{
    if (iPlayer < 1 || iPlayer > int(MAX_USERS))
        return -1;
    int iHandle = -1;
    // Players count from 1 and users from 0. Start does not set the user, so it is filled in here.
    if (Orvan_HUDRumble* pxRumble = StartRumble(s_pxHUDRumbleList, rxTemplate, bPaused, iHandle))
        pxRumble->m_iUser = iPlayer - 1;
    return iHandle;
}

int Orvan_Rumble_System::AddWorldRumble(const Orvan_Vector_3& rxPosition, Orvan_WorldRumble_Template& rxTemplate, bool bPaused)
{
    int iHandle = -1;
    if (Orvan_WorldRumble* pxRumble = StartRumble(s_pxWorldRumbleList, rxTemplate, bPaused, iHandle))
    {
        // Position and radii are copied at the start and not updated here, so the rumble stays
        // where it was placed.
        pxRumble->m_xPosition = rxPosition;
        pxRumble->m_fFarRadius = rxTemplate.m_fFarRadius;
        pxRumble->m_fNearRadius = rxTemplate.m_fNearRadius;
    }
    return iHandle;
}

void Orvan_Rumble_System::StopRumble(int iHandle)
{
    if (iHandle != -1 && s_pxWorldRumbleList != nullptr)
        s_pxWorldRumbleList->Release(iHandle);
}

void Orvan_Rumble_System::StopAllRumbling()
{
    // Active rumbles go and a pause is lifted, but users, shapes and pools stay, so new rumbles
    // can be added straight away.
    RemoveAll();
    s_bPaused = false;
    Platform_StopAllRumbles();
}

void Orvan_Rumble_System::Project_Initialise()
{
    if (const auto pfnHook = Orvan_Core::s_xProjectHooks.pfnRumbleInitialise)
        pfnHook();
}

void Orvan_Rumble_System::Project_Shutdown()
{
    if (const auto pfnHook = Orvan_Core::s_xProjectHooks.pfnRumbleShutdown)
        pfnHook();
}
