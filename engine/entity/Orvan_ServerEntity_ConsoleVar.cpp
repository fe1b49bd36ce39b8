/*
 * Sends change messages to the client half of a console variable when a tracked timer or counter
 * gives it a new value. Update looks up the tracked entity, SetData compares its value with what
 * the variable holds now, and SendChangeMessage limits the rate and builds the message. Change
 * messages from elsewhere are forwarded by HandleMessage. Both ways of sending share
 * m_fLastSendTime, so each holds back the next throttled send.
 */
#include "engine/entity/Orvan_ServerEntity_ConsoleVar.h"

#include "engine/core/Orvan_Endian.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/core/Orvan_Timers.h"
#include "engine/entity/Orvan_ClientEntity_ConsoleVar.h"
#include "engine/entity/Orvan_Message.h"
#include "engine/entity/Orvan_Network.h"
#include "engine/entity/Orvan_ServerEntity_CountedTrigger.h"
#include "engine/entity/Orvan_ServerEntity_TimeTrigger.h"
#include "engine/files/Orvan_RecordCodec.h"

#include <cstring>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_Hashed_List<Orvan_ServerEntity_ConsoleVar> Orvan_ServerEntity_ConsoleVar::s_xList(16);

namespace
{
using Var = Orvan_CommandConsole_VarRepository::Var;

// The variable of the client half with that GUID.
const Var* VariableOf(u32 uGUID)
{
    const Orvan_ClientEntity_ConsoleVar* pxClient = Orvan_ClientEntity_ConsoleVar::s_xList.FindLive(uGUID);
    const Var* pxVar = pxClient ? Orvan_CommandConsole_VarRepository::Find(pxClient->GetNameHash()) : nullptr;
    return pxVar && pxVar->m_xData.pValue ? pxVar : nullptr;
}

// True when the variable already holds the value meant for its type.
bool Holds(const Var& rxVar, bool bBool, double dInt, f32 fFloat)
{
    switch (rxVar.m_eType)
    {
    case Var::TYPE_BOOL:
        return *static_cast<const bool*>(rxVar.m_xData.pValue) == bBool;
    case Var::TYPE_INT:
        return *static_cast<const i32*>(rxVar.m_xData.pValue) == dInt;
    case Var::TYPE_FLOAT:
        return *static_cast<const f32*>(rxVar.m_xData.pValue) == fFloat;
    default:
        // Types that can't be set from a number count as up to date, so no message is sent for
        // them.
        return true;
    }
}
} // namespace

Orvan_ServerEntity_ConsoleVar::Orvan_ServerEntity_ConsoleVar(unsigned int uGUID) : Orvan_Entity_Server(uGUID)
{
    SetClassification(CLASS_ID);
    s_xList.Insert(this);
    SetNeverUpdateClient();
}

// Pairs with the insertion in the constructor, so the list keeps no pointer to a deleted entity.
Orvan_ServerEntity_ConsoleVar::~Orvan_ServerEntity_ConsoleVar() { s_xList.Remove(this); }

void Orvan_ServerEntity_ConsoleVar::DescribePart(Orvan_RecordCodec& rxRecord, Orvan_RecordArray<Event>& raxEvents,
                                                 Orvan_ClientEntity_ConsoleVar::Record& rxTail)
{
    const i32 iVersion = rxRecord.Version(CHUNK_VERSION);
    DescribeServerPart(rxRecord, raxEvents);
    Orvan_ClientEntity_ConsoleVar::DescribeTail(rxRecord, iVersion, rxTail);
}

// The name isn't stored in this half, so a write takes it from the live client half and a read
// doesn't keep it. The type, tracked entity and options are taken only after a good read, but the
// events are read straight into the member.
void Orvan_ServerEntity_ConsoleVar::DescribeRecord(Orvan_RecordCodec& rxRecord)
{
    Orvan_ClientEntity_ConsoleVar::Record xTail;
    xTail.iType = m_iType;
    xTail.uTrackedEntity = m_uTrackedEntity;
    xTail.uOptions = m_uOptions;
    if (!rxRecord.IsReading())
    {
        const Orvan_ClientEntity_ConsoleVar* pxClient = Orvan_ClientEntity_ConsoleVar::s_xList.FindLive(m_uGUID);
        if (pxClient && pxClient->GetName())
            std::strncpy(xTail.acName, pxClient->GetName(), Orvan_ClientEntity_ConsoleVar::MAX_NAME_BYTES);
    }
    DescribePart(rxRecord, m_axEvents, xTail);
    if (!rxRecord.IsReading() || !rxRecord.Ok())
        return;
    m_iType = xTail.iType;
    m_uTrackedEntity = xTail.uTrackedEntity;
    m_uOptions = xTail.uOptions;
}

bool Orvan_ServerEntity_ConsoleVar::HandleMessage(const Orvan_Message* pxMessage)
{
    if (pxMessage && pxMessage->uType == Orvan_ClientEntity_ConsoleVar::MSG_CHANGE)
    {
        // Forwarded with the guarantee the sender chose.
        Orvan_Network::Forward(pxMessage, Orvan_Message::TO_SENDERS_CLIENT, m_uGUID, pxMessage->IsGuaranteed());
        m_fLastSendTime = Orvan_Timers::s_fServerAbsoluteTime;
        return true;
    }
    return Orvan_Entity_Server::HandleMessage(pxMessage);
}

void Orvan_ServerEntity_ConsoleVar::Update()
{
    Orvan_Entity_Server::Update();
    if (m_uTrackedEntity != NO_GUID)
        UpdateFromTrackedEntity();
}

void Orvan_ServerEntity_ConsoleVar::UpdateFromTrackedEntity()
{
    Orvan_Entity_Server* pxTracked = Orvan_Entity_Server::s_xList.FindLive(m_uTrackedEntity);
    if (!pxTracked)
        return;
    if (pxTracked->GetClassification() == Orvan_ServerEntity_TimeTrigger::CLASS_ID)
    {
        // The class id selects the branch, and the cast confirms the type before the members are
        // used.
        const auto* pxTimer = dynamic_cast<const Orvan_ServerEntity_TimeTrigger*>(pxTracked);
        if (!pxTimer)
            return;
        // With a duration of 30 and 12 seconds left, this is 18 with the option set and 12 without
        // it.
        const f32 fTime = (m_uOptions & OPTION_ELAPSED_TIME) ? pxTimer->GetDuration() - pxTimer->GetTimeLeft()
                                                             : pxTimer->GetTimeLeft();
        // A running time changes constantly, so it is throttled; a count goes out at once. A time
        // dropped by the throttle isn't kept, as the next update brings a newer one.
        SetData(fTime, true);
    }
    else if (pxTracked->GetClassification() == Orvan_ServerEntity_CountedTrigger::CLASS_ID)
    {
        if (const auto* pxCounter = dynamic_cast<const Orvan_ServerEntity_CountedTrigger*>(pxTracked))
            SetData(pxCounter->GetCount());
    }
}

void Orvan_ServerEntity_ConsoleVar::SetData(int iValue)
{
    const Var* pxVar = VariableOf(m_uGUID);
    if (pxVar && !Holds(*pxVar, iValue != 0, iValue, static_cast<f32>(iValue)))
        SendChangeMessage(static_cast<f32>(iValue), true);
}

// An int variable is compared with the rounded value, so times that round to the number it already
// holds cause no message.
void Orvan_ServerEntity_ConsoleVar::SetData(float fValue, bool bThrottled)
{
    const Var* pxVar = VariableOf(m_uGUID);
    if (pxVar && !Holds(*pxVar, fValue != 0.0f, Orvan_ClientEntity_ConsoleVar::Round(fValue), fValue))
        SendChangeMessage(fValue, !bThrottled);
}

void Orvan_ServerEntity_ConsoleVar::SendChangeMessage(float fValue, bool bUnthrottled)
{
    const f32 fNow = Orvan_Timers::s_fServerAbsoluteTime;
    // The limit applies only while an external network is active.
    if (!bUnthrottled && Orvan_Network::s_bExternalNetworkActive)
    {
        const f32 fSince = fNow - m_fLastSendTime;
        // A last send at 5.00 drops a value at 5.06 and lets one at 5.12 through. A negative
        // difference, from a clock that went back, sends at once instead of blocking until the
        // clock catches up.
        if (fSince >= 0.0f && fSince < THROTTLE_SECONDS)
            return;
    }
    Orvan_Message* pxMessage =
        Orvan_Network::CreateMessage(Orvan_ClientEntity_ConsoleVar::MSG_CHANGE, 8, m_uClassification, nullptr);
    if (!pxMessage)
        return;
    // The payload is 8 bytes, big-endian: the operation, then the value as a float.
    Orvan_BE_WriteU32(pxMessage->GetData(), Orvan_ClientEntity_ConsoleVar::OP_SET);
    Orvan_BE_WriteF32(pxMessage->GetData() + 4, fValue);
    if (bUnthrottled)
        pxMessage->uFlags |= Orvan_Message::FLAG_GUARANTEED;
    Send(pxMessage, Orvan_Message::TO_SENDERS_CLIENT);
    // Set only after a send, so a dropped value or a failed creation doesn't extend the wait.
    m_fLastSendTime = fNow;
}
