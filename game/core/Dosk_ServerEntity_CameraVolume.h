#pragma once
// The server half of the game's camera volume: the engine's half, with the
// camera data of its client half written after it and passed over when read.
#include "engine/entity/Orvan_ServerEntity_CameraVolume.h"

class Dosk_ServerEntity_CameraVolume : public Orvan_ServerEntity_CameraVolume
{
public:
    explicit Dosk_ServerEntity_CameraVolume(unsigned int uGUID) : Orvan_ServerEntity_CameraVolume(uGUID) {}

    static Dosk_ServerEntity_CameraVolume* CreateFromChunkBuffer(unsigned int uGUID, Orvan_RecordCodec& rxRecord);
    // Without a client half the data is the empty block.
    void DescribeRecord(Orvan_RecordCodec& rxRecord) override;
};
