#pragma once
// The hand power's server half: one per place in a level where the power can
// be used. The start message (usually after Yela used a port) starts it; a
// second later it makes the one shared hand body, moves it from the client's
// steering over the ground, carries the held object with it, decides what
// may be picked up and whether a drop is allowed, and tells its client half
// what happened through its 20-byte update.
#include "engine/entity/Orvan_Hashed_List.h"
#include "engine/entity/Orvan_ServerEntity_Activatable.h"

class Orvan_RecordCodec;
class Dosk_ServerEntity_HandOfOshan_Hand;
class Dosk_ServerEntity_PhysicsObject;

class Dosk_ServerEntity_HandOfOshan : public Orvan_ServerEntity_ActivatableWithPosition
{
public:
    static constexpr u16 CLASS_ID = 0x8014;
    static constexpr i32 CHUNK_VERSION = 4;
    static constexpr u16 MSG_CLIENT_UPDATE = 0x5B;
    static constexpr u16 MSG_START = 0x8008;
    static constexpr u16 MSG_DROP_ALLOWED = 0x800B;
    static constexpr u16 MSG_PICK_UP_ALLOWED = 0x8039;
    static constexpr u16 MSG_HAND_UPDATE = 0x8053;
    static constexpr u32 START_BYTES = 8;
    // m_uState.
    static constexpr u32 STATE_RUNNING = 0x80000000u;
    static constexpr u32 STATE_DROP_ALLOWED = 0x40000000u;
    static constexpr u32 STATE_EXITING = 0x20000000u;
    static constexpr u32 STATE_DROP_NOTICE = 0x10000000u;
    static constexpr u32 STATE_PICK_UP_NOTICE = 0x08000000u;
    static constexpr u32 STATE_START_PENDING = 0x04000000u;
    static constexpr u32 STATE_PICK_UP_ALLOWED = 0x02000000u;
    static constexpr u32 INITIAL_STATE = STATE_DROP_ALLOWED | STATE_PICK_UP_ALLOWED;
    // m_uOptions.
    static constexpr u32 OPTION_NO_ROTATION = 0x80000000u;
    static constexpr u32 OPTION_KEEP_OBJECT_ORIENTATION = 0x40000000u;
    static constexpr u32 OPTION_NO_GROUND_FOLLOWING = 0x20000000u;
    // Hand animations the server asks for.
    static constexpr u32 ANIM_OPEN = 0x1795F9A7u;
    static constexpr u32 ANIM_HOVER = 0x7C4D1019u;
    static constexpr u32 ANIM_GRAB = 0x96329B8Fu;
    static constexpr u32 ANIM_HOLD = 0x1795AE92u;
    static constexpr u32 ANIM_RELEASE = 0x1793E8C2u;
    static constexpr u32 HAND_SKIN = 0x4F2E3687u;
    static constexpr u32 HAND_MARKER = 0x00017DBBu;
    static constexpr u32 WALL_EFFECT = 0x530F10B6u;
    static constexpr float DEFAULT_HOVER_HEIGHT = 10.0f;
    static constexpr float DEFAULT_HAND_SPEED = 10.0f;
    static constexpr float START_DELAY = 1.0f;
    static constexpr float GROUND_RAY = 50.0f;
    static constexpr float WALL_EFFECT_COOLDOWN = 0.5f;
    // Reach of the pick-up candidate search, squared.
    static constexpr float PICK_UP_REACH_SQUARED = 5.0f;
    // Neighbours a re-lifted object wakes, squared box distance.
    static constexpr float NEIGHBOUR_WAKE_SQUARED = 1.0f;
    // A drop this near an active player's respawn point (horizontal, squared) is refused.
    static constexpr float RESPAWN_GUARD_SQUARED = 2.0f;
    static constexpr u32 MOVEMENT_GROUPS = 0x17;

    explicit Dosk_ServerEntity_HandOfOshan(unsigned int uGUID);
    ~Dosk_ServerEntity_HandOfOshan() override;
    // Null when the record was refused.
    static Dosk_ServerEntity_HandOfOshan* CreateFromChunkBuffer(unsigned int uGUID, Orvan_RecordCodec& rxRecord);
    static Dosk_ServerEntity_HandOfOshan* FindEntity(unsigned int uGUID) { return s_xList.FindLive(uGUID); }

    // The position part, then version 0 to 4: the hover height from 1, the
    // no-rotation byte of version 2 (which ends there), the options from 3
    // and the hand speed from 4. Written as version 4.
    void DescribeRecord(Orvan_RecordCodec& rxRecord) override;
    bool IsFilledFromChunkBuffer() const override { return false; }
    // Takes the hand update, the start and the two permission messages;
    // nothing else (the active flag comes only from the record).
    bool HandleMessage(const Orvan_Message* pxMessage) override;
    void Update() override;
    void OnTrigger() override;
    void MakeClientUpdateMessage() override;

    void ExitHandOfOshan();
    // Leaves the power unless an object is held.
    void RequestExitHandOfOshan();

    // The pick-up and drop rules.
    void SetObjectPickupGuid();
    u32 GetObjectPickupGuid() const { return m_uCandidateGuid; }
    void CheckIfObjectCanBePickedUp();
    void PickupObject();
    void CheckIfObjectCanBeDropped();
    void DropObject();
    // Where the held object's origin belongs: under the hand, less its box
    // centre turned by its orientation; the entity's place without a hand.
    const Orvan_Vector_3& GetHeldObjectPosition() const;

    u32 GetDisplayHandGuid() const;
    void SetHandDirection(const Orvan_Vector_3& xDirection);
    void SetYRotation(float fYaw);
    // Taken only while running and not waiting to start.
    void SetPosition(const Orvan_Vector_3& xPosition);
    // Makes (or reuses) the hand body and places it over the ground.
    void Start();

    u32 GetState() const { return m_uState; }
    u32 GetOptions() const { return m_uOptions; }
    u32 GetUser() const { return m_uUser; }
    u32 GetHeldGuid() const { return m_uHeldGuid; }
    u32 GetRequestedAnimation() const { return m_uRequestedAnimation; }
    u32 GetClientAnimation() const { return m_uClientAnimation; }
    f32 GetHoverHeight() const { return m_fHoverHeight; }
    f32 GetHandSpeed() const { return m_fHandSpeed; }
    f32 GetMarkerHeight() const { return m_fMarkerHeight; }
    const Orvan_Vector_3& GetHandVelocity() const { return m_xHandVelocity; }
    bool IsRunning() const { return (m_uState & STATE_RUNNING) != 0; }
    bool IsHolding() const { return m_bHolding; }
    // The live hand body this entity steers, or null.
    Dosk_ServerEntity_HandOfOshan_Hand* GetHand() const;

    // Used by the two messages' fillers and extractors.
    void SetRunning(bool bRunning) { SetState(STATE_RUNNING, bRunning); }
    void SetClientAnimation(u32 uHash) { m_uClientAnimation = uHash; }
    // Reads and clears a notification bit.
    bool TakeNotice(u32 uBit);

    static bool s_bAnyHoOActive;
    static u32 s_uPlayerLastUsedAPortGuid;
    static Orvan_Hashed_List<Dosk_ServerEntity_HandOfOshan> s_xList;

private:
    void SetState(u32 uBit, bool bOn) { m_uState = bOn ? (m_uState | uBit) : (m_uState & ~uBit); }
    // Leaving, without the exiting bit when the client ended it.
    void Leave(bool bTellClient);
    // The held object while the hold stands (GUID resolved each time).
    Dosk_ServerEntity_PhysicsObject* HeldObject() const;
    // Ground following: the hand's vertical speed.
    void FollowGround(const Dosk_ServerEntity_HandOfOshan_Hand& rxHand);
    void UpdateWallEffect(const Dosk_ServerEntity_HandOfOshan_Hand& rxHand);
    // True when a sweep of the held object one unit up is blocked.
    bool IsHeldObjectBlockedAbove(const Dosk_ServerEntity_PhysicsObject& rxObject) const;

    bool m_bHasHand = false;
    f32 m_fMarkerHeight = 0.0f;
    f32 m_fHoverHeight = DEFAULT_HOVER_HEIGHT;
    f32 m_fHandSpeed = DEFAULT_HAND_SPEED;
    f32 m_fStartTime = 0.0f;
    f32 m_fEffectCooldown = 0.0f;
    u32 m_uUser = 0;
    u32 m_uHeldGuid = 999;
    u32 m_uCandidateGuid = 999;
    bool m_bHolding = false;
    u32 m_uRequestedAnimation = 0;
    u32 m_uClientAnimation = 0;
    Orvan_Vector_3 m_xHandVelocity = {0.0f, 0.0f, 0.0f};
    mutable Orvan_Vector_3 m_xHeldPosition = {0.0f, 0.0f, 0.0f};
    u32 m_uState = INITIAL_STATE;
    u32 m_uOptions = 0;
};
