#pragma once
// The statue boss's client half: a client NPC whose head follows the aim
// its behaviour asks for and whose lines of sight meet its shape.
#include "game/npc/Dosk_ClientActor_NPC.h"

class Dosk_ClientActor_Gorgan : public Dosk_ClientActor_NPC
{
public:
    static constexpr u16 CLASSIFICATION = 0x8021;

    Dosk_ClientActor_Gorgan() { SetClassification(CLASSIFICATION); }
    ~Dosk_ClientActor_Gorgan() override = default;

    static Dosk_ClientActor_Gorgan* Create(const Orvan_Message* pxMessage);

    // Against the physical object's shape, not the actor's bounds.
    bool LOSTest(const Orvan_LOS_InputData* pxInput, Orvan_LOS_OutputData* pxOutput) override;
    // The aim angles while the server asks for the head aim.
    bool GetHeadEuler(Orvan_Euler_3& rxHead) const override;
};
