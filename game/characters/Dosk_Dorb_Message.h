#pragma once
// The ball character's messages beyond the player's: the 172-byte client
// update (the player's, then the three meters, the shape and the three ball
// rules), the 40-byte command (the player's, then a word of shape requests),
// the meter spend the client half sends when a move costs, and the gummi
// hit the server half sends its client halves.
#include "engine/core/Orvan_Types.h"
#include "game/actors/Dosk_Player_Message.h"

class Dosk_ClientEntity_Dorb;
class Dosk_ServerEntity_Dorb;

struct Dosk_Message_Dorb_ClientUpdate
{
    static constexpr u32 SIZE = 172;
    static constexpr u32 OFFSET_CALORIES = 144;
    static constexpr u32 OFFSET_HELIUM = 148;
    static constexpr u32 OFFSET_GUMMI = 152;
    static constexpr u32 OFFSET_STATE = 156;
    static constexpr u32 OFFSET_TOGGLE = 160;
    static constexpr u32 OFFSET_SPEED = 164;
    static constexpr u32 OFFSET_CALORIE_RULE = 168;

    Dosk_Message_Player_ClientUpdate xPlayer;
    f32 fCalories = 0.0f;
    f32 fHelium = 0.0f;
    f32 fGummiCalories = 0.0f;
    u32 uState = 0;
    i32 iToggleControl = 1;
    i32 iSpeedControl = 2;
    i32 iCalorieControl = 1;

    void FillIn_Dorb(const Dosk_ServerEntity_Dorb* pxDorb);
    // Meters, shape (only when it differs), rules, then the player part.
    void Extract_Dorb(Dosk_ClientEntity_Dorb* pxDorb, float fTime) const;
    void Write(u8* pucTo) const;
    void Read(const u8* pucFrom);
};

struct Dosk_ClientEntity_Dorb_CommandMessage
{
    static constexpr u32 SIZE = 40;
    static constexpr u32 OFFSET_DORB = 36;
    static constexpr u32 REQUEST_BALL = 0x80000000u;
    static constexpr u32 REQUEST_HELIUM_RELEASE = 0x40000000u;
    static constexpr u32 REQUEST_GUMMI = 0x20000000u;
    static constexpr u32 REQUEST_GUMMI_BLAST = 0x10000000u;

    // The player's command, then the shape requests (none while a switch
    // is asked for) and the gummi blast.
    static void FillIn_DorbCommand(u8* pucPayload, const Dosk_ClientEntity_Dorb* pxDorb);
};

struct Dosk_Dorb_MeterSpend
{
    static constexpr u16 TYPE = 0x8032;
    static constexpr u32 SIZE = 8;
};

struct Dosk_Dorb_GummiHit
{
    static constexpr u16 TYPE = 0x8055;
    static constexpr u32 SIZE = 8;
};
