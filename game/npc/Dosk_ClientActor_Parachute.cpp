/*
 * Turns an update message into the client object of the parachute NPC, using the shared
 * CreateFromUpdate template.
 */
#include "game/npc/Dosk_ClientActor_Parachute.h"

#include "engine/core/Orvan_MemoryManagement_System.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Dosk_ClientActor_Parachute* Dosk_ClientActor_Parachute::Create(const Orvan_Message* pxMessage)
{
    return CreateFromUpdate<Dosk_ClientActor_Parachute>(pxMessage);
}
