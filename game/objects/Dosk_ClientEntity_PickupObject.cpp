#include "game/objects/Dosk_ClientEntity_PickupObject.h"

#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/entity/Orvan_EntityFactoryLog.h"
#include "engine/entity/Orvan_Message.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Dosk_ClientEntity_PickupObject* Dosk_ClientEntity_PickupObject::Create(const Orvan_Message* pxMessage)
{
    Orvan_EntityFactoryLog::Record("Dosk_ClientEntity_PickupObject::Create", pxMessage ? pxMessage->uSender : 999,
                                   pxMessage ? pxMessage->uClassification : 0);
    return nullptr;
}
