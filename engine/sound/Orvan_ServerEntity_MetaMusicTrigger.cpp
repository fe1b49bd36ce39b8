/*
 * Turns one trigger into up to two broadcast requests to the interactive music: first a track or a
 * resume, then a main state. The flag word picks the requests, and OnTrigger builds each payload
 * for SendRequest to copy into a network message.
 */
#include "engine/sound/Orvan_ServerEntity_MetaMusicTrigger.h"

#include "engine/core/Orvan_Endian.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/entity/Orvan_Network.h"
#include "engine/files/Orvan_RecordCodec.h"
#include "engine/sound/Orvan_MetaMusic_System.h"

#include <cstring>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_ServerEntity_MetaMusicTrigger::Orvan_ServerEntity_MetaMusicTrigger(unsigned int uGUID)
    : Orvan_ServerEntity_Activatable(uGUID)
{
    SetClassification(CLASS_ID);
}

void Orvan_ServerEntity_MetaMusicTrigger::DescribeRecord(Orvan_RecordCodec& rxRecord)
{
    Orvan_ServerEntity_Activatable::DescribeRecord(rxRecord);
    DescribePart(rxRecord, m_uTrackHash, m_uFlags);
}

void Orvan_ServerEntity_MetaMusicTrigger::DescribePart(Orvan_RecordCodec& rxRecord, u32& ruTrackHash, u32& ruFlags)
{
    // A throwaway local: it keeps the version word's place in the record.
    u32 uVersion = 0;
    rxRecord.U32(uVersion).U32(ruTrackHash).U32(ruFlags);
}

void Orvan_ServerEntity_MetaMusicTrigger::SendRequest(u16 uType, const u8* pucPayload, u32 uBytes) const
{
    Orvan_Message* pxMessage = Orvan_Network::CreateMessage(uType, uBytes, 0, nullptr);
    // Without a message the request is dropped, and OnTrigger carries on.
    if (!pxMessage)
        return;
    std::memcpy(pxMessage->GetData(), pucPayload, uBytes);
    Send(pxMessage, Orvan_Message::TO_ALL_CLIENTS);
}

void Orvan_ServerEntity_MetaMusicTrigger::OnTrigger()
{
    // FLAG_IMMEDIATE is bit 0, so the masked value is already 0 or 1.
    const u8 ucImmediate = static_cast<u8>(m_uFlags & FLAG_IMMEDIATE);
    if (m_uFlags & FLAG_TRACK)
    {
        u8 aucTrack[8] = {};
        Orvan_BE_WriteU32(aucTrack, m_uTrackHash);
        aucTrack[4] = ucImmediate;
        SendRequest(Orvan_MetaMusic_System::MSG_TRACK_REQUEST, aucTrack, sizeof(aucTrack));
        // A zero hash is still sent, but no state request follows it.
        if (m_uTrackHash == 0)
            return;
    }
    else if (m_uFlags & FLAG_LAST_TRACK)
    {
        const u8 aucResume[1] = {ucImmediate};
        SendRequest(Orvan_MetaMusic_System::MSG_RESUME_REQUEST, aucResume, sizeof(aucResume));
    }
    if (m_uFlags & (FLAG_STATE_A | FLAG_STATE_B | FLAG_STATE_C))
    {
        // The first flag set wins, A before B before C: flags 0x0D send state 7 with the immediate
        // byte 1.
        const u8 ucState = (m_uFlags & FLAG_STATE_A) ? 4 : (m_uFlags & FLAG_STATE_B) ? 7 : 10;
        const u8 aucState[2] = {ucState, ucImmediate};
        SendRequest(Orvan_MetaMusic_System::MSG_STATE_REQUEST, aucState, sizeof(aucState));
    }
}
