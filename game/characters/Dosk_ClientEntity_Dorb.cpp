#include "game/characters/Dosk_ClientEntity_Dorb.h"

#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/entity/Orvan_EntityFactoryLog.h"
#include "engine/entity/Orvan_Message.h"
#include "game/actors/Dosk_Movement_System.h"

#include <new>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Dosk_ClientEntity_Dorb::Dosk_ClientEntity_Dorb()
{
    m_pxMovementSystem = new (std::nothrow) Dosk_Movement_System(this);
    SetupDefaultMoves();
}

Dosk_ClientEntity_Dorb* Dosk_ClientEntity_Dorb::Create(const Orvan_Message* pxMessage)
{
    Orvan_EntityFactoryLog::Record("Dosk_ClientEntity_Dorb::Create", pxMessage ? pxMessage->uSender : 999,
                                   pxMessage ? pxMessage->uClassification : 0);
    Dosk_ClientEntity_Dorb* pxDorb = new (std::nothrow) Dosk_ClientEntity_Dorb();
    if (pxDorb != nullptr)
        pxDorb->InitialiseFromUpdateMsg(pxMessage);
    return pxDorb;
}
