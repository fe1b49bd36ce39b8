#pragma once
// The barrel-throwing ape's client half: a client NPC of its own class id.
#include "game/npc/Dosk_ClientActor_NPC.h"

class Dosk_ClientActor_StubbornApe : public Dosk_ClientActor_NPC
{
public:
    static constexpr u16 CLASSIFICATION = 0x8020;

    Dosk_ClientActor_StubbornApe() { SetClassification(CLASSIFICATION); }
    ~Dosk_ClientActor_StubbornApe() override = default;

    static Dosk_ClientActor_StubbornApe* Create(const Orvan_Message* pxMessage);
};
