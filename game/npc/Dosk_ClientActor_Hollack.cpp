/*
 * Makes the actor under its own classification, which the constructor sets before the update
 * message is applied. A failed allocation skips the update and returns null.
 */
#include "game/npc/Dosk_ClientActor_Hollack.h"

#include "engine/core/Orvan_MemoryManagement_System.h"

#include <new>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Dosk_ClientActor_Hollack::Dosk_ClientActor_Hollack() { SetClassification(CLASSIFICATION); }

Dosk_ClientActor_Hollack* Dosk_ClientActor_Hollack::Create(const Orvan_Message* pxMessage)
{
    Dosk_ClientActor_Hollack* pxHollack = new (std::nothrow) Dosk_ClientActor_Hollack();
    if (pxHollack != nullptr)
        pxHollack->InitialiseFromUpdateMsg(pxMessage);
    return pxHollack;
}
