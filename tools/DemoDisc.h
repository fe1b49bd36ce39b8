#pragma once
// The demo disc that the build writes so that a fresh checkout has something
// to run: the front end (tools/DemoDiscFrontEnd.h) and the demo's levels.
#include "engine/core/Orvan_Types.h"
#include "tools/ChunkFileWriter.h"

#include <string>
#include <vector>

// The brick room's name on the disc: a test room beside the demo's episodes
// (`Menu.LoadNamedEpisode testroom`).
extern const char* const DEMO_DISC_LEVEL;

// GUIDs of the levels' entities.
enum : u32
{
    DEMO_DISC_FIRST_TIMER = 100,
    DEMO_DISC_SECOND_TIMER = 101,
    DEMO_DISC_COUNTER = 102,
    DEMO_DISC_CONSOLE_VAR = 103,
    DEMO_DISC_CRATE = 104,
    DEMO_DISC_CRATE_WAKER = 105,
    DEMO_DISC_LIFT = 106,
    DEMO_DISC_LIFT_START_NODE = 107,
    DEMO_DISC_LIFT_END_NODE = 108,
    DEMO_DISC_LIFT_SPLINE = 109,
    DEMO_DISC_LIFT_VAR = 110,
    DEMO_DISC_MODEL = 111,
    DEMO_DISC_START_POINT = 112,
    DEMO_DISC_FOUNTAIN = 113,
    DEMO_DISC_LISTENER = 200,
};

// The front end's level: the collision world of
// PhysicsEnvironmentWriter::DemoWorld(), a floor with a wall and two slopes;
// repeating time trigger DEMO_DISC_FIRST_TIMER counts
// up DEMO_DISC_COUNTER every DEMO_DISC_TICK_SECONDS; at the threshold the
// counter sets the console variable of DEMO_DISC_CONSOLE_VAR (an integer
// named DEMO_DISC_CONSOLE_VAR_NAME) to the threshold, sends the game server
// the level-won message and destroys the timer.
// The character of its start point is Dorb unless another class is given.
// Its world and model are made for the game's outline pass (colour indices
// and tags) unless bTrueColour asks for true-colour textures.
std::vector<u8> DemoDisc_MakeLevel(u16 uCharacterClass = 0x800A, bool bTrueColour = false);
constexpr u16 DEMO_DISC_LEVEL_WON_MESSAGE = 0x8003;
constexpr float DEMO_DISC_TICK_SECONDS = 0.25f;
constexpr int DEMO_DISC_COUNTER_THRESHOLD = 4;
extern const char* const DEMO_DISC_CONSOLE_VAR_NAME;

// The front end's level also carries a crate (the game's physics object,
// class 7, of the default collision box) above the waypoint link of its
// navigation graph, and a one-shot time trigger of no duration,
// DEMO_DISC_CRATE_WAKER, whose block wakes the crate with an empty push at
// the first frame. The crate falls from DEMO_DISC_CRATE_START; once its body
// sleeps it settles and blocks the link.
constexpr float DEMO_DISC_CRATE_START[3] = {2.0f, -3.0f, 0.0f};

// The front end's level also carries a lift (the game's lift, class 21)
// riding lift spline DEMO_DISC_LIFT_SPLINE from lift node
// DEMO_DISC_LIFT_START_NODE up to lift node DEMO_DISC_LIFT_END_NODE in
// DEMO_DISC_LIFT_SECONDS, from the first frame. There is no way on: the lift
// stops at the end node, whose arrival event sets the integer console
// variable DEMO_DISC_LIFT_VAR_NAME (owned by DEMO_DISC_LIFT_VAR) to 1.
constexpr float DEMO_DISC_LIFT_START[3] = {-3.0f, -1.0f, 3.0f};
constexpr float DEMO_DISC_LIFT_END[3] = {-3.0f, -3.0f, 3.0f};
constexpr float DEMO_DISC_LIFT_SECONDS = 1.0f;
extern const char* const DEMO_DISC_LIFT_VAR_NAME;

// The front end's level also carries a start point, DEMO_DISC_START_POINT,
// where the first local player's character (Dorb, GUID 2000) stands at
// DEMO_DISC_PLAYER_START facing +z; it can run and jump on the floor.
// Its blueprint, DEMO_DISC_PLAYER_BLUEPRINT, dresses it in the demo model
// with the animation table DEMO_DISC_PLAYER_TABLE, whose walk and run are
// DEMO_DISC_RUN_ANIMATION (DEMO_DISC_RUN_SPEED units a second).
constexpr float DEMO_DISC_PLAYER_START[3] = {4.0f, 0.0f, -6.0f};
constexpr float DEMO_DISC_RUN_SPEED = 6.0f;
extern const char* const DEMO_DISC_PLAYER_BLUEPRINT;
extern const char* const DEMO_DISC_PLAYER_TABLE;
extern const char* const DEMO_DISC_RUN_ANIMATION;

// The front end's level also carries a small skinned model: a skin of three
// bones with a marker, section boxes and a sound, and one animation of it.
extern const char* const DEMO_DISC_MODEL_SKIN;
extern const char* const DEMO_DISC_MODEL_ANIMATION;
// The model stands at DEMO_DISC_MODEL_PLACE in front of the start camera, off
// the stand-in player's scripted walk, as
// static object DEMO_DISC_MODEL, checked with texture DEMO_DISC_MODEL_TEXTURE.
extern const char* const DEMO_DISC_MODEL_TEXTURE;
constexpr float DEMO_DISC_MODEL_PLACE[3] = {-1.4f, 0.85f, 3.2f};

// The disc made for the outline pass also carries a placed particle effect,
// DEMO_DISC_FOUNTAIN: a looping fountain of bubbles (effect template
// DEMO_DISC_FOUNTAIN_EFFECT, texture DEMO_DISC_BUBBLE_TEXTURE), each bubble
// outlined on its own, beside the model.
extern const char* const DEMO_DISC_BUBBLE_TEXTURE;
extern const char* const DEMO_DISC_FOUNTAIN_EFFECT;
constexpr float DEMO_DISC_FOUNTAIN_PLACE[3] = {-0.2f, 0.0f, 3.6f};
// The fountain's texture, templates and a placed effect of it, into a
// level (the levels made for the outline pass show it).
void DemoDisc_AddFountain(ChunkFileWriter& rxWriter, u32 uGUID, const float (&afAt)[3]);

// A level of wired engine entities: time trigger 100 (0.5 s, running) sends
// block 0, which activates time trigger 101 (0.25 s); 101 sends block 30000
// of set 1, which tells the listener GUID 200 at once (type 0x8001, payload
// 101) and destroys 100 after 0.5 s.
extern const char* const DEMO_DISC_ENTITY_LEVEL;
std::vector<u8> DemoDisc_MakeEntityLevel();
// The core sound file, loaded when sound starts: the mixer (channels "SFX",
// "Music", "Speech" feeding the master; preset "default"), the chime sound
// (DEMO_DISC_CHIME_SECONDS of two decaying partials, DSP ADPCM at 32 kHz)
// and its sample. The front end's level adds the event DEMO_DISC_WIN_EVENT,
// a plain 2D play of the chime on "SFX", under the name the game plays when
// a level is won too.
extern const char* const DEMO_DISC_CORE_SOUND_FILE;
extern const char* const DEMO_DISC_CHIME_SOUND;
extern const char* const DEMO_DISC_CHIME_SAMPLE;
extern const char* const DEMO_DISC_WIN_EVENT;
constexpr u32 DEMO_DISC_LEVEL_END_EVENT_HASH = 0xF2FD8270;
constexpr float DEMO_DISC_CHIME_SECONDS = 0.6f;
std::vector<u8> DemoDisc_MakeCoreSounds();
// The win event, into a level.
void DemoDisc_AddWinSound(ChunkFileWriter& rxWriter);

// Writes every file of the disc under the host folder. False on failure.
// The disc carries the game's gradient ("graphics/gradientgb.tpl"), so the
// game draws it through the outline pass; a true-colour disc has neither
// the gradient nor colour indices, and the game draws it in true colours.
bool DemoDisc_Write(const std::string& xRoot, bool bTrueColour = false);
// The same disc without its front end: the brick room is also the level
// the game boots into, for tests of the level as the game starts it.
bool DemoDisc_WriteWithLevelFirst(const std::string& xRoot, bool bTrueColour = false);
