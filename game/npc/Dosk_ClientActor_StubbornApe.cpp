/*
 * Turns an update message into the ape's client object; the class adds no behaviour beyond its
 * class id.
 */
#include "game/npc/Dosk_ClientActor_StubbornApe.h"

#include "engine/core/Orvan_MemoryManagement_System.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Dosk_ClientActor_StubbornApe* Dosk_ClientActor_StubbornApe::Create(const Orvan_Message* pxMessage)
{
    return CreateFromUpdate<Dosk_ClientActor_StubbornApe>(pxMessage);
}
