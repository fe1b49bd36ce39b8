#pragma once
// A damager object: a physics object whose body hurts whatever touches it,
// with a damage that grows with the time in contact and an optional one-off
// contact damage that a lasting contact does not repeat. A lethal damager
// kills outright, a knock-back one pushes its victims away, and an actor
// killed here (or, lethal, any actor touched) can be handed to a linked
// death volume to be respawned.
#include "game/objects/Dosk_ServerEntity_PhysicsObject.h"

class Dosk_ServerEntity_DamagerObject : public Dosk_ServerEntity_PhysicsObject
{
public:
    static constexpr u16 CLASS_ID = 0x801F;
    static constexpr i32 CHUNK_VERSION = 1;
    static constexpr u32 MODE_LETHAL = 0x80000000u;
    static constexpr u32 MODE_KNOCK_BACK = 0x40000000u;
    static constexpr u32 RECENT = 4;
    // A contact seen again within this many seconds goes on.
    static constexpr float CONTACT_GAP = 0.5f;
    static constexpr u32 MOVE_DEATH_VOLUME = 0x540F6026u;
    // Contacts handled in one frame.
    static constexpr u32 MAX_REPORTS = 64;

    struct Own
    {
        u32 uDamageType = 4;
        f32 fDamageRate = 40.0f;
        f32 fContactDamage = 0.0f;
        u32 uModeFlags = 0;
        u32 auRecentGuids[RECENT] = {999, 999, 999, 999};
        f32 afRecentTimes[RECENT] = {0.0f, 0.0f, 0.0f, 0.0f};
        u32 uLinkedDeathVolume = 999;
    };
    struct Record
    {
        i32 iVersion = CHUNK_VERSION;
        Dosk_ServerEntity_PhysicsObject::Record xPhysicsObject;
        Own xOwn;
    };

    explicit Dosk_ServerEntity_DamagerObject(unsigned int uGUID);
    ~Dosk_ServerEntity_DamagerObject() override;
    // Null when the record was refused; the body reports object collisions.
    static Dosk_ServerEntity_DamagerObject* CreateFromChunkBuffer(unsigned int uGUID, Orvan_RecordCodec& rxRecord);

    // Version, the game physics object, then the own fields (the linked
    // death volume from 1).
    static void DescribeDamager(Orvan_RecordCodec& rxRecord, Record& rxDamager);
    void DescribeRecord(Orvan_RecordCodec& rxRecord) override;

    // The damage to each entity the body touches, then the physics object's update.
    void Update() override;

    const Own& GetOwn() const { return m_xOwn; }
    Own& GetOwn() { return m_xOwn; }

    static Orvan_Hashed_List<Dosk_ServerEntity_DamagerObject> s_xList;

private:
    static void DescribeOwn(Orvan_RecordCodec& rxRecord, i32 iVersion, Own& rxOwn);
    void Touch(u32 uGuid);
    // True when the contact is new (or came back after a gap).
    bool NoteContact(u32 uGuid, float fNow);

    Own m_xOwn;
};
