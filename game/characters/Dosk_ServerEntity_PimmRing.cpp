/*
 * Turns a flier's movement between two ring tests into a single hit or miss. TestActor intersects
 * the path with the ring's plane and either records the passer or reports the miss; IsTriggered
 * then lets the trigger's update see a recorded passer, and OnTrigger pays the score. The done
 * flag closes the ring after either result, and Reset opens it again.
 */
#include "game/characters/Dosk_ServerEntity_PimmRing.h"

#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/entity/Orvan_EntityRecord.h"
#include "engine/entity/Orvan_Message.h"
#include "engine/entity/Orvan_Network.h"
#include "engine/files/Orvan_RecordCodec.h"
#include "game/characters/Dosk_ServerEntity_Pimm.h"
#include "game/frontend/Dosk_Score_System.h"

#include <cmath>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_Hashed_List<Dosk_ServerEntity_PimmRing> Dosk_ServerEntity_PimmRing::s_xList(16);
const Orvan_Vector_3 Dosk_ServerEntity_PimmRing::xPIMM_RING_ENTITY_OFFSET(0.0f, -0.5f, 0.0f);

Dosk_ServerEntity_PimmRing::Dosk_ServerEntity_PimmRing(unsigned int uGUID) : Orvan_ServerEntity_Trigger(uGUID)
{
    SetClassification(CLASS_ID);
    s_xList.Insert(this);
}

Dosk_ServerEntity_PimmRing::~Dosk_ServerEntity_PimmRing() { s_xList.Remove(this); }

Dosk_ServerEntity_PimmRing* Dosk_ServerEntity_PimmRing::CreateFromChunkBuffer(unsigned int uGUID,
                                                                              Orvan_RecordCodec& rxRecord)
{
    Dosk_ServerEntity_PimmRing* pxRing = Orvan_EntityRecord::Create<Dosk_ServerEntity_PimmRing>(uGUID, rxRecord);
    if (pxRing != nullptr)
        pxRing->SetNeverUpdateClient();
    return pxRing;
}

void Dosk_ServerEntity_PimmRing::DescribeRecord(Orvan_RecordCodec& c)
{
    const i32 iVersion = c.Version(CHUNK_VERSION);
    Orvan_ServerEntity_Trigger::DescribeRecord(c);
    Orvan_Vector_3 xPosition = m_xPosition;
    i32 iScore = m_iScore;
    Orvan_Matrix_3x3 xOrientation = m_xOrientation;
    c.Vector(xPosition).I32(iScore);
    // A version 0 record has no orientation, so the ring keeps its present one: identity on a new
    // ring, which faces along z.
    if (iVersion >= 1)
        c.Matrix(xOrientation);
    if (!c.IsReading() || !c.Ok())
        return;
    m_xPosition = xPosition;
    m_iScore = iScore;
    m_xOrientation = xOrientation;
}

bool Dosk_ServerEntity_PimmRing::HandleMessage(const Orvan_Message* pxMessage)
{
    if (pxMessage == nullptr || IsDestroyed())
        return Orvan_ServerEntity_Trigger::HandleMessage(pxMessage);
    const bool bActivate = pxMessage->uType == MSG_ACTIVATE;
    if (!bActivate && pxMessage->uType != MSG_DEACTIVATE)
        return Orvan_ServerEntity_Trigger::HandleMessage(pxMessage);
    // A repeated message is swallowed here, so the activation hooks do not run twice and nothing
    // is forwarded.
    if (IsActive() == bActivate)
        return true;
    if (bActivate)
        OnActivation();
    else
        OnDeactivation();
    SetActive(bActivate);
    Orvan_Network::Forward(pxMessage, Orvan_Message::TO_SENDERS_CLIENT, GetGUID(), false);
    return true;
}

bool Dosk_ServerEntity_PimmRing::IsTriggered() { return IsActive() && !m_bDone && m_uPasser != NO_PASSER; }

void Dosk_ServerEntity_PimmRing::OnTrigger()
{
    Orvan_ServerEntity_Trigger::OnTrigger();
    m_bDone = true;
    Dosk_Score_System::AddScoreToActivePlayer(m_iScore);
}

void Dosk_ServerEntity_PimmRing::Reset()
{
    // Both must go: a passer left behind would make IsTriggered true on an active ring with no new
    // flight through it.
    m_bDone = false;
    m_uPasser = NO_PASSER;
}

void Dosk_ServerEntity_PimmRing::TestActor(const Dosk_ServerEntity_Pimm* pxPimm)
{
    if (pxPimm == nullptr || !IsActive() || m_bDone)
        return;
    // The plane's normal is the orientation applied to (0, 0, 1), the third column of the matrix.
    const Orvan_Vector_3 n(m_xOrientation.m[2], m_xOrientation.m[5], m_xOrientation.m[8]);
    const Orvan_Vector_3 xCurrent = pxPimm->GetPosition() + xPIMM_RING_ENTITY_OFFSET;
    const Orvan_Vector_3 xPrevious = pxPimm->GetPreviousRingTestPosition() + xPIMM_RING_ENTITY_OFFSET;
    const float d1 = (xCurrent - m_xPosition).Dot(n);
    if (std::fabs(d1) > PLANE_RANGE)
        return;
    const float d0 = (xPrevious - m_xPosition).Dot(n);
    // Two ends on the same side, or a path lying in the plane, are no crossing. Past this test the
    // distances are not both zero, so their sum below can be divided by. One end exactly on the
    // plane still counts as a crossing.
    if (d1 * d0 > 0.0f || d1 == d0)
        return;
    // With d0 = -3 and d1 = 1 the fraction is 3 / 4: a sideways move from 0 to 4, measured from
    // the centre, crosses at 3, inside the radius of 3.25.
    const float fFraction = std::fabs(d0) / (std::fabs(d1) + std::fabs(d0));
    const Orvan_Vector_3 xCrossing = xPrevious + (xCurrent - xPrevious) * fFraction;
    if ((xCrossing - m_xPosition).Length() <= RADIUS)
    {
        // The ring's own update, later this frame, fires the hit.
        m_uPasser = pxPimm->GetGUID();
        return;
    }
    // A miss leaves m_uPasser alone, so no score follows it.
    OnUnTrigger();
    m_bDone = true;
}
