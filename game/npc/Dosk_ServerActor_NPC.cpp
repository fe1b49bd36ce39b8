#include "game/npc/Dosk_ServerActor_NPC.h"

#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/entity/Orvan_EntityFactoryLog.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_Hashed_List<Dosk_ServerActor_NPC> Dosk_ServerActor_NPC::s_xList(32);
Orvan_Hashed_List<Dosk_ServerActor_NPC> Dosk_ServerActor_NPC::s_xBuddies(4);
Orvan_Hashed_List<Dosk_ServerActor_NPC> Dosk_ServerActor_NPC::s_xNotBuddies(16);
Orvan_Hashed_List<Dosk_ServerActor_NPC> Dosk_ServerActor_NPC::s_xMob(16);

Dosk_ServerActor_NPC::Dosk_ServerActor_NPC(unsigned int uGUID)
    : Orvan_Entity_Server(uGUID), Orvan_ServerEntity_PhysicalObject(uGUID, 0), Dosk_ServerEntity_Actor(uGUID)
{
    s_xList.Insert(this);
}

Dosk_ServerActor_NPC::~Dosk_ServerActor_NPC()
{
    s_xList.Remove(this);
    s_xBuddies.Remove(this);
    s_xNotBuddies.Remove(this);
    s_xMob.Remove(this);
}

Dosk_ServerActor_NPC* Dosk_ServerActor_NPC::CreateFromChunkBuffer(unsigned int uGUID, Orvan_RecordCodec& rxRecord)
{
    Orvan_EntityFactoryLog::RecordAndSkip("Dosk_ServerActor_NPC::CreateFromChunkBuffer", uGUID, rxRecord);
    return nullptr;
}

Dosk_ServerActor_NPC* Dosk_ServerActor_NPC::FindBuddyForMetaGUID(unsigned int uMetaGUID)
{
    if (uMetaGUID < 2010 || uMetaGUID > 2013)
        return nullptr;
    const int iType = static_cast<int>(uMetaGUID - 2010) + 1;
    Dosk_ServerActor_NPC* pxFound = nullptr;
    s_xBuddies.ForEach([&](Dosk_ServerActor_NPC* p) {
        if (!pxFound && !p->IsDestroyed() && p->m_iCharacterType == iType)
            pxFound = p;
    });
    return pxFound;
}
