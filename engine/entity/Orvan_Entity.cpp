/*
 * Handles an entity's end and its outgoing messages: destruction sets a flag and queues the entity
 * instead of deleting it on the spot.
 */
#include "engine/entity/Orvan_Entity.h"

#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/entity/Orvan_Entity_System.h"
#include "engine/entity/Orvan_Network.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

// An entity deleted by another route may still be queued, and leaving the list here prevents a
// dangling pointer.
Orvan_Entity::~Orvan_Entity() { Orvan_Entity_System::RemoveFromDestroyList(this); }

void Orvan_Entity::MarkDestroyed()
{
    // The flag guards the queue, so a repeated call does not add the entity twice.
    if (IsDestroyed())
        return;
    m_uFlags |= FLAG_DESTROYED;
    Orvan_Entity_System::AddToDestroyList(this);
}

void Orvan_Entity::SetAsDestroyed() { MarkDestroyed(); }

bool Orvan_Entity::HandleMessage(const Orvan_Message* pxMessage)
{
    if (!pxMessage || pxMessage->uType != MSG_DESTROY)
        return false;
    SetAsDestroyed();
    return true;
}

bool Orvan_Entity::Send(Orvan_Message* pxMessage, unsigned int uDestination) const
{
    if (!pxMessage)
        return false;
    pxMessage->uDestination = uDestination != NO_GUID ? uDestination : m_uGUID;
    pxMessage->uSender = m_uGUID;
    return Orvan_Network::Send(pxMessage, true, true);
}
