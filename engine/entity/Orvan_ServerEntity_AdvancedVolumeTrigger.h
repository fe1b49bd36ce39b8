#pragma once
// A trigger shaped as a list of oriented boxes: it fires when its occupancy
// test turns true and untriggers when it turns false again. The engine's
// test finds the volume empty; the game's volume trigger overrides it.
#include "engine/entity/Orvan_ServerEntity_Trigger.h"
#include "engine/core/Orvan_RecordArray.h"
#include "engine/physics/Orvan_OrientedVolume.h"

// The volume-trigger fields both halves hold, and their chunk block.
struct Orvan_VolumeTriggerData
{
    static constexpr u32 CHUNK_VERSION = 4;
    static constexpr u32 SETTING_TRIGGERED = 0x80000000u;
    static constexpr u32 SETTING_DEACTIVATE_ON_UNTRIGGER = 0x40000000u;
    static constexpr u32 SETTING_TRIGGER_WHEN_EMPTY = 0x20000000u;

    // The block: version, occupant mask, settings, target, volume count and
    // the volumes (box, then rotation). Versions 0, 1 and from 5 hold one
    // box without a rotation, then mask, settings and (version 1) target.
    // A block cut short or with a negative count changes nothing. Only the
    // server half drops bit 30 of a version-2 block.
    void DescribeBlock(Orvan_RecordCodec& rxRecord, bool bServerHalf);
    static void DescribeVolume(Orvan_RecordCodec& rxRecord, Orvan_OrientedVolume& rxVolume);
    bool Contains(const Orvan_Vector_3& xPoint) const;
    i32 GetVolumeCount() const { return static_cast<i32>(m_axVolumes.Size()); }

    // The edge logic: true on a change of the test's result.
    bool IsTriggered(bool bOccupied);
    bool IsUnTriggered(bool bOccupied);

    u32 m_uOccupantMask = 0;
    u32 m_uTargetGUID = 999;
    Orvan_RecordArray<Orvan_OrientedVolume> m_axVolumes;
    u32 m_uSettings = 0;
};

class Orvan_ServerEntity_AdvancedVolumeTrigger : public Orvan_ServerEntity_Trigger
{
public:
    static constexpr u16 CLASS_ID = 20;

    explicit Orvan_ServerEntity_AdvancedVolumeTrigger(unsigned int uGUID);

    // The trigger's record, then the volume block.
    void DescribeRecord(Orvan_RecordCodec& rxRecord) override;
    void OnUnTrigger() override;
    bool IsTriggered() override { return m_xVolume.IsTriggered(IsVolumeOccupied()); }
    bool IsUnTriggered() override { return m_xVolume.IsUnTriggered(IsVolumeOccupied()); }
    void Reset() override {}

    virtual bool Contains(const Orvan_Vector_3& xPoint) const { return m_xVolume.Contains(xPoint); }
    virtual bool IsVolumeOccupied() { return false; }

    const Orvan_VolumeTriggerData& GetVolume() const { return m_xVolume; }

protected:
    Orvan_VolumeTriggerData m_xVolume;
};
