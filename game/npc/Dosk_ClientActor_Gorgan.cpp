#include "game/npc/Dosk_ClientActor_Gorgan.h"

#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/entity/Orvan_EntityFactoryLog.h"
#include "engine/entity/Orvan_Message.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Dosk_ClientActor_Gorgan* Dosk_ClientActor_Gorgan::Create(const Orvan_Message* pxMessage)
{
    Orvan_EntityFactoryLog::Record("Dosk_ClientActor_Gorgan::Create", pxMessage ? pxMessage->uSender : 999,
                                   pxMessage ? pxMessage->uClassification : 0);
    return nullptr;
}
