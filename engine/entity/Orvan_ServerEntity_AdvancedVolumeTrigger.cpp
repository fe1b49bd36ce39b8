#include "engine/entity/Orvan_ServerEntity_AdvancedVolumeTrigger.h"

#include "engine/core/Orvan_CommandConsole.h"
#include "engine/core/Orvan_Endian.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/entity/Orvan_Chunk_Entity.h"
#include "engine/files/Orvan_Chunk_Stream.h"

#include <new>
#include <vector>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

bool Orvan_VolumeTriggerData::ReadBlock(const char*& rpcBuffer, u32 uGUID, bool bServerHalf)
{
    if (!Orvan_Chunk_Entity::HasBytes(rpcBuffer, 4))
    {
        Orvan_Chunk_Entity::RefuseRecord(uGUID, "volume trigger part cut short");
        return false;
    }
    const u32 uVersion = Orvan_BE_ReadU32(rpcBuffer);
    const char* p = rpcBuffer + 4;
    const bool bListed = uVersion >= 2 && uVersion <= 4;
    i32 iCount = 1;
    u32 uHead = 0;
    if (bListed)
    {
        if (!Orvan_Chunk_Entity::HasBytes(p, 16))
        {
            Orvan_Chunk_Entity::RefuseRecord(uGUID, "volume trigger part cut short");
            return false;
        }
        iCount = Orvan_BE_ReadI32(p + 12);
        uHead = 16;
    }
    // Old layouts hold one volume without a quaternion, then the words.
    const u64 uBytes = bListed ? uHead + static_cast<u64>(iCount < 0 ? 0 : iCount) * Orvan_OrientedVolume::CHUNK_BYTES
                               : (uVersion == 1 ? 36 : 32);
    if (iCount < 0 || uBytes > 0xFFFFFFFFu || !Orvan_Chunk_Entity::HasBytes(p, static_cast<u32>(uBytes)))
    {
        Orvan_Chunk_Entity::RefuseRecord(uGUID, "volume trigger part overruns its record");
        return false;
    }
    Orvan_OrientedVolume* pxVolumes = iCount ? new (std::nothrow) Orvan_OrientedVolume[iCount] : nullptr;
    if (iCount && !pxVolumes)
    {
        Orvan_Chunk_Entity::RefuseRecord(uGUID, "no memory for its volumes");
        return false;
    }
    if (bListed)
    {
        m_uOccupantMask = Orvan_BE_ReadU32(p);
        m_uSettings = Orvan_BE_ReadU32(p + 4);
        m_uTargetGUID = Orvan_BE_ReadU32(p + 8);
        for (i32 i = 0; i < iCount; ++i)
            pxVolumes[i].ReadFromBuffer(p + uHead + Orvan_OrientedVolume::CHUNK_BYTES * static_cast<u32>(i));
    }
    else
    {
        char acVolume[Orvan_OrientedVolume::CHUNK_BYTES] = {};
        for (int i = 0; i < 24; ++i)
            acVolume[i] = p[i];
        Orvan_BE_WriteF32(acVolume + 36, 1.0f);
        pxVolumes[0].ReadFromBuffer(acVolume);
        m_uOccupantMask = Orvan_BE_ReadU32(p + 24);
        m_uSettings = Orvan_BE_ReadU32(p + 28);
        m_uTargetGUID = uVersion == 1 ? Orvan_BE_ReadU32(p + 32) : 999;
    }
    if (uVersion == 2 && bServerHalf)
        m_uSettings &= ~SETTING_DEACTIVATE_ON_UNTRIGGER;
    if (uVersion <= 3)
        m_uSettings &= ~SETTING_TRIGGER_WHEN_EMPTY;
    delete[] m_pxVolumes;
    m_pxVolumes = pxVolumes;
    m_iVolumeCount = iCount;
    rpcBuffer = p + uBytes;
    return true;
}

void Orvan_VolumeTriggerData::FillInBlock(char*& rpcBuffer) const
{
    Orvan_BE_WriteU32(rpcBuffer, CHUNK_VERSION);
    Orvan_BE_WriteU32(rpcBuffer + 4, m_uOccupantMask);
    Orvan_BE_WriteU32(rpcBuffer + 8, m_uSettings);
    Orvan_BE_WriteU32(rpcBuffer + 12, m_uTargetGUID);
    Orvan_BE_WriteI32(rpcBuffer + 16, m_iVolumeCount);
    rpcBuffer += 20;
    for (i32 i = 0; i < m_iVolumeCount; ++i)
    {
        m_pxVolumes[i].WriteToBuffer(rpcBuffer);
        rpcBuffer += Orvan_OrientedVolume::CHUNK_BYTES;
    }
}

void Orvan_VolumeTriggerData::WriteToChunkStream(Orvan_Chunk_Stream& rxStream) const
{
    rxStream << static_cast<int>(CHUNK_VERSION) << static_cast<int>(m_uOccupantMask) << m_uSettings << m_uTargetGUID
             << static_cast<int>(m_iVolumeCount);
    for (i32 i = 0; i < m_iVolumeCount; ++i)
        rxStream << m_pxVolumes[i].m_xBox << m_pxVolumes[i].m_xRotation;
}

void Orvan_VolumeTriggerData::ReadFromChunkStream(Orvan_Chunk_Stream& rxStream)
{
    u8 aucHead[20];
    if (rxStream.Read(20, aucHead) != 20)
        return;
    const i32 iCount = Orvan_BE_ReadI32(aucHead + 16);
    if (iCount < 0)
        return;
    // Volumes come in one by one, so a count the stream cannot back costs no
    // more than what it holds; a record cut short changes nothing.
    std::vector<Orvan_OrientedVolume> axRead;
    for (i32 i = 0; i < iCount; ++i)
    {
        char acVolume[Orvan_OrientedVolume::CHUNK_BYTES];
        if (rxStream.Read(Orvan_OrientedVolume::CHUNK_BYTES, acVolume) != Orvan_OrientedVolume::CHUNK_BYTES)
        {
            Orvan_CommandConsole::Printf("Volume trigger: saved volumes cut short");
            return;
        }
        axRead.emplace_back();
        axRead.back().ReadFromBuffer(acVolume);
    }
    // A save with more volumes than the entity was made with gets a new array.
    if (iCount > m_iVolumeCount)
    {
        Orvan_OrientedVolume* pxVolumes = new (std::nothrow) Orvan_OrientedVolume[iCount];
        if (!pxVolumes)
            return;
        delete[] m_pxVolumes;
        m_pxVolumes = pxVolumes;
    }
    m_uOccupantMask = Orvan_BE_ReadU32(aucHead + 4);
    m_uSettings = Orvan_BE_ReadU32(aucHead + 8);
    m_uTargetGUID = Orvan_BE_ReadU32(aucHead + 12);
    m_iVolumeCount = iCount;
    for (i32 i = 0; i < iCount; ++i)
        m_pxVolumes[i] = axRead[static_cast<size_t>(i)];
}

bool Orvan_VolumeTriggerData::Contains(const Orvan_Vector_3& xPoint) const
{
    for (i32 i = 0; i < m_iVolumeCount; ++i)
        if (m_pxVolumes[i].Contains(xPoint))
            return true;
    return false;
}

bool Orvan_VolumeTriggerData::IsTriggered(bool bOccupied)
{
    if (m_uSettings & SETTING_TRIGGERED)
        return false;
    if (bOccupied == ((m_uSettings & SETTING_TRIGGER_WHEN_EMPTY) != 0))
        return false;
    m_uSettings |= SETTING_TRIGGERED;
    return true;
}

bool Orvan_VolumeTriggerData::IsUnTriggered(bool bOccupied)
{
    if (!(m_uSettings & SETTING_TRIGGERED))
        return false;
    if (bOccupied != ((m_uSettings & SETTING_TRIGGER_WHEN_EMPTY) != 0))
        return false;
    m_uSettings &= ~SETTING_TRIGGERED;
    return true;
}

Orvan_ServerEntity_AdvancedVolumeTrigger::Orvan_ServerEntity_AdvancedVolumeTrigger(unsigned int uGUID,
                                                                                   const char*& rpcBuffer)
    : Orvan_ServerEntity_Trigger(uGUID, rpcBuffer)
{
    SetClassification(CLASS_ID);
    if (m_bPartRead)
        m_bPartRead = m_xVolume.ReadBlock(rpcBuffer, uGUID, true);
}

unsigned int Orvan_ServerEntity_AdvancedVolumeTrigger::GetChunkBufferSize()
{
    return Orvan_ServerEntity_Trigger::GetChunkBufferSize() + m_xVolume.GetBlockSize();
}

void Orvan_ServerEntity_AdvancedVolumeTrigger::FillInChunkBuffer(char*& rpcBuffer)
{
    Orvan_ServerEntity_Trigger::FillInChunkBuffer(rpcBuffer);
    m_xVolume.FillInBlock(rpcBuffer);
}

void Orvan_ServerEntity_AdvancedVolumeTrigger::WriteToChunkStream(Orvan_Chunk_Stream& rxStream) const
{
    Orvan_ServerEntity_Trigger::WriteToChunkStream(rxStream);
    m_xVolume.WriteToChunkStream(rxStream);
}

void Orvan_ServerEntity_AdvancedVolumeTrigger::ReadFromChunkStream(Orvan_Chunk_Stream& rxStream)
{
    Orvan_ServerEntity_Trigger::ReadFromChunkStream(rxStream);
    m_xVolume.ReadFromChunkStream(rxStream);
}

void Orvan_ServerEntity_AdvancedVolumeTrigger::OnUnTrigger()
{
    Orvan_ServerEntity_Trigger::OnUnTrigger();
    if (m_xVolume.m_uSettings & Orvan_VolumeTriggerData::SETTING_DEACTIVATE_ON_UNTRIGGER)
        OnDeactivation();
}
