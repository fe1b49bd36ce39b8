/*
 * Sorts the messages a flap receives and works out where it should be aimed at. Types 3 and 4 are
 * relayed towards the sender's client, damage is filtered by type before it may reach the parent,
 * and other types fall through to the lift. Server state alone is not enough for aiming: the
 * target point is read from the client half with the same GUID. A static list, filled by the
 * constructor and emptied by the destructor, serves lookups by GUID.
 */
#include "game/objects/Dosk_ServerEntity_GorganFlap.h"

#include "engine/animation/Orvan_Animation.h"
#include "engine/animation/Orvan_Hierarchy_Skin.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/entity/Orvan_EntityRecord.h"
#include "engine/entity/Orvan_Message.h"
#include "engine/entity/Orvan_Network.h"
#include "game/objects/Dosk_ClientEntity_PhysicalObject.h"
#include "game/objects/Dosk_Damage_System.h"

#include <new>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_Hashed_List<Dosk_ServerEntity_GorganFlap> Dosk_ServerEntity_GorganFlap::s_xList(32);

// The first three initialisers name virtual bases. C++ has the most derived class construct those,
// so the arguments given here count and not the ones in the lift's own constructor.
Dosk_ServerEntity_GorganFlap::Dosk_ServerEntity_GorganFlap(unsigned int uGUID)
    : Orvan_Entity_Server(uGUID), Orvan_ServerEntity_PhysicalObject(uGUID, 0), Orvan_ServerEntity_Lift(uGUID),
      Dosk_ServerEntity_Lift(uGUID)
{
    SetClassification(CLASS_ID);
    SetHealth(START_HEALTH);
    s_xList.Insert(this);
}

Dosk_ServerEntity_GorganFlap::~Dosk_ServerEntity_GorganFlap() { s_xList.Remove(this); }

Dosk_ServerEntity_GorganFlap* Dosk_ServerEntity_GorganFlap::Create()
{
    Dosk_ServerEntity_GorganFlap* pxFlap = new (std::nothrow) Dosk_ServerEntity_GorganFlap(NO_GUID);
    if (pxFlap)
        pxFlap->MakeClientUpdateMessage();
    return pxFlap;
}

Dosk_ServerEntity_GorganFlap* Dosk_ServerEntity_GorganFlap::CreateFromChunkBuffer(unsigned int uGUID,
                                                                                  Orvan_RecordCodec& rxRecord)
{
    return Orvan_EntityRecord::Create<Dosk_ServerEntity_GorganFlap>(uGUID, rxRecord);
}

Dosk_ServerEntity_GorganFlap* Dosk_ServerEntity_GorganFlap::FindEntity(unsigned int uGUID)
{
    return uGUID == NO_GUID ? nullptr : s_xList.FindLive(uGUID);
}

bool Dosk_ServerEntity_GorganFlap::HandleMessage(const Orvan_Message* pxMessage)
{
    if (!pxMessage)
        return false;
    switch (pxMessage->uType)
    {
    case 3:
        Orvan_Network::Forward(pxMessage, Orvan_Message::TO_SENDERS_CLIENT, GetGUID(), false);
        return true;
    case 4:
        Orvan_Network::Forward(pxMessage, Orvan_Message::TO_SENDERS_CLIENT, GetGUID(), false);
        Orvan_ServerEntity_Lift::SetActive(false, true);
        return true;
    case MSG_DAMAGE:
    {
        // A payload too short to read counts as none.
        if (!pxMessage->HasData(Dosk_Msg_Damage::SIZE))
            return false;
        Dosk_Msg_Damage xDamage;
        xDamage.Read(pxMessage->GetData());
        // A flap without a parent has nowhere to pass the hit, so it is absorbed like the other
        // types. Both cases return true, which keeps damage from reaching the lift's handler.
        if (xDamage.uType == DAMAGE_TYPE_PASSED_ON && GetParentGUID() != NO_PARENT)
            Orvan_Network::Forward(pxMessage, GetParentGUID(), GetGUID(), false);
        return true;
    }
    default:
        return Dosk_ServerEntity_Lift::HandleMessage(pxMessage);
    }
}

void Dosk_ServerEntity_GorganFlap::GetTargetPoint(Orvan_Vector_3& rxOut) const
{
    const Dosk_ClientEntity_PhysicalObject* pxClient = Dosk_ClientEntity_PhysicalObject::s_xList.FindLive(GetGUID());
    if (!pxClient)
    {
        // Without a live client half there is no model to measure, so the inherited point is used.
        Dosk_ServerEntity_PhysicalObject::GetTargetPoint(rxOut);
        return;
    }
    rxOut = pxClient->GetCurrentPosition();
    const Orvan_Animation* pxModel = pxClient->GetShapeInstance().GetAnimation();
    if (const Orvan_Hierarchy_Skin* pxSkin = pxModel ? pxModel->GetSkin() : nullptr)
    {
        const Orvan_Bounding_Box& b = pxSkin->m_xBoundingBox;
        // Adds the middle of the box on each axis: fMinX = -1 and fMaxX = 3 move the point by 1
        // along x. A client half without a model or skin keeps its plain position.
        rxOut += Orvan_Vector_3(0.5f * (b.fMinX + b.fMaxX), 0.5f * (b.fMinY + b.fMaxY), 0.5f * (b.fMinZ + b.fMaxZ));
    }
}
