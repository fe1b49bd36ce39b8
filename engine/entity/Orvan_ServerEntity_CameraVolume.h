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
    // The activatable part, then the block of the live client half of the
    // same GUID, or an empty block without one.
    unsigned int GetChunkBufferSize() override;
    void FillInChunkBuffer(char*& rpcBuffer) override;
    // The activatable part; the volume block, which the client half reads, is skipped.
    void InitialiseFromChunkBuffer(const char*& rpcBuffer) override;
    void OnActivation() override;
    void OnDeactivation() override;
};
