#include "game/objects/Dosk_ClientEntity_PhysicsObject.h"

#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/entity/Orvan_Message.h"

#include <new>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Dosk_ClientEntity_PhysicsObject* Dosk_ClientEntity_PhysicsObject::Create(const Orvan_Message* pxMessage)
{
    Dosk_ClientEntity_PhysicsObject* pxClient = new (std::nothrow) Dosk_ClientEntity_PhysicsObject();
    if (!pxClient)
        return nullptr;
    pxClient->HandleMessage(pxMessage);
    pxClient->InitialiseShapePositionAndOrientation();
    return pxClient;
}

bool Dosk_ClientEntity_PhysicsObject::HandleMessage(const Orvan_Message* pxMessage)
{
    return Orvan_ClientEntity_PhysicsObject::HandleMessage(pxMessage) ||
           Orvan_ClientEntity_PhysicalObject::HandleMessage(pxMessage);
}
