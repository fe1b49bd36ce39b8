/*
 * Creates a physics object with its own classification, feeding it the first message before its
 * shape, position and orientation are initialised.
 */
#include "game/objects/Dosk_ClientEntity_DamagerObject.h"

#include "engine/core/Orvan_MemoryManagement_System.h"

#include <new>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Dosk_ClientEntity_DamagerObject::Dosk_ClientEntity_DamagerObject() { SetClassification(CLASS_ID); }

Dosk_ClientEntity_DamagerObject* Dosk_ClientEntity_DamagerObject::Create(const Orvan_Message* pxMessage)
{
    Dosk_ClientEntity_DamagerObject* pxClient = new (std::nothrow) Dosk_ClientEntity_DamagerObject();
    if (!pxClient)
        return nullptr;
    pxClient->HandleMessage(pxMessage);
    pxClient->InitialiseShapePositionAndOrientation();
    return pxClient;
}
