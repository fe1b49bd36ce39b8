#pragma once
// A pickup: a usable object a character takes by walking into it (food for
// Dorb and the NPCs, Pimm's ammunition, one collectable per character, the
// invincibility power-up and the power orbs NPCs drop). It decides who may
// take it, applies its effect, hides and comes back after its respawn time,
// and can arrive along an arc when it spawns. A pickup has no body: it keeps
// its own position and orientation.
#include "engine/core/Orvan_Matrix_3x3.h"
#include "engine/core/Orvan_Vector.h"
#include "game/objects/Dosk_ServerEntity_UsableObject.h"

#include <deque>

enum DOSK_PICKUPS : u32
{
    DOSK_PICKUP_FOOD = 0,
    DOSK_PICKUP_GUMMI = 1,
    DOSK_PICKUP_HELIUM = 2,
    DOSK_PICKUP_FIRST_AMMO = 3,
    DOSK_PICKUP_LAST_AMMO = 14,
    DOSK_PICKUP_COLLECTABLE_PIMM = 19,
    DOSK_PICKUP_COLLECTABLE_DORB = 20,
    DOSK_PICKUP_COLLECTABLE_YELA = 21,
    DOSK_PICKUP_COLLECTABLE_TRUNE = 22,
    DOSK_PICKUP_INVINCIBILITY = 23,
    DOSK_PICKUP_POWER_SMALL = 24,
    DOSK_PICKUP_POWER_LARGE = 25,
};

class Dosk_ServerEntity_PickupObject : public Dosk_ServerEntity_UsableObject
{
public:
    static constexpr u16 CLASS_ID = 0x8005;
    static constexpr i32 CHUNK_VERSION = 8;
    static constexpr u32 UPDATE_SIZE = 108;
    // Pickup flags.
    static constexpr u32 FLAG_ARC_SPAWN = 0x80000000u;
    static constexpr u32 FLAG_RESPAWNS = 0x40000000u;
    static constexpr u32 FLAG_USED = 0x20000000u;
    static constexpr u32 FLAG_ARRIVED = 0x10000000u;
    static constexpr u32 FLAG_RUN_TIME = 0x08000000u;
    static constexpr u16 MSG_COLLECTABLE = 0x805C;
    static constexpr u32 COLLECTABLE_BYTES = 8;
    static constexpr u32 ORB_LANDING_SOUND = 0x649F0FE0u;
    static constexpr float FOOD_HIDE_DELAY = 0.175f;
    static constexpr float FULL = 1000.0f;
    static constexpr float FULL_HELIUM = 100.0f;
    static constexpr int EVENT_ACTIVATED = 10018;
    static constexpr int DIALOGUE_EAT = 53;
    // Why a character may not take it.
    static constexpr u32 REASON_PIMM = 1;
    static constexpr u32 REASON_DORB = 2;
    static constexpr u32 REASON_YELA = 3;
    static constexpr u32 REASON_TRUNE = 5;

    // The record's tail after the usable object's record.
    struct Tail
    {
        u32 uUseSound = 0;
        u32 uLandingSound = 0;
        u32 uFlags = 0;
        f32 fUseRadius = 1.0f;
        Orvan_Vector_3 xArcStart = {0.0f, 0.0f, 0.0f};
        Orvan_Vector_3 xArcEnd = {0.0f, 0.0f, 0.0f};
        f32 fArcHeight = 0.0f;
        f32 fArcSpeed = 1.0f;
        f32 fArcProgress = 0.0f;
        f32 fArcLength = 0.0f;
        f32 fRespawnTime = 0.0f;
        f32 fRespawnTimer = 0.0f;
        u32 uType = DOSK_PICKUP_FOOD;
        i32 iAmount = 100;
        Orvan_Vector_3 xPosition = {0.0f, 0.0f, 0.0f};
        Orvan_Matrix_3x3 xOrientation = {1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f};
    };

    // Tuning, registered per level.
    static f32 s_fDialogueFoodPickupRange;
    static f32 s_fSmallPowerPickup;
    static f32 s_fLargePowerPickup;
    static u32 g_uMaxLimitedPickups;
    static void AddConsoleCommands();

    explicit Dosk_ServerEntity_PickupObject(unsigned int uGUID);
    ~Dosk_ServerEntity_PickupObject() override;
    // Null when the record was refused; hidden exactly when inactive.
    static Dosk_ServerEntity_PickupObject* CreateFromChunkBuffer(unsigned int uGUID, Orvan_RecordCodec& rxRecord);
    // A run-time pickup; the caller sets its type, place and activity.
    static Dosk_ServerEntity_PickupObject* Create();

    // The tail by version: 72 bytes in 5, 120 in 6 to 8, none otherwise.
    static void DescribeTail(Orvan_RecordCodec& rxRecord, i32 iVersion, Tail& rxTail);
    // Version, the usable object's record, the tail. Reading drops the
    // body, keeps the arc length at least 0.01 and leaves a collected
    // collectable inactive; version 6 stands at its arc end.
    void DescribeRecord(Orvan_RecordCodec& rxRecord) override;
    bool CanBeSavedToChunk() const override { return !(m_xTail.uFlags & FLAG_RUN_TIME); }

    // A collected collectable ignores activation.
    bool HandleMessage(const Orvan_Message* pxMessage) override;
    // The arc while active; the hide delay, the delayed hiding and the
    // respawn while inactive.
    void Update() override;
    // The 108-byte update; the used and arrived bits are then cleared.
    void MakeClientUpdateMessage() override;

    bool CanUse(const Dosk_ServerEntity_Actor* pxActor, unsigned int* puReason) const override;
    bool IsInUseArea(const Dosk_ServerEntity_Actor* pxActor) const override;
    void Use(Dosk_ServerEntity_Actor* pxActor) override;
    void OnActivation() override;
    void OnDeactivation() override;
    // Food back at once (NPCs that ate it).
    void InstantRespawn();
    // Run-time power orbs are limited: the oldest goes when one too many is made.
    void SetType(DOSK_PICKUPS eType);

    const Orvan_Vector_3& GetPosition() const override { return m_xTail.xPosition; }
    void SetPosition(const Orvan_Vector_3& xPosition) override { m_xTail.xPosition = xPosition; }
    const Orvan_Matrix_3x3& GetOrientation() const override { return m_xTail.xOrientation; }
    void SetOrientation(const Orvan_Matrix_3x3& xOrientation) override { m_xTail.xOrientation = xOrientation; }
    void TeleportTo(const Orvan_Vector_3& xPosition, const Orvan_Matrix_3x3& xOrientation, bool bTellClients) override;

    // A live pickup of the GUID appears at the position without travelling
    // its arc (a destructible that held it broke).
    static void PlaceWithoutArc(unsigned int uGUID, const Orvan_Vector_3& xPosition);
    // The food line for a skin.
    static int FoodDialogueFor(u32 uSkinHash);
    static bool IsEdibleType(u32 uType) { return uType <= DOSK_PICKUP_HELIUM; }

    const Tail& GetTail() const { return m_xTail; }
    Tail& GetTail() { return m_xTail; }
    f32 GetHideDelay() const { return m_fHideDelay; }

    static Orvan_Hashed_List<Dosk_ServerEntity_PickupObject> s_xList;
    // Run-time power orbs, oldest first.
    static std::deque<u32> s_xLimitedPickups;

private:
    bool IsCollectedCollectable() const;
    static void ForgetLimited(u32 uGUID);
    void StartArc();

    Tail m_xTail;
    f32 m_fHideDelay = 0.0f;
    Orvan_Vector_3 m_xUserPosition = {0.0f, 0.0f, 0.0f};
};
