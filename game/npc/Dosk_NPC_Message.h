#pragma once
// The NPC's client update (message 0x5B): the actor's 140 bytes, then the
// flinch sound, the three weapon skins, the knockdown time, the one-shot
// animation, the aim angles, the strafe heading and a flag word; 184
// big-endian bytes.
#include "game/actors/Dosk_Actor_Message.h"

class Dosk_ClientActor_NPC;
class Dosk_ServerActor_NPC;

struct Dosk_Message_NPC_ClientUpdate
{
    static constexpr u32 SIZE = 184;
    static constexpr u32 OFFSET_NPC = Dosk_Message_Actor_ClientUpdate::SIZE;
    // The flag word's bits.
    static constexpr u32 BITS_MOB_AND_WEAPON = 0xF0000000u; // the NPC flags 31 to 28 as they are
    static constexpr u32 BIT_AIM_VALID = 0x08000000u;
    static constexpr u32 BIT_RANGED_ONLY = 0x04000000u;
    static constexpr u32 BIT_STRAFE = 0x02000000u;
    static constexpr u32 BIT_HOLD_WEAPON = 0x01000000u;
    static constexpr u32 BIT_HEAD_AIM = 0x00400000u;

    Dosk_Message_Actor_ClientUpdate xActor;
    u32 uFlinchSoundHash = 0;
    u32 uMeleeSkin = 0;
    u32 uRangedSkin = 0;
    u32 uThirdSkin = 0;
    f32 fKnockdownTime = 0.0f;
    u32 uPlayAnimHash = 0;
    f32 afAim[3] = {0.0f, 0.0f, 0.0f};
    // Sent only with BIT_STRAFE.
    f32 fStrafeHeading = 0.0f;
    u32 uFlags = 0;

    // The NPC flag word in the update's bits; the others are not sent.
    static u32 PackFlags(u32 uNPCFlags);
    // The update's bits back in the NPC flag word's places.
    static u32 UnpackFlags(u32 uUpdateFlags);

    void FillIn_NPC(const Dosk_ServerActor_NPC* pxNPC);
    void Extract_NPC(Dosk_ClientActor_NPC* pxNPC, float fTime) const;
    void Write(u8* pucTo) const;
    void Read(const u8* pucFrom);
};
