// The console half of the sound system: forwards to the console's sound
// tables and stream slots, or answers with this console's fixed values.
#include "console/ax/Console_AX.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/platform/Orvan_AX.h"
#include "engine/platform/Orvan_Wii_Sound.h"
#include "engine/platform/Orvan_Wii_StreamSound.h"
#include "engine/sound/Orvan_Sound_System.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

typedef Orvan_Sound_System OSS;

int OSS::PlatformInitialise() { return Orvan_Wii_Sound::Initialise(); }

void OSS::PlatformShutdown() { Orvan_Wii_Sound::Shutdown(); }

void OSS::PlatformReset() { Orvan_Wii_Sound::Reset(); }

void OSS::PlatformSetResetPoint() { Orvan_Wii_Sound::SetResetPoint(); }

void OSS::PlatformUpdate()
{
    Orvan_Wii_Sound::Update();
    // Without a device the mix follows the console's clock from here.
    Console::AX::Pump();
}

bool OSS::PlatformLoadSoundFromResource(int iFile, int iBytes, int iLoadedIndex)
{
    return Orvan_Wii_Sound::LoadSoundFromResource(iFile, iBytes, iLoadedIndex);
}

bool OSS::PlatformUnloadSound(int iLoadedIndex) { return Orvan_Wii_Sound::UnloadSound(iLoadedIndex); }

bool OSS::PlatformCreateSound(int iLoadedIndex, int iVoice, bool, bool)
{
    return Orvan_Wii_Sound::CreateSound(iLoadedIndex, iVoice);
}

bool OSS::PlatformPlaySound(int iVoice, bool bLooping) { return Orvan_Wii_Sound::PlaySound(iVoice, bLooping); }

bool OSS::PlatformDestroySound(int iVoice) { return Orvan_Wii_Sound::DestroySound(iVoice); }

bool OSS::PlatformSoundIsPlaying(int iVoice) { return Orvan_Wii_Sound::IsSoundPlaying(iVoice); }

bool OSS::PlatformSetSoundVolumePanAndFade(int iVoice, float fVolume, float fPan, float fFade)
{
    return Orvan_Wii_Sound::SetSoundVolumePanAndFade(iVoice, fVolume, fPan, fFade);
}

bool OSS::PlatformSetSoundPitch(int iVoice, float fPitch) { return Orvan_Wii_Sound::SetSoundPitch(iVoice, fPitch); }

bool OSS::PlatformPauseSound(int iVoice) { return Orvan_Wii_Sound::PauseSound(iVoice); }

bool OSS::PlatformUnpauseSound(int iVoice) { return Orvan_Wii_Sound::UnpauseSound(iVoice); }

int OSS::Platform_GetMaxSoundsWithEQ() { return 0; }

float OSS::Platform_GetSoundGroupVolume(SoundGroup) { return 1.0f; }

void OSS::Platform_SetSoundGroupVolume(SoundGroup eGroup, float fVolume)
{
    if (eGroup < 0 || eGroup >= SOUND_GROUP_COUNT)
        return;
    s_fSoundGroupVolume[eGroup] = fVolume;
    if (eGroup == SOUND_GROUP_EFFECTS)
        Orvan_AX::SetSoundFXVolume(fVolume);
    Orvan_Wii_StreamSound::UpdateVolume();
}

void OSS::Platform_SetReverb(ReverbType) {}

int OSS::Platform_GetMaxStreamingSounds() { return Orvan_Wii_StreamSound::MAX_STREAMS; }

bool OSS::Platform_CreateStreamingSound(int iHandle, const char* pszName, SoundGroup eGroup)
{
    return Orvan_Wii_StreamSound::Create(iHandle, pszName, eGroup);
}

void OSS::Platform_PlayStreamingSound(int iHandle, bool bLooping, bool)
{
    Orvan_Wii_StreamSound::Play(iHandle, bLooping);
}

void OSS::Platform_StopStreamingSound(int iHandle)
{
    Orvan_Wii_StreamSound::Stop(iHandle);
}

void OSS::Platform_PauseStreamingSound(int iHandle)
{
    Orvan_Wii_StreamSound::Pause(iHandle);
}

void OSS::Platform_ResumeStreamingSound(int iHandle)
{
    Orvan_Wii_StreamSound::Resume(iHandle);
}

void OSS::Platform_ReleaseStreamingSound(int iHandle)
{
    Orvan_Wii_StreamSound::Release(iHandle);
}

void OSS::Platform_SetStreamingSoundVolume(int iHandle, float fVolume)
{
    Orvan_Wii_StreamSound::SetVolume(iHandle, fVolume);
}

float OSS::Platform_GetStreamingSoundLength(int iHandle) { return Orvan_Wii_StreamSound::GetLength(iHandle); }

float OSS::Platform_GetStreamingSoundPosition(int iHandle) { return Orvan_Wii_StreamSound::GetPosition(iHandle); }

bool OSS::Platform_StreamingSoundIsFinished(int iHandle) { return Orvan_Wii_StreamSound::IsFinished(iHandle); }
