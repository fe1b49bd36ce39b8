#pragma once
// A player's profile. Only its defaults entry point so far.
#include "engine/core/Orvan_Types.h"

class Dosk_PlayerProfile
{
public:
    // Seconds the level took when it was first won; 0 until then.
    f32 GetLevelActualTime() const { return m_fLevelActualTime; }
    void SetLevelActualTime(f32 fSeconds) { m_fLevelActualTime = fSeconds; }
    // Until the profile's tables exist these keep nothing.
    void SetClicheCollected(unsigned int, bool) {}
    void CompleteLevel(unsigned int) {}
    void CompleteTutorial(unsigned int) {}

    f32 m_fLevelActualTime = 0.0f;
    // Progress the level's state triggers test: bits of completed levels and
    // tutorials, the last level completed, 40 bits of collected clichés.
    static constexpr u32 CLICHE_BYTES = 5;
    u32 GetLevelCompleteBits() const { return m_uLevelCompleteBits; }
    u32 GetLastCompletedLevel() const { return m_uLastCompletedLevel; }
    u32 GetTutorialCompleteBits() const { return m_uTutorialCompleteBits; }
    u8 GetClichesCollectedByte(u32 uByte) const { return uByte < CLICHE_BYTES ? m_aucClichesCollected[uByte] : 0; }
    u32 m_uLevelCompleteBits = 0;
    u32 m_uLastCompletedLevel = 0;
    u32 m_uTutorialCompleteBits = 0;
    u8 m_aucClichesCollected[CLICHE_BYTES] = {};
    // The defaults for profile uIndex; the flag is not used.
    void SetToDefault(unsigned int uIndex, bool bUnused);
};

class Orvan_Chunk_Stream;

// The save chunk of the player profiles. Its reader is not built yet: it refuses, and the
// chunk is skipped.
class Dosk_Chunk_PlayerProfile
{
public:
    bool ReadFromChunkStream(Orvan_Chunk_Stream&) const { return false; }
};
