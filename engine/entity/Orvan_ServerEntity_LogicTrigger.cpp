/*
 * Keeps an on bit for each input of a gate and combines the bits into one boolean, which picks the
 * static message block to send. An input message changes one bit and, while the gate is active and
 * its settings ask for it, sends a block if the result flipped. A trigger message sends the block
 * of the current result. One record routine serves both loading and saving.
 */
#include "engine/entity/Orvan_ServerEntity_LogicTrigger.h"

#include "engine/core/Orvan_Endian.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/entity/Orvan_EntityRecord.h"
#include "engine/entity/Orvan_StaticMessage_System.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_Hashed_List<Orvan_ServerEntity_LogicTrigger> Orvan_ServerEntity_LogicTrigger::s_xList(32);

Orvan_ServerEntity_LogicTrigger::Orvan_ServerEntity_LogicTrigger(unsigned int uGUID)
    : Orvan_ServerEntity_Activatable(uGUID)
{
    s_xList.Insert(this);
    SetClassification(CLASS_ID);
}

Orvan_ServerEntity_LogicTrigger* Orvan_ServerEntity_LogicTrigger::CreateFromChunkBuffer(unsigned int uGUID,
                                                                                        Orvan_RecordCodec& rxRecord)
{
    return Orvan_EntityRecord::Create<Orvan_ServerEntity_LogicTrigger>(uGUID, rxRecord);
}

Orvan_ServerEntity_LogicTrigger::~Orvan_ServerEntity_LogicTrigger() { s_xList.Remove(this); }

void Orvan_ServerEntity_LogicTrigger::DescribeRecord(Orvan_RecordCodec& rxRecord)
{
    Orvan_ServerEntity_Activatable::DescribeRecord(rxRecord);
    DescribePart(rxRecord, m_uOperator, m_uTrueBlock, m_uFalseBlock, m_uSettings, m_axInputs);
}

void Orvan_ServerEntity_LogicTrigger::DescribePart(Orvan_RecordCodec& rxRecord, u32& ruOperator, u16& ruTrueBlock,
                                                   u16& ruFalseBlock, u32& ruSettings,
                                                   Orvan_RecordArray<Input>& raxInputs)
{
    const i32 iVersion = rxRecord.Version(CHUNK_VERSION);
    // A write takes the count from the array; a read replaces it with the stream's count before
    // the inputs are reached.
    u32 uCount = raxInputs.Size();
    rxRecord.U32(ruOperator).U32(uCount).U16(ruTrueBlock).U16(ruFalseBlock);
    // Older records hold no settings, so a read fills in sending on change.
    if (iVersion >= 2)
        rxRecord.U32(ruSettings);
    else if (rxRecord.IsReading())
        ruSettings = SETTING_SEND_ON_CHANGE;
    rxRecord.Elements(raxInputs, uCount, 8, [](Orvan_RecordCodec& c, Input& x) { c.U32(x.uGUID).U32(x.uState); });
    rxRecord.Extra();
}

// Without inputs the result is false even for AND, which would otherwise find 0 equal to 0. XOR is
// odd parity: three inputs on give true, two give false.
bool Orvan_ServerEntity_LogicTrigger::EvaluateState() const
{
    if (m_axInputs.Empty())
        return false;
    u32 uOn = 0;
    for (const Input& rxInput : m_axInputs)
        if (rxInput.uState & INPUT_ON)
            ++uOn;
    switch (m_uOperator)
    {
    case OPERATOR_AND:
        return uOn == m_axInputs.Size();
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
        // The bit follows the message even while the trigger is inactive, so a later trigger
        // message works on current inputs. The first entry with the GUID is changed; an unknown
        // GUID changes nothing.
        for (Input& rxInput : m_axInputs)
        {
            if (rxInput.uGUID != uGUID)
                continue;
            // Compared before and after, since a changed bit need not change the result: OR with
            // two inputs on stays true when one goes off, and nothing is sent.
            const bool bBefore = EvaluateState();
            if (pxMessage->uType == MSG_INPUT_ON)
                rxInput.uState |= INPUT_ON;
            else
                rxInput.uState &= ~INPUT_ON;
            const bool bAfter = EvaluateState();
            if ((m_uSettings & SETTING_SEND_ON_CHANGE) && bAfter != bBefore && m_bActive)
                SendState(bAfter);
            break;
        }
        return true;
    }
    // Sends the current result whether or not it has changed since the last send.
    case MSG_TRIGGER:
        if (m_bActive)
            SendState(EvaluateState());
        return true;
    default:
        return Orvan_ServerEntity_Activatable::HandleMessage(pxMessage);
    }
}
