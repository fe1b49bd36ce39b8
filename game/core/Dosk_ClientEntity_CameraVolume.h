#pragma once
// The client half of the game's camera volume. Not built yet: its factory records the call and
// skips the entity's part of the level data.
#include "engine/entity/Orvan_Entity_Client.h"

class Orvan_RecordCodec;

class Dosk_ClientEntity_CameraVolume : public Orvan_Entity_Client
{
public:
    static constexpr u16 CLASS_ID = 51;

    explicit Dosk_ClientEntity_CameraVolume(unsigned int uGUID);

    // Records that the class was asked for and skips its record.
    void DescribeRecord(Orvan_RecordCodec& rxRecord) override;
};
