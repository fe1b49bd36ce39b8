/*
 * Carries out two moves that tie a character to another entity by GUID: using a device and
 * reviving someone who is down. Start reads the GUID from byte 36 of the start message and works
 * out where the character has to go. The GUID is kept, not a pointer, and looked up again when
 * needed, so the other entity may disappear midway. In the use move m_bArrived separates the walk
 * from the animation and decides what the device is told at the end. Finish of the revive move is
 * what brings the downed character back.
 */
#include "game/actors/Dosk_Use_Moves.h"

#include "engine/animation/Orvan_Animation.h"
#include "engine/animation/Orvan_AnimationController.h"
#include "engine/core/Orvan_Endian.h"
#include "engine/core/Orvan_Maths.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/entity/Orvan_Message.h"
#include "engine/entity/Orvan_Network.h"
#include "game/actors/Dosk_ClientEntity_Player.h"
#include "game/actors/Dosk_Flinch_Moves.h"
#include "game/actors/Dosk_Movement_System.h"
#include "game/objects/Dosk_ClientEntity_Interactive.h"

#include <cmath>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

namespace
{
typedef Dosk_ClientEntity_Actor A;
typedef Dosk_ClientEntity_Player P;

constexpr float PI = 3.14159265358979f;
// Compared with squared lengths, so it stands for a distance of 0.001.
constexpr float COINCIDENT_SQ = 0.000001f;

// The heading of an orientation's facing column; 0 when it is vertical.
float HeadingOf(const Orvan_Matrix_3x3& m)
{
    // Both zeros are caught first because atan2 gives a half turn, not 0, when its second argument
    // is negative zero.
    return (m[2] == 0.0f && m[8] == 0.0f) ? 0.0f : std::atan2(m[2], m[8]);
}

// Sends a message with an optional payload copied from pucPayload, which must hold uSize bytes. If
// the message can't be made or has too little room, nothing is sent and the caller isn't told.
void Send(u16 uType, u32 uDestination, u32 uSender, u16 uClassification, bool bGuaranteed, const u8* pucPayload = nullptr,
          u32 uSize = 0)
{
    Orvan_Message* pxMessage = Orvan_Network::CreateMessage(uType, uSize, uClassification, nullptr);
    if (pxMessage == nullptr)
        return;
    if (uSize != 0)
    {
        if (!pxMessage->HasData(uSize))
        {
            Orvan_Network::DestroyMessage(pxMessage);
            return;
        }
        for (u32 i = 0; i < uSize; ++i)
            pxMessage->GetData()[i] = pucPayload[i];
    }
    pxMessage->uDestination = uDestination;
    pxMessage->uSender = uSender;
    if (bGuaranteed)
        pxMessage->UseGuaranteedDelivery();
    Orvan_Network::Send(pxMessage, true, true);
}

// The 44-byte echo of a start that names another entity in word 9.
void SendEchoWithGuid(const Dosk_Move& rxMove, u32 uGuid)
{
    // Starts as zeros, and the GUID goes in after Write has filled the common part. Both moves
    // have a 44-byte message with their GUID at byte 36, so one function serves them.
    u8 aucPayload[Dosk_Move_Use::MESSAGE_SIZE] = {};
    Dosk_Msg_Move_Start::Write(aucPayload, rxMove.GetHash(), true, false, nullptr);
    Orvan_BE_WriteU32(aucPayload + 36, uGuid);
    const A* pxOwner = rxMove.GetOwner();
    const u32 uOwner = rxMove.GetMovementSystem()->GetOwnerGuid();
    Send(Dosk_Msg_Move_Start::TYPE_START, uOwner, uOwner, pxOwner != nullptr ? pxOwner->GetClassification() : 0, true,
         aucPayload, sizeof aucPayload);
}
} // namespace

// ---------------------------------------------------------------------------
// Use

Dosk_Move_Use::Dosk_Move_Use(Dosk_Movement_System* pxSystem) : Dosk_Move(pxSystem, HASH)
{
    // There is no animation during the walk; the device supplies one on arrival.
    m_uAnim = 0;
    m_uFlags = 0x110780C0u;
}

Dosk_ClientEntity_Interactive* Dosk_Move_Use::GetDevice() const
{
    return m_uDeviceGuid == A::NO_GUID ? nullptr : Dosk_ClientEntity_Interactive::s_xList.FindLive(m_uDeviceGuid);
}

// Null means that no walk is going on. The getters rely on this for more than the device: they
// divide by m_fApproachTime, which is not 0 when a device is returned.
Dosk_ClientEntity_Interactive* Dosk_Move_Use::GetWalkDevice() const
{
    if (m_bArrived || m_bUseInPlace || m_fApproachTime == 0.0f)
        return nullptr;
    return GetDevice();
}

// Addressed by GUID without looking the device up, so NO_GUID is the one case in which nothing is
// sent.
void Dosk_Move_Use::SendToDevice(u16 uType) const
{
    if (m_uDeviceGuid == A::NO_GUID)
        return;
    const A* pxOwner = GetOwner();
    Send(uType, m_uDeviceGuid, m_pxMovementSystem->GetOwnerGuid(), pxOwner != nullptr ? pxOwner->GetClassification() : 0,
         true);
}

bool Dosk_Move_Use::Start(const Dosk_Msg_Move_Start* pxMsg)
{
    if (pxMsg == nullptr)
        return false;
    m_uAnim = 0;
    // A start too short to name its device names none.
    if (!pxMsg->HasBytes(MESSAGE_SIZE))
    {
        // With NO_GUID set, a later Finish or Abort can't send a message to the device of an
        // earlier start.
        m_uDeviceGuid = A::NO_GUID;
        return false;
    }
    if (!Dosk_Move::Start(pxMsg))
        return false;
    m_uDeviceGuid = pxMsg->GetWord(OFFSET_DEVICE);
    m_bUseInPlace = pxMsg->GetData()[OFFSET_IN_PLACE] != 0;
    m_bArrived = false;
    const Dosk_ClientEntity_Interactive* pxDevice = GetDevice();
    const A* pxOwner = GetOwner();
    if (pxDevice == nullptr || pxOwner == nullptr)
        return false;
    m_xApproachStart = pxOwner->GetCurrentPosition();
    m_fApproachStartHeading = HeadingOf(pxOwner->GetCurrentOrientation());
    const Orvan_Vector_3& u = pxDevice->GetUsePoint();
    const Orvan_Vector_3 d(u.x - m_xApproachStart.x, u.y - m_xApproachStart.y, u.z - m_xApproachStart.z);
    const float fDistanceSq = d.x * d.x + d.y * d.y + d.z * d.z;
    // The walk runs at WALK_SPEED: 2.5 units take 0.5. For use in place, or when already at the
    // use point, the time is 0 and Update counts the character as arrived straight away.
    m_fApproachTime = (m_bUseInPlace || fDistanceSq < COINCIDENT_SQ) ? 0.0f : std::sqrt(fDistanceSq) / WALK_SPEED;
    return true;
}

void Dosk_Move_Use::GetPosition(Orvan_Vector_3& rxOut) const
{
    Dosk_Move::GetPosition(rxOut);
    if (const Dosk_ClientEntity_Interactive* pxDevice = GetWalkDevice())
    {
        const Orvan_Vector_3& u = pxDevice->GetUsePoint();
        // The share of the walk that is done, such as 0.25 at time 0.125 of 0.5. Update ends the
        // walk once m_fTime reaches m_fApproachTime, which keeps the character from passing the
        // use point.
        const float t = m_fTime / m_fApproachTime;
        rxOut = Orvan_Vector_3(m_xApproachStart.x + (u.x - m_xApproachStart.x) * t,
                               m_xApproachStart.y + (u.y - m_xApproachStart.y) * t,
                               m_xApproachStart.z + (u.z - m_xApproachStart.z) * t);
    }
}

void Dosk_Move_Use::GetVelocity(Orvan_Vector_3& rxOut) const
{
    Dosk_Move::GetVelocity(rxOut);
    if (const Dosk_ClientEntity_Interactive* pxDevice = GetWalkDevice())
    {
        const Orvan_Vector_3& u = pxDevice->GetUsePoint();
        // The constant velocity that belongs to the straight line in GetPosition. Its length is
        // WALK_SPEED while the use point stays where it was at the start.
        rxOut = Orvan_Vector_3((u.x - m_xApproachStart.x) / m_fApproachTime, (u.y - m_xApproachStart.y) / m_fApproachTime,
                               (u.z - m_xApproachStart.z) / m_fApproachTime);
    }
}

// Use in place keeps the base orientation. Otherwise the character turns while it walks and
// afterwards takes the device's use orientation exactly.
void Dosk_Move_Use::GetOrient(Orvan_Matrix_3x3& rxOut) const
{
    Dosk_Move::GetOrient(rxOut);
    if (m_bUseInPlace)
        return;
    const Dosk_ClientEntity_Interactive* pxDevice = GetDevice();
    if (pxDevice == nullptr)
        return;
    if (GetWalkDevice() == nullptr)
    {
        rxOut = pxDevice->GetUseOrientation();
        return;
    }
    // Turning the short way round from the start heading to the use heading.
    const float u = HeadingOf(pxDevice->GetUseOrientation());
    // From a start heading of 3.0 to a use heading of -3.0 the difference is 6.0, which becomes
    // about -0.283. Halfway, the heading is then about -3.14 instead of 0, so the character
    // doesn't swing through almost a full turn.
    float fDelta = std::fmod(m_fApproachStartHeading - u, 2.0f * PI);
    if (fDelta < -PI)
        fDelta += 2.0f * PI;
    else if (fDelta >= PI)
        fDelta -= 2.0f * PI;
    const float h = u + (1.0f - m_fTime / m_fApproachTime) * fDelta;
    const float s = std::sin(h), c = std::cos(h);
    // A turn about the vertical axis alone. Its elements 2 and 8 are the sine and cosine that
    // HeadingOf reads back.
    rxOut = Orvan_Matrix_3x3(c, 0.0f, s, 0.0f, 1.0f, 0.0f, -s, 0.0f, c);
}

Dosk_Move* Dosk_Move_Use::Update()
{
    Dosk_Move* pxResult = Dosk_Move::Update();
    // The arrival step runs once for each start, as m_bArrived closes it. It is marked even if the
    // device has gone, so that the move can still finish.
    if (!m_bArrived && m_fTime >= m_fApproachTime)
    {
        m_bArrived = true;
        A* pxOwner = GetOwner();
        if (const Dosk_ClientEntity_Interactive* pxDevice = GetDevice(); pxDevice != nullptr && pxOwner != nullptr)
        {
            // m_uAnim receives a hash here, so the flag has to be set before StartAnim uses it.
            SetFlags(FLAG_ANIM_IS_HASH_ID);
            m_uAnim = pxDevice->GetInteractAnimHash(pxOwner);
            if (!m_bUseInPlace)
            {
                // Puts the target and the start position on the use point, so that what follows is
                // measured from there and not from where the walk began.
                SetTargetPosAndOri(pxDevice->GetUsePoint(), pxDevice->GetUseOrientation());
                m_xStartPos = pxDevice->GetUsePoint();
            }
            if (m_uAnim != 0)
                StartAnim();
            else
                m_uAnimControllerHash = 0;
            // Sent on arrival whether or not the device has an animation for this character.
            SendToDevice(MSG_TRIGGER);
        }
        // The button that started the use makes no jump.
        if (P* pxPlayer = P::s_xList.FindLive(m_pxMovementSystem->GetOwnerGuid()))
        {
            pxPlayer->PreventJump();
            pxPlayer->SetActorFlags(A::FLAG_JUMP_REQUESTED, false);
        }
    }
    return pxResult;
}

bool Dosk_Move_Use::HasFinished() const
{
    // No animation has started during the walk, so the base's answer counts only after arrival.
    return m_bArrived && Dosk_Move::HasFinished();
}

void Dosk_Move_Use::Finish()
{
    Dosk_Move::Finish();
    SendToDevice(MSG_FINISHED);
}

void Dosk_Move_Use::Abort()
{
    Dosk_Move::Abort();
    // Before arrival the device has not been triggered, so it is told that it is available. After
    // that an abort ends the use just as Finish does.
    SendToDevice(m_bArrived ? MSG_FINISHED : MSG_AVAILABLE);
}

void Dosk_Move_Use::SendStartMsg()
{
    SendEchoWithGuid(*this, m_uDeviceGuid);
}

// ---------------------------------------------------------------------------
// Revive

Dosk_Move_ReviveBuddy::Dosk_Move_ReviveBuddy(Dosk_Movement_System* pxSystem) : Dosk_Move(pxSystem, HASH)
{
    m_uAnim = 60;
    m_uFlags = 0x51038040u;
}

// Finds the spot DISTANCE short of the downed character, on the line from the owner, and faces the
// owner towards it. The message size is tested first because the GUID lies beyond a plain start.
bool Dosk_Move_ReviveBuddy::Start(const Dosk_Msg_Move_Start* pxMsg)
{
    if (pxMsg == nullptr || !pxMsg->HasBytes(MESSAGE_SIZE) || !Dosk_Move::Start(pxMsg))
        return false;
    m_uDownedGuid = pxMsg->GetWord(OFFSET_DOWNED);
    const A* pxDowned = A::s_xList.FindLive(m_uDownedGuid);
    const A* pxOwner = GetOwner();
    if (pxDowned == nullptr || pxOwner == nullptr)
        return false;
    const Orvan_Vector_3& xDowned = pxDowned->GetCurrentPosition();
    const Orvan_Vector_3& xOwn = pxOwner->GetCurrentPosition();
    Orvan_Vector_3 d(xDowned.x - xOwn.x, 0.0f, xDowned.z - xOwn.z);
    const float fLengthSq = d.x * d.x + d.z * d.z;
    // Two characters on the same spot give no direction and would lead to a division by zero, so
    // +Z is used.
    if (fLengthSq < COINCIDENT_SQ)
        d = Orvan_Vector_3(0.0f, 0.0f, 1.0f);
    else
    {
        const float fLength = std::sqrt(fLengthSq);
        d = Orvan_Vector_3(d.x / fLength, 0.0f, d.z / fLength);
    }
    Orvan_Matrix_3x3 xFacing;
    Orvan_Maths::OrientationFromDirection(xFacing, d);
    // With the owner at x = 0 and the downed character at x = 4, the direction is (1, 0, 0) and
    // the target is x = 3.25.
    SetTargetPosAndOri(Orvan_Vector_3(xDowned.x - DISTANCE * d.x, xDowned.y, xDowned.z - DISTANCE * d.z), xFacing);
    return true;
}

Dosk_Move* Dosk_Move_ReviveBuddy::Update()
{
    // Only the horizontal place is chased.
    if (const A* pxOwner = GetOwner())
        m_xTargetPos.y = pxOwner->GetCurrentPosition().y;
    return Dosk_Move::Update();
}

// A missing owner, animation or controller counts as finished, so the move can't wait for an
// animation that isn't there.
bool Dosk_Move_ReviveBuddy::HasFinished() const
{
    const A* pxOwner = GetOwner();
    if (pxOwner == nullptr || pxOwner->GetAnimation() == nullptr)
        return true;
    const Orvan_AnimationController_Animation* pxController = FindAnimController();
    return pxController == nullptr || pxController->IsFinished();
}

void Dosk_Move_ReviveBuddy::Finish()
{
    Dosk_Move::Finish();
    const A* pxOwner = GetOwner();
    const u16 uClassification = pxOwner != nullptr ? pxOwner->GetClassification() : 0;
    const u32 uOwner = m_pxMovementSystem->GetOwnerGuid();
    const A* pxDowned = A::s_xList.FindLive(m_uDownedGuid);
    // A player character is brought back with a health reset, sent without guaranteed delivery.
    // Another character is started on the get-up move, with guaranteed delivery.
    if (pxDowned != nullptr && A::IsPlayerCharacter(pxDowned->GetCharacterType()))
    {
        Send(Dosk_Move_KnockdownGetUp::MSG_HEALTH_RESET, m_uDownedGuid, uOwner, uClassification, false);
        return;
    }
    // Even when it has gone, its GUID is told to get up.
    u8 aucPayload[Dosk_Msg_Move_Start::SIZE] = {};
    Dosk_Msg_Move_Start::Write(aucPayload, Dosk_Move_KnockdownGetUp::HASH, false, true, nullptr);
    Send(Dosk_Msg_Move_Start::TYPE_START, m_uDownedGuid, uOwner, uClassification, true, aucPayload, sizeof aucPayload);
}

void Dosk_Move_ReviveBuddy::SendStartMsg()
{
    SendEchoWithGuid(*this, m_uDownedGuid);
}
