#pragma once
// The engine's part of a box that hurts what is inside it: the box, the
// damage, target and damage-type words and the active flag. The game's
// damage volume supplies the update that applies the damage.
#include "engine/core/Orvan_Bounding_Box.h"
#include "engine/entity/Orvan_Entity_Server.h"
#include "engine/entity/Orvan_Hashed_List.h"

class Orvan_ServerEntity_DamageVolume : public Orvan_Entity_Server
{
public:
    static constexpr u16 CLASS_ID = 22;
    static constexpr u32 CHUNK_VERSION = 4;
    static constexpr u32 FLAG_ACTIVE = 0x40000000u;
    // The flag bits the chunk carries.
    static constexpr u32 FLAG_BIT_31 = 0x80000000u;
    static constexpr u32 FLAG_BIT_29 = 0x20000000u;

    explicit Orvan_ServerEntity_DamageVolume(unsigned int uGUID);
    ~Orvan_ServerEntity_DamageVolume() override;

    bool HandleMessage(const Orvan_Message* pxMessage) override;
    void Update() override = 0;
    bool CanBeSavedToChunk() const override { return true; }
    // Version, the server part (from version 4), the box, damage, flags
    // (of which the record carries bits 31, 30 and, from version 3, 29; the
    // other bits keep their values), target and damage types.
    void DescribeRecord(Orvan_RecordCodec& rxRecord) override;
    static void DescribePart(Orvan_RecordCodec& rxRecord, Orvan_RecordArray<Event>& raxEvents, Orvan_Bounding_Box& rxBox,
                             f32& rfDamage, u32& ruFlags32, u32& ruTarget, u32& ruDamageTypes);

    bool IsActive() const { return (m_uFlags32 & FLAG_ACTIVE) != 0; }

    Orvan_Bounding_Box m_xBox = {1.0e30f, -1.0e30f, 1.0e30f, -1.0e30f, 1.0e30f, -1.0e30f};
    f32 m_fDamage = 0.0f;
    u32 m_uTarget = 0;
    u32 m_uDamageTypes = 0;
    u32 m_uFlags32 = 0;

    static Orvan_Hashed_List<Orvan_ServerEntity_DamageVolume> s_xList;
};
