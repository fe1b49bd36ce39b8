#pragma once
// A dialogue trigger: when triggered it asks every client to play a named
// dialogue event with its cast (which entity speaks which character), and it
// fires its own event 12 when that dialogue has finished by itself.
#include "engine/core/Orvan_RecordArray.h"
#include "engine/cutscene/Orvan_Dialogue_Playback.h"
#include "engine/entity/Orvan_ServerEntity_Activatable.h"

class Orvan_RecordCodec;

class Orvan_ServerEntity_DialogueTrigger : public Orvan_ServerEntity_Activatable
{
public:
    static constexpr u16 CLASS_ID = 62;
    static constexpr u16 MSG_DIALOGUE_FINISHED = 125;
    static constexpr u16 MSG_PLAY_DIALOGUE = 129;

    explicit Orvan_ServerEntity_DialogueTrigger(unsigned int uGUID);

    bool HandleMessage(const Orvan_Message* pxMessage) override;
    // The activatable part, version, event hash, the cast (count and pairs),
    // from version 1 the block index and 2 bytes of padding; written as
    // version 1.
    void DescribeRecord(Orvan_RecordCodec& rxRecord) override;
    void OnTrigger() override;

    u32 GetEventHash() const { return m_uEventHash; }
    u16 GetBlockIndex() const { return m_uBlock; }
    const Orvan_RecordArray<Orvan_Dialogue_CharacterMapping>& GetCast() const { return m_axCast; }

private:
    u32 m_uEventHash = 0;
    Orvan_RecordArray<Orvan_Dialogue_CharacterMapping> m_axCast;
    u16 m_uBlock = 0xFFFF;
};
