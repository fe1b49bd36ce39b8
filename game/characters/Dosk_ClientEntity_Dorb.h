#pragma once
// The client half of Dorb, who can turn into a rolling ball and into a
// helium balloon and a gummi form. His server half decides the shape; this
// half follows the shape of every update, changes its body for it, reads
// the ball's inputs, rolls, boosts and slams the ball, deals the ball's
// contact damage and plays its sounds. In the normal shape it is the common
// playable character.
#include "engine/core/Orvan_Vector.h"
#include "engine/entity/Orvan_Hashed_List.h"
#include "game/actors/Dosk_ClientEntity_Player.h"
#include "game/characters/Dosk_Dorb_Costume.h"
#include "game/characters/Dosk_ServerEntity_Dorb.h"

struct Orvan_Message;
class Orvan_Animation;
class Orvan_AnimationController_Animation;
class Orvan_AnimTable;
class Orvan_Sound_Event;
class Orvan_Cutscene_Track;
class Dosk_Dorb_Dorbball;

class Dosk_ClientEntity_Dorb : public Dosk_ClientEntity_Player
{
public:
    // m_uDorbFlags.
    static constexpr u32 FLAG_BALL_INPUT = 0x80000000u;
    static constexpr u32 FLAG_HELIUM_INPUT = 0x40000000u;
    static constexpr u32 FLAG_GUMMI_INPUT = 0x20000000u;
    static constexpr u32 FLAG_CHARGE_INPUT = 0x10000000u;
    static constexpr u32 FLAG_SLAMMING = 0x08000000u;
    static constexpr u32 FLAG_GUMMI_SHOT_INPUT = 0x04000000u;
    static constexpr u32 FLAG_GUMMI_BLAST_INPUT = 0x02000000u;
    static constexpr u32 FLAG_GUMMI_BLAST_REQUEST = 0x01000000u;
    static constexpr u32 FLAG_GUMMI_SUPPORTED = 0x00800000u;
    static constexpr u32 FLAG_CHANGE_DEFERRED = 0x00400000u;
    static constexpr u32 FLAG_GUMMI_HIT_REACTION = 0x00200000u;
    static constexpr u32 FLAG_IMPACT_SOUND_ARMED = 0x00100000u;
    static constexpr u32 FLAG_BOOSTING = 0x00080000u;
    static constexpr u32 FLAG_HELIUM_BUMPED = 0x00040000u;
    static constexpr u32 FLAG_LEAVING = 0x00010000u;
    // Sounds.
    static constexpr u32 SOUND_ROLL_LOOP = 0xE9FEB7C7u;
    static constexpr u32 SOUND_LANDING = 0xC552BEAAu;
    static constexpr u32 SOUND_IMPACT = 0x563CF79Fu;
    static constexpr u32 SOUND_BALL_ON = 0x97D3C0BFu;
    static constexpr u32 SOUND_BALL_OFF = 0xA9493AEEu;
    static constexpr u32 SOUND_METER_GAIN = 0xACA30062u;
    static constexpr u32 SOUND_JUMP = 0xC55220EDu;
    static constexpr u32 SOUND_BOOST = 0xC54F1C51u;
    static constexpr u32 SOUND_SLAM_LANDING = 0x026FB846u;
    static constexpr u32 SPEED_ROWS = 4;
    static constexpr u32 HIT_SLOTS = 8;
    static constexpr float GROUNDED_AIR_TIME = 0.1f;
    static constexpr float BOOST_SPEED = 35.0f;
    static constexpr float BOOST_BLEND = 0.2f;
    static constexpr float SLAM_SQUASH_FADE = 0.12f;
    // The boost effect at the ball's bone and its attachment id.
    static constexpr u32 BOOST_ATTACHMENT_PFX = 0x8C80ABE5u;
    static constexpr int BOOST_ATTACHMENT_ID = 50072;
    static constexpr u32 SLAM_PFX = 0xA6AC43D8u;
    static constexpr u32 SOUND_HELIUM_BUMP = 0x609899AAu;
    static constexpr u32 GUMMI_BLAST_PFX = 0xFC832184u;
    static constexpr u32 GUMMI_MUZZLE_PFX = 0x8A1D5CF1u;
    static constexpr u32 GUMMI_PROJECTILE = 14;
    // The bowling game's effects: in front of the camera while boosting, and
    // the fire on the ball, a trail or, while boosting, a blaze.
    static const u32 BOOST_PFX_TEMPLATE;
    static const u32 FIRETRAIL_PFX_TEMPLATE;
    static const u32 FIREBOOST_PFX_TEMPLATE;
    // The alternate bodies' animation tables: a row per move, column 0 the
    // body's animation and columns 1 to 3 the attachments'.
    static constexpr u32 HELIUM_ANIM_TABLE = 0xCC89959Eu;
    static constexpr u32 GUMMI_ANIM_TABLE = 0xBC3FB34Fu;
    static constexpr u32 ALT_BODY_PARTS = 4;
    static constexpr u32 ALT_BODY_ATTACHMENTS = 3;
    static constexpr u32 NO_ANIM = 0xDB3;
    static constexpr u32 HELIUM_ROW_EXIT = 11;
    static constexpr u32 HELIUM_ROW_IDLE = 12;
    static constexpr u32 GUMMI_ROW_EXIT = 28;
    static constexpr u32 GUMMI_ROW_IDLE = 31;
    // The gummi's cannon: attachment 0, hung bone-relative at this marker.
    static constexpr u32 GUMMI_CANNON_MARKER = 0x8652F484u;
    static constexpr int GUMMI_CANNON_ID = 50032;
    static constexpr u32 HELIUM_DASH_PFX = 0x40788996u;
    static constexpr int HELIUM_DASH_ID = 50073;

    static void AddConsoleCommands();
    // Made from the server half's first update.
    static Dosk_ClientEntity_Dorb* Create(const Orvan_Message* pxMessage);

    Dosk_ClientEntity_Dorb();
    ~Dosk_ClientEntity_Dorb() override;

    bool HandleMessage(const Orvan_Message* pxMessage) override;
    void InitialiseFromUpdateMsg(const Orvan_Message* pxMessage) override;
    void TeleportTo(const Orvan_Vector_3& xPosition, const Orvan_Matrix_3x3& xOrientation) override;
    void SetBBType(u32 eType) override;
    float GetHeight() const override { return 1.5f; }
    bool CanCurrentlyUseMoves() const override
    {
        return Dosk_ClientEntity_Player::CanCurrentlyUseMoves() && m_eBallState == DOSK_DORB_NORMAL;
    }
    void OnVisibilityChanged() override;
    float GetShadowPFXScale() const override;
    void UpdateMotionAnims() override;
    void UpdateAnimFlagEvents() override;
    void UpdatePosing() override;
    Orvan_Vector_3 GetFeetPos() const override;
    f32 GetHeightForCamera() const override;
    u32 GetTargettingDamageTypes() const override;
    bool TargetOnCamera() const override { return m_eBallState == DOSK_DORB_GUMMI; }
    void UseExternalControlObject(bool bUse) override;
    bool CanSwitch() const override;
    void UpdateRenderingPosition() override;
    bool IsRadialAttackAvailable() const override;
    void UpdateRadialAttack() override;
    void UpdateCommandData() override;
    void UpdateJumpRequest(const Dosk_Player_ControlData* pxData) override;
    void MakeCommandMessageForServer() override;
    unsigned int GetImmunityPFX() const override { return 0x236F73FCu; }
    // The shape's dynamics instead of the walk.
    void UpdateDynamics() override;
    void Render() override;
    Orvan_Animation* GetAnimationForPFXAttachments() override;
    // Above the ball or the balloon; the player's place otherwise.
    bool GetThoughtBubbleSourceScreenPosition(Orvan_Vector_2& rxPosition, float& rfDistance) override;

    // Plays a row of the alternate body's table on the body (the result)
    // and its three attachments; null without the body, the table or a
    // loaded animation for any part (the parts started keep playing).
    Orvan_AnimationController_Animation* PlayHeliumAnim(u32 uRow, u32 uFlags, float fBlendTime, bool bRestart,
                                                        u32* puOutIDs, u32 uGroupHash);
    Orvan_Animation* GetAltBody() const { return m_pxAltBodyAnim; }
    DOSK_DORB_STATE GetLoadedAltBody() const { return m_eLoadedAltBody; }
    Orvan_Animation* GetAltBodyAttachment(u32 i) const
    {
        return i < ALT_BODY_ATTACHMENTS ? m_apxAltBodyAttachments[i] : nullptr;
    }
    Orvan_Animation* GetCostumeAttachment(u32 i) const
    {
        return i < ALT_BODY_ATTACHMENTS ? m_apxCostumeAttachments[i] : nullptr;
    }
    u32 GetAltBodyAnimID() const { return m_uAltBodyAnimID; }
    // The ball's soft skin, built on the first ball and kept.
    Dosk_Dorb_Dorbball* GetDorbball() const { return m_pxDorbball; }
    float GetGummiAimPitch() const { return m_fGummiAimPitch; }
    float GetGummiAimYaw() const { return m_fGummiAimYaw; }
    u32 GetBoostPFX() const { return m_uBoostPFX; }
    u32 GetFireTrailPFX() const { return m_uFireTrailPFX; }
    u32 GetFireBoostPFX() const { return m_uFireBoostPFX; }
    // The costume, from the skin of the character's model.
    Dosk_Dorb_Costume::Kind GetCostume() const;

    // The shape of the server's updates; with bForce at once, without
    // meter checks or the exit animations.
    void ChangeBallState(DOSK_DORB_STATE eState, bool bForce);
    DOSK_DORB_STATE GetBallState() const { return m_eBallState; }
    u32 GetDorbFlags() const { return m_uDorbFlags; }
    // A meter that grows in a special shape plays the gain sound.
    void SetCalories(float fCalories);
    void SetGummi(float fCalories);
    void SetHelium(float fHelium) { m_fHelium = fHelium; }
    float GetCalories() const { return m_fCalories; }
    float GetHelium() const { return m_fHelium; }
    float GetGummiCalories() const { return m_fGummiCalories; }
    int GetDorbballToggleControl() const { return m_iDorbballToggleControl; }
    int GetDorbballSpeedControl() const { return m_iDorbballSpeedControl; }
    int GetDorbballCalorieControl() const { return m_iDorbballCalorieControl; }
    void SetDorbballToggleControl(int i) { m_iDorbballToggleControl = i; }
    // A row outside the table keeps the old one.
    void SetDorbballSpeedControl(int i)
    {
        if (i >= 0 && static_cast<u32>(i) < SPEED_ROWS)
            m_iDorbballSpeedControl = i;
    }
    void SetDorbballCalorieControl(int i) { m_iDorbballCalorieControl = i; }
    // The ball is in the air long enough to slam.
    bool CanDoInAirSlam() const { return Dosk_Dorb_Shape::IsBall(m_eBallState) && m_fAirTime >= GROUNDED_AIR_TIME; }

    // The ball's frame: steering, jump, impulses, speed cap, drawn spin, sounds.
    void UpdateDorbballDynamics();
    void ClampDorbballVelocity();
    void UpdateDorbballCharge();
    void UpdateDorbballSlam();
    void UpdateDorbballRotation();
    void UpdateDorbballSounds();
    // The boost's and the slam's contact damage within the radius.
    void DealDorbballDamage(float fRadius);
    // Bowling (game type 8): the ball pulled along the level's track, the
    // stick only changing how fast its guide point advances; without a
    // track the ordinary ball dynamics with the bowling tuning.
    void UpdateDorbBowlingDynamics();
    // The track is searched for once, found or not.
    void InitialiseDorbBowling();
    // The track "track" of the actor "Camera 0" of the cutscene "track";
    // looked up on each use, null when any of them is missing.
    static const Orvan_Cutscene_Track* FindBowlingTrack();
    bool HasBowlingTrack() const { return m_bBowlingTrackFound; }
    bool IsBowlingInitialised() const { return m_bBowlingInitialised; }
    float GetTrackTime() const { return m_fTrackTime; }
    void SetTrackTime(float fTime) { m_fTrackTime = fTime; }
    // The balloon: puffs, drift, dashes, updrafts, the lean and the bump sound.
    void UpdateHeliumballDynamics();
    // The gummi: driven like a tank, its shot and its blast.
    void UpdateGummiDynamics();

    // An angle brought into [-pi, pi).
    static float WrapAngle(float x);
    // The ball's top speed of the current speed rule.
    float GetRowSpeed() const;
    float GetAirTime() const { return m_fAirTime; }
    float GetBoostTimer() const { return m_fBoostTimer; }
    float GetBoostHeading() const { return m_fBoostHeading; }
    float GetBoostAfterglow() const { return m_fBoostAfterglow; }
    float GetSlamImpact() const { return m_fSlamImpact; }
    float GetRollSoundVolume() const { return m_fRollSoundVolume; }
    const Orvan_Vector_3& GetPendingImpulse() const { return m_xPendingImpulse; }
    u32 GetHitGuid(u32 uSlot) const { return uSlot < HIT_SLOTS ? m_auHitGuids[uSlot] : NO_GUID; }
    void ClearHitTable();
    // The alternate body's row the shape's frame chose last.
    u32 GetAltBodyRow() const { return m_uAltBodyRow; }
    float GetGummiSpeed() const { return m_fGummiSpeed; }
    // The reaction row the last gummi hit chose; 0 before any.
    u32 GetLastGummiHitRow() const { return m_uLastGummiHitRow; }

    // Tuning, registered as console variables.
    static float s_afSpeedSettings[SPEED_ROWS];
    static bool s_bUseTilt;
    static float s_fChargeDamageRadius;
    static float s_fSlamDamageRadius;
    static float s_fSlamVelocity;
    static float s_fGummiSpeed;
    static float s_fGummiAcceleration;
    static float s_fGummiBraking;
    static float s_fGummiTurnRate;
    static float s_fGummiMaxShotElevation;
    static float s_fGummiMaxShotAngle;
    static float s_fGummiShotCost;
    static float s_fGummiBlastCost;
    static float s_fBowlingSpeedMultiplier;
    static float s_fBowlingGravity;
    static float s_fBowlingMaxAcceleration;
    static bool s_bBowlingNewDynamics;
    static float s_fTrackScaleCharge;
    static float s_fTrackScaleForward;
    static float s_fTrackScaleBackward;

    static Orvan_Hashed_List<Dosk_ClientEntity_Dorb> s_xList;

private:
    // Leaving and entering shapes on a change.
    void LeaveShape(DOSK_DORB_STATE eOld);
    void EnterShape(DOSK_DORB_STATE eOld, DOSK_DORB_STATE eNew);
    // The physics orientation turned upright on its yaw.
    void UprightBody();
    void SetBodyHeading(float fHeading);
    void SendMeterSpend(float fAmount) const;
    void PlaySoundAt(u32 uHash, const Orvan_Vector_3& xPosition) const;
    // The gummi hit: the reaction row by the side the blow comes from.
    void HandleGummiHit(const Orvan_Message* pxMessage);
    void StopRollSound();
    // The alternate body of the kind (helium or gummi), built, re-skinned
    // from the other kind or reused as it is, with its controller groups.
    void BuildAltBody(DOSK_DORB_STATE eKind);
    void LinkAltBodyAttachments(DOSK_DORB_STATE eKind);
    void DeleteAltBody();
    // The child controllers of the movement group of the body and each attachment.
    void StopAltBodyAnimations();
    void ApplyAltBodyTexture(u32 uTexture);
    // The table of the loaded alternate body, looked up on each use.
    const Orvan_AnimTable* GetAltBodyTable() const;
    // The animation of column 0 of the row; NO_ANIM without one.
    u32 GetAltBodyIdleHash(DOSK_DORB_STATE eKind) const;
    // True while the one-shot named by m_uAltBodyAnimID runs on.
    bool IsAltBodyOneShotRunning() const;
    // Plays the frame's row, a loop or a one-shot that holds the body
    // until it ends (restarted, its id kept).
    Orvan_AnimationController_Animation* PlayAltBodyRow(u32 uRow, u32 uFlags, bool bOneShot);
    void UpdateGummiCannonAim();
    // An effect hung on the model's root bone under the id; null when the
    // model is missing or refuses it.
    static class Orvan_AnimationAttachment* AttachRootEffect(Orvan_Animation* pxModel, u32 uEffect, int iID);
    // The bowling game's effects over the boost.
    void UpdateBowlingBoostEffects();
    void StartBowlingBoostEffects();
    // The camera's boost effect 80 in front of the game camera, facing it.
    void PlaceBoostPFX() const;
    // The ball's skin made in the costume, or made ready again.
    void PrepareDorbball();

    u32 m_uDorbFlags = 0;
    f32 m_fBoostAfterglow = 0.0f;
    DOSK_DORB_STATE m_eBallState = DOSK_DORB_NORMAL;
    u32 m_auHitGuids[HIT_SLOTS];
    f32 m_afHitTimes[HIT_SLOTS];
    Orvan_Message* m_pxDeferredMoveMsg = nullptr;
    int m_iRollSoundHandle = -1;
    f32 m_fRollSoundUpdateTimer = 0.0f;
    f32 m_fRollSoundVolume = 0.0f;
    f32 m_fLastImpulseSq = 0.0f;
    f32 m_fSlamImpact = 0.0f;
    f32 m_fCalories = 0.0f;
    f32 m_fHelium = 0.0f;
    f32 m_fGummiCalories = 0.0f;
    int m_iDorbballToggleControl = 1;
    int m_iDorbballSpeedControl = 2;
    int m_iDorbballCalorieControl = 1;
    Orvan_Vector_3 m_xLastPosition{0.0f, 0.0f, 0.0f};
    Orvan_Vector_3 m_xPendingImpulse{0.0f, 0.0f, 0.0f};
    f32 m_fBoostHeading = 0.0f;
    f32 m_fBoostTimer = -BOOST_BLEND;
    f32 m_fSlamTimer = -SLAM_SQUASH_FADE;
    f32 m_fSoundAirTime = 0.0f;
    f32 m_fAirTime = 0.0f;
    u32 m_uLastGummiHitRow = 0;
    u32 m_uAltBodyRow = 0;
    f32 m_fGummiSpeed = 0.0f;
    f32 m_fGummiAimPitch = 0.0f;
    f32 m_fGummiAimYaw = 0.0f;
    DOSK_DORB_STATE m_eLoadedAltBody = DOSK_DORB_NORMAL;
    Orvan_Animation* m_pxAltBodyAnim = nullptr;
    Orvan_Animation* m_apxAltBodyAttachments[ALT_BODY_ATTACHMENTS] = {nullptr, nullptr, nullptr};
    Orvan_Animation* m_apxCostumeAttachments[ALT_BODY_ATTACHMENTS] = {nullptr, nullptr, nullptr};
    u32 m_uAltBodyAnimID = 0;
    Dosk_Dorb_Dorbball* m_pxDorbball = nullptr;
    u32 m_uBoostPFX = 0;
    u32 m_uFireTrailPFX = 0;
    u32 m_uFireBoostPFX = 0;
    f32 m_fHeliumBumpTimer = 0.0f;
    f32 m_fTrackTime = 0.0f;
    bool m_bBowlingTrackFound = false;
    bool m_bBowlingInitialised = false;
    static const Orvan_Sound_Event* s_pxDorbballRollSoundLoop;
};
