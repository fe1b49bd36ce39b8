#pragma once
// The game's lamps: a game physics object (knocked about, damaged and
// destroyed by the game's rules) that is also the engine's destructible
// light, whose 124-byte light update it sends. It never collides.
#include "engine/effects/Orvan_ServerEntity_DestructibleLight.h"
#include "game/objects/Dosk_ServerEntity_PhysicsObject.h"

class Dosk_ServerEntity_DestructibleLight : public Dosk_ServerEntity_PhysicsObject,
                                            public virtual Orvan_ServerEntity_DestructibleLight
{
public:
    static constexpr u32 CHUNK_VERSION = 0;

    struct Record
    {
        u32 uVersion = CHUNK_VERSION;
        Orvan_ServerEntity_DestructibleLight::Settings xLight;
        i32 iLightVersion = Orvan_ServerEntity_DestructibleLight::CHUNK_VERSION;
        Dosk_ServerEntity_PhysicsObject::Record xPhysicsObject;
    };

    explicit Dosk_ServerEntity_DestructibleLight(unsigned int uGUID);
    ~Dosk_ServerEntity_DestructibleLight() override;
    // Null when the record was refused.
    static Dosk_ServerEntity_DestructibleLight* CreateFromChunkBuffer(unsigned int uGUID, Orvan_RecordCodec& rxRecord);

    // A version word (written 0, not read), the engine light's part, the
    // game physics object's record.
    static void DescribeGameLight(Orvan_RecordCodec& rxRecord, Record& rxLight);
    void DescribeRecord(Orvan_RecordCodec& rxRecord) override;
    unsigned int GetChunkBufferSize() override { return 0; }

    // The game physics object's messages and update; the engine light's
    // update to the clients.
    bool HandleMessage(const Orvan_Message* pxMessage) override;
    void Update() override;
    void MakeClientUpdateMessage() override;
};
