// The demo's music: one interactive track whose segments are streams of our
// own synthesised instruments. Exploring plays the calm state, a plucked
// arpeggio over a soft pad (C, A minor, F, G); a fight plays state 7, the
// same strings in A minor over a bass, a kick, a snare and hi-hats. The
// transitions are one bar each (a snare roll into the fight, falling
// strings out of it), so that a change waits for the next bar line.
#include "tools/DemoDiscSound.h"

#include "tools/DemoDisc.h"

#include "engine/core/Orvan_GetHashID.h"
#include "tools/MovieWriter.h"
#include "tools/SoundChunkWriter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

const char* const DEMO_MUSIC_TRACK = "demo_theme";

namespace
{
constexpr double PI2 = 6.283185307179586;
constexpr double BEAT = 0.5; // seconds at 120 beats a minute

// The segments' files in the track's file list, by index.
enum
{
    FILE_INTRO,
    FILE_END_CALM,
    FILE_END_FIGHT,
    FILE_CALM,
    FILE_TO_FIGHT,
    FILE_FIGHT,
    FILE_TO_CALM,
    FILE_COUNT
};
const char* const FILE_NAMES[FILE_COUNT] = {"demo_intro",   "demo_end_calm", "demo_end_fight", "demo_calm",
                                            "demo_to_fight", "demo_fight",   "demo_to_calm"};

std::string StreamName(int iFile) { return std::string("sounds\\music\\") + FILE_NAMES[iFile]; }

size_t At(double dSeconds) { return static_cast<size_t>(dSeconds * DEMO_SOUND_RATE); }

// A pad chord: soft sines that swell in and die out over the duration.
void Pad(std::vector<float>& x, double dStart, double dSeconds, std::initializer_list<int> xNotes, double dLevel)
{
    const size_t u0 = At(dStart), n = At(dSeconds);
    for (int iNote : xNotes)
    {
        const double f = DemoDiscSynth::Hertz(iNote);
        for (size_t i = 0; i < n && u0 + i < x.size(); ++i)
        {
            const double t = double(i) / DEMO_SOUND_RATE;
            const double e = std::min({1.0, t / 0.3, (dSeconds - t) / 0.3});
            x[u0 + i] += static_cast<float>(dLevel * e * (std::sin(PI2 * f * t) + 0.2 * std::sin(PI2 * 2.0 * f * t)));
        }
    }
}

// A bass note: a round low tone with a little bite.
void Bass(std::vector<float>& x, double dStart, double dSeconds, int iNote, double dLevel)
{
    const size_t u0 = At(dStart), n = At(dSeconds);
    const double f = DemoDiscSynth::Hertz(iNote);
    for (size_t i = 0; i < n && u0 + i < x.size(); ++i)
    {
        const double t = double(i) / DEMO_SOUND_RATE;
        const double e = std::min(1.0, t / 0.005) * std::exp(-t / 0.35) * std::min(1.0, (dSeconds - t) / 0.01);
        x[u0 + i] += static_cast<float>(
            dLevel * e * (std::sin(PI2 * f * t) + 0.35 * std::sin(PI2 * 2 * f * t) + 0.15 * std::sin(PI2 * 3 * f * t)));
    }
}

// A kick: a sine falling from 120 to 45 Hz.
void Kick(std::vector<float>& x, double dStart, double dLevel)
{
    const size_t u0 = At(dStart), n = At(0.3);
    double dPhase = 0.0;
    for (size_t i = 0; i < n && u0 + i < x.size(); ++i)
    {
        const double t = double(i) / DEMO_SOUND_RATE;
        dPhase += PI2 * (45.0 + 75.0 * std::exp(-t / 0.04)) / DEMO_SOUND_RATE;
        x[u0 + i] += static_cast<float>(dLevel * std::exp(-t / 0.09) * std::sin(dPhase));
    }
}

// Noise for the snare and the hats, the same on every run.
struct Noise
{
    u32 u = 12345;
    double Next()
    {
        u = u * 1664525u + 1013904223u;
        return static_cast<double>(u >> 8) / 8388608.0 - 1.0;
    }
};

// A snare (a noise burst over a short tone) or a hi-hat (thin, short noise).
void Hit(std::vector<float>& x, Noise& rxNoise, double dStart, double dLevel, bool bHat)
{
    const double dDecay = bHat ? 0.025 : 0.08;
    const size_t u0 = At(dStart), n = At(bHat ? 0.08 : 0.25);
    double dLast = 0.0;
    for (size_t i = 0; i < n && u0 + i < x.size(); ++i)
    {
        const double t = double(i) / DEMO_SOUND_RATE;
        const double v = rxNoise.Next();
        // The hats keep only the noise's quick changes.
        const double dGrain = bHat ? v - dLast : v;
        dLast = v;
        const double dTone = bHat ? 0.0 : 0.5 * std::sin(PI2 * 190.0 * t) * std::exp(-t / 0.05);
        x[u0 + i] += static_cast<float>(dLevel * std::exp(-t / dDecay) * (dGrain + dTone));
    }
}

// Notes of a chord, the root first.
struct Chord
{
    int aiNotes[3];
};
const Chord CALM_CHORDS[4] = {{{60, 64, 67}}, {{57, 60, 64}}, {{53, 57, 60}}, {{55, 59, 62}}};
const Chord FIGHT_CHORDS[4] = {{{57, 60, 64}}, {{53, 57, 60}}, {{60, 64, 67}}, {{52, 56, 59}}};

// An arpeggio over a bar: iPerBeat notes a beat, up and down the chord an
// octave above.
void Arpeggio(std::vector<float>& x, double dStart, const Chord& c, int iPerBeat, double dLevel)
{
    static const int PATTERN[8] = {0, 1, 2, 1, 0, 2, 1, 2};
    const double dStep = BEAT / iPerBeat;
    for (int k = 0; k < 4 * iPerBeat; ++k)
        DemoDiscSynth::Pluck(x, At(dStart + k * dStep), DemoDiscSynth::Hertz(c.aiNotes[PATTERN[k % 8]] + 12), 0.6,
                             dLevel);
}

// A loop's samples: what rings past its end wraps round to its start.
std::vector<float> Loop(const std::vector<float>& x, size_t uLength)
{
    std::vector<float> y(x.begin(), x.begin() + static_cast<std::ptrdiff_t>(std::min(uLength, x.size())));
    for (size_t i = uLength; i < x.size(); ++i)
        y[i - uLength] += x[i];
    return y;
}

std::vector<float> Calm()
{
    std::vector<float> x(At(DEMO_MUSIC_LOOP_SECONDS + 1.0), 0.0f);
    for (int b = 0; b < 4; ++b)
    {
        const double t = b * DEMO_MUSIC_BAR_SECONDS;
        const Chord& c = CALM_CHORDS[b];
        Pad(x, t, DEMO_MUSIC_BAR_SECONDS, {c.aiNotes[0] - 12, c.aiNotes[1], c.aiNotes[2]}, 0.05);
        Arpeggio(x, t, c, 2, 0.16);
    }
    return Loop(x, At(DEMO_MUSIC_LOOP_SECONDS));
}

std::vector<float> Fight()
{
    std::vector<float> x(At(DEMO_MUSIC_LOOP_SECONDS + 1.0), 0.0f);
    Noise xNoise;
    for (int b = 0; b < 4; ++b)
    {
        const double t = b * DEMO_MUSIC_BAR_SECONDS;
        const Chord& c = FIGHT_CHORDS[b];
        Arpeggio(x, t, c, 4, 0.11);
        for (int k = 0; k < 8; ++k)
        {
            Bass(x, t + k * BEAT / 2, BEAT / 2, c.aiNotes[0] - 24, 0.22);
            Hit(x, xNoise, t + k * BEAT / 2, 0.05, true);
        }
        for (int k = 0; k < 4; ++k)
        {
            Kick(x, t + k * BEAT, 0.45);
            if (k % 2 == 1)
                Hit(x, xNoise, t + k * BEAT, 0.22, false);
        }
    }
    return Loop(x, At(DEMO_MUSIC_LOOP_SECONDS));
}

std::vector<float> Intro()
{
    std::vector<float> x(At(DEMO_MUSIC_INTRO_SECONDS), 0.0f);
    Pad(x, 0.0, DEMO_MUSIC_INTRO_SECONDS, {48, 64, 67}, 0.04);
    const int aiRise[4] = {60, 64, 67, 72};
    for (int k = 0; k < 4; ++k)
        DemoDiscSynth::Pluck(x, At(k * BEAT), DemoDiscSynth::Hertz(aiRise[k]), 0.5, 0.18);
    return x;
}

// Into the fight: a snare roll that swells, over the fight's first root.
std::vector<float> ToFight()
{
    std::vector<float> x(At(DEMO_MUSIC_BAR_SECONDS), 0.0f);
    Noise xNoise;
    for (int k = 0; k < 16; ++k)
        Hit(x, xNoise, k * BEAT / 4, 0.05 + 0.012 * k, false);
    Bass(x, 0.0, DEMO_MUSIC_BAR_SECONDS, 45, 0.2);
    return x;
}

// Out of the fight: strings falling down the G chord.
std::vector<float> ToCalm()
{
    std::vector<float> x(At(DEMO_MUSIC_BAR_SECONDS), 0.0f);
    const int aiFall[8] = {79, 74, 71, 67, 74, 71, 67, 62};
    for (int k = 0; k < 8; ++k)
        DemoDiscSynth::Pluck(x, At(k * BEAT / 2), DemoDiscSynth::Hertz(aiFall[k]), 0.6, 0.14);
    Pad(x, 0.0, DEMO_MUSIC_BAR_SECONDS, {43, 59, 62}, 0.04);
    return x;
}

// The endings: the home chord struck and left to ring.
std::vector<float> Ending(bool bFight)
{
    std::vector<float> x(At(DEMO_MUSIC_BAR_SECONDS), 0.0f);
    const Chord& c = bFight ? FIGHT_CHORDS[0] : CALM_CHORDS[0];
    for (int n : c.aiNotes)
        DemoDiscSynth::Pluck(x, 0, DemoDiscSynth::Hertz(n + 12), 1.9, 0.14);
    if (bFight)
    {
        Kick(x, 0.0, 0.45);
        Bass(x, 0.0, 1.5, c.aiNotes[0] - 24, 0.25);
    }
    else
        Pad(x, 0.0, DEMO_MUSIC_BAR_SECONDS, {48, 64, 67}, 0.04);
    return x;
}

} // namespace

double DemoDiscSynth::Hertz(int iNote) { return 440.0 * std::pow(2.0, (iNote - 69) / 12.0); }

void DemoDiscSynth::Pluck(std::vector<float>& x, size_t uAt, double dHertz, double dSeconds, double dLevel)
{
    const size_t n = At(dSeconds);
    for (size_t i = 0; i < n && uAt + i < x.size(); ++i)
    {
        const double t = double(i) / DEMO_SOUND_RATE;
        const double e = std::min(1.0, t / 0.004) * std::exp(-t / 0.22) * std::min(1.0, (dSeconds - t) / 0.02);
        x[uAt + i] += static_cast<float>(dLevel * e *
                                         (std::sin(PI2 * dHertz * t) + 0.4 * std::exp(-t / 0.08) * std::sin(PI2 * 2 * dHertz * t)));
    }
}

std::vector<i16> DemoDiscSynth::ToPcm(const std::vector<float>& x, bool bFadeEnds)
{
    std::vector<i16> y(x.size());
    const size_t uFade = At(0.005);
    for (size_t i = 0; i < x.size(); ++i)
    {
        double v = std::clamp(static_cast<double>(x[i]), -1.0, 1.0);
        if (bFadeEnds)
            v *= std::min({1.0, double(i) / uFade, double(x.size() - 1 - i) / uFade});
        y[i] = static_cast<i16>(std::lround(v * 32000.0));
    }
    return y;
}

bool DemoDiscSynth::WriteStream(const std::string& xRoot, const std::string& xName, const std::vector<i16>& xPcm)
{
    MovieWriter::Contents c;
    c.aiSound = xPcm;
    c.uSoundRate = DEMO_SOUND_RATE;
    return DemoDisc_WriteFile(xRoot, xName + ".bik", MovieWriter::Write(c));
}

bool DemoDiscMusic_WriteStreams(const std::string& xRoot)
{
    const std::vector<float> axSegments[FILE_COUNT] = {Intro(), Ending(false), Ending(true), Calm(),
                                                       ToFight(), Fight(),     ToCalm()};
    for (int i = 0; i < FILE_COUNT; ++i)
    {
        // The loops' ends meet: only the others fade in and out.
        const bool bLoop = i == FILE_CALM || i == FILE_FIGHT;
        if (!DemoDiscSynth::WriteStream(xRoot, StreamName(i), DemoDiscSynth::ToPcm(axSegments[i], !bLoop)))
            return false;
    }
    return true;
}

void DemoDiscMusic_AddTrack(ChunkFileWriter& rxWriter)
{
    using namespace SoundChunkWriter;
    MetaTrack t;
    t.xName = DEMO_MUSIC_TRACK;
    t.uHash = Orvan_GetHashID(DEMO_MUSIC_TRACK);
    for (int s : {4, 7})
    {
        t.afTempo[s == 4 ? 0 : 1] = DEMO_MUSIC_TEMPO;
        t.afBeatsPerBar[s == 4 ? 0 : 1] = DEMO_MUSIC_BEATS_PER_BAR;
    }
    t.fLevel = 0.8f;
    t.iDefaultState = DEMO_MUSIC_CALM;
    // State: its file, fade-in, fade-out. Changes on a bar line cut over a
    // twentieth of a second; a segment that runs out fades a little longer.
    const struct
    {
        int iState, iFile;
        float fIn, fOut;
    } axSegments[] = {{0, FILE_INTRO, 0.5f, 0.05f},      {1, FILE_END_CALM, 0.05f, 1.0f},
                      {2, FILE_END_FIGHT, 0.05f, 1.0f},  {4, FILE_CALM, 0.05f, 0.05f},
                      {5, FILE_TO_FIGHT, 0.05f, 0.05f},  {7, FILE_FIGHT, 0.05f, 0.05f},
                      {8, FILE_TO_CALM, 0.05f, 0.05f}};
    for (const auto& s : axSegments)
        t.axSegments[s.iState] = {s.iFile, 1, s.fIn, s.fOut};
    for (int i = 0; i < FILE_COUNT; ++i)
        t.xFiles.push_back({StreamName(i), 1.0f});
    AddMetaMusic(rxWriter, {t});
}

std::vector<u8> DemoDiscMusic_StartTrigger()
{
    return SoundChunkWriter::MetaMusicTriggerBuffer(true, Orvan_GetHashID(DEMO_MUSIC_TRACK), 0x10);
}

std::vector<u8> DemoDiscMusic_StateTrigger(i32 iMainState)
{
    const u32 uFlag = iMainState == 4 ? 0x02 : iMainState == 7 ? 0x04 : 0x08;
    return SoundChunkWriter::MetaMusicTriggerBuffer(true, Orvan_GetHashID(DEMO_MUSIC_TRACK), uFlag);
}

std::vector<u8> DemoDiscMusic_StopTrigger() { return SoundChunkWriter::MetaMusicTriggerBuffer(true, 0, 0x10); }
