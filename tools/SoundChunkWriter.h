#pragma once
// Writers of the sound chunks and resources, big-endian, into a
// ChunkFileWriter: DSP ADPCM sound resources (with an encoder of our own),
// samples (SDSM), events (SDEV), event names (SDMA), global settings (SDGS),
// the mixer (SDMX) and the streamed-sound table. Tests, fuzz seeds and the
// demo disc make their sound data with them.
#include "engine/core/Orvan_Types.h"
#include "tools/ChunkFileWriter.h"

#include "engine/core/Orvan_Vector.h"

#include <array>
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

// ---- music ---------------------------------------------------------------------------

// One interactive-music track; segments by state 0 to 12 (first file, file
// count, fade-in, fade-out).
struct MetaSegment
{
    i32 iFirstFile = 0;
    i32 iFileCount = 0;
    f32 fFadeIn = 0.0f;
    f32 fFadeOut = 0.0f;
};
struct MetaFile
{
    std::string xName;
    f32 fLevel = 1.0f;
};
struct MetaTrack
{
    std::string xName;
    u32 uHash = 0;
    f32 fIdleTimeout = 0.0f;
    f32 afTempo[3] = {0, 0, 0};
    f32 afBeatsPerBar[3] = {0, 0, 0};
    f32 fLevel = 1.0f;
    u32 uFlags = 0;
    i32 iDefaultState = 4;
    MetaSegment axSegments[13];
    std::vector<MetaFile> xFiles;
};
// The MMUS chunk; versions below 2 write segments 0, 1 and 4 to 12.
void AddMetaMusic(ChunkFileWriter& rxWriter, const std::vector<MetaTrack>& xTracks, u32 uVersion = 5,
                  u32 uFlags = 0);

// Entity records (chunk buffers) of the music trigger (type 24) and the
// interactive-music trigger (type 31), newest versions.
std::vector<u8> MusicTriggerBuffer(bool bActive, u32 uTrack, f32 fFadeTime, bool bLoop, f32 fLevel);
std::vector<u8> MetaMusicTriggerBuffer(bool bActive, u32 uTrackHash, u32 uFlags);

// ---- the level's placed sound ------------------------------------------------------------

struct Phonon
{
    u32 uGUID = 999;
    u32 uEventHash = 0;
    Orvan_Vector_3 xPosition = {0, 0, 0};
    bool bUseOrientation = false;
    f32 afOrientation[4] = {0, 0, 0, 1};
    f32 fMinRadius = 1.0f;
    f32 fMaxRadius = 20.0f;
    Orvan_Vector_3 xCuboidMin = {0, 0, 0};
    Orvan_Vector_3 xCuboidMax = {0, 0, 0};
    bool bUseCuboid = false;
    bool bInitiallyActive = true;
    bool bTriggerByVolume = false;
    bool bUseFalloffVolume = false;
    bool bInvertFalloffVolume = false;
    f32 afFalloffBox[6] = {0, 0, 0, 0, 0, 0};
    f32 afFalloffOrientation[4] = {0, 0, 0, 1};
    bool bTriggerSphere = false;
    f32 fTriggerRadius = 0.0f;
    bool bTriggerBox = false;
    f32 afTriggerBox[6] = {0, 0, 0, 0, 0, 0};
};
// The SDPH chunk; flag bit 0 adds editor data to each record.
void AddPhonons(ChunkFileWriter& rxWriter, const std::vector<Phonon>& xPhonons, u32 uVersion = 1, u32 uFlags = 0);
// The sound controller's record (type 14, both halves).
std::vector<u8> SoundControllerBuffer(bool bActive, u32 uPhononGUID);

// SHSN: (shape hash, second word, destroyed sound) per record.
void AddShapeSounds(ChunkFileWriter& rxWriter, const std::vector<std::array<u32, 3>>& xRecords, u32 uVersion = 0);
// MRVB: a default type and one type per module.
void AddModuleReverb(ChunkFileWriter& rxWriter, i32 iDefault, const std::vector<i32>& xTypes, u32 uVersion = 0);

struct AmbienceVolume
{
    std::string xFileName;
    f32 fLevel = 1.0f;
    f32 afCoreBox[6] = {0, 0, 0, 0, 0, 0};
    f32 afEdgeBox[6] = {0, 0, 0, 0, 0, 0};
    f32 afOrientation[4] = {0, 0, 0, 1};
    u32 uMixerChannel = 0;
    u32 uFlags = 1;
    u32 uID = 0;
    f32 fCoreRadius = 5.0f;
    f32 fEdgeRadius = 20.0f;
    Orvan_Vector_3 xSphereCentre = {0, 0, 0};
};
struct Ambience
{
    u32 uVersion = 7;
    u32 uLevelFlags = 0;
    u32 uNextID = 1;
    u32 uDefaultCount = 1;
    f32 fDefaultLevel = 1.0f;
    std::string xDefaultFile;
    u32 uDefaultChannel = 0;
    std::vector<AmbienceVolume> xVolumes;
};
// The SBSN chunk with a box tree over the volumes' edge boxes.
void AddAmbience(ChunkFileWriter& rxWriter, const Ambience& rxAmbience);
// The ambience controller's record (type 76).
std::vector<u8> AmbienceControllerBuffer(u32 uVolumeID);
} // namespace SoundChunkWriter
