#pragma once
// Pimm's flying moves in the caped hero form: the glide (the cape spread
// while falling with the glide button held, slowed, steered, lifted by
// updrafts; two strengths by the glide upgrade) and the wings of the
// winged-flight game (constant speed along a fixed heading, steered up,
// down, left and right, with a timed boost and the flak hit's reaction).
// Also what Pimm's moves share.
#include "game/actors/Dosk_Moves.h"

class Dosk_ClientEntity_Pimm;
class Orvan_Sound_Event;

namespace Dosk_Pimm_MoveSupport
{
// Bit 26 of the upgrades: the hero form's abilities.
constexpr u32 UPGRADE_HERO_ABILITIES = 0x04000000u;
// Bit 25 of the upgrades: the grapple.
constexpr u32 UPGRADE_GRAPPLE = 0x02000000u;
bool HasUpgrade(u32 uBit);
// The move's owner when it is Pimm's client half.
Dosk_ClientEntity_Pimm* GetPimm(const Dosk_Move& rxMove);
// The fraction of the move's animation played, times the scale and kept
// within 0 to 1; false without the controller.
bool GetGrabFraction(const Dosk_Move& rxMove, u32 uAnimControllerHash, float fScale, float& rfFraction);
// A grab's pose: from the start pose to the target while the first part of
// the animation plays (the fraction's scale); the start pose without an
// owner; without the controller the start position and the orientation
// left as it is.
void GetGrabPosition(const Dosk_Move& rxMove, u32 uAnimControllerHash, float fScale, const Orvan_Vector_3& xStart,
                     const Orvan_Vector_3& xTarget, Orvan_Vector_3& rxOut);
void GetGrabOrient(const Dosk_Move& rxMove, u32 uAnimControllerHash, float fScale, const Orvan_Quat& xStart,
                   const Orvan_Quat& xTarget, Orvan_Matrix_3x3& rxOut);
// A sound event played once at the place.
void PlaySoundOnce(u32 uHash, const Orvan_Vector_3& xPosition);
} // namespace Dosk_Pimm_MoveSupport

class Dosk_Pimm_Move_Glide : public Dosk_Move
{
public:
    static constexpr u32 HASH = 0xBE6F402Fu;
    static constexpr u32 SOUND_LOOP = 0x88591F96u;
    static constexpr u32 SOUND_START = 0xBA9D845Fu;
    static constexpr u32 SOUND_RISING = 0x1D6DF24Bu;
    static constexpr float PLAYER_GRAVITY_SCALE = 3.0f;
    // The two strengths: lift factor, top speed, turn rate and animations.
    struct Level
    {
        float fLift, fMaxSpeed, fTurnRate;
        u32 uStartAnim, uStraightAnim, uTurnAnim, uRiseAnim, uReleaseAnim;
    };
    static const Level& GetLevel();
    static u32 GetClassHash() { return HASH; }

    explicit Dosk_Pimm_Move_Glide(Dosk_Movement_System* pxSystem);
    ~Dosk_Pimm_Move_Glide() override;

    bool ShouldStart(const Dosk_Msg_Move_Start* pxMsg) override;
    bool Start(const Dosk_Msg_Move_Start* pxMsg) override;
    Dosk_Move* Update() override;
    void Abort() override;
    void Finish() override;
    void GetVelocity(Orvan_Vector_3& rxOut) const override;
    void GetOrient(Orvan_Matrix_3x3& rxOut) const override;
    bool HasFinished() const override;
    bool CanBeAborted() const override { return true; }
    virtual void CheckForGrabComplete();
    virtual void PlayReleaseAnim();

    float GetForwardSpeed() const { return m_fForwardSpeed; }
    float GetHeading() const { return m_fHeading; }
    bool IsStartAnimPlaying() const { return m_bStartAnimPlaying; }

    static const Orvan_Sound_Event* s_pxVigiloGlideSoundLoop;
    // Turn rates (radians a second) of the two strengths; the camera's pitch bias.
    static float dbg_fTurningSpeed1;
    static float dbg_fTurningSpeed2;
    static float dbg_fPimmCapeCameraPitchBias;

private:
    // The release animation, the sound, gravity and the camera back.
    void EndGlide();

    i32 m_iLoopSound = -1;
    f32 m_fForwardSpeed = 0.0f;
    f32 m_fLastVerticalSpeed = 0.0f;
    f32 m_fHeading = 0.0f;
    bool m_bStartAnimPlaying = false;
};

class Dosk_Pimm_Move_Wings : public Dosk_Move
{
public:
    static constexpr u32 HASH = 0xBF4F6E52u;
    static constexpr u32 SOUND_LOOP = 0x88591F96u;
    static constexpr u32 SOUND_BOOST = 0x0271490Bu;
    static constexpr float CRUISE_SPEED = 15.0f;
    static constexpr float BOOST_SPEED = 40.0f;
    static constexpr float BOOST_TIME = 1.0f;
    static constexpr float BOOST_COOLDOWN = 5.0f;
    static constexpr float BOOST_EFFECT_TIME = 2.5f;
    static const u32 uBOOST_PFX_TEMPLATE;

    explicit Dosk_Pimm_Move_Wings(Dosk_Movement_System* pxSystem);
    ~Dosk_Pimm_Move_Wings() override;

    bool ShouldStart(const Dosk_Msg_Move_Start*) override { return true; }
    bool Start(const Dosk_Msg_Move_Start* pxMsg) override;
    Dosk_Move* Update() override;
    void GetVelocity(Orvan_Vector_3& rxOut) const override;
    void GetOrient(Orvan_Matrix_3x3& rxOut) const override;
    bool HasFinished() const override { return false; }
    // Nothing ends the flight in its game; should anything, gravity and
    // the camera lock come back.
    void Abort() override;
    void Finish() override;

    float GetSpeed() const { return m_fSpeed; }
    float GetPitch() const { return m_fPitch; }
    float GetYawOffset() const { return m_fYawOffset; }
    float GetBoostTime() const { return m_fBoostTimer; }
    float GetBoostCooldown() const { return m_fBoostCooldown; }

    static const Orvan_Sound_Event* s_pxVigiloGlideSoundLoop;
    static const Orvan_Sound_Event* s_pxPimmWingsBoostSound;
    // The boost cooldown, copied every frame for the HUD.
    static float s_fStaticSpeedBoost;

private:
    void EndFlight();
    void GetBoostEffectPose(Orvan_Vector_3& rxPosition, Orvan_Matrix_3x3& rxOrientation) const;

    i32 m_iLoopSound = -1;
    i32 m_iBoostSound = -1;
    f32 m_fSpeed = 0.0f;
    f32 m_fHeading = 0.0f;
    f32 m_fPitch = 0.0f;
    f32 m_fYawOffset = 0.0f;
    f32 m_fBoostTimer = 0.0f;
    f32 m_fBoostCooldown = 0.0f;
    u32 m_uBoostEffect = 0;
    f32 m_fBoostEffectTimer = 0.0f;
};
