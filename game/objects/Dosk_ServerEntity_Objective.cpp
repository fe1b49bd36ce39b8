/*
 * Keeps an objective's active state and completion bit in step with the messages it gets, and
 * passes those messages on to its client half. The record is read in layers, the trigger's parts
 * and then the objective's own fields, and creation ends by switching off updates.
 */
#include "game/objects/Dosk_ServerEntity_Objective.h"

#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/entity/Orvan_EntityRecord.h"
#include "engine/entity/Orvan_Message.h"
#include "engine/entity/Orvan_Network.h"
#include "engine/files/Orvan_RecordCodec.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_Hashed_List<Dosk_ServerEntity_Objective> Dosk_ServerEntity_Objective::s_xList(4);

Dosk_ServerEntity_Objective::Dosk_ServerEntity_Objective(unsigned int uGUID) : Orvan_ServerEntity_Trigger(uGUID)
{
    SetClassification(CLASS_ID);
    s_xList.Insert(this);
}

Dosk_ServerEntity_Objective::~Dosk_ServerEntity_Objective() { s_xList.Remove(this); }

Dosk_ServerEntity_Objective* Dosk_ServerEntity_Objective::CreateFromChunkBuffer(unsigned int uGUID,
                                                                                Orvan_RecordCodec& rxRecord)
{
    Dosk_ServerEntity_Objective* pxObjective = Orvan_EntityRecord::Create<Dosk_ServerEntity_Objective>(uGUID, rxRecord);
    if (pxObjective)
    {
        // Set only after the record has been read, and only on an object that exists: a refused
        // record gives null.
        pxObjective->SetNeverUpdates(true);
        pxObjective->SetNeverUpdateClient();
    }
    return pxObjective;
}

void Dosk_ServerEntity_Objective::DescribeObjective(Orvan_RecordCodec& c, i32 iVersion, i32& riOrder, u32& ruText,
                                                    u32& ruFlags)
{
    c.I32(riOrder);
    if (iVersion >= 1)
        c.U32(ruText);
    if (iVersion >= 2)
        c.U32(ruFlags);
}

void Dosk_ServerEntity_Objective::DescribeRecord(Orvan_RecordCodec& c)
{
    const i32 iVersion = c.Version(CHUNK_VERSION);
    Orvan_ServerEntity_Trigger::DescribeRecord(c);
    // The members are filled directly, so fields an older version lacks keep their defaults: order
    // -1, text 0, no flags.
    DescribeObjective(c, iVersion, m_iOrder, m_uText, m_uFlags);
}

bool Dosk_ServerEntity_Objective::HandleMessage(const Orvan_Message* pxMessage)
{
    if (!pxMessage)
        return Orvan_ServerEntity_Activatable::HandleMessage(pxMessage);
    switch (pxMessage->uType)
    {
    case MSG_ACTIVATE:
        // The state is set only on a change, but the message is forwarded below either way, so a
        // repeated activation still reaches the client half.
        if (!IsActive())
            SetActive(true);
        break;
    case MSG_DEACTIVATE:
        if (IsActive())
            SetActive(false);
        break;
    case MSG_COMPLETE:
        // The bit lives in the flags word that the record carries from version 2; no case here
        // clears it.
        m_uFlags |= FLAG_COMPLETED;
        break;
    case MSG_END:
        break;
    default:
        // Other messages go straight to the activatable part and are not forwarded from here.
        return Orvan_ServerEntity_Activatable::HandleMessage(pxMessage);
    }
    Orvan_Network::Forward(pxMessage, Orvan_Message::TO_SENDERS_CLIENT, m_uGUID, false);
    return true;
}
