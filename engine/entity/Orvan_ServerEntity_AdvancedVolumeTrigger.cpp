/*
 * Turns an occupancy test into single trigger and untrigger events, and reads and writes the
 * volumes and settings behind them. The triggered state is a bit of the settings word, so it
 * travels with the record. IsTriggered and IsUnTriggered flip that bit when they return true, so a
 * caller must act on the answer: asking again gives false.
 */
#include "engine/entity/Orvan_ServerEntity_AdvancedVolumeTrigger.h"

#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/files/Orvan_RecordCodec.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

void Orvan_VolumeTriggerData::DescribeVolume(Orvan_RecordCodec& rxRecord, Orvan_OrientedVolume& rxVolume)
{
    rxRecord.Box(rxVolume.m_xBox).Quat(rxVolume.m_xRotation);
}

void Orvan_VolumeTriggerData::DescribeBlock(Orvan_RecordCodec& rxRecord, bool bServerHalf)
{
    const u32 uVersion = static_cast<u32>(rxRecord.Version(CHUNK_VERSION));
    // The block is read into locals and copied to the fields only once all of it has been read
    // without failure.
    u32 uMask = m_uOccupantMask;
    u32 uSettings = m_uSettings;
    u32 uTarget = m_uTargetGUID;
    Orvan_RecordArray<Orvan_OrientedVolume> axRead;
    if (uVersion >= 2 && uVersion <= 4)
    {
        i32 iCount = GetVolumeCount();
        rxRecord.U32(uMask).U32(uSettings).U32(uTarget).I32(iCount);
        if (iCount < 0)
            rxRecord.Fail("negative volume count");
        rxRecord.Elements(rxRecord.IsReading() ? axRead : m_axVolumes, static_cast<u32>(iCount),
                          Orvan_OrientedVolume::CHUNK_BYTES, DescribeVolume);
    }
    else if (rxRecord.IsReading())
    {
        // One box, turned by no rotation.
        if (!axRead.Allocate(1))
            rxRecord.Fail("no memory for its volumes");
        Orvan_OrientedVolume xVolume;
        rxRecord.Box(xVolume.m_xBox).U32(uMask).U32(uSettings);
        if (uVersion == 1)
            rxRecord.U32(uTarget);
        else
            uTarget = 999;
        // The element exists only if the allocation worked, and a failed one has already marked
        // the codec as failed.
        if (rxRecord.Ok())
            axRead[0] = xVolume;
    }
    if (!rxRecord.IsReading() || !rxRecord.Ok())
        return;
    if (uVersion == 2 && bServerHalf)
        uSettings &= ~SETTING_DEACTIVATE_ON_UNTRIGGER;
    // For example, settings of 0xE0000000 in a version-2 block become 0xA0000000 on the server
    // half above, then 0x80000000 here: still triggered, with both options off.
    if (uVersion <= 3)
        uSettings &= ~SETTING_TRIGGER_WHEN_EMPTY;
    m_uOccupantMask = uMask;
    m_uSettings = uSettings;
    m_uTargetGUID = uTarget;
    m_axVolumes.Swap(axRead);
}

bool Orvan_VolumeTriggerData::Contains(const Orvan_Vector_3& xPoint) const
{
    for (const Orvan_OrientedVolume& rxVolume : m_axVolumes)
        if (rxVolume.Contains(xPoint))
            return true;
    return false;
}

bool Orvan_VolumeTriggerData::IsTriggered(bool bOccupied)
{
    if (m_uSettings & SETTING_TRIGGERED)
        return false;
    // Without the empty setting an occupied volume passes this test; with it, an unoccupied one
    // does.
    if (bOccupied == ((m_uSettings & SETTING_TRIGGER_WHEN_EMPTY) != 0))
        return false;
    m_uSettings |= SETTING_TRIGGERED;
    return true;
}

bool Orvan_VolumeTriggerData::IsUnTriggered(bool bOccupied)
{
    if (!(m_uSettings & SETTING_TRIGGERED))
        return false;
    // The mirror of the test in IsTriggered: with the empty setting, the volume untriggers when it
    // becomes occupied.
    if (bOccupied != ((m_uSettings & SETTING_TRIGGER_WHEN_EMPTY) != 0))
        return false;
    m_uSettings &= ~SETTING_TRIGGERED;
    return true;
}

Orvan_ServerEntity_AdvancedVolumeTrigger::Orvan_ServerEntity_AdvancedVolumeTrigger(unsigned int uGUID)
    : Orvan_ServerEntity_Trigger(uGUID)
{
    SetClassification(CLASS_ID);
}

void Orvan_ServerEntity_AdvancedVolumeTrigger::DescribeRecord(Orvan_RecordCodec& rxRecord)
{
    Orvan_ServerEntity_Trigger::DescribeRecord(rxRecord);
    m_xVolume.DescribeBlock(rxRecord, true);
}

void Orvan_ServerEntity_AdvancedVolumeTrigger::OnUnTrigger()
{
    Orvan_ServerEntity_Trigger::OnUnTrigger();
    // The base handler has run before this deactivation; the trigger then stays off until
    // something activates it again.
    if (m_xVolume.m_uSettings & Orvan_VolumeTriggerData::SETTING_DEACTIVATE_ON_UNTRIGGER)
        OnDeactivation();
}
