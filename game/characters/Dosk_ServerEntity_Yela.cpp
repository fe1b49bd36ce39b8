/*
 * Runs Yela's hand state, which rests on one GUID with 999 standing for no hand. Starting stores
 * the GUID and sets the downed flag; stopping undoes both, tells the hand to exit, and is reached
 * from the update, from breaking damage and from death. The message to her client is filled from
 * the same state.
 */
#include "game/characters/Dosk_ServerEntity_Yela.h"

#include "ai/core/Rulk_Project_Brain.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/entity/Orvan_Message.h"
#include "engine/entity/Orvan_Network.h"
#include "game/characters/Dosk_ClientEntity_HandOfOshan.h"
#include "game/characters/Dosk_ServerEntity_HandOfOshan.h"
#include "game/characters/Dosk_Yela_Message.h"
#include "game/frontend/Dosk_PlayerUpgrades.h"
#include "game/objects/Dosk_Damage_System.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_Hashed_List<Dosk_ServerEntity_Yela> Dosk_ServerEntity_Yela::s_xList(4);

Dosk_ServerEntity_Yela::Dosk_ServerEntity_Yela(unsigned int uGUID)
    : Orvan_Entity_Server(uGUID), Orvan_ServerEntity_PhysicalObject(uGUID, -1), Dosk_ServerEntity_Player(uGUID, CLASS_YELA)
{
    s_xList.Insert(this);
}

Dosk_ServerEntity_Yela::~Dosk_ServerEntity_Yela() { s_xList.Remove(this); }

void Dosk_ServerEntity_Yela::StartUsingHandOfOshan(Dosk_ServerEntity_HandOfOshan* pxHand)
{
    PlayDialogueEvent(LINE_HAND_POWER);
    m_uHandGuid = pxHand ? pxHand->GetGUID() : 999;
    SetActorFlag(ACTOR_DOWNED, true);
    EndImmunity();
}

void Dosk_ServerEntity_Yela::StopUsingHandOfOshan()
{
    // Damage and death call this whether or not a hand is in use; the early return keeps them from
    // clearing a downed flag that was set for another reason.
    if (m_uHandGuid == 999)
        return;
    SetActorFlag(ACTOR_DOWNED, false);
    if (Dosk_ServerEntity_HandOfOshan* pxHand = Dosk_ServerEntity_HandOfOshan::FindEntity(m_uHandGuid))
        pxHand->ExitHandOfOshan();
    m_uHandGuid = 999;
}

// The upgrades count in order, so a later bit does nothing while an earlier one is missing. Flags
// 0x00A00000 (hand and lightning, no flick) give 1; 0x00E00000 gives 3.
i16 Dosk_ServerEntity_Yela::GetHandOfOshanLevel() const
{
    if (!IsUsingHandOfOshan())
        return 0;
    const u32 uFlags = Dosk_PlayerUpgrades::GetAllFlags();
    if (!(uFlags & UPGRADE_HAND))
        return 0;
    if (!(uFlags & UPGRADE_FLICK))
        return 1;
    if (!(uFlags & UPGRADE_LIGHTNING))
        return 2;
    return 3;
}

void Dosk_ServerEntity_Yela::Update()
{
    if (IsUsingHandOfOshan())
    {
        const Dosk_ServerEntity_HandOfOshan* pxHand = Dosk_ServerEntity_HandOfOshan::FindEntity(m_uHandGuid);
        // A destroyed or stopped hand is left before the player's update runs, which then finds
        // the downed flag already cleared.
        if (!pxHand || !pxHand->IsRunning())
            StopUsingHandOfOshan();
    }
    Dosk_ServerEntity_Player::Update();
}

void Dosk_ServerEntity_Yela::TakeDamageByMessage(const Dosk_Msg_Damage* pxDamage)
{
    if (pxDamage && (pxDamage->uFlags & DAMAGE_BREAKS_HAND))
        StopUsingHandOfOshan();
    Dosk_ServerEntity_Player::TakeDamageByMessage(pxDamage);
}

void Dosk_ServerEntity_Yela::MakeDeadByMessage(const Dosk_Msg_Damage* pxDamage)
{
    // Unlike damage, death ends the hand use whatever the damage flags say.
    StopUsingHandOfOshan();
    Dosk_ServerEntity_Player::MakeDeadByMessage(pxDamage);
}

void Dosk_ServerEntity_Yela::MakeClientUpdateMessage()
{
    Orvan_Message* pxMessage =
        Orvan_Network::CreateMessage(MSG_CLIENT_UPDATE, Dosk_Message_Yela_ClientUpdate::SIZE, GetClassification(), nullptr);
    if (!pxMessage)
        return;
    // Write does not check the length itself, so a payload too small for the whole update is
    // destroyed unsent.
    if (!pxMessage->HasData(Dosk_Message_Yela_ClientUpdate::SIZE))
    {
        Orvan_Network::DestroyMessage(pxMessage);
        return;
    }
    Dosk_Message_Yela_ClientUpdate xUpdate;
    xUpdate.FillIn_Yela(this);
    xUpdate.Write(pxMessage->GetData());
    // Reached only once the update is written; on the early returns above the brain's flags stay
    // as they are.
    if (m_pxBrain != nullptr)
        m_pxBrain->ResetCodeAnimFlags();
    Send(pxMessage, Orvan_Message::TO_SENDERS_CLIENT);
}

bool Dosk_ServerEntity_Yela::GetRumblerPosition(Orvan_Vector_3& rxPosition) const
{
    if (!IsUsingHandOfOshan())
        return false;
    // rxPosition is written only on success, so the caller's value survives a false return.
    const Dosk_ClientEntity_HandOfOshan* pxClientHand = Dosk_ClientEntity_HandOfOshan::s_xList.FindLive(m_uHandGuid);
    if (!pxClientHand)
        return false;
    rxPosition = pxClientHand->GetCurrentPosition();
    return true;
}
