#pragma once
// The two messages of a playable character's halves: the command (0x8051,
// 36 bytes) the client half sends each frame with its place, heading, use
// target and the requests only the server acts on; and the player's client
// update (0x5B, 144 bytes), the actor's with the power behind it.
#include "game/actors/Dosk_Actor_Message.h"

class Dosk_ClientEntity_Player;
class Dosk_ServerEntity_Player;

struct Dosk_ClientEntity_Player_CommandMessage
{
    static constexpr u32 SIZE = 36;
    static constexpr u32 OFFSET_HEADING = 0;
    static constexpr u32 OFFSET_POSITION = 4;
    static constexpr u32 OFFSET_USE_TARGET = 28;
    static constexpr u32 OFFSET_REQUESTS = 32;
    static constexpr u32 REQUEST_SWITCH = 0x80000000u;
    static constexpr u32 REQUEST_PUNCH = 0x40000000u;
    static constexpr u32 REQUEST_BERSERK = 0x20000000u;

    // Heading, position, use target and the three request bits; the rest
    // of the zeroed payload stays 0.
    static void FillIn_Command(u8* pucPayload, const Dosk_ClientEntity_Player* pxPlayer);
};

struct Dosk_Message_Player_ClientUpdate
{
    static constexpr u32 SIZE = 144;

    Dosk_Message_Actor_ClientUpdate xActor;
    f32 fPower = 0.0f;

    void FillIn_Player(const Dosk_ServerEntity_Player* pxPlayer);
    // The rendering position first, then the power, then the actor part.
    void Extract_Player(Dosk_ClientEntity_Player* pxPlayer, float fTime) const;
    void Write(u8* pucTo) const;
    void Read(const u8* pucFrom);
};
