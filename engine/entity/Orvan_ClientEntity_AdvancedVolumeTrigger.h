#pragma once
// The client half of a volume trigger: the same volume and edge logic on the
// client side. The base of the client volume trigger.
#include "engine/entity/Orvan_ClientEntity_Trigger.h"
#include "engine/entity/Orvan_ServerEntity_AdvancedVolumeTrigger.h"

class Orvan_ClientEntity_AdvancedVolumeTrigger : public Orvan_ClientEntity_Trigger
{
public:
    explicit Orvan_ClientEntity_AdvancedVolumeTrigger(unsigned int uGUID);

    // The client trigger part, then the volume block (old layouts as the
    // server half reads them, so that no count is taken from a box).
    void DescribeRecord(Orvan_RecordCodec& rxRecord) override;

    void OnUnTrigger() override;
    bool IsTriggered() override { return m_xVolume.IsTriggered(IsVolumeOccupied()); }
    bool IsUnTriggered() override { return m_xVolume.IsUnTriggered(IsVolumeOccupied()); }
    virtual bool IsVolumeOccupied() { return false; }

    bool Contains(const Orvan_Vector_3& xPoint) const { return m_xVolume.Contains(xPoint); }
    const Orvan_VolumeTriggerData& GetVolume() const { return m_xVolume; }

protected:
    Orvan_VolumeTriggerData m_xVolume;
};
