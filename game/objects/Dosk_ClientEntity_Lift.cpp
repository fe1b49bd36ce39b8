#include "game/objects/Dosk_ClientEntity_Lift.h"

#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/entity/Orvan_Message.h"

#include <new>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Dosk_ClientEntity_Lift* Dosk_ClientEntity_Lift::Create(const Orvan_Message* pxMessage)
{
    Dosk_ClientEntity_Lift* pxClient = new (std::nothrow) Dosk_ClientEntity_Lift();
    if (!pxClient)
        return nullptr;
    pxClient->HandleMessage(pxMessage);
    pxClient->InitialiseShapePositionAndOrientation();
    return pxClient;
}

bool Dosk_ClientEntity_Lift::HandleMessage(const Orvan_Message* pxMessage)
{
    return Orvan_ClientEntity_Lift::HandleMessage(pxMessage) ||
           Orvan_ClientEntity_PhysicalObject::HandleMessage(pxMessage);
}
