#pragma once
// The demo's first level (episode 1, "envs\01_FAR.wii"): a course the
// player's character walks, jumps and falls through in a minute or two, from
// its start point to the goal that wins the level.
#include "engine/core/Orvan_Types.h"

#include <string>
#include <vector>

extern const char* const DEMO_LEVEL1_FILE;

// GUIDs of the level's entities.
enum : u32
{
    DEMO_LEVEL1_START_POINT = 300,
    DEMO_LEVEL1_CRATE = 301,
    DEMO_LEVEL1_GOAL = 303,
    DEMO_LEVEL1_DEATH_VOLUME = 304,
    DEMO_LEVEL1_RESPAWN = 305,
    DEMO_LEVEL1_FIRST_PICKUP = 320, // and on, one per pickup
};

// Where things are (y points down; the ground's top is at y 0, the course
// runs along +z).
constexpr float DEMO_LEVEL1_START[3] = {0.0f, 0.0f, 0.0f};
// A step up a jump high on the left, and beside it (further left) a second
// a jump above it.
constexpr float DEMO_LEVEL1_STEP_TOP = -1.0f;
constexpr float DEMO_LEVEL1_STEP_X[2] = {-4.0f, -1.0f};
constexpr float DEMO_LEVEL1_HIGH_STEP_TOP = -2.0f;
constexpr float DEMO_LEVEL1_HIGH_STEP_X[2] = {-8.0f, -4.0f};
constexpr float DEMO_LEVEL1_STEPS_Z[2] = {8.0f, 11.0f};
// The pit beside the course on the +x side (its floor a death volume), and
// the respawn point beside it.
constexpr float DEMO_LEVEL1_PIT_X[2] = {3.0f, 8.0f};
constexpr float DEMO_LEVEL1_PIT_Z[2] = {14.0f, 20.0f};
constexpr float DEMO_LEVEL1_RESPAWN_AT[3] = {0.0f, 0.0f, 12.0f};
// The crate stands on the ground here.
constexpr float DEMO_LEVEL1_CRATE_START[3] = {4.0f, 0.0f, 6.0f};
// The goal: reaching z 40 on the far side wins the level.
constexpr float DEMO_LEVEL1_GOAL_Z = 40.0f;

struct DemoLevel1Pickup
{
    u32 uType; // DOSK_PICKUPS
    float afAt[3];
};
const std::vector<DemoLevel1Pickup>& DemoLevel1_Pickups();

// The level file, made for the game's outline pass unless bTrueColour.
std::vector<u8> DemoLevel1_Make(bool bTrueColour = false);
// Writes it under the disc's root. False on failure.
bool DemoLevel1_Write(const std::string& xRoot, bool bTrueColour);
