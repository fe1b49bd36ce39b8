#pragma once
// The streaming slots: music and ambience streams played from disc files
// through the movie kit's stream player.
#include "engine/core/Orvan_Types.h"

class Orvan_Vela_Reel;

class Orvan_Vela_StreamSound
{
public:
    // Two for the music (both sides of its crossfade) and two for the
    // ambience (both sides of its own): with two, the ambience fell silent
    // while the music crossfaded.
    static constexpr int MAX_STREAMS = 4;
    static constexpr u32 PATH_SIZE = 256;

    static void Initialise();
    static void Shutdown();
    // The disc check, then each slot in turn.
    static void Update();
    static void UpdateVolume();
    // Opens the stream file of the name: its extension (after the last '.'
    // of its last path part) becomes the stream's, '\' becomes '/'.
    static bool Create(int iSlot, const char* pszName, int iSoundGroup);
    static void Play(int iSlot, bool bLooping);
    static void Stop(int iSlot);
    static void Release(int iSlot);
    static void Pause(int iSlot);
    static void Resume(int iSlot);
    static void SetVolume(int iSlot, float fVolume);
    static float GetLength(int iSlot);
    static float GetPosition(int iSlot);
    static bool IsFinished(int iSlot);

    // The disc path a name opens; false when it does not fit.
    static bool MakePath(const char* pszName, char* pszPath, u32 uSize);

    static Orvan_Vela_Reel* s_axStreamingSounds;
};
