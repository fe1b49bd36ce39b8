// The game's creation of client halves from messages, asked before the
// engine's own.
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/entity/Orvan_Entity_System.h"
#include "engine/entity/Orvan_Message.h"
#include "game/core/Dosk_Entity_System.h"
#include "game/objects/Dosk_ClientEntity_AdvancedLight.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

bool Orvan_Entity_System::Project_ClientCreateEntity(const Orvan_Message* pxMessage)
{
    if (!pxMessage)
        return false;
    switch (pxMessage->uType)
    {
    case 0x6D:
        Dosk_ClientEntity_AdvancedLight::Create(pxMessage);
        return true;
    case Dosk_Entity_System::MSG_CLIENT_UPDATE:
        return Dosk_Entity_System::HandleClientEntityCreationFromUpdate(pxMessage);
    // These reach no client half that does not exist yet.
    case 3:
    case 4:
    case 27:
    case 28:
    case 61:
    case 0x88:
    case 0x8023:
    case 0x8041:
        return true;
    default:
        return false;
    }
}
