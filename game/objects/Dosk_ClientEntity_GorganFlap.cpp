/*
 * Creates the client half of a flap and applies the message that caused it, files it in a hashed
 * list for lookup by GUID, and turns two message types into targetability, leaving the other
 * messages to the lift.
 */
#include "game/objects/Dosk_ClientEntity_GorganFlap.h"

#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/entity/Orvan_Message.h"

#include <new>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_Hashed_List<Dosk_ClientEntity_GorganFlap> Dosk_ClientEntity_GorganFlap::s_xList(32);

Dosk_ClientEntity_GorganFlap::Dosk_ClientEntity_GorganFlap()
{
    SetClassification(7);
    s_xList.Insert(this);
}

Dosk_ClientEntity_GorganFlap::~Dosk_ClientEntity_GorganFlap() { s_xList.Remove(this); }

Dosk_ClientEntity_GorganFlap* Dosk_ClientEntity_GorganFlap::Create(const Orvan_Message* pxMessage)
{
    Dosk_ClientEntity_GorganFlap* pxClient = new (std::nothrow) Dosk_ClientEntity_GorganFlap();
    if (!pxClient)
        return nullptr;
    pxClient->HandleMessage(pxMessage);
    pxClient->InitialiseShapePositionAndOrientation();
    return pxClient;
}

Dosk_ClientEntity_GorganFlap* Dosk_ClientEntity_GorganFlap::FindEntity(unsigned int uGUID)
{
    // The sentinel is turned away before the list is searched, so it cannot match an entry.
    return uGUID == NO_GUID ? nullptr : s_xList.FindLive(uGUID);
}

bool Dosk_ClientEntity_GorganFlap::HandleMessage(const Orvan_Message* pxMessage)
{
    // These two types end here and never reach the lift: 3 enters the flap as a target, 4
    // withdraws it.
    if (pxMessage && (pxMessage->uType == 3 || pxMessage->uType == 4))
    {
        SetTargetable(pxMessage->uType == 3);
        return true;
    }
    return Dosk_ClientEntity_Lift::HandleMessage(pxMessage);
}
