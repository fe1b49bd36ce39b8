#pragma once
// Blends sit between neighbouring children of a group's chain: the weight
// says how strongly the next controller is mixed over everything before it.
// The plain blend has a fixed weight; the tween ramps it up over a tween-in
// time, holds it and ramps it down as its controller nears its end; the
// animated tween lets its controller play during the ramp up; the tween-out
// holds its weight until its controller has finished, then fades it out.
// A blend owns its next controller.
#include "engine/core/Orvan_Types.h"

class Orvan_AnimationController;

class Orvan_AnimationBlend
{
public:
    explicit Orvan_AnimationBlend(float fWeight) : m_fWeight(fWeight) {}
    // Deletes the next controller (and so the rest of the chain).
    virtual ~Orvan_AnimationBlend();
    Orvan_AnimationBlend(const Orvan_AnimationBlend&) = delete;
    Orvan_AnimationBlend& operator=(const Orvan_AnimationBlend&) = delete;

    // Once a frame, from the group's timer update, with the previous controller.
    virtual void Update(float fFrameTime, Orvan_AnimationController& rxPrevious);
    virtual bool IsTween() const { return false; }
    // A blend of the same kind with the live values; both links null. Null
    // when memory is short.
    virtual Orvan_AnimationBlend* Duplicate() const;

    void SetWeight(float fWeight) { m_fWeight = fWeight; }
    float GetWeight() const { return m_fWeight; }
    Orvan_AnimationController* GetNextController() const { return m_pxNextController; }
    Orvan_AnimationController* GetPreviousController() const { return m_pxPreviousController; }
    bool IsFollowing() const { return m_bFollow != 0; }

    Orvan_AnimationController* m_pxNextController = nullptr;     // owned
    Orvan_AnimationController* m_pxPreviousController = nullptr;
    f32 m_fWeight;
    u8 m_bFollow = 0;

protected:
    // Keeps the next controller on the previous controller's timer.
    void SendFollow(float fFrameTime, const Orvan_AnimationController& rxPrevious) const;
};

class Orvan_AnimationBlend_Tween : public Orvan_AnimationBlend
{
public:
    enum State : u32
    {
        STATE_OUT = 0,
        STATE_TWEENING_IN = 1,
        STATE_FULL = 2,
        STATE_TWEENING_OUT = 3,
    };
    static constexpr u32 CHANGE_REQUESTED = 0x8000;

    Orvan_AnimationBlend_Tween(float fTweenIn, bool bFollow);
    Orvan_AnimationBlend_Tween(float fTweenIn, float fTweenOut, bool bFollow);

    void Update(float fFrameTime, Orvan_AnimationController& rxPrevious) override;
    bool IsTween() const override { return true; }
    Orvan_AnimationBlend* Duplicate() const override;
    // Requests a state; carried out at the start of the next update.
    virtual int ChangeState(State eState);
    // Sends the messages of entering the state; 0 for an unknown state,
    // which leaves the request pending.
    virtual int BeginNewState(State eState, Orvan_AnimationController& rxPrevious);

    State GetState() const { return static_cast<State>(m_uState >> 24); }
    bool IsChangeRequested() const { return (m_uState & CHANGE_REQUESTED) != 0; }

    u32 m_uState = 0;
    f32 m_fTimer = 0.0f;
    f32 m_fTweenIn;
    f32 m_fTweenOut;

protected:
    // The copy's live values come from this blend.
    void CopyLiveValuesTo(Orvan_AnimationBlend_Tween& rxCopy) const;
};

class Orvan_AnimationBlend_AnimatedTween : public Orvan_AnimationBlend_Tween
{
public:
    Orvan_AnimationBlend_AnimatedTween(float fTweenIn, bool bFollow) : Orvan_AnimationBlend_Tween(fTweenIn, bFollow) {}
    Orvan_AnimationBlend_AnimatedTween(float fTweenIn, float fTweenOut, bool bFollow)
        : Orvan_AnimationBlend_Tween(fTweenIn, fTweenOut, bFollow)
    {
    }

    Orvan_AnimationBlend* Duplicate() const override;
    int BeginNewState(State eState, Orvan_AnimationController& rxPrevious) override;
};

class Orvan_AnimationBlend_TweenOut : public Orvan_AnimationBlend
{
public:
    explicit Orvan_AnimationBlend_TweenOut(float fDuration) : Orvan_AnimationBlend(1.0f), m_fDuration(fDuration) {}

    void Update(float fFrameTime, Orvan_AnimationController& rxPrevious) override;
    Orvan_AnimationBlend* Duplicate() const override;

    f32 m_fTimer = 0.0f;
    f32 m_fDuration;
    f32 m_fStartWeight = -1.0f;
};
