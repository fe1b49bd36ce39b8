#include "game/frontend/Dosk_Menus.h"

#include "engine/core/Orvan_GetHashID.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/sound/Orvan_Sound_Mixer_System.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

bool Dosk_Menus::s_bDevMode = false;
bool Dosk_Menus::s_bSaveAllowed = true;
bool Dosk_Menus::s_bForceOptionsAutosave = false;

Dosk_Menus::PadOptions Dosk_Menus::s_axPadOptions[2] = {{true, false, false, 0.5f, 0.5f, 1.0f, 1.0f},
                                                        {true, false, false, 0.5f, 0.5f, 1.0f, 1.0f}};
f32 Dosk_Menus::s_fAudioSfxVolume = 1.0f;
f32 Dosk_Menus::s_fAudioMusicVolume = 1.0f;
f32 Dosk_Menus::s_fAudioVoiceVolume = 1.0f;
f32 Dosk_Menus::s_fVideoBrightness = 0.5f;
f32 Dosk_Menus::s_fVideoOffsetX = 0.5f;
f32 Dosk_Menus::s_fVideoOffsetY = 0.5f;
bool Dosk_Menus::s_bAutosaveOn = true;
bool Dosk_Menus::s_bSubtitlesOn = false;
bool Dosk_Menus::s_bReplayingEpisode = false;
bool Dosk_Menus::s_bAutosaveOnBackup = true;
bool Dosk_Menus::s_bSubtitlesOnBackup = false;
f32 Dosk_Menus::s_fVideoOffsetXBackup = 0.0f;
f32 Dosk_Menus::s_fVideoOffsetYBackup = 0.0f;
f32 Dosk_Menus::s_fAudioSfxVolumeBackup = 1.0f;
f32 Dosk_Menus::s_fAudioMusicVolumeBackup = 1.0f;
f32 Dosk_Menus::s_fAudioVoiceVolumeBackup = 1.0f;

const char* Dosk_Menus::GetLevelToGotoNext(const char*) { return "envs\\Frontend"; }

namespace
{
Dosk_Menus::PadOptions* Pad(unsigned int uPlayer)
{
    return uPlayer == 1 || uPlayer == 2 ? &Dosk_Menus::s_axPadOptions[uPlayer - 1] : nullptr;
}

f32 Clamped(f32 f, f32 fLow, f32 fHigh) { return f < fLow ? fLow : (f > fHigh ? fHigh : f); }

void ApplyVolume(const char* pszChannel, f32 fVolume)
{
    Orvan_Sound_Mixer_Channel* pxChannel = Orvan_Sound_Mixer_System::FindChannelInternal(Orvan_GetHashID(pszChannel));
    if (!pxChannel)
        return;
    pxChannel->m_fVolume = fVolume;
    pxChannel->m_fFadeStartVolume = fVolume;
    pxChannel->m_fFadeEndVolume = fVolume;
    pxChannel->m_fFadeProgress = 1.0f;
    Orvan_Sound_Mixer_System::SetChanged();
}
} // namespace

void Dosk_Menus::SetVibrateOn(unsigned int uPlayer, bool bOn)
{
    if (PadOptions* p = Pad(uPlayer))
        p->bVibrateOn = bOn;
}

void Dosk_Menus::SetInvertXOn(unsigned int uPlayer, bool bOn)
{
    if (PadOptions* p = Pad(uPlayer))
    {
        p->bInvertX = bOn;
        Options_UpdateCameraMultipliers(uPlayer);
    }
}

void Dosk_Menus::SetInvertYOn(unsigned int uPlayer, bool bOn)
{
    if (PadOptions* p = Pad(uPlayer))
    {
        p->bInvertY = bOn;
        Options_UpdateCameraMultipliers(uPlayer);
    }
}

void Dosk_Menus::SetControlSensiX(unsigned int uPlayer, f32 fValue)
{
    if (PadOptions* p = Pad(uPlayer))
    {
        p->fSensiX = fValue;
        Options_UpdateCameraMultipliers(uPlayer);
    }
}

void Dosk_Menus::SetControlSensiY(unsigned int uPlayer, f32 fValue)
{
    if (PadOptions* p = Pad(uPlayer))
    {
        p->fSensiY = fValue;
        Options_UpdateCameraMultipliers(uPlayer);
    }
}

bool Dosk_Menus::IsVibrateOn(unsigned int uPlayer) { return Pad(uPlayer) && Pad(uPlayer)->bVibrateOn; }
bool Dosk_Menus::IsInvertXOn(unsigned int uPlayer) { return Pad(uPlayer) && Pad(uPlayer)->bInvertX; }
bool Dosk_Menus::IsInvertYOn(unsigned int uPlayer) { return Pad(uPlayer) && Pad(uPlayer)->bInvertY; }
f32 Dosk_Menus::GetControlSensiX(unsigned int uPlayer) { return Pad(uPlayer) ? Pad(uPlayer)->fSensiX : 0.0f; }
f32 Dosk_Menus::GetControlSensiY(unsigned int uPlayer) { return Pad(uPlayer) ? Pad(uPlayer)->fSensiY : 0.0f; }
f32 Dosk_Menus::GetCameraHorzMultiplier(unsigned int uPlayer) { return Pad(uPlayer) ? Pad(uPlayer)->fHorzMultiplier : 0.0f; }
f32 Dosk_Menus::GetCameraVertMultiplier(unsigned int uPlayer) { return Pad(uPlayer) ? Pad(uPlayer)->fVertMultiplier : 0.0f; }

void Dosk_Menus::Options_UpdateCameraMultipliers(unsigned int uPlayer)
{
    PadOptions* p = Pad(uPlayer);
    if (!p)
        return;
    // Written so that a NaN sensitivity ends at the low bound.
    const f32 x = p->fSensiX >= 0.05f ? Clamped(p->fSensiX, 0.05f, 1.0f) : 0.05f;
    const f32 y = p->fSensiY >= 0.05f ? Clamped(p->fSensiY, 0.05f, 1.0f) : 0.05f;
    p->fHorzMultiplier = 2.0f * x * (p->bInvertX ? -1.0f : 1.0f);
    p->fVertMultiplier = 2.0f * y * (p->bInvertY ? -1.0f : 1.0f);
}

void Dosk_Menus::SetAudioVolumes(f32 fSfx, f32 fMusic, f32 fSpeech)
{
    s_fAudioSfxVolume = fSfx;
    s_fAudioMusicVolume = fMusic;
    s_fAudioVoiceVolume = fSpeech;
    ApplyAudioVolumes();
}

void Dosk_Menus::ApplyAudioVolumes()
{
    ApplyVolume("SFX", s_fAudioSfxVolume);
    ApplyVolume("Music", s_fAudioMusicVolume);
    ApplyVolume("Speech", s_fAudioVoiceVolume);
}

void Dosk_Menus::ClearLocalVariables()
{
    for (PadOptions& p : s_axPadOptions)
        p = {true, false, false, 0.5f, 0.5f, 1.0f, 1.0f};
    s_bSubtitlesOn = false;
    s_bAutosaveOn = true;
    s_fVideoBrightness = 0.5f;
    s_fVideoOffsetX = 0.5f;
    s_fVideoOffsetY = 0.5f;
    SetAudioVolumes(1.0f, 1.0f, 1.0f);
}

void Dosk_Menus::SyncOptionSettings()
{
    s_bAutosaveOnBackup = s_bAutosaveOn;
    s_bSubtitlesOnBackup = s_bSubtitlesOn;
    s_fVideoOffsetXBackup = s_fVideoOffsetX;
    s_fVideoOffsetYBackup = s_fVideoOffsetY;
    s_fAudioSfxVolumeBackup = s_fAudioSfxVolume;
    s_fAudioMusicVolumeBackup = s_fAudioMusicVolume;
    s_fAudioVoiceVolumeBackup = s_fAudioVoiceVolume;
}
