#pragma once
// The client halves of the game's lights: a lamp's is made from its first
// light update, an animated light's from its creation message (0x6D). The
// light's handlers answer first, and a message one of them takes goes no
// further: the light update is not the physics object's update.
#include "engine/effects/Orvan_ClientEntity_AdvancedLight.h"
#include "game/objects/Dosk_ClientEntity_PhysicsObject.h"

class Dosk_ClientEntity_DestructibleLight : public Dosk_ClientEntity_PhysicsObject,
                                            public virtual Orvan_ClientEntity_DestructibleLight
{
public:
    Dosk_ClientEntity_DestructibleLight();
    // Made from the update that found no client half, which it then applies;
    // null when memory runs out.
    static Dosk_ClientEntity_DestructibleLight* Create(const Orvan_Message* pxMessage);
    bool HandleMessage(const Orvan_Message* pxMessage) override;
    void Update() override;
};

class Dosk_ClientEntity_AdvancedLight : public Dosk_ClientEntity_DestructibleLight,
                                        public virtual Orvan_ClientEntity_AdvancedLight
{
public:
    Dosk_ClientEntity_AdvancedLight();
    // Made from the creation message, which it then applies; null when
    // memory runs out.
    static Dosk_ClientEntity_AdvancedLight* Create(const Orvan_Message* pxMessage);
    bool HandleMessage(const Orvan_Message* pxMessage) override;
    void Update() override;
};
