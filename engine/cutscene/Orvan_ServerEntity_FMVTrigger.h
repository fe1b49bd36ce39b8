#pragma once
// A movie trigger: a level trigger that fires only when fired from outside
// and, with its play flag, plays the named movie when it does.
#include "engine/core/Orvan_String.h"
#include "engine/entity/Orvan_ServerEntity_Trigger.h"

class Orvan_RecordCodec;

class Orvan_ServerEntity_FMVTrigger : public Orvan_ServerEntity_Trigger
{
public:
    static constexpr u16 CLASS_ID = 28;
    static constexpr u32 FLAG_PLAY = 0x01000000;

    explicit Orvan_ServerEntity_FMVTrigger(unsigned int uGUID);

    // The trigger's record, a word 0 (skipped when read), the flag word and
    // the movie's name. A missing name is written as the empty string.
    void DescribeRecord(Orvan_RecordCodec& rxRecord) override;
    void OnTrigger() override;
    bool IsTriggered() override { return false; }

    const Orvan_String& GetMovieName() const { return m_xMovieName; }
    u32 GetFlags() const { return m_uFlags; }

    // The game's movie front end: name, folder (null), localised, skippable.
    // Nothing plays while it is not installed.
    static void (*Project_PlayFMV)(const char* pszName, const char* pszFolder, bool bLocalised, bool bSkippable);

private:
    Orvan_String m_xMovieName;
    u32 m_uFlags = 0;
};
