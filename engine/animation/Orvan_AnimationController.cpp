/*
 * Gives controllers their place in a group's chain and lets a leaf play one animation into a tween
 * store. A leaf's state requests wait until the next UpdateTimers, which applies them, moves the
 * parametric timer and lets UpdateAnimPlayed turn it into an output position. The event and sound
 * scans work on the span between the previous and the current output position, so they belong
 * after that update and before the next. Posing reads the same position: CalculateBoneRelativeData
 * builds one bone's frame, and WriteBone adds or blends it over what earlier controllers left in
 * the store. Links between neighbours run through the blends, which own the controller after them.
 */
#include "engine/animation/Orvan_AnimationController.h"

#include "engine/animation/Orvan_Animation.h"
#include "engine/animation/Orvan_AnimationBlend.h"
#include "engine/animation/Orvan_Animation_System.h"
#include "engine/animation/Orvan_Hierarchy_Anim.h"
#include "engine/animation/Orvan_Hierarchy_Skin.h"
#include "engine/core/Orvan_MemoryManagement_System.h"

#include <cmath>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

namespace
{
// Held in [low, high]; NaN gives low.
float Clamp(float f, float fLow, float fHigh)
{
    // Each comparison with NaN is false, so NaN falls through to the last branch; turning the
    // tests round would let it out.
    return f > fLow ? (f < fHigh ? f : fHigh) : fLow;
}

// The remainder in [0, 1).
float ModuloOne(float f)
{
    // fmod keeps the sign of its input, so -0.25 stays -0.25 and the next line lifts it to 0.75;
    // exactly 1 gives 0.
    const float fRemainder = std::fmod(f, 1.0f);
    return fRemainder < 0.0f ? fRemainder + 1.0f : fRemainder;
}

// Parametric units per second; a duration too short to invert stands still.
float SpeedOf(float fDuration)
{
    // A duration of 2 seconds gives 0.5. A tiny positive one such as 1e-39 overflows the division
    // to infinity, which would ruin the timer, so it becomes 0 instead.
    const float fSpeed = fDuration > 0.0f ? 1.0f / fDuration : 0.0f;
    return std::isfinite(fSpeed) ? fSpeed : 0.0f;
}

void MoveBox(Orvan_Bounding_Box& rxBox, const Orvan_Vector_3& v)
{
    rxBox.fMinX += v.x;
    rxBox.fMaxX += v.x;
    rxBox.fMinY += v.y;
    rxBox.fMaxY += v.y;
    rxBox.fMinZ += v.z;
    rxBox.fMaxZ += v.z;
}

// Closed intervals meet when either end of one lies in the other.
bool Overlaps(float a, float b, float c, float d)
{
    // The first two tests look for a or b inside c..d; the last two catch a..b enclosing c..d, as
    // with 0.1..0.9 around 0.4..0.5. Touching ends count as meeting. Both intervals must be given
    // low end first.
    return (c <= a && a <= d) || (c <= b && b <= d) || (a <= c && c <= b) || (a <= d && d <= b);
}
} // namespace

// Base ------------------------------------------------------------------------

Orvan_AnimationController::Orvan_AnimationController(unsigned int uID, unsigned int uFlags, unsigned int uOrderKey)
    : m_uID(uID), m_uFlags(uFlags), m_uOrderKey(uOrderKey)
{
}

Orvan_AnimationController::~Orvan_AnimationController()
{
    // This runs down the chain: the blend deletes the next controller, which deletes its own blend
    // in turn. To remove one child alone, its link to the following blend must be cleared first.
    delete m_pxBlendToNext;
}

// Neighbours are not stored in the controller; the blend between two of them holds both links. The
// last child of a chain therefore has no next, and the first no previous.
Orvan_AnimationController* Orvan_AnimationController::GetNextController() const
{
    return m_pxBlendToNext ? m_pxBlendToNext->m_pxNextController : nullptr;
}

Orvan_AnimationController* Orvan_AnimationController::GetPreviousController() const
{
    return m_pxBlendToPrevious ? m_pxBlendToPrevious->m_pxPreviousController : nullptr;
}

// Takes ownership of pxBlend even when there is nothing to replace. A null blend changes nothing,
// so the chain can't be cut through this call.
void Orvan_AnimationController::ReplaceBlendToPreviousController(Orvan_AnimationBlend* pxBlend)
{
    Orvan_AnimationBlend* pxOld = m_pxBlendToPrevious;
    if (pxOld == nullptr)
    {
        delete pxBlend;
        return;
    }
    // Handing in the blend already in place must stop here, or it would be deleted below and then
    // linked again.
    if (pxBlend == nullptr || pxBlend == pxOld)
        return;
    Orvan_AnimationController* pxPrevious = pxOld->m_pxPreviousController;
    // The old blend owns this controller: unlink before deleting it.
    pxOld->m_pxNextController = nullptr;
    pxOld->m_pxPreviousController = nullptr;
    delete pxOld;
    // Four links join the neighbours: both ends of the blend, and the blend pointer in each
    // controller. All must agree, since walking the chain in either direction relies on them.
    pxBlend->m_pxNextController = this;
    pxBlend->m_pxPreviousController = pxPrevious;
    if (pxPrevious != nullptr)
        pxPrevious->m_pxBlendToNext = pxBlend;
    m_pxBlendToPrevious = pxBlend;
}

// Null means either that there is no blend or that the copy failed. A caller tells them apart by
// looking at m_pxBlendToPrevious, as the leaf's Duplicate does.
Orvan_AnimationBlend* Orvan_AnimationController::DuplicateBlendToPrevious() const
{
    return m_pxBlendToPrevious ? m_pxBlendToPrevious->Duplicate() : nullptr;
}

// Gives null when the target files no group under the parent id. pxTarget is dereferenced, so it
// must not be null.
Orvan_AnimationController_Group* Orvan_AnimationController::FindGroupInModel(Orvan_Animation* pxTarget) const
{
    Orvan_AnimationController_Group** ppxGroup = pxTarget->m_xGroupControllers.GetDataByHash(m_uParentID, true);
    return ppxGroup ? *ppxGroup : nullptr;
}

// Leaf ------------------------------------------------------------------------

Orvan_AnimationController_Animation::Orvan_AnimationController_Animation(unsigned int uID, unsigned int uFlags,
                                                                         unsigned int uOrderKey,
                                                                         unsigned int uAnimHash)
    : Orvan_AnimationController(uID, uFlags, uOrderKey), m_uAnimHash(uAnimHash)
{
    // The result isn't kept: with a hash that names no loaded animation the leaf still exists,
    // with a null animation and its timing fields at their defaults.
    InitialiseAnimation();
}

Orvan_AnimationController_Animation::~Orvan_AnimationController_Animation()
{
    // Runs before the base destructor deletes the rest of the chain, so the owner is told while
    // this leaf's own fields are still intact.
    if (m_pxOwner != nullptr)
        m_pxOwner->ForgetController(this);
}

bool Orvan_AnimationController_Animation::InitialiseAnimation()
{
    // Hash 0 is a valid leaf without an asset: it stands still at speed 0 and poses bones from the
    // skin's rest frames.
    if (m_uAnimHash == 0)
    {
        m_pxAnimation = nullptr;
        m_fDuration = 0.0f;
        m_fSpeed = 0.0f;
    }
    else
    {
        m_pxAnimation = Orvan_Animation_System::s_xHandler.GetAnimationByHash(m_uAnimHash);
        // On failure the animation pointer is already null, but the timing fields keep their
        // former values.
        if (m_pxAnimation == nullptr)
            return false;
        m_fDuration = m_pxAnimation->m_fDuration;
        m_fSpeed = SpeedOf(m_fDuration);
    }
    m_fDelay = 0.0f;
    m_fParametricStart = 0.0f;
    m_fParametricEnd = 1.0f;
    m_fTimer = 0.0f;
    m_fTarget = 0.0f;
    m_bTargetSet = 0;
    m_fTimeUntilFinished = m_fDuration;
    // The timer starts at 0 in both directions; only the output position starts at the far end
    // when playing backwards. Setting both positions alike means that nothing counts as crossed
    // yet.
    m_fPlayed = m_fPreviousPlayed = (m_uFlags & FLAG_BACKWARDS) ? 1.0f : 0.0f;
    return true;
}

bool Orvan_AnimationController_Animation::IsDelta() const
{
    return m_pxAnimation != nullptr && m_pxAnimation->m_bDelta;
}

// Only stores the request; m_eState changes in the next UpdateTimers. A later request can replace
// an earlier one within the same frame, under the rules of each case.
int Orvan_AnimationController_Animation::ChangeState(State eState)
{
    bool bStored = false;
    switch (eState)
    {
    case STATE_PAUSED:
        // A pause can't displace a pending end, and is refused when nothing is pending and the
        // leaf is already paused or has ended.
        bStored = m_iPendingState == STATE_PAUSED || m_iPendingState == STATE_PLAYING ||
                  (m_iPendingState == NO_STATE && m_eState == STATE_PLAYING);
        break;
    case STATE_PLAYING:
        // Refused only when the leaf already plays and nothing is pending. It replaces a pending
        // pause or end, and it restarts a leaf that has ended.
        bStored = m_iPendingState != NO_STATE || m_eState != STATE_PLAYING;
        break;
    case STATE_ENDED:
        bStored = true;
        break;
    }
    if (!bStored)
        return 0;
    m_iPendingState = static_cast<i32>(eState);
    return 1;
}

bool Orvan_AnimationController_Animation::WrapTimer()
{
    const float fRange = m_fParametricEnd - m_fParametricStart;
    // An empty range would divide by zero below. With a target the timer jumps onto it, so the
    // target test in UpdateTimers then ends the leaf; otherwise it rests at the start.
    if (fRange == 0.0f)
    {
        m_fTimer = m_bTargetSet ? m_fTarget : m_fParametricStart;
        return false;
    }
    // Whole loops played, kept as a float: no conversion can overflow.
    const float k = std::trunc((m_fTimer - m_fParametricStart) / fRange);
    // With a range of 0..1 and a timer of 2.25, k is 2 and the timer becomes 0.25; a target of 3.5
    // becomes 1.5. The clamp catches rounding that would leave the timer just outside the range.
    // The target loses 1 per loop whatever the width of the range.
    m_fTimer = Clamp(m_fTimer - k * fRange, m_fParametricStart, m_fParametricEnd);
    if (m_bTargetSet)
        m_fTarget -= k;
    return true;
}

void Orvan_AnimationController_Animation::UpdateTimers(float fFrameTime, bool)
{
    // Requests take effect here, before time moves, so an end requested during one update still
    // leaves that update's final position to be shown and scanned before IsFinished turns true.
    if (m_iPendingState != NO_STATE)
    {
        m_eState = static_cast<State>(m_iPendingState);
        m_iPendingState = NO_STATE;
    }
    if (m_eState == STATE_PLAYING)
    {
        float dt = fFrameTime;
        // The delay eats frame time first and the rest moves the timer. With 0.04 seconds of delay
        // left and a frame of 0.1, the timer advances by 0.06 seconds' worth; with 0.3 left it
        // doesn't move and 0.2 remains.
        if (m_fDelay > 0.0f)
        {
            if (m_fDelay < dt)
            {
                dt -= m_fDelay;
                m_fDelay = 0.0f;
            }
            else
            {
                m_fDelay -= dt;
                dt = 0.0f;
            }
        }
        if (m_fDelay <= 0.0f)
            m_fTimer += dt * m_fSpeed;
        if (m_fTimer >= m_fParametricEnd)
        {
            // A target makes the leaf wrap even without the loop flag, because the target may lie
            // several loops ahead.
            if ((m_uFlags & FLAG_LOOP) || m_bTargetSet)
            {
                WrapTimer();
            }
            else
            {
                // The timer is held at the end while the request waits. GetFlagsForLastFrame looks
                // for this pending end to decide about point events at the final position.
                ChangeState(STATE_ENDED);
                m_fTimer = m_fParametricEnd;
            }
        }
        // Must follow the wrap, which lowers the target. From 0.9 with a target of 1.5, a step of
        // 0.2 wraps to 0.1 and leaves 0.5; the leaf ends once the timer passes 0.5, and is set
        // back exactly onto it.
        if (m_bTargetSet && m_fTimer >= m_fTarget)
        {
            m_fTimer = ModuloOne(m_fTarget);
            ChangeState(STATE_ENDED);
        }
    }
    // Also called while paused or ended: previous and current position then become equal, and a
    // sound key or point event crossed earlier isn't reported again.
    UpdateAnimPlayed();
}

// Every call moves the current position into the previous one. A second call with an unchanged
// timer thus empties the span, and crossings not yet scanned are lost.
void Orvan_AnimationController_Animation::UpdateAnimPlayed()
{
    float p = Clamp(m_fTimer, m_fParametricStart, m_fParametricEnd);
    // Keeps the output from passing the target when a step overshoots it.
    if (m_bTargetSet && m_fTarget < p)
        p = m_fTarget;
    m_fPreviousPlayed = m_fPlayed;
    // The timer runs forward in both directions; backwards play only flips the output, so a timer
    // of 0.25 gives 0.75.
    m_fPlayed = (m_uFlags & FLAG_BACKWARDS) ? 1.0f - p : p;

    const float d = m_fDuration;
    if (m_bTargetSet)
    {
        const float t = m_fTarget;
        const float s = m_fParametricStart;
        const float e = m_fParametricEnd;
        float fLeft;
        // Over the full range each loop costs exactly 1, so the distance is a plain difference:
        // target 2.5, position 0.25 and 2 seconds of duration leave 4.5 seconds. A target short of
        // the range's end is reached without a wrap and uses the same formula.
        if ((s == 0.0f && e == 1.0f) || t < e)
        {
            fLeft = d * (t - m_fPlayed);
        }
        else
        {
            // With a narrower range the way is summed in three parts: to the end of this pass,
            // whole passes between, and the last partial pass. For range 0.2..0.8, target 2.5 and
            // position 0.5 these are 0.3, 0.6 and 0.3, so 1.2 durations remain.
            const float n = std::trunc(t);
            const float A = e - m_fPlayed;
            const float B = n > 1.0f ? (n - 1.0f) * (e - s) : 0.0f;
            const float C = Clamp(t - n - s, 0.0f, e - s);
            fLeft = d * (A + B + C);
        }
        m_fTimeUntilFinished = fLeft < 0.0f ? 0.0f : fLeft;
    }
    else if (m_uFlags & FLAG_LOOP)
    {
        // A loop without a target doesn't end by itself; this is the same large value that groups
        // report.
        m_fTimeUntilFinished = 1.0e30f;
    }
    else
    {
        m_fTimeUntilFinished = d * (1.0f - m_fPlayed);
    }
}

void Orvan_AnimationController_Animation::SetTimeDelay(float fSeconds)
{
    if (fSeconds >= 0.0f)
    {
        m_fDelay = fSeconds;
        return;
    }
    // A negative delay becomes a parametric distance: -0.5 seconds at speed 0.5 gives 0.25. The
    // targeted case below adds it to the current timer, while the other two set the timer
    // outright.
    const float a = -fSeconds * m_fSpeed;
    const float fRange = m_fParametricEnd - m_fParametricStart;
    if (m_bTargetSet)
    {
        if (fRange != 0.0f)
        {
            m_fTimer += a;
            if (m_fTimer >= m_fParametricEnd)
                WrapTimer();
            // No end is requested here. The timer is put on the target, and the next playing
            // update finds it reached.
            if (m_fTimer >= m_fTarget)
                m_fTimer = ModuloOne(m_fTarget);
        }
    }
    else if (m_uFlags & FLAG_LOOP)
    {
        // Whole loops drop out: with range 0.2..0.8 and a distance of 1.5, the remainder is 0.3
        // and the timer becomes 0.5. The test avoids a remainder by zero.
        m_fTimer = fRange > 0.0f ? m_fParametricStart + std::fmod(a, fRange) : m_fParametricStart;
    }
    else
    {
        m_fTimer = Clamp(a, m_fParametricStart, m_fParametricEnd);
    }
    // A start further in replaces any delay still running, and the output position follows at once
    // rather than at the next update.
    m_fDelay = 0.0f;
    UpdateAnimPlayed();
}

void Orvan_AnimationController_Animation::SetDuration(float fSeconds)
{
    // Written as a negated test so that NaN is refused along with zero and negative values.
    if (!(fSeconds > 0.0f))
        return;
    // The timer is parametric, so a change during play keeps the position and alters only the rate
    // from here on.
    m_fDuration = fSeconds;
    m_fSpeed = SpeedOf(fSeconds);
}

void Orvan_AnimationController_Animation::SetDurationFromSpeed(const Orvan_Hierarchy_Skin* pxSkin, float fSpeed)
{
    if (m_pxAnimation == nullptr || fSpeed == 0.0f || m_pxAnimation->m_fMovementSpeed == 0.0f)
        return;
    // Length times recorded speed is the distance covered, and dividing by the wanted speed gives
    // the new time. A clip of 2 seconds at speed 1.5 with scale 1 covers 3 units, which takes 1
    // second at speed 3.
    const float d = m_pxAnimation->m_fDuration * m_pxAnimation->m_fMovementSpeed *
                    m_pxAnimation->GetMovementScale(pxSkin) / fSpeed;
    // A negative result, as from speeds of opposite sign, leaves the timing unchanged.
    if (d > 0.0f)
    {
        m_fDuration = d;
        m_fSpeed = SpeedOf(d);
    }
}

void Orvan_AnimationController_Animation::SetParametricStartTime(float fStart)
{
    // A start beyond the end is ignored, so the range never turns negative. The order of calls
    // matters: to go from 0..0.5 to 0.6..0.9 the end must be set first.
    if (fStart <= m_fParametricEnd)
        m_fParametricStart = fStart;
}

void Orvan_AnimationController_Animation::SetParametricEndTime(float fEnd)
{
    // The counterpart of the start's rule: moving the range down needs the start set first. Equal
    // ends are accepted and make the empty range that WrapTimer handles.
    if (fEnd >= m_fParametricStart)
        m_fParametricEnd = fEnd;
}

void Orvan_AnimationController_Animation::SetParametricTimer(float fTimer, bool bKeepPrevious)
{
    // Values outside 0..1 and NaN are refused, and the timer stays where it was.
    if (!(fTimer >= 0.0f && fTimer <= 1.0f))
        return;
    m_fTimer = fTimer;
    UpdateAnimPlayed();
    // When the previous position is kept, the jump counts as ground covered: going from 0.2 to 0.6
    // in forward play crosses a sound key at 0.4.
    if (!bKeepPrevious)
        m_fPreviousPlayed = m_fPlayed;
}

void Orvan_AnimationController_Animation::SetParametricTargetTime(float fTarget)
{
    // May lie beyond 1: a target of 2.25 on a timer at 0 means two whole loops and then a stop at
    // 0.25. InitialiseAnimation clears it again.
    m_fTarget = fTarget;
    m_bTargetSet = 1;
}

float Orvan_AnimationController_Animation::GetAdjustedAnimPlayed() const
{
    // For a loop the end and the start are the same place, so 1 becomes 0; a leaf that doesn't
    // loop keeps 1 as its final position.
    if (m_uFlags & FLAG_LOOP)
        return ModuloOne(m_fPlayed);
    return Clamp(m_fPlayed, 0.0f, 1.0f);
}

int Orvan_AnimationController_Animation::HandleMessage(unsigned int uMessage, void* pData)
{
    switch (uMessage)
    {
    case MESSAGE_PLAY:
        if (m_eState != STATE_PLAYING)
            ChangeState(STATE_PLAYING);
        return 1;
    case MESSAGE_PAUSE:
        if (m_eState == STATE_PLAYING)
            ChangeState(STATE_PAUSED);
        return 1;
    case MESSAGE_END:
        if (!IsFinished())
            ChangeState(STATE_ENDED);
        return 1;
    case MESSAGE_END_IF_ENDABLE:
    case MESSAGE_END_CHAIN:
    {
        // A leaf with neither flag refuses, and a chain message then goes no further.
        if (!(m_uFlags & (FLAG_DESTROY_WHEN_FINISHED | FLAG_ENDABLE)))
            return 0;
        m_uFlags |= FLAG_DESTROY_WHEN_FINISHED;
        if (!IsFinished())
            ChangeState(STATE_ENDED);
        // Passes the end on toward the front of the chain, one previous controller at a time, so
        // it stops at the first leaf that refuses. The result of the earlier controllers isn't
        // reported back.
        if (uMessage == MESSAGE_END_CHAIN)
        {
            if (Orvan_AnimationController* pxPrevious = GetPreviousController())
                pxPrevious->HandleMessage(MESSAGE_END_CHAIN, nullptr);
        }
        return 1;
    }
    case MESSAGE_FOLLOW:
    {
        if (pData == nullptr)
            return 0;
        const FollowData& rxData = *static_cast<const FollowData*>(pData);
        const Orvan_AnimationController_Animation* pxLeader =
            m_pxOwner ? m_pxOwner->GetControllerAnimationFromHash(rxData.uID) : nullptr;
        if (pxLeader != nullptr)
        {
            // The parametric timer is copied, not seconds, so leaves of different durations stay
            // in phase. A leader's timer outside 0..1 is left alone.
            if (pxLeader->m_fTimer >= 0.0f && pxLeader->m_fTimer <= 1.0f)
            {
                m_fTimer = pxLeader->m_fTimer;
                UpdateAnimPlayed();
            }
            // Paused so that its own UpdateTimers doesn't advance the copied timer as well.
            HandleMessage(MESSAGE_PAUSE, nullptr);
        }
        else if (m_eState == STATE_PAUSED)
        {
            HandleMessage(MESSAGE_PLAY, nullptr);
        }
        return 1;
    }
    }
    return 0;
}

u32 Orvan_AnimationController_Animation::GetFlagsForLastFrame() const
{
    if (m_pxAnimation == nullptr || m_pxAnimation->m_pxFlagRanges == nullptr)
        return 0;
    const float fPlayed = m_fPlayed;
    const float fPrevious = m_fPreviousPlayed;
    const float fStart = m_fParametricStart;
    const float fEnd = m_fParametricEnd;
    const bool bBackwards = (m_uFlags & FLAG_BACKWARDS) != 0;
    // A point event at the new position normally waits for the next frame. With an end pending the
    // position won't move on, so it must fire now. An event at 0.5 thus fires on the step from 0.5
    // to 0.6, not from 0.4 to 0.5, unless the leaf ends there.
    const bool bEndPending = m_iPendingState == STATE_ENDED;
    u32 uFlags = 0;
    for (u32 i = 0; i < m_pxAnimation->m_uNumFlagRanges; ++i)
    {
        const Orvan_Hierarchy_FlagRange& rxEvent = m_pxAnimation->m_pxFlagRanges[i];
        const float a = rxEvent.m_fStart;
        const float b = rxEvent.m_fEnd;
        bool bFires;
        if (fPrevious == fPlayed)
        {
            // A point event does not fire while the position stands still.
            bFires = a <= fPlayed && fPlayed <= b && a != b;
        }
        else if (a == fPlayed && b == fPlayed && !bEndPending)
        {
            // The next frame's range begins here and takes it.
            bFires = false;
        }
        else if (!bBackwards)
        {
            // A forward position below the previous one means the timer wrapped, so the span has
            // two pieces. From 0.9 to 0.1 in 0..1, events touching 0.9..1 or 0..0.1 fire and one
            // at 0.5 doesn't.
            bFires = fPlayed >= fPrevious ? Overlaps(a, b, fPrevious, fPlayed)
                                          : Overlaps(a, b, fPrevious, fEnd) || Overlaps(a, b, fStart, fPlayed);
        }
        else
        {
            bFires = fPlayed <= fPrevious ? Overlaps(a, b, fPlayed, fPrevious)
                                          : Overlaps(a, b, fStart, fPrevious) || Overlaps(a, b, fPlayed, fEnd);
        }
        if (bFires)
            uFlags |= rxEvent.m_uFlags;
    }
    return uFlags;
}

bool Orvan_AnimationController_Animation::IsSoundKeyCrossed(float t) const
{
    const float fPlayed = m_fPlayed;
    const float fPrevious = m_fPreviousPlayed;
    // Standing still crosses nothing, so a leaf held at its end sounds its last key just once.
    if (fPrevious == fPlayed)
        return false;
    const float fStart = m_fParametricStart;
    const float fEnd = m_fParametricEnd;
    // The end is never crossed again by a controller that does not loop.
    const bool bAtLastEnd = !(m_uFlags & FLAG_LOOP) && t == fPlayed && t == fEnd;
    if (!(m_uFlags & FLAG_BACKWARDS))
    {
        // The old position is included and the new one left to the next frame, so a key at 0.5
        // sounds once over the steps 0.4, 0.5, 0.6. After a wrap the range's end is included,
        // since the next span won't reach back to it.
        return fPlayed >= fPrevious ? (fPrevious <= t && t < fPlayed) || bAtLastEnd
                                    : (fPrevious <= t && t <= fEnd) || (fStart <= t && t < fPlayed);
    }
    return fPlayed <= fPrevious ? (fPlayed < t && t <= fPrevious) || bAtLastEnd
                                : (fStart <= t && t <= fPrevious) || (fPlayed < t && t <= fEnd);
}

void Orvan_AnimationController_Animation::PlaySoundsForLastFrame() const
{
    if (m_pxAnimation == nullptr || m_pxOwner == nullptr || m_pxAnimation->m_pxSoundKeys == nullptr)
        return;
    bool bHavePosition = false;
    Orvan_Vector_3 xPosition;
    for (u32 i = 0; i < m_pxAnimation->m_uNumSoundKeys; ++i)
    {
        const Orvan_Hierarchy_SoundKey& rxKey = m_pxAnimation->m_pxSoundKeys[i];
        if (!IsSoundKeyCrossed(rxKey.m_fTime))
            continue;
        // The position is worked out at the first crossed key and shared by the rest, so frames
        // without a crossing skip the bone lookup.
        if (!bHavePosition)
        {
            // When bone 0 can't be located, the sounds come from the model's own world position.
            if (!m_pxOwner->GetBoneLocation(0, &xPosition, nullptr, true))
                xPosition = m_pxOwner->m_xWorldPosition;
            bHavePosition = true;
        }
        m_pxOwner->PlaySound(rxKey.m_iAnimSoundID, *m_pxAnimation, xPosition);
    }
}

bool Orvan_AnimationController_Animation::CalculateBoneRelativeData(const Orvan_Hierarchy_Skin& rxSkin,
                                                                    unsigned int uBone,
                                                                    Orvan_Hierarchy_Bone_RestFrame& rxFrame) const
{
    const bool bMirror = (m_uFlags & FLAG_MIRROR) != 0;
    // A mirrored bone is posed from its partner's track. Tracks, rest frames and scales below are
    // therefore indexed by iSource, while the caller writes the result to uBone.
    const int iSource = bMirror ? rxSkin.GetMirroredBone(static_cast<int>(uBone)) : static_cast<int>(uBone);
    if (iSource < 0 || static_cast<u32>(iSource) >= rxSkin.m_uNumBones || rxSkin.m_pxRestFrames == nullptr)
        return false;
    const Orvan_Hierarchy_Bone_RestFrame& rxRest = rxSkin.m_pxRestFrames[iSource];
    if (m_pxAnimation == nullptr)
    {
        rxFrame = rxRest;
        if (bMirror)
            rxSkin.ApplyMirroring(iSource, false, rxFrame.m_xOrientation, rxFrame.m_xPosition);
        return true;
    }
    const Orvan_Hierarchy_Anim& rxAnim = *m_pxAnimation;
    // The movement track after the last bone is no bone.
    if (static_cast<u32>(iSource) >= rxAnim.m_uNumBones || rxAnim.GetNumberOfKeys(iSource) == 0)
        return false;
    if (m_fPlayed == 0.0f)
        rxAnim.GetFirstKeyFrame(iSource, rxFrame.m_xPosition, rxFrame.m_xOrientation);
    else
        rxAnim.GetRelativeBonePosition(iSource, m_fPlayed, &rxFrame.m_xPosition, &rxFrame.m_xOrientation);
    if (rxAnim.m_pfMovementScales != nullptr)
    {
        // Bone lengths of the skeleton the animation was made on.
        const float L = rxAnim.m_pfMovementScales[iSource];
        // Fits the clip to this skeleton: a bone resting at length 0.5 and recorded at 0.4 has its
        // offset scaled by 1.25. Lengths near zero are skipped, as the ratio would explode. This
        // precedes the rest offset below, which must not be scaled.
        if (L > 0.01f)
            rxFrame.m_xPosition *= rxRest.m_xPosition.Length() / L;
    }
    if (rxAnim.m_bRestRelativePositions)
    {
        // Rotation-relative keys are expressed in the rest frame's axes, so the offset is turned
        // by the rest orientation before the rest position is added; the other order would turn
        // the rest position too.
        if (rxAnim.m_bRestRelativeRotations)
        {
            rxFrame.m_xOrientation = rxRest.m_xOrientation * rxFrame.m_xOrientation;
            Orvan_Vector_3 xTurned;
            rxRest.m_xOrientation.RotateVector(rxFrame.m_xPosition, xTurned);
            rxFrame.m_xPosition = xTurned;
        }
        rxFrame.m_xPosition += rxRest.m_xPosition;
    }
    // Mirroring comes last because everything before it is in the source bone's own terms.
    if (bMirror)
        rxSkin.ApplyMirroring(iSource, rxAnim.m_bDelta != 0, rxFrame.m_xOrientation, rxFrame.m_xPosition);
    return true;
}

void Orvan_AnimationController_Animation::WriteBone(const Orvan_Hierarchy_Skin& rxSkin, unsigned int uBone,
                                                    const Orvan_Hierarchy_Bone_RestFrame& rxFrame, float w,
                                                    Orvan_Hierarchy_Tween& rxTween) const
{
    const bool bRoot = uBone == 0;
    // The root flags let bone 0 take this leaf's orientation or position in full however low the
    // leaf's weight; other bones use w.
    const float wq = bRoot && (m_uFlags & FLAG_ROOT_ORIENTATION_FULL) ? 1.0f : w;
    const float wp = bRoot && (m_uFlags & FLAG_ROOT_POSITION_FULL) ? 1.0f : w;
    if (IsDelta())
    {
        // A delta is added to what the bone holds, so the bone needs a valid frame first, at any
        // weight.
        rxTween.EnsureBonePositionValid(uBone, rxSkin);
        rxTween.AddBoneData(uBone, rxFrame.m_xOrientation, wq);
        rxTween.AddBoneData(uBone, rxFrame.m_xPosition, wp);
    }
    else
    {
        const u32 uBothRoot = FLAG_ROOT_POSITION_FULL | FLAG_ROOT_ORIENTATION_FULL;
        // A partial blend mixes with the frame beneath, so that must be valid. At full weight, or
        // for a root with both full flags, this is skipped; with only one of those flags the other
        // half still mixes.
        if (w < 1.0f && !(bRoot && (m_uFlags & uBothRoot) == uBothRoot))
            rxTween.EnsureBonePositionValid(uBone, rxSkin);
        rxTween.BlendBoneData(uBone, rxFrame.m_xOrientation, wq);
        rxTween.BlendBoneData(uBone, rxFrame.m_xPosition, wp);
    }
    rxTween.SetBonePositionValid(uBone);
}

int Orvan_AnimationController_Animation::BlendBoneData(const Orvan_Hierarchy_Skin& rxSkin, unsigned int uFirst,
                                                       unsigned int uLast, float fWeight,
                                                       Orvan_Hierarchy_Tween* pxTween)
{
    if (pxTween == nullptr || rxSkin.m_uNumBones == 0)
        return 1;
    if (m_pxAnimation != nullptr)
    {
        // Tested before subtracting 1, since the counts are unsigned and zero would wrap to a huge
        // last bone.
        if (m_pxAnimation->m_uNumBones == 0)
            return 1;
        if (uLast > m_pxAnimation->m_uNumBones - 1)
            uLast = m_pxAnimation->m_uNumBones - 1;
    }
    // The smaller count wins: asked for 0..255 with 60 bones in the skin and 58 in the asset, the
    // loop stops at 57.
    if (uLast > rxSkin.m_uNumBones - 1)
        uLast = rxSkin.m_uNumBones - 1;
    Orvan_Hierarchy_Bone_RestFrame xFrame;
    for (u32 uBone = uFirst; uBone <= uLast; ++uBone)
    {
        pxTween->PreFetchBoneData(uBone + 1);
        // A bone the asset doesn't animate is left just as the earlier controllers wrote it.
        if (CalculateBoneRelativeData(rxSkin, uBone, xFrame))
            WriteBone(rxSkin, uBone, xFrame, fWeight, *pxTween);
    }
    return 1;
}

bool Orvan_AnimationController_Animation::CalculateBoundingBox(const Orvan_Hierarchy_Skin& rxSkin,
                                                               const Orvan_Hierarchy_Tween& rxTween,
                                                               Orvan_Bounding_Box& rxBox) const
{
    // A box stored with the asset is used as it is, without looking at the pose.
    if (m_pxAnimation != nullptr && m_pxAnimation->m_pxBoundingBox != nullptr)
    {
        rxBox = *m_pxAnimation->m_pxBoundingBox;
        return true;
    }
    // The rest box brought into bone 0's rest frame, then placed by the pose's bone 0.
    Orvan_Bounding_Box xBox = rxSkin.m_xBoundingBox;
    if (rxSkin.m_pxRestPositions != nullptr && rxSkin.m_pxRestOrientations != nullptr && rxSkin.m_uNumBones != 0)
    {
        // Undoing the rest frame must shift first and turn second, the reverse of the placing
        // below, which turns first and then shifts.
        MoveBox(xBox, -rxSkin.m_pxRestPositions[0]);
        Orvan_Bounding_Box xUnturned;
        xUnturned.FromOBB(xBox, rxSkin.m_pxRestOrientations[0], false);
        xBox = xUnturned;
    }
    if (const Orvan_Hierarchy_TweenStore_BoneData* pxRoot = rxTween.GetBoneData(0))
    {
        Orvan_Matrix_3x3 xTurn;
        pxRoot->m_xOrientation.ToMatrix(xTurn);
        rxBox.FromOBB(xBox, xTurn, false);
        MoveBox(rxBox, pxRoot->m_xPosition);
    }
    else
    {
        rxBox = xBox;
    }
    return true;
}

int Orvan_AnimationController_Animation::BlendBoundingBox(const Orvan_Hierarchy_Skin& rxSkin, float w,
                                                          Orvan_Hierarchy_Tween* pxTween)
{
    Orvan_Hierarchy_Bone_RestFrame xFrame;
    if (pxTween == nullptr || !CalculateBoneRelativeData(rxSkin, 0, xFrame))
        return 1;
    // Bone 0 must be in the store before the box is computed, because CalculateBoundingBox may
    // place the box by the store's bone 0.
    WriteBone(rxSkin, 0, xFrame, w, *pxTween);
    Orvan_Bounding_Box xBox;
    CalculateBoundingBox(rxSkin, *pxTween, xBox);
    const bool bDelta = IsDelta();
    if (bDelta)
        pxTween->AddBoundingBox(xBox, w);
    else
        pxTween->BlendBoundingBox(xBox, w);
    // Without an asset there is no root motion to offer, and the store's motion is left as it is.
    if (m_pxAnimation == nullptr)
        return 1;

    const Orvan_Hierarchy_Anim& rxAnim = *m_pxAnimation;
    const bool bMirror = (m_uFlags & FLAG_MIRROR) != 0;
    const bool bReverse = (m_uFlags & FLAG_BACKWARDS) != 0;
    const float d = m_fDuration;
    Orvan_Vector_3 xVelocity, xAxis, xOffset;
    Orvan_Quat xTurn;
    float fAngle = 0.0f;
    // A delta that lacks some motion simply adds nothing, so the motion beneath stays whole.
    if (bDelta)
    {
        if ((m_uFlags & FLAG_ROOT_VELOCITY) && rxAnim.GetVelocity(&rxSkin, m_fPlayed, d, &xVelocity, bMirror, bReverse))
            pxTween->AddVelocity(xVelocity, w);
        if ((m_uFlags & FLAG_ROOT_ANGULAR_VELOCITY) &&
            rxAnim.GetAngularVelocity(m_fPlayed, d, &xAxis, &fAngle, bMirror, bReverse))
            pxTween->AddAngularVelocity(xAxis, fAngle, w);
        if ((m_uFlags & FLAG_ROOT_MOVEMENT_OFFSET) &&
            rxAnim.GetMovementOffset(&rxSkin, m_fPlayed, &xOffset, &xTurn, bMirror))
            pxTween->AddMovementOffset(xOffset, xTurn, w);
        return 1;
    }
    // Unlike a delta, a blended leaf must report missing motion as well: the empty blends give its
    // share of the weight to no motion, where skipping them would leave the motion beneath at full
    // strength.
    const float fAdjusted = GetAdjustedAnimPlayed();
    if ((m_uFlags & FLAG_ROOT_VELOCITY) && rxAnim.GetVelocity(&rxSkin, fAdjusted, d, &xVelocity, bMirror, bReverse))
        pxTween->BlendVelocity(xVelocity, w);
    else
        pxTween->BlendEmptyVelocity(w);
    if ((m_uFlags & FLAG_ROOT_ANGULAR_VELOCITY) &&
        rxAnim.GetAngularVelocity(fAdjusted, d, &xAxis, &fAngle, bMirror, bReverse))
        pxTween->BlendAngularVelocity(xAxis, fAngle, w);
    else
        pxTween->BlendEmptyAngularVelocity(w);
    if ((m_uFlags & FLAG_ROOT_MOVEMENT_OFFSET) && rxAnim.GetMovementOffset(&rxSkin, m_fPlayed, &xOffset, &xTurn, bMirror))
        pxTween->BlendMovementOffset(xOffset, xTurn, w);
    else
        pxTween->BlendEmptyMovementOffset(w);
    return 1;
}

// Copies only the blend toward the previous controller. The first child has none, and adding a
// child without a blend clears the group, so a chain has to be copied from front to back.
Orvan_AnimationController* Orvan_AnimationController_Animation::Duplicate(Orvan_Animation* pxTarget) const
{
    if (pxTarget == nullptr)
        return nullptr;
    Orvan_AnimationBlend* pxBlend = DuplicateBlendToPrevious();
    // Without the blend the new leaf would replace every child of its group.
    if (m_pxBlendToPrevious != nullptr && pxBlend == nullptr)
        return nullptr;
    Orvan_AnimationController_Animation* pxCopy =
        pxTarget->CreateControllerAnimation(m_uID, m_uFlags, m_uOrderKey, m_uAnimHash, pxBlend, FindGroupInModel(pxTarget));
    // The model refused the leaf and hasn't taken the blend, so it is released here.
    if (pxCopy == nullptr)
    {
        delete pxBlend;
        return nullptr;
    }
    // Creation has reset the timing through InitialiseAnimation, so the live values are copied
    // afterwards, pending request included, and the copy continues from the same point.
    pxCopy->m_eState = m_eState;
    pxCopy->m_iPendingState = m_iPendingState;
    pxCopy->m_fDuration = m_fDuration;
    pxCopy->m_fSpeed = m_fSpeed;
    pxCopy->m_fDelay = m_fDelay;
    pxCopy->m_fParametricStart = m_fParametricStart;
    pxCopy->m_fParametricEnd = m_fParametricEnd;
    pxCopy->m_fTimer = m_fTimer;
    pxCopy->m_fTarget = m_fTarget;
    pxCopy->m_bTargetSet = m_bTargetSet;
    pxCopy->m_fPlayed = m_fPlayed;
    pxCopy->m_fPreviousPlayed = m_fPreviousPlayed;
    pxCopy->m_fTimeUntilFinished = m_fTimeUntilFinished;
    return pxCopy;
}
