#pragma once
// The game's animated lights: a game destructible light that is also the
// engine's advanced light. The engine light answers its messages first
// (switching, the creation request) and follows its parent before the
// physics object updates; when its health runs out it goes at once, with
// its client halves.
#include "engine/effects/Orvan_ServerEntity_AdvancedLight.h"
#include "game/objects/Dosk_ServerEntity_DestructibleLight.h"

class Dosk_ServerEntity_AdvancedLight : public Dosk_ServerEntity_DestructibleLight,
                                        public virtual Orvan_ServerEntity_AdvancedLight
{
public:
    static constexpr u32 CHUNK_VERSION = 0;

    // The engine part holds a destructible light's part; the game light's
    // whole record follows with a second one, which stands.
    struct Record
    {
        u32 uVersion = CHUNK_VERSION;
        Orvan_ServerEntity_AdvancedLight::Part xAdvanced;
        Orvan_ServerEntity_DestructibleLight::Settings xFirstLight;
        Dosk_ServerEntity_DestructibleLight::Record xLight;
    };

    explicit Dosk_ServerEntity_AdvancedLight(unsigned int uGUID);
    ~Dosk_ServerEntity_AdvancedLight() override;
    // Null when the record was refused.
    static Dosk_ServerEntity_AdvancedLight* CreateFromChunkBuffer(unsigned int uGUID, Orvan_RecordCodec& rxRecord);

    static void DescribeGameAdvancedLight(Orvan_RecordCodec& rxRecord, Record& rxLight);
    // A version word (written 0, not read), the engine advanced light's
    // record, then the game destructible light's record.
    void DescribeRecord(Orvan_RecordCodec& rxRecord) override;
    unsigned int GetChunkBufferSize() override { return 0; }

    bool HandleMessage(const Orvan_Message* pxMessage) override;
    void Update() override;
    void MakeClientUpdateMessage() override;
    // Removed at once with its client halves.
    void MakeDead() override;
    void MakeDeadByMessage(const Dosk_Msg_Damage* pxDamage) override;
};
