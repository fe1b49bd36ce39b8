#include "game/actors/Dosk_ServerEntity_Player.h"

#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/entity/Orvan_EntityFactoryLog.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_Hashed_List<Dosk_ServerEntity_Player> Dosk_ServerEntity_Player::s_xList(4);
u32 Dosk_ServerEntity_Player::s_ePlayerSwitchState = 0;
u32 Dosk_ServerEntity_Player::s_uPlayer0LastCharacterType = 0;
u32 Dosk_ServerEntity_Player::s_uPlayer1LastCharacterType = 0;

Dosk_ServerEntity_Player::Dosk_ServerEntity_Player(unsigned int uGUID, unsigned short uClassId)
    : Orvan_Entity_Server(uGUID), Orvan_ServerEntity_PhysicalObject(uGUID, 0), Dosk_ServerEntity_Actor(uGUID)
{
    SetClassification(uClassId);
    s_xList.Insert(this);
}

Dosk_ServerEntity_Player::~Dosk_ServerEntity_Player() { s_xList.Remove(this); }

Dosk_ServerEntity_Player* Dosk_ServerEntity_Player::CreateFromChunkBuffer(unsigned int uGUID, unsigned short uClassId,
                                                                         Orvan_RecordCodec& rxRecord)
{
    Orvan_EntityFactoryLog::RecordAndSkip("Dosk_ServerEntity_Player::CreateFromChunkBuffer", uGUID, rxRecord,
                                          uClassId);
    return nullptr;
}

template <class P> static Dosk_ServerEntity_Player* FindFirst(P&& pred)
{
    Dosk_ServerEntity_Player* pxFound = nullptr;
    Dosk_ServerEntity_Player::s_xList.ForEach([&](Dosk_ServerEntity_Player* p) {
        if (!pxFound && !p->IsDestroyed() && pred(p))
            pxFound = p;
    });
    return pxFound;
}

Dosk_ServerEntity_Player* Dosk_ServerEntity_Player::FindPlayerForMetaGUID(unsigned int uMetaGUID)
{
    static const u16 s_auClassByCharacter[4] = {CLASS_DORB, CLASS_PIMM, CLASS_YELA, CLASS_TRUNE};
    u32 uCharacter = 4;
    if (uMetaGUID >= 2010 && uMetaGUID <= 2013)
        uCharacter = uMetaGUID - 2010;
    else if (uMetaGUID >= 2020 && uMetaGUID <= 2023)
        uCharacter = uMetaGUID - 2020;
    if (uCharacter >= 4)
        return nullptr;
    const u16 uClass = s_auClassByCharacter[uCharacter];
    return FindFirst([uClass](const Dosk_ServerEntity_Player* p) { return p->GetClassification() == uClass; });
}

Dosk_ServerEntity_Player* Dosk_ServerEntity_Player::FindPlayerControlledBy(unsigned int uLocalPlayerGUID)
{
    return FindFirst(
        [uLocalPlayerGUID](const Dosk_ServerEntity_Player* p) { return p->m_uControllingPlayer == uLocalPlayerGUID; });
}

Dosk_ServerEntity_Player* Dosk_ServerEntity_Player::FindPlayerForNewNetworkPlayerGUID(unsigned int, bool)
{
    return FindFirst([](const Dosk_ServerEntity_Player* p) { return p->m_uControllingPlayer == 999; });
}

void Dosk_ServerEntity_Player::SetUnderHumanControl(unsigned int uPlayerGUID, const void*, bool)
{
    m_uControllingPlayer = uPlayerGUID;
}
