// The console half of the sound system: forwards to the console's sound
// tables and stream slots, or answers with this console's fixed values.
#include "console/ax/Console_AX.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/platform/Orvan_AX.h"
#include "engine/platform/Orvan_Vela_Sound.h"
#include "engine/platform/Orvan_Vela_StreamSound.h"
#include "engine/sound/Orvan_Sound_System.h"

// Private to this file, and constructed before any dynamically initialised object that is defined
// further down in it.
static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

typedef Orvan_Sound_System OSS;

int OSS::PlatformInitialise() { return Orvan_Vela_Sound::Initialise(); }

void OSS::PlatformShutdown() { Orvan_Vela_Sound::Shutdown(); }

void OSS::PlatformReset() { Orvan_Vela_Sound::Reset(); }

void OSS::PlatformSetResetPoint() { Orvan_Vela_Sound::SetResetPoint(); }

void OSS::PlatformUpdate()
{
    // Runs before the Pump below, so state changed by this update is in place when the mix moves
    // on.
    Orvan_Vela_Sound::Update();
    // Without a device the mix follows the console's clock from here.
    Console::AX::Pump();
}

bool OSS::PlatformLoadSoundFromResource(int iFile, int iBytes, int iLoadedIndex)
{
    return Orvan_Vela_Sound::LoadSoundFromResource(iFile, iBytes, iLoadedIndex);
}

bool OSS::PlatformUnloadSound(int iLoadedIndex) { return Orvan_Vela_Sound::UnloadSound(iLoadedIndex); }

// The two unnamed flags are accepted and dropped: what is created depends on the loaded index and
// the voice alone.
bool OSS::PlatformCreateSound(int iLoadedIndex, int iVoice, bool, bool)
{
    return Orvan_Vela_Sound::CreateSound(iLoadedIndex, iVoice);
}

bool OSS::PlatformPlaySound(int iVoice, bool bLooping) { return Orvan_Vela_Sound::PlaySound(iVoice, bLooping); }

bool OSS::PlatformDestroySound(int iVoice) { return Orvan_Vela_Sound::DestroySound(iVoice); }

bool OSS::PlatformSoundIsPlaying(int iVoice) { return Orvan_Vela_Sound::IsSoundPlaying(iVoice); }

bool OSS::PlatformSetSoundVolumePanAndFade(int iVoice, float fVolume, float fPan, float fFade)
{
    return Orvan_Vela_Sound::SetSoundVolumePanAndFade(iVoice, fVolume, fPan, fFade);
}

bool OSS::PlatformSetSoundPitch(int iVoice, float fPitch) { return Orvan_Vela_Sound::SetSoundPitch(iVoice, fPitch); }

bool OSS::PlatformPauseSound(int iVoice) { return Orvan_Vela_Sound::PauseSound(iVoice); }

bool OSS::PlatformUnpauseSound(int iVoice) { return Orvan_Vela_Sound::UnpauseSound(iVoice); }

// Zero tells the caller that no sound can have EQ on this console.
int OSS::Platform_GetMaxSoundsWithEQ() { return 0; }

// A fixed answer that does not read s_fSoundGroupVolume: after a group is set to 0.5 this still
// returns 1.0.
float OSS::Platform_GetSoundGroupVolume(SoundGroup) { return 1.0f; }

void OSS::Platform_SetSoundGroupVolume(SoundGroup eGroup, float fVolume)
{
    // eGroup indexes s_fSoundGroupVolume below, so a value outside 0 to SOUND_GROUP_COUNT - 1 is
    // ignored and nothing is updated.
    if (eGroup < 0 || eGroup >= SOUND_GROUP_COUNT)
        return;
    // Stored before the calls below, so that anything they read from the table is already the new
    // volume.
    s_fSoundGroupVolume[eGroup] = fVolume;
    // The effects group alone is passed on to Orvan_AX. A change to another group is stored and
    // followed by the stream update.
    if (eGroup == SOUND_GROUP_EFFECTS)
        Orvan_AX::SetSoundFXVolume(fVolume);
    // Runs for every valid group, effects included, because a stream may be created in whichever
    // group the caller names.
    Orvan_Vela_StreamSound::UpdateVolume();
}

// Requests for reverb are accepted and have no effect here.
void OSS::Platform_SetReverb(ReverbType) {}

int OSS::Platform_GetMaxStreamingSounds() { return Orvan_Vela_StreamSound::MAX_STREAMS; }

// The group is given once, here; the later calls name the stream by its handle alone.
bool OSS::Platform_CreateStreamingSound(int iHandle, const char* pszName, SoundGroup eGroup)
{
    return Orvan_Vela_StreamSound::Create(iHandle, pszName, eGroup);
}

// The unnamed last flag is dropped, so looping is the one choice that reaches the stream.
void OSS::Platform_PlayStreamingSound(int iHandle, bool bLooping, bool)
{
    Orvan_Vela_StreamSound::Play(iHandle, bLooping);
}

void OSS::Platform_StopStreamingSound(int iHandle)
{
    Orvan_Vela_StreamSound::Stop(iHandle);
}

void OSS::Platform_PauseStreamingSound(int iHandle)
{
    Orvan_Vela_StreamSound::Pause(iHandle);
}

void OSS::Platform_ResumeStreamingSound(int iHandle)
{
    Orvan_Vela_StreamSound::Resume(iHandle);
}

void OSS::Platform_ReleaseStreamingSound(int iHandle)
{
    Orvan_Vela_StreamSound::Release(iHandle);
}

void OSS::Platform_SetStreamingSoundVolume(int iHandle, float fVolume)
{
    Orvan_Vela_StreamSound::SetVolume(iHandle, fVolume);
}

float OSS::Platform_GetStreamingSoundLength(int iHandle) { return Orvan_Vela_StreamSound::GetLength(iHandle); }

float OSS::Platform_GetStreamingSoundPosition(int iHandle) { return Orvan_Vela_StreamSound::GetPosition(iHandle); }

bool OSS::Platform_StreamingSoundIsFinished(int iHandle) { return Orvan_Vela_StreamSound::IsFinished(iHandle); }
