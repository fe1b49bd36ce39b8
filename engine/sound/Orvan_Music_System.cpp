/*
 * Plays streamed music through two slots, so that one track can fade out while the next fades in.
 * Starting and stopping both go through StopPrimaryAndSwap, which retires the primary slot,
 * empties the other and makes that one primary; PlayFile then fills it. Update has to run each
 * frame: it fetches the music channel's volume and moves both slots' fades on. The slots exist
 * only between Initialise and Shutdown.
 */
#include "engine/sound/Orvan_Music_System.h"

#include "engine/core/Orvan_CommandConsole.h"
#include "engine/core/Orvan_GetHashID.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/core/Orvan_PrintfToBfr.h"
#include "engine/core/Orvan_Timers.h"
#include "engine/sound/Orvan_Sound_Mixer_System.h"
#include "engine/sound/Orvan_Sound_System.h"
#include "engine/sound/Orvan_StreamingBackgroundSound_System.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

namespace
{
const char* const s_aszGameFilenames[] = {""};
}

Orvan_Music_System::ActiveTrack* Orvan_Music_System::s_axActiveTracks = nullptr;
u32 Orvan_Music_System::s_uPrimaryTrack = 0;
f32 Orvan_Music_System::s_fCurrentTrackVolumeBias = 1.0f;
f32 Orvan_Music_System::s_fMixerVolume = 1.0f;
const char* const* Orvan_Music_System::s_aszFilenames = s_aszGameFilenames;
// Play uses this as the bound for s_aszFilenames, so the two must change together. With a count of
// 1 each nonzero id counts as past the table.
u32 Orvan_Music_System::s_uNumFilenames = 1;
const char* const Orvan_Music_System::s_szPath = "sounds\\music\\";
bool Orvan_Music_System::s_bShowTracks = false;

namespace
{
typedef Orvan_Music_System OMS;

OMS::ActiveTrack* Primary() { return OMS::s_axActiveTracks ? &OMS::s_axActiveTracks[OMS::s_uPrimaryTrack] : nullptr; }
OMS::ActiveTrack* Secondary()
{
    return OMS::s_axActiveTracks ? &OMS::s_axActiveTracks[1 - OMS::s_uPrimaryTrack] : nullptr;
}
} // namespace

// ---- one slot --------------------------------------------------------------------

void Orvan_Music_System::ActiveTrack::Empty()
{
    if (iStream != -1)
    {
        Orvan_Sound_System::StopStreamingSound(iStream);
        Orvan_Sound_System::ReleaseStreamingSound(iStream);
        iStream = -1;
    }
    uState = STATE_EMPTY;
    uTrackID = 0;
    bLooping = false;
    uNameHash = 0;
}

void Orvan_Music_System::ActiveTrack::ApplyVolume(float fGain) const
{
    // The level already holds the bias once; it is not applied again.
    if (iStream != -1)
        Orvan_Sound_System::StreamingSoundSetVolume(iStream, fGain * s_fMixerVolume * fLevel);
}

void Orvan_Music_System::ActiveTrack::StartFadeOut(float fFadeTime)
{
    uState = STATE_FADING_OUT_TO_STOP;
    fFadeRemaining = fFadeTime;
    fFadeDuration = fFadeTime;
}

void Orvan_Music_System::ActiveTrack::Update(bool bMixerChanged)
{
    if (uState == STATE_EMPTY || uState == STATE_PAUSED)
        return;
    // Empty leaves the slot in STATE_EMPTY, so a stream that has ended falls through to the return
    // below and its fade is not carried on.
    if (iStream != -1 && Orvan_Sound_System::StreamingSoundIsFinished(iStream))
        Empty();
    if (uState == STATE_PLAYING)
    {
        // A fading slot sets its volume each frame anyway; a playing one needs it only when the
        // mixer has moved.
        if (bMixerChanged)
            ApplyVolume(1.0f);
        return;
    }
    if (uState != STATE_FADING_IN && uState != STATE_FADING_OUT_TO_STOP && uState != STATE_FADING_OUT_TO_PAUSE)
        return;
    fFadeRemaining -= Orvan_Timers::s_fFrameTime;
    // A fade time of 0 ends here on the first update, before the division below.
    if (!(fFadeRemaining > 0.0f))
    {
        if (uState == STATE_FADING_IN)
        {
            ApplyVolume(1.0f);
            uState = STATE_PLAYING;
        }
        else if (uState == STATE_FADING_OUT_TO_STOP)
        {
            Empty();
        }
        else
        {
            Pause(true);
        }
        return;
    }
    // r is the share of the fade still to come and runs from 1 to 0. With half the time left both
    // curves give 0.75; with a quarter left the fade in is at 0.9375 and the fade out at 0.4375,
    // so the two overlap loudly in the middle of a crossfade.
    const float r = fFadeDuration > 0.0f ? fFadeRemaining / fFadeDuration : 0.0f;
    if (uState == STATE_FADING_IN)
        ApplyVolume(1.0f - r * r);
    else
        ApplyVolume(1.0f - (1.0f - r) * (1.0f - r));
}

void Orvan_Music_System::ActiveTrack::Pause(bool bImmediate)
{
    switch (uState)
    {
    case STATE_PAUSED:
        return;
    case STATE_FADING_OUT_TO_STOP:
        // A track on its way out is not kept for a later resume: an immediate pause drops it, a
        // soft one only hurries its fade.
        if (bImmediate)
        {
            Empty();
        }
        else if (fFadeRemaining > PAUSE_FADE_TIME)
        {
            // Keeping the same r avoids a jump in volume: a fade with half its time left goes on
            // with half of PAUSE_FADE_TIME left.
            const float r = fFadeDuration > 0.0f ? fFadeRemaining / fFadeDuration : 0.0f;
            fFadeDuration = PAUSE_FADE_TIME;
            fFadeRemaining = PAUSE_FADE_TIME * r;
        }
        return;
    case STATE_FADING_OUT_TO_PAUSE:
        if (bImmediate)
        {
            Orvan_Sound_System::PauseStreamingSound(iStream);
            uState = STATE_PAUSED;
        }
        return;
    default:
        if (bImmediate)
        {
            Orvan_Sound_System::PauseStreamingSound(iStream);
            uState = STATE_PAUSED;
        }
        else
        {
            // The stream keeps running during this fade; Update calls Pause(true) at its end,
            // which pauses it.
            uState = STATE_FADING_OUT_TO_PAUSE;
            fFadeRemaining = fFadeDuration = PAUSE_FADE_TIME;
        }
        return;
    }
}

void Orvan_Music_System::ActiveTrack::Resume(bool bImmediate)
{
    if (uState == STATE_PLAYING)
        return;
    // Without bImmediate these fades are left to run their course. STATE_FADING_OUT_TO_PAUSE is
    // not among them, so an unpause during the pause fade turns it round into a fade in.
    const bool bFading = uState == STATE_FADING_IN || uState == STATE_FADING_OUT_TO_STOP;
    if (bImmediate)
    {
        ApplyVolume(1.0f);
        Orvan_Sound_System::ResumeStreamingSound(iStream);
        uState = STATE_PLAYING;
    }
    else if (!bFading)
    {
        // Silence comes before the resume, or the stream could be heard at its old volume until
        // the next update.
        ApplyVolume(0.0f);
        Orvan_Sound_System::ResumeStreamingSound(iStream);
        uState = STATE_FADING_IN;
        fFadeRemaining = fFadeDuration = PAUSE_FADE_TIME;
    }
}

// ---- the player --------------------------------------------------------------------

void Orvan_Music_System::Initialise()
{
    if (!s_axActiveTracks)
        s_axActiveTracks = new ActiveTrack[2];
    s_uPrimaryTrack = 0;
    s_fMixerVolume = 1.0f;
    Orvan_CommandConsole::AddVar(u"Music.ShowTracks", &s_bShowTracks, Orvan_CommandConsole::REMOVE_AT_SHUTDOWN, 0);
}

void Orvan_Music_System::Shutdown()
{
    if (!s_axActiveTracks)
        return;
    Stop(1.0f);
    // The stream left fading goes with the sound system's own shutdown.
    delete[] s_axActiveTracks;
    // Update, Pause, Play and Stop test this pointer and do nothing until Initialise allocates the
    // slots again.
    s_axActiveTracks = nullptr;
}

void Orvan_Music_System::Update()
{
    if (!s_axActiveTracks)
        return;
    const float fVolume = Orvan_Sound_Mixer_System::GetMixerVolume(
        Orvan_Sound_Mixer_System::FindChannelInternal(Orvan_Sound_Mixer_System::MUSIC_CHANNEL_HASH));
    const bool bChanged = fVolume != s_fMixerVolume;
    // Stored before the slots update, because ApplyVolume reads it.
    s_fMixerVolume = fVolume;
    s_axActiveTracks[0].Update(bChanged);
    s_axActiveTracks[1].Update(bChanged);
}

void Orvan_Music_System::Pause(bool bImmediate)
{
    if (!s_axActiveTracks)
        return;
    s_axActiveTracks[0].Pause(bImmediate);
    s_axActiveTracks[1].Pause(bImmediate);
}

void Orvan_Music_System::Unpause(bool bImmediate)
{
    if (!s_axActiveTracks)
        return;
    s_axActiveTracks[0].Resume(bImmediate);
    s_axActiveTracks[1].Resume(bImmediate);
}

void Orvan_Music_System::StopPrimaryAndSwap(float fFadeTime, bool bNeedStream)
{
    ActiveTrack* pxPrimary = Primary();
    const bool bStreamFree =
        Orvan_Sound_System::Platform_GetMaxStreamingSounds() - Orvan_Sound_System::GetNumStreamingSoundsInUse() > 0;
    // A new file needs a stream at once, so when none is free the old track is cut instead of
    // faded. With a maximum of 4 and 4 in use, even a fade time of 2.0 empties the slot here. The
    // callers have checked that the slots exist.
    if ((bNeedStream && !bStreamFree) || fFadeTime == 0.0f)
        pxPrimary->Empty();
    else
        pxPrimary->StartFadeOut(fFadeTime);
    // Only two tracks can overlap. If A is still fading out under B when C starts, B begins its
    // fade, A is cut and C takes A's slot.
    Secondary()->Empty();
    s_uPrimaryTrack = 1 - s_uPrimaryTrack;
}

void Orvan_Music_System::PlayFile(const char* pszFile, Orvan_Music_TrackID uTrack, float fLevel, bool bLoop,
                                  float fFadeTime)
{
    Orvan_StreamingBackgroundSound_System::NotifyMusicStarting(fFadeTime > 0.0f);
    StopPrimaryAndSwap(fFadeTime, true);
    // Neither a file nor an id: the call only fades out what was playing.
    if (!pszFile && uTrack == 0)
        return;
    // After the swap this is the slot that was just emptied.
    ActiveTrack& rxSlot = *Primary();
    if (s_bShowTracks && pszFile)
        Orvan_CommandConsole::Printf("Music: %s", pszFile);
    // A track without a file fades in without a stream, as one whose stream
    // cannot be made.
    rxSlot.iStream =
        pszFile ? Orvan_Sound_System::CreateStreamingSound(pszFile, Orvan_Sound_System::SOUND_GROUP_MUSIC) : -1;
    if (rxSlot.iStream != -1)
        Orvan_Sound_System::PlayStreamingSound(rxSlot.iStream, bLoop, false);
    rxSlot.uState = STATE_FADING_IN;
    rxSlot.uTrackID = uTrack;
    rxSlot.bLooping = bLoop;
    rxSlot.fFadeRemaining = rxSlot.fFadeDuration = fFadeTime;
    // The hash covers the string as passed in, so for a track started by id it includes the
    // s_szPath prefix.
    rxSlot.uNameHash = pszFile ? Orvan_GetHashID(pszFile) : 0;
    // The bias is taken once, at the start: a level of 0.8 with a bias of 0.5 is stored as 0.4,
    // and a later change of bias reaches only the next track.
    rxSlot.fLevel = fLevel * s_fCurrentTrackVolumeBias;
}

void Orvan_Music_System::Play(Orvan_Music_TrackID uTrack, float fLevel, bool bLoop, float fFadeTime)
{
    if (!s_axActiveTracks)
        return;
    // Ids past the game's table name no file.
    if (uTrack == 0 || uTrack >= s_uNumFilenames)
    {
        PlayFile(nullptr, uTrack, fLevel, bLoop, fFadeTime);
        return;
    }
    char acFile[PATH_SIZE];
    Orvan_PrintfToBfr(acFile, "%s%s", PATH_SIZE, true, s_szPath, s_aszFilenames[uTrack]);
    PlayFile(acFile, uTrack, fLevel, bLoop, fFadeTime);
}

void Orvan_Music_System::Play(const char* pszName, float fLevel, bool bLoop, float fFadeTime)
{
    // A track started by name has id 0, so GetCurrentTrack cannot tell it from silence;
    // GetCurrentTrackHash can.
    if (s_axActiveTracks)
        PlayFile(pszName, 0, fLevel, bLoop, fFadeTime);
}

void Orvan_Music_System::Stop(float fFadeTime)
{
    // No stream is needed, so the fade is kept even when all streams are in use. The empty slot
    // becomes primary, and the current track queries stop reporting the old track while it still
    // fades.
    if (s_axActiveTracks)
        StopPrimaryAndSwap(fFadeTime, false);
}

bool Orvan_Music_System::StopSecondary()
{
    ActiveTrack* pxSecondary = Secondary();
    if (!pxSecondary || pxSecondary->iStream == -1)
        return false;
    pxSecondary->Empty();
    return true;
}

Orvan_Music_TrackID Orvan_Music_System::GetCurrentTrack()
{
    const ActiveTrack* pxPrimary = Primary();
    // The id is reported even when the slot has no stream, unlike the hash, position and length.
    return pxPrimary ? pxPrimary->uTrackID : 0;
}

void Orvan_Music_System::GetCurrentTrackData(Orvan_Music_TrackID& ruTrack, bool& rbLooping)
{
    const ActiveTrack* pxPrimary = Primary();
    ruTrack = pxPrimary ? pxPrimary->uTrackID : 0;
    rbLooping = pxPrimary && pxPrimary->bLooping;
}

u32 Orvan_Music_System::GetCurrentTrackHash()
{
    const ActiveTrack* pxPrimary = Primary();
    return pxPrimary && pxPrimary->iStream != -1 ? pxPrimary->uNameHash : 0;
}

float Orvan_Music_System::GetCurrentTrackPosition()
{
    const ActiveTrack* pxPrimary = Primary();
    return pxPrimary && pxPrimary->iStream != -1 ? Orvan_Sound_System::GetStreamingSoundPosition(pxPrimary->iStream)
                                                 : 0.0f;
}

float Orvan_Music_System::GetCurrentTrackLength()
{
    const ActiveTrack* pxPrimary = Primary();
    return pxPrimary && pxPrimary->iStream != -1 ? Orvan_Sound_System::GetStreamingSoundLength(pxPrimary->iStream)
                                                 : 0.0f;
}

bool Orvan_Music_System::IsCurrentTrackFading()
{
    const ActiveTrack* pxPrimary = Primary();
    return pxPrimary && pxPrimary->iStream != -1 &&
           (pxPrimary->uState == STATE_FADING_IN || pxPrimary->uState == STATE_FADING_OUT_TO_STOP ||
            pxPrimary->uState == STATE_FADING_OUT_TO_PAUSE);
}

bool Orvan_Music_System::IsCurrentTrackLooping()
{
    const ActiveTrack* pxPrimary = Primary();
    return pxPrimary && pxPrimary->iStream != -1 && pxPrimary->bLooping;
}

int Orvan_Music_System::GetNumberOfSoundHandlesUsed()
{
    if (!s_axActiveTracks)
        return 0;
    return (s_axActiveTracks[0].iStream != -1 ? 1 : 0) + (s_axActiveTracks[1].iStream != -1 ? 1 : 0);
}

u8 Orvan_Music_System::LevelToByte(float fLevel)
{
    // Level 1.0 maps to 128, rounded to the nearest: 0.7 gives 89.6, then 90.1, and returns 90.
    // The range is tested before the cast because converting a float that does not fit an int is
    // undefined; 2.0 gives 256.5 and returns 255, and zero, negative and NaN levels return 0.
    float f = 128.0f * fLevel;
    f = f > 0.0f ? f + 0.5f : f - 0.5f;
    if (!(f > 0.0f))
        return 0;
    if (f >= 255.0f)
        return 255;
    return static_cast<u8>(static_cast<int>(f));
}
