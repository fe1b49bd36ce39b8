#pragma once
// The game's damage volume: a box that hurts the player characters and, if
// so set, the NPCs standing in it, with a damage that grows with the time
// inside and an extra amount on the first frame of contact. It can be
// unblockable, deactivates NPCs instead where asked, and moves downed
// player characters out through a linked death volume or back to their
// stored respawn location.
#include "engine/entity/Orvan_ServerEntity_DamageVolume.h"

class Dosk_ServerEntity_Actor;

class Dosk_ServerEntity_DamageVolume : public Orvan_ServerEntity_DamageVolume
{
public:
    static constexpr i32 GAME_VERSION = 2;
    static constexpr u32 OCCUPANTS = 4;
    static constexpr u32 FLAG_UNBLOCKABLE = 0x80000000u;
    static constexpr u32 TARGET_PLAYERS = 0x1;
    static constexpr u32 TARGET_NPCS = 0x2;
    // Game flags.
    static constexpr u32 GAME_DEATH_NOTICE = 0x80000000u;
    static constexpr u32 GAME_KNOCK_BACK = 0x40000000u;
    static constexpr u32 GAME_DEACTIVATE_NPCS = 0x20000000u;
    // The highest damage type a mask picks.
    static constexpr u32 LAST_PICKED_TYPE = 13;
    static constexpr u32 MOVE_KNOCKDOWN_DAZED = 0xEAF926AEu;
    // Added to an actor's position before the box test: 0.1 upwards.
    static const Orvan_Vector_3 xENTITY_OFFSET;

    struct Own
    {
        u32 uGameFlags = 0;
        f32 fContactDamage = 0.0f;
        u32 uLinkedDeathVolume = 999;
    };

    explicit Dosk_ServerEntity_DamageVolume(unsigned int uGUID);
    ~Dosk_ServerEntity_DamageVolume() override;
    // Null when the record was refused; updates only while active.
    static Dosk_ServerEntity_DamageVolume* CreateFromChunkBuffer(unsigned int uGUID, Orvan_RecordCodec& rxRecord);

    // The game's version, the engine's record, the game flags, the contact
    // damage from 1 and the linked death volume from 2.
    static void DescribeOwn(Orvan_RecordCodec& rxRecord, i32 iGameVersion, Own& rxOwn);
    void DescribeRecord(Orvan_RecordCodec& rxRecord) override;
    bool IsFilledFromChunkBuffer() const override { return false; }

    // The engine's answer; 3 and 4 also switch the updates.
    bool HandleMessage(const Orvan_Message* pxMessage) override;
    void Update() override;
    // Records the actor as an occupant of this frame and sends it the damage.
    void ApplyDamageToActor(const Dosk_ServerEntity_Actor* pxActor);
    // Whether the point (without the offset) lies in the box.
    bool Contains(const Orvan_Vector_3& xPoint) const;
    // Any damage volume's box, active or not.
    static bool IsPositionInAnyDamageVolume(const Orvan_Vector_3& xPoint);
    // The damage type of a mask: its lowest set bit among 0 to 13, 0 when
    // only higher bits are set.
    static u32 PickDamageType(u32 uMask);

    const Own& GetOwn() const { return m_xOwn; }
    const u32* GetCurrentOccupants() const { return m_auCurrent; }

    static Orvan_Hashed_List<Dosk_ServerEntity_DamageVolume> s_xList;

private:
    void HandleDownedPlayer(Dosk_ServerEntity_Actor& rxPlayer) const;
    void SendToActor(u16 uType, u32 uGUID) const;

    Own m_xOwn;
    u32 m_auCurrent[OCCUPANTS] = {999, 999, 999, 999};
    u32 m_auPrevious[OCCUPANTS] = {999, 999, 999, 999};
};
