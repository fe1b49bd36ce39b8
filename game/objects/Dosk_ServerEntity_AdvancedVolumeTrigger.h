#pragma once
// The game's volume trigger: the engine's oriented boxes and trigger logic,
// with the game deciding who occupies them (players, buddies, other NPCs,
// one named entity, both characters together, or one playable character),
// optionally only while standing on the ground. Never updates a client.
#include "engine/entity/Orvan_ServerEntity_AdvancedVolumeTrigger.h"

class Dosk_ServerEntity_Actor;

class Dosk_ServerEntity_AdvancedVolumeTrigger : public Orvan_ServerEntity_AdvancedVolumeTrigger
{
public:
    static constexpr i32 CHUNK_VERSION = 1;
    // The occupant mode.
    static constexpr u32 MODE_PLAYERS = 0x80000000u;
    static constexpr u32 MODE_BUDDIES = 0x40000000u;
    static constexpr u32 MODE_ON_GROUND = 0x20000000u;
    // Occupant kinds, by bit.
    enum : u32
    {
        KIND_CHARACTERS = 0,
        KIND_NPCS = 1,
        KIND_TARGET = 2,
        KIND_BOTH = 3,
        KIND_DORB = 4,
        KIND_PIMM = 5,
        KIND_TRUNE = 6,
        KIND_YELA = 7,
    };
    // Added to every tested position: a character standing on a box's face
    // (y pointing down) counts as inside it.
    static const Orvan_Vector_3 xENTITY_OFFSET;

    explicit Dosk_ServerEntity_AdvancedVolumeTrigger(unsigned int uGUID);
    // Null when the record was refused.
    static Dosk_ServerEntity_AdvancedVolumeTrigger* CreateFromChunkBuffer(unsigned int uGUID, Orvan_RecordCodec& rxRecord);

    // The engine's record, then the game version and (from 1) the mode;
    // version 0 counts players and buddies.
    void DescribeRecord(Orvan_RecordCodec& rxRecord) override;
    static void DescribeGamePart(Orvan_RecordCodec& rxRecord, i32& riVersion, u32& ruMode);

    // Kinds in ascending bit order; the first occupied one answers. A target
    // that names a live object answers at once, in or out.
    bool IsVolumeOccupied() override;
    void MakeClientUpdateMessage() override {}

    bool ContainsPlayer() const;
    bool ContainsNPC() const;
    bool ContainsBuddy() const;
    bool ContainsSpecificBuddy(int iCharacterType) const;
    // The client half's body for players (none: not on the ground).
    bool IsPlayerOnGround(const unsigned int& ruGUID) const;

    u32 GetMode() const { return m_uMode; }

private:
    // Live, active, inside, and on the ground when the mode asks it.
    bool Counts(const Dosk_ServerEntity_Actor& rxActor, bool bPlayer) const;
    bool IsInside(const Orvan_Vector_3& xPosition) const { return Contains(xPosition + xENTITY_OFFSET); }
    // Kind 2: 1 inside, 0 outside, -1 when the target names no object.
    int TargetInside() const;
    int CountBoth() const;
    bool ContainsCharacter(u16 uPlayerClass, int iCharacterType) const;

    u32 m_uMode = MODE_PLAYERS | MODE_BUDDIES;
};
