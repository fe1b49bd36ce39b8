/*
 * Holds the client's camera volumes and picks the best one for a point. Each volume adds itself to
 * a shared list when constructed and leaves it when destroyed, so the static search walks the live
 * set. The search passes one running best priority through CheckVolume, which tests the flag,
 * priority, owner and boxes in turn. Messages 3 and 4 decide whether a volume takes part at all.
 */
#include "engine/entity/Orvan_ClientEntity_CameraVolume.h"

#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/entity/Orvan_ServerEntity_AdvancedVolumeTrigger.h"
#include "engine/entity/Orvan_Message.h"
#include "engine/files/Orvan_RecordCodec.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_Hashed_List<Orvan_ClientEntity_CameraVolume> Orvan_ClientEntity_CameraVolume::s_xList(4);

void Orvan_CameraMultiVolume::DescribeBlock(Orvan_RecordCodec& rxRecord)
{
    const u32 uVersion = static_cast<u32>(rxRecord.Version(CHUNK_VERSION));
    if (uVersion != 1 && uVersion != 2)
        return;
    i32 iCount = GetVolumeCount();
    rxRecord.I32(iCount);
    Orvan_RecordArray<Orvan_OrientedVolume> axRead;
    // Reading fills a temporary array and writing uses the member itself, so a failed read leaves
    // the current boxes in place.
    rxRecord.Elements(rxRecord.IsReading() ? axRead : m_axVolumes, iCount < 0 ? 0 : static_cast<u32>(iCount),
                      Orvan_OrientedVolume::CHUNK_BYTES, Orvan_VolumeTriggerData::DescribeVolume);
    // Starts from the current value, so a version 1 block, which carries no priority, leaves it as
    // it was.
    i32 iPriority = m_iPriority;
    if (uVersion == 2)
        rxRecord.I32(iPriority);
    if (!rxRecord.IsReading() || !rxRecord.Ok())
        return;
    m_axVolumes.Swap(axRead);
    m_iPriority = iPriority;
}

bool Orvan_CameraMultiVolume::Contains(const Orvan_Vector_3& xPoint) const
{
    if (m_axVolumes.Empty())
        return true;
    for (const Orvan_OrientedVolume& rxVolume : m_axVolumes)
        if (rxVolume.Contains(xPoint))
            return true;
    return false;
}

Orvan_ClientEntity_CameraVolume::Orvan_ClientEntity_CameraVolume(unsigned int uGUID)
    : Orvan_ClientEntity_Activatable(uGUID)
{
    SetClassification(CLASS_ID);
    s_xList.Insert(this);
}

void Orvan_ClientEntity_CameraVolume::DescribeRecord(Orvan_RecordCodec& rxRecord)
{
    Orvan_ClientEntity_Activatable::DescribeRecord(rxRecord);
    m_xVolume.DescribeBlock(rxRecord);
}

Orvan_ClientEntity_CameraVolume::~Orvan_ClientEntity_CameraVolume() { s_xList.Remove(this); }

bool Orvan_ClientEntity_CameraVolume::HandleMessage(const Orvan_Message* pxMessage)
{
    if (!pxMessage)
        return false;
    // A destroyed volume swallows every message, so its hooks no longer run.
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
    // The comparison is strict: a volume of priority 50 does not displace a best of 50. The cheap
    // tests come before the boxes.
    if (!m_bActive || m_xVolume.m_iPriority <= riBestPriority)
        return false;
    // A volume without an owner serves every caller; an owned one answers only to its own GUID.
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
    // Priority 0 can still win against -1, while a volume with a negative priority is never
    // chosen.
    int iBest = -1;
    Orvan_ClientEntity_CameraVolume* pxResult = nullptr;
    if (uPreferredGUID != NO_GUID)
    {
        // Checked first so that it wins ties: with the preferred volume at 50, another at 50 loses
        // but one at 60 takes over.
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
