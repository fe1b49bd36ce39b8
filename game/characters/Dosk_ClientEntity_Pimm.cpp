#include "game/characters/Dosk_ClientEntity_Pimm.h"

#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/entity/Orvan_EntityFactoryLog.h"
#include "engine/entity/Orvan_Message.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Dosk_ClientEntity_Pimm* Dosk_ClientEntity_Pimm::Create(const Orvan_Message* pxMessage)
{
    Orvan_EntityFactoryLog::Record("Dosk_ClientEntity_Pimm::Create", pxMessage ? pxMessage->uSender : 999,
                                   pxMessage ? pxMessage->uClassification : 0);
    return nullptr;
}
