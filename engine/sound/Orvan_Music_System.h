#pragma once
// The music player: streamed tracks on two slots. The primary slot holds the
// current track; the secondary holds the one fading out after a newer one
// replaced it, so a new track fades in on one stream while the old one fades
// out on the other. Played by track id (music triggers, message 114) or by
// file name (the interactive music).
#include "engine/core/Orvan_Types.h"

typedef u32 Orvan_Music_TrackID;

class Orvan_Music_System
{
public:
    enum : u32
    {
        STATE_EMPTY = 0,
        STATE_PLAYING = 1,
        STATE_FADING_IN = 2,
        STATE_FADING_OUT_TO_STOP = 3,
        STATE_FADING_OUT_TO_PAUSE = 4,
        STATE_PAUSED = 5,
    };
    static constexpr float PAUSE_FADE_TIME = 0.5f;
    static constexpr unsigned PATH_SIZE = 256;

    struct ActiveTrack
    {
        u32 uState = STATE_EMPTY;
        Orvan_Music_TrackID uTrackID = 0;
        int iStream = -1;
        bool bLooping = false;
        f32 fFadeRemaining = 0.0f;
        f32 fFadeDuration = 0.0f;
        u32 uNameHash = 0;
        f32 fLevel = 1.0f;

        void Update(bool bMixerChanged);
        void Pause(bool bImmediate);
        void Resume(bool bImmediate);
        // Stream stopped and released; the fade times and level stay.
        void Empty();
        // gain x the music channel's volume x the level, to the stream.
        void ApplyVolume(float fGain) const;
        void StartFadeOut(float fFadeTime);
    };

    static void Initialise();
    static void Shutdown();
    static void Update();
    static void Pause(bool bImmediate);
    static void Unpause(bool bImmediate);
    // Id 0 only stops the current music.
    static void Play(Orvan_Music_TrackID uTrack, float fLevel, bool bLoop, float fFadeTime);
    // The file as it is named; null only stops the current music.
    static void Play(const char* pszName, float fLevel, bool bLoop, float fFadeTime);
    static void Stop(float fFadeTime);
    // Empties the secondary slot when it has a stream.
    static bool StopSecondary();
    // The primary slot's track, 0 when none plays.
    static Orvan_Music_TrackID GetCurrentTrack();
    static void GetCurrentTrackData(Orvan_Music_TrackID& ruTrack, bool& rbLooping);
    static u32 GetCurrentTrackHash();
    static float GetCurrentTrackPosition();
    static float GetCurrentTrackLength();
    static bool IsCurrentTrackFading();
    static bool IsCurrentTrackLooping();
    static int GetNumberOfSoundHandlesUsed();
    // The level byte of a music request: 128 x level rounded half away from
    // zero, held to 0..255.
    static u8 LevelToByte(float fLevel);

    static ActiveTrack* s_axActiveTracks;
    static u32 s_uPrimaryTrack;
    static f32 s_fCurrentTrackVolumeBias;
    static f32 s_fMixerVolume;
    // File names by track id, supplied by the game; this game has only id 0.
    static const char* const* s_aszFilenames;
    static u32 s_uNumFilenames;
    static const char* const s_szPath;
    // "Music.ShowTracks": each file is logged as it starts.
    static bool s_bShowTracks;

private:
    static void PlayFile(const char* pszFile, Orvan_Music_TrackID uTrack, float fLevel, bool bLoop, float fFadeTime);
    static void StopPrimaryAndSwap(float fFadeTime, bool bNeedStream);
};
