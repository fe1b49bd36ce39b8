// The demo's ambience (wind everywhere, water by the fountains), the events
// its placed emitters play, each module's reverb type and the characters'
// voices: all synthesised here.
#include "tools/DemoDiscSound.h"

#include "engine/core/Orvan_GetHashID.h"
#include "tools/MovieWriter.h"
#include "tools/SoundChunkWriter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

const char* const DEMO_AMBIENCE_WIND = "sounds\\ambience\\demo_wind";
const char* const DEMO_AMBIENCE_WATER = "sounds\\ambience\\demo_water";
const char* const DEMO_EVENT_BIRDSONG = "demo_birdsong";
const char* const DEMO_EVENT_FOUNTAIN = "demo_fountain_burble";

namespace
{
constexpr double PI2 = 6.283185307179586;

struct Noise
{
    u32 u;
    explicit Noise(u32 uSeed) : u(uSeed * 2654435761u + 1u) {}
    double Next()
    {
        u = u * 1664525u + 1013904223u;
        return static_cast<double>(u >> 8) / 8388608.0 - 1.0;
    }
    double Fraction() { return 0.5 * (Next() + 1.0); }
};

// Wind: low rumbling noise (twice smoothed) that swells and falls in slow
// gusts, looped seamlessly over its length.
std::vector<float> Wind(double dSeconds)
{
    const size_t n = static_cast<size_t>(dSeconds * DEMO_SOUND_RATE);
    std::vector<float> x(n);
    Noise xNoise(7);
    double a = 0.0, b = 0.0;
    for (size_t i = 0; i < n; ++i)
    {
        a += 0.02 * (xNoise.Next() - a);
        b += 0.05 * (a - b);
        const double t = double(i) / DEMO_SOUND_RATE;
        // Gusts at whole cycles of the loop, so that its ends meet.
        const double g = 0.6 + 0.4 * std::sin(PI2 * 2.0 * t / dSeconds) * std::sin(PI2 * 3.0 * t / dSeconds);
        x[i] = static_cast<float>(2.2 * b * g);
    }
    // The smoothing's start: crossfade the first tenth of a second with the end.
    const size_t m = DEMO_SOUND_RATE / 10;
    for (size_t i = 0; i < m; ++i)
    {
        const float w = static_cast<float>(i) / static_cast<float>(m);
        x[i] = w * x[i] + (1.0f - w) * x[n - m + i];
    }
    x.resize(n - m);
    return x;
}

// Running water: bright noise with bubbles (short rising tones) scattered in.
std::vector<float> Water(double dSeconds)
{
    const size_t n = static_cast<size_t>(dSeconds * DEMO_SOUND_RATE);
    std::vector<float> x(n);
    Noise xNoise(11);
    double dLast = 0.0, h = 0.0;
    for (size_t i = 0; i < n; ++i)
    {
        const double v = xNoise.Next();
        h += 0.3 * ((v - dLast) - h);
        dLast = v;
        x[i] = static_cast<float>(0.18 * h);
    }
    for (int k = 0; k < static_cast<int>(dSeconds * 14); ++k)
    {
        const size_t u0 = static_cast<size_t>(xNoise.Fraction() * (n - DEMO_SOUND_RATE / 10));
        const double f0 = 500.0 + 900.0 * xNoise.Fraction();
        double dPhase = 0.0;
        for (size_t i = 0; i < DEMO_SOUND_RATE / 20; ++i)
        {
            const double t = double(i) / DEMO_SOUND_RATE;
            dPhase += PI2 * f0 * (1.0 + 8.0 * t) / DEMO_SOUND_RATE;
            x[u0 + i] += static_cast<float>(0.12 * std::exp(-t / 0.015) * std::sin(dPhase));
        }
    }
    return x;
}

// A bird's chirp: a quick warbling sweep up.
std::vector<i16> Chirp(double dHertz, double dSeconds)
{
    std::vector<float> x(static_cast<size_t>(dSeconds * DEMO_SOUND_RATE));
    double dPhase = 0.0;
    for (size_t i = 0; i < x.size(); ++i)
    {
        const double t = double(i) / DEMO_SOUND_RATE, r = t / dSeconds;
        dPhase += PI2 * dHertz * (1.0 + 0.5 * r + 0.05 * std::sin(PI2 * 30.0 * t)) / DEMO_SOUND_RATE;
        x[i] = static_cast<float>(0.5 * std::sin(PI2 * 0.5 * r) * std::sin(PI2 * 0.5 * r) * std::sin(dPhase));
    }
    return DemoDiscSynth::ToPcm(x, true);
}

// A sound resource, its sample (looping or not) and the sample's name hash.
u32 AddSampleOf(ChunkFileWriter& rxWriter, const std::string& xName, const std::vector<i16>& xPcm, bool bLoop)
{
    using namespace SoundChunkWriter;
    const std::string xSound = "sounds\\fx\\" + xName;
    Sound s;
    s.xAdpcm = EncodeAdpcm(xPcm);
    s.bLooping = bLoop;
    AddSound(rxWriter, xSound, 0x7FFFFFFF, s);
    Sample xSample;
    xSample.xName = xName + "_sample";
    xSample.uSoundHash = Orvan_GetHashID(xSound.c_str());
    xSample.bLoop = bLoop;
    AddSample(rxWriter, xSample);
    return Orvan_GetHashID(xSample.xName.c_str());
}
} // namespace

bool DemoDiscSound_WriteAmbienceStreams(const std::string& xRoot)
{
    const struct
    {
        const char* pszName;
        std::vector<float> x;
    } axStreams[] = {{DEMO_AMBIENCE_WIND, Wind(6.1)}, {DEMO_AMBIENCE_WATER, Water(4.0)}};
    for (const auto& s : axStreams)
        if (!DemoDiscSynth::WriteStream(xRoot, s.pszName, DemoDiscSynth::ToPcm(s.x, false)))
            return false;
    return true;
}

void DemoDiscSound_AddAmbience(ChunkFileWriter& rxWriter, const std::vector<DemoAmbienceBox>& xWater)
{
    SoundChunkWriter::Ambience a;
    a.xDefaultFile = DEMO_AMBIENCE_WIND;
    a.fDefaultLevel = 0.35f;
    a.uNextID = static_cast<u32>(xWater.size()) + 1;
    for (size_t i = 0; i < xWater.size(); ++i)
    {
        SoundChunkWriter::AmbienceVolume v;
        v.xFileName = DEMO_AMBIENCE_WATER;
        v.fLevel = 0.8f;
        std::copy(xWater[i].afCore, xWater[i].afCore + 6, v.afCoreBox);
        std::copy(xWater[i].afEdge, xWater[i].afEdge + 6, v.afEdgeBox);
        v.uID = static_cast<u32>(i) + 1;
        a.xVolumes.push_back(v);
    }
    SoundChunkWriter::AddAmbience(rxWriter, a);
}

void DemoDiscSound_AddEmitterEvents(ChunkFileWriter& rxWriter)
{
    using namespace SoundChunkWriter;
    // Three chirps sung in turn with a pause between them, the whole song
    // again and again, each chirp a little higher or lower than written.
    Event xSong;
    xSong.xName = DEMO_EVENT_BIRDSONG;
    xSong.iPlaybackType = 1; // a sequence
    xSong.bRepeat = true;
    xSong.fDelayMin = 0.15f;
    xSong.fDelayMax = 0.9f;
    xSong.fPitchMin = 0.9f;
    xSong.fPitchMax = 1.12f;
    xSong.fVolumeMin = 0.5f;
    xSong.fVolumeMax = 0.8f;
    xSong.xChannel = "SFX";
    xSong.fInnerRadius = 4.0f;
    xSong.fFarRadius = 18.0f;
    const double adHertz[3] = {2400.0, 3100.0, 2700.0};
    for (int i = 0; i < 3; ++i)
        xSong.xChildren.push_back(
            {AddSampleOf(rxWriter, std::string("demo_chirp_") + char('a' + i), Chirp(adHertz[i], 0.12 + 0.04 * i), false), 0});
    AddEvent(rxWriter, xSong);

    // The fountain's burble: a looping sample whose volume and pitch wander
    // (a new aim every one to two and a half seconds, glided to).
    std::vector<float> xBurble = Water(2.0);
    Event xFountain;
    xFountain.xName = DEMO_EVENT_FOUNTAIN;
    xFountain.iPlaybackType = 5;
    xFountain.bLooping = true;
    xFountain.fVolumeMin = 0.5f;
    xFountain.fVolumeMax = 1.0f;
    xFountain.fPitchMin = 0.85f;
    xFountain.fPitchMax = 1.15f;
    const f32 afWander[6] = {1.0f, 2.5f, 0.5f, 1.0f, 0.5f, 1.0f};
    std::copy(afWander, afWander + 6, xFountain.afVariable);
    xFountain.xChannel = "SFX";
    xFountain.fInnerRadius = 3.0f;
    xFountain.fFarRadius = 14.0f;
    xFountain.xChildren = {{AddSampleOf(rxWriter, "demo_burble", DemoDiscSynth::ToPcm(xBurble, false), true), 0}};
    AddEvent(rxWriter, xFountain);
}

void DemoDiscSound_AddEmitters(ChunkFileWriter& rxWriter, const std::vector<DemoEmitter>& xEmitters)
{
    std::vector<SoundChunkWriter::Phonon> xPhonons;
    for (const DemoEmitter& e : xEmitters)
    {
        SoundChunkWriter::Phonon p;
        p.uGUID = e.uGUID;
        p.uEventHash = Orvan_GetHashID(e.pszEvent);
        p.xPosition = e.xAt;
        p.fMinRadius = e.fMinRadius;
        p.fMaxRadius = e.fMaxRadius;
        xPhonons.push_back(p);
    }
    SoundChunkWriter::AddPhonons(rxWriter, xPhonons);
}

void DemoDiscSound_AddReverb(ChunkFileWriter& rxWriter, i32 iType) { SoundChunkWriter::AddModuleReverb(rxWriter, iType, {iType}); }

std::vector<i16> DemoDiscSound_Voice(float fPitch, float fSeconds, u32 uSeed)
{
    // Formants of five vowels (first and second, in Hz).
    static const double FORMANTS[5][2] = {{800, 1200}, {400, 2000}, {300, 2300}, {500, 900}, {350, 800}};
    const size_t n = static_cast<size_t>(fSeconds * DEMO_SOUND_RATE);
    std::vector<float> x(n, 0.0f);
    Noise xNoise(uSeed);
    const int iHarmonics = static_cast<int>(3500.0 / fPitch);
    std::vector<double> adPhase(static_cast<size_t>(iHarmonics) + 1, 0.0);
    // Syllables of a fifth of a second, in words of two or three with a gap after each.
    double t0 = 0.05;
    while (t0 < fSeconds - 0.3)
    {
        const int iSyllables = 2 + static_cast<int>(xNoise.Fraction() * 2.0);
        for (int s = 0; s < iSyllables && t0 < fSeconds - 0.25; ++s)
        {
            const double dLength = 0.16 + 0.08 * xNoise.Fraction();
            const double* pdF = FORMANTS[static_cast<int>(xNoise.Fraction() * 4.999)];
            const bool bConsonant = xNoise.Fraction() < 0.6;
            const size_t u0 = static_cast<size_t>(t0 * DEMO_SOUND_RATE);
            const size_t m = static_cast<size_t>(dLength * DEMO_SOUND_RATE);
            for (size_t i = 0; i < m && u0 + i < n; ++i)
            {
                const double t = double(i) / DEMO_SOUND_RATE, T = (u0 + i) / double(DEMO_SOUND_RATE);
                // The line falls a little in pitch and wavers.
                const double f0 = fPitch * (1.05 - 0.1 * T / fSeconds) * (1.0 + 0.015 * std::sin(PI2 * 5.0 * T));
                const double e = std::min({1.0, t / 0.02, (dLength - t) / 0.04});
                double v = 0.0;
                for (int k = 1; k <= iHarmonics; ++k)
                {
                    adPhase[k] += PI2 * k * f0 / DEMO_SOUND_RATE;
                    const double f = k * f0;
                    const double d1 = (f - pdF[0]) / 90.0, d2 = (f - pdF[1]) / 120.0;
                    v += (1.0 / k) * (1.0 / (1.0 + d1 * d1) + 0.6 / (1.0 + d2 * d2)) * std::sin(adPhase[k]);
                }
                double c = 0.0;
                if (bConsonant && t < 0.03)
                    c = 0.25 * xNoise.Next() * (1.0 - t / 0.03);
                x[u0 + i] += static_cast<float>(0.55 * e * v + c);
            }
            t0 += dLength;
        }
        t0 += 0.1;
    }
    return DemoDiscSynth::ToPcm(x, true);
}

u32 DemoDiscSound_AddVoice(ChunkFileWriter& rxWriter, const std::string& xName, float fPitch, float fSeconds, u32 uSeed)
{
    const std::string xSound = "sounds\\speech\\" + xName;
    SoundChunkWriter::Sound s;
    s.xAdpcm = SoundChunkWriter::EncodeAdpcm(DemoDiscSound_Voice(fPitch, fSeconds, uSeed));
    SoundChunkWriter::AddSound(rxWriter, xSound, 0x7FFFFFFF, s);
    return Orvan_GetHashID(xSound.c_str());
}
