/*
 * Adds the game's camera data to the engine's volume, and lets a volume with a target of its own
 * count only while that target is live.
 */
#include "game/core/Dosk_ClientEntity_CameraVolume.h"

#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/entity/Orvan_Entity_Client.h"
#include "engine/files/Orvan_RecordCodec.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

void Dosk_ClientEntity_CameraVolume::DescribeRecord(Orvan_RecordCodec& rxRecord)
{
    // The engine's fields come first in the record, for reading and writing alike.
    Orvan_ClientEntity_CameraVolume::DescribeRecord(rxRecord);
    m_xData.DescribeBlock(rxRecord);
}

bool Dosk_ClientEntity_CameraVolume::CheckVolume(const Orvan_Vector_3& xPoint, int& riBestPriority,
                                                 unsigned int uOwnerGUID) const
{
    // The engine's check may change the caller's best priority. It is put back when the target is
    // missing, or a refused volume would still shut out others.
    const int iBestBefore = riBestPriority;
    if (!Orvan_ClientEntity_CameraVolume::CheckVolume(xPoint, riBestPriority, uOwnerGUID))
        return false;
    const Dosk_CameraVolumeData::Shared& rxShared = m_xData.GetProperties_Shared();
    if (!(rxShared.uFlags & Dosk_CameraVolumeData::FLAG_OWN_TARGET))
        return true;
    if (rxShared.uTargetGuid != Dosk_CameraVolumeData::NO_GUID &&
        Orvan_Entity_Client::s_xList.FindLive(rxShared.uTargetGuid))
        return true;
    riBestPriority = iBestBefore;
    return false;
}

Dosk_ClientEntity_CameraVolume* Dosk_ClientEntity_CameraVolume::FindEntity(unsigned int uGUID)
{
    if (uGUID == Dosk_CameraVolumeData::NO_GUID)
        return nullptr;
    // The cast also gives null for an engine volume that is not of this class.
    return dynamic_cast<Dosk_ClientEntity_CameraVolume*>(Orvan_ClientEntity_CameraVolume::s_xList.FindLive(uGUID));
}
