/*
 * Joins the engine's light code to the game's physics object for two kinds of light, the animated
 * one built on the destructible one. Messages are offered to the most specific handler first and
 * fall through to the physics object when refused. Updates run in the same order, light work
 * before the physics object's.
 */
#include "game/objects/Dosk_ClientEntity_AdvancedLight.h"

#include "engine/core/Orvan_MemoryManagement_System.h"

#include <new>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Dosk_ClientEntity_DestructibleLight::Dosk_ClientEntity_DestructibleLight()
{
    SetClassification(Orvan_ClientEntity_DestructibleLight::CLASSIFICATION);
}

Dosk_ClientEntity_DestructibleLight* Dosk_ClientEntity_DestructibleLight::Create(const Orvan_Message* pxMessage)
{
    Dosk_ClientEntity_DestructibleLight* pxLight = new (std::nothrow) Dosk_ClientEntity_DestructibleLight();
    if (!pxLight)
        return nullptr;
    // Applied before the shape is initialised, so that step works on an object which already holds
    // the message's state.
    pxLight->HandleMessage(pxMessage);
    pxLight->InitialiseShapePositionAndOrientation();
    return pxLight;
}

bool Dosk_ClientEntity_DestructibleLight::HandleMessage(const Orvan_Message* pxMessage)
{
    return HandleLightMessage(pxMessage) || Dosk_ClientEntity_PhysicsObject::HandleMessage(pxMessage);
}

void Dosk_ClientEntity_DestructibleLight::Update()
{
    UpdateLight();
    Orvan_ClientEntity_PhysicsObject::Update();
}

Dosk_ClientEntity_AdvancedLight::Dosk_ClientEntity_AdvancedLight()
{
    // The base constructor has already set the destructible light's classification; this one
    // replaces it.
    SetClassification(Orvan_ClientEntity_AdvancedLight::CLASSIFICATION);
}

Dosk_ClientEntity_AdvancedLight* Dosk_ClientEntity_AdvancedLight::Create(const Orvan_Message* pxMessage)
{
    Dosk_ClientEntity_AdvancedLight* pxLight = new (std::nothrow) Dosk_ClientEntity_AdvancedLight();
    if (pxLight)
        pxLight->HandleMessage(pxMessage);
    return pxLight;
}

bool Dosk_ClientEntity_AdvancedLight::HandleMessage(const Orvan_Message* pxMessage)
{
    // The second handler runs only if the first returns false.
    return HandleAdvancedMessage(pxMessage) || Dosk_ClientEntity_DestructibleLight::HandleMessage(pxMessage);
}

void Dosk_ClientEntity_AdvancedLight::Update()
{
    UpdateAdvanced();
    Dosk_ClientEntity_DestructibleLight::Update();
}
