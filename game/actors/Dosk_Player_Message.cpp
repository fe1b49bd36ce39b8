/*
 * Carries a player's state between its client and server halves as big-endian bytes. The command
 * is written straight from the client entity into a payload buffer. The update passes through a
 * struct instead: filled from the server entity, written out, read back and then extracted into
 * the client entity, so Write and Read must keep the same layout.
 */
#include "game/actors/Dosk_Player_Message.h"

#include "engine/core/Orvan_Endian.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "game/actors/Dosk_ClientEntity_Player.h"
#include "game/actors/Dosk_ServerEntity_Player.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

void Dosk_ClientEntity_Player_CommandMessage::FillIn_Command(u8* p, const Dosk_ClientEntity_Player* pxPlayer)
{
    if (p == nullptr || pxPlayer == nullptr)
        return;
    Orvan_BE_WriteF32(p + OFFSET_HEADING, pxPlayer->GetYOrientation());
    const Orvan_Vector_3& xPosition = pxPlayer->GetCurrentPosition();
    Orvan_BE_WriteF32(p + OFFSET_POSITION, xPosition.x);
    Orvan_BE_WriteF32(p + OFFSET_POSITION + 4, xPosition.y);
    Orvan_BE_WriteF32(p + OFFSET_POSITION + 8, xPosition.z);
    Orvan_BE_WriteU32(p + OFFSET_USE_TARGET, pxPlayer->GetRequestedUseGuid());
    // The word is read back first: the three bits handled here are cleared and set afresh, while
    // other bits already in it survive. The payload must therefore hold defined bytes before the
    // call.
    u32 uRequests = Orvan_BE_ReadU32(p + OFFSET_REQUESTS) & ~(REQUEST_SWITCH | REQUEST_PUNCH | REQUEST_BERSERK);
    if (pxPlayer->GetActorFlags() & Dosk_ClientEntity_Actor::FLAG_SWITCH_REQUESTED)
        uRequests |= REQUEST_SWITCH;
    // All three punches share one bit, so the receiver cannot tell from it which was asked for.
    if (pxPlayer->IsPlayerPunch1Requested() || pxPlayer->IsPlayerPunch2Requested() ||
        pxPlayer->IsPlayerPunch3Requested())
        uRequests |= REQUEST_PUNCH;
    if (pxPlayer->IsBerserkRequested())
        uRequests |= REQUEST_BERSERK;
    Orvan_BE_WriteU32(p + OFFSET_REQUESTS, uRequests);
}

void Dosk_Message_Player_ClientUpdate::FillIn_Player(const Dosk_ServerEntity_Player* pxPlayer)
{
    if (pxPlayer == nullptr)
        return;
    fPower = pxPlayer->GetPower();
    xActor.FillIn_Actor(pxPlayer);
}

void Dosk_Message_Player_ClientUpdate::Extract_Player(Dosk_ClientEntity_Player* pxPlayer, float fTime) const
{
    if (pxPlayer == nullptr)
        return;
    pxPlayer->UpdateRenderingPosition();
    pxPlayer->SetPower(fPower);
    xActor.Extract_Actor(pxPlayer, fTime);
}

void Dosk_Message_Player_ClientUpdate::Write(u8* p) const
{
    xActor.Write(p);
    Orvan_BE_WriteF32(p + Dosk_Message_Actor_ClientUpdate::SIZE, fPower);
}

void Dosk_Message_Player_ClientUpdate::Read(const u8* p)
{
    xActor.Read(p);
    fPower = Orvan_BE_ReadF32(p + Dosk_Message_Actor_ClientUpdate::SIZE);
}
