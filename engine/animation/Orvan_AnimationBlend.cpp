/*
 * Works out the weight with which a next controller is blended over the previous one, and sends
 * the two controllers messages as the blend moves on. The tween runs through states: fading in,
 * full, fading out as the next controller nears its end, then out. ChangeState only records a
 * request, which the following Update carries out through BeginNewState before it sets the weight.
 * The separate tween-out blend waits for the next controller to finish and then fades it over a
 * fixed time.
 */
#include "engine/animation/Orvan_AnimationBlend.h"

#include "engine/animation/Orvan_AnimationController.h"
#include "engine/core/Orvan_MemoryManagement_System.h"

#include <new>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_AnimationBlend::~Orvan_AnimationBlend()
{
    // The blend owns its next controller, so one controller must not be given to two blends.
    delete m_pxNextController;
}

void Orvan_AnimationBlend::SendFollow(float fFrameTime, const Orvan_AnimationController& rxPrevious) const
{
    if (!m_bFollow || m_pxNextController == nullptr)
        return;
    // The data lives on the stack, so the receiver must not keep the pointer after the call.
    Orvan_AnimationController::FollowData xData{rxPrevious.GetID(), fFrameTime};
    m_pxNextController->HandleMessage(Orvan_AnimationController::MESSAGE_FOLLOW, &xData);
}

void Orvan_AnimationBlend::Update(float fFrameTime, Orvan_AnimationController& rxPrevious)
{
    SendFollow(fFrameTime, rxPrevious);
}

// The next controller is not copied, as both destructors would then delete it; the caller has to
// supply one.
Orvan_AnimationBlend* Orvan_AnimationBlend::Duplicate() const
{
    Orvan_AnimationBlend* pxCopy = new (std::nothrow) Orvan_AnimationBlend(m_fWeight);
    if (pxCopy != nullptr)
        pxCopy->m_bFollow = m_bFollow;
    return pxCopy;
}

// With a tween-out time of zero, the full state never requests a fade-out by itself.
Orvan_AnimationBlend_Tween::Orvan_AnimationBlend_Tween(float fTweenIn, bool bFollow)
    : Orvan_AnimationBlend_Tween(fTweenIn, 0.0f, bFollow)
{
}

Orvan_AnimationBlend_Tween::Orvan_AnimationBlend_Tween(float fTweenIn, float fTweenOut, bool bFollow)
    : Orvan_AnimationBlend(0.0f), m_fTweenIn(fTweenIn), m_fTweenOut(fTweenOut)
{
    m_bFollow = bFollow ? 1 : 0;
    // Not virtual here: a new blend always starts by tweening in.
    Orvan_AnimationBlend_Tween::ChangeState(STATE_TWEENING_IN);
}

// The top byte holds the current state and the next byte the requested one. With current 1 and
// request 2 the upper half reads 0x0102 until Update accepts it, and then 0x0202 with the low 16
// bits cleared. A second request before that replaces the first.
int Orvan_AnimationBlend_Tween::ChangeState(State eState)
{
    m_uState = (m_uState & 0xFF000000u) | ((static_cast<u32>(eState) & 0xFFu) << 16) | CHANGE_REQUESTED;
    return 1;
}

static void Send(Orvan_AnimationController* pxController, u32 uMessage)
{
    if (pxController != nullptr)
        pxController->HandleMessage(uMessage, nullptr);
}

// Once a controller covers the whole skeleton, the endable ones before it end.
static void EndChainBefore(const Orvan_AnimationController* pxNext, Orvan_AnimationController& rxPrevious)
{
    if (pxNext != nullptr && !pxNext->IsUsingSubsetOfBones())
        rxPrevious.HandleMessage(Orvan_AnimationController::MESSAGE_END_CHAIN, nullptr);
}

// Sends the messages that go with entering a state. Returning 0 for an unknown state makes Update
// leave the request pending and the current state unchanged.
int Orvan_AnimationBlend_Tween::BeginNewState(State eState, Orvan_AnimationController& rxPrevious)
{
    switch (eState)
    {
    case STATE_OUT:
        Send(m_pxNextController, Orvan_AnimationController::MESSAGE_END_IF_ENDABLE);
        return 1;
    case STATE_TWEENING_IN:
        Send(m_pxNextController, Orvan_AnimationController::MESSAGE_PAUSE);
        return 1;
    case STATE_FULL:
        if (m_bFollow)
            Send(m_pxNextController, Orvan_AnimationController::MESSAGE_PLAY);
        EndChainBefore(m_pxNextController, rxPrevious);
        return 1;
    case STATE_TWEENING_OUT:
        return 1;
    }
    return 0;
}

// Unlike the plain tween, this plays the next controller during the fade-in instead of pausing it,
// so reaching full needs no play message.
int Orvan_AnimationBlend_AnimatedTween::BeginNewState(State eState, Orvan_AnimationController& rxPrevious)
{
    switch (eState)
    {
    case STATE_OUT:
        Send(m_pxNextController, Orvan_AnimationController::MESSAGE_END_IF_ENDABLE);
        return 1;
    case STATE_TWEENING_IN:
        Send(m_pxNextController, Orvan_AnimationController::MESSAGE_PLAY);
        return 1;
    case STATE_FULL:
        EndChainBefore(m_pxNextController, rxPrevious);
        return 1;
    case STATE_TWEENING_OUT:
        return 1;
    }
    return 0;
}

void Orvan_AnimationBlend_Tween::Update(float fFrameTime, Orvan_AnimationController& rxPrevious)
{
    if (IsChangeRequested())
    {
        const State eRequested = static_cast<State>((m_uState >> 16) & 0xFFu);
        if (BeginNewState(eRequested, rxPrevious) != 0)
        {
            m_uState = (static_cast<u32>(eRequested) << 24) | (m_uState & 0x00FF0000u);
            // Reset before the frame time is added, so the first update of a state already counts
            // its own frame.
            m_fTimer = 0.0f;
        }
    }
    m_fTimer += fFrameTime;
    SendFollow(fFrameTime, rxPrevious);
    // Read after the state and follow messages, since either may change the time left.
    const float fUntilFinished = m_pxNextController ? m_pxNextController->GetTimeUntilFinished() : 0.0f;
    switch (GetState())
    {
    case STATE_OUT:
        m_fWeight = 0.0f;
        break;
    case STATE_TWEENING_IN:
        // With a one-second tween and steps of 0.25 the weights are 0.25, 0.5, 0.75 and 1. A tween
        // time of zero fails this test and goes straight to full, so nothing is divided by zero.
        if (m_fTimer < m_fTweenIn)
        {
            m_fWeight = m_fTimer / m_fTweenIn;
        }
        else
        {
            ChangeState(STATE_FULL);
            m_fWeight = 1.0f;
        }
        break;
    case STATE_FULL:
        // The fade-out follows the time left, not the timer, so the weight reaches zero as the
        // controller finishes: 0.25 seconds left of a 0.5 second tween gives 0.5.
        if (fUntilFinished < m_fTweenOut && m_fTweenOut > 0.0f)
        {
            ChangeState(STATE_TWEENING_OUT);
            m_fWeight = fUntilFinished / m_fTweenOut;
        }
        else
        {
            m_fWeight = 1.0f;
        }
        break;
    case STATE_TWEENING_OUT:
        if (fUntilFinished > 0.0f)
        {
            // This state can also be requested from outside with no tween-out time; the weight
            // then holds until the controller finishes.
            if (m_fTweenOut > 0.0f)
                m_fWeight = fUntilFinished / m_fTweenOut;
        }
        else
        {
            ChangeState(STATE_OUT);
            m_fWeight = 0.0f;
        }
        break;
    }
}

// Overwrites the fade-in request made by the copy's constructor, so the copy carries on from the
// same point, including any pending request.
void Orvan_AnimationBlend_Tween::CopyLiveValuesTo(Orvan_AnimationBlend_Tween& rxCopy) const
{
    rxCopy.m_fWeight = m_fWeight;
    rxCopy.m_fTimer = m_fTimer;
    rxCopy.m_uState = m_uState;
}

Orvan_AnimationBlend* Orvan_AnimationBlend_Tween::Duplicate() const
{
    Orvan_AnimationBlend_Tween* pxCopy = new (std::nothrow) Orvan_AnimationBlend_Tween(m_fTweenIn, m_fTweenOut, m_bFollow != 0);
    if (pxCopy != nullptr)
        CopyLiveValuesTo(*pxCopy);
    return pxCopy;
}

// Overridden so that the copy keeps this class's BeginNewState.
Orvan_AnimationBlend* Orvan_AnimationBlend_AnimatedTween::Duplicate() const
{
    Orvan_AnimationBlend_AnimatedTween* pxCopy =
        new (std::nothrow) Orvan_AnimationBlend_AnimatedTween(m_fTweenIn, m_fTweenOut, m_bFollow != 0);
    if (pxCopy != nullptr)
        CopyLiveValuesTo(*pxCopy);
    return pxCopy;
}

void Orvan_AnimationBlend_TweenOut::Update(float fFrameTime, Orvan_AnimationController&)
{
    if (m_pxNextController == nullptr || !m_pxNextController->IsFinished())
        return;
    // A negative start weight means the fade has not begun. The weight is captured once, so the
    // fade starts from wherever it stood.
    if (m_fStartWeight < 0.0f)
        m_fStartWeight = m_fWeight;
    m_fTimer += fFrameTime;
    if (m_fTimer < m_fDuration)
    {
        // From a start weight of 0.8 over 2 seconds, 0.5 seconds in gives 0.8 * 0.75 = 0.6. A
        // duration of zero takes the other branch and is not divided by.
        m_fWeight = m_fStartWeight * (1.0f - m_fTimer / m_fDuration);
    }
    else
    {
        // Sent again at each further update for as long as the controller stays here and finished.
        m_pxNextController->HandleMessage(Orvan_AnimationController::MESSAGE_END_IF_ENDABLE, nullptr);
        m_fWeight = 0.0f;
    }
}

Orvan_AnimationBlend* Orvan_AnimationBlend_TweenOut::Duplicate() const
{
    Orvan_AnimationBlend_TweenOut* pxCopy = new (std::nothrow) Orvan_AnimationBlend_TweenOut(m_fDuration);
    if (pxCopy != nullptr)
    {
        pxCopy->m_fWeight = m_fWeight;
        pxCopy->m_fTimer = m_fTimer;
        // Carried over with the timer so that a copy made during the fade continues on the same
        // slope.
        pxCopy->m_fStartWeight = m_fStartWeight;
        pxCopy->m_bFollow = m_bFollow;
    }
    return pxCopy;
}
