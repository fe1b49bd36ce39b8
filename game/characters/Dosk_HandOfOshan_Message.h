#pragma once
// The two payloads between the hand power's halves. The server half's client
// update (0x5B, 20 bytes) names the hand body, the animation to play, the
// object on offer, the hand's speed and one-shot news (picked up, dropped,
// power ended). The client half's hand update (0x8053, 36 bytes) carries the
// steering, the hand's place and yaw and the player's requests. Both are
// big-endian words at fixed offsets.
#include "engine/core/Orvan_Matrix_3x3.h"
#include "engine/core/Orvan_Types.h"
#include "engine/core/Orvan_Vector.h"

class Dosk_ClientEntity_HandOfOshan;
class Dosk_ServerEntity_HandOfOshan;

struct Dosk_HandOfOshan_ServerToClient_Message
{
    static constexpr u32 SIZE = 20;
    static constexpr u32 FLAG_EXITING = 0x80000000u;
    static constexpr u32 FLAG_ROTATION_ALLOWED = 0x40000000u;
    static constexpr u32 FLAG_DROPPED = 0x20000000u;
    static constexpr u32 FLAG_PICKED_UP = 0x10000000u;

    u32 uHandGuid = 999;
    u32 uAnimation = 0;
    u32 uCandidateGuid = 999;
    f32 fSpeed = 0.0f;
    u32 uFlags = 0;

    // Copies the server's state; each notification is cleared in the server
    // half once copied, so that it reaches the client once.
    void FillIn_Oshan(Dosk_ServerEntity_HandOfOshan* pxServer);
    // The exit bit alone ends the client's power; otherwise the fields, then
    // the drop and after it the pick-up.
    void Extract_Oshan(Dosk_ClientEntity_HandOfOshan* pxClient, float fTime) const;
    void Write(u8* pucTo) const;
    void Read(const u8* pucFrom);
};

struct Dosk_HandOfOshan_ClientToServer_Message
{
    static constexpr u32 SIZE = 36;
    static constexpr u32 FLAG_RUNNING = 0x80000000u;
    static constexpr u32 FLAG_DROP = 0x40000000u;
    static constexpr u32 FLAG_PICK_UP = 0x20000000u;
    static constexpr u32 FLAG_EXIT = 0x10000000u;

    u32 uAnimation = 0;
    Orvan_Vector_3 xVelocity = {0.0f, 0.0f, 0.0f};
    Orvan_Vector_3 xPosition = {0.0f, 0.0f, 0.0f};
    f32 fYaw = 0.0f;
    u32 uFlags = 0;

    void FillIn_Oshan(const Dosk_ClientEntity_HandOfOshan* pxClient);
    // Direction, yaw, running bit, animation and place, then the drop, the
    // pick-up and the exit checks for the request bits.
    void Extract_Oshan(Dosk_ServerEntity_HandOfOshan* pxServer, float fTime) const;
    void Write(u8* pucTo) const;
    void Read(const u8* pucFrom);
};

// The y angle of an orientation's x, y, z angles (both halves turn the hand
// and its objects by it).
float Dosk_HandOfOshan_Yaw(const Orvan_Matrix_3x3& xOrientation);
// The turn about y by the angle: rows (cos, 0, sin), (0, 1, 0), (-sin, 0, cos).
Orvan_Matrix_3x3 Dosk_HandOfOshan_YawMatrix(float fAngle);
