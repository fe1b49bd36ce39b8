#pragma once
// The level's control of an environment texture animation: message 26 sets
// the sequence and the speed of the animation's own controller, which every
// client then receives as a texture-animation state message.
#include "engine/entity/Orvan_Entity_Server.h"

class Orvan_RecordCodec;

class Orvan_ServerEntity_EnvTextureAnimControl : public Orvan_Entity_Server
{
public:
    static constexpr u16 CLASS_ID = 43;
    static constexpr i32 CHUNK_VERSION = 1;
    static constexpr u16 MESSAGE_SET = 26;
    static constexpr u32 SET_SEQUENCE = 0x80000000u;
    static constexpr u32 SET_SPEED = 0x40000000u;

    explicit Orvan_ServerEntity_EnvTextureAnimControl(unsigned int uGUID);

    bool HandleMessage(const Orvan_Message* pxMessage) override;
    bool CanBeSavedToChunk() const override { return true; }
    // Version, the server part, the animation hash, the sequence and the speed.
    void DescribeRecord(Orvan_RecordCodec& rxRecord) override;
    // The state to every client; nothing without an animation.
    void MakeClientUpdateMessage() override;

    u32 m_uAnimationHash = 0;
    u32 m_uSequence = 0;
    f32 m_fSpeed = 1.0f;
};
