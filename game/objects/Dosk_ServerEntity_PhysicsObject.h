#pragma once
// The game's movable objects (boxes, barrels, props): a game physical object
// on an engine physics object, with an opacity and the game's physics
// flags. Objects the hand power can move are picked up, dropped and snapped
// onto snap-to points, with the level events of those moments; a thrown
// object that falls asleep settles and blocks the navigation links under it.
#include "engine/core/Orvan_Quat.h"
#include "engine/entity/Orvan_ServerEntity_PhysicsObject.h"
#include "game/objects/Dosk_ServerEntity_PhysicalObject.h"

class Dosk_ServerEntity_HandOfOshan_SnapToPoint;

class Dosk_ServerEntity_PhysicsObject : public Dosk_ServerEntity_PhysicalObject,
                                        public virtual Orvan_ServerEntity_PhysicsObject
{
public:
    static constexpr i32 CHUNK_VERSION = 5;
    static constexpr u32 DEFAULT_PHYSICS_FLAGS = 0x02000000u;
    // Bits 27 to 30 hold run-time state and never come from a record.
    static constexpr u32 RUN_TIME_PHYSICS_FLAGS = 0x78000000u;
    static constexpr u32 DAMAGE_TYPE_3 = 1u << 3;
    // Physics flags.
    static constexpr u32 FLAG_PROJECT_0x400 = 0x80000000u;
    static constexpr u32 FLAG_JUST_DROPPED = 0x40000000u;
    static constexpr u32 FLAG_HELD = 0x20000000u;
    static constexpr u32 FLAG_SNAPPED = 0x10000000u;
    static constexpr u32 FLAG_WATCHING_GROUND = 0x08000000u;
    static constexpr u32 FLAG_NOT_IN_GROUP_2 = 0x04000000u;
    static constexpr u32 FLAG_LOS_FILTER = 0x02000000u;
    static constexpr u32 FLAG_ACTORS_DONT_PUSH = 0x01000000u;
    static constexpr u32 UPDATE_SIZE = 80;
    // Bit 30 of the update's flag word: the client filters rays (bit 25 here).
    static constexpr u32 CLIENT_FLAG_LOS_FILTER = 0x40000000u;
    // Level events of the hand power's moments.
    static constexpr int EVENT_PERMANENT_SNAP = 10013;
    static constexpr int EVENT_TEMPORARY_SNAP = 10014;
    static constexpr int EVENT_TEMPORARY_UNSNAP = 10015;
    static constexpr int EVENT_PICKED_UP = 10016;
    static constexpr int EVENT_DROPPED = 10017;
    static constexpr float MAX_SNAP_SECONDS = 5.0f;
    // Collision groups while snapped and after.
    static constexpr unsigned int SNAPPED_GROUPS = 8;
    static constexpr unsigned int FREE_GROUPS = 1;
    static constexpr unsigned int GROUP_2 = 2;
    static constexpr u16 POLY_FLAG_0x2000 = 0x2000;
    // The ground material that answers a landing with its effect and sound,
    // probed from just above the object's lowest points.
    static constexpr u32 LANDING_MATERIAL_TYPE = 10;
    static constexpr u32 LANDING_EFFECT = 0x5CAE98A4;
    static constexpr u32 LANDING_SOUND = 0x084CA3B6;
    static constexpr float LANDING_PROBE_ABOVE = 0.15f;
    static constexpr float LANDING_PROBE_LENGTH = 0.5f;

    // Tuning, registered per level.
    static f32 s_fHoOSnapSpeed;
    static Orvan_Vector_3 dbg_xHOOObjectInitialDropVelocity;
    static void AddConsoleCommands();

    explicit Dosk_ServerEntity_PhysicsObject(unsigned int uGUID);
    ~Dosk_ServerEntity_PhysicsObject() override;

    // Null when the record was refused.
    static Dosk_ServerEntity_PhysicsObject* CreateFromChunkBuffer(unsigned int uGUID, Orvan_RecordCodec& rxRecord);
    // A new object on a dynamic body with a run-time GUID; its first update
    // makes its client half. Null when memory runs out.
    static Dosk_ServerEntity_PhysicsObject* Create();

    struct Record
    {
        i32 iVersion = CHUNK_VERSION;
        Orvan_ServerEntity_PhysicsObject::PhysicsPart xPhysics;
        Dosk_ServerEntity_PhysicalObject::Record xObject;
        f32 fAlpha = 1.0f;
        u32 uPhysicsFlags = DEFAULT_PHYSICS_FLAGS;
    };
    // Version, the physics part, the game physical object's record, the
    // opacity from 2 and the physics flags from 3.
    static void DescribeGamePhysicsObject(Orvan_RecordCodec& rxRecord, Record& rxObject);
    // Reading drops the run-time bits; an object the hand can move is fixed
    // by a version-0 record and (unless destructible) meets faces with poly
    // flag 0x2000; older records gain bit 25 (below 4) and bit 24 (below 5).
    void DescribeRecord(Orvan_RecordCodec& rxRecord) override;
    // Applies bits 26 and 24 to the body.
    void PostLoadInitialise() override;

    // The game physical object's messages.
    bool HandleMessage(const Orvan_Message* pxMessage) override;
    // The engine parts' updates; then, for an object the hand can move, the
    // snap search after a drop, the snap motion, and the settling of a
    // dynamic body that falls asleep (actors touching it wake it).
    void Update() override;
    // Death, then one more client update.
    void MakeDeadByMessage(const Dosk_Msg_Damage* pxDamage) override;
    // The 80-byte update: the physical-object part, the opacity and the
    // client's two flags. A static object is then left off the periodic
    // updates unless an outside network is active.
    void MakeClientUpdateMessage() override;
    void ForceUpdateMessage() override {}
    // The 80 bytes of the update, which longer updates begin with.
    void FillPhysicsUpdate(u8* pucPayload) const;
    bool IsFilledFromChunkBuffer() const override { return false; }
    // Destructible objects keep meeting faces with poly flag 0x2000.
    virtual bool IsDestructibleObject() const { return false; }

    // Where the holding hand power holds it while held; else the body's place.
    const Orvan_Vector_3& GetPosition() const override;

    // The hand power's notifications.
    void OnHoOPickedUp(unsigned int uHolderGuid);
    void OnHoODropped();
    void OnHoOPermanentSnap() { SetSnapped(true, EVENT_PERMANENT_SNAP); }
    void OnHoOTemporarySnap() { SetSnapped(true, EVENT_TEMPORARY_SNAP); }
    void OnHoOTemporaryUnsnap() { SetSnapped(false, EVENT_TEMPORARY_UNSNAP); }
    // Starts the move onto the snap point when a sweep of the object's box
    // reaches its snap position; false (and no snap) when it is blocked.
    bool StartSnap(const Dosk_ServerEntity_HandOfOshan_SnapToPoint& rxSnap, float fDistanceSquared);

    f32 GetAlpha() const { return m_fAlpha; }
    u32 GetPhysicsFlags() const { return m_uPhysicsFlags; }
    u32 GetHolderGuid() const { return m_uHolderGuid; }
    u32 GetSnapTargetGuid() const { return m_uSnapTargetGuid; }
    f32 GetSnapDuration() const { return m_fSnapDuration; }

    static Orvan_Hashed_List<Dosk_ServerEntity_PhysicsObject> s_xList;

protected:
    // Sends an update to the client halves; a static object is then left
    // off the periodic updates unless an outside network is active.
    void SendPhysicsUpdate(const u8* pucPayload, u32 uBytes);

private:
    // Recomputes and blocks the links under the object; one console line says where it lies.
    void Settle();
    // While watching the ground: an environment contact on the landing
    // material plays its effect and sound and ends the watch.
    void CheckLandingMaterial();
    // Moves along the snap; true when it has arrived.
    bool UpdateSnap();
    // Snapped: collision groups 8; free: 1. Fires the event.
    void SetSnapped(bool bSnapped, int iEvent);

    f32 m_fAlpha = 1.0f;
    u32 m_uPhysicsFlags = DEFAULT_PHYSICS_FLAGS;
    u32 m_uHolderGuid = NO_PARENT;
    // Looked up by GUID at every use: the point may go.
    u32 m_uSnapTargetGuid = NO_PARENT;
    Orvan_Vector_3 m_xSnapOffset = {0.0f, 0.0f, 0.0f};
    f32 m_fSnapStartTime = 0.0f;
    f32 m_fSnapDuration = 0.0f;
    Orvan_Quat m_xSnapStartOrientation = {0.0f, 0.0f, 0.0f, 1.0f};
};
