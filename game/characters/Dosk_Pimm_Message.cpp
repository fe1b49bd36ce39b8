/*
 * Moves Pimm's state between his halves. For the update, FillIn_Pimm gathers the server's values,
 * Write lays them out as bytes, Read takes them back and Extract_Pimm hands them to the client
 * entity; the player part does its own share at each step. The command is written straight into
 * the payload instead.
 */
#include "game/characters/Dosk_Pimm_Message.h"

#include "engine/core/Orvan_Endian.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "game/characters/Dosk_ClientEntity_Pimm.h"
#include "game/characters/Dosk_ServerEntity_Pimm.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

void Dosk_Message_Pimm_ClientUpdate::FillIn_Pimm(const Dosk_ServerEntity_Pimm* pxPimm)
{
    if (pxPimm == nullptr)
        return;
    fUpdraft = pxPimm->GetUpdraft();
    // The server caps its counts at 99, so a byte holds them.
    for (u32 i = 0; i < AMMO_BYTES; ++i)
        aucAmmo[i] = static_cast<u8>(pxPimm->GetAmmoCount(FIRST_AMMO + i));
    xPlayer.FillIn_Player(pxPimm);
}

void Dosk_Message_Pimm_ClientUpdate::Extract_Pimm(Dosk_ClientEntity_Pimm* pxPimm, float fTime) const
{
    if (pxPimm == nullptr)
        return;
    pxPimm->SetUpdraftInfluence(fUpdraft);
    // Slot i stands for type FIRST_AMMO + i, here and in FillIn_Pimm, so the slots cover types 2
    // to 13.
    for (u32 i = 0; i < AMMO_BYTES; ++i)
        pxPimm->SetAmmoCount(aucAmmo[i], FIRST_AMMO + i);
    xPlayer.Extract_Player(pxPimm, fTime);
}

void Dosk_Message_Pimm_ClientUpdate::Write(u8* p) const
{
    xPlayer.Write(p);
    // The updraft fills bytes 144 to 147 and the ammunition 148 to 159, which ends exactly at
    // SIZE.
    Orvan_BE_WriteF32(p + OFFSET_UPDRAFT, fUpdraft);
    for (u32 i = 0; i < AMMO_BYTES; ++i)
        p[OFFSET_AMMO + i] = aucAmmo[i];
}

void Dosk_Message_Pimm_ClientUpdate::Read(const u8* p)
{
    xPlayer.Read(p);
    fUpdraft = Orvan_BE_ReadF32(p + OFFSET_UPDRAFT);
    for (u32 i = 0; i < AMMO_BYTES; ++i)
        aucAmmo[i] = p[OFFSET_AMMO + i];
}

void Dosk_ClientEntity_Pimm_CommandMessage::FillIn_PimmCommand(u8* p, const Dosk_ClientEntity_Pimm* pxPimm)
{
    if (p == nullptr || pxPimm == nullptr)
        return;
    Dosk_ClientEntity_Player_CommandMessage::FillIn_Command(p, pxPimm);
    p[OFFSET_HERO] = pxPimm->GetHeroFormTime() > 0.0f ? 1 : 0;
}
