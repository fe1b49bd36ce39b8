#include "engine/entity/Orvan_ServerEntity_LogicTrigger.h"

#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/entity/Orvan_Chunk_Entity.h"
#include "engine/entity/Orvan_EntityRecordReader.h"
#include "engine/entity/Orvan_StaticMessage_System.h"

#include <new>
#include <vector>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_Hashed_List<Orvan_ServerEntity_LogicTrigger> Orvan_ServerEntity_LogicTrigger::s_xList(32);

Orvan_ServerEntity_LogicTrigger::Orvan_ServerEntity_LogicTrigger(unsigned int uGUID)
    : Orvan_ServerEntity_Activatable(uGUID)
{
    s_xList.Insert(this);
    SetClassification(CLASS_ID);
}

Orvan_ServerEntity_LogicTrigger* Orvan_ServerEntity_LogicTrigger::CreateFromChunkBuffer(unsigned int uGUID,
                                                                                        const char*& rpcBuffer)
{
    Orvan_ServerEntity_LogicTrigger* pxTrigger = new (std::nothrow) Orvan_ServerEntity_LogicTrigger(uGUID);
    if (!pxTrigger)
        return nullptr;
    Orvan_Chunk_ChunkBuffer_Stream xStream(rpcBuffer, Orvan_Entity_Server::s_pcChunkBufferEnd);
    pxTrigger->ReadFromChunkStream(xStream);
    return pxTrigger;
}

Orvan_ServerEntity_LogicTrigger::~Orvan_ServerEntity_LogicTrigger()
{
    s_xList.Remove(this);
    delete[] m_pxInputs;
}

void Orvan_ServerEntity_LogicTrigger::ReadFromChunkStream(Orvan_Chunk_Stream& rxStream)
{
    Orvan_ServerEntity_Activatable::ReadFromChunkStream(rxStream);
    Orvan_EntityRecordReader r(rxStream);
    const i32 iVersion = r.I32();
    const u32 uOperator = r.U32();
    const u32 uCount = r.U32();
    const u16 uTrue = r.U16();
    const u16 uFalse = r.U16();
    const u32 uSettings = iVersion >= 2 ? r.U32() : SETTING_SEND_ON_CHANGE;
    // One by one: a count the record cannot back costs only what it holds.
    std::vector<Input> axInputs;
    for (u32 i = 0; i < uCount && r.Ok(); ++i)
    {
        const u32 uGUID = r.U32();
        const u32 uState = r.U32();
        axInputs.push_back({uGUID, uState});
    }
    r.SkipExtra();
    Input* pxInputs = axInputs.empty() ? nullptr : new (std::nothrow) Input[axInputs.size()];
    if (!r.Ok() || (!axInputs.empty() && !pxInputs))
    {
        delete[] pxInputs;
        Orvan_Chunk_Entity::RefuseRecord(m_uGUID, "logic trigger record cut short");
        return;
    }
    for (size_t i = 0; i < axInputs.size(); ++i)
        pxInputs[i] = axInputs[i];
    delete[] m_pxInputs;
    m_pxInputs = pxInputs;
    m_uInputCount = uCount;
    m_uOperator = uOperator;
    m_uTrueBlock = uTrue;
    m_uFalseBlock = uFalse;
    m_uSettings = uSettings;
}

void Orvan_ServerEntity_LogicTrigger::WriteToChunkStream(Orvan_Chunk_Stream& rxStream) const
{
    Orvan_ServerEntity_Activatable::WriteToChunkStream(rxStream);
    rxStream << CHUNK_VERSION << m_uOperator << m_uInputCount << m_uTrueBlock << m_uFalseBlock << m_uSettings;
    for (u32 i = 0; i < m_uInputCount; ++i)
        rxStream << m_pxInputs[i].uGUID << m_pxInputs[i].uState;
    rxStream << 0;
}

bool Orvan_ServerEntity_LogicTrigger::EvaluateState() const
{
    if (m_uInputCount == 0)
        return false;
    u32 uOn = 0;
    for (u32 i = 0; i < m_uInputCount; ++i)
        if (m_pxInputs[i].uState & INPUT_ON)
            ++uOn;
    switch (m_uOperator)
    {
    case OPERATOR_AND:
        return uOn == m_uInputCount;
    case OPERATOR_OR:
        return uOn > 0;
    case OPERATOR_XOR:
        return (uOn & 1) != 0;
    default:
        return false;
    }
}

void Orvan_ServerEntity_LogicTrigger::SendState(bool bState) const
{
    const u16 uBlock = bState ? m_uTrueBlock : m_uFalseBlock;
    if (uBlock != NO_BLOCK)
        Orvan_StaticMessage_System::s_xHandler.SendMessages(uBlock, m_uGUID, 0.0f);
}

bool Orvan_ServerEntity_LogicTrigger::HandleMessage(const Orvan_Message* pxMessage)
{
    if (!pxMessage)
        return false;
    if (IsDestroyed())
        return true;
    switch (pxMessage->uType)
    {
    case MSG_INPUT_ON:
    case MSG_INPUT_OFF:
    {
        if (!pxMessage->HasData(4))
            return true;
        const u32 uGUID = Orvan_BE_ReadU32(pxMessage->GetData());
        for (u32 i = 0; i < m_uInputCount; ++i)
        {
            if (m_pxInputs[i].uGUID != uGUID)
                continue;
            const bool bBefore = EvaluateState();
            if (pxMessage->uType == MSG_INPUT_ON)
                m_pxInputs[i].uState |= INPUT_ON;
            else
                m_pxInputs[i].uState &= ~INPUT_ON;
            const bool bAfter = EvaluateState();
            if ((m_uSettings & SETTING_SEND_ON_CHANGE) && bAfter != bBefore && m_bActive)
                SendState(bAfter);
            break;
        }
        return true;
    }
    case MSG_TRIGGER:
        if (m_bActive)
            SendState(EvaluateState());
        return true;
    default:
        return Orvan_ServerEntity_Activatable::HandleMessage(pxMessage);
    }
}
