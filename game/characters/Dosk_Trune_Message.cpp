/*
 * Passes Trune's client update straight to the player's fill and extract. For her command the
 * player writes its part first and Wibb's state follows as a big-endian word.
 */
#include "game/characters/Dosk_Trune_Message.h"

#include "engine/core/Orvan_Endian.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "game/characters/Dosk_ClientEntity_Trune.h"
#include "game/characters/Dosk_ServerEntity_Trune.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

void Dosk_Message_Trune_ClientUpdate::FillIn_Trune(const Dosk_ServerEntity_Trune* pxTrune) { FillIn_Player(pxTrune); }

void Dosk_Message_Trune_ClientUpdate::Extract_Trune(Dosk_ClientEntity_Trune* pxTrune, float fTime) const
{
    Extract_Player(pxTrune, fTime);
}

void Dosk_ClientEntity_Trune_CommandMessage::FillIn_TruneCommand(u8* p, const Dosk_ClientEntity_Trune* pxTrune)
{
    // With either pointer null nothing is written and the payload keeps what it held.
    if (p == nullptr || pxTrune == nullptr)
        return;
    Dosk_ClientEntity_Player_CommandMessage::FillIn_Command(p, pxTrune);
    Orvan_BE_WriteU32(p + OFFSET_WIBB_STATE, pxTrune->GetWibbState());
}
