#pragma once
// The hand power's client half: it reads the controller of the player who
// steers the hand, sends the hand update to the server half every frame,
// plays the hand's gestures on the display hand's model, highlights the
// object under the hand, deals the flick's and the lightning's damage, draws
// the hand's effects and targeting square and moves the sound listener to
// the hand.
#include "engine/core/Orvan_CommandConsole.h"
#include "engine/entity/Orvan_Entity_Renderable.h"
#include "engine/entity/Orvan_Hashed_List.h"
#include "engine/particles/Orvan_PFX_ID.h"

struct Orvan_Message;
class Orvan_Animation;
class Orvan_AnimationBlend;
class Orvan_AnimationController_Animation;
class Orvan_AnimationController_Group;
class Orvan_ClientEntity_PhysicalObject;
class Dosk_ClientEntity_CameraVolume;
class Dosk_Player;

class Dosk_ClientEntity_HandOfOshan : public Orvan_Entity_Renderable
{
public:
    static constexpr u16 CLASS_ID = 0x8014;
    static constexpr u16 MSG_CLIENT_UPDATE = 0x5B;
    static constexpr u16 MSG_ACTIVATE = 0x8008;
    static constexpr u16 MSG_DROP_ALLOWED = 0x800B;
    static constexpr u16 MSG_PICK_UP_ALLOWED = 0x8039;
    static constexpr u16 MSG_HAND_UPDATE = 0x8053;
    static constexpr u16 MSG_PFX = 0x8022;
    static constexpr u32 NO_GUID = 999;
    // m_uFlags.
    static constexpr u32 FLAG_ACTIVE = 0x80000000u;
    static constexpr u32 FLAG_DROP_ALLOWED = 0x40000000u;
    static constexpr u32 FLAG_FLICK_DONE = 0x20000000u;
    static constexpr u32 FLAG_LIGHTNING_DONE = 0x10000000u;
    static constexpr u32 FLAG_ANIMS_SET_UP = 0x08000000u;
    static constexpr u32 FLAG_BUSY = 0x04000000u;
    static constexpr u32 FLAG_ROTATION_ALLOWED = 0x02000000u;
    static constexpr u32 FLAG_ACTIVATION_PENDING = 0x01000000u;
    static constexpr u32 FLAG_DROP_REQUESTED = 0x00800000u;
    static constexpr u32 FLAG_PICK_UP_REQUESTED = 0x00400000u;
    static constexpr u32 FLAG_EXIT_REQUESTED = 0x00200000u;
    static constexpr u32 FLAG_PICK_UP_ALLOWED = 0x00100000u;
    static constexpr u32 FLAG_ACTIVATION_SOUND = 0x00080000u;
    static constexpr u32 INITIAL_FLAGS = 0x70100000u;
    // Buttons of the control data.
    static constexpr u32 BUTTON_EXIT = 0x1000u;
    static constexpr u32 BUTTON_PICK_UP = 0x800u;
    static constexpr u32 BUTTON_DROP = 0x400u;
    static constexpr u32 BUTTON_FLICK = 0x8u;
    static constexpr u32 BUTTON_LIGHTNING = 0x4u;
    // Upgrades.
    static constexpr u32 UPGRADE_FLICK = 0x00400000u;
    static constexpr u32 UPGRADE_LIGHTNING = 0x00200000u;
    // Hand animations.
    static constexpr u32 ANIM_IDLE_OPEN = 0x1795F9A7u;
    static constexpr u32 ANIM_IDLE_HOLD = 0x1795AE92u;
    static constexpr u32 ANIM_IDLE_HOVER = 0x7C4D1019u;
    static constexpr u32 ANIM_GRAB = 0x96329B8Fu;
    static constexpr u32 ANIM_RELEASE = 0x1793E8C2u;
    static constexpr u32 ANIM_LIGHTNING = 0x546096E6u;
    static constexpr u32 ANIM_FLICK = 0x4D64BE27u;
    static constexpr u32 ANIM_TILT = 0xDB66BF48u;
    static constexpr u32 GROUP_HAND = 0x06758C62u;
    static constexpr u32 GROUP_TILT = 0x24C529EAu;
    // Colours of the targeting square.
    static constexpr u32 SQUARE_CAN_PICK_UP = 0xFF00FF00u;
    static constexpr u32 SQUARE_NOTHING = 0xFFFF0000u;
    // Project flag of a highlighted model.
    static constexpr u32 HIGHLIGHT = 0x100u;
    static constexpr float HOVER_HEIGHT = 0.75f;
    static constexpr float GROUND_RAY = 50.0f;

    static f32 s_fScreenScrollRate;
    static bool s_bRenderTargetSquare;
    static f32 s_fFlickRange;
    static f32 s_fFlickDamage;
    static f32 s_fLightningRange;
    static f32 s_fLightningDamage;
    static f32 s_fMovementAnimBlendSpeed;
    static f32 s_fRotationAcceleration;
    static f32 s_fActivationDelay;
    static const Orvan_Vector_3 axHOO_BRACELET_PFX_POSITIONS[10];
    // The per-level tuning variables.
    static void AddConsoleCommands();

    // Takes the pending client GUID; joins the updateable list and s_xList.
    Dosk_ClientEntity_HandOfOshan();
    ~Dosk_ClientEntity_HandOfOshan() override;
    // Made with the message's sender GUID, then handed the message.
    static Dosk_ClientEntity_HandOfOshan* Create(const Orvan_Message* pxMessage);

    bool HandleMessage(const Orvan_Message* pxMessage) override;
    void Update() override;
    void Render() override;
    // The display hand's place while it exists, else the own.
    const Orvan_Vector_3& GetCurrentPosition() const override;

    void Activate();
    void ExitHandOfOshan();
    // The hand hovers above the first ground below the new place.
    void UpdatePosition(const Orvan_Vector_3& xPosition);
    void UpdateInput(float fStep, Orvan_Animation* pxHandModel);
    void PickupObject();
    void DropObject();
    void SetObjectToPickupGuid(unsigned int uGUID) { m_uPickupGuid = uGUID; }
    void UpdateFlick();
    void UpdateLightning();
    void UpdateSoundCentre();

    // From the server's update.
    void SetDisplayHandGuid(u32 uGUID) { m_uDisplayHandGuid = uGUID; }
    void SetRequestedAnimation(u32 uHash) { m_uRequestedAnimation = uHash; }
    void SetRotationAllowed(bool bAllowed) { SetFlag(FLAG_ROTATION_ALLOWED, bAllowed); }
    void SetMovementSpeed(f32 fSpeed) { m_fMovementSpeed = fSpeed; }

    u32 GetFlags() const { return m_uFlags; }
    u32 GetDisplayHandGuid() const { return m_uDisplayHandGuid; }
    u32 GetHeldGuid() const { return m_uHeldGuid; }
    u32 GetPickupGuid() const { return m_uPickupGuid; }
    u32 GetHighlightedGuid() const { return m_uHighlightedGuid; }
    u32 GetCurrentAnimation() const { return m_uCurrentAnimation; }
    u32 GetSquareColour() const { return m_uSquareColour; }
    f32 GetMovementSpeed() const { return m_fMovementSpeed; }
    const Orvan_Vector_3& GetHandDirection() const { return m_xHandDirection; }
    const Orvan_Vector_3& GetHandPosition() const { return m_xHandPosition; }
    const Dosk_Player* GetControllingPlayer() const;
    u32 GetCameraVolumeGuid() const { return m_uCameraVolumeGuid; }

    static Orvan_Hashed_List<Dosk_ClientEntity_HandOfOshan> s_xList;

private:
    void SetFlag(u32 uFlag, bool bOn) { m_uFlags = bOn ? (m_uFlags | uFlag) : (m_uFlags & ~uFlag); }
    Orvan_ClientEntity_PhysicalObject* FindDisplayHand() const;
    Dosk_ClientEntity_CameraVolume* FindCameraVolume() const;
    Orvan_AnimationController_Animation* HandController(Orvan_Animation* pxModel) const;
    // No gesture runs, it has ended, or an idle loop plays.
    bool CanStartGesture(Orvan_Animation* pxModel) const;
    // Starts the animation in the hand group with a 0.1 s tween.
    void StartGesture(Orvan_Animation* pxModel, u32 uHash, u32 uExtraFlags);
    void SetupHandAnimations(Orvan_Animation* pxModel);
    void Highlight(u32 uGUID, bool bOn) const;
    void SendHandUpdate();
    // Damages every NPC within the range on the ground plane.
    void StrikeNPCs(float fRange, float fDamage, u32 uType, bool bUnitDirection, bool bEffect) const;

    u32 m_uDisplayHandGuid = NO_GUID;
    f32 m_afScreenPosition[2];
    Orvan_Vector_3 m_xHandDirection = {0.0f, 0.0f, 0.0f};
    Orvan_Vector_3 m_xHandPosition = {0.0f, 0.0f, 0.0f};
    f32 m_fMovementSpeed = 0.0f;
    f32 m_fTiltWeight = 0.0f;
    f32 m_fYawRate = 0.0f;
    f32 m_fActivationTime = 0.0f;
    // Looked up by GUID at each use.
    u32 m_uControllingPlayer = NO_GUID;
    u32 m_uCameraVolumeGuid = NO_GUID;
    u32 m_uSquareColour = SQUARE_NOTHING;
    u32 m_uHeldGuid = NO_GUID;
    // Controllers are found by id in the model at each use.
    u32 m_uHandControllerId = 0;
    u32 m_uRequestedAnimation = 0;
    u32 m_uCurrentAnimation = 0;
    u32 m_uPickupGuid = NO_GUID;
    u32 m_uHighlightedGuid = NO_GUID;
    u32 m_uBraceletEffect = ORVAN_PFX_ID_NONE;
    u32 m_uGlowEffect = ORVAN_PFX_ID_NONE;
    u32 m_uGroundEffect = ORVAN_PFX_ID_NONE;
    u32 m_uFlags = INITIAL_FLAGS;
};
