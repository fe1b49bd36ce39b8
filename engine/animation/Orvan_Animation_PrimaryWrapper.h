#pragma once
// The interface through which entities start animations on a model: it
// turns the game's animation flags into controller flags and a blend,
// creates the leaf under the model's root group, starts it, remembers the
// primary one and answers questions about it. Id 0 in the queries and
// settings means the primary controller.
#include "engine/core/Orvan_Types.h"

class Orvan_Animation;
class Orvan_AnimationBlend;
class Orvan_AnimationController_Animation;

class Orvan_Animation_PrimaryWrapper
{
public:
    // Animation flags.
    static constexpr int ANIM_LOOP = 0x1;
    static constexpr int ANIM_TWEEN = 0x2;
    static constexpr int ANIM_BACKWARDS = 0x4;
    static constexpr int ANIM_DESTROY_WHEN_FINISHED = 0x8;
    static constexpr int ANIM_TWEEN_FOLLOW = 0x10;
    static constexpr int ANIM_TWEEN_OUT = 0x20;
    static constexpr int ANIM_ROOT_FULL = 0x40;
    static constexpr int ANIM_ANIMATED_TWEEN = 0x80;
    static constexpr int ANIM_ANIMATED_TWEEN_FOLLOW = 0x100;
    static constexpr int ANIM_ROOT_MOTION = 0x200;
    static constexpr int ANIM_MIRROR = 0x400;
    static constexpr int ANIM_ROOT_POSITION_FULL = 0x800;
    static constexpr int ANIM_ROOT_ORIENTATION_FULL = 0x1000;
    // Order keys: primaries over everything below them, one-shots last.
    static constexpr u32 PRIMARY_ORDER_KEY = 0x8000;
    static constexpr u32 ONE_SHOT_ORDER_KEY = 0;

    explicit Orvan_Animation_PrimaryWrapper(Orvan_Animation* pxModel = nullptr) : m_pxModel(pxModel) {}

    void SetModel(Orvan_Animation* pxModel) { m_pxModel = pxModel; }
    Orvan_Animation* GetModel() const { return m_pxModel; }

    static u32 ConvertAnimFlagsToControllerFlags(int iFlags);
    // The blend to the controller already playing: chosen by the first of
    // 0x2, 0x10, 0x20, 0x80 and 0x100 that is set, else an immediate switch.
    static Orvan_AnimationBlend* ConvertAnimFlagsToBlend(int iFlags, float fTweenTime);

    // Primary starts: the primary id afterwards (unchanged when refused).
    u32 StartAnim2(unsigned int uAnimHash, int iFlags, float fTweenTime, float fDelay);
    u32 PlayAnimToPos(unsigned int uAnimHash, float fFrom, float fTo, int iFlags, float fTweenTime);
    // One-shots: the new controller's id, or -1 when refused.
    int AddOneShotAnim2(unsigned int uAnimHash, float fWeight, int iFlags, float fDelay);
    int PlayOneShotAnimToPos(unsigned int uAnimHash, float fWeight, float fFrom, float fTo, int iFlags);
    void RemoveOneShotAnim(int iID);

    bool GetLooped(int iID) const;
    float GetTimer(int iID) const;
    float GetEndTime(int iID) const;
    void SetEndTime(float fEnd, int iID);
    void SetTimeDelay(float fDelay, int iID);
    void SetAnimDurationBySpeed(float fSpeed, int iID);
    void SetTweenDuration(float, int) {}
    u32 GetPrimaryAnimHashID() const;
    u32 GetFlagsForAllAnimsLastFrame() const;
    u32 GetPrimaryID() const { return m_uPrimaryID; }

    // The next controller id any wrapper hands out.
    static u32 s_uUniqueAnimationHash;

    Orvan_Animation* m_pxModel;
    u32 m_uPrimaryID = 0;

private:
    Orvan_AnimationController_Animation* Find(int iID) const;
    // Files a leaf under the next id with the blend; the blend is deleted
    // when the model refuses the leaf.
    Orvan_AnimationController_Animation* Create(unsigned int uAnimHash, u32 uControllerFlags, u32 uOrderKey,
                                                Orvan_AnimationBlend* pxBlend);
};
