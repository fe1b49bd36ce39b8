#pragma once
// The controller of an environment texture animation. Not built yet: its factory records the call and
// skips the entity's part of the level data.
#include "engine/entity/Orvan_Entity_Server.h"

class Orvan_RecordCodec;

class Orvan_ServerEntity_EnvTextureAnimControl : public Orvan_Entity_Server
{
public:
    static constexpr u16 CLASS_ID = 43;

    explicit Orvan_ServerEntity_EnvTextureAnimControl(unsigned int uGUID);

    // Records that the class was asked for and skips its record.
    void DescribeRecord(Orvan_RecordCodec& rxRecord) override;
};
