#pragma once
// Yela's server half: the common player, plus her channelling of the hand
// power. The hand tells her when she takes it up; she leaves it on damage
// that breaks it, on death, when her port goes or when the hand stops, and
// sends the power's level and her channelling in her 148-byte update.
#include "engine/entity/Orvan_Hashed_List.h"
#include "game/actors/Dosk_ServerEntity_Player.h"

class Dosk_ServerEntity_HandOfOshan;

struct Dosk_Message_Yela_ClientUpdate;

class Dosk_ServerEntity_Yela : public Dosk_ServerEntity_Player
{
public:
    static constexpr u32 UPDATE_SIZE = 148;
    // Damage flag that breaks the hand power.
    static constexpr u32 DAMAGE_BREAKS_HAND = 0x200u;
    static constexpr int LINE_HAND_POWER = 77;
    // Upgrade bits of the hand power's levels.
    static constexpr u32 UPGRADE_HAND = 0x00800000u;
    static constexpr u32 UPGRADE_FLICK = 0x00400000u;
    static constexpr u32 UPGRADE_LIGHTNING = 0x00200000u;

    explicit Dosk_ServerEntity_Yela(unsigned int uGUID);
    ~Dosk_ServerEntity_Yela() override;

    // The hand power she takes up: her line, the out-of-action bit, and any
    // power-up immunity ended.
    void StartUsingHandOfOshan(Dosk_ServerEntity_HandOfOshan* pxHand);
    // Leaves the hand power when one is in use.
    void StopUsingHandOfOshan();
    bool IsUsingHandOfOshan() const { return m_uHandGuid != 999; }
    u32 GetHandInUseGuid() const { return m_uHandGuid; }
    // 0 without a hand in use; else 0 to 3 by the upgrades.
    i16 GetHandOfOshanLevel() const;

    void Update() override;
    void TakeDamageByMessage(const Dosk_Msg_Damage* pxDamage) override;
    void MakeDeadByMessage(const Dosk_Msg_Damage* pxDamage) override;
    void MakeClientUpdateMessage() override;
    unsigned int GetPowerPickupPFX() const override { return 0x3CA683D0u; }
    // Her rumbles come from the hand while she uses it and its client half
    // exists; false to leave the answer to the player.
    bool GetRumblerPosition(Orvan_Vector_3& rxPosition) const;

    static Orvan_Hashed_List<Dosk_ServerEntity_Yela> s_xList;

private:
    // Held by GUID: a level message may destroy the hand entity.
    u32 m_uHandGuid = 999;
};
