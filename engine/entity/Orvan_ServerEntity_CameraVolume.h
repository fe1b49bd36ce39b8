#pragma once
// The server half of a camera volume: the activation state and the save
// data. It relays activation to its client half, which holds the volume.
#include "engine/entity/Orvan_ServerEntity_Activatable.h"

class Orvan_ServerEntity_CameraVolume : public Orvan_ServerEntity_Activatable
{
public:
    static constexpr u16 CLASS_ID = 51;

    // Active; never updates. The creator then reads the chunk buffer.
    explicit Orvan_ServerEntity_CameraVolume(unsigned int uGUID);

    bool HandleMessage(const Orvan_Message* pxMessage) override;
    void Update() override {}
    // The activatable part, then the volume block: written from the live
    // client half of the same GUID (an empty block without one), and read
    // and dropped, as the client half reads it.
    void DescribeRecord(Orvan_RecordCodec& rxRecord) override;
    void OnActivation() override;
    void OnDeactivation() override;
};
