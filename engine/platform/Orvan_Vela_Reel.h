#pragma once
// The movie kit's stream player, one per streaming slot and per voice that
// plays a streamed sound: it opens a stream at a byte offset of a disc file,
// keeps the commands given while the stream opens, and plays, pauses,
// rewinds and scales it by its sound group's volume.
//
// The decoder of streams is the movie kit's (installed by Initialise), or one
// a test installs (s_pfnOpenStream); a stream stays opening, its length -1.0,
// until its open has finished. Under manual time the movie kit's streams
// finish their open at the first update after it was asked.
#include "engine/core/Orvan_Types.h"

#include <atomic>

// One stream as a decoder gives it to its player.
class Orvan_Vela_Reel_Stream
{
public:
    virtual ~Orvan_Vela_Reel_Stream() {}
    // Seconds; below 0.0 while the stream still opens.
    virtual float GetLength() = 0;
    // Seconds played since the start of the stream.
    virtual float GetPosition() = 0;
    virtual void SetPaused(bool bPaused) = 0;
    // Back to the first frame.
    virtual void Rewind() = 0;
    // Once per frame while open and not paused; true when a stream that does
    // not loop has played its last frame.
    virtual bool Decode(bool bLooping) = 0;
    virtual void SetVolume(float fVolume) = 0;
};

class Orvan_Vela_Reel
{
public:
    // A decoder's open of the stream at a byte offset of disc file iEntry;
    // null when it cannot be had.
    typedef Orvan_Vela_Reel_Stream* (*OpenStream)(int iEntry, u32 uOffset);
    static OpenStream s_pfnOpenStream;

    Orvan_Vela_Reel() = default;
    ~Orvan_Vela_Reel() { Release(); }
    Orvan_Vela_Reel(const Orvan_Vela_Reel&) = delete;
    Orvan_Vela_Reel& operator=(const Orvan_Vela_Reel&) = delete;

    // Once: installs the movie kit's streams (unless a decoder is installed
    // already) and starts their open thread.
    static void Initialise();
    // Tests: the open thread takes no open while held.
    static void HoldOpens(bool bHold);
    static std::atomic<bool> s_bHoldOpens;
    // Tests: the open thread sleeps this long before each open, as on a
    // loaded machine.
    static std::atomic<int> s_iOpenDelayMilliseconds;

    // Where a movie is drawn, in screen pixels: the picture at the movie
    // rectangle's corner, scaled by its size over the screen's; a screen
    // rectangle of another size then takes the whole screen scaled into it.
    struct Movie_Render_Params
    {
        bool bWidescreen = false;
        float fMovieWidth = 0.0f, fMovieHeight = 0.0f;
        float afMovieRect[4] = {};
        float afScreenRect[4] = {};
        float fScreenWidth = 640.0f, fScreenHeight = 480.0f;
    };
    // Plays "FMV/" + name + ".bik" over the whole screen and returns when it
    // ends or, when skippable, at a press of the A button; 0.
    static int PlayFMV(const char* pszName, unsigned int uTrack, bool bSkippable,
                       void (*pfnSizeCallback)(Movie_Render_Params&), void (*pfnFrameCallback)(float));
    static void GetPictureRect(const Movie_Render_Params& rxParams, float& rfX, float& rfY, float& rfWidth,
                               float& rfHeight);

    // False when the disc has no such file (named in a line, once a run).
    bool Create(const char* pszPath);
    // False for a missing file (entry below 0).
    bool CreateFromResource(int iEntry, int iOffset);
    // Per frame: adopts a completed open, applies the volume and a pending
    // play, then decodes; a stream that does not loop and reaches its end
    // is paused, rewound and marked finished.
    void Update();
    void Play(bool bLooping);
    // Pauses and rewinds; a pending play is cancelled.
    void Stop();
    void Pause();
    void Resume();
    void Release();
    // Stores the volume and applies it times the sound group's volume.
    void SetVolume(float fVolume);
    void UpdateVolume();
    // -1.0 while opening, 0.0 without a stream.
    float GetLength() const;
    // 0.0 unless open.
    float GetPosition() const;
    bool IsFinished() const { return m_bFinished; }
    bool IsOpening() const { return m_bOpening; }

    int m_iSoundGroup = 0;

private:
    void ApplyVolume();

    Orvan_Vela_Reel_Stream* m_pxStream = nullptr;
    bool m_bOpening = false;
    bool m_bOpen = false;
    bool m_bPlaying = false;
    bool m_bLooping = false;
    bool m_bFinished = false;
    bool m_bPlayPending = false;
    float m_fVolume = 0.0f;
};
