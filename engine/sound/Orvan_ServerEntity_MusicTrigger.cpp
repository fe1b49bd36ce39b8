/*
 * Broadcasts a stored track id, fade time, loop flag and level as one fixed-size message when
 * triggered. DescribePart reads older records too, giving the fields they lack a default.
 */
#include "engine/sound/Orvan_ServerEntity_MusicTrigger.h"

#include "engine/core/Orvan_Endian.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/entity/Orvan_Network.h"
#include "engine/files/Orvan_RecordCodec.h"
#include "engine/sound/Orvan_Music_System.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_ServerEntity_MusicTrigger::Orvan_ServerEntity_MusicTrigger(unsigned int uGUID)
    : Orvan_ServerEntity_Activatable(uGUID)
{
    SetClassification(CLASS_ID);
}

void Orvan_ServerEntity_MusicTrigger::DescribeRecord(Orvan_RecordCodec& rxRecord)
{
    Orvan_ServerEntity_Activatable::DescribeRecord(rxRecord);
    DescribePart(rxRecord, m_uTrackID, m_fFadeTime, m_uLoop, m_fLevel);
}

void Orvan_ServerEntity_MusicTrigger::DescribePart(Orvan_RecordCodec& rxRecord, u32& ruTrack, f32& rfFadeTime,
                                                   u32& ruLoop, f32& rfLevel)
{
    const i32 iVersion = rxRecord.Version(CHUNK_VERSION);
    rxRecord.U32(ruTrack).F32(rfFadeTime);
    if (iVersion >= 1)
        rxRecord.U32(ruLoop);
    else if (rxRecord.IsReading())
        ruLoop = 1;
    if (iVersion >= 2)
        rxRecord.F32(rfLevel);
    else if (rxRecord.IsReading())
        rfLevel = 1.0f;
}

void Orvan_ServerEntity_MusicTrigger::OnTrigger()
{
    Orvan_Message* pxMessage = Orvan_Network::CreateMessage(MSG_MUSIC, PAYLOAD_BYTES, 0, nullptr);
    if (!pxMessage)
        return;
    u8* pucData = pxMessage->GetData();
    // Payload: bytes 0 to 3 fade time, big-endian, then track id, loop flag, level and a zero.
    // Only the low byte of the id travels, so ids must stay within 0 to 255. A level of 1.0 is
    // sent as 128, and 0.5 as 64.
    Orvan_BE_WriteF32(pucData, m_fFadeTime);
    pucData[4] = static_cast<u8>(m_uTrackID);
    pucData[5] = static_cast<u8>(m_uLoop & 1);
    pucData[6] = Orvan_Music_System::LevelToByte(m_fLevel);
    pucData[7] = 0;
    Send(pxMessage, Orvan_Message::TO_ALL_CLIENTS);
}
