#pragma once
// The client half of the statue boss's flap: a game client lift that is
// targetable while its server half is active.
#include "game/objects/Dosk_ClientEntity_Lift.h"

class Dosk_ClientEntity_GorganFlap : public Dosk_ClientEntity_Lift
{
public:
    Dosk_ClientEntity_GorganFlap();
    ~Dosk_ClientEntity_GorganFlap() override;
    // Made from the update that found no client half; null when memory runs out.
    static Dosk_ClientEntity_GorganFlap* Create(const Orvan_Message* pxMessage);
    // The live flap half of the GUID; null for 999 or none.
    static Dosk_ClientEntity_GorganFlap* FindEntity(unsigned int uGUID);
    // 3 makes it targetable, 4 not; then the lift's messages.
    bool HandleMessage(const Orvan_Message* pxMessage) override;

    static Orvan_Hashed_List<Dosk_ClientEntity_GorganFlap> s_xList;
};
