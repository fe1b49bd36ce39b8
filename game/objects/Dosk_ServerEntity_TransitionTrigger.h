#pragma once
// A trigger that, on a trigger message, moves the game to another level:
// saving the characters' state within an episode, clearing it across
// episodes. A Vela-moment level name opens that game's offer instead.
#include "engine/core/Orvan_String.h"
#include "engine/entity/Orvan_ServerEntity_Trigger.h"

class Orvan_RecordCodec;

class Dosk_ServerEntity_TransitionTrigger : public Orvan_ServerEntity_Trigger
{
public:
    static constexpr u16 CLASS_ID = 0x8024;
    static constexpr i32 CHUNK_VERSION = 1;
    // Longest name read; longer ones are cut.
    static constexpr u32 MAX_NAME_BYTES = 512;

    explicit Dosk_ServerEntity_TransitionTrigger(unsigned int uGUID);
    // Null when the record was refused.
    static Dosk_ServerEntity_TransitionTrigger* CreateFromChunkBuffer(unsigned int uGUID, Orvan_RecordCodec& rxRecord);

    // Version, the activatable and trigger parts, the level name as the
    // chunk stream writes strings. Once read, the trigger acts on messages only.
    void DescribeRecord(Orvan_RecordCodec& rxRecord) override;
    // A string as the chunk stream holds it: the text, its NUL and padding
    // to a whole word, or the null word. Reading keeps at most
    // MAX_NAME_BYTES - 1 characters and goes on to the terminating word.
    static void DescribeLevelName(Orvan_RecordCodec& rxRecord, Orvan_String& rxName);
    bool IsFilledFromChunkBuffer() const override { return false; }
    // Takes only trigger messages, active or not.
    bool HandleMessage(const Orvan_Message* pxMessage) override;
    bool IsTriggered() override { return false; }

    const char* GetTargetLevelName() const { return m_xName.GetText() ? m_xName.GetText() : ""; }
    void SetTargetLevelName(const char* pszName) { m_xName.Set(pszName); }

private:
    Orvan_String m_xName;
};
