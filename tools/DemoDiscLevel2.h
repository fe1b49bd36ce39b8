#pragma once
// The demo's second level, the second part of episode 1 ("envs\01_FAR2.vela"):
// a court at dusk, of teal stones and violet bricks, that the goal pad of
// the first level leads into with the character's state kept (its health
// and power, and the episode's clock). A short course: pickups along the
// way, stepping stones rising towards -x, a ramp up to a deck towards +x,
// and between two pillars at the far end the end pad, which ends the
// episode: it is marked complete in the profile and won. The
// episode-complete page's Continue saves and goes on to the house hub.
//
// The house hub ("envs\01_House.vela", where the game goes after the first
// episode): a room with two pads on its floor, one ahead into episode 1
// (its clock started afresh) and one behind the start to the finale.
//
// The finale ("envs\16_FINA.vela", the game's last episode, whose level
// rolls the credits): a small stage where the level is won a second after
// it starts; the episode-complete page's Continue rolls the credits, and
// backing out of them saves and returns to the front end's main menu.
//
// Where things are (y points down; the ground's top is at y 0; the start
// faces +z):
//   the start (0, 0, 0);
//   the stepping stones (x -9 to -5, z 6 to 18), three a jump above each
//   other;
//   the ramp (x 5 to 9, z 8 to 16) up to the deck (z 16 to 22);
//   the pillars (x -4 to -3 and 3 to 4, z 29 to 30);
//   the end pad (x -2 to 2, z 32 to 35) before the far wall (z 38).
#include "engine/core/Orvan_Types.h"
#include "tools/DemoDiscLevelKit.h"

#include <string>
#include <vector>

// The level's name as the transition trigger names it, and its file.
extern const char* const DEMO_LEVEL2_NAME;
extern const char* const DEMO_LEVEL2_FILE;
// The finale's and the hub's.
extern const char* const DEMO_FINALE_NAME;
extern const char* const DEMO_FINALE_FILE;
extern const char* const DEMO_HUB_FILE;

// GUIDs (600 to 649 the second level's, 650 to 699 the finale's, 700 to
// 749 the hub's).
enum : u32
{
    DEMO_LEVEL2_START_POINT = 600,
    DEMO_LEVEL2_END = 601,
    DEMO_LEVEL2_FIRST_PICKUP = 610, // and on, one per pickup
    DEMO_FINALE_START_POINT = 650,
    DEMO_FINALE_WIN_TIMER = 651,
    DEMO_HUB_START_POINT = 700,
    DEMO_HUB_EPISODE_PAD = 701,
    DEMO_HUB_EPISODE_TRANSITION = 702,
    DEMO_HUB_FINALE_PAD = 703,
    DEMO_HUB_FINALE_TRANSITION = 704,
};

constexpr float DEMO_LEVEL2_START[3] = {0.0f, 0.0f, 0.0f};
constexpr float DEMO_LEVEL2_END_X[2] = {-2.0f, 2.0f};
constexpr float DEMO_LEVEL2_END_Z[2] = {32.0f, 35.0f};
// The hub's start, and its pads, each across the room: into episode 1
// ahead, to the finale behind the start.
constexpr float DEMO_HUB_START[3] = {0.0f, 0.0f, 0.0f};
constexpr float DEMO_HUB_EPISODE_X[2] = {-7.0f, 7.0f};
constexpr float DEMO_HUB_EPISODE_Z[2] = {5.0f, 9.0f};
constexpr float DEMO_HUB_FINALE_X[2] = {-7.0f, 7.0f};
constexpr float DEMO_HUB_FINALE_Z[2] = {-3.5f, -1.5f};
// Seconds from the finale's start to its win.
constexpr float DEMO_FINALE_WIN_SECONDS = 1.0f;

const std::vector<DemoLevelKit::Pickup>& DemoLevel2_Pickups();

// The level files, made for the game's outline pass unless bTrueColour.
std::vector<u8> DemoLevel2_Make(bool bTrueColour = false);
std::vector<u8> DemoFinale_Make(bool bTrueColour = false);
std::vector<u8> DemoHub_Make(bool bTrueColour = false);
// Their language file (the menus' texts, the credits among them), in
// English or in French.
std::vector<u8> DemoLevel2_MakeTexts(bool bFrench);
// Writes the three levels and their language files under the disc's root.
// False on failure.
bool DemoLevel2_Write(const std::string& xRoot, bool bTrueColour);
