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
