#include "engine/entity/Orvan_Teleport_System.h"

#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/entity/Orvan_Message.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

bool (*Orvan_Teleport_System::s_pfnProjectTeleportServerEntity)(unsigned int, const Orvan_Vector_3&,
                                                                 const Orvan_Quat&) = nullptr;

void Orvan_Teleport_System::Initialise() {}

void Orvan_Teleport_System::Reset() {}

void Orvan_Teleport_System::Shutdown() {}

bool Orvan_Teleport_System::HandleClientMessages(const Orvan_Message* pxMessage)
{
    return pxMessage && pxMessage->uType == 0x89;
}
