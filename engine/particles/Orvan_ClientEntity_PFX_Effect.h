#pragma once
// The client half of a placed particle effect. Not built yet: its factory records the call and
// skips the entity's part of the level data.
#include "engine/entity/Orvan_Entity_Client.h"

class Orvan_RecordCodec;

class Orvan_ClientEntity_PFX_Effect : public Orvan_Entity_Client
{
public:
    static constexpr u16 CLASS_ID = 33;

    // Takes the pending client GUID (Orvan_Entity_System::NextClientGuid).
    Orvan_ClientEntity_PFX_Effect();

    // Records that the class was asked for and skips its record.
    void DescribeRecord(Orvan_RecordCodec& rxRecord) override;
};
