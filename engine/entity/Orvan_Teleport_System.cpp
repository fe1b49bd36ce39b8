/*
 * Carries out teleports on the server and records them on the client. On the client,
 * HandleClientMessages decodes a message into a request and BeginPlayerTeleport stores its target
 * and fade in the statics, announcing it through s_eNewState. TeleportEntity is separate from that
 * state: it looks up the destination and moves the entity directly. Reset puts the state back to
 * idle, which BeginPlayerTeleport requires before it accepts a request.
 */
#include "engine/entity/Orvan_Teleport_System.h"

#include "engine/core/Orvan_Endian.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/entity/Orvan_Message.h"
#include "engine/entity/Orvan_ServerEntity_PhysicalObject.h"
#include "engine/entity/Orvan_ServerEntity_TeleportDestination.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

bool (*Orvan_Teleport_System::s_pfnProjectTeleportServerEntity)(unsigned int, const Orvan_Vector_3&,
                                                                 const Orvan_Quat&) = nullptr;
u32 Orvan_Teleport_System::s_eCurrentState = STATE_IDLE;
u32 Orvan_Teleport_System::s_eNewState = STATE_NONE;
u32 Orvan_Teleport_System::s_uCurrentFadeColour = 0xFF000000u;
u32 Orvan_Teleport_System::s_uTargetFadeColour = 0;
f32 Orvan_Teleport_System::s_fTimeInState = 0.0f;
f32 Orvan_Teleport_System::s_fFadeInDuration = 0.0f;
f32 Orvan_Teleport_System::s_fFadeOutDuration = 0.0f;
Orvan_Teleport_System::PlayerData Orvan_Teleport_System::s_axTeleportedPlayerData[1] = {
    {999, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 1.0f}}};

void Orvan_Message_BeginPlayerTeleport::Write(u8* p) const
{
    Orvan_BE_WriteU32(p, uFlags);
    Orvan_BE_WriteF32(p + 4, xPosition.x);
    Orvan_BE_WriteF32(p + 8, xPosition.y);
    Orvan_BE_WriteF32(p + 12, xPosition.z);
    Orvan_BE_WriteF32(p + 16, xOrientation.x);
    Orvan_BE_WriteF32(p + 20, xOrientation.y);
    Orvan_BE_WriteF32(p + 24, xOrientation.z);
    Orvan_BE_WriteF32(p + 28, xOrientation.w);
    // Without a fade colour, bytes 32 to 39 keep what the buffer held. Read still decodes them,
    // and BeginPlayerTeleport replaces both times with 0 in that case.
    if (uFadeColour != 0)
    {
        Orvan_BE_WriteF32(p + 32, fFadeIn);
        Orvan_BE_WriteF32(p + 36, fFadeOut);
    }
    Orvan_BE_WriteU32(p + 40, uFadeColour);
}

void Orvan_Message_BeginPlayerTeleport::Read(const u8* p)
{
    uFlags = Orvan_BE_ReadU32(p);
    xPosition = {Orvan_BE_ReadF32(p + 4), Orvan_BE_ReadF32(p + 8), Orvan_BE_ReadF32(p + 12)};
    xOrientation = {Orvan_BE_ReadF32(p + 16), Orvan_BE_ReadF32(p + 20), Orvan_BE_ReadF32(p + 24),
                    Orvan_BE_ReadF32(p + 28)};
    fFadeIn = Orvan_BE_ReadF32(p + 32);
    fFadeOut = Orvan_BE_ReadF32(p + 36);
    uFadeColour = Orvan_BE_ReadU32(p + 40);
}

void Orvan_Teleport_System::Initialise() { Reset(); }

void Orvan_Teleport_System::Reset()
{
    // The target colour and fade times can stay as they are, because each accepted request
    // overwrites them.
    s_eCurrentState = STATE_IDLE;
    s_eNewState = STATE_NONE;
    s_uCurrentFadeColour = 0xFF000000u;
    s_fTimeInState = 0.0f;
    s_axTeleportedPlayerData[0].uGUID = 999;
}

bool Orvan_Teleport_System::HandleClientMessages(const Orvan_Message* pxMessage)
{
    if (!pxMessage || pxMessage->uType != MSG_BEGIN_PLAYER_TELEPORT)
        return false;
    // Read takes 44 bytes unchecked, so the length is tested first. A shorter message changes no
    // state but still counts as handled.
    if (pxMessage->HasData(Orvan_Message_BeginPlayerTeleport::SIZE))
    {
        Orvan_Message_BeginPlayerTeleport xRequest;
        xRequest.Read(pxMessage->GetData());
        BeginPlayerTeleport(xRequest);
    }
    return true;
}

void Orvan_Teleport_System::BeginPlayerTeleport(const Orvan_Message_BeginPlayerTeleport& rxRequest)
{
    // The test looks at the current state while the request goes into s_eNewState, so a later
    // request replaces an earlier one until the current state changes.
    if (s_eCurrentState != STATE_IDLE)
        return;
    s_uTargetFadeColour = rxRequest.uFadeColour;
    s_fFadeInDuration = rxRequest.uFadeColour ? rxRequest.fFadeIn : 0.0f;
    s_fFadeOutDuration = rxRequest.uFadeColour ? rxRequest.fFadeOut : 0.0f;
    // Without the flag, the stored position and orientation keep their earlier values.
    if (rxRequest.uFlags & Orvan_Message_BeginPlayerTeleport::FLAG_DESTINATION)
    {
        s_axTeleportedPlayerData[0].xPosition = rxRequest.xPosition;
        s_axTeleportedPlayerData[0].xOrientation = rxRequest.xOrientation;
    }
    // The fade-in time alone decides: a colour with fade-in 0 and fade-out 2 gives STATE_NO_FADE,
    // though the fade-out time stays 2.
    s_eNewState = s_fFadeInDuration != 0.0f ? STATE_FADE : STATE_NO_FADE;
}

void Orvan_Teleport_System::TeleportEntity(unsigned int uEntity, unsigned int uDestination)
{
    // 999 counts as no destination and skips the lookup.
    const Orvan_ServerEntity_TeleportDestination* pxDestination =
        uDestination == 999 ? nullptr : Orvan_ServerEntity_TeleportDestination::s_xList.FindLive(uDestination);
    if (!pxDestination)
        return;
    if (s_pfnProjectTeleportServerEntity &&
        s_pfnProjectTeleportServerEntity(uEntity, pxDestination->GetPosition(), pxDestination->GetOrientation()))
        return;
    Orvan_ServerEntity_PhysicalObject* pxObject = Orvan_ServerEntity_PhysicalObject::FindEntity(uEntity);
    if (!pxObject)
        return;
    // TeleportTo takes a matrix, so the destination's quaternion is converted first.
    Orvan_Matrix_3x3 xMatrix;
    pxDestination->GetOrientation().ToMatrix(xMatrix);
    pxObject->TeleportTo(pxDestination->GetPosition(), xMatrix, true);
}
