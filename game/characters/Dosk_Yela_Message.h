#pragma once
// Yela's client update (0x5B, 148 bytes): the player's 144 bytes, then the
// hand power's level (i16 at 144) and whether she channels it (u8 at 146).
#include "game/actors/Dosk_Player_Message.h"

class Dosk_ClientEntity_Yela;
class Dosk_ServerEntity_Yela;

struct Dosk_Message_Yela_ClientUpdate
{
    static constexpr u32 SIZE = 148;
    static constexpr u32 OFFSET_LEVEL = 144;
    static constexpr u32 OFFSET_USING = 146;

    Dosk_Message_Player_ClientUpdate xPlayer;
    i16 iHandLevel = 0;
    u8 ucUsingHand = 0;

    void FillIn_Yela(const Dosk_ServerEntity_Yela* pxYela);
    // The player part, then the level and the channelling bit.
    void Extract_Yela(Dosk_ClientEntity_Yela* pxYela, float fTime) const;
    void Write(u8* pucTo) const;
    void Read(const u8* pucFrom);
};
