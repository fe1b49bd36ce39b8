/*
 * Carries an NPC's state from its server half to its client half. FillIn_NPC copies the server
 * fields, Write and Read move them through a big-endian buffer, and Extract_NPC hands them to the
 * client NPC. The common actor part goes through xActor at each step. The strafe heading counts
 * only while BIT_STRAFE is set and is otherwise zero.
 */
#include "game/npc/Dosk_NPC_Message.h"

#include "engine/core/Orvan_Endian.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "game/npc/Dosk_ClientActor_NPC.h"
#include "game/npc/Dosk_ServerActor_NPC.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

namespace
{
typedef Dosk_ServerActor_NPC N;
typedef Dosk_Message_NPC_ClientUpdate U;
// The NPC flags that travel alone, with their bits in the update.
constexpr struct
{
    u32 uNPC, uUpdate;
} SINGLE_FLAGS[] = {
    {N::NPC_AIM_VALID, U::BIT_AIM_VALID},     {N::NPC_RANGED_ONLY, U::BIT_RANGED_ONLY},
    {N::NPC_STRAFE, U::BIT_STRAFE},           {N::NPC_HOLD_WEAPON, U::BIT_HOLD_WEAPON},
    {N::NPC_HEAD_AIM, U::BIT_HEAD_AIM},
};
} // namespace

u32 Dosk_Message_NPC_ClientUpdate::PackFlags(u32 uNPCFlags)
{
    // The mob and weapon bits have the same positions in both words and are copied by mask. Flags
    // that are neither in the mask nor in SINGLE_FLAGS are dropped.
    u32 uFlags = uNPCFlags & BITS_MOB_AND_WEAPON;
    for (const auto& x : SINGLE_FLAGS)
        if (uNPCFlags & x.uNPC)
            uFlags |= x.uUpdate;
    return uFlags;
}

u32 Dosk_Message_NPC_ClientUpdate::UnpackFlags(u32 uUpdateFlags)
{
    u32 uFlags = uUpdateFlags & BITS_MOB_AND_WEAPON;
    for (const auto& x : SINGLE_FLAGS)
        if (uUpdateFlags & x.uUpdate)
            uFlags |= x.uNPC;
    return uFlags;
}

void Dosk_Message_NPC_ClientUpdate::FillIn_NPC(const Dosk_ServerActor_NPC* pxNPC)
{
    if (pxNPC == nullptr)
        return;
    xActor.FillIn_Actor(pxNPC);
    uFlinchSoundHash = pxNPC->m_uFlinchSoundHash;
    uMeleeSkin = pxNPC->m_uMeleeSkin;
    uRangedSkin = pxNPC->m_uRangedSkin;
    uThirdSkin = pxNPC->m_uThirdSkin;
    fKnockdownTime = pxNPC->m_fKnockdownTime;
    uPlayAnimHash = pxNPC->m_uPlayAnimHash;
    afAim[0] = pxNPC->m_xAimAngles.x;
    afAim[1] = pxNPC->m_xAimAngles.y;
    afAim[2] = pxNPC->m_xAimAngles.z;
    // The flags must be packed before the next line, which tests BIT_STRAFE in them.
    uFlags = PackFlags(pxNPC->GetNPCFlags());
    fStrafeHeading = (uFlags & BIT_STRAFE) ? pxNPC->m_xNPC.fStrafeHeading : 0.0f;
}

void Dosk_Message_NPC_ClientUpdate::Extract_NPC(Dosk_ClientActor_NPC* pxNPC, float fTime) const
{
    if (pxNPC == nullptr)
        return;
    // The NPC fields are applied before the common actor part.
    pxNPC->ApplyNPCUpdate(*this);
    xActor.Extract_Actor(pxNPC, fTime);
}

void Dosk_Message_NPC_ClientUpdate::Write(u8* p) const
{
    xActor.Write(p);
    // The NPC block is 44 bytes from OFFSET_NPC, eleven 4-byte values, and the caller's buffer
    // must hold them.
    p += OFFSET_NPC;
    Orvan_BE_WriteU32(p + 0, uFlinchSoundHash);
    Orvan_BE_WriteU32(p + 4, uMeleeSkin);
    Orvan_BE_WriteU32(p + 8, uRangedSkin);
    Orvan_BE_WriteU32(p + 12, uThirdSkin);
    Orvan_BE_WriteF32(p + 16, fKnockdownTime);
    Orvan_BE_WriteU32(p + 20, uPlayAnimHash);
    for (int i = 0; i < 3; ++i)
        Orvan_BE_WriteF32(p + 24 + 4 * i, afAim[i]);
    // The slot is written even without strafing, so the flags stay at offset 40.
    Orvan_BE_WriteF32(p + 36, (uFlags & BIT_STRAFE) ? fStrafeHeading : 0.0f);
    Orvan_BE_WriteU32(p + 40, uFlags);
}

void Dosk_Message_NPC_ClientUpdate::Read(const u8* p)
{
    xActor.Read(p);
    p += OFFSET_NPC;
    uFlinchSoundHash = Orvan_BE_ReadU32(p + 0);
    uMeleeSkin = Orvan_BE_ReadU32(p + 4);
    uRangedSkin = Orvan_BE_ReadU32(p + 8);
    uThirdSkin = Orvan_BE_ReadU32(p + 12);
    fKnockdownTime = Orvan_BE_ReadF32(p + 16);
    uPlayAnimHash = Orvan_BE_ReadU32(p + 20);
    for (int i = 0; i < 3; ++i)
        afAim[i] = Orvan_BE_ReadF32(p + 24 + 4 * i);
    // Read ahead of the heading at offset 36, because BIT_STRAFE decides whether that value is
    // used.
    uFlags = Orvan_BE_ReadU32(p + 40);
    fStrafeHeading = (uFlags & BIT_STRAFE) ? Orvan_BE_ReadF32(p + 36) : 0.0f;
}
