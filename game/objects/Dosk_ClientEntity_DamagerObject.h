#pragma once
// The client half of a damager object: a plain game physics object.
#include "game/objects/Dosk_ClientEntity_PhysicsObject.h"

class Dosk_ClientEntity_DamagerObject : public Dosk_ClientEntity_PhysicsObject
{
public:
    static constexpr u16 CLASS_ID = 0x801F;
    // Takes the pending client GUID.
    Dosk_ClientEntity_DamagerObject();
    // Made from the update that found no client half, which it then applies;
    // null when memory runs out.
    static Dosk_ClientEntity_DamagerObject* Create(const Orvan_Message* pxMessage);
};
