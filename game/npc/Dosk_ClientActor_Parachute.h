#pragma once
// The client half of the parachute NPC: a client NPC of its own class id.
#include "game/npc/Dosk_ClientActor_NPC.h"

class Dosk_ClientActor_Parachute : public Dosk_ClientActor_NPC
{
public:
    static constexpr u16 CLASSIFICATION = 0x802A;

    Dosk_ClientActor_Parachute() { SetClassification(CLASSIFICATION); }
    ~Dosk_ClientActor_Parachute() override = default;

    static Dosk_ClientActor_Parachute* Create(const Orvan_Message* pxMessage);
};
