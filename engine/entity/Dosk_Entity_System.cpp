/*
 * Answers false to every message, teleport and attraction pulse. The arguments are not read and no
 * state changes, so the answer never depends on them.
 */
#include "engine/entity/Dosk_Entity_System.h"

#include "engine/core/Orvan_MemoryManagement_System.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

bool Dosk_Entity_System::DeliverMessageToMetaGUID(const Orvan_Message*) { return false; }

bool Dosk_Entity_System::TeleportServerEntity(unsigned int, const Orvan_Vector_3&, const Orvan_Quat&) { return false; }

bool Dosk_Entity_System::SendAttractionPulseToMetaGUID(unsigned int, const Orvan_ServerNode_GamesceneAttractor*)
{
    return false;
}
