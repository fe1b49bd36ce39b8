#pragma once
// The client half of the game's physics objects: made from its first client
// update, it shows the engine part of the updates. The game's opacity and
// flags, its death and its ray filter wait for the game's objects.
#include "engine/entity/Orvan_ClientEntity_PhysicsObject.h"

class Dosk_ClientEntity_PhysicsObject : public virtual Orvan_ClientEntity_PhysicsObject
{
public:
    // Takes the pending client GUID.
    Dosk_ClientEntity_PhysicsObject() = default;
    // Made from the update that found no client half, which it then applies;
    // null when memory runs out.
    static Dosk_ClientEntity_PhysicsObject* Create(const Orvan_Message* pxMessage);

    // Updates, then the physical object's messages.
    bool HandleMessage(const Orvan_Message* pxMessage) override;
};
