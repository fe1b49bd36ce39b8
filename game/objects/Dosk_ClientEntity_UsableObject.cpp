/*
 * Keeps a client object's auto-use bit in step with its updates. HandleMessage takes the client
 * update itself and passes a long enough payload to ProcessUsableUpdate, while other messages go
 * to the physics object. The constructor and destructor keep s_xList in step with the objects that
 * exist.
 */
#include "game/objects/Dosk_ClientEntity_UsableObject.h"

#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/entity/Orvan_Message.h"

#include <new>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_Hashed_List<Dosk_ClientEntity_UsableObject> Dosk_ClientEntity_UsableObject::s_xList(4);

Dosk_ClientEntity_UsableObject::Dosk_ClientEntity_UsableObject() { s_xList.Insert(this); }

Dosk_ClientEntity_UsableObject::~Dosk_ClientEntity_UsableObject() { s_xList.Remove(this); }

Dosk_ClientEntity_UsableObject* Dosk_ClientEntity_UsableObject::Create(const Orvan_Message* pxMessage)
{
    Dosk_ClientEntity_UsableObject* pxClient = new (std::nothrow) Dosk_ClientEntity_UsableObject();
    if (pxClient)
        pxClient->HandleMessage(pxMessage);
    return pxClient;
}

bool Dosk_ClientEntity_UsableObject::HandleMessage(const Orvan_Message* pxMessage)
{
    if (pxMessage && pxMessage->uType == Orvan_ServerEntity_PhysicalObject::MSG_CLIENT_UPDATE)
    {
        if (pxMessage->HasData(UPDATE_SIZE))
            ProcessUsableUpdate(pxMessage->GetData(), pxMessage->fTime);
        return true;
    }
    return Dosk_ClientEntity_PhysicsObject::HandleMessage(pxMessage);
}

void Dosk_ClientEntity_UsableObject::ProcessUsableUpdate(const u8* p, float fTime)
{
    ProcessPhysicsUpdate(p, fTime);
    // Bit 0 of the byte after the physics part decides the top flag, and the other flags are kept:
    // 0x3 becomes 0x80000003 when it is set. Direct callers must supply all 84 bytes, as nothing
    // is checked here.
    m_uClientUsableFlags = (p[Dosk_ClientEntity_PhysicsObject::UPDATE_SIZE] & 1)
                               ? (m_uClientUsableFlags | CLIENT_FLAG_AUTO_USE)
                               : (m_uClientUsableFlags & ~CLIENT_FLAG_AUTO_USE);
}
