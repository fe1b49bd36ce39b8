#pragma once
// The demo's music, ambience, placed sounds and voices, all synthesised by
// code: simple instruments (plucked strings, a pad, a bass, drums), filtered
// noise for wind and water, and voices made of vowels sung through formants.
//
// The music is one interactive track of streamed segments (tools/
// DemoDiscMusic.cpp): an intro, a calm main state (4) for exploring, a fight
// main state (7) with drums and bass, the transitions between them and an
// ending for each, at 120 beats a minute in bars of four beats (2 s).
#include "engine/core/Orvan_Types.h"
#include "engine/core/Orvan_Vector.h"
#include "tools/ChunkFileWriter.h"
#include "tools/EntityChunkWriter.h"

#include <functional>
#include <string>
#include <vector>

constexpr u32 DEMO_SOUND_RATE = 32000;

// ---- music ------------------------------------------------------------------------------

extern const char* const DEMO_MUSIC_TRACK; // the track's name; its hash is its key
constexpr float DEMO_MUSIC_TEMPO = 120.0f;
constexpr float DEMO_MUSIC_BEATS_PER_BAR = 4.0f;
constexpr float DEMO_MUSIC_BAR_SECONDS = 2.0f;
// Main states of the track.
constexpr i32 DEMO_MUSIC_CALM = 4;
constexpr i32 DEMO_MUSIC_FIGHT = 7;
// The intro's length, and the calm and fight loops' (bars of 2 s).
constexpr float DEMO_MUSIC_INTRO_SECONDS = 2.0f;
constexpr float DEMO_MUSIC_LOOP_SECONDS = 8.0f;

// Writes the music's segment streams under the disc's root ("sounds/music/").
bool DemoDiscMusic_WriteStreams(const std::string& xRoot);
// The level's track table (MMUS).
void DemoDiscMusic_AddTrack(ChunkFileWriter& rxWriter);
// Records of interactive-music triggers (type 31) for the track: start it,
// go to a main state, stop it.
std::vector<u8> DemoDiscMusic_StartTrigger();
std::vector<u8> DemoDiscMusic_StateTrigger(i32 iMainState);
std::vector<u8> DemoDiscMusic_StopTrigger();

// ---- ambience, placed sounds, reverb ----------------------------------------------------

extern const char* const DEMO_AMBIENCE_WIND; // stream file names as the SBSN chunk holds them
extern const char* const DEMO_AMBIENCE_WATER;
// Writes the ambience's streams under the disc's root ("sounds/ambience/").
bool DemoDiscSound_WriteAmbienceStreams(const std::string& xRoot);

// A box of streamed water sound in a level whose default ambience is the
// wind: full inside the core box, fading to nothing at the edge box.
struct DemoAmbienceBox
{
    float afCore[6]; // x min, x max, y min, y max, z min, z max
    float afEdge[6];
};
void DemoDiscSound_AddAmbience(ChunkFileWriter& rxWriter, const std::vector<DemoAmbienceBox>& xWater);

// Sound events that placed emitters play: birdsong (a sequence of chirps
// with random gaps and wandering pitch, repeated) and a fountain's burble
// (a looping stream of bubbles whose volume and pitch wander).
extern const char* const DEMO_EVENT_BIRDSONG;
extern const char* const DEMO_EVENT_FOUNTAIN;
void DemoDiscSound_AddEmitterEvents(ChunkFileWriter& rxWriter);
struct DemoEmitter
{
    u32 uGUID;
    const char* pszEvent;
    Orvan_Vector_3 xAt;
    float fMinRadius, fMaxRadius;
};
void DemoDiscSound_AddEmitters(ChunkFileWriter& rxWriter, const std::vector<DemoEmitter>& xEmitters);
// One reverb type for the level's module (the world is one module).
void DemoDiscSound_AddReverb(ChunkFileWriter& rxWriter, i32 iType);

// ---- voices -------------------------------------------------------------------------------

// A spoken line's sound: syllables of vowels at the voice's pitch, so many
// seconds long. Each speaker has its own pitch.
constexpr float DEMO_VOICE_HERO_HERTZ = 190.0f;
constexpr float DEMO_VOICE_ELDER_HERTZ = 115.0f;
std::vector<i16> DemoDiscSound_Voice(float fPitch, float fSeconds, u32 uSeed);
// A line's sound as a level resource ("sounds\speech\" and the name);
// returns the resource name's hash, by which dialogue lines name it.
u32 DemoDiscSound_AddVoice(ChunkFileWriter& rxWriter, const std::string& xName, float fPitch, float fSeconds,
                           u32 uSeed);

// Helpers shared by the writers.
namespace DemoDiscSynth
{
// A note's frequency from its MIDI number.
double Hertz(int iNote);
// Adds a plucked tone (two harmonics that die away) into x from sample at.
void Pluck(std::vector<float>& x, size_t uAt, double dHertz, double dSeconds, double dLevel);
// Scales floats in -1..1 to 16-bit samples, with a short fade at both ends.
std::vector<i16> ToPcm(const std::vector<float>& x, bool bFadeEnds);
// A stream of sound alone, as the music player and the ambience open it
// (the name without its extension).
bool WriteStream(const std::string& xRoot, const std::string& xName, const std::vector<i16>& xPcm);
} // namespace DemoDiscSynth
