#pragma once
// A meta-music trigger. Not built yet: its factory records the call and
// skips the entity's part of the level data.
#include "engine/entity/Orvan_Entity_Server.h"

class Orvan_RecordCodec;

class Orvan_ServerEntity_MetaMusicTrigger : public Orvan_Entity_Server
{
public:
    static constexpr u16 CLASS_ID = 31;

    explicit Orvan_ServerEntity_MetaMusicTrigger(unsigned int uGUID);

    // Records that the class was asked for and skips its record.
    void DescribeRecord(Orvan_RecordCodec& rxRecord) override;
};
