#pragma once
// The client half of every playable character: the actor's client half
// plus the binding to the local player whose control data it reads, its
// metrics (tuning values, some bound to per-player console variables), its
// power and the command message it sends its server half every frame.
// Each character supplies how it reads its controls (UpdateCommandData).
// It owns the player's game camera and gives it what the camera follows.
#include "engine/entity/Orvan_Hashed_List.h"
#include "game/actors/Dosk_ClientEntity_Actor.h"

class Dosk_GameCamera;
class Dosk_Player_HUD;
struct Dosk_Player_ControlData;
struct Dosk_Message_Actor_ClientUpdate;

class Dosk_ClientEntity_Player : public Dosk_ClientEntity_Actor
{
public:
    static constexpr u32 NUM_METRICS = 42;
    static constexpr u16 MSG_COMMAND = 0x8051;
    static constexpr u32 FIRST_LOCAL_PLAYER = 1000;
    // Metrics with a meaning of their own.
    enum : u32
    {
        METRIC_JUMP_HEIGHT = 0,
        METRIC_LONG_JUMP_LENGTH = 1,
        METRIC_JUMP_LENGTH = 3,
        METRIC_LONG_JUMP_SPEED = 4,
        METRIC_AIR_JUMP_HEIGHT = 5,
        METRIC_AIR_JUMP_LENGTH = 6,
        METRIC_MAX_FALL_SPEED = 10,
        METRIC_SMALL_FALL_TIME = 11,
        METRIC_FALL_SPEED = 13,
        METRIC_AIR_TURN_RATE = 14,
        METRIC_SMALL_FALL_FACTOR = 15,
        METRIC_SMALL_FALL_FADE = 16,
        METRIC_GROUND_TURN_RATE = 17,
        METRIC_FIRST_MAX_HEALTH = 18,
        METRIC_NORMAL_ATTACK = 22,
        METRIC_POWER_ATTACK = 26,
        METRIC_UNBLOCKABLE_ATTACK = 30,
        METRIC_RADIAL_ATTACK = 34,
        METRIC_RADIAL_POWER = 37,
        METRIC_JUMP_ATTACK = 38,
    };
    // m_uRequestFlags.
    static constexpr u32 REQUEST_FIRST_UPDATE_APPLIED = 0x80000000u;
    static constexpr u32 REQUEST_FLY_MODE_RAN = 0x20000000u;
    static constexpr u32 REQUEST_AIRBORNE_OVERRIDE = 0x10000000u;
    static constexpr u32 REQUEST_MELEE_TARGET_HELD = 0x08000000u;
    static constexpr u32 REQUEST_LOCK_CAMERA_BEHIND = 0x04000000u;
    static constexpr u32 REQUEST_DANCE_MODE = 0x02000000u;
    static constexpr u32 REQUEST_OVERRIDE_WAITS = 0x01000000u;
    static constexpr u32 REQUEST_PUNCH_1 = 0x00800000u;
    static constexpr u32 REQUEST_PUNCH_2 = 0x00400000u;
    static constexpr u32 REQUEST_PUNCH_3 = 0x00200000u;
    static constexpr u32 REQUEST_RADIAL_ATTACK = 0x00080000u;
    static constexpr u32 REQUEST_RADIAL_CHARGING = 0x00040000u;
    static constexpr u32 REQUEST_BERSERK = 0x00020000u;
    static constexpr u32 REQUEST_THOUGHT_BUBBLE_WANTED = 0x00010000u;
    static constexpr u32 REQUEST_THOUGHT_BUBBLE_ENABLED = 0x00008000u;
    static constexpr u32 REQUEST_UPDATED = 0x00004000u;
    static constexpr u32 REQUEST_IMMUNITY_PFX = 0x00002000u;
    static constexpr u32 REQUEST_CHARGING_PFX = 0x00001000u;
    static constexpr u32 REQUEST_DIALOGUE_TAKEN_OVER = 0x00000800u;

    // Messages the player answers beyond the actor's.
    static constexpr u16 MSG_TELEPORT = 0x88;
    static constexpr u16 MSG_THOUGHT_BUBBLE = 0x8005;
    static constexpr u16 MSG_DANCE_MODE = 0x8028;
    static constexpr u16 MSG_CONTROL_CHANGE = 0x8042;
    static constexpr u16 MSG_IMPULSE = 0x8050;
    static constexpr u16 MSG_CAMERA_DETACH = 0x805B;
    static constexpr u16 MSG_COLLECTIBLE = 0x805C;
    static constexpr u32 WIBB_CHARACTER_TYPE = 6;
    static constexpr u32 WIBB_ENTITY_GUID = 2004;
    static constexpr float TARGET_RANGE = 30.0f;
    static constexpr float TARGET_KEEP_EXTRA = 5.0f;
    static constexpr float TARGET_SWITCH_TIME = 0.75f;
    static constexpr u32 CYCLE_ENTRIES = 10;
    // Sounds and effects.
    static constexpr u32 SOUND_CONTROL_LOST = 0xF371CCD7;
    static constexpr u32 SOUND_NO_SWITCH = 0x1C5F02E3;
    static constexpr u32 SOUND_CHARGE = 0x9BD50081;
    static constexpr u32 SOUND_CHARGED = 0xF4D4019A;
    static constexpr u32 CHARGING_PFX = 0xDDEBAA66;
    static constexpr int IMMUNITY_PFX_ID = 0xC394;
    static constexpr int CHARGING_PFX_ID = 0xC39B;
    static constexpr float CHARGE_SOUND_TIME = 0.2f;
    static constexpr float CHARGED_SOUND_TIME = 0.7f;
    static constexpr u32 ANIM_WALK = 11;
    static constexpr u32 ANIM_RUN = 12;
    static constexpr u32 ANIM_STRAFE_FORWARD = 53;
    static constexpr u32 USE_HINT_PICTURE = 3;
    static constexpr u32 REQUEST_HARD_LOCK_CAMERA_BEHIND = 0x00100000u;

    // Takes the pending client GUID; the metrics from the defaults; makes
    // the game camera.
    Dosk_ClientEntity_Player();
    ~Dosk_ClientEntity_Player() override;

    // The global debug console variables.
    static void AddConsoleCommands();

    bool HandleMessage(const Orvan_Message* pxMessage) override;
    // The frame of a controlled character, in its fixed order (the actor's
    // own update does not run).
    void Update() override;
    void InitialiseFromUpdateMsg(const Orvan_Message* pxMessage) override;
    void TeleportTo(const Orvan_Vector_3& xPosition, const Orvan_Matrix_3x3& xOrientation) override;
    void OnVisibilityChanged() override;
    // The thought bubble is placed after the character, then the actor draws.
    void Render() override;
    void UpdateMotionAnims() override;
    unsigned int GetSecondaryDialogueGuid() const override;
    bool IsJumpPermitted() const override { return m_fJumpPreventionTime <= 0.0f; }
    bool IsRequestingAttractor() const override { return false; }
    bool CanCurrentlyUseMoves() const override { return !s_bFlyPlayer && !s_bFlyPlayerWithoutCollisions && !s_bFlyCamera; }
    unsigned int GetFidgetHashID() const override { return m_uIdleFidgetAnimHash; }
    void ClearFidgetHash() override { m_uIdleFidgetAnimHash = 0; }
    bool PreventPosing() const override { return m_uIdleFidgetAnimHash != 0 || Dosk_ClientEntity_Actor::PreventPosing(); }
    // A move that stops the player's motion: no speed, the heading kept.
    void StopPlayerMotion() override
    {
        m_fMovementSpeed = 0.0f;
        m_fMovementHeading = m_fYOrientation;
    }

    // Each character reads its controls here.
    virtual void UpdateCommandData() = 0;
    virtual void MakeCommandMessageForServer();
    // The renderable's pose from the running move or the body.
    virtual void UpdateRenderingPosition();
    // The body of a character: always an actor body with the player's settings.
    virtual void UseExternalControlObject(bool bUnused);
    // Types 1 to 3; with bKeepMomentum the old body's motion is applied again.
    void SetPhysicsObjectType(int iType, bool bKeepMomentum);
    void SetPhysicsObjectAxisConstraint(int iConstraint);
    // The common reading of the control data (tilts instead of the stick with bUseTilt).
    void UpdatePlayerCommandData(bool bUseTilt);
    void UpdateTargetGuid(bool bLockHeld);
    virtual void UpdateDynamics();
    void GetInputMovement(Orvan_Vector_3* pxWorld, Orvan_Vector_2* pxInput, float* pfSpeed) const;
    virtual float GetTargetRange() const { return TARGET_RANGE; }
    virtual u32 GetTargettingDamageTypes() const { return 1; }
    virtual bool TargetOnCamera() const { return false; }
    virtual unsigned int GetImmunityPFX() const { return 0; }
    // The character's radial-attack effect; the characters supply it.
    virtual void FireRadialPFX() {}
    // The radial attack's start and end: a character raises and puts away
    // its prop (Trune's horn) here.
    virtual void OnRadialAttackStart() {}
    virtual void OnRadialAttackFinish() {}
    // Control handed over: the camera, a talking buddy's dialogue, targets,
    // and a start knocked down without health.
    virtual void SyncToBuddy();
    virtual void UpdateRadialAttack();
    bool CanCharge() const;
    virtual bool IsRadialAttackAvailable() const;
    void SetInZUDMode(bool bOn);
    void UpdateZUDCommandData();
    bool DoesBoxIntersectWithBuddy(const Orvan_Vector_3& xOffset, bool bRelative, float fGrow, float fGrowY) const;
    void PreventJump() { m_fJumpPreventionTime = 0.5f; }
    void PreventLedgeGrab() { m_fLedgeGrabPreventionTime = 0.2f; }
    bool IsLedgeGrabPermitted() const { return m_fLedgeGrabPreventionTime <= 0.0f; }
    // The immunity and charging effects, attached or removed as they apply.
    void UpdateImmunityPFX();
    void UpdateChargingPFX();
    // The common move graph of the playable characters: the moves built so
    // far, with every successor list (moves not built are skipped).
    void SetupDefaultMoves();
    // The camera's heading alone, and its whole orientation; identity
    // without a camera.
    void GetFlatCameraOri(Orvan_Matrix_3x3& rxOut) const;
    void GetFinalCameraOri(Orvan_Matrix_3x3& rxOut) const;
    // The camera's default orientation, cut to at once with bCut.
    void SetDefaultCameraOrient(float fPitch, float fYaw, bool bCut);
    // False without a camera.
    bool GetCameraOrientation(Orvan_Matrix_3x3& rxOut) const;
    // The camera's place; the current engine camera's without one.
    Orvan_Vector_3 GetCameraPosition() const;
    virtual void UpdateThoughtBubble();
    // Where the bubble rises from on screen: above the model's box where the
    // current camera sees it; false when it is not in view.
    virtual bool GetThoughtBubbleSourceScreenPosition(Orvan_Vector_2& rxPosition, float& rfDistance);
    // The hands' place on a ledge; false for characters without their own.
    virtual bool GetLedgeHandOffset(Orvan_Vector_3& rxOffset, bool bFirst) const;
    // The world point's place on the screen (in pixels) when it lies in the
    // current camera's view: in front of it and within its side and top and
    // bottom bounds.
    bool ProjectThoughtBubbleSource(Orvan_Vector_3 xPoint, Orvan_Vector_2& rxPosition, float& rfDistance) const;
    virtual bool IsPlayerPunch1Requested() const { return (m_uRequestFlags & REQUEST_PUNCH_1) != 0; }
    virtual bool IsPlayerPunch2Requested() const { return (m_uRequestFlags & REQUEST_PUNCH_2) != 0; }
    virtual bool IsPlayerPunch3Requested() const { return (m_uRequestFlags & REQUEST_PUNCH_3) != 0; }
    virtual bool IsPlayerRadialAttackRequested() const { return (m_uRequestFlags & REQUEST_RADIAL_ATTACK) != 0; }
    virtual bool IsRadialChargingRequested() const { return (m_uRequestFlags & REQUEST_RADIAL_CHARGING) != 0; }
    virtual bool IsBerserkRequested() const { return (m_uRequestFlags & REQUEST_BERSERK) != 0; }
    // A target is locked, a melee target is held while meleeing, or a move
    // that is not velocity-based runs.
    virtual bool IsStrafing() const;
    // The running move is a melee move.
    bool IsMeleeing() const;
    // The jump request bits of the actor from the frame's jump button.
    virtual void UpdateJumpRequest(const Dosk_Player_ControlData* pxData);
    // Turns the angle toward the target by at most the rate (radians a
    // second) times the frame's time; true while still turning.
    bool ClampRotationSpeed(float& rfAngle, float fTarget, float fRatePerSecond, float* pfDifference) const;
    void SetAirbourneControlOverride(const Orvan_Vector_2& xDirection, bool bWaitForRelease);
    bool GetAirbourneControlOverride(Orvan_Vector_2* pxOut) const;
    void SetMovementHeading(float fHeading) { m_fMovementHeading = fHeading; }
    void SetMovementSpeed(float fSpeed) { m_fMovementSpeed = fSpeed; }
    // The per-player console variables of the melee metrics.
    virtual void AddActivePlayerCommands(unsigned int uPlayerGuid);
    virtual void RemoveActivePlayerCommands();
    // Not during a cutscene or fly camera, a move other than Melee_Idle,
    // with fewer than two live players or while anyone dances.
    virtual bool CanSwitch() const;

    // Under human control.
    bool IsActive() const { return m_uOwnerGuid != NO_GUID; }
    u32 GetOwnerGuid() const { return m_uOwnerGuid; }
    void SetOwnerGuid(u32 uGuid) { m_uOwnerGuid = uGuid; }
    // The controlling local player's control data; null for a buddy.
    const Dosk_Player_ControlData* GetControlData() const;
    float* GetMetrics() { return m_afMetrics; }
    const float* GetMetrics() const { return m_afMetrics; }
    float GetYOrientation() const { return m_fYOrientation; }
    void SetYOrientation(float fHeading) { m_fYOrientation = fHeading; }
    float GetPower() const { return m_fPower; }
    void SetPower(float fPower) { m_fPower = fPower; }
    u32 GetRequestedUseGuid() const { return m_uRequestedUseGuid; }
    void SetRequestedUseGuid(u32 uGuid) { m_uRequestedUseGuid = uGuid; }
    u32 GetRequestFlags() const { return m_uRequestFlags; }
    void SetRequestFlags(u32 uMask, bool bOn) { m_uRequestFlags = bOn ? (m_uRequestFlags | uMask) : (m_uRequestFlags & ~uMask); }
    u32 GetCommandsPlayerGuid() const { return m_uCommandsPlayerGuid; }
    float GetMovementSpeed() const { return m_fMovementSpeed; }
    float GetMovementHeading() const { return m_fMovementHeading; }
    u32 m_uJumpCount = 0;
    // The jump state and the steering the airborne moves read.
    Orvan_Vector_3 m_xJumpStartPosition{0.0f, 0.0f, 0.0f};
    Orvan_Vector_2 m_xAirControl{0.0f, 0.0f};
    f32 m_fAirControlHeading = 0.0f;
    Orvan_Vector_2 m_xRawStick{0.0f, 0.0f};
    Orvan_Vector_2 m_xAirbourneControlOverride{0.0f, 0.0f};
    u32 m_uLockedGuid = NO_GUID;
    u32 m_uMeleeTargetGuid = NO_GUID;
    u32 m_uTargetGuid = NO_GUID;
    u32 m_uPreviousLockedGuid = NO_GUID;
    f32 m_fTargetYaw = 0.0f;
    f32 m_fTargetPitch = 0.0f;
    f32 m_fMeleeTargetYaw = 0.0f;
    f32 m_fTargetSwitchTime = 0.0f;
    f32 m_fRadialChargeTime = 0.0f;
    Orvan_Vector_2 m_xInputDirection{0.0f, 0.0f};
    Orvan_Vector_3 m_xWorldInputDirection{0.0f, 0.0f, 0.0f};
    i32 m_iThoughtBubbleImage = 0;
    f32 m_fControlLookHorizontal = 0.0f;
    f32 m_fControlLookVertical = 0.0f;
    f32 m_fCameraPitchBias = 0.0f;
    bool m_bRefreshCameraIndex = true;

    // What the game camera follows: the current place and orientation (y
    // points down, the heading turns from +z towards +x).
    const Orvan_Vector_3& GetPlayerPosition() const { return GetCurrentPosition(); }
    const Orvan_Vector_3& GetLookAtPosition() const { return GetCurrentPosition(); }
    const Orvan_Matrix_3x3& GetPlayerOrientation() const { return GetCurrentOrientation(); }
    virtual Orvan_Vector_3 GetFeetPos() const { return GetCurrentPosition(); }
    // The velocity in units a second.
    Orvan_Vector_3 GetVelocity() const
    {
        Orvan_Vector_3 x;
        GetCurrentVelocity(x);
        return x;
    }
    // Places the character with the orientation of its heading and gives it
    // the velocity (the body's, when it has one, is left alone).
    void SetPose(const Orvan_Vector_3& xPosition, f32 fYOrientation, const Orvan_Vector_3& xVelocity);
    // This frame's look input, each about -1 to 1: right and up positive.
    f32 GetControlLookHorizontal() const { return m_fControlLookHorizontal; }
    f32 GetControlLookVertical() const { return m_fControlLookVertical; }
    void SetControlLook(f32 fHorizontal, f32 fVertical)
    {
        m_fControlLookHorizontal = fHorizontal;
        m_fControlLookVertical = fVertical;
    }
    u32 GetLockedGuid() const { return m_uLockedGuid; }
    // The current target (999 for none), locked or not.
    u32 GetTargetGuid() const { return m_uTargetGuid; }
    void SetTargetGuid(u32 uGuid) { m_uTargetGuid = uGuid; }
    void SetLockedGuid(u32 uGuid) { m_uLockedGuid = uGuid; }
    bool GetHardLockCameraBehind() const { return (m_uRequestFlags & REQUEST_HARD_LOCK_CAMERA_BEHIND) != 0; }
    bool GetLockCameraBehind() const { return (m_uRequestFlags & REQUEST_LOCK_CAMERA_BEHIND) != 0; }
    void SetLockCameraBehind(bool bLock) { SetRequestFlags(REQUEST_LOCK_CAMERA_BEHIND, bLock); }
    // A pitch the camera is pulled toward; 0 for none.
    f32 GetCameraPitchBias() const { return m_fCameraPitchBias; }
    void SetCameraPitchBias(f32 fBias) { m_fCameraPitchBias = fBias; }
    // The height of the character above its feet, as the camera sees it.
    virtual f32 GetHeightForCamera() const { return m_fHeightForCamera; }
    // The running move's name hash and flag word (bit 31: gravity off); 0
    // when no move runs.
    u32 GetCurrentMoveHash() const;
    u32 GetCurrentMoveFlags() const;
    // A character without a body counts as standing.
    bool IsInContactWithFloor() const;
    // The body the camera's sweeps pass through; -1 for none.
    int GetPhysicsHandle() const;

    Dosk_GameCamera* GetGameCamera() const { return m_pxGameCamera; }
    // The character's HUD; null for a character without one.
    Dosk_Player_HUD* GetHUD() const { return m_pxHUD; }
    // A character's constructor takes its HUD from the HUD system (once its
    // class is set); the player's destructor gives it back.
    void RegisterHUD();
    // Once a frame from the game core's render pass: the camera index when
    // asked for, the debug fly camera in step with its switch, the camera.
    virtual void UpdateCamera();
    void RefreshCameraIndex() { m_bRefreshCameraIndex = true; }
    // While detached the camera behaves as if no volume held the player.
    void DetachCamera(bool bDetach);
    bool IsFullscreenChatCamActive() const;
    // Any live client player's full-screen chat camera is on.
    static bool GetChatCamHasCameraControl();
    // Not while a cutscene has the camera or a HUD interrupt screen shows.
    static bool CanShowThoughtBubble();
    // Shakes every client player's camera.
    static void StartShakeForAllPlayers(float fAmplitude, float fFrequency, float fDuration, unsigned int uSourceGUID,
                                        float fRange);
    static void StartShakeForAllPlayers(float fAmplitude, float fFrequency, float fDuration,
                                        const Orvan_Vector_3& xPosition, float fRange);
    // A player is in the dance mode.
    static bool IsAnyPlayerInZUDMode() { return s_uCurrentZUDPlayer != NO_GUID; }
    // The spiral's next direction in (x, z): +x, -z, -x, +z and round again.
    static void AdjustTeleportDeltas(float& rfDX, float& rfDZ);

    static Orvan_Hashed_List<Dosk_ClientEntity_Player> s_xList;
    static const float s_xDefaultPlayerMetrics[NUM_METRICS];
    static u32 s_uCurrentZUDPlayer;
    static i32 s_iStoredAllegiance;
    static float s_fFlySpeed;
    static bool dbg_bUseSphereStack;
    static bool s_bShowPlayerStats, s_bShowAnims, s_bShowAttachments, s_bFlyPlayer, s_bFlyPlayerWithoutCollisions,
        s_bTeleportFriendlies, s_bFlyCamera, s_bInvisibleToAI, s_bRenderFeetPos;

protected:
    u32 m_uCommandsPlayerGuid = NO_GUID;
    u32 m_uOwnerGuid = NO_GUID;
    f32 m_fYOrientation = 0.0f;
    f32 m_fMovementSpeed = 0.0f;
    f32 m_fMovementHeading = 0.0f;
    u32 m_uRequestFlags = REQUEST_THOUGHT_BUBBLE_ENABLED;
    f32 m_afMetrics[NUM_METRICS];
    f32 m_fPower = 0.0f;
    u32 m_uRequestedUseGuid = NO_GUID;
    f32 m_fJumpPreventionTime = 0.0f;
    f32 m_fLedgeGrabPreventionTime = 0.0f;
    class Dosk_ThoughtBubble* m_pxThoughtBubble = nullptr;
    i32 m_iChargeSound = -1;
    i32 m_iChargedSound = -1;

protected:
    // An impulse message read for the body (its momentum zeroed and the
    // impulse scaled by the inverse mass when its flags ask, at most 100
    // long); false without an actor or dynamic body or for a bad impulse.
    bool ReadImpulse(const Orvan_Message* pxMessage, Orvan_Vector_3& rxImpulse);
    // The actor part of a client update: the body placed by the first only.
    void ApplyClientUpdate(const Dosk_Message_Actor_ClientUpdate& rxActor, float fTime, u32 eOldAllegiance);
    // The character's own sounds on its jump, in-air jump and three flinch
    // moves, by their events' hashes.
    void SetMoveSounds(u32 uJump, u32 uInAirJump, u32 uFlinch);

private:
    void HandleControlChange(u32 uOwner);
    void HandleImpulse(const Orvan_Message* pxMessage);
    void UpdateInvisibleToAI();
    // "Player.TeleportFriendliesToMe": the active buddies, then the mob, set
    // down around the player on a square spiral; switches itself off.
    void TeleportFriendlies();
    // With "Player.ShowStats": a console line for each change of move, of
    // health or power, of target, and for each half unit the player moved.
    void ShowStats();
    u32 m_uShownMove = 0;
    u32 m_uShownTarget = NO_GUID;
    Orvan_Vector_3 m_xShownPosition{1e30f, 1e30f, 1e30f};
    f32 m_fShownHealth = -1.0f;
    f32 m_fShownPower = -1.0f;
    // The movement heading turned toward a yaw at metric 17; true while turning.
    bool TurnMovementHeading(float fTarget);
    // The motion column while no whole-body move runs.
    u32 ChooseMotionColumn() const;

protected:
    f32 m_fHeightForCamera = 1.7f;
    Dosk_GameCamera* m_pxGameCamera = nullptr;
    Dosk_Player_HUD* m_pxHUD = nullptr;
};
