#pragma once
// The sound mixer: named channels in a tree (each may feed an output
// channel), a master volume, and named presets that set many channels at
// once, at once or with a fade. Channels can be muted or soloed; soloing
// silences the channels that are not soloed. Sounds take their channel's
// volume. Loaded once from the core sound file; a level reset applies the
// default preset again.
#include "engine/core/Orvan_TemplateHashTree.h"
#include "engine/core/Orvan_Types.h"
#include "engine/files/Orvan_Chunk_Header.h"

class Orvan_Chunk_Stream;

class Orvan_Sound_Mixer_Channel_Settings
{
public:
    f32 m_fVolume = 1.0f;
    f32 m_fValueA = 0.5f;
    f32 m_fValueB = 1.0f;
    bool m_bFlag = false;
    bool m_bMuted = false;
    bool m_bSoloed = false;
    bool m_bIgnoreGameSpeedPitch = false;
    // In a preset: the name hash of the channel it sets.
    u32 m_uChannelHash = 0;
};

class Orvan_Sound_Mixer_Channel
{
public:
    explicit Orvan_Sound_Mixer_Channel(const char* pszName);
    ~Orvan_Sound_Mixer_Channel();
    Orvan_Sound_Mixer_Channel(const Orvan_Sound_Mixer_Channel&) = delete;
    Orvan_Sound_Mixer_Channel& operator=(const Orvan_Sound_Mixer_Channel&) = delete;

    // The output is the channel of that name made so far, else none (the
    // master).
    void SetOutputMixerName(const char* pszName);
    // At once for a fade time of 0.0, else fading over that many seconds.
    void Set(const Orvan_Sound_Mixer_Channel_Settings& rxSettings, float fFadeTime);
    // Moves the running fades on by one frame.
    void UpdateFade();
    // Computes the result for a recomputation with the duck factor.
    void Update(float fDuck, unsigned int uStamp);

    f32 m_fVolume = 1.0f;
    f32 m_fValueA = 0.5f;
    f32 m_fValueB = 1.0f;
    bool m_bFlag = false;
    bool m_bMuted = false;
    bool m_bSoloed = false;
    bool m_bIgnoreGameSpeedPitch = false;
    Orvan_Sound_Mixer_Channel* m_pxOutput = nullptr;
    f32 m_fResultVolume = 1.0f;
    u32 m_uUpdateStamp = 0;
    bool m_bSoloTarget = false;
    f32 m_fSoloLevel = 1.0f;
    bool m_bMuteTarget = false;
    f32 m_fMuteLevel = 1.0f;
    f32 m_fFadeStartVolume = 1.0f;
    f32 m_fFadeEndVolume = 1.0f;
    f32 m_fFadeProgress = 1.0f;
    f32 m_fFadeTime = 0.0f;
    u32 m_uNameHash = 0;
};

class Orvan_Sound_Mixer_Preset
{
public:
    explicit Orvan_Sound_Mixer_Preset(const char* pszName);
    ~Orvan_Sound_Mixer_Preset();
    Orvan_Sound_Mixer_Preset(const Orvan_Sound_Mixer_Preset&) = delete;
    Orvan_Sound_Mixer_Preset& operator=(const Orvan_Sound_Mixer_Preset&) = delete;

    u32 m_uEntryCount = 0;
    Orvan_Sound_Mixer_Channel_Settings** m_ppxEntries = nullptr;
    f32 m_fValue = 0.0f;
    u32 m_uNameHash = 0;
};

class Orvan_Sound_Mixer
{
public:
    ~Orvan_Sound_Mixer();
    // True when it recomputed the channels' volumes.
    bool Update();

    u32 m_uChannelCount = 0;
    Orvan_Sound_Mixer_Channel** m_ppxChannels = nullptr;
    // Every preset read, also those whose name an earlier one took.
    u32 m_uPresetCount = 0;
    Orvan_Sound_Mixer_Preset** m_ppxPresets = nullptr;
    f32 m_fMasterVolume = 1.0f;
    u32 m_uUpdateStamp = 0;
    bool m_bChanged = true;
};

class Orvan_Sound_Mixer_System
{
public:
    static constexpr u32 DEFAULT_PRESET_HASH = 0x5C13D641;
    static constexpr u32 MASTER_CHANNEL_HASH = 0xBF8D2A62;
    static constexpr u32 MUSIC_CHANNEL_HASH = 104263205;

    static void Initialise();
    static bool Update();
    // Applies the default preset at once.
    static void Reset();
    static void Shutdown();
    static Orvan_Sound_Mixer_Channel* FindChannelInternal(unsigned int uHash);
    // False when there is no such preset.
    static bool SetPreset(unsigned int uPresetHash, float fFadeTime);
    // The channel's volume; the master volume for null.
    static float GetMixerVolume(const Orvan_Sound_Mixer_Channel* pxChannel);
    static bool IsIgnoreGameSpeedPitch(const Orvan_Sound_Mixer_Channel* pxChannel);
    static void SetChanged();
    static void DeleteChannel(unsigned int uHash, Orvan_Sound_Mixer_Channel** ppxChannel);
    static void DeletePreset(unsigned int uHash, Orvan_Sound_Mixer_Preset** ppxPreset);

    static Orvan_Sound_Mixer* s_pxInstance;
    static bool s_bShuttingDown;
};

extern Orvan_TemplateHashTree<Orvan_Sound_Mixer_Channel*> g_xMixerChannelTree;
extern Orvan_TemplateHashTree<Orvan_Sound_Mixer_Preset*> g_xMixerPresetTree;

// Chunk "SDMX": the mixer, versions 0 and 1; refused once channels exist.
class Orvan_Chunk_SoundEvent_Mixer : public Orvan_Chunk_Header
{
public:
    static constexpr u32 HEADER_LENGTH = 16;
    int Process(int iFile) const;
    int Process(Orvan_Chunk_Stream& rxStream) const;
};
