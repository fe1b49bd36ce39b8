/*
 * Builds Wibb on the common player and keeps her in her class's own list from construction to
 * destruction. Messages go on to the player unless the pointer is null.
 */
#include "game/characters/Dosk_ServerEntity_Wibb.h"

#include "engine/core/Orvan_MemoryManagement_System.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_Hashed_List<Dosk_ServerEntity_Wibb> Dosk_ServerEntity_Wibb::s_xList(4);

Dosk_ServerEntity_Wibb::Dosk_ServerEntity_Wibb(unsigned int uGUID)
    : Orvan_Entity_Server(uGUID), Orvan_ServerEntity_PhysicalObject(uGUID, -1), Dosk_ServerEntity_Player(uGUID, CLASS_ID)
{
    SetSkinHash(SKIN);
    SetShapeHash(0);
    // The present flags are read back and ORed, so the skin bit is added without losing the
    // others.
    SetPhysicalObjectFlags(GetPhysicalObjectFlags() | FLAG_HAS_SKIN);
    ResetCollisionObject();
    SetBBType(BB_TYPE);
    s_xList.Insert(this);
}

Dosk_ServerEntity_Wibb::~Dosk_ServerEntity_Wibb() { s_xList.Remove(this); }

bool Dosk_ServerEntity_Wibb::HandleMessage(const Orvan_Message* pxMessage)
{
    return pxMessage ? Dosk_ServerEntity_Player::HandleMessage(pxMessage) : false;
}
