/*
 * Runs an NPC that holds a barrel, throws it and can be made to drop it. Grabbing and throwing
 * both send projectile requests from the hand position, and the held barrel is tracked by a GUID
 * that outside code can reach through FindHeldBarrelGuid. A message can set a forced target, which
 * Update counts down and clears. Damage runs through the NPC base first, and a real loss of health
 * then destroys the barrel and resets the ape's behaviour.
 */
#include "game/npc/Dosk_ServerActor_StubbornApe.h"

#include "ai/core/Rulk_Project_Behaviour.h"
#include "ai/core/Rulk_Project_Brain.h"
#include "engine/core/Orvan_Endian.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/core/Orvan_Timers.h"
#include "engine/entity/Orvan_EntityRecord.h"
#include "engine/entity/Orvan_Message.h"
#include "game/objects/Dosk_Damage_System.h"
#include "game/objects/Dosk_ServerEntity_Projectile.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Dosk_ServerActor_StubbornApe::Dosk_ServerActor_StubbornApe(unsigned int uGUID)
    : Orvan_Entity_Server(uGUID), Orvan_ServerEntity_PhysicalObject(uGUID, 0), Dosk_ServerActor_NPC(uGUID)
{
    SetClassification(CLASSIFICATION);
    SetCollisionShape(SHAPE);
    SetNPCFlag(NPC_HOLD_WEAPON, true);
}

Dosk_ServerActor_StubbornApe* Dosk_ServerActor_StubbornApe::CreateFromChunkBuffer(unsigned int uGUID,
                                                                                  Orvan_RecordCodec& rxRecord)
{
    return Orvan_EntityRecord::Create<Dosk_ServerActor_StubbornApe>(uGUID, rxRecord);
}

u32* Dosk_ServerActor_StubbornApe::FindHeldBarrelGuid(unsigned int uGUID)
{
    // The list holds NPCs of other kinds too, so the cast turns a GUID that is not an ape's into
    // null. The returned pointer leads into the ape itself and must not be kept beyond its life.
    Dosk_ServerActor_StubbornApe* pxApe = dynamic_cast<Dosk_ServerActor_StubbornApe*>(s_xList.FindLive(uGUID));
    return pxApe != nullptr ? &pxApe->m_uHeldBarrelGuid : nullptr;
}

bool Dosk_ServerActor_StubbornApe::HandleMessage(const Orvan_Message* pxMessage)
{
    if (pxMessage == nullptr || pxMessage->uType != MSG_FORCE_TARGET)
        return Dosk_ServerActor_NPC::HandleMessage(pxMessage);
    // Only level scripts send it: a short one changes nothing.
    if (pxMessage->HasData(8))
    {
        // Eight bytes, big-endian: the target GUID at 0 and the time as a float at 4.
        m_uScriptedTargetGuid = Orvan_BE_ReadU32(pxMessage->GetData());
        m_fScriptedTargetTime = Orvan_BE_ReadF32(pxMessage->GetData() + 4);
    }
    return true;
}

void Dosk_ServerActor_StubbornApe::Update()
{
    if (m_fScriptedTargetTime > 0.0f)
    {
        // Only a time above zero is counted down, and the target goes back to 999 on the frame
        // that uses it up.
        m_fScriptedTargetTime -= Orvan_Timers::s_fGameTime;
        if (m_fScriptedTargetTime <= 0.0f)
        {
            m_fScriptedTargetTime = 0.0f;
            m_uScriptedTargetGuid = 999;
        }
    }
    Dosk_ServerActor_NPC::Update();
}

void Dosk_ServerActor_StubbornApe::GrabBarrel()
{
    // Speed and damage are both zero, so the barrel is requested at the hand without being thrown.
    SendProjectileRequest(BARREL_KIND, GetHandPosition(), Orvan_Vector_3(0.0f, -1.0f, 0.0f), 0.0f, 0.0f);
}

void Dosk_ServerActor_StubbornApe::LaunchBarrel(const Orvan_Vector_3& xTarget)
{
    // Up is -y here, so each subtraction raises the throw. The limit 625 is 25 squared. A level
    // target 5 away gets a rise of 0.5 over 5, or 0.1; one 20 away gets only 0.025.
    Orvan_Vector_3 d = xTarget - GetPosition();
    // The lift goes on the unnormalised offset: near throws are steeper.
    if (d.LengthSquared() > 625.0f)
        d.y -= 2.0f;
    else if (d.y < 0.0f)
        d.y -= 1.0f;
    else
        d.y -= 0.5f;
    const float fLength = d.Length();
    // A zero offset is left as it is, which avoids dividing by zero.
    if (fLength > 0.0f)
        d = d * (1.0f / fLength);
    SendProjectileRequest(BARREL_KIND, GetHandPosition(), d, THROW_SPEED,
                          m_xNPC.axWeapons[Rulk_Project_NPCState::WEAPON_RANGED].fDamage);
}

void Dosk_ServerActor_StubbornApe::TakeDamageByMessage(const Dosk_Msg_Damage* pxDamage)
{
    if (pxDamage == nullptr)
        return;
    // The message is const, so the damage is zeroed in a copy. The base still receives type 9 and
    // can react to the rest of it.
    Dosk_Msg_Damage xCopy = *pxDamage;
    if (xCopy.uType == 9)
        xCopy.fDamage = 0.0f;
    // Must be read before the base call, since the drop depends on health having really fallen and
    // not on the damage asked for.
    const float fBefore = m_fHealth;
    Dosk_ServerActor_NPC::TakeDamageByMessage(&xCopy);
    if (!(m_fHealth < fBefore) || m_uHeldBarrelGuid == 999)
        return;
    // A barrel that has gone is let go of too, so that later hits leave the
    // behaviour alone.
    if (Dosk_ServerEntity_Projectile* pxBarrel = Dosk_ServerEntity_Projectile::s_xList.FindLive(m_uHeldBarrelGuid))
    {
        pxBarrel->UnlinkFromParent();
        pxBarrel->SetThisAndClientsAsDestroyed();
    }
    // Cleared before the brain is looked at, so an ape without a brain also ends up with empty
    // hands.
    m_uHeldBarrelGuid = 999;
    if (m_pxBrain == nullptr)
        return;
    // The ape's behaviour may be on top of the stack or directly under one other behaviour; these
    // two places are looked at and nothing deeper. In the second case only the lower behaviour is
    // reset and the top one stays in place.
    Rulk_Behaviour* pxTop = m_pxBrain->GetTopBehaviour();
    if (pxTop != nullptr && pxTop->GetType() == BEHAVIOUR_TYPE)
        m_pxBrain->ResetBehaviourState();
    else if (Rulk_Behaviour* pxBelow = pxTop != nullptr ? pxTop->GetNextOnStack() : nullptr;
             pxBelow != nullptr && pxBelow->GetType() == BEHAVIOUR_TYPE)
        if (Rulk_Project_Behaviour* pxApe = dynamic_cast<Rulk_Project_Behaviour*>(pxBelow))
            pxApe->ResetState();
}
