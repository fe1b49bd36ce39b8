/*
 * Runs a bunny's death as a hand-over to a hidden pickup made along with it. The death message
 * decides between a plain switch-off and a reward; in the reward case the body is taken out of
 * physics and the pickup is switched on beside it. The update then watches the pickup and switches
 * the bunny off once it is gone or inactive. The revive message and the respawn both give the
 * brain its hold on physics back. The pickup is held by GUID, with 999 for none, and is looked up
 * afresh at each use.
 */
#include "game/npc/Dosk_ServerActor_Bunny.h"

#include "ai/core/Rulk_Project_Brain.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/entity/Orvan_EntityRecord.h"
#include "engine/entity/Orvan_Message.h"
#include "engine/entity/Orvan_Network.h"
#include "engine/physics/Orvan_Physics_Object.h"
#include "game/objects/Dosk_Damage_System.h"
#include "game/objects/Dosk_ServerEntity_PickupObject.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_Hashed_List<Dosk_ServerActor_Bunny> Dosk_ServerActor_Bunny::s_xList(4);

Dosk_ServerActor_Bunny::Dosk_ServerActor_Bunny(unsigned int uGUID)
    : Orvan_Entity_Server(uGUID), Orvan_ServerEntity_PhysicalObject(uGUID, 0), Dosk_ServerActor_NPC(uGUID)
{
    SetClassification(CLASSIFICATION);
    MakePickup();
    SetCollisionShape(SHAPE);
    s_xList.Insert(this);
}

Dosk_ServerActor_Bunny::~Dosk_ServerActor_Bunny() { s_xList.Remove(this); }

Dosk_ServerActor_Bunny* Dosk_ServerActor_Bunny::CreateFromChunkBuffer(unsigned int uGUID, Orvan_RecordCodec& rxRecord)
{
    return Orvan_EntityRecord::Create<Dosk_ServerActor_Bunny>(uGUID, rxRecord);
}

void Dosk_ServerActor_Bunny::MakePickup()
{
    Dosk_ServerEntity_PickupObject* pxPickup = Dosk_ServerEntity_PickupObject::Create();
    if (pxPickup == nullptr)
    {
        // 999 makes FindPickup return null, so a failed creation is carried on as a bunny without
        // a reward, and Respawn tries again.
        m_uPickupGuid = 999;
        return;
    }
    m_uPickupGuid = pxPickup->GetGUID();
    Dosk_ServerEntity_PickupObject::Tail& rxTail = pxPickup->GetTail();
    rxTail.fUseRadius = PICKUP_RADIUS;
    rxTail.uFlags |= Dosk_ServerEntity_PickupObject::FLAG_ARC_SPAWN;
    rxTail.fArcHeight = PICKUP_ARC_HEIGHT;
    rxTail.uUseSound = PICKUP_SOUND;
    pxPickup->SetPhysicalObjectFlags(pxPickup->GetPhysicalObjectFlags() | PICKUP_PHYSICAL_FLAGS);
}

Dosk_ServerEntity_PickupObject* Dosk_ServerActor_Bunny::FindPickup() const
{
    return m_uPickupGuid != 999 ? Dosk_ServerEntity_PickupObject::s_xList.FindLive(m_uPickupGuid) : nullptr;
}

void Dosk_ServerActor_Bunny::Switch(u32 uGUID, bool bOn)
{
    Orvan_Message* pxMessage = Orvan_Network::CreateMessage(bOn ? MSG_ACTIVATE : MSG_DEACTIVATE, 0, GetClassification(),
                                                            nullptr);
    if (pxMessage == nullptr)
        return;
    pxMessage->uSender = GetGUID();
    Send(pxMessage, uGUID);
}

void Dosk_ServerActor_Bunny::MakeDeadByMessage(const Dosk_Msg_Damage* pxDamage)
{
    Dosk_ServerEntity_PhysicalObject::MakeDeadByMessage(pxDamage);
    // A null damage message takes the same branch as an attacker that is no live actor.
    if (pxDamage == nullptr || Dosk_ServerEntity_Actor::s_xList.FindLive(pxDamage->uAttacker) == nullptr)
    {
        // A fall, a volume or a trap: gone at once, with no reward.
        Switch(GetGUID(), false);
        SendMessagesForEvent(EVENT_SWITCHED_OFF);
        return;
    }
    if (m_uStateFlags & STATE_DROPS_POWER_ORB)
        DropPowerOrb();
    // IsDead reads this flag, so from here on Update holds the body still and watches the pickup.
    m_uActorFlags |= ACTOR_DOWNED;
    if (m_pxBrain != nullptr)
        m_pxBrain->SetCapabilityFlags(m_pxBrain->GetCapabilityFlags() & ~Rulk_Project_Brain::CAP_DRIVES_PHYSICS);
    if (m_pxPhysicsObject != nullptr)
        m_pxPhysicsObject->SetIgnore(true);
    if (Dosk_ServerEntity_PickupObject* pxPickup = FindPickup())
    {
        const Orvan_Vector_3 xHere = GetPosition();
        pxPickup->TeleportTo(xHere, Orvan_Matrix_3x3(1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f), true);
        // Both ends of the arc are the death position, so the spawn arc covers no ground.
        pxPickup->GetTail().xArcStart = xHere;
        pxPickup->GetTail().xArcEnd = xHere;
        // It has to be active by the next Update, which takes an inactive pickup as collected and
        // would switch the bunny off.
        Switch(m_uPickupGuid, true);
    }
    if (Orvan_Message* pxMessage = Orvan_Network::CreateMessage(MSG_DIED, 0, GetClassification(), nullptr))
        Send(pxMessage, Orvan_Message::TO_SENDERS_CLIENT);
}

void Dosk_ServerActor_Bunny::Update()
{
    Dosk_ServerActor_NPC::Update();
    if (!IsDead())
        return;
    // A bunny that has no pickup also ends up in the else branch, so it goes at its first update
    // after death.
    const Dosk_ServerEntity_PickupObject* pxPickup = FindPickup();
    if (pxPickup != nullptr && pxPickup->IsActive())
        const_cast<Dosk_ServerEntity_PickupObject*>(pxPickup)->SetPosition(GetPosition());
    else
    {
        Switch(GetGUID(), false);
        SendMessagesForEvent(EVENT_SWITCHED_OFF);
    }
    SetLinVelocity(Orvan_Vector_3(0.0f, 0.0f, 0.0f));
}

bool Dosk_ServerActor_Bunny::HandleMessage(const Orvan_Message* pxMessage)
{
    if (pxMessage == nullptr || pxMessage->uType != MSG_REVIVE_BODY)
        return Dosk_ServerActor_NPC::HandleMessage(pxMessage);
    if (FindPickup() != nullptr)
        Switch(m_uPickupGuid, false);
    // MakeDeadByMessage took the body and the brain's drive out of play; both are given back here.
    if (m_pxPhysicsObject != nullptr)
        m_pxPhysicsObject->SetIgnore(false);
    if (m_pxBrain != nullptr)
        m_pxBrain->SetCapabilityFlags(m_pxBrain->GetCapabilityFlags() | Rulk_Project_Brain::CAP_DRIVES_PHYSICS);
    SendMessagesForEvent(EVENT_BODY_BACK);
    return true;
}

void Dosk_ServerActor_Bunny::Respawn(const Orvan_Vector_3& xPosition, const Orvan_Matrix_3x3& xOrientation)
{
    Dosk_ServerActor_NPC::Respawn(xPosition, xOrientation);
    if (m_pxBrain != nullptr)
        m_pxBrain->SetCapabilityFlags(m_pxBrain->GetCapabilityFlags() | Rulk_Project_Brain::CAP_DRIVES_PHYSICS);
    // A pickup that is still live is kept, so repeated respawns do not pile up pickups.
    if (FindPickup() == nullptr)
        MakePickup();
}
