#pragma once
// The client half of every character: players, buddies, NPCs and bosses
// derive from it. It owns the character's movement system, plays animations
// by column of the actor's animation table, keeps the client copies of the
// server half's state that its updates (0x5B) carry, answers the
// character's client messages and gives the renderable's pose from the
// running move.
#include "ai/core/gamescene/Rulk_Gamescene_AnimTemplate.h"
#include "engine/entity/Orvan_Hashed_List.h"
#include "game/objects/Dosk_ClientEntity_PhysicalObject.h"

class Dosk_Movement_System;
class Orvan_AnimTable;
class Orvan_Animation;
class Orvan_AnimationController_Animation;
class Orvan_Physics_Object;
class Rulk_Gamescene_AnimTemplate_Entry;
class Rulk_Gamescene_FidgetAnimTemplate;

class Dosk_ClientEntity_Actor : public Dosk_ClientEntity_PhysicalObject
{
public:
    static constexpr u16 CLASSIFICATION = 0x8001;
    static constexpr u32 NO_ANIM = 3507;
    static constexpr u32 NO_GUID = 999;
    // The name hash of "Movement": the group main animations go into.
    static constexpr u32 MOVEMENT_GROUP = 0xF9D200AF;
    static constexpr u32 MOVEMENT_GROUP_FLAGS = 0x10001;
    static constexpr u32 MOVEMENT_GROUP_ORDER = 256;

    // Messages.
    static constexpr u16 MSG_ACTIVATE = 3;
    static constexpr u16 MSG_DEACTIVATE = 4;
    static constexpr u16 MSG_PLAY_ANIM = 8;
    static constexpr u16 MSG_ANIM_SEQUENCE = 0x3D;
    static constexpr u16 MSG_CLIENT_UPDATE = 0x5B;
    static constexpr u16 MSG_DIALOGUE_EVENT = 0x8023;
    static constexpr u16 MSG_TO_IDLE = 0x805A;
    static constexpr u16 MSG_DAZED = 0x805F;
    static constexpr u32 AI_NOISE_BYTES = 28;
    static constexpr u32 NO_SOURCE = 999;

    // Animation flags that play sounds on the ground's material.
    static constexpr u32 FLAG_EVENT_FOOTSTEP = 0x1;
    static constexpr u32 FLAG_EVENT_OTHER_FOOTSTEP = 0x2;
    static constexpr u32 FLAG_EVENT_LANDING = 0x4;
    static constexpr u32 FLAG_EVENT_NEAR_CAMERA = 0x10;

    // m_uActorFlags.
    static constexpr u32 FLAG_DOWNED = 0x80000000u;
    static constexpr u32 FLAG_HIT_REACTION = 0x40000000u;
    static constexpr u32 FLAG_JUMP_REQUESTED = 0x20000000u;
    static constexpr u32 FLAG_SECOND_JUMP_REQUESTED = 0x10000000u;
    static constexpr u32 FLAG_PUNCH_REQUESTED = 0x08000000u;
    static constexpr u32 FLAG_SWITCH_REQUESTED = 0x04000000u;
    static constexpr u32 FLAG_SERVER_REQUEST_31 = 0x02000000u;
    static constexpr u32 FLAG_CAN_DIE = 0x00400000u;
    static constexpr u32 FLAG_SERVER_REQUEST_29 = 0x00200000u;
    static constexpr u32 FLAG_IN_MOB = 0x00100000u;
    static constexpr u32 FLAG_ACTUAL_HASH = 0x00040000u;
    static constexpr u32 FLAG_ON_MODEL_ANIM_READY = 0x00020000u;
    static constexpr u32 FLAG_EYES_CLOSED = 0x00010000u;
    static constexpr u32 FLAG_EYELIDS = 0x00008000u;
    static constexpr u32 FLAG_MOBABLE = 0x00004000u;
    static constexpr u32 FLAG_CUT_NEXT_MAIN = 0x00002000u;
    static constexpr u32 FLAG_TARGETABLE = 0x00001000u;
    static constexpr u32 FLAG_ANNOUNCER = 0x00000800u;
    static constexpr u32 FLAG_DIALOGUE_NAME_SEEN = 0x00000400u;
    static constexpr u32 FLAG_FADE_AFTER_DEATH = 0x00000100u;

    // Play flags PlayAnim adds or reads.
    static constexpr u32 PLAY_FLAG_LOOP = 0x10000;
    static constexpr u32 PLAY_FLAG_20000 = 0x20000;
    static constexpr u32 PLAY_FLAG_40000 = 0x40000;
    static constexpr u32 PLAY_FLAGS_MATCHED = 0x60000;
    static constexpr u32 PLAY_FLAG_BLENDED = 0x8;
    static constexpr u32 PLAY_FLAGS_CREATE = 0x5;

    // Table ids the actor plays itself.
    static constexpr u32 ANIM_IDLE = 0;
    static constexpr u32 ANIM_TALK = 65;
    static constexpr u32 ON_MODEL_ANIM_COLUMN = 127;

    // Moves the actor asks about.
    static constexpr u32 MOVE_HEAVY_FLINCH = 0xDF352B2F;
    static constexpr u32 MOVE_KNOCKDOWN_LAND = 0xC58789F9;
    static constexpr u32 MOVE_KNOCKDOWN_DAZED = 0xEAF926AE;
    static constexpr u32 MOVE_DEATH_VOLUME = 0x540F6026;

    // Blueprint group and parameters.
    static constexpr u32 BLUEPRINT_GROUP = 0x3471FB4B;
    static constexpr u32 PARAM_ANIM_TABLE = 0xA3C980FF;
    static constexpr u32 PARAM_ACCESSORY_SKIN = 0x4AFA21CB;
    static constexpr u32 PARAM_ACCESSORY_ALPHA = 0x83D322C9;
    static constexpr u32 PARAM_HALO_SKIN = 0xA8A2DAE1;
    static constexpr u32 PARAM_HALO_ALPHA = 0xF016335F;
    static constexpr u32 PARAM_FADE_AFTER_DEATH = 0xEC607F8C;
    static constexpr u32 PARAM_LEFT_EYELID = 0x8B07F20E;
    static constexpr u32 PARAM_RIGHT_EYELID = 0x49699CA3;
    static constexpr u32 PARAM_TEXTURE = 0x7825B531;
    static constexpr u32 ACCESSORY_BONE = 0x81EF4F12;
    static constexpr u32 HALO_BONE = 0x0030C03C;
    static constexpr int ATTACH_ACCESSORY = 50051;
    static constexpr int ATTACH_HALO = 50052;
    static constexpr int ATTACH_LEFT_EYELID = 50000;
    static constexpr int ATTACH_RIGHT_EYELID = 50001;
    static constexpr u32 HALO_EFFECT = 0xC3BF40F1;
    static constexpr u32 HALO_EFFECT_FLAGS = 15;
    static constexpr u32 HALO_EFFECT_BONE = 9;

    // Takes the pending client GUID.
    Dosk_ClientEntity_Actor();
    ~Dosk_ClientEntity_Actor() override;

    // Dorb 1, Pimm 2, Yela 3, Trune 4 and Wibb 6 are playable characters.
    static bool IsPlayerCharacter(u32 uCharacterType)
    {
        return (uCharacterType >= 1 && uCharacterType <= 4) || uCharacterType == 6;
    }
    // The blob-shadow console variables.
    static void AddConsoleCommands();
    // Makes a plain actor from its first update.
    static Orvan_Entity_Client* Create(const Orvan_Message* pxMessage);

    bool HandleMessage(const Orvan_Message* pxMessage) override;
    bool LOSTest(const Orvan_LOS_InputData* pxInput, Orvan_LOS_OutputData* pxOutput) override;
    bool GetIsTargetable() const override { return (m_uActorFlags & FLAG_TARGETABLE) != 0; }
    void SetTargetable(bool bTargetable) override;

    virtual void InitialiseFromUpdateMsg(const Orvan_Message* pxMessage);
    // The shadow and the gamescene sequence; the model waits for the renderer.
    void Render() override;
    void OnVisibilityChanged() override;
    void TeleportTo(const Orvan_Vector_3& xPosition, const Orvan_Matrix_3x3& xOrientation) override;
    void Update() override;
    const Orvan_Vector_3& GetCurrentPosition() const override;
    const Orvan_Matrix_3x3& GetCurrentOrientation() const override;
    void GetCurrentVelocity(Orvan_Vector_3& rxVelocity) const override;
    virtual bool IsJumpPermitted() const { return true; }
    virtual bool IsPunchRequested() const { return (m_uActorFlags & FLAG_PUNCH_REQUESTED) != 0; }
    virtual void RequestPunch(bool bPunch);
    virtual bool IsRequestingAttractor() const { return false; }
    // Plays a table column (or a name hash with bActualHash); the controller
    // started or kept, or null.
    virtual Orvan_AnimationController_Animation* PlayAnim(unsigned int uAnim, unsigned int uFlags, float fBlendIn,
                                                         bool bActualHash, unsigned int uPriority, bool bRestart,
                                                         bool bMain, float fBlendOut, bool bAnimatedTween,
                                                         float fStartTime, float fEndTime, float fDuration,
                                                         bool bForceNew);
    virtual unsigned int GetDefaultAnim() const { return 0; }
    // Yela's head, hair and eyelashes, for the playable and the buddy Yela.
    void InitYelaOnModelAnim();
    void UpdateYelaOnModelAnim();
    // An animation table entry's flag byte turned into play flags.
    static u32 WithTableFlags(u32 uFlags, u8 ucTableFlags);
    // Starts an animation on one of the actor's models as the body's are
    // started: blends, priority, window and group, and the restart rules
    // against that model's current controller (id uCurrentID); only the
    // body (bBody) takes the cut the previous main animation asked for.
    Orvan_AnimationController_Animation* StartAnimation(Orvan_Animation* pxModel, u32 uHash, u32 uFlags,
                                                        float fBlendIn, unsigned int uPriority, bool bRestart,
                                                        bool bMain, float fBlendOut, bool bAnimatedTween,
                                                        float fStartTime, float fEndTime, float fDuration,
                                                        bool bForceNew, u32 uCurrentID, bool bBody);
    virtual bool IsUsingActualHashID() const { return (m_uActorFlags & FLAG_ACTUAL_HASH) != 0; }
    virtual unsigned int GetCurrentAnimTablePage() const { return m_uAnimTablePage; }
    virtual unsigned int GetMovementAnimationGroup() const { return MOVEMENT_GROUP; }
    virtual void SetBBType(u32 eType);
    virtual float GetHeight() const { return 1.0f; }
    virtual bool CanCurrentlyUseMoves() const { return true; }
    virtual unsigned int GetFidgetHashID() const { return 0; }
    virtual void ClearFidgetHash() {}
    virtual bool IsBuddy(bool bOnlyBuddyClass) const;
    virtual unsigned int GetSecondaryDialogueGuid() const;
    virtual void UpdateMotionAnims() {}
    virtual void UpdateDialogue();
    virtual Orvan_Animation* AllocateAnim(unsigned int uSkinHash) const;
    // Footsteps, landings, the AI's noise, the camera's shake.
    virtual void UpdateAnimFlagEvents();
    // The brain's animation requests, or idle with fidgets.
    virtual void UpdateCodeAnimFlagEvents();
    virtual void UpdateShadowPFX();
    // 0 or more replaces the skin box's part of the shadow's scale.
    virtual float GetShadowPFXScale() const { return -1.0f; }
    virtual void UpdatePosing();
    // While a whole-body move animation plays the pose returns to neutral.
    virtual bool PreventPosing() const;
    virtual Orvan_Vector_3 GetPosingAimLimitsHigh() const { return s_xPoseAimLimitsHigh; }
    virtual Orvan_Vector_3 GetPosingAimLimitsLow() const { return s_xPoseAimLimitsLow; }
    virtual Orvan_Vector_3 GetPosingHeadLimitsHigh() const { return s_xPoseHeadLimitsHigh; }
    virtual Orvan_Vector_3 GetPosingHeadLimitsLow() const { return s_xPoseHeadLimitsLow; }
    virtual bool GetAimEuler(Orvan_Euler_3& rxAim) const { return false; }
    virtual bool GetHeadEuler(Orvan_Euler_3& rxHead) const { return false; }
    // The face animation and its view copy, once per model (flag 0x20000).
    virtual void InitOnModelAnim();
    // Aims the face at each camera while the actor is drawn.
    virtual void UpdateOnModelAnim();
    // The character's own sound on its three flinch moves, by its event's hash.
    void SetFlinchSounds(u32 uFlinch);
    // The event flags the body's animations passed during the last frame;
    // 0 without an animation.
    virtual u32 GetAnimFlagsLastFrame() const;
    // A player character sets its movement speed to 0 and its movement
    // heading to its heading; other actors have nothing to stop.
    virtual void StopPlayerMotion() {}

    // A buddy's movement system and moves: punches on the AI's requests,
    // the hit reactions, death volumes, flights, the NPC jump and ladders.
    void SetupBuddyMoves();

    // The table entry of a column on the current page: 3507 and the default
    // flags when the table, the page or the column is missing.
    void LookUpAnim(unsigned int uAnim, u32& ruHash, u8& rucFlags) const;
    Orvan_Animation* GetAnimation() const { return m_xShapeInstance.GetAnimation(); }
    Dosk_Movement_System* GetMovementSystem() const { return m_pxMovementSystem; }
    Orvan_AnimTable* GetAnimTable() const { return m_pxAnimTable; }
    Orvan_AnimationController_Animation* GetCurrentAnimationController() const;
    bool GetAverageAnimSpeed(unsigned int uAnim, float& rfSpeed, bool bActualHash) const;

    void SetSkin(unsigned int uSkinHash);
    void SetAnimTable(unsigned int uTableHash);
    void InitialiseFromBlueprint(unsigned int uBlueprintHash);
    void SetCollisionObject(int iIndex);
    void RemoveAllAnimations();
    void ResetAnimations(bool bUpdateMotionAnims);
    void ResetIdleFidgetVars();

    void SetCurrentDialogueNameIndex(int iIndex);
    // The talking animation, kept while the character's line plays.
    void StartTalking();
    void EndTalking();
    void SyncToPlayer();
    void SendDazedMessage(bool bDowned, bool bResetAccumulator) const;
    // The model's transparency (1.0 opaque).
    void SetAlpha(float fAlpha);
    float GetAlpha() const { return m_fAlpha; }
    // The halo of a character knocked out or taken by a death volume.
    void PlayHaloPFX() const;
    // Pimm's slingshot shot: its sound, by the ammunition type, in the frame
    // whose slingshot animation raised the release flag.
    void PlaySlingshotFireSound(const Orvan_Animation* pxSlingshot, u32 uControllerHash, u32 uAmmoType) const;
    bool IsInHeavyFlinchOrDazedMove() const;
    // Unlinks every effect attachment of the model and its child models.
    static void UnlinkAllPFX(Orvan_Animation* pxAnimation);

    // Gamescene animation sequences (the client's copy of the server's record).
    void HandleGamesceneAnimSequenceData(const Rulk_Gamescene_AnimSequenceData& rxData);
    // A record from message 0x3D; a stop waits while an entry marked to
    // finish plays.
    void ReceiveGamesceneAnimSequence(const Rulk_Gamescene_AnimSequenceData& rxData);
    void UpdateGamesceneAnimSequence();
    void RenderGamesceneAnimSequence();
    bool PlayingGamesceneAnimSequence() const;
    const Rulk_Gamescene_AnimSequenceData& GetPendingAnimSequence() const { return m_xPendingAnimSequence; }

    // The y of the ground under the shadow, or the model's ground probe.
    float GetShadowYPosition(float* pfHeightAbove, float fArg) const;
    // The shadow's scale for a ground that far below the probe.
    float GetBlobShadowScale(float fHitDistance) const;
    void SendFootstepNoise(float fRadius) const;
    float GetShadowScale() const { return m_fShadowScale; }
    // Within reach of a camera and in the current camera's view.
    static bool IsShadowProbeVisible(const Orvan_Vector_3& xProbe);

    u32 GetActorFlags() const { return m_uActorFlags; }
    void SetActorFlags(u32 uMask, bool bSet) { m_uActorFlags = bSet ? (m_uActorFlags | uMask) : (m_uActorFlags & ~uMask); }
    u32 GetAllegiance() const { return m_eAllegiance; }
    u32 GetCharacterType() const { return m_eCharacterType; }
    u32 GetBBType() const { return m_eBBType; }
    u32 GetBlueprintHash() const { return m_uBlueprintHash; }
    u32 GetUseTargetGuid() const { return m_uUseTargetGuid; }
    float GetDamageAccumulator() const { return m_fDamageAccumulator; }
    float GetInitialHealth() const { return m_fInitialHealth; }
    u32 GetCodeAnimFlags() const { return m_uCodeAnimFlags; }
    int GetDialogueNameIndex() const { return m_iDialogueNameIndex; }
    u32 GetOnModelAnimHash() const { return m_uOnModelAnimHash; }
    u32 GetDialogueAnimControllerHash() const { return m_uDialogueAnimControllerHash; }
    const Rulk_Gamescene_AnimSequenceData& GetCurrentAnimSequence() const { return m_xCurrentAnimSequence; }

    static Orvan_Hashed_List<Dosk_ClientEntity_Actor> s_xList;
    static float s_fMinFidgetTime;
    static float s_fMaxBlobShadowScale;
    static float s_fMinBlobShadowScale;
    static float s_fMaxBlobShadowDistance;
    static float s_fMinBlobShadowDistance;
    static float s_fBlobShadowBBSizeFactor;
    static float s_fBlobShadowCameraDistanceThreshold;
    static const Orvan_Vector_3 s_xPoseAimLimitsHigh;
    static const Orvan_Vector_3 s_xPoseAimLimitsLow;
    static const Orvan_Vector_3 s_xPoseHeadLimitsHigh;
    static const Orvan_Vector_3 s_xPoseHeadLimitsLow;

    // The client copies the update fills (Dosk_Message_Actor_ClientUpdate).
    friend struct Dosk_Message_Actor_ClientUpdate;

protected:
    // Destroys the main group's controllers and the on-model animation.
    void ClearAnimations();
    void CreateMovementGroup();
    // The hash of a table column or a name hash; 0 or 3507 for none.
    u32 ResolveAnimHash(unsigned int uAnim, bool bActualHash, u8* pucFlags) const;
    void StartAnimSequence(const Rulk_Gamescene_AnimSequenceData& rxData);
    // True when the sequence's controller was destroyed.
    bool StopAnimSequenceAnimation();
    void DrawFidgetCountdown();
    // The idle timer has passed the least fidget time and a random draw
    // beats its chance.
    bool IsFidgetDue() const;
    // Up to 20 random fidget columns until one names an animation; the last
    // tried, its hash in m_uIdleFidgetAnimHash.
    unsigned int PickIdleFidgetColumn();
    // The idle animation, or now and then (buddies only) a fidget, which
    // plays to its end before the idle comes back.
    void UpdateIdleFidgets();

    Dosk_Movement_System* m_pxMovementSystem = nullptr;
    Rulk_Gamescene_AnimSequenceData m_xPendingAnimSequence;
    Rulk_Gamescene_AnimSequenceData m_xCurrentAnimSequence;
    const Rulk_Gamescene_AnimTemplate_Entry* m_pxCurrentAnimSequenceEntry = nullptr;
    const Rulk_Gamescene_FidgetAnimTemplate* m_pxFidgetAnimTemplate = nullptr;
    f32 m_fFidgetCountdown = 0.0f;
    f32 m_fFidgetAnimTimeLeft = 0.0f;
    u32 m_uAnimSequenceControllerHash = 0;
    u32 m_uActorFlags = 0;
    Orvan_AnimTable* m_pxAnimTable = nullptr;
    u32 m_uCurrentAnimControllerHash = 0;
    u32 m_uAnimTablePage = 0;
    Orvan_Animation* m_pxOnModelAnimation = nullptr;
    u32 m_uShadowPFX = 0;
    u32 m_uGroundRingPFX = 0;
    u32 m_uGroundRingPFXHash = 0;
    f32 m_fShadowScale = 0.0f;
    u32 m_uLastAnimFlags = 0;
    u32 m_uCodeAnimFlags = 0;
    f32 m_fInitialHealth = 100.0f;
    u32 m_eAllegiance = 2;
    u32 m_eCharacterType = 0;
    u32 m_eBBType = 0;
    u32 m_uOnModelAnimHash = 0;
    u32 m_uBlueprintHash = 0;
    u32 m_uUseTargetGuid = NO_GUID;
    f32 m_fDamageAccumulator = 0.0f;
    f32 m_fIdleFidgetTimer = 0.0f;
    u32 m_uIdleFidgetAnimHash = 0;
    i32 m_iDialogueNameIndex = -1;
    u32 m_uDialogueAnimControllerHash = 0;
    f32 m_fShadowY = -1.0e30f;
    i16 m_sShadowMaterialId = -1;
    f32 m_fAlpha = 1.0f;
};
