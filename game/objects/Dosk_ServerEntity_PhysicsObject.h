#pragma once
// The game's movable objects (boxes, barrels, props): a game physical object
// on an engine physics object, with an opacity and the game's physics
// flags. The record, read and written as the levels hold it, the engine's
// behaviour and the settling of objects the hand power can move exist so
// far; the hand power's pick-up and snap, the material check, the wake by
// actors and the game's 80-byte update wait for the game's objects.
#include "engine/entity/Orvan_ServerEntity_PhysicsObject.h"
#include "game/objects/Dosk_ServerEntity_PhysicalObject.h"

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
    static constexpr u32 FLAG_JUST_DROPPED = 0x40000000u;
    static constexpr u32 FLAG_WATCHING_GROUND = 0x08000000u;
    static constexpr u32 FLAG_PROJECT_0x400 = 0x80000000u;
    static constexpr u32 FLAG_LOS_FILTER = 0x02000000u;
    static constexpr u32 UPDATE_SIZE = 80;

    // The per-level console commands; none yet.
    static void AddConsoleCommands() {}

    explicit Dosk_ServerEntity_PhysicsObject(unsigned int uGUID);
    ~Dosk_ServerEntity_PhysicsObject() override;

    // Null when the record was refused.
    static Dosk_ServerEntity_PhysicsObject* CreateFromChunkBuffer(unsigned int uGUID, Orvan_RecordCodec& rxRecord);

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
    void DescribeRecord(Orvan_RecordCodec& rxRecord) override;

    // The game physical object's messages.
    bool HandleMessage(const Orvan_Message* pxMessage) override;
    // The engine parts' updates; then an object the hand power can move
    // whose dynamic body has fallen asleep settles: it becomes externally
    // controlled and blocks the waypoint links under it.
    void Update() override;
    // The 80-byte update: the physical-object part, the opacity and the
    // client's two flags. A static object is then left off the periodic
    // updates unless an outside network is active.
    void MakeClientUpdateMessage() override;
    void ForceUpdateMessage() override {}
    bool IsFilledFromChunkBuffer() const override { return false; }

    f32 GetAlpha() const { return m_fAlpha; }
    u32 GetPhysicsFlags() const { return m_uPhysicsFlags; }

    static Orvan_Hashed_List<Dosk_ServerEntity_PhysicsObject> s_xList;

private:
    // Recomputes and blocks the links under the object; one console line says where it lies.
    void Settle();

    f32 m_fAlpha = 1.0f;
    u32 m_uPhysicsFlags = DEFAULT_PHYSICS_FLAGS;
};
