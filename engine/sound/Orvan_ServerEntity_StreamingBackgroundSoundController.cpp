/*
 * Translates activate and deactivate messages into a broadcast that sets or clears the enabled
 * flag of one ambience volume. The entity keeps no on/off state of its own here: each message it
 * accepts produces a new request, even when it repeats the last one.
 */
#include "engine/sound/Orvan_ServerEntity_StreamingBackgroundSoundController.h"

#include "engine/core/Orvan_Endian.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/entity/Orvan_EntityRecord.h"
#include "engine/entity/Orvan_Network.h"
#include "engine/entity/Orvan_ServerEntity_Activatable.h"
#include "engine/files/Orvan_RecordCodec.h"
#include "engine/sound/Orvan_StreamingBackgroundSound_System.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

typedef Orvan_ServerEntity_StreamingBackgroundSoundController Controller;

Controller::Orvan_ServerEntity_StreamingBackgroundSoundController(unsigned int uGUID) : Orvan_Entity_Server(uGUID)
{
    SetClassification(CLASS_ID);
    // The entity only reacts to messages, so it asks for no updates on either side.
    SetNeverUpdates(true);
    SetNeverUpdateClient();
}

Controller* Controller::Create(unsigned int uGUID, Orvan_RecordCodec& rxRecord)
{
    return Orvan_EntityRecord::Create<Controller>(uGUID, rxRecord);
}

void Controller::DescribeRecord(Orvan_RecordCodec& rxRecord) { DescribePart(rxRecord, m_axEvents, m_uVolumeID); }

void Controller::DescribePart(Orvan_RecordCodec& rxRecord, Orvan_RecordArray<Event>& raxEvents, u32& ruVolumeID)
{
    // The version is a local that nothing tests; it only holds its place ahead of the server part.
    i32 iVersion = 0;
    rxRecord.I32(iVersion);
    DescribeServerPart(rxRecord, raxEvents);
    rxRecord.U32(ruVolumeID);
}

bool Controller::HandleMessage(const Orvan_Message* pxMessage)
{
    if (!pxMessage)
        return false;
    if (IsDestroyed())
        return true;
    // Other message types are reported as not handled.
    if (pxMessage->uType != Orvan_ServerEntity_Activatable::MSG_ACTIVATE &&
        pxMessage->uType != Orvan_ServerEntity_Activatable::MSG_DEACTIVATE)
        return false;
    Orvan_Message* pxFlags =
        Orvan_Network::CreateMessage(Orvan_StreamingBackgroundSound_System::MSG_FLAGS, PAYLOAD_BYTES, 0, nullptr);
    // The message was meant for this entity, so it counts as handled even when no request could be
    // made.
    if (!pxFlags)
        return true;
    u8* pucData = pxFlags->GetData();
    // Three big-endian words: the flag to change, its new value and the volume's ID. Deactivating
    // volume 7 sends FLAG_ENABLED, 0, 7.
    Orvan_BE_WriteU32(pucData, Orvan_StreamingBackgroundSound::FLAG_ENABLED);
    Orvan_BE_WriteU32(pucData + 4, pxMessage->uType == Orvan_ServerEntity_Activatable::MSG_ACTIVATE ? 1u : 0u);
    Orvan_BE_WriteU32(pucData + 8, m_uVolumeID);
    Send(pxFlags, Orvan_Message::TO_ALL_CLIENTS);
    return true;
}
