#pragma once
// The game's part of every object with a body, characters included: its
// flags, damage immunity, maximum health, impact sound and the parent link a
// save holds, read and written around the engine's record; the damage rules
// with the level events they fire, death and knock-back; the game's
// messages; sound and effect requests to its client halves; impact sounds.
#include "engine/entity/Orvan_ServerEntity_PhysicalObject.h"

struct Dosk_Msg_Damage;

class Dosk_ServerEntity_PhysicalObject : public virtual Orvan_ServerEntity_PhysicalObject
{
public:
    static constexpr i32 CHUNK_VERSION = 19;
    // Object flags.
    static constexpr u32 FLAG_WAS_COLLIDABLE_WHEN_HIDDEN = 0x80000000u;
    static constexpr u32 FLAG_CAN_BE_PICKED_UP = 0x40000000u;
    static constexpr u32 FLAG_IGNORES_POLY_0x8000 = 0x10000000u;
    static constexpr u32 FLAG_IMPACT_SOUND_ARMED = 0x08000000u;
    static constexpr u32 FLAG_IMPACT_SOUND_ENABLED = 0x04000000u;
    // The game's messages.
    enum : u16
    {
        MSG_BLOCK_LINKS = 0x8010,
        MSG_UNBLOCK_LINKS = 0x8011,
        MSG_LINK_TO_PARENT = 0x8014,
        MSG_UNLINK_FROM_PARENT = 0x8016,
        MSG_HEALTH_RESET = 0x801E,
        MSG_PFX = 0x8022,
        MSG_DIALOGUE = 0x8023,
        MSG_DAMAGE_REQUEST = 0x8024,
        MSG_DAMAGE = 0x804F,
        MSG_IMPULSE = 0x8050,
        MSG_PROJECTILE_REQUEST = 0x8052,
        MSG_SOUND = 0x805D,
        MSG_PFX_WITH_ID = 0x8064,
    };
    // Payload sizes.
    static constexpr u32 IMPULSE_BYTES = 16;
    static constexpr u32 SOUND_BYTES = 20;
    static constexpr u32 PFX_BYTES = 36;
    static constexpr u32 PFX_WITH_ID_BYTES = 40;
    static constexpr u32 DIALOGUE_BYTES = 12;
    static constexpr u32 DAMAGE_REQUEST_BYTES = 12;
    static constexpr u32 LINK_TO_PARENT_BYTES = 8;
    // Impulse flags.
    static constexpr u32 IMPULSE_ZERO_MOMENTUM = 0x80000000u;
    static constexpr u32 IMPULSE_SCALE_BY_INVERSE_MASS = 0x40000000u;
    static constexpr u32 IMPULSE_LIMIT_LENGTH = 0x20000000u;
    // Sound request flag: a position is given.
    static constexpr u32 SOUND_POSITION_GIVEN = 0x80000000u;
    // Effect request flags.
    static constexpr u32 PFX_ATTACH = 0x80000000u;
    static constexpr u32 PFX_POSITION_GIVEN = 0x40000000u;
    static constexpr u32 PFX_DIRECTION_GIVEN = 0x20000000u;
    // Damage request flag: kill outright.
    static constexpr u32 DAMAGE_REQUEST_KILL = 0x80000000u;
    // Bit 31 of the engine's link word: the object takes damage.
    static constexpr u32 TAKES_DAMAGE = LINK_WORD_MARK;
    static constexpr u16 POLY_FLAG_0x8000 = 0x8000;
    // Level events fired by damage.
    static constexpr int EVENT_DAMAGED = 10000;
    static constexpr int EVENT_HEALTH_DECREASED = 10001;
    static constexpr int EVENT_HEALTH_AT_PERCENT = 10020;
    static constexpr int EVENT_HIT_BY_PLAYER_CHARACTER = 10145;

    // Tuning, registered per level.
    static f32 s_fHoOFlickImpulseStrength;
    static f32 s_fSoundHoOImpactRepeatDelay;
    static void AddConsoleCommands();

    // Flags and mask 0, maximum health the engine part's health, no pending
    // link; joins s_xList. The engine parts are built by the most derived class.
    explicit Dosk_ServerEntity_PhysicalObject(unsigned int uGUID);
    // Unblocks the listed links and refreshes their waypoints.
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
    // Reading then retypes a body with a pending link, clears the attached
    // flag and applies flag 28 to the body's poly flags.
    void DescribeRecord(Orvan_RecordCodec& rxRecord) override;
    bool IsFilledFromChunkBuffer() const override { return false; }

    // The live object of the GUID; null for 999 or none.
    static Dosk_ServerEntity_PhysicalObject* FindEntity(unsigned int uGUID);

    bool HandleMessage(const Orvan_Message* pxMessage) override;
    // The pending parent link, following the client's attachment, the
    // impact sound, then the engine part's update.
    void Update() override;
    void MakeDead() override { MakeDeadByMessage(nullptr); }
    // Once, while health is above 0: unlinks a physics-linked object, fires
    // the destruction blocks, health 0.
    virtual void MakeDeadByMessage(const Dosk_Msg_Damage* pxDamage);
    // Knock-back, health and the level events, in that order.
    virtual void TakeDamageByMessage(const Dosk_Msg_Damage* pxDamage);
    // The 72-byte physical-object update.
    void MakeClientUpdateMessage() override;
    void UpdateWaypointLinkBlocks(bool bUnblock) override;
    virtual void ApplyImpulse(const Orvan_Vector_3& xImpulse);
    virtual void WakePhysicsObject();
    // The world centre of the body's box; the position without one.
    virtual void GetTargetPoint(Orvan_Vector_3& rxOut) const;
    virtual Orvan_Vector_3 GetVTPosition() const { return GetPosition(); }
    virtual bool GetIsTargetable() const { return true; }
    virtual bool CanKnockBack(const Dosk_Msg_Damage* pxDamage) const { return true; }
    // Actors show health on the HUD; nothing here.
    virtual void SetHUDHealth(float fHealth) {}

    bool CanBePickedUpByHandOfOshan() const { return (m_xGame.uObjectFlags & FLAG_CAN_BE_PICKED_UP) != 0; }
    void SetCanBePickedUpByHandOfOshan(bool bCan) { SetObjectFlag(FLAG_CAN_BE_PICKED_UP, bCan); }
    void SetSoundEventImpactEnabled(bool bEnabled) { SetObjectFlag(FLAG_IMPACT_SOUND_ENABLED, bEnabled); }
    // Message 0x805D to the client halves; nothing for hash 0.
    void PlaySoundEventOnClients(unsigned int uSoundEventHash, const Orvan_Vector_3* pxPosition) const;
    // Message 0x8022 to the client halves; nothing for hash 0.
    void PlayPFXOnClients(unsigned int uEffectHash, unsigned int uMarkerHash, bool bAttach,
                          const Orvan_Vector_3* pxPosition, const Orvan_Vector_3* pxDirection) const;

    bool TakesDamage() const { return (m_uLinkWord & TAKES_DAMAGE) != 0; }
    void SetTakesDamage(bool bTakes) { m_uLinkWord = bTakes ? (m_uLinkWord | TAKES_DAMAGE) : (m_uLinkWord & ~TAKES_DAMAGE); }
    u32 GetObjectFlags() const { return m_xGame.uObjectFlags; }
    void SetObjectFlags(u32 uFlags) { m_xGame.uObjectFlags = uFlags; }
    u32 GetDamageImmunityMask() const { return m_xGame.uDamageImmunityMask; }
    void SetDamageImmunityMask(u32 uMask) { m_xGame.uDamageImmunityMask = uMask; }
    f32 GetMaxHealth() const { return m_xGame.fMaxHealth; }
    void SetMaxHealth(f32 fHealth) { m_xGame.fMaxHealth = fHealth; }
    u32 GetImpactSoundEvent() const { return m_xGame.uImpactSoundEvent; }
    void SetImpactSoundEvent(u32 uHash) { m_xGame.uImpactSoundEvent = uHash; }
    u32 GetPendingParentGUID() const { return m_xGame.uParentGUID; }
    u32 GetPendingParentAttachID() const { return m_xGame.uParentAttachID; }

    static Orvan_Hashed_List<Dosk_ServerEntity_PhysicalObject> s_xList;

protected:
    // The game's fields after the engine's record; fHealthRead stands in for
    // a maximum health older records lack.
    static void DescribeGamePart(Orvan_RecordCodec& rxRecord, i32 iVersion, GamePart& rxPart, f32 fHealthRead);
    void SetObjectFlag(u32 uFlag, bool bOn)
    {
        m_xGame.uObjectFlags = bOn ? (m_xGame.uObjectFlags | uFlag) : (m_xGame.uObjectFlags & ~uFlag);
    }
    // Messages 3 (on) and 4 (off) of the switchable volumes: level event 0 or
    // 1 on a change, the bit in ruFlags, visibility and updates; false for
    // other messages.
    bool HandleSwitchMessage(const Orvan_Message* pxMessage, u32& ruFlags, u32 uActiveBit);
    // The health events of a change from fOld; 10000 always.
    void FireDamageEvents(const Dosk_Msg_Damage& rxDamage, f32 fOld);
    // A message of the type carrying a copy of the payload to the client halves.
    void SendToClientHalves(u16 uType, const u8* pucPayload, u32 uBytes) const;

    GamePart m_xGame;
    f32 m_fLastImpactSoundTime;

private:
    void HandleImpulse(const u8* pucPayload);
    void HandleDamageRequest(const Orvan_Message& rxMessage);
    void BlockLinksByMessage();
};
