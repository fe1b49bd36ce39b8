#pragma once
// Music tracks. Only the entry points the message network uses exist so far:
// a primary slot that records the track asked for.
#include "engine/core/Orvan_Types.h"

typedef u32 Orvan_Music_TrackID;

class Orvan_Music_System
{
public:
    // The primary slot's track, 0 when none plays.
    static Orvan_Music_TrackID GetCurrentTrack();
    static void Stop(float fFadeTime);
    static void Play(Orvan_Music_TrackID uTrack, float fVolume, bool bFlag, float fFadeTime);

private:
    static Orvan_Music_TrackID s_uCurrentTrack;
};
