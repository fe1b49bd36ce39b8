/*
 * Moves the hand's state both ways between its server and client entities as fixed big-endian
 * layouts. In each direction FillIn_Oshan gathers from the sending entity, Write and Read convert
 * to and from bytes, and Extract_Oshan applies the result to the receiving entity. One-off events
 * such as drop, pick up and exit travel as flag bits and become calls on the receiver. The
 * client's orientation is reduced to a single yaw angle on the way.
 */
#include "game/characters/Dosk_HandOfOshan_Message.h"

#include "engine/core/Orvan_Endian.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "game/characters/Dosk_ClientEntity_HandOfOshan.h"
#include "game/characters/Dosk_ServerEntity_HandOfOshan.h"

#include <cmath>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

namespace
{
void WriteVector(u8* p, const Orvan_Vector_3& v)
{
    Orvan_BE_WriteF32(p, v.x);
    Orvan_BE_WriteF32(p + 4, v.y);
    Orvan_BE_WriteF32(p + 8, v.z);
}

Orvan_Vector_3 ReadVector(const u8* p)
{
    return {Orvan_BE_ReadF32(p), Orvan_BE_ReadF32(p + 4), Orvan_BE_ReadF32(p + 8)};
}
} // namespace

// Angle about the y axis in radians, from -pi to pi. In the layout Dosk_HandOfOshan_YawMatrix
// builds, a quarter turn has m[2] = 1 and m[8] = 0, and atan2(1, 0) gives pi/2 back.
float Dosk_HandOfOshan_Yaw(const Orvan_Matrix_3x3& m)
{
    const float s = -m[5];
    // With the pitch at a right angle m[2] and m[8] both vanish and yaw and roll merge into one
    // turn, so the angle is read from other elements as if the roll were zero. Comparing with >=
    // and <= also catches rounding just past 1.
    if (s >= 1.0f)
        return std::atan2(m[1], m[7]);
    if (s <= -1.0f)
        return std::atan2(-m[6], m[0]);
    return std::atan2(m[2], m[8]);
}

// Undoes Dosk_HandOfOshan_Yaw up to whole turns: an angle of 3pi/2 reads back as -pi/2.
Orvan_Matrix_3x3 Dosk_HandOfOshan_YawMatrix(float a)
{
    const float c = std::cos(a), s = std::sin(a);
    return {c, 0.0f, s, 0.0f, 1.0f, 0.0f, -s, 0.0f, c};
}

// --- Server to client ------------------------------------------------------------

void Dosk_HandOfOshan_ServerToClient_Message::FillIn_Oshan(Dosk_ServerEntity_HandOfOshan* pxServer)
{
    if (!pxServer)
        return;
    typedef Dosk_ServerEntity_HandOfOshan S;
    uHandGuid = pxServer->GetDisplayHandGuid();
    uAnimation = pxServer->GetRequestedAnimation();
    uFlags = 0;
    if (pxServer->GetState() & S::STATE_EXITING)
        uFlags |= FLAG_EXITING;
    // The sense flips here: the server option forbids rotation, while the message bit allows it.
    if (!(pxServer->GetOptions() & S::OPTION_NO_ROTATION))
        uFlags |= FLAG_ROTATION_ALLOWED;
    fSpeed = pxServer->GetHandSpeed();
    if (pxServer->TakeNotice(S::STATE_DROP_NOTICE))
        uFlags |= FLAG_DROPPED;
    uCandidateGuid = pxServer->GetObjectPickupGuid();
    if (pxServer->TakeNotice(S::STATE_PICK_UP_NOTICE))
        uFlags |= FLAG_PICKED_UP;
}

void Dosk_HandOfOshan_ServerToClient_Message::Extract_Oshan(Dosk_ClientEntity_HandOfOshan* pxClient, float) const
{
    if (!pxClient)
        return;
    // An exit overrides the rest of the update; the hand, speed, drop and pick-up fields are not
    // applied.
    if (uFlags & FLAG_EXITING)
    {
        pxClient->ExitHandOfOshan();
        return;
    }
    pxClient->SetDisplayHandGuid(uHandGuid);
    pxClient->SetRequestedAnimation(uAnimation);
    // Set ahead of PickupObject below, so the pick-up runs after this update's candidate is in
    // place.
    pxClient->SetObjectToPickupGuid(uCandidateGuid);
    pxClient->SetRotationAllowed((uFlags & FLAG_ROTATION_ALLOWED) != 0);
    // A NaN or infinite speed from the buffer becomes a standstill.
    pxClient->SetMovementSpeed(std::isfinite(fSpeed) ? fSpeed : 0.0f);
    // When both bits arrive in one update the drop is handled before the pick-up.
    if (uFlags & FLAG_DROPPED)
        pxClient->DropObject();
    if (uFlags & FLAG_PICKED_UP)
        pxClient->PickupObject();
}

void Dosk_HandOfOshan_ServerToClient_Message::Write(u8* p) const
{
    // Five four-byte fields, 20 bytes in all; Read must use the same offsets.
    Orvan_BE_WriteU32(p, uHandGuid);
    Orvan_BE_WriteU32(p + 4, uAnimation);
    Orvan_BE_WriteU32(p + 8, uCandidateGuid);
    Orvan_BE_WriteF32(p + 12, fSpeed);
    Orvan_BE_WriteU32(p + 16, uFlags);
}

void Dosk_HandOfOshan_ServerToClient_Message::Read(const u8* p)
{
    uHandGuid = Orvan_BE_ReadU32(p);
    uAnimation = Orvan_BE_ReadU32(p + 4);
    uCandidateGuid = Orvan_BE_ReadU32(p + 8);
    fSpeed = Orvan_BE_ReadF32(p + 12);
    uFlags = Orvan_BE_ReadU32(p + 16);
}

// --- Client to server ------------------------------------------------------------

void Dosk_HandOfOshan_ClientToServer_Message::FillIn_Oshan(const Dosk_ClientEntity_HandOfOshan* pxClient)
{
    if (!pxClient)
        return;
    typedef Dosk_ClientEntity_HandOfOshan C;
    xVelocity = pxClient->GetHandDirection();
    fYaw = Dosk_HandOfOshan_Yaw(pxClient->GetCurrentOrientation());
    const u32 uClientFlags = pxClient->GetFlags();
    // Assigns rather than adds, clearing bits left from an earlier fill, so it has to precede the
    // |= lines.
    uFlags = (uClientFlags & C::FLAG_ACTIVE) ? FLAG_RUNNING : 0;
    uAnimation = pxClient->GetCurrentAnimation();
    xPosition = pxClient->GetCurrentPosition();
    if (uClientFlags & C::FLAG_DROP_REQUESTED)
        uFlags |= FLAG_DROP;
    if (uClientFlags & C::FLAG_PICK_UP_REQUESTED)
        uFlags |= FLAG_PICK_UP;
    if (uClientFlags & C::FLAG_EXIT_REQUESTED)
        uFlags |= FLAG_EXIT;
}

void Dosk_HandOfOshan_ClientToServer_Message::Extract_Oshan(Dosk_ServerEntity_HandOfOshan* pxServer, float) const
{
    if (!pxServer)
        return;
    pxServer->SetHandDirection(xVelocity);
    pxServer->SetYRotation(fYaw);
    pxServer->SetRunning((uFlags & FLAG_RUNNING) != 0);
    pxServer->SetClientAnimation(uAnimation);
    // The position is set before the requests below, so the drop and pick-up checks follow the
    // move; exit comes last.
    pxServer->SetPosition(xPosition);
    if (uFlags & FLAG_DROP)
        pxServer->CheckIfObjectCanBeDropped();
    if (uFlags & FLAG_PICK_UP)
        pxServer->CheckIfObjectCanBePickedUp();
    if (uFlags & FLAG_EXIT)
        pxServer->RequestExitHandOfOshan();
}

void Dosk_HandOfOshan_ClientToServer_Message::Write(u8* p) const
{
    // Two 12-byte vectors sit between single words: 4 + 12 + 12 + 4 + 4 = 36 bytes.
    Orvan_BE_WriteU32(p, uAnimation);
    WriteVector(p + 4, xVelocity);
    WriteVector(p + 16, xPosition);
    Orvan_BE_WriteF32(p + 28, fYaw);
    Orvan_BE_WriteU32(p + 32, uFlags);
}

void Dosk_HandOfOshan_ClientToServer_Message::Read(const u8* p)
{
    uAnimation = Orvan_BE_ReadU32(p);
    xVelocity = ReadVector(p + 4);
    xPosition = ReadVector(p + 16);
    fYaw = Orvan_BE_ReadF32(p + 28);
    uFlags = Orvan_BE_ReadU32(p + 32);
}
