#pragma once
// The client half of the slingshot character Pimm: the common playable
// character with his own move graph, his 40-byte command and 160-byte
// update, the caped hero form, the grapple target search and beam, the
// wire-grab hand model, the wings steering of the winged-flight game, and
// the slingshot with its state machine, ammunition and aiming.
#include "engine/core/Orvan_Vector.h"
#include "engine/entity/Orvan_Hashed_List.h"
#include "game/actors/Dosk_ClientEntity_Player.h"

struct Orvan_Message;
class Orvan_Animation;
class Orvan_Attractor_Compiled;
class Dosk_Generic_HUD;

class Dosk_ClientEntity_Pimm : public Dosk_ClientEntity_Player
{
public:
    static constexpr u16 CLASS_ID = 0x8009;
    static constexpr u16 MSG_FLAK_HIT = 0x802A;
    static constexpr u16 MSG_PROJECTILE_REQUEST = 0x8052;
    static constexpr u16 MSG_PFX_ATTACH = 0x8064;
    static constexpr u32 PROJECTILE_REQUEST_BYTES = 40;
    static constexpr u32 GAME_TYPE_WINGS = 7;
    // m_uPimmFlags.
    static constexpr u32 FLAG_GLIDE_REQUESTED = 0x80000000u;
    static constexpr u32 FLAG_WINGS_BOOST_REQUESTED = 0x40000000u;
    static constexpr u32 FLAG_HERO_TRAILS_ATTACHED = 0x10000000u;
    static constexpr u32 FLAG_WIRE_GRAB_ATTACHED = 0x08000000u;
    static constexpr u32 FLAG_FORCE_V2_CAPE = 0x04000000u;
    static constexpr u32 FLAG_ALLOW_V2_CAPE = 0x02000000u;
    static constexpr u32 FLAG_WIRE_GRAB_DISMISSED = 0x01000000u;
    // The actor flag the grapple moves read as the grapple request.
    static constexpr u32 ACTOR_FLAG_GRAPPLE_REQUESTED = 0x00800000u;
    // Slingshot states.
    enum : u32
    {
        SLINGSHOT_STOWED = 0,
        SLINGSHOT_DRAWING = 1,
        SLINGSHOT_READY = 2,
        SLINGSHOT_FIRING = 3,
        SLINGSHOT_PUTTING_AWAY = 4,
    };
    static constexpr u32 AMMO_TYPES = 38;
    static constexpr u32 UNLIMITED_AMMO = 65535;
    static constexpr float HERO_FORM_TIME = 30.0f;
    static constexpr float SLINGSHOT_READY_TIME = 10.0f;
    static constexpr float GRAPPLE_MIN_RANGE = 5.0f;
    static constexpr float GRAPPLE_MAX_RANGE = 30.0f;
    static constexpr float GRAPPLE_COLLECT_BOX = 35.0f;
    static constexpr float GRAPPLE_BEAM_GROW_TIME = 0.2f;
    static constexpr u32 MAX_GRAPPLE_CANDIDATES = 16;
    static constexpr float FLAK_HIT_TIME = 1.5f;
    // Moves the character asks about.
    static constexpr u32 MOVE_GLIDE = 0xBE6F402Fu;
    static constexpr u32 MOVE_MELEE_IDLE = 0x6BF41327u;
    // Markers, models, attachment ids, effects and sounds.
    static constexpr u32 MARKER_CAPE = 0x002E7AD3u;
    static constexpr u32 MARKER_HERO = 0x002E150Bu;
    static constexpr u32 MARKER_GRAPPLE_HAND = 0x10B5D14Fu;
    static constexpr u32 MARKER_WIRE_GRAB = 0x25FE639Cu;
    static constexpr u32 MARKER_SLINGSHOT = 0xD0CDC21Cu;
    static constexpr u32 MARKER_MUZZLE = 0x0001A7D2u;
    static constexpr u32 MARKER_TRAIL_1 = 0x47467656u;
    static constexpr u32 MARKER_TRAIL_2 = 0x4746765Cu;
    static constexpr int ATTACH_CAPE = 50012;
    static constexpr int ATTACH_HERO = 50013;
    static constexpr int ATTACH_WIRE_GRAB = 50014;
    static constexpr int ATTACH_SLINGSHOT = 50011;
    static constexpr int ATTACH_TRAIL_1 = 50009;
    static constexpr int ATTACH_TRAIL_2 = 50010;
    static constexpr int ATTACH_WIRE_GRAB_PFX = 50053;
    static constexpr int ATTACH_RADIAL_PFX = 50059;
    static constexpr u32 HERO_ON_PFX = 0x87649CE6u;
    static constexpr u32 HERO_OFF_PFX = 0x4010C89Cu;
    static constexpr u32 HERO_ON_PFX_ID = 50070;
    static constexpr u32 HERO_OFF_PFX_ID = 50071;
    static constexpr u32 ALTERNATIVE_SKIN = 0xEC256720u;
    static constexpr u32 CAPE_SKIN_V1 = 0x98893914u;
    static constexpr u32 CAPE_SKIN_V2 = 0x789DE99Eu;
    static constexpr u32 CAPE_ALT_SKIN_V1 = 0xE6431CCAu;
    static constexpr u32 CAPE_ALT_SKIN_V2 = 0x61EF184Cu;
    static constexpr u32 HERO_SKIN = 0x5B9A2691u;
    static constexpr u32 HERO_ALT_SKIN = 0x8B6E652Eu;
    static constexpr u32 HERO_TEXTURE = 0x9C920C21u;
    static constexpr u32 HERO_ALT_TEXTURE = 0x0DE2CC2Du;
    static constexpr u32 TRAIL_PFX = 0x5B6DF1BDu;
    static constexpr u32 TRAIL_PFX_GLIDE_2 = 0x5B96F630u;
    static constexpr u32 WIRE_GRAB_SKIN = 0x25FE639Cu;
    static constexpr u32 WIRE_GRAB_PFX = 0xBC9AD09Bu;
    static constexpr u32 RADIAL_PFX = 0x6D33BD7Bu;
    static constexpr u32 IMMUNITY_PFX = 0x4A7F5643u;
    static constexpr u32 SOUND_HERO_OFF = 0x991306EFu;
    static constexpr u32 SOUND_WIRE_GRAB_OFF = 0xF50603AEu;
    static constexpr u32 SLINGSHOT_SKIN_L1 = 0xE1C17D63u;
    static constexpr u32 SLINGSHOT_SKIN_L2 = 0x7757BC56u;
    static constexpr u32 SLINGSHOT_DRAW = 0x0AFE4EA0u;
    static constexpr u32 SLINGSHOT_FIRE = 0x0AFF1792u;
    static constexpr u32 SLINGSHOT_PUT_AWAY = 0x16AA89B3u;
    static constexpr u32 SLINGSHOT_HELD = 0x005ABC69u;
    static constexpr u32 SLINGSHOT_HELD_MOVING = 0x0B006130u;
    static constexpr u32 MUZZLE_PFX = 0xACBB0FA6u;
    // Slingshot animations of Pimm's table.
    enum : u32
    {
        ANIM_SLINGSHOT_IDLE = 173,
        ANIM_SLINGSHOT_DRAW = 174,
        ANIM_SLINGSHOT_FIRE = 175,
        ANIM_SLINGSHOT_PUT_AWAY = 176,
        ANIM_STRAFE_BACK = 177,
        ANIM_STRAFE_BACK_LEFT = 178,
        ANIM_STRAFE_BACK_RIGHT = 179,
        ANIM_STRAFE_FORWARD = 180,
        ANIM_STRAFE_FORWARD_LEFT = 181,
        ANIM_STRAFE_FORWARD_RIGHT = 182,
        ANIM_SLINGSHOT_FIRE_MOVING = 183,
        ANIM_SLINGSHOT_WALK = 205,
        ANIM_SLINGSHOT_RUN = 206,
    };

    // "Player.Pimm.*": the ammunition type and the slingshot's damage.
    static void AddConsoleCommands();
    // Made from the server half's first update.
    static Dosk_ClientEntity_Pimm* Create(const Orvan_Message* pxMessage);

    Dosk_ClientEntity_Pimm();
    ~Dosk_ClientEntity_Pimm() override;

    bool HandleMessage(const Orvan_Message* pxMessage) override;
    void Update() override;
    void Render() override;
    void OnVisibilityChanged() override;
    float GetHeight() const override { return 0.8f; }
    void FireRadialPFX() override;
    unsigned int GetImmunityPFX() const override { return IMMUNITY_PFX; }
    // The body animation, then the cape's match while in the hero form.
    Orvan_AnimationController_Animation* PlayAnim(unsigned int uAnim, unsigned int uFlags, float fBlendIn,
                                                 bool bActualHash, unsigned int uPriority, bool bRestart, bool bMain,
                                                 float fBlendOut, bool bAnimatedTween, float fStartTime,
                                                 float fEndTime, float fDuration, bool bForceNew) override;
    void UpdateCommandData() override;
    void MakeCommandMessageForServer() override;
    // The slingshot's locomotion and state machine (the player's motion
    // animations while it is stowed or a move owns the animation).
    void UpdateMotionAnims() override;
    bool PreventPosing() const override;
    Orvan_Vector_3 GetPosingAimLimitsHigh() const override;
    Orvan_Vector_3 GetPosingAimLimitsLow() const override;
    Orvan_Vector_3 GetPosingHeadLimitsHigh() const override;
    Orvan_Vector_3 GetPosingHeadLimitsLow() const override;
    bool GetAimEuler(Orvan_Euler_3& rxAim) const override;
    // 0x221 while he has the ammunition of type 11, else 0x201.
    u32 GetTargettingDamageTypes() const override;
    virtual bool CanGlide() const { return m_bCanGlide; }
    virtual void SetCanGlide(bool bCanGlide) { m_bCanGlide = bCanGlide; }

    // Pimm's move graph: the wings alone in the winged-flight game, else the
    // common moves with his own, wired by their successor lists.
    void SetupMoves();

    // Hero form: on for 30 s (a request while on only restarts the time).
    void RequestVigilo();
    void DismissVigilo();
    void SetForceUseV2Cape(bool bForce);
    // The radial attack is made in the caped hero form.
    void OnRadialAttackStart() override;
    void OnRadialAttackFinish() override { SetForceUseV2Cape(false); }
    void SetAllowUseV2Cape(bool bAllow);
    // Wire grab: the hand model (with the effect when asked); a dismissal
    // takes it off at the next update unless a request comes first.
    void RequestWireGrab(bool bShowEffect);
    void DismissWireGrab() { m_uPimmFlags |= FLAG_WIRE_GRAB_DISMISSED; }
    void RemoveWiregrab();
    // The grapple beam from the hand to the target.
    void CreateGrappleBeam(const Orvan_Vector_3& xTarget);
    void DestroyGrappleBeam();
    // The nearest visible grapple point ahead within 5 to 30.
    void UpdateGrappleAttractors();

    // The slingshot.
    void AttachSlingshot();
    void DetachSlingshot(bool bImmediate);
    void FireSlingshot();
    // The console's type (1 for 0 above slingshot level 1), replaced by the
    // highest type he has ammunition of.
    u32 GetAmmoType() const;
    // Types 2 to 13 as last updated; 65535 for the others.
    u32 GetAmmoCount(u32 uType) const;
    void SetAmmoCount(u32 uCount, u32 uType);
    static bool IsAlternateAmmo(u32 uType) { return uType >= 2 && uType <= 14; }
    // The damage of a shot of that type at the current slingshot level.
    static float GetSlingshotDamage(u32 uType);
    // The projectile request's payload (40 bytes) for the current aim.
    void FillInProjectileRequest(u8* pucPayload) const;

    // What the moves, the HUD and the tests read.
    u32 GetPimmFlags() const { return m_uPimmFlags; }
    f32 GetHeroFormTime() const { return m_fHeroFormTime; }
    f32 GetUpdraftInfluence() const { return m_fUpdraftInfluence; }
    void SetUpdraftInfluence(f32 fInfluence) { m_fUpdraftInfluence = fInfluence; }
    u32 GetSlingshotState() const { return m_eSlingshotState; }
    f32 GetSlingshotReadyTime() const { return m_fReadyTime; }
    Orvan_Animation* GetCapeModel() const { return m_pxCapeModel; }
    Orvan_Animation* GetHeroModel() const { return m_pxHeroModel; }
    Orvan_Animation* GetWireGrabModel() const { return m_pxWireGrabModel; }
    Orvan_Animation* GetSlingshotModel() const { return m_pxSlingshotModel; }
    u32 GetSlingshotControllerHash() const { return m_uSlingshotControllerHash; }
    u32 GetFireAnimHash() const { return m_uFireAnimHash; }
    u32 GetTrailTemplate() const { return m_uTrailTemplate; }
    u32 GetGrappleTarget() const { return m_uGrappleTarget; }
    u32 GetGrappleTargetIndex() const { return m_uGrappleTargetIndex; }
    u32 GetGrappleCandidateCount() const { return m_uGrappleCandidateCount; }
    bool HasGrappleBeam() const { return m_bGrappleBeam; }
    // The engine beam that draws the line; 0 for none.
    u32 GetGrappleBeamId() const { return m_uGrappleBeamId; }
    const Orvan_Vector_3& GetGrappleBeamTarget() const { return m_xGrappleBeamTarget; }
    f32 GetGrappleBeamAge() const { return m_fGrappleBeamAge; }
    // The beam's ends as the last Render placed them.
    const Orvan_Vector_3& GetGrappleBeamStart() const { return m_xGrappleBeamStart; }
    const Orvan_Vector_3& GetGrappleBeamEnd() const { return m_xGrappleBeamEnd; }
    f32 GetWingSteeringX() const { return m_fWingSteeringX; }
    f32 GetWingSteeringY() const { return m_fWingSteeringY; }
    f32 GetFlakHitTime() const { return m_fFlakHitTime; }

    static int s_iAmmoType;
    static float s_fSlingshotDamage;
    static float s_fSlingorDamage;
    static float s_fSlingshotSpecialDamage;
    static float s_fSlingorSpecialDamage;
    static const u32 uFLAK_HIT_PFX_TEMPLATE;
    static Orvan_Hashed_List<Dosk_ClientEntity_Pimm> s_xList;

private:
    // The move that runs, and whether it owns the body's animation.
    const class Dosk_Move* CurrentMove() const;
    bool MoveOwnsAnimWith(u32 uMoveFlag) const;
    void SendEffectAttachment(u32 uTemplate, u32 uID) const;
    u32 ChooseCapeSkin() const;
    bool ShowsAlternativeSkin() const;
    // The body's texture override, and that of the marked attachments.
    void SetHeroTexture(int iIndex);
    void AddVigiloPFXAttachments();
    void RemoveVigiloPFXAttachments();
    void UpdateVigiloCapePFX();
    void UpdateWingsSteering(const struct Dosk_Player_ControlData& rxData);
    // Starts a controller on a child model; its id, or 0 when none started.
    static u32 StartModelController(Orvan_Animation* pxModel, u32 uHash);
    // Makes a model of the skin hung on the body at the marker; null and
    // nothing left behind when it cannot hang there.
    Orvan_Animation* HangModel(u32 uSkin, u32 uMarker, int iAttachmentID) const;
    void DropModel(Orvan_Animation*& rpxModel) const;
    // Plays a table animation as the slingshot's body animation, through
    // the fidget hash so that the slingshot idle waits for it.
    void PlaySlingshotBodyAnim(u32 uAnim);
    u32 ChooseSlingshotAnim() const;
    static void GrappleAttractorCallback(void* pUser, const Orvan_Attractor_Compiled* pxAttractor);

    u32 m_uPimmFlags = 0;
    u32 m_eSlingshotState = SLINGSHOT_STOWED;
    f32 m_fReadyTime = 0.0f;
    f32 m_fUpdraftInfluence = 0.0f;
    f32 m_fHeroFormTime = 0.0f;
    u32 m_auAmmo[AMMO_TYPES] = {};
    bool m_bGrappleBeam = false;
    u32 m_uGrappleBeamId = 0;
    f32 m_fGrappleBeamAge = 0.0f;
    Orvan_Vector_3 m_xGrappleBeamTarget{0.0f, 0.0f, 0.0f};
    Orvan_Vector_3 m_xGrappleBeamStart{0.0f, 0.0f, 0.0f};
    Orvan_Vector_3 m_xGrappleBeamEnd{0.0f, 0.0f, 0.0f};
    Orvan_Animation* m_pxCapeModel = nullptr;
    u32 m_uCapeControllerId = 0;
    Orvan_Animation* m_pxHeroModel = nullptr;
    Orvan_Animation* m_pxWireGrabModel = nullptr;
    u32 m_uTrailTemplate = 0;
    Orvan_Animation* m_pxSlingshotModel = nullptr;
    u32 m_uSlingshotControllerHash = 0;
    u32 m_uFireAnimHash = NO_ANIM;
    Orvan_Vector_3 m_xGrappleCollectionPoint{1.0e30f, 1.0e30f, 1.0e30f};
    u32 m_auGrappleCandidates[MAX_GRAPPLE_CANDIDATES] = {};
    u32 m_uGrappleCandidateCount = 0;
    u32 m_uGrappleTarget = 0;
    u32 m_uGrappleTargetIndex = 0;
    f32 m_fGrappleCollectionTimer = 0.0f;
    f32 m_fWingSteeringX = 0.0f;
    f32 m_fWingSteeringY = 0.0f;
    f32 m_fFlakHitTime = 0.0f;
    bool m_bCanGlide = false;
};
