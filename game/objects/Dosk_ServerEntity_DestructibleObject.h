#pragma once
// A destructible object: a physics object with health that breaks when the
// health runs out, activating its linked entities (pickups hidden inside
// appear at its place) and playing its destruction sound and effect; with
// the respawn setting it comes back at full health instead. It can burn,
// explode at the first impact after the hand power dropped it, destroy
// itself some seconds after being set moving (at most six such timers run
// at once), and die in death volumes. Trune's mob works at it from a table
// of attractor slots that travel with the object.
#include "engine/core/Orvan_RecordArray.h"
#include "game/objects/Dosk_ServerEntity_PhysicsObject.h"

class Dosk_ServerEntity_DestructibleObject : public Dosk_ServerEntity_PhysicsObject
{
public:
    static constexpr u16 CLASS_ID = 0x8006;
    static constexpr i32 CHUNK_VERSION = 13;
    static constexpr u32 UPDATE_SIZE = 96;
    // Settings bits.
    static constexpr u32 SETTING_MOB_TARGET = 0x80000000u;
    static constexpr u32 SETTING_ONE_BLOW = 0x40000000u;
    static constexpr u32 SETTING_TARGETABLE = 0x20000000u;
    static constexpr u32 SETTING_EXPLODE_ON_IMPACT = 0x08000000u;
    static constexpr u32 SETTING_RECALLED = 0x04000000u;
    static constexpr u32 SETTING_BURNING = 0x02000000u;
    static constexpr u32 SETTING_HEALTH_BAR = 0x01000000u;
    static constexpr u32 SETTING_RESPAWN = 0x00800000u;
    static constexpr u32 SETTING_SHOWN_WHILE_HIDDEN = 0x00400000u;
    static constexpr u32 SETTING_SELF_DESTRUCT = 0x00200000u;
    static constexpr u32 SETTING_PICKUPS_AT_POSITION = 0x00100000u;
    static constexpr u32 SETTING_DIES_IN_DEATH_VOLUMES = 0x00080000u;
    static constexpr u32 DEFAULT_SETTINGS = SETTING_MOB_TARGET | SETTING_DIES_IN_DEATH_VOLUMES;
    // Mob tasks.
    static constexpr u32 TASK_DESTROY = 0;
    static constexpr u32 TASK_BUILD = 1;
    static constexpr u32 TASK_WAIT = 2;
    static constexpr u32 TASK_BUILD_BY_DAMAGE = 3;
    // Slot status: the member has arrived; bit 30 holds it there.
    static constexpr u32 SLOT_ARRIVED = 0x80000000u;
    static constexpr u32 SLOT_HOLD = 0x40000000u;
    static constexpr u32 NO_MEMBER = 999;
    static constexpr u16 MSG_SET_TARGETABLE = 0x8012;
    // Level events of the slot counts 0 to 8.
    static constexpr int EVENT_ARRIVED_COUNT = 10124;
    static constexpr int EVENT_ASSIGNED_COUNT = 10136;
    static constexpr u32 MAX_ANNOUNCED_COUNT = 8;
    static constexpr u32 NOT_ANNOUNCED = 999;
    static constexpr float BURN_DAMAGE = 20.0f;
    static constexpr float BURN_INTERVAL = 1.0f;
    static constexpr float SELF_DESTRUCT_SECONDS = 5.0f;
    static constexpr float SELF_DESTRUCT_START_SPEED_SQUARED = 0.5f;
    static constexpr u32 MAX_SELF_DESTRUCT_TIMERS = 6;
    static constexpr float FLOOR_CONTACT = 0.707f;
    static constexpr u16 CLASS_GORGAN = 0x8021;
    static constexpr u16 CLASS_BEVVY = 0x8023;

    struct MobAttractor
    {
        Orvan_Vector_3 xPosition = {0.0f, 0.0f, 0.0f};
        Orvan_Euler_3 xOrientation = {0.0f, 0.0f, 0.0f};
        u32 uMemberGuid = NO_MEMBER;
        u32 uStatus = 0;
    };
    // The record's own fields, after the physics object's record.
    struct Own
    {
        u32 uHitSound = 0;
        u32 uDestructionSound = 0;
        u32 uDestructionEffect = 0;
        u32 uDestructionEffectMarker = 0;
        f32 fExplosionRadius = 0.0f;
        f32 fExplosionDamage = 0.0f;
        Orvan_RecordArray<u32> auLinked;
        u32 uSettings = DEFAULT_SETTINGS;
        u32 uMobTask = TASK_DESTROY;
        u32 uSpare = 0;
        Orvan_RecordArray<MobAttractor> axSlots;
    };

    explicit Dosk_ServerEntity_DestructibleObject(unsigned int uGUID);
    ~Dosk_ServerEntity_DestructibleObject() override;
    // Null when the record was refused.
    static Dosk_ServerEntity_DestructibleObject* CreateFromChunkBuffer(unsigned int uGUID, Orvan_RecordCodec& rxRecord);

    // The own fields by version (hit sound from 1, sounds and effect from
    // 5, marker from 8, explosion from 6, settings from 2, task from 4,
    // slots from 3 with orientations from 7 and status from 12).
    static void DescribeOwn(Orvan_RecordCodec& rxRecord, i32 iVersion, Own& rxOwn);
    // Version, the physics object's record, the own fields. Reading gives
    // older records the settings they lacked, slots that face the object
    // before version 7, and clears every slot's arrival.
    void DescribeRecord(Orvan_RecordCodec& rxRecord) override;
    bool IsDestructibleObject() const override { return true; }

    // Destroy (2), set targetable (0x8012) and the fire rule of damage.
    bool HandleMessage(const Orvan_Message* pxMessage) override;
    // Mob building by damage, the one-blow rule, then the hit sound.
    void TakeDamageByMessage(const Dosk_Msg_Damage* pxDamage) override;
    // The linked entities, sound and effect; destroyed, or back to full
    // health with the respawn setting.
    void MakeDeadByMessage(const Dosk_Msg_Damage* pxDamage) override;
    // Self-destruct, the physics object, slots, impact explosion, burning, mob events.
    void Update() override;
    bool GetIsTargetable() const override;
    // The 96-byte update; the object stays on the periodic updates.
    void MakeClientUpdateMessage() override;

    // The mob's slots.
    void AddMobMember(unsigned int uNpcGuid);
    bool RemoveMobMember(unsigned int uNpcGuid);
    bool UpdateMobMemberStatus(unsigned int uNpcGuid, bool bArrived);
    const Orvan_Vector_3* GetMyAttractorPosition(unsigned int uNpcGuid) const;
    const Orvan_Euler_3* GetMyAttractorOrientation(unsigned int uNpcGuid) const;
    void RecallMobMembers();

    // The live destructible of a GUID; null for 999 or none.
    static Dosk_ServerEntity_DestructibleObject* FindEntity(unsigned int uGUID);

    const Own& GetOwn() const { return m_xOwn; }
    u32 GetSettings() const { return m_xOwn.uSettings; }
    // A wait at the object is over once its members have been recalled,
    // until the mob is ordered to it again.
    bool IsWaitOver() const { return (m_xOwn.uSettings & SETTING_RECALLED) != 0; }
    void SetSettings(u32 uSettings) { m_xOwn.uSettings = uSettings; }
    u32 GetMobTask() const { return m_xOwn.uMobTask; }
    u32 GetSlotCount() const { return m_xOwn.axSlots.Size(); }
    u32 GetArrivedCount() const { return m_uArrivedCount; }
    u32 GetAssignedCount() const { return m_uAssignedCount; }
    const MobAttractor* GetSlots() const { return m_xOwn.axSlots.Data(); }
    f32 GetSelfDestructTimer() const { return m_fSelfDestructTimer; }
    f32 GetBurnDamage() const { return m_fBurnDamage; }
    f32 GetBurnTimer() const { return m_fBurnTimer; }

    static Orvan_Hashed_List<Dosk_ServerEntity_DestructibleObject> s_xList;
    static u32 s_uNumSelfDestructTiming;

private:
    // Steps of the update.
    void UpdateSelfDestruct();
    void UpdateImpactExplosion();
    void UpdateMobEvents();
    void StopSelfDestructTimer();
    // The slot the member holds; null without one.
    MobAttractor* FindSlot(u32 uNpcGuid) const;
    void RecountSlots();
    static void SetHoldFlag(u32 uNpcGuid, bool bHold);
    bool IsImmuneTo(u32 uType) const;

    Own m_xOwn;
    f32 m_fSelfDestructTimer = -1.0f;
    u32 m_uArrivedCount = 0;
    u32 m_uAssignedCount = 0;
    u32 m_uLastArrivedAnnounced = NOT_ANNOUNCED;
    u32 m_uLastAssignedAnnounced = NOT_ANNOUNCED;
    Orvan_Vector_3 m_xPreviousPosition = {0.0f, 0.0f, 0.0f};
    f32 m_fBurnTimer = 0.0f;
    f32 m_fBurnDamage = 0.0f;
};
