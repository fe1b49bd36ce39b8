#pragma once
// Pimm's messages beyond the player's: the 40-byte command (the player's,
// then a byte that says whether he wears the hero form) and the 160-byte
// client update (the player's, then the updraft acting on him and a byte
// for each counted kind of slingshot ammunition).
#include "engine/core/Orvan_Types.h"
#include "game/actors/Dosk_Player_Message.h"

class Dosk_ClientEntity_Pimm;
class Dosk_ServerEntity_Pimm;

struct Dosk_Message_Pimm_ClientUpdate
{
    static constexpr u32 SIZE = 160;
    static constexpr u32 OFFSET_UPDRAFT = 144;
    static constexpr u32 OFFSET_AMMO = 148;
    // The counted ammunition types, one byte each from the first.
    static constexpr u32 FIRST_AMMO = 2;
    static constexpr u32 AMMO_BYTES = 12;

    Dosk_Message_Player_ClientUpdate xPlayer;
    f32 fUpdraft = 0.0f;
    u8 aucAmmo[AMMO_BYTES] = {};

    void FillIn_Pimm(const Dosk_ServerEntity_Pimm* pxPimm);
    // Updraft and the counted ammunition, then the player part.
    void Extract_Pimm(Dosk_ClientEntity_Pimm* pxPimm, float fTime) const;
    void Write(u8* pucTo) const;
    void Read(const u8* pucFrom);
};

struct Dosk_ClientEntity_Pimm_CommandMessage
{
    static constexpr u32 SIZE = 40;
    static constexpr u32 OFFSET_HERO = 36;

    // The player's command, then 1 while the hero form is on, else 0.
    static void FillIn_PimmCommand(u8* pucPayload, const Dosk_ClientEntity_Pimm* pxPimm);
};
