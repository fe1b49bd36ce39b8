/*
 * Draws entities to a node by sending them attraction messages, called pulses, while the node's
 * FLAG_ACTIVE is set. Update sends them on a timer as long as no entity is held in m_uAttracted,
 * where 999 means none, and otherwise to the held entity alone. Mode 0 calls one target, mode 1
 * goes through the physical objects a quarter at a time. SendAttractionPulseToEntity makes the
 * final health and radius tests for both. An arrival message or CancelAttraction lets the held
 * entity go.
 */
#include "ai/core/gamescene/Orvan_ServerNode_GamesceneAttractor.h"

#include "engine/core/Orvan_Endian.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/core/Orvan_Random.h"
#include "engine/core/Orvan_Timers.h"
#include "engine/entity/Orvan_EntityRecord.h"
#include "engine/entity/Orvan_Network.h"
#include "engine/entity/Orvan_ServerEntity_PhysicalObject.h"
#include "engine/files/Orvan_RecordCodec.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

bool (*Orvan_ServerNode_GamesceneAttractor::s_pfnProjectAttractServerEntity)(
    unsigned int, const Orvan_ServerNode_GamesceneAttractor*) = nullptr;

namespace
{
// An entity within this squared distance of the node has been drawn in.
constexpr float DRAWN_IN_SQ = 0.1f;
constexpr float PULSE_INTERVAL = 0.225f;
constexpr float PULSE_SPREAD = 0.05f;
} // namespace

// The random first delay, up to 0.25 s, keeps nodes created together from all pulsing in the same
// frame.
Orvan_ServerNode_GamesceneAttractor::Orvan_ServerNode_GamesceneAttractor(unsigned int uGUID)
    : Orvan_ServerNode_GamesceneNode(uGUID),
      m_fPulseTimer(0.25f * Orvan_Random::s_xSharedGenerator.GetFloat01())
{
    SetClassification(CLASS_ID);
    SetNeverUpdates(false);
}

Orvan_ServerNode_GamesceneAttractor* Orvan_ServerNode_GamesceneAttractor::CreateFromChunkBuffer(
    unsigned int uGUID, Orvan_RecordCodec& rxRecord)
{
    return Orvan_EntityRecord::Create<Orvan_ServerNode_GamesceneAttractor>(uGUID, rxRecord);
}

bool Orvan_ServerNode_GamesceneAttractor::IsBaseOrDerivativeOf(unsigned short uClassification) const
{
    return uClassification == CLASS_ID || Orvan_ServerNode_GamesceneNode::IsBaseOrDerivativeOf(uClassification);
}

void Orvan_ServerNode_GamesceneAttractor::DescribeAttractor(Orvan_RecordCodec& c, Record& x)
{
    x.iVersion = c.Version(x.iVersion);
    if (x.iVersion < 0 || x.iVersion > 2)
        return;
    DescribeGamesceneNode(c, x.xNode);
    c.U32(x.uMode).U32(x.uTarget).U32(x.uUnbounded).F32(x.fRadius);
    // Version 0 has neither speed nor flags, version 1 adds the flags, and version 2 puts the
    // speed before them. For version 0 the flags keep the value lent to the Record.
    if (x.iVersion == 2)
        c.F32(x.fSpeed);
    else if (c.IsReading())
        x.fSpeed = 1.0f;
    if (x.iVersion >= 1)
        c.U32(x.uFlags);
}

void Orvan_ServerNode_GamesceneAttractor::DescribeRecord(Orvan_RecordCodec& c)
{
    Record x;
    LendTo(x.xNode);
    x.uMode = m_uMode;
    x.uTarget = m_uTarget;
    x.uUnbounded = m_uUnbounded;
    x.fRadius = m_fRadius;
    x.fSpeed = m_fSpeed;
    x.uFlags = m_uAttractorFlags;
    DescribeAttractor(c, x);
    TakeBack(x.xNode, c);
    if (!c.IsReading() || !c.Ok() || x.iVersion < 0 || x.iVersion > 2)
        return;
    m_uMode = x.uMode;
    m_uTarget = x.uTarget;
    m_uUnbounded = x.uUnbounded;
    m_fRadius = x.fRadius;
    m_fSpeed = x.fSpeed;
    m_uAttractorFlags = x.uFlags;
}

bool Orvan_ServerNode_GamesceneAttractor::HandleMessage(const Orvan_Message* pxMessage)
{
    if (pxMessage->uType != MSG_ARRIVED)
        return Orvan_ServerNode_GamesceneNode::HandleMessage(pxMessage);
    // Without FLAG_KEEP_ATTRACTING one arrival switches the node off, and Update does nothing
    // until FLAG_ACTIVE is set again. With it, the held entity and the active flag stay as they
    // are.
    if (!(m_uAttractorFlags & FLAG_KEEP_ATTRACTING))
    {
        m_uAttracted = 999;
        m_uNodeFlags &= ~FLAG_ACTIVE;
    }
    return true;
}

void Orvan_ServerNode_GamesceneAttractor::Update()
{
    if (!(m_uNodeFlags & FLAG_ACTIVE))
        return;
    if (m_uAttracted != 999)
    {
        const Orvan_ServerEntity_PhysicalObject* pxEntity = Orvan_ServerEntity_PhysicalObject::FindEntity(m_uAttracted);
        // A held entity is called at every update, without the timer, until it is close enough: at
        // 0.4 units the square is 0.16 and a pulse goes out, at 0.3 it is 0.09 and none does.
        if (pxEntity && (pxEntity->GetPosition() - GetPosition()).LengthSquared() >= DRAWN_IN_SQ)
            SendAttractionPulseToEntity(pxEntity);
        return;
    }
    m_fPulseTimer -= Orvan_Timers::GetGameTimeSlice();
    if (m_fPulseTimer < 0.0f)
    {
        SendAttractionPulse();
        // The next pulse comes 0.225 to 0.275 s later, drawn anew each time so that nodes do not
        // fall into step. The time by which the timer overran is dropped.
        m_fPulseTimer = PULSE_INTERVAL + PULSE_SPREAD * Orvan_Random::s_xSharedGenerator.GetFloat01();
    }
}

void Orvan_ServerNode_GamesceneAttractor::SendAttractionPulse()
{
    if (m_uMode == 0)
    {
        // The project's hook is asked first, even when the target is 999; when it returns true,
        // the pulse counts as dealt with.
        if (s_pfnProjectAttractServerEntity && s_pfnProjectAttractServerEntity(m_uTarget, this))
            return;
        if (m_uTarget == 999)
            return;
        const Orvan_ServerEntity_PhysicalObject* pxEntity = Orvan_ServerEntity_PhysicalObject::FindEntity(m_uTarget);
        if (pxEntity && pxEntity->GetHealth() > 0.0f)
            SendAttractionPulseToEntity(pxEntity);
        return;
    }
    if (m_uMode != 1)
        return;
    // Each pulse serves the GUIDs whose lowest two bits equal m_uQuarter, so GUID 1006 is served
    // when it is 2. Four pulses, about 1 s, cover the whole list and spread the cost over frames.
    if (++m_uQuarter > 3)
        m_uQuarter = 0;
    Orvan_Hashed_List_ConstIt<Orvan_ServerEntity_PhysicalObject> xIt(&Orvan_ServerEntity_PhysicalObject::s_xList);
    // The walk also ends once m_uAttracted names an entity, so no others are called after that.
    for (; !xIt.Done() && m_uAttracted == 999; xIt.Next())
    {
        const Orvan_ServerEntity_PhysicalObject* pxEntity = xIt.GetCurrent();
        if ((pxEntity->GetGUID() & 3) == m_uQuarter)
            SendAttractionPulseToEntity(pxEntity);
    }
}

void Orvan_ServerNode_GamesceneAttractor::SendAttractionPulseToEntity(
    const Orvan_ServerEntity_PhysicalObject* pxEntity) const
{
    if (!pxEntity || !(pxEntity->GetHealth() > 0.0f))
        return;
    // Squares are compared to save the root, and the edge counts as inside: with radius 5, an
    // entity 3 and 4 units away on two axes gives 25, which is not above 25. This holds for a held
    // entity too.
    if (m_uUnbounded == 0 && (pxEntity->GetPosition() - GetPosition()).LengthSquared() > m_fRadius * m_fRadius)
        return;
    Orvan_Message* pxMessage = Orvan_Network::CreateMessage(MSG_ATTRACT, PULSE_BYTES, 0, nullptr);
    if (!pxMessage)
        return;
    // Six big-endian words from byte 4 to byte 27, so PULSE_BYTES must be at least 28; the first
    // four bytes are not written here. The receiver has to read the same offsets.
    u8* p = pxMessage->GetData();
    Orvan_BE_WriteU32(p + 4, GetGUID());
    Orvan_BE_WriteF32(p + 8, GetPosition().x);
    Orvan_BE_WriteF32(p + 12, GetPosition().y);
    Orvan_BE_WriteF32(p + 16, GetPosition().z);
    Orvan_BE_WriteU32(p + 20, m_uUnbounded);
    Orvan_BE_WriteF32(p + 24, m_fSpeed);
    Send(pxMessage, pxEntity->GetGUID());
}

void Orvan_ServerNode_GamesceneAttractor::CancelAttraction()
{
    if (m_uAttracted != 999)
    {
        const Orvan_ServerEntity_PhysicalObject* pxEntity = Orvan_ServerEntity_PhysicalObject::FindEntity(m_uAttracted);
        if (pxEntity && pxEntity->GetHealth() > 0.0f)
        {
            if (Orvan_Message* pxMessage = Orvan_Network::CreateMessage(MSG_CANCEL, 8, 0, nullptr))
            {
                Orvan_BE_WriteU32(pxMessage->GetData() + 4, GetGUID());
                Send(pxMessage, pxEntity->GetGUID());
            }
        }
    }
    // Cleared even when the entity is gone or dead, or no message could be made. FLAG_ACTIVE is
    // left alone, so an active node goes back to its timed pulses.
    m_uAttracted = 999;
}
