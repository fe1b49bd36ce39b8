/*
 * Keeps an actor's movement tied to an attractor found by ID. Start takes the ID from the start
 * message, or from m_uPendingAttractorID when there is none, and SendStartMsg writes the same
 * words that Start reads. While the move runs, m_uAttractorFlags decides whether position and
 * velocity are corrected towards the attractor and whether the actor turns to face it; without
 * those flags the base results stand. The move counts as finished as soon as the attractor is
 * missing or disabled.
 */
#include "game/actors/Dosk_Move_Attractor.h"

#include "engine/animation/Orvan_Animation.h"
#include "engine/animation/Orvan_AnimationController.h"
#include "engine/core/Orvan_Endian.h"
#include "engine/core/Orvan_Maths.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/entity/Orvan_Attractor_System.h"
#include "engine/entity/Orvan_Message.h"
#include "engine/entity/Orvan_Network.h"
#include "game/actors/Dosk_ClientEntity_Player.h"
#include "game/actors/Dosk_Movement_System.h"

#include <cmath>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Dosk_Move_Attractor::Dosk_Move_Attractor(Dosk_Movement_System* pxSystem, unsigned int uHash) : Dosk_Move(pxSystem, uHash)
{
    m_uAnim = 0;
}

const Orvan_Attractor_Compiled* Dosk_Move_Attractor::Find(u32 uID)
{
    const Orvan_Attractor_System* pxSystem = Orvan_Attractor_System::s_pxInstance;
    if (pxSystem == nullptr || uID == NO_ATTRACTOR)
        return nullptr;
    return pxSystem->FindAttractor(uID);
}

bool Dosk_Move_Attractor::GetMarker(const Dosk_ClientEntity_Actor* pxActor, u32 uHash, Orvan_Vector_3& rxOut,
                                    bool bWorld)
{
    const Orvan_Animation* pxAnimation = pxActor != nullptr ? pxActor->GetAnimation() : nullptr;
    return pxAnimation != nullptr && pxAnimation->GetMarkerLocationFromHash(uHash, &rxOut, nullptr, bWorld, -1);
}

Dosk_ClientEntity_Player* Dosk_Move_Attractor::GetPlayerOwner() const
{
    const u32 uGuid = m_pxMovementSystem != nullptr ? m_pxMovementSystem->GetOwnerGuid() : 999u;
    return uGuid == 999u ? nullptr : Dosk_ClientEntity_Player::s_xList.FindLive(uGuid);
}

Dosk_Move_Attractor::Stick Dosk_Move_Attractor::GetStick() const
{
    const Dosk_ClientEntity_Player* pxPlayer = GetPlayerOwner();
    if (pxPlayer == nullptr)
        return STICK_NEITHER;
    Orvan_Vector_2 s(0.0f, 0.0f);
    float fMagnitude = 0.0f;
    pxPlayer->GetInputMovement(nullptr, &s, &fMagnitude);
    // Written as a negated >= so that a NaN magnitude is refused as well.
    if (!(fMagnitude >= 0.9f))
        return STICK_NEITHER;
    // A direction counts only if its axis is strictly the larger: (0.3, 0.95) is up, while an
    // exact diagonal such as (0.7, 0.7) passes the magnitude test but matches none of the four and
    // ends as neither.
    if (s.y > std::fabs(s.x))
        return STICK_UP;
    if (-s.y > std::fabs(s.x))
        return STICK_DOWN;
    if (-s.x > std::fabs(s.y))
        return STICK_LEFT;
    if (s.x > std::fabs(s.y))
        return STICK_RIGHT;
    return STICK_NEITHER;
}

bool Dosk_Move_Attractor::BuddyInTheWay(const Orvan_Vector_3& xOffset, bool bRelative, float fGrow, float fGrowY) const
{
    const Dosk_ClientEntity_Player* pxPlayer = GetPlayerOwner();
    return pxPlayer != nullptr && pxPlayer->DoesBoxIntersectWithBuddy(xOffset, bRelative, fGrow, fGrowY);
}

void Dosk_Move_Attractor::StepOnAnimationLoop(float fStep)
{
    const Dosk_ClientEntity_Actor* pxOwner = GetOwner();
    const Orvan_AnimationController_Animation* pxController =
        pxOwner != nullptr ? pxOwner->GetCurrentAnimationController() : nullptr;
    if (pxController == nullptr || !(pxController->GetFlags() & PLAY_FLAG_LOOP))
        return;
    const bool bBackwards = (pxController->GetFlags() & PLAY_FLAG_20000) != 0;
    const float fPlayed = pxController->GetPlayed(), fBefore = pxController->GetPreviousPlayed();
    // The played position running against the play direction means the loop has wrapped: forwards
    // from 0.95 to 0.05, or backwards from 0.05 to 0.95. Start and target are then moved together,
    // so each loop shifts the move by one step.
    if (bBackwards ? fPlayed > fBefore : fPlayed < fBefore)
    {
        m_xStartPos.y += fStep;
        m_xTargetPos = m_xStartPos;
    }
}

void Dosk_Move_Attractor::ClearPlayerFlag()
{
    if (Dosk_ClientEntity_Player* pxPlayer = GetPlayerOwner())
        pxPlayer->SetRequestFlags(Dosk_ClientEntity_Player::REQUEST_LOCK_CAMERA_BEHIND, false);
}

bool Dosk_Move_Attractor::Start(const Dosk_Msg_Move_Start* pxMsg)
{
    if (!Dosk_Move::Start(pxMsg))
        return false;
    // Written both ways, so a move without the flag also clears a camera request that is still
    // set.
    if (Dosk_ClientEntity_Player* pxPlayer = GetPlayerOwner())
        pxPlayer->SetRequestFlags(Dosk_ClientEntity_Player::REQUEST_LOCK_CAMERA_BEHIND,
                                  (m_uAttractorFlags & ATTRACTOR_PLAYER_FLAG) != 0);
    if (pxMsg != nullptr)
    {
        m_uStartData = pxMsg->GetWord(OFFSET_START_DATA);
        // A message too short to hold the ID gives NO_ATTRACTOR and does not fall back to the
        // pending one, which serves only a start without a message.
        m_uAttractorID = pxMsg->HasBytes(START_SIZE) ? pxMsg->GetWord(OFFSET_ATTRACTOR_ID) : NO_ATTRACTOR;
    }
    else
        m_uAttractorID = m_uPendingAttractorID;
    // Dropped whichever way the ID came, so it cannot leak into a later start.
    m_uPendingAttractorID = NO_ATTRACTOR;
    return true;
}

void Dosk_Move_Attractor::Finish()
{
    Dosk_Move::Finish();
    ClearPlayerFlag();
}

void Dosk_Move_Attractor::Abort()
{
    Dosk_Move::Abort();
    ClearPlayerFlag();
}

void Dosk_Move_Attractor::SendStartMsg()
{
    Dosk_ClientEntity_Actor* pxOwner = GetOwner();
    Orvan_Message* pxMessage =
        Orvan_Network::CreateMessage(Dosk_Msg_Move_Start::TYPE_START, START_SIZE,
                                     pxOwner != nullptr ? pxOwner->GetClassification() : static_cast<u16>(0), nullptr);
    if (pxMessage == nullptr || !pxMessage->HasData(START_SIZE))
    {
        Orvan_Network::DestroyMessage(pxMessage);
        return;
    }
    u8* p = pxMessage->GetData();
    // Zeroed first, so bytes that none of the writes below cover go out as zero.
    for (u32 i = 0; i < START_SIZE; ++i)
        p[i] = 0;
    Dosk_Msg_Move_Start::Write(p, m_uHash, true, false, nullptr);
    Orvan_BE_WriteU32(p + OFFSET_START_DATA, m_uStartData);
    Orvan_BE_WriteU32(p + OFFSET_ATTRACTOR_ID, m_uAttractorID);
    const u32 uGuid = m_pxMovementSystem->GetOwnerGuid();
    pxMessage->uDestination = uGuid;
    pxMessage->uSender = uGuid;
    pxMessage->UseGuaranteedDelivery();
    Orvan_Network::Send(pxMessage, true, true);
}

bool Dosk_Move_Attractor::HasFinished() const
{
    const Orvan_Attractor_Compiled* pxAttractor = GetAttractor();
    // Tested before the base, so a move whose attractor vanishes or is switched off midway ends
    // even if its animation has not.
    if (pxAttractor == nullptr || !(pxAttractor->m_uFlags & Orvan_Attractor_Data::FLAG_ENABLED))
        return true;
    return Dosk_Move::HasFinished();
}

void Dosk_Move_Attractor::ApplyAttractorVelocityCorrection(Orvan_Vector_3& rxVelocity) const
{
    const Orvan_Attractor_Compiled* pxAttractor = GetAttractor();
    const Dosk_ClientEntity_Actor* pxOwner = GetOwner();
    if (pxAttractor == nullptr || pxOwner == nullptr)
        return;
    Orvan_Vector_3 p = pxOwner->GetCurrentPosition();
    if (m_uMarkerHash != 0)
        GetMarker(pxOwner, m_uMarkerHash, p, true);
    Orvan_Vector_3 xOffset(0.0f, 0.0f, 0.0f);
    pxAttractor->GetRelativePosition(p, 0.0f, nullptr, nullptr, nullptr, &xOffset, false);
    // The whole offset is taken off, with no scaling by time: velocity (1, 0, 0) with offset (0.2,
    // 0, 0) becomes (0.8, 0, 0).
    rxVelocity -= xOffset;
}

void Dosk_Move_Attractor::GetVelocity(Orvan_Vector_3& rxOut) const
{
    Dosk_Move::GetVelocity(rxOut);
    if (m_uAttractorFlags & ATTRACTOR_ATTACH)
        ApplyAttractorVelocityCorrection(rxOut);
}

void Dosk_Move_Attractor::GetPosition(Orvan_Vector_3& rxOut) const
{
    Dosk_Move::GetPosition(rxOut);
    if (!(m_uAttractorFlags & ATTRACTOR_ATTACH))
        return;
    Orvan_Matrix_3x3 R;
    // The orientation is needed first, because the marker's offset has to be turned the way the
    // actor will stand. The position can be both input and output of the next call, since the
    // input is passed by value.
    GetOrient(R);
    AlignMarkerWithAttractor(m_uMarkerHash, R, rxOut, rxOut);
}

void Dosk_Move_Attractor::AlignMarkerWithAttractor(unsigned int uMarkerHash, const Orvan_Matrix_3x3& xOrientation,
                                                   Orvan_Vector_3 xPosition, Orvan_Vector_3& rxResult) const
{
    const Dosk_ClientEntity_Actor* pxOwner = GetOwner();
    const Orvan_Attractor_Compiled* pxAttractor = GetAttractor();
    // Leaves rxResult untouched, so GetPosition then keeps the base position.
    if (pxOwner == nullptr || pxAttractor == nullptr)
        return;
    Orvan_Vector_3 m(0.0f, 0.0f, 0.0f);
    if (uMarkerHash != 0 && GetMarker(pxOwner, uMarkerHash, m, false))
        m = xOrientation * m;
    else
        m = Orvan_Vector_3(0.0f, 0.0f, 0.0f);
    Orvan_Vector_3 c;
    pxAttractor->GetRelativePosition(xPosition + m, 0.0f, nullptr, &c, nullptr, nullptr, true);
    // Moves the actor so that its marker, not its origin, lies on the attractor's point. With
    // position (1, 0, 0) and m (0, 2, 0), the point (1, 2, 0) is looked up; if c is (1, 2.5, 0),
    // the result is (1, 0.5, 0), which puts the marker at c.
    rxResult = c - m;
}

void Dosk_Move_Attractor::GetOrientOppositeAttractor(Orvan_Matrix_3x3& rxOut) const
{
    const Orvan_Attractor_Compiled* pxAttractor = GetAttractor();
    if (pxAttractor == nullptr)
    {
        Dosk_Move::GetOrient(rxOut);
        return;
    }
    Orvan_Vector_3 n;
    pxAttractor->GetNormal(n);
    // The normal is negated so that the actor looks against it: a normal of (0, 0, 1) gives the
    // direction (0, 0, -1).
    Orvan_Maths::OrientationFromDirection(rxOut, -n);
}

void Dosk_Move_Attractor::GetOrient(Orvan_Matrix_3x3& rxOut) const
{
    if ((m_uAttractorFlags & ATTRACTOR_FACE) && GetAttractor() != nullptr)
        GetOrientOppositeAttractor(rxOut);
    else
        Dosk_Move::GetOrient(rxOut);
}
