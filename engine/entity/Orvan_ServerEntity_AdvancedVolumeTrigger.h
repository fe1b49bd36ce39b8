#pragma once
// A trigger shaped as a list of oriented boxes: it fires when its occupancy
// test turns true and untriggers when it turns false again. The engine's
// test finds the volume empty; the game's volume trigger overrides it.
#include "engine/entity/Orvan_ServerEntity_Trigger.h"
#include "engine/physics/Orvan_OrientedVolume.h"

// The volume-trigger fields both halves hold, and their chunk block.
struct Orvan_VolumeTriggerData
{
    static constexpr u32 CHUNK_VERSION = 4;
    static constexpr u32 SETTING_TRIGGERED = 0x80000000u;
    static constexpr u32 SETTING_DEACTIVATE_ON_UNTRIGGER = 0x40000000u;
    static constexpr u32 SETTING_TRIGGER_WHEN_EMPTY = 0x20000000u;

    Orvan_VolumeTriggerData() = default;
    ~Orvan_VolumeTriggerData() { delete[] m_pxVolumes; }
    Orvan_VolumeTriggerData(const Orvan_VolumeTriggerData&) = delete;
    Orvan_VolumeTriggerData& operator=(const Orvan_VolumeTriggerData&) = delete;

    // The block of any version; false (record refused, nothing changed) when
    // it overruns the buffer or holds a negative count. Only the server half
    // drops bit 30 of a version-2 block.
    bool ReadBlock(const char*& rpcBuffer, u32 uGUID, bool bServerHalf);
    u32 GetBlockSize() const { return 20 + Orvan_OrientedVolume::CHUNK_BYTES * static_cast<u32>(m_iVolumeCount); }
    void FillInBlock(char*& rpcBuffer) const;
    void WriteToChunkStream(Orvan_Chunk_Stream& rxStream) const;
    void ReadFromChunkStream(Orvan_Chunk_Stream& rxStream);
    bool Contains(const Orvan_Vector_3& xPoint) const;

    // The edge logic: true on a change of the test's result.
    bool IsTriggered(bool bOccupied);
    bool IsUnTriggered(bool bOccupied);

    u32 m_uOccupantMask = 0;
    u32 m_uTargetGUID = 999;
    i32 m_iVolumeCount = 0;
    Orvan_OrientedVolume* m_pxVolumes = nullptr;
    u32 m_uSettings = 0;
};

class Orvan_ServerEntity_AdvancedVolumeTrigger : public Orvan_ServerEntity_Trigger
{
public:
    static constexpr u16 CLASS_ID = 20;

    Orvan_ServerEntity_AdvancedVolumeTrigger(unsigned int uGUID, const char*& rpcBuffer);

    unsigned int GetChunkBufferSize() override;
    void FillInChunkBuffer(char*& rpcBuffer) override;
    void ReadFromChunkStream(Orvan_Chunk_Stream& rxStream) override;
    void WriteToChunkStream(Orvan_Chunk_Stream& rxStream) const override;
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
