/*
 * Links the use of an interactive object to the hand power and ends that power when the object is
 * destroyed. A use publishes the user's GUID in a static of the hand power, runs the interactive
 * use, and keeps the user if it is a live Yela. A later destroy message looks the kept GUID up
 * again, so a Yela that has gone by then is simply not found.
 */
#include "game/characters/Dosk_ServerEntity_HandOfOshanPort.h"

#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/entity/Orvan_EntityRecord.h"
#include "engine/entity/Orvan_Message.h"
#include "engine/entity/Orvan_ServerEntity_Activatable.h"
#include "game/characters/Dosk_ServerEntity_HandOfOshan.h"
#include "game/characters/Dosk_ServerEntity_Yela.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_Hashed_List<Dosk_ServerEntity_HandOfOshanPort> Dosk_ServerEntity_HandOfOshanPort::s_xList(4);

Dosk_ServerEntity_HandOfOshanPort::Dosk_ServerEntity_HandOfOshanPort(unsigned int uGUID)
    : Orvan_Entity_Server(uGUID), Orvan_ServerEntity_PhysicalObject(uGUID, -1), Orvan_ServerEntity_PhysicsObject(uGUID),
      Dosk_ServerEntity_Interactive(uGUID)
{
    SetClassification(CLASS_ID);
    s_xList.Insert(this);
}

Dosk_ServerEntity_HandOfOshanPort::~Dosk_ServerEntity_HandOfOshanPort() { s_xList.Remove(this); }

Dosk_ServerEntity_HandOfOshanPort* Dosk_ServerEntity_HandOfOshanPort::CreateFromChunkBuffer(unsigned int uGUID,
                                                                                            Orvan_RecordCodec& rxRecord)
{
    return Orvan_EntityRecord::Create<Dosk_ServerEntity_HandOfOshanPort>(uGUID, rxRecord);
}

void Dosk_ServerEntity_HandOfOshanPort::Use(Dosk_ServerEntity_Actor* pxActor)
{
    // A null actor leaves the GUID of the previous user in place.
    if (pxActor)
        Dosk_ServerEntity_HandOfOshan::s_uPlayerLastUsedAPortGuid = pxActor->GetGUID();
    Dosk_ServerEntity_Interactive::Use(pxActor);
    // The user is read back only after the base use. If it is no live Yela, the Yela kept from an
    // earlier use stays.
    if (Dosk_ServerEntity_Yela::s_xList.FindLive(GetUser()))
        m_uYelaUser = GetUser();
}

bool Dosk_ServerEntity_HandOfOshanPort::HandleMessage(const Orvan_Message* pxMessage)
{
    if (!pxMessage || pxMessage->uType != Orvan_ServerEntity_Activatable::MSG_DESTROY)
        return Dosk_ServerEntity_Interactive::HandleMessage(pxMessage);
    // Has to come before the reset below, which drops the GUID needed for this lookup.
    if (Dosk_ServerEntity_Yela* pxYela = Dosk_ServerEntity_Yela::s_xList.FindLive(m_uYelaUser))
        pxYela->StopUsingHandOfOshan();
    m_uYelaUser = 999;
    SetThisAndClientsAsDestroyed();
    MakeDeadByMessage(nullptr);
    return true;
}
