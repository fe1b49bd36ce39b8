#include "game/objects/Dosk_ClientEntity_GorganFlap.h"

#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/entity/Orvan_EntityFactoryLog.h"
#include "engine/entity/Orvan_Message.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Dosk_ClientEntity_GorganFlap* Dosk_ClientEntity_GorganFlap::Create(const Orvan_Message* pxMessage)
{
    Orvan_EntityFactoryLog::Record("Dosk_ClientEntity_GorganFlap::Create", pxMessage ? pxMessage->uSender : 999,
                                   pxMessage ? pxMessage->uClassification : 0);
    return nullptr;
}
