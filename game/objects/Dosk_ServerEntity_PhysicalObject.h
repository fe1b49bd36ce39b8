#pragma once
// The game's part of every physical object: its flags, damage immunity,
// maximum health, impact sound and the parent link a save holds, read and
// written around the engine's record. Only the record with its after-read
// steps and the impulse message exist so far; the game's other messages,
// damage and the retried link of a save wait for the game's objects.
#include "engine/entity/Orvan_ServerEntity_PhysicalObject.h"

class Dosk_ServerEntity_PhysicalObject : public virtual Orvan_ServerEntity_PhysicalObject
{
public:
    static constexpr i32 CHUNK_VERSION = 19;
    // Object flags.
    static constexpr u32 FLAG_CAN_BE_PICKED_UP = 0x40000000u;
    static constexpr u32 FLAG_IGNORES_POLY_0x8000 = 0x10000000u;
    static constexpr u32 FLAG_IMPACT_SOUND_ENABLED = 0x04000000u;
    // The impulse message: a vector and flags.
    static constexpr u16 MSG_IMPULSE = 0x8050;
    static constexpr u32 IMPULSE_BYTES = 16;
    static constexpr u32 IMPULSE_ZERO_MOMENTUM = 0x80000000u;
    static constexpr u32 IMPULSE_SCALE_BY_INVERSE_MASS = 0x40000000u;
    static constexpr u32 IMPULSE_LIMIT_LENGTH = 0x20000000u;
    static constexpr u16 POLY_FLAG_0x8000 = 0x8000;

    // The per-level console commands; none yet.
    static void AddConsoleCommands() {}

    // Flags and mask 0, maximum health the engine part's health, no pending
    // link; joins s_xList. The engine parts are built by the most derived class.
    explicit Dosk_ServerEntity_PhysicalObject(unsigned int uGUID);
    ~Dosk_ServerEntity_PhysicalObject() override;

    struct GamePart
    {
        u32 uObjectFlags = 0;
        u32 uDamageImmunityMask = 0;
        f32 fMaxHealth = 0.0f;
        u32 uImpactSoundEvent = 0;
        u32 uParentGUID = 999;
        u32 uParentAttachID = 0;
        u32 uSavedPhysicsType = 2;
    };
    struct Record
    {
        i32 iVersion = CHUNK_VERSION;
        Orvan_ServerEntity_PhysicalObject::Record xEngine;
        GamePart xGame;
    };
    // Version, the engine's record, the flags; the mask from 1, the maximum
    // health from 17 (before: the health just read), the impact sound from
    // 18, the parent link and the saved physics type from 19.
    static void DescribeGamePhysicalObject(Orvan_RecordCodec& rxRecord, Record& rxObject);
    void DescribeRecord(Orvan_RecordCodec& rxRecord) override;
    bool IsFilledFromChunkBuffer() const override { return false; }
    // The impulse (false without its payload); the rest is the engine's.
    bool HandleMessage(const Orvan_Message* pxMessage) override;

    u32 GetObjectFlags() const { return m_xGame.uObjectFlags; }
    u32 GetDamageImmunityMask() const { return m_xGame.uDamageImmunityMask; }
    f32 GetMaxHealth() const { return m_xGame.fMaxHealth; }
    u32 GetPendingParentGUID() const { return m_xGame.uParentGUID; }

    static Orvan_Hashed_List<Dosk_ServerEntity_PhysicalObject> s_xList;

protected:
    // The game's fields after the engine's record; fHealthRead stands in for
    // a maximum health older records lack.
    static void DescribeGamePart(Orvan_RecordCodec& rxRecord, i32 iVersion, GamePart& rxPart, f32 fHealthRead);

    GamePart m_xGame;
    f32 m_fLastImpactSoundTime;
};
