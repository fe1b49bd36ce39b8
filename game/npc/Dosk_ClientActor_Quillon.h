#pragma once
// Quillon's client half: a client NPC that can also fall and land.
#include "game/npc/Dosk_ClientActor_NPC.h"

class Dosk_ClientActor_Quillon : public Dosk_ClientActor_NPC
{
public:
    static constexpr u16 CLASSIFICATION = 0x8026;

    Dosk_ClientActor_Quillon();
    ~Dosk_ClientActor_Quillon() override = default;

    static Dosk_ClientActor_Quillon* Create(const Orvan_Message* pxMessage);
};
