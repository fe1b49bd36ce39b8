/*
 * Reads and writes the server half's record: the engine's part first, then one block of camera
 * data. DescribeRecord serves both directions, and each of its paths has to account for that
 * block, or whatever follows in the record would be read from the wrong place.
 */
#include "game/core/Dosk_ServerEntity_CameraVolume.h"

#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/entity/Orvan_EntityRecord.h"
#include "game/core/Dosk_ClientEntity_CameraVolume.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Dosk_ServerEntity_CameraVolume* Dosk_ServerEntity_CameraVolume::CreateFromChunkBuffer(unsigned int uGUID,
                                                                                      Orvan_RecordCodec& rxRecord)
{
    return Orvan_EntityRecord::Create<Dosk_ServerEntity_CameraVolume>(uGUID, rxRecord);
}

void Dosk_ServerEntity_CameraVolume::DescribeRecord(Orvan_RecordCodec& rxRecord)
{
    Orvan_ServerEntity_CameraVolume::DescribeRecord(rxRecord);
    if (rxRecord.IsReading())
    {
        // The values are thrown away, but reading them moves the codec past the block.
        Dosk_CameraVolumeData xSkipped;
        xSkipped.DescribeBlock(rxRecord);
        return;
    }
    if (const Dosk_ClientEntity_CameraVolume* pxClient = Dosk_ClientEntity_CameraVolume::FindEntity(m_uGUID))
    {
        // A copy is described, so the client half's own data stays untouched.
        Dosk_CameraVolumeData xData = pxClient->GetProperty();
        xData.DescribeBlock(rxRecord);
    }
    else
    {
        Dosk_CameraVolumeData::DescribeEmptyBlock(rxRecord);
    }
}
