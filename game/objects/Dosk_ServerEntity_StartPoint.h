#pragma once
// The game's start point: where a playable character starts, which one and
// from which blueprint. At level start every start point makes its
// character and the buddies already active are woken.
#include "engine/entity/Orvan_ServerEntity_StartPoint.h"

class Orvan_RecordCodec;

class Dosk_ServerEntity_StartPoint : public Orvan_ServerEntity_StartPoint
{
public:
    static constexpr u16 CLASS_ID = 0x8007;
    static constexpr u32 GAME_VERSION = 7;
    static constexpr u16 DEFAULT_CLASS = 0x8009;
    static constexpr u32 DEFAULT_BLUEPRINT = 0x1DB4F7A0u;
    // Version 6's flag word: set for the first character.
    static constexpr u32 V6_FIRST_CHARACTER = 0x80000000u;
    static constexpr u32 CHARACTER_GUID_BASE = 2000;

    explicit Dosk_ServerEntity_StartPoint(unsigned int uGUID);
    ~Dosk_ServerEntity_StartPoint() override;
    // Null when the record was refused.
    static Dosk_ServerEntity_StartPoint* CreateFromChunkBuffer(unsigned int uGUID, Orvan_RecordCodec& rxRecord);

    struct Record
    {
        u32 uGameVersion = GAME_VERSION;
        Orvan_ServerEntity_StartPoint::Record xEngine;
        u16 uCharacterIndex = 0;
        u16 uCharacterClass = DEFAULT_CLASS;
        u32 uBlueprint = DEFAULT_BLUEPRINT;
    };
    // The game's version, the engine's record, then from 7 the index, class
    // and blueprint; 6 holds class, a flag word and blueprint as three words.
    static void DescribeGameStartPoint(Orvan_RecordCodec& rxRecord, Record& rxPoint);
    void DescribeRecord(Orvan_RecordCodec& rxRecord) override;

    // Every start point makes its character, whatever its enabled bit; then
    // each active buddy is sent an activation from itself.
    static void CreatePlayers();

    u16 GetCharacterIndex() const { return m_uCharacterIndex; }
    u16 GetCharacterClass() const { return m_uCharacterClass; }
    u32 GetBlueprint() const { return m_uBlueprint; }

    static Orvan_Hashed_List<Dosk_ServerEntity_StartPoint> s_xList;

private:
    static void DescribeGamePart(Orvan_RecordCodec& rxRecord, u32 uGameVersion, Record& rxPoint);

    u16 m_uCharacterIndex = 0;
    u16 m_uCharacterClass = DEFAULT_CLASS;
    u32 m_uBlueprint = DEFAULT_BLUEPRINT;
};
