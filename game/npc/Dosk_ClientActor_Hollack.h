#pragma once
// The Hollack's client half: a client NPC under its own class id, made
// from the first update for the entity.
#include "game/npc/Dosk_ClientActor_NPC.h"

class Dosk_ClientActor_Hollack : public Dosk_ClientActor_NPC
{
public:
    static constexpr u16 CLASSIFICATION = 0x8025;

    Dosk_ClientActor_Hollack();
    // Null when no memory can be had.
    static Dosk_ClientActor_Hollack* Create(const Orvan_Message* pxMessage);
};
