#pragma once
// The client half of a trampoline: a plain game physics object.
#include "game/objects/Dosk_ClientEntity_PhysicsObject.h"

class Dosk_ClientEntity_Trampoline : public Dosk_ClientEntity_PhysicsObject
{
public:
    Dosk_ClientEntity_Trampoline();
    // Made from the update that found no client half; null when memory runs out.
    static Dosk_ClientEntity_Trampoline* Create(const Orvan_Message* pxMessage);
};
