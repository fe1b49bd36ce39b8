#pragma once
// Wibb's server half: a player that cannot be hurt and is never written into
// checkpoint saves. Trune's server half makes the one Wibb of a level under
// GUID 2004 and gives her to Trune's player while she is put down.
#include "engine/entity/Orvan_Hashed_List.h"
#include "game/actors/Dosk_ServerEntity_Player.h"

class Dosk_ServerEntity_Wibb : public Dosk_ServerEntity_Player
{
public:
    static constexpr u16 CLASS_ID = 0x800C;
    static constexpr u32 SKIN = 0x7BD141D9u;
    static constexpr u32 BB_TYPE = 4;

    // Skin, collision box and box type 4; no controller yet.
    explicit Dosk_ServerEntity_Wibb(unsigned int uGUID);
    ~Dosk_ServerEntity_Wibb() override;

    // False for no message, else the player's.
    bool HandleMessage(const Orvan_Message* pxMessage) override;
    // She takes no damage, flinches at nothing and never dies of it.
    void TakeDamageByMessage(const Dosk_Msg_Damage* pxDamage) override {}
    bool IsFilledFromChunkBuffer() const override { return true; }
    // Checkpoint saves skip her.
    bool CanBeSavedToChunk() const override { return false; }
    Orvan_Vector_3 GetVTPosition() const override { return GetPosition(); }

    static Orvan_Hashed_List<Dosk_ServerEntity_Wibb> s_xList;
};
