/*
 * Encodes 16-bit samples as ADPCM and serialises sounds, events, mixers, music and placed sound
 * into chunks, resources or entity records. Sample data passes from EncodeAdpcm through DspHeader
 * and SoundResource into a level resource. The chunk functions open a chunk, stream their fields
 * in a fixed order and close it; fields carry no tags, so the version tests decide the layout and
 * must use the same version that was given to BeginChunk. Entity records are described through the
 * engine's own DescribePart functions. The only state shared between functions is a thread-local
 * pointer, set while the ambience tree is built.
 */
#include "tools/SoundChunkWriter.h"

#include "engine/core/Orvan_Endian.h"
#include "engine/core/Orvan_GetHashID.h"
#include "engine/entity/Orvan_EntityRecord.h"
#include "engine/files/Orvan_RecordCodec.h"
#include "engine/sound/Orvan_ServerEntity_MetaMusicTrigger.h"
#include "engine/sound/Orvan_ServerEntity_MusicTrigger.h"
#include "engine/sound/Orvan_ServerEntity_SoundController.h"
#include "engine/sound/Orvan_ServerEntity_StreamingBackgroundSoundController.h"
#include "engine/physics/Orvan_AABB_Tree.h"
#include "engine/core/Orvan_Quat.h"
#include "tools/EntityChunkWriter.h"
#include "tools/BigEndianBytes.h"
#include "tools/LevelChunkWriter.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

namespace SoundChunkWriter
{
// No prediction, the last sample, and six blends of the last two.
const i16 DEFAULT_COEFFICIENTS[16] = {0,    0,     2048, 0,     4096, -2048, 3584, -1536,
                                      3072, -1024, 1024, 0,     3840, -1792, 2560, -512};

namespace
{
// A frame is 8 bytes: one header byte and 14 samples of four bits. Counted in nibbles that is 16,
// with the first two taken by the header.
constexpr u32 SAMPLES_PER_FRAME = 14;

i32 Clamp16(i64 i) { return i > 32767 ? 32767 : (i < -32768 ? -32768 : static_cast<i32>(i)); }

// Floor division by 2048, as the decoder's arithmetic shift.
i64 Shift11(i64 i) { return i >= 0 ? i / 2048 : -((-i + 2047) / 2048); }

// One trial encoding of a frame, with the last two decoded samples, from which the next frame
// predicts. The error starts at the maximum so that the first trial replaces it.
struct FrameChoice
{
    u8 ucHeader = 0;
    u8 aucNibbles[SAMPLES_PER_FRAME] = {};
    i16 iHistory1 = 0;
    i16 iHistory2 = 0;
    i64 iError = std::numeric_limits<i64>::max();
};

// Tries the 8 coefficient pairs with 13 scales, 104 runs over the same samples, and keeps the run
// with the smallest sum of squared errors. The comparison is strict, so on a tie the earlier pair,
// then the smaller scale, wins.
FrameChoice EncodeFrame(const i16* piSamples, const i16* piCoefficients, i16 iHistory1, i16 iHistory2)
{
    FrameChoice xBest;
    for (int p = 0; p < 8; ++p)
    {
        const i64 c1 = piCoefficients[2 * p];
        const i64 c2 = piCoefficients[2 * p + 1];
        for (int s = 0; s <= 12; ++s)
        {
            FrameChoice xTry;
            xTry.ucHeader = static_cast<u8>((p << 4) | s);
            xTry.iError = 0;
            i64 h1 = iHistory1;
            i64 h2 = iHistory2;
            for (u32 i = 0; i < SAMPLES_PER_FRAME; ++i)
            {
                // 1024 is half of 2048, so the floor in Shift11 rounds to nearest. The history
                // holds decoded samples, not the input, because a decoder has only those to
                // predict from; using the input would let the two drift apart.
                const i64 iBase = 1024 + c1 * h1 + c2 * h2;
                const i64 iPrediction = Shift11(iBase);
                const double dStep = static_cast<double>(1 << s);
                // With the pair 2048, 0, a previous sample of 100, an input of 1000 and scale 7,
                // the prediction is 100 and 900 / 128 rounds to 7. That decodes to 7 * 128 + 100 =
                // 996, which adds 4 * 4 = 16 to the error.
                i64 n = static_cast<i64>(std::lround(static_cast<double>(piSamples[i] - iPrediction) / dStep));
                // Four signed bits hold -8 to 7. A scale too small for the signal saturates here,
                // and the larger error makes the search prefer another one.
                n = n > 7 ? 7 : (n < -8 ? -8 : n);
                const i32 iDecoded = Clamp16(Shift11(n * (1 << s) * 2048 + iBase));
                const i64 iDiff = piSamples[i] - iDecoded;
                xTry.iError += iDiff * iDiff;
                // Masking keeps the low four bits of the two's complement value, so -3 is stored
                // as 13.
                xTry.aucNibbles[i] = static_cast<u8>(n & 15);
                h2 = h1;
                h1 = iDecoded;
            }
            xTry.iHistory1 = static_cast<i16>(h1);
            xTry.iHistory2 = static_cast<i16>(h2);
            if (xTry.iError < xBest.iError)
                xBest = xTry;
        }
    }
    return xBest;
}

// Writes the text with its terminating zero, then zeros up to a multiple of four. "master" takes 7
// bytes and one of padding; an empty string still takes four. The outer & 3 turns a padding of 4
// into none.
void PutString(Orvan_Chunk_Stream& rxBody, const std::string& xText)
{
    const u32 uBytes = static_cast<u32>(xText.size() + 1);
    rxBody.Write(uBytes, xText.c_str());
    rxBody.WritePadding((4 - (uBytes & 3)) & 3, 0);
}

// Shared by the mixer's channels and its preset entries, which therefore have the same settings
// layout. The constants fill fields for which ChannelSettings has no member. Pass the version of
// the enclosing chunk, as it decides whether the last flag is present.
void PutSettings(Orvan_Chunk_Stream& rxBody, const ChannelSettings& rxSettings, u32 uVersion)
{
    rxBody << rxSettings.fVolume << 0.5f << 1.0f << false << rxSettings.bMuted << rxSettings.bSoloed;
    if (uVersion >= 1)
        rxBody << rxSettings.bIgnoreGameSpeedPitch;
}

using BigEndianBytes::PutU16;
using BigEndianBytes::PutU32;
} // namespace

u32 Adpcm::EndNibble() const
{
    // Without samples the end equals the start nibble; the subtraction below would wrap around.
    if (uSamples == 0)
        return 2;
    const u32 uLast = uSamples - 1;
    // For 20 samples the last index is 19, which is sample 5 of frame 1: 16 + 2 + 5 = 23. The 2
    // steps over the frame's header byte.
    return (uLast / SAMPLES_PER_FRAME) * 16 + 2 + uLast % SAMPLES_PER_FRAME;
}

Adpcm EncodeAdpcm(const std::vector<i16>& xSamples, const i16* piCoefficients)
{
    Adpcm xResult;
    // The coefficients travel with the data because it decodes correctly only with the ones it was
    // encoded with. The pointer must lead to 16 values.
    for (int i = 0; i < 16; ++i)
        xResult.aiCoefficients[i] = piCoefficients[i];
    xResult.uSamples = static_cast<u32>(xSamples.size());
    // The history begins at zero, which agrees with the zeros DspHeader writes after the initial
    // predictor and scale, and then carries over from frame to frame.
    i16 iHistory1 = 0;
    i16 iHistory2 = 0;
    for (size_t uAt = 0; uAt < xSamples.size(); uAt += SAMPLES_PER_FRAME)
    {
        // A short last frame is filled up with zero samples, so the data consists of whole frames.
        // 20 samples give 16 bytes, while uSamples remains 20 and marks the real end.
        i16 aiFrame[SAMPLES_PER_FRAME] = {};
        for (u32 i = 0; i < SAMPLES_PER_FRAME && uAt + i < xSamples.size(); ++i)
            aiFrame[i] = xSamples[uAt + i];
        const FrameChoice xChoice = EncodeFrame(aiFrame, piCoefficients, iHistory1, iHistory2);
        xResult.xData.push_back(xChoice.ucHeader);
        // The earlier sample of each pair goes into the high nibble.
        for (u32 i = 0; i < SAMPLES_PER_FRAME; i += 2)
            xResult.xData.push_back(static_cast<u8>(xChoice.aucNibbles[i] << 4 | xChoice.aucNibbles[i + 1]));
        iHistory1 = xChoice.iHistory1;
        iHistory2 = xChoice.iHistory2;
    }
    return xResult;
}

// The rounded value is narrowed to 16 bits without a clamp, so the amplitude has to stay within
// 32767.
std::vector<i16> Sine(float fFrequency, float fAmplitude, u32 uSamples, u32 uRate)
{
    std::vector<i16> x(uSamples);
    for (u32 i = 0; i < uSamples; ++i)
        x[i] = static_cast<i16>(std::lround(fAmplitude * std::sin(6.283185307 * fFrequency * i / uRate)));
    return x;
}

std::vector<u8> DspHeader(const Sound& rxSound)
{
    const Adpcm& a = rxSound.xAdpcm;
    // A negative override selects the address computed from the data, which leaves 0 usable as an
    // explicit value.
    const u32 uStart = rxSound.iStartAddress >= 0 ? static_cast<u32>(rxSound.iStartAddress) : a.StartNibble();
    const u32 uEnd = rxSound.iEndAddress >= 0 ? static_cast<u32>(rxSound.iEndAddress) : a.EndNibble();
    std::vector<u8> x;
    PutU32(x, a.uSamples);
    // Two nibbles per byte, frame headers included: 20 samples are 16 bytes of data and count as
    // 32 nibbles here.
    PutU32(x, static_cast<u32>(a.xData.size() * 2));
    PutU32(x, rxSound.uSampleRate);
    PutU16(x, rxSound.bLooping ? 1 : 0);
    PutU16(x, 0);
    PutU32(x, uStart);
    PutU32(x, uEnd);
    // The same start value serves as loop start and as initial position, so by default a looping
    // sound repeats from its first sample. That is why the loop context below repeats the first
    // frame's predictor and scale.
    PutU32(x, uStart);
    for (i16 c : a.aiCoefficients)
        PutU16(x, static_cast<u16>(c));
    PutU16(x, 0);                  // gain
    PutU16(x, a.FirstPredScale()); // initial predictor and scale
    PutU16(x, 0);
    PutU16(x, 0);
    PutU16(x, a.FirstPredScale()); // loop context
    PutU16(x, 0);
    PutU16(x, 0);
    // The fields above come to 74 bytes: 28 before the coefficients, 32 of coefficients and 14
    // after. Zeros fill the remaining 22.
    x.resize(96, 0);
    return x;
}

// The audio data begins at uZeroRun + 4 + 96, so at byte 100 without a zero run. The addresses in
// the header count from the start of that data and do not change with the run.
std::vector<u8> SoundResource(const Sound& rxSound, u32 uZeroRun)
{
    std::vector<u8> x(uZeroRun, 0);
    x.push_back('D');
    x.push_back('S');
    x.push_back('P');
    x.push_back(0);
    const std::vector<u8> xHeader = DspHeader(rxSound);
    x.insert(x.end(), xHeader.begin(), xHeader.end());
    x.insert(x.end(), rxSound.xAdpcm.xData.begin(), rxSound.xAdpcm.xData.end());
    return x;
}

void AddSound(ChunkFileWriter& rxWriter, const std::string& xName, u32 uID, const Sound& rxSound)
{
    LevelChunkWriter::AddResource(rxWriter, 3, uID, xName, SoundResource(rxSound));
}

// The table is a zero word, the count, and 12 bytes for each sound, so two sounds take 32 bytes.
// Offsets and sizes are signed, and a negative one keeps its bit pattern through the cast.
void AddStreamedSounds(ChunkFileWriter& rxWriter, const std::string& xName, const std::vector<StreamedSound>& xSounds)
{
    std::vector<u8> x;
    PutU32(x, 0);
    PutU32(x, static_cast<u32>(xSounds.size()));
    for (const StreamedSound& s : xSounds)
    {
        PutU32(x, s.uNameHash);
        PutU32(x, static_cast<u32>(s.iOffset));
        PutU32(x, static_cast<u32>(s.iSize));
    }
    LevelChunkWriter::AddResource(rxWriter, 0, 5, xName, x);
}

// Newer versions only append: a version 1 body is a version 3 body cut short. Empty strings stand
// in for text fields that Sample does not have.
void AddSample(ChunkFileWriter& rxWriter, const Sample& rxSample)
{
    Orvan_Chunk_Stream& rxBody = rxWriter.BeginChunk(Orvan_ChunkID("SDSM"), rxSample.uVersion);
    PutString(rxBody, rxSample.xName);
    rxBody << rxSample.uSoundHash;
    PutString(rxBody, "");
    rxBody << rxSample.fFirstVolume << rxSample.fPitch << rxSample.fVolume << rxSample.bLoop;
    PutString(rxBody, "");
    PutString(rxBody, "");
    if (rxSample.uVersion >= 1)
    {
        // The count is written as given, with a pair of zero words per item. A negative count is
        // written too, but no pairs follow it.
        rxBody << rxSample.iExtraCount;
        for (i32 i = 0; i < rxSample.iExtraCount; ++i)
            rxBody << 0u << 0u;
    }
    if (rxSample.uVersion >= 2)
        PutString(rxBody, "");
    if (rxSample.uVersion >= 3)
        rxBody << false;
    rxWriter.EndChunk();
}

// Unlike in a sample, a newer version also inserts a field in the middle: bLooping sits before the
// spatial mode. Version 4 adds nothing, so its body is laid out like version 3.
void AddEvent(ChunkFileWriter& rxWriter, const Event& e)
{
    Orvan_Chunk_Stream& rxBody = rxWriter.BeginChunk(Orvan_ChunkID("SDEV"), e.uVersion);
    PutString(rxBody, e.xName);
    rxBody << e.fVolumeMin << e.fVolumeMax << e.fPitchMin << e.fPitchMax << e.fDelayMin << e.fDelayMax << e.fPan
           << e.fFade << e.fUnused << e.iPlaybackType << e.bRepeat << e.bPrefersEQ << e.bUsePanAndFade;
    if (e.uVersion >= 1)
        rxBody << e.bLooping;
    rxBody << e.iSpatialMode << e.fInnerRadius << e.fFarRadius << static_cast<u32>(e.xChildren.size());
    for (const Child& c : e.xChildren)
        rxBody << c.uNameHash << c.iKind;
    // These six floats are present for playback type 5 alone. Writing them for another type would
    // shift the channel name and everything after it.
    if (e.iPlaybackType == 5)
    {
        for (f32 f : e.afVariable)
            rxBody << f;
    }
    PutString(rxBody, e.xChannel);
    PutString(rxBody, "");
    PutString(rxBody, "");
    rxBody << false;
    if (e.uVersion >= 2)
        rxBody << false;
    if (e.uVersion >= 3)
        PutString(rxBody, "");
    if (e.uVersion >= 5)
    {
        rxBody << e.fAudibleRange << e.uMaxInstances << e.uFreeSlotReserve << e.uInstanceGroup;
        PutString(rxBody, "");
    }
    rxWriter.EndChunk();
}

// The version is only handed to BeginChunk; the body has the same layout for any value.
void AddMapping(ChunkFileWriter& rxWriter, u32 uNewHash, u32 uExistingHash, u32 uVersion)
{
    Orvan_Chunk_Stream& rxBody = rxWriter.BeginChunk(Orvan_ChunkID("SDMA"), uVersion);
    PutString(rxBody, "");
    rxBody << uNewHash << uExistingHash;
    rxWriter.EndChunk();
}

void AddGlobalSettings(ChunkFileWriter& rxWriter, u32 uDefaultMaxInstances, u32 uVersion)
{
    Orvan_Chunk_Stream& rxBody = rxWriter.BeginChunk(Orvan_ChunkID("SDGS"), uVersion);
    rxBody << uDefaultMaxInstances;
    rxWriter.EndChunk();
}

// Channels come first, then presets with their entries, each list preceded by its count. One
// version governs the settings in both.
void AddMixer(ChunkFileWriter& rxWriter, const Mixer& rxMixer)
{
    Orvan_Chunk_Stream& rxBody = rxWriter.BeginChunk(Orvan_ChunkID("SDMX"), rxMixer.uVersion);
    rxBody << rxMixer.fMasterVolume << static_cast<u32>(rxMixer.xChannels.size());
    for (const Channel& c : rxMixer.xChannels)
    {
        PutString(rxBody, c.xName);
        PutString(rxBody, c.xOutput);
        PutSettings(rxBody, c.xSettings, rxMixer.uVersion);
    }
    rxBody << static_cast<u32>(rxMixer.xPresets.size());
    for (const Preset& p : rxMixer.xPresets)
    {
        PutString(rxBody, p.xName);
        rxBody << 0.0f << static_cast<u32>(p.xEntries.size());
        for (const PresetEntry& e : p.xEntries)
        {
            PutString(rxBody, "");
            // The channel list stores names as text, but an entry stores only the hash. Use the
            // same spelling as the channel's xName, so that both lead to the same hash.
            rxBody << Orvan_GetHashID(e.xChannel.c_str());
            PutSettings(rxBody, e.xSettings, rxMixer.uVersion);
        }
    }
    rxWriter.EndChunk();
}
void AddMetaMusic(ChunkFileWriter& rxWriter, const std::vector<MetaTrack>& xTracks, u32 uVersion, u32 uFlags)
{
    // The number of tracks goes to BeginChunk as an extra word and is not repeated in the body.
    Orvan_Chunk_Stream& rxBody =
        rxWriter.BeginChunk(Orvan_ChunkID("MMUS"), uVersion, uFlags, {static_cast<u32>(xTracks.size())});
    for (const MetaTrack& t : xTracks)
    {
        PutString(rxBody, t.xName);
        rxBody << t.uHash << t.fIdleTimeout << t.afTempo[0] << t.afBeatsPerBar[0];
        // The version tests are out of numerical order because they follow the position of the
        // fields in the record. Sorting them by version would change the layout.
        if (uVersion >= 4)
            rxBody << t.afTempo[1] << t.afBeatsPerBar[1] << t.afTempo[2] << t.afBeatsPerBar[2];
        if (uVersion >= 1)
            rxBody << t.fLevel;
        if (uVersion >= 3)
            rxBody << t.uFlags;
        if (uVersion >= 5)
            rxBody << t.iDefaultState;
        for (int s = 0; s < 13; ++s)
        {
            // Older versions write 11 segments of 16 bytes, 176 instead of 208. The array index
            // remains the state number, so a caller fills axSegments the same way for all
            // versions.
            if (uVersion < 2 && (s == 2 || s == 3))
                continue;
            const MetaSegment& g = t.axSegments[s];
            rxBody << g.iFirstFile << g.iFileCount << g.fFadeIn << g.fFadeOut;
        }
        // The segments above refer to this list by first index and count, and those numbers are
        // written as given.
        rxBody << static_cast<i32>(t.xFiles.size());
        for (const MetaFile& f : t.xFiles)
        {
            PutString(rxBody, f.xName);
            if (uVersion >= 1)
                rxBody << f.fLevel;
        }
    }
    rxWriter.EndChunk();
}

// Build passes a codec to the lambda. The activatable part is described before the trigger's own
// fields, and the loop flag is widened to a u32 for DescribePart.
std::vector<u8> MusicTriggerBuffer(bool bActive, u32 uTrack, f32 fFadeTime, bool bLoop, f32 fLevel)
{
    return Orvan_EntityRecord::Build([&](Orvan_RecordCodec& c) {
        EntityChunkWriter::DescribeActivatable(c, bActive);
        u32 uLoop = bLoop ? 1 : 0;
        Orvan_ServerEntity_MusicTrigger::DescribePart(c, uTrack, fFadeTime, uLoop, fLevel);
    });
}

std::vector<u8> MetaMusicTriggerBuffer(bool bActive, u32 uTrackHash, u32 uFlags)
{
    return Orvan_EntityRecord::Build([&](Orvan_RecordCodec& c) {
        EntityChunkWriter::DescribeActivatable(c, bActive);
        Orvan_ServerEntity_MetaMusicTrigger::DescribePart(c, uTrackHash, uFlags);
    });
}

// ---- the level's placed sound ------------------------------------------------------------

namespace
{
Orvan_Bounding_Box Box(const f32 af[6]) { return Orvan_Bounding_Box(af[0], af[1], af[2], af[3], af[4], af[5]); }
Orvan_Quat Quat(const f32 af[4]) { return Orvan_Quat(af[0], af[1], af[2], af[3]); }

// The volumes of the tree this thread is building: the fill callback takes
// no context, and discs may be written on several threads at once.
thread_local const std::vector<AmbienceVolume>* t_pxTreeVolumes = nullptr;
// Runs inside AddAmbience's call to Create, while t_pxTreeVolumes is set. Box i is that of volume
// i, so n may not exceed the size of the list. The vector parameter is left unwritten.
bool FillEdgeBoxes(unsigned int n, Orvan_Bounding_Box* pxBoxes, Orvan_Vector_3*)
{
    for (unsigned int i = 0; i < n; ++i)
        pxBoxes[i] = Box((*t_pxTreeVolumes)[i].afEdgeBox);
    return false;
}
} // namespace

// The count is part of the body here, as a signed word. Version 1 inserts the falloff orientation
// directly after the falloff box, ahead of the trigger fields.
void AddPhonons(ChunkFileWriter& rxWriter, const std::vector<Phonon>& xPhonons, u32 uVersion, u32 uFlags)
{
    Orvan_Chunk_Stream& rxBody = rxWriter.BeginChunk(Orvan_ChunkID("SDPH"), uVersion, uFlags);
    rxBody << static_cast<i32>(xPhonons.size());
    for (const Phonon& p : xPhonons)
    {
        rxBody << p.uGUID << p.uEventHash << p.xPosition << p.bUseOrientation << Quat(p.afOrientation) << p.fMinRadius
               << p.fMaxRadius << p.xCuboidMin << p.xCuboidMax << p.bUseCuboid << p.bInitiallyActive
               << p.bTriggerByVolume << p.bUseFalloffVolume << p.bInvertFalloffVolume << Box(p.afFalloffBox);
        if (uVersion >= 1)
            rxBody << Quat(p.afFalloffOrientation);
        rxBody << p.bTriggerSphere << p.fTriggerRadius << p.bTriggerBox << Box(p.afTriggerBox);
        // The bit belongs to the whole chunk, so either all records have these 16 bytes or none:
        // two zero words and "phonon" padded to 8.
        if (uFlags & 1)
        {
            rxBody << 0u << 0u;
            PutString(rxBody, "phonon");
        }
    }
    rxWriter.EndChunk();
}

std::vector<u8> SoundControllerBuffer(bool bActive, u32 uPhononGUID)
{
    return Orvan_EntityRecord::Build([&](Orvan_RecordCodec& c) {
        EntityChunkWriter::DescribeActivatable(c, bActive);
        Orvan_ServerEntity_SoundController::DescribePart(c, uPhononGUID);
    });
}

// The record count goes to BeginChunk, and the body is just 12 bytes per record.
void AddShapeSounds(ChunkFileWriter& rxWriter, const std::vector<std::array<u32, 3>>& xRecords, u32 uVersion)
{
    Orvan_Chunk_Stream& rxBody =
        rxWriter.BeginChunk(Orvan_ChunkID("SHSN"), uVersion, 0, {static_cast<u32>(xRecords.size())});
    for (const std::array<u32, 3>& r : xRecords)
        rxBody << r[0] << r[1] << r[2];
    rxWriter.EndChunk();
}

// The extra words are the count, then the default, whose cast preserves a negative value's bits.
// The body holds nothing but the types.
void AddModuleReverb(ChunkFileWriter& rxWriter, i32 iDefault, const std::vector<i32>& xTypes, u32 uVersion)
{
    Orvan_Chunk_Stream& rxBody = rxWriter.BeginChunk(Orvan_ChunkID("MRVB"), uVersion, 0,
                                                     {static_cast<u32>(xTypes.size()), static_cast<u32>(iDefault)});
    for (i32 i : xTypes)
        rxBody << i;
    rxWriter.EndChunk();
}

// Writes the defaults, then the volumes, then the tree. The volume count and level flags are
// passed to BeginChunk as extra words.
void AddAmbience(ChunkFileWriter& rxWriter, const Ambience& a)
{
    const u32 v = a.uVersion;
    Orvan_Chunk_Stream& rxBody = rxWriter.BeginChunk(Orvan_ChunkID("SBSN"), v, 0,
                                                     {static_cast<u32>(a.xVolumes.size()), a.uLevelFlags});
    if (v >= 6)
        rxBody << a.uNextID;
    if (v >= 5)
        rxBody << a.uDefaultCount;
    rxBody << a.fDefaultLevel;
    PutString(rxBody, a.xDefaultFile);
    if (v >= 4)
        rxBody << a.uDefaultChannel;
    for (const AmbienceVolume& b : a.xVolumes)
    {
        // Only version 0 has this leading word, so an older record is not simply a shorter newer
        // one.
        if (v == 0)
            rxBody << 0u;
        rxBody << b.fLevel << Box(b.afCoreBox) << Box(b.afEdgeBox);
        if (v >= 2)
            rxBody << Quat(b.afOrientation);
        if (v >= 4)
            rxBody << b.uMixerChannel;
        if (v >= 5)
            rxBody << 0u;
        PutString(rxBody, b.xFileName);
        if (v >= 6)
            rxBody << b.uFlags << b.uID << 999u;
        if (v >= 7)
            rxBody << b.fCoreRadius << b.fEdgeRadius << b.xSphereCentre;
    }
    // The tree over the edge boxes: the root box, then n - 1 nodes of twelve bytes.
    Orvan_AABB_Tree* pxTree = nullptr;
    if (!a.xVolumes.empty())
    {
        // The pointer is valid only for the duration of Create, which has to make its callbacks
        // before it returns. Clearing it afterwards keeps no reference to the caller's list.
        t_pxTreeVolumes = &a.xVolumes;
        pxTree = Orvan_AABB_Tree_Creator::Create(static_cast<int>(a.xVolumes.size()), FillEdgeBoxes);
        t_pxTreeVolumes = nullptr;
    }
    // Without volumes there is no tree: a zero box is written and the null test in the loop
    // condition stops before any node is read.
    rxBody << (pxTree ? pxTree->m_xRootBox : Orvan_Bounding_Box(0, 0, 0, 0, 0, 0));
    for (u32 i = 0; pxTree && i < pxTree->GetNodeCount(); ++i)
    {
        const Orvan_AABB_Tree_Node& n = pxTree->m_pxNodes[i];
        for (u8 c : n.m_aucMinStep)
            rxBody << c;
        for (u8 c : n.m_aucMaxStep)
            rxBody << c;
        // The node is written field by field, so that its child numbers pass through the stream's
        // byte order. The closing zero byte fills it up to twelve.
        rxBody << n.m_uChild1 << n.m_uChild2 << n.m_ucFlags << static_cast<u8>(0);
    }
    // The tree belongs to this function and can go only now, since the root box and nodes were
    // read from it.
    delete pxTree;
    rxWriter.EndChunk();
}

// This record has no activatable part, unlike the other buffers; it describes an empty event array
// and then the volume ID.
std::vector<u8> AmbienceControllerBuffer(u32 uVolumeID)
{
    return Orvan_EntityRecord::Build([&](Orvan_RecordCodec& c) {
        Orvan_RecordArray<Orvan_Entity_Server::Event> axEvents;
        Orvan_ServerEntity_StreamingBackgroundSoundController::DescribePart(c, axEvents, uVolumeID);
    });
}
} // namespace SoundChunkWriter
