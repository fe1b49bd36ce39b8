#pragma once
// Writers of the sound chunks and resources, big-endian, into a
// ChunkFileWriter: DSP ADPCM sound resources (with an encoder of our own),
// samples (SDSM), events (SDEV), event names (SDMA), global settings (SDGS),
// the mixer (SDMX) and the streamed-sound table. Tests, fuzz seeds and the
// demo disc make their sound data with them.
#include "engine/core/Orvan_Types.h"
#include "tools/ChunkFileWriter.h"

#include <string>
#include <vector>

namespace SoundChunkWriter
{
// ---- DSP ADPCM --------------------------------------------------------------------

// The eight predictor pairs the encoder chooses from (11-bit fixed point).
extern const i16 DEFAULT_COEFFICIENTS[16];

struct Adpcm
{
    i16 aiCoefficients[16] = {};
    std::vector<u8> xData; // frames of 8 bytes
    u32 uSamples = 0;
    // The first sample's nibble and the last one's, from the data start.
    u32 StartNibble() const { return 2; }
    u32 EndNibble() const;
    u16 FirstPredScale() const { return xData.empty() ? 0 : xData[0]; }
};
// Encodes 16-bit samples, frame by frame choosing the pair and scale that
// decode closest to the input.
Adpcm EncodeAdpcm(const std::vector<i16>& xSamples, const i16* piCoefficients = DEFAULT_COEFFICIENTS);

// A sine of the frequency, amplitude and length (in samples at the rate).
std::vector<i16> Sine(float fFrequency, float fAmplitude, u32 uSamples, u32 uRate);

struct Sound
{
    Adpcm xAdpcm;
    u32 uSampleRate = 32000;
    bool bLooping = false;
    // Header words a test wants different from the encoded data's.
    i64 iStartAddress = -1;
    i64 iEndAddress = -1;
};
// The 96-byte header.
std::vector<u8> DspHeader(const Sound& rxSound);
// A sound resource: zeros (uZeroRun bytes), the tag "DSP", the header, the
// data.
std::vector<u8> SoundResource(const Sound& rxSound, u32 uZeroRun = 0);
// An RSCF chunk of type 3 holding it; the parameter is the sound's ID.
void AddSound(ChunkFileWriter& rxWriter, const std::string& xName, u32 uID, const Sound& rxSound);
// The platform resource (type 0, sub-type 5) listing streamed sounds.
struct StreamedSound
{
    u32 uNameHash;
    i32 iOffset;
    i32 iSize;
};
void AddStreamedSounds(ChunkFileWriter& rxWriter, const std::string& xName, const std::vector<StreamedSound>& xSounds);

// ---- sound events ----------------------------------------------------------------

struct Sample
{
    u32 uVersion = 3;
    std::string xName;
    u32 uSoundHash = 0;
    f32 fFirstVolume = 1.0f;
    f32 fPitch = 1.0f;
    f32 fVolume = 1.0f;
    bool bLoop = false;
    i32 iExtraCount = 0;
};
void AddSample(ChunkFileWriter& rxWriter, const Sample& rxSample);

struct Child
{
    u32 uNameHash;
    i32 iKind; // 0 a sample, else an event
};
struct Event
{
    u32 uVersion = 5;
    std::string xName;
    f32 fVolumeMin = 1.0f, fVolumeMax = 1.0f;
    f32 fPitchMin = 1.0f, fPitchMax = 1.0f;
    f32 fDelayMin = 0.0f, fDelayMax = 0.0f;
    f32 fPan = 0.5f, fFade = 1.0f;
    f32 fUnused = 0.0f;
    i32 iPlaybackType = 4;
    bool bRepeat = false;
    bool bPrefersEQ = true;
    bool bUsePanAndFade = false;
    bool bLooping = false;
    i32 iSpatialMode = 0;
    f32 fInnerRadius = 5.0f;
    f32 fFarRadius = 30.0f;
    std::vector<Child> xChildren;
    f32 afVariable[6] = {1, 1, 1, 1, 1, 1};
    std::string xChannel = "master";
    f32 fAudibleRange = 1.0e30f;
    u32 uMaxInstances = 0;
    u32 uFreeSlotReserve = 0;
    u32 uInstanceGroup = 0;
};
void AddEvent(ChunkFileWriter& rxWriter, const Event& rxEvent);
void AddMapping(ChunkFileWriter& rxWriter, u32 uNewHash, u32 uExistingHash, u32 uVersion = 0);
void AddGlobalSettings(ChunkFileWriter& rxWriter, u32 uDefaultMaxInstances, u32 uVersion = 0);

struct ChannelSettings
{
    f32 fVolume = 1.0f;
    bool bMuted = false;
    bool bSoloed = false;
    bool bIgnoreGameSpeedPitch = false;
};
struct Channel
{
    std::string xName;
    std::string xOutput;
    ChannelSettings xSettings;
};
struct PresetEntry
{
    std::string xChannel;
    ChannelSettings xSettings;
};
struct Preset
{
    std::string xName;
    std::vector<PresetEntry> xEntries;
};
struct Mixer
{
    u32 uVersion = 1;
    f32 fMasterVolume = 1.0f;
    std::vector<Channel> xChannels;
    std::vector<Preset> xPresets;
};
void AddMixer(ChunkFileWriter& rxWriter, const Mixer& rxMixer);
} // namespace SoundChunkWriter
