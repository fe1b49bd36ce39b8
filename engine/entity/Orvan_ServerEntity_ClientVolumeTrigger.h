#pragma once
// The server half of a volume trigger whose test runs on the client (any
// active game camera inside the volume). It relays activation and
// deactivation to its client half and keeps the save data.
#include "engine/entity/Orvan_ServerEntity_AdvancedVolumeTrigger.h"

class Orvan_ServerEntity_ClientVolumeTrigger : public Orvan_ServerEntity_AdvancedVolumeTrigger
{
public:
    static constexpr u16 CLASS_ID = 40;

    explicit Orvan_ServerEntity_ClientVolumeTrigger(unsigned int uGUID);

    void Update() override {}
    // The volume trigger's record, then one unread word (written 0), which
    // a record may lack.
    void DescribeRecord(Orvan_RecordCodec& rxRecord) override;
    static void DescribeUnreadWord(Orvan_RecordCodec& rxRecord);
    void OnActivation() override;
    void OnDeactivation() override;
    void OnTrigger() override {}
    void OnUnTrigger() override {}
    void OnDestruction() override {}
};
