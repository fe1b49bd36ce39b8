/*
 * Implements a physics body that ignores damage and publishes itself through one static pointer.
 * The constructor sets the pointer and the destructor clears it, so it must be tested for null
 * before use.
 */
#include "game/characters/Dosk_ServerEntity_HandOfOshan_Hand.h"

#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/entity/Orvan_Message.h"
#include "game/objects/Dosk_Damage_System.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Dosk_ServerEntity_HandOfOshan_Hand* Dosk_ServerEntity_HandOfOshan_Hand::s_pxTheHand = nullptr;

Dosk_ServerEntity_HandOfOshan_Hand::Dosk_ServerEntity_HandOfOshan_Hand(unsigned int uGUID)
    : Orvan_Entity_Server(uGUID), Orvan_ServerEntity_PhysicalObject(uGUID, -1), Orvan_ServerEntity_PhysicsObject(uGUID),
      Dosk_ServerEntity_PhysicsObject(uGUID)
{
    SetPhysicalObjectFlags(GetPhysicalObjectFlags() | FLAG_LOS_PASSES);
    s_pxTheHand = this;
}

Dosk_ServerEntity_HandOfOshan_Hand::~Dosk_ServerEntity_HandOfOshan_Hand()
{
    // If a newer hand was made before this one went, the pointer already names the newer one and
    // must survive.
    if (s_pxTheHand == this)
        s_pxTheHand = nullptr;
}

bool Dosk_ServerEntity_HandOfOshan_Hand::HandleMessage(const Orvan_Message* pxMessage)
{
    // Returning true here reports the damage as handled, and the physics object never sees it.
    if (pxMessage && pxMessage->uType == Dosk_Msg_Damage::TYPE)
        return true;
    return Dosk_ServerEntity_PhysicsObject::HandleMessage(pxMessage);
}
