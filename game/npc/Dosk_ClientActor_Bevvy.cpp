#include "game/npc/Dosk_ClientActor_Bevvy.h"

#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/entity/Orvan_EntityFactoryLog.h"
#include "engine/entity/Orvan_Message.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Dosk_ClientActor_Bevvy* Dosk_ClientActor_Bevvy::Create(const Orvan_Message* pxMessage)
{
    Orvan_EntityFactoryLog::Record("Dosk_ClientActor_Bevvy::Create", pxMessage ? pxMessage->uSender : 999,
                                   pxMessage ? pxMessage->uClassification : 0);
    return nullptr;
}
