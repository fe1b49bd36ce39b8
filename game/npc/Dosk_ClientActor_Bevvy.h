#pragma once
// The flying boss's client half: a client NPC with the hit moves of a
// flying body.
#include "game/npc/Dosk_ClientActor_NPC.h"

class Dosk_ClientActor_Bevvy : public Dosk_ClientActor_NPC
{
public:
    static constexpr u16 CLASSIFICATION = 0x8023;

    Dosk_ClientActor_Bevvy();
    ~Dosk_ClientActor_Bevvy() override = default;

    static Dosk_ClientActor_Bevvy* Create(const Orvan_Message* pxMessage);
};
