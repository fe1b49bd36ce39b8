#pragma once
// The client half of a client volume trigger: occupied while any active game
// camera is inside the volume; it sends its blocks itself.
#include "engine/entity/Orvan_ClientEntity_AdvancedVolumeTrigger.h"

class Orvan_ClientEntity_ClientVolumeTrigger : public Orvan_ClientEntity_AdvancedVolumeTrigger
{
public:
    static constexpr u16 CLASS_ID = 40;

    explicit Orvan_ClientEntity_ClientVolumeTrigger(unsigned int uGUID);

    // The volume trigger's record, then one unread word, which a record may lack.
    void DescribeRecord(Orvan_RecordCodec& rxRecord) override;

    // A triggered half that has been deactivated untriggers at once.
    void Update() override;
    bool SendMessagesOnClient() const override { return true; }
    bool IsVolumeOccupied() override;
};
