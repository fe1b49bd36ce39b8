/*
 * Carries the ball character's state from server entity to client entity through a big-endian byte
 * buffer, and packs the client's shape requests into its command. An update passes through
 * FillIn_Dorb and Write, then Read and Extract_Dorb, with the nested player message handling its
 * own part at each step. The command has no struct in between: entity flags go straight into the
 * payload.
 */
#include "game/characters/Dosk_Dorb_Message.h"

#include "engine/core/Orvan_Endian.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "game/characters/Dosk_ClientEntity_Dorb.h"
#include "game/characters/Dosk_ServerEntity_Dorb.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

void Dosk_Message_Dorb_ClientUpdate::FillIn_Dorb(const Dosk_ServerEntity_Dorb* pxDorb)
{
    if (pxDorb == nullptr)
        return;
    fCalories = pxDorb->GetCalories();
    fHelium = pxDorb->GetHelium();
    fGummiCalories = pxDorb->GetGummiCalories();
    uState = pxDorb->GetBallState();
    iToggleControl = pxDorb->m_iToggleControl;
    iSpeedControl = pxDorb->m_iSpeedControl;
    iCalorieControl = pxDorb->m_iCalorieControl;
    xPlayer.FillIn_Player(pxDorb);
}

void Dosk_Message_Dorb_ClientUpdate::Extract_Dorb(Dosk_ClientEntity_Dorb* pxDorb, float fTime) const
{
    if (pxDorb == nullptr)
        return;
    pxDorb->SetCalories(fCalories);
    pxDorb->SetHelium(fHelium);
    pxDorb->SetGummi(fGummiCalories);
    // A shape outside the five keeps the old one.
    if (uState < Dosk_Dorb_Shape::COUNT && uState != pxDorb->GetBallState())
        pxDorb->ChangeBallState(static_cast<DOSK_DORB_STATE>(uState), false);
    pxDorb->SetDorbballToggleControl(iToggleControl);
    pxDorb->SetDorbballSpeedControl(iSpeedControl);
    pxDorb->SetDorbballCalorieControl(iCalorieControl);
    xPlayer.Extract_Player(pxDorb, fTime);
}

void Dosk_Message_Dorb_ClientUpdate::Write(u8* p) const
{
    // Seven four-byte fields follow the player's bytes, 144 + 7 * 4 = 172, so p must have room for
    // SIZE bytes.
    xPlayer.Write(p);
    Orvan_BE_WriteF32(p + OFFSET_CALORIES, fCalories);
    Orvan_BE_WriteF32(p + OFFSET_HELIUM, fHelium);
    Orvan_BE_WriteF32(p + OFFSET_GUMMI, fGummiCalories);
    Orvan_BE_WriteU32(p + OFFSET_STATE, uState);
    // The cast keeps the bits: a rule of -1 travels as 0xFFFFFFFF and the cast in Read makes it -1
    // again.
    Orvan_BE_WriteU32(p + OFFSET_TOGGLE, static_cast<u32>(iToggleControl));
    Orvan_BE_WriteU32(p + OFFSET_SPEED, static_cast<u32>(iSpeedControl));
    Orvan_BE_WriteU32(p + OFFSET_CALORIE_RULE, static_cast<u32>(iCalorieControl));
}

void Dosk_Message_Dorb_ClientUpdate::Read(const u8* p)
{
    xPlayer.Read(p);
    fCalories = Orvan_BE_ReadF32(p + OFFSET_CALORIES);
    fHelium = Orvan_BE_ReadF32(p + OFFSET_HELIUM);
    fGummiCalories = Orvan_BE_ReadF32(p + OFFSET_GUMMI);
    // Stored as it arrives; Extract_Dorb tests the range before casting it to the enum.
    uState = Orvan_BE_ReadU32(p + OFFSET_STATE);
    iToggleControl = static_cast<i32>(Orvan_BE_ReadU32(p + OFFSET_TOGGLE));
    iSpeedControl = static_cast<i32>(Orvan_BE_ReadU32(p + OFFSET_SPEED));
    iCalorieControl = static_cast<i32>(Orvan_BE_ReadU32(p + OFFSET_CALORIE_RULE));
}

void Dosk_ClientEntity_Dorb_CommandMessage::FillIn_DorbCommand(u8* p, const Dosk_ClientEntity_Dorb* pxDorb)
{
    if (p == nullptr || pxDorb == nullptr)
        return;
    Dosk_ClientEntity_Player_CommandMessage::FillIn_Command(p, pxDorb);
    const u32 uFlags = pxDorb->GetDorbFlags();
    u32 uWord = 0;
    // These requests sit at the same bits in the entity's flags, so a mask is enough: ball and
    // gummi give 0xA0000000.
    if (!(pxDorb->GetActorFlags() & Dosk_ClientEntity_Actor::FLAG_SWITCH_REQUESTED))
        uWord = uFlags & (REQUEST_BALL | REQUEST_HELIUM_RELEASE | REQUEST_GUMMI);
    // Outside the switch test, so a blast still goes out while a switch is asked for.
    if (uFlags & Dosk_ClientEntity_Dorb::FLAG_GUMMI_BLAST_REQUEST)
        uWord |= REQUEST_GUMMI_BLAST;
    Orvan_BE_WriteU32(p + OFFSET_DORB, uWord);
}
