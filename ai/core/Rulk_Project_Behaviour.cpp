/*
 * Gives game behaviours the means to gain and drop children and to keep a valid opponent. A child
 * comes from the brain's factory, is activated and only then linked; on removal it is unlinked,
 * deactivated and handed back to the brain, which owns the memory. The target check leans on the
 * player-switch check, which can rewrite the caller's guid and the brain's target together.
 */
#include "ai/core/Rulk_Project_Behaviour.h"

#include "ai/core/Rulk_Project_Actor.h"
#include "ai/core/Rulk_Project_Brain.h"
#include "ai/core/Rulk_Project_World.h"
#include "engine/core/Orvan_Endian.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/core/Orvan_Vector.h"
#include "engine/entity/Orvan_Network.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

bool Rulk_Project_Behaviour::CreateChildWithType(u32 uType, const Orvan_Message* pxConfig)
{
    Rulk_Behaviour* pxChild = m_pxBrain->CreateBehaviour(uType, pxConfig);
    return pxChild && ActivateAndLinkChild(pxChild);
}

bool Rulk_Project_Behaviour::ActivateAndLinkChild(Rulk_Behaviour* pxChild)
{
    // Linking waits for a successful activation, so a child that fails never appears among this
    // behaviour's children and needs no unlinking.
    if (pxChild->DoActivate())
    {
        LinkChild(pxChild);
        return true;
    }
    // What a failed Activate took (routes, reservations) goes back first.
    pxChild->DoDeactivate();
    m_pxBrain->DestroyBehaviour(pxChild);
    return false;
}

void Rulk_Project_Behaviour::DestroyChildWithType(u32 uType)
{
    Rulk_Behaviour* pxChild = UnlinkChildWithType(this, uType, false);
    if (!pxChild)
        return;
    pxChild->DoDeactivate();
    m_pxBrain->DestroyBehaviour(pxChild);
}

const Rulk_Project_Actor* Rulk_Project_Behaviour::FindTargetToFight(const Rulk_Project_Actor& rxOwner, u32& ruGUID)
{
    // 999 is the guid for no actor; it skips the lookup and ends the behaviour just as an unknown
    // guid does.
    const Rulk_Project_Actor* pxTarget = ruGUID == 999 ? nullptr : Rulk_Project_World::Get().FindActor(ruGUID);
    if (!pxTarget || pxTarget->GetHealth() <= 0.0f || pxTarget->IsOutOfAction() ||
        !rxOwner.IsHostileTowards(pxTarget->GetAllegiance()))
    {
        SetFinished();
        return nullptr;
    }
    if (!pxTarget->IsActive())
    {
        // Null is returned even after a successful switch. The guid then names the new actor,
        // which the next call checks from the start.
        if (!CheckForPlayerSwitch(ruGUID))
            SetFinished();
        return nullptr;
    }
    // Held out of the fight by the level: no one's target.
    if (!pxTarget->IsInPlay())
    {
        SetFinished();
        return nullptr;
    }
    return pxTarget;
}

bool Rulk_Project_Behaviour::CheckForPlayerSwitch(u32& ruGUID) const
{
    const Rulk_Project_World& rxWorld = Rulk_Project_World::Get();
    const Rulk_Project_Actor* pxActor = ruGUID == 999 ? nullptr : rxWorld.FindActor(ruGUID);
    if (!pxActor || !Rulk_Project_World::IsPlayerCharacter(pxActor->GetCharacterType()))
        return false;
    const u32 uCharacter = pxActor->GetCharacterType();
    Rulk_Project_Actor* pxMatch = nullptr;
    const auto Match = [&](Rulk_Project_Actor* pxCandidate) {
        // True keeps the walk going and false stops it, so the first match is taken.
        if (pxCandidate->GetCharacterType() != uCharacter || !pxCandidate->IsInPlay())
            return true;
        pxMatch = pxCandidate;
        return false;
    };
    // An actor without a brain is sought among the buddies, one with a brain among the players.
    if (!pxActor->GetBrain())
        rxWorld.WalkBuddies(Match);
    else
        rxWorld.WalkPlayers(Match);
    if (!pxMatch)
        return false;
    ruGUID = pxMatch->GetGUID();
    m_pxBrain->SetTargetGUID(ruGUID);
    return true;
}

bool Rulk_Project_Behaviour::RequestDodgeBehaviour(const Orvan_Vector_3& xDirection, bool bFlag)
{
    Orvan_Message* pxMessage = Orvan_Network::CreateMessage(MSG_DODGE, DODGE_BYTES, 0, nullptr);
    if (!pxMessage)
        return false;
    u8* pucPayload = pxMessage->GetData();
    Orvan_BE_WriteF32(pucPayload + 0, xDirection.x);
    Orvan_BE_WriteF32(pucPayload + 4, xDirection.y);
    Orvan_BE_WriteF32(pucPayload + 8, xDirection.z);
    pucPayload[12] = 1;
    Rulk_Behaviour* pxDodge = m_pxBrain->CreateBehaviour(TYPE_DODGE, pxMessage);
    // CreateBehaviour delivers the message before it returns, so it is released here whether or
    // not a dodge was made.
    Orvan_Network::DestroyMessage(pxMessage);
    return pxDodge && ActivateAndLinkChild(pxDodge);
}
