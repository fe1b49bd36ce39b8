#pragma once
// Sound events and samples. An event is a named recipe for one kind of
// noise: child playables (samples or further events), a playback type that
// picks which of them sound on each play, random ranges of volume, pitch and
// delay, an optional fixed pan and fade, a placement, a mixer channel and
// the limits the event system checks. A sample wraps one sound ID with a
// volume, a pitch and a loop flag. Both are known by the name hash of their
// names and are made only by the chunk readers below.
#include "engine/core/Orvan_Types.h"
#include "engine/files/Orvan_Chunk_Header.h"
#include "engine/sound/Orvan_Sound_System.h"

class Orvan_Chunk_Stream;
class Orvan_PrimeSearch;
class Orvan_Sound_Mixer_Channel;

// The parameters of one play, handed down the tree of playables.
struct Orvan_Sound_PlayParams
{
    f32 m_fVolume = 1.0f;
    f32 m_fPitch = 1.0f;
    f32 m_fDelay = 0.0f;
    f32 m_fPan = 0.5f;
    f32 m_fFade = 1.0f;
    bool m_bHasPanAndFade = false;
    // Null until a playable chooses one; null also means the master volume.
    const Orvan_Sound_Mixer_Channel* m_pxMixerChannel = nullptr;
};

class Orvan_Sound_Playable
{
public:
    virtual ~Orvan_Sound_Playable() {}
    virtual void FillInPlayParams(Orvan_Sound_PlayParams& rxParams) const = 0;
    virtual bool IsMetaEvent() const = 0;
    virtual bool IsSample() const = 0;
};

enum ORVAN_SOUND_PLAYBACK_TYPE : i32
{
    ORVAN_SOUND_PLAYBACK_ALL = 0,
    ORVAN_SOUND_PLAYBACK_SEQUENCE = 1,
    ORVAN_SOUND_PLAYBACK_CYCLE = 2,
    ORVAN_SOUND_PLAYBACK_RANDOM = 3,
    ORVAN_SOUND_PLAYBACK_SHUFFLE = 4,
    ORVAN_SOUND_PLAYBACK_VARIABLE = 5,
};

class Orvan_Sound_Event : public Orvan_Sound_Playable
{
public:
    // Children a type-0 or type-5 play starts at once.
    static constexpr u32 MAX_SIMULTANEOUS_CHILDREN = 4;
    static constexpr u32 VARIABLE_PARAMETER_COUNT = 6;
    static constexpr f32 NO_AUDIBLE_RANGE = 1.0e30f;

    // Enters the event in the storage under its name's hash.
    explicit Orvan_Sound_Event(const char* pszName);
    // Frees its own arrays, not the children.
    ~Orvan_Sound_Event() override;
    Orvan_Sound_Event(const Orvan_Sound_Event&) = delete;
    Orvan_Sound_Event& operator=(const Orvan_Sound_Event&) = delete;

    // Three draws of the shared generator on every call.
    void FillInPlayParams(Orvan_Sound_PlayParams& rxParams) const override;
    bool IsMetaEvent() const override { return m_bMetaEvent; }
    bool IsSample() const override { return false; }

    // Chooses a child by the playback type; null without children.
    Orvan_Sound_Playable* GetPlayableSound() const;
    // The child at an index, null past the end.
    Orvan_Sound_Playable* GetPlayableSound(unsigned int uIndex) const;
    void SetPlaybackType(ORVAN_SOUND_PLAYBACK_TYPE eType);
    ORVAN_SOUND_PLAYBACK_TYPE GetPlaybackType() const { return m_ePlaybackType; }
    // The six variable parameters, or null unless the type is 5.
    const f32* GetVariableParams() const { return m_pfVariableParams; }
    // Replaces the children (the readers and tests build events with it).
    void SetChildren(Orvan_Sound_Playable* const* ppxChildren, u32 uCount);

    u32 m_uChildCount = 0;
    Orvan_Sound_Playable** m_ppxChildren = nullptr;
    bool m_bMetaEvent = false;
    bool m_bLooping = false;
    mutable u32 m_uCurrentIndex = 0;
    Orvan_PrimeSearch* m_pxShuffleSearch = nullptr;
    f32 m_fVolumeMin = 1.0f;
    f32 m_fVolumeMax = 1.0f;
    f32 m_fPitchMin = 1.0f;
    f32 m_fPitchMax = 1.0f;
    f32 m_fDelayMin = 0.0f;
    f32 m_fDelayMax = 0.0f;
    f32 m_fPan = 0.5f;
    f32 m_fFade = 1.0f;
    f32 m_fUnused = 0.0f;
    ORVAN_SOUND_PLAYBACK_TYPE m_ePlaybackType = ORVAN_SOUND_PLAYBACK_SHUFFLE;
    const Orvan_Sound_Mixer_Channel* m_pxMixerChannel = nullptr;
    f32* m_pfVariableParams = nullptr;
    bool m_bRepeat = false;
    bool m_bPrefersEQ = true;
    bool m_bUsePanAndFade = false;
    i32 m_iSpatialMode = 0;
    f32 m_fInnerRadius = 5.0f;
    f32 m_fFarRadius = 30.0f;
    u32 m_uMaxInstances = 0;
    u32 m_uFreeSlotReserve = 0;
    u32 m_uInstanceGroup = 0;
    f32 m_fAudibleRange = NO_AUDIBLE_RANGE;
    u32 m_uNameHash = 0;
    i32 m_iReferenceCount = 0;
    // Loaded before the reset point: no level reset deletes it.
    bool m_bPermanent = false;
};

class Orvan_Sound_Sample : public Orvan_Sound_Playable
{
public:
    // Enters the sample in the storage under its name's hash.
    explicit Orvan_Sound_Sample(const char* pszName);
    ~Orvan_Sound_Sample() override;
    Orvan_Sound_Sample(const Orvan_Sound_Sample&) = delete;
    Orvan_Sound_Sample& operator=(const Orvan_Sound_Sample&) = delete;

    void FillInPlayParams(Orvan_Sound_PlayParams& rxParams) const override;
    bool IsMetaEvent() const override { return false; }
    bool IsSample() const override { return true; }

    Orvan_Sound_ID m_uSoundID = 0;
    f32 m_fVolume = 1.0f;
    f32 m_fPitch = 1.0f;
    bool m_bLoop = false;
    u32 m_uNameHash = 0;
    bool m_bPermanent = false;
};

// Each reader reads its chunk's one record from the file (or a stream laid
// over the body) and returns 1 when it used it, 0 when it refused it; a
// refusal of a version, or of a sample's or an event's record cut short
// after its name, is named (iFile as for Orvan_ChunkLoading_System::Refuse).

// Chunk "SDSM": a sample, versions 0 to 3.
class Orvan_Chunk_SoundEvent_Sample : public Orvan_Chunk_Header
{
public:
    static constexpr u32 HEADER_LENGTH = 16;
    int Process(int iFile) const;
    int Process(Orvan_Chunk_Stream& rxStream, int iFile = -1) const;
};

// Chunk "SDEV": an event, versions 0 to 5 (4 is laid out as 3).
class Orvan_Chunk_SoundEvent_Event : public Orvan_Chunk_Header
{
public:
    static constexpr u32 HEADER_LENGTH = 16;
    int Process(int iFile) const;
    int Process(Orvan_Chunk_Stream& rxStream, int iFile = -1) const;
};

// Chunk "SDMA": a further name of an event, version 0.
class Orvan_Chunk_SoundEvent_Mapping : public Orvan_Chunk_Header
{
public:
    static constexpr u32 HEADER_LENGTH = 16;
    int Process(int iFile) const;
    int Process(Orvan_Chunk_Stream& rxStream, int iFile = -1) const;
};

// Chunk "SDGS": the default instance limit, version 0.
class Orvan_Chunk_SoundEvent_GlobalSettings : public Orvan_Chunk_Header
{
public:
    static constexpr u32 HEADER_LENGTH = 16;
    int Process(int iFile) const;
    int Process(Orvan_Chunk_Stream& rxStream, int iFile = -1) const;
};
