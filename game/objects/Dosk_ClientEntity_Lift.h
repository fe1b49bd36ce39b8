#pragma once
// The client half of the game's lifts: made from its first client update,
// it shows the engine part of the updates and plays the lift's sounds. The
// game's opacity waits for the game's objects.
#include "engine/entity/Orvan_ClientEntity_Lift.h"

class Dosk_ClientEntity_Lift : public virtual Orvan_ClientEntity_Lift
{
public:
    // Takes the pending client GUID.
    Dosk_ClientEntity_Lift() = default;
    // Made from the update that found no client half, which it then applies;
    // null when memory runs out.
    static Dosk_ClientEntity_Lift* Create(const Orvan_Message* pxMessage);

    // The lift's messages, then the physical object's.
    bool HandleMessage(const Orvan_Message* pxMessage) override;
};
