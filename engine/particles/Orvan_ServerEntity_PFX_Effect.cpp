/*
 * Keeps the running state of a placed effect, saves and restores it, and passes changes on to the
 * client side by message. One Describe serves both directions of the record; DescribeRecord fills
 * a record from the members, runs it through Describe and takes the result back only after a
 * successful read. Activation and deactivation messages change the active flag and the start time,
 * and SendState repeats that state to the clients after a load.
 */
#include "engine/particles/Orvan_ServerEntity_PFX_Effect.h"

#include "engine/core/Orvan_Comp_Quat_Fast.h"
#include "engine/core/Orvan_Endian.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/core/Orvan_Timers.h"
#include "engine/entity/Orvan_Message.h"
#include "engine/entity/Orvan_Network.h"
#include "engine/files/Orvan_RecordCodec.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

void Orvan_PFX_EffectEntityRecord::Describe(Orvan_RecordCodec& rxRecord,
                                            Orvan_RecordArray<Orvan_Entity_Server::Event>* paxEvents)
{
    iVersion = rxRecord.Version(iVersion);
    if (iVersion >= 9)
    {
        if (paxEvents)
            Orvan_Entity_Server::DescribeServerPart(rxRecord, *paxEvents);
        else
            Orvan_Entity_Server::DescribeAbsentServerPart(rxRecord);
    }
    // A version above 9 has had its server part read by now, but nothing after it is touched.
    if (!HasFields())
        return;
    Orvan_Comp_Quat_Fast xPacked;
    // The orientation travels as one packed word: it has to be packed before the shared calls
    // below and unpacked after them, so a loaded matrix is only as exact as the packing.
    if (!rxRecord.IsReading())
        xPacked.Set(xOrientation);
    rxRecord.Vector(xPosition).U32(xPacked.m_uPacked).U32(uTemplateHash).Vector(xPlanePoint).Vector(xPlaneNormal);
    rxRecord.F32(fElapsed);
    if (iVersion >= 8)
        rxRecord.F32(fRepeatDelayMin).F32(fRepeatDelayMax);
    rxRecord.U32(uFlags);
    xVolume.Describe(rxRecord);
    if (rxRecord.IsReading())
        xOrientation = xPacked.GetMatrix();
}

Orvan_ServerEntity_PFX_Effect::Orvan_ServerEntity_PFX_Effect(unsigned int uGUID) : Orvan_Entity_Server(uGUID)
{
    SetClassification(CLASS_ID);
    SetNeverUpdateClient();
    SetNeverUpdates(true);
}

void Orvan_ServerEntity_PFX_Effect::DescribeRecord(Orvan_RecordCodec& rxRecord)
{
    const f32 fNow = Orvan_Timers::s_fLocalScaledTime;
    Orvan_PFX_EffectEntityRecord r;
    // The current values go in first. A write stores them; in a read they stand in for what an old
    // record lacks, so version 7, which has no repeat delays, keeps the ones already held.
    r.xPosition = m_xPosition;
    r.xOrientation = m_xOrientation;
    r.uTemplateHash = m_uTemplateHash;
    r.xPlanePoint = m_xPlanePoint;
    r.xPlaneNormal = m_xPlaneNormal;
    // Stored as an age, because the clock may stand elsewhere on loading. Started at 42 and saved
    // at 50 gives 8; loaded at 3, the activation time becomes -5 and the age is still 8.
    r.fElapsed = fNow - m_fActivationTime;
    r.fRepeatDelayMin = m_fRepeatDelayMin;
    r.fRepeatDelayMax = m_fRepeatDelayMax;
    r.uFlags = m_uFlags;
    r.xVolume = m_xVolume;
    r.Describe(rxRecord, &m_axEvents);
    if (!rxRecord.IsReading() || !rxRecord.Ok())
        return;
    if (r.HasFields())
    {
        m_xPosition = r.xPosition;
        m_xOrientation = r.xOrientation;
        m_uTemplateHash = r.uTemplateHash;
        m_xPlanePoint = r.xPlanePoint;
        m_xPlaneNormal = r.xPlaneNormal;
        m_fActivationTime = fNow - r.fElapsed;
        m_fRepeatDelayMin = r.fRepeatDelayMin;
        m_fRepeatDelayMax = r.fRepeatDelayMax;
        m_uFlags = r.uFlags;
        m_xVolume = r.xVolume;
    }
    // Also sent when the record's version had no fields; the clients then hear the state held
    // before.
    SendState();
}

// The client halves learn whether the effect runs, and for how long it has.
void Orvan_ServerEntity_PFX_Effect::SendState() const
{
    const bool bActive = IsActive();
    Orvan_Message* pxMessage =
        Orvan_Network::CreateMessage(bActive ? MSG_STARTED : MSG_DEACTIVATE, bActive ? 4 : 0, GetClassification(), nullptr);
    if (!pxMessage)
        return;
    if (bActive)
        Orvan_BE_WriteF32(pxMessage->GetData(), Orvan_Timers::s_fLocalScaledTime - m_fActivationTime);
    pxMessage->uDestination = Orvan_Message::TO_SENDERS_CLIENT;
    pxMessage->uSender = m_uGUID;
    pxMessage->UseGuaranteedDelivery();
    Orvan_Network::Send(pxMessage, true, true);
}

bool Orvan_ServerEntity_PFX_Effect::HandleMessage(const Orvan_Message* pxMessage)
{
    if (!pxMessage)
        return false;
    switch (pxMessage->uType)
    {
    case MSG_DESTROY:
        SetThisAndClientsAsDestroyed();
        return true;
    case MSG_ACTIVATE:
        SendToClient(MSG_ACTIVATE, false);
        // Activating a running effect restarts its clock; deactivating leaves the start time
        // alone.
        m_fActivationTime = Orvan_Timers::s_fLocalScaledTime;
        m_uFlags |= Orvan_PFX_EffectEntityRecord::FLAG_ACTIVE;
        return true;
    case MSG_DEACTIVATE:
        SendToClient(MSG_DEACTIVATE, false);
        m_uFlags &= ~Orvan_PFX_EffectEntityRecord::FLAG_ACTIVE;
        return true;
    default:
        return false;
    }
}
