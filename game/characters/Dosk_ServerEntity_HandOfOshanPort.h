#pragma once
// A hand power port: the interactive object at which Yela calls up the hand
// power. Its use tells the hand power who used it (the start message itself
// comes through the level's static messages); destroying it ends the hand
// power of the Yela who last used it.
#include "engine/entity/Orvan_Hashed_List.h"
#include "game/objects/Dosk_ServerEntity_Interactive.h"

class Orvan_RecordCodec;

class Dosk_ServerEntity_HandOfOshanPort : public Dosk_ServerEntity_Interactive
{
public:
    static constexpr u16 CLASS_ID = 0x8018;

    explicit Dosk_ServerEntity_HandOfOshanPort(unsigned int uGUID);
    ~Dosk_ServerEntity_HandOfOshanPort() override;
    // An interactive object's record; null when it was refused.
    static Dosk_ServerEntity_HandOfOshanPort* CreateFromChunkBuffer(unsigned int uGUID, Orvan_RecordCodec& rxRecord);

    // Records any user for the hand power, then the interactive use; a Yela
    // user is kept.
    void Use(Dosk_ServerEntity_Actor* pxActor) override;
    // Destroy (2) first ends the kept Yela's hand power.
    bool HandleMessage(const Orvan_Message* pxMessage) override;

    u32 GetYelaUser() const { return m_uYelaUser; }

    static Orvan_Hashed_List<Dosk_ServerEntity_HandOfOshanPort> s_xList;

private:
    u32 m_uYelaUser = 999;
};
