#pragma once
// Pimm's server half: the player with his slingshot ammunition (a count for
// each counted type, one shot spent for each projectile request), the
// updraft that acts on him for his glide, and, in the winged-flight game,
// the test of his flight path against the level's rings.
#include "engine/core/Orvan_Vector.h"
#include "engine/entity/Orvan_Hashed_List.h"
#include "game/actors/Dosk_ServerEntity_Player.h"

class Dosk_ServerEntity_Pimm : public Dosk_ServerEntity_Player
{
public:
    static constexpr u16 MSG_PROJECTILE_REQUEST = 0x8052;
    static constexpr u16 MSG_FLAK_HIT = 0x802A;
    // One count for each projectile type; only 2 to 13 are counted.
    static constexpr u32 AMMO_TYPES = 38;
    static constexpr u32 FIRST_COUNTED_AMMO = 2;
    static constexpr u32 LAST_COUNTED_AMMO = 13;
    static constexpr u32 MAX_AMMO = 99;
    static constexpr u32 UNLIMITED_AMMO = 65535;
    static constexpr i32 CHUNK_VERSION = 1;
    static constexpr int LINE_LOW_HEALTH = 29;
    static constexpr u32 GAME_TYPE_WINGS = 7;

    explicit Dosk_ServerEntity_Pimm(unsigned int uGUID);
    ~Dosk_ServerEntity_Pimm() override;

    bool HandleMessage(const Orvan_Message* pxMessage) override;
    void Update() override;
    // The 160-byte update: the player's, the updraft and the counted ammunition.
    void MakeClientUpdateMessage() override;
    // Its own version word, the player's record, then every ammunition count.
    void DescribeRecord(Orvan_RecordCodec& rxRecord) override;
    unsigned int GetPowerPickupPFX() const override { return 0x3CA683D0u; }

    // Adds up to 99; a type outside the 38 is ignored.
    void AddAmmo(u32 uCount, u32 uType);
    // The count of a counted type; 65535 (unlimited) for the others.
    u32 GetAmmoCount(u32 uType) const;
    // The negated updraft influence at his place, measured each update.
    f32 GetUpdraft() const { return m_fUpdraft; }
    const Orvan_Vector_3& GetPreviousRingTestPosition() const { return m_xPreviousPosition; }
    // In the winged-flight game, while active: every ring tests the path
    // since the last update (none on the first, or from the origin).
    void UpdateForPimmRings();

    static Orvan_Hashed_List<Dosk_ServerEntity_Pimm> s_xList;

private:
    f32 m_fUpdraft = 0.0f;
    u32 m_auAmmo[AMMO_TYPES] = {};
    Orvan_Vector_3 m_xPreviousPosition{0.0f, 0.0f, 0.0f};
};
