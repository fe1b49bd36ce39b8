#include "engine/entity/Orvan_ClientEntity_CameraVolume.h"

#include "engine/core/Orvan_Endian.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/entity/Orvan_Chunk_Entity.h"
#include "engine/entity/Orvan_Message.h"

#include <new>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_Hashed_List<Orvan_ClientEntity_CameraVolume> Orvan_ClientEntity_CameraVolume::s_xList(4);

namespace
{
// The bytes of a block of that version and count after its version word.
u64 BlockBytesAfterVersion(u32 uVersion, i32 iCount)
{
    if (uVersion != 1 && uVersion != 2)
        return 0;
    return 4 + static_cast<u64>(iCount < 0 ? 0 : iCount) * Orvan_OrientedVolume::CHUNK_BYTES + (uVersion == 2 ? 4 : 0);
}

// Version and count at the cursor; false when the block overruns.
bool PeekBlock(const char* pcAt, u32& ruVersion, i32& riCount, u64& ruBytes)
{
    if (!Orvan_Chunk_Entity::HasBytes(pcAt, 4))
        return false;
    ruVersion = Orvan_BE_ReadU32(pcAt);
    riCount = 0;
    if ((ruVersion == 1 || ruVersion == 2) && !Orvan_Chunk_Entity::HasBytes(pcAt + 4, 4))
        return false;
    if (ruVersion == 1 || ruVersion == 2)
        riCount = Orvan_BE_ReadI32(pcAt + 4);
    ruBytes = 4 + BlockBytesAfterVersion(ruVersion, riCount);
    return ruBytes <= 0xFFFFFFFFu && Orvan_Chunk_Entity::HasBytes(pcAt, static_cast<u32>(ruBytes));
}
} // namespace

unsigned int Orvan_CameraMultiVolume::GetChunkBufferSize() const
{
    return 12 + Orvan_OrientedVolume::CHUNK_BYTES * static_cast<u32>(m_iVolumeCount);
}

void Orvan_CameraMultiVolume::FillInChunkBuffer(char*& rpcBuffer) const
{
    Orvan_BE_WriteU32(rpcBuffer, CHUNK_VERSION);
    Orvan_BE_WriteI32(rpcBuffer + 4, m_iVolumeCount);
    rpcBuffer += 8;
    for (i32 i = 0; i < m_iVolumeCount; ++i, rpcBuffer += Orvan_OrientedVolume::CHUNK_BYTES)
        m_pxVolumes[i].WriteToBuffer(rpcBuffer);
    Orvan_BE_WriteI32(rpcBuffer, m_iPriority);
    rpcBuffer += 4;
}

void Orvan_CameraMultiVolume::FillInChunkBuffer_V0(char*& rpcBuffer)
{
    Orvan_BE_WriteU32(rpcBuffer, 0);
    rpcBuffer += 4;
}

bool Orvan_CameraMultiVolume::InitialiseFromChunkBuffer(const char*& rpcBuffer, u32 uGUID)
{
    u32 uVersion = 0;
    i32 iCount = 0;
    u64 uBytes = 0;
    if (!PeekBlock(rpcBuffer, uVersion, iCount, uBytes))
    {
        Orvan_Chunk_Entity::RefuseRecord(uGUID, "camera volume block overruns its record");
        return false;
    }
    if (iCount < 0)
        iCount = 0;
    Orvan_OrientedVolume* pxVolumes = iCount ? new (std::nothrow) Orvan_OrientedVolume[iCount] : nullptr;
    if (iCount && !pxVolumes)
    {
        Orvan_Chunk_Entity::RefuseRecord(uGUID, "no memory for its volumes");
        return false;
    }
    const char* p = rpcBuffer + 8;
    for (i32 i = 0; i < iCount; ++i, p += Orvan_OrientedVolume::CHUNK_BYTES)
        pxVolumes[i].ReadFromBuffer(p);
    delete[] m_pxVolumes;
    m_pxVolumes = pxVolumes;
    m_iVolumeCount = iCount;
    if (uVersion == 2)
        m_iPriority = Orvan_BE_ReadI32(p);
    rpcBuffer += uBytes;
    return true;
}

bool Orvan_CameraMultiVolume::SkipChunk(const char*& rpcBuffer)
{
    u32 uVersion = 0;
    i32 iCount = 0;
    u64 uBytes = 0;
    if (!PeekBlock(rpcBuffer, uVersion, iCount, uBytes))
        return false;
    rpcBuffer += uBytes;
    return true;
}

bool Orvan_CameraMultiVolume::Contains(const Orvan_Vector_3& xPoint) const
{
    if (m_iVolumeCount == 0)
        return true;
    for (i32 i = 0; i < m_iVolumeCount; ++i)
        if (m_pxVolumes[i].Contains(xPoint))
            return true;
    return false;
}

Orvan_ClientEntity_CameraVolume::Orvan_ClientEntity_CameraVolume(unsigned int uGUID, const char*& rpcBuffer)
    : Orvan_ClientEntity_Activatable(uGUID, rpcBuffer)
{
    SetClassification(CLASS_ID);
    s_xList.Insert(this);
    if (m_bPartRead)
        m_bPartRead = m_xVolume.InitialiseFromChunkBuffer(rpcBuffer, uGUID);
}

Orvan_ClientEntity_CameraVolume::~Orvan_ClientEntity_CameraVolume() { s_xList.Remove(this); }

bool Orvan_ClientEntity_CameraVolume::HandleMessage(const Orvan_Message* pxMessage)
{
    if (!pxMessage)
        return false;
    if (IsDestroyed())
        return true;
    if (pxMessage->uType == 3)
    {
        if (!m_bActive)
        {
            OnActivation();
            m_bActive = true;
        }
        return true;
    }
    if (pxMessage->uType == 4)
    {
        if (m_bActive)
        {
            OnDeactivation();
            m_bActive = false;
        }
        return true;
    }
    return false;
}

bool Orvan_ClientEntity_CameraVolume::CheckVolume(const Orvan_Vector_3& xPoint, int& riBestPriority,
                                                  unsigned int uOwnerGUID) const
{
    if (!m_bActive || m_xVolume.m_iPriority <= riBestPriority)
        return false;
    if (m_uOwnerGUID != NO_GUID && m_uOwnerGUID != uOwnerGUID)
        return false;
    if (!m_xVolume.Contains(xPoint))
        return false;
    riBestPriority = m_xVolume.m_iPriority;
    return true;
}

Orvan_ClientEntity_CameraVolume* Orvan_ClientEntity_CameraVolume::FindVolume(const Orvan_Vector_3& xPoint,
                                                                             unsigned int uPreferredGUID,
                                                                             unsigned int uOwnerGUID)
{
    int iBest = -1;
    Orvan_ClientEntity_CameraVolume* pxResult = nullptr;
    if (uPreferredGUID != NO_GUID)
    {
        Orvan_ClientEntity_CameraVolume* pxPreferred = s_xList.FindLive(uPreferredGUID);
        if (pxPreferred && pxPreferred->CheckVolume(xPoint, iBest, uOwnerGUID))
            pxResult = pxPreferred;
    }
    s_xList.ForEach([&](Orvan_ClientEntity_CameraVolume* pxVolume) {
        if (pxVolume->GetGUID() != uPreferredGUID && pxVolume->CheckVolume(xPoint, iBest, uOwnerGUID))
            pxResult = pxVolume;
    });
    return pxResult;
}
