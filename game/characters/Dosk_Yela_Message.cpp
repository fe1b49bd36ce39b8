/*
 * Carries Yela's hand state from server to client: FillIn_Yela copies it from the server half,
 * Write and Read turn it into bytes and back, and Extract_Yela hands it to the client half. The
 * player's part goes first in each step.
 */
#include "game/characters/Dosk_Yela_Message.h"

#include "engine/core/Orvan_Endian.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "game/characters/Dosk_ClientEntity_Yela.h"
#include "game/characters/Dosk_ServerEntity_Yela.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

void Dosk_Message_Yela_ClientUpdate::FillIn_Yela(const Dosk_ServerEntity_Yela* pxYela)
{
    if (!pxYela)
        return;
    xPlayer.FillIn_Player(pxYela);
    iHandLevel = pxYela->GetHandOfOshanLevel();
    ucUsingHand = pxYela->IsUsingHandOfOshan() ? 1 : 0;
}

void Dosk_Message_Yela_ClientUpdate::Extract_Yela(Dosk_ClientEntity_Yela* pxYela, float fTime) const
{
    if (!pxYela)
        return;
    xPlayer.Extract_Player(pxYela, fTime);
    pxYela->SetHandOfOshanLevel(iHandLevel);
    pxYela->SetUsingHandOfOshan((ucUsingHand & 1) != 0);
}

void Dosk_Message_Yela_ClientUpdate::Write(u8* p) const
{
    xPlayer.Write(p);
    Orvan_BE_WriteU16(p + OFFSET_LEVEL, static_cast<u16>(iHandLevel));
    p[OFFSET_USING] = ucUsingHand;
    // Byte 147 belongs to no field; writing zero keeps a leftover value from being sent, and Read
    // passes over it.
    p[OFFSET_USING + 1] = 0;
}

void Dosk_Message_Yela_ClientUpdate::Read(const u8* p)
{
    xPlayer.Read(p);
    iHandLevel = static_cast<i16>(Orvan_BE_ReadU16(p + OFFSET_LEVEL));
    ucUsingHand = p[OFFSET_USING];
}
