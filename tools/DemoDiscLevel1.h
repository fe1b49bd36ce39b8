#pragma once
// The demo's first level (episode 1, "envs\01_FAR.vela"): a walled yard the
// player's character runs, jumps, climbs and rides through in a minute or
// two, from its start point to the goal pad that leads on to the second
// level.
//
// Where things are (y points down; the ground's top is at y 0; the start
// faces +z, and the follow camera sees -x on its left):
//   the start area (z -10 to 12): pickups, a falling crate, a crate to push,
//     a step a jump high and a higher one beside it towards -x;
//   the pit (x 3 to 8, z 14 to 20), whose floor is a death volume, with its
//     respawn point before it;
//   the climbing corner (x -16 to -8): a wall too high to jump onto, climbed
//     by its ledge; a tower with a ladder; a pole beside a high roost;
//   the checkpoint across the yard at z 22;
//   the playground (x 3 to 16): a ramp up to a plank deck, a trampoline
//     that throws the character onto a perch, a lift up to a high terrace;
//   a conveyor belt beside the roost;
//   a barrel that breaks when punched, behind the start (z -4);
//   the fight's corner behind the start on the right (x 4 to 16, z -10 to
//     2), where a grunt sleeps (tools/DemoDiscLevel1Arena.h);
//   the goal pad (x -3 to 3, z 48 to 51) against the far wall, with a lamp
//     over it and a fountain beside it;
//   lights: the ambient, two static lights and the light samples.
// Each area is written by its own function in DemoDiscLevel1.cpp.
#include "engine/core/Orvan_Types.h"
#include "tools/DemoDiscLevelKit.h"

#include <string>
#include <vector>

extern const char* const DEMO_LEVEL1_FILE;

// GUIDs of the level's entities (300 to 399 are the first level's).
enum : u32
{
    DEMO_LEVEL1_START_POINT = 300,
    DEMO_LEVEL1_CRATE = 301,
    DEMO_LEVEL1_PUSHABLE_CRATE = 302,
    DEMO_LEVEL1_GOAL = 303,
    DEMO_LEVEL1_DEATH_VOLUME = 304,
    DEMO_LEVEL1_RESPAWN = 305,
    DEMO_LEVEL1_CRATE_WAKER = 306,
    DEMO_LEVEL1_LIFT = 307,
    DEMO_LEVEL1_LIFT_BOTTOM = 308,
    DEMO_LEVEL1_LIFT_TOP = 309,
    DEMO_LEVEL1_LIFT_SPLINE = 310,
    DEMO_LEVEL1_LIFT_STARTER = 311,
    DEMO_LEVEL1_TRAMPOLINE = 312,
    DEMO_LEVEL1_CONVEYOR = 313,
    DEMO_LEVEL1_BARREL = 314,
    DEMO_LEVEL1_CHECKPOINT = 315,
    DEMO_LEVEL1_CHECKPOINT_RESPAWN = 316,
    DEMO_LEVEL1_FOUNTAIN = 317,
    DEMO_LEVEL1_LAMP = 318,
    DEMO_LEVEL1_BARREL_VAR = 319,
    DEMO_LEVEL1_JUMP_TUTORIAL = 340,
    DEMO_LEVEL1_TRANSITION = 550, // the way on to the second level
    DEMO_LEVEL1_BARREL_COUNTER = 480, // counts the barrels broken
    DEMO_LEVEL1_FIRST_PICKUP = 320, // and on, one per pickup
};

constexpr float DEMO_LEVEL1_START[3] = {0.0f, 0.0f, 0.0f};
// A step up a jump high towards -x, and beside it (further on) a second a
// jump above it.
constexpr float DEMO_LEVEL1_STEP_TOP = -1.0f;
constexpr float DEMO_LEVEL1_STEP_X[2] = {-4.0f, -1.0f};
constexpr float DEMO_LEVEL1_HIGH_STEP_TOP = -2.0f;
constexpr float DEMO_LEVEL1_HIGH_STEP_X[2] = {-8.0f, -4.0f};
constexpr float DEMO_LEVEL1_STEPS_Z[2] = {8.0f, 13.0f};
// The pit, and the respawn point before it.
constexpr float DEMO_LEVEL1_PIT_X[2] = {3.0f, 8.0f};
constexpr float DEMO_LEVEL1_PIT_Z[2] = {14.0f, 20.0f};
constexpr float DEMO_LEVEL1_RESPAWN_AT[3] = {0.0f, 0.0f, 12.0f};
// The crate falls from here at the start and settles on the ground.
constexpr float DEMO_LEVEL1_CRATE_START[3] = {4.0f, -4.0f, 6.0f};
// The crate to push stands here.
constexpr float DEMO_LEVEL1_PUSHABLE_CRATE_AT[3] = {-2.5f, 0.0f, 3.0f};
// The wall too high to jump onto (its top three units up), its ledge along
// its +x edge.
constexpr float DEMO_LEVEL1_LEDGE_WALL_X[2] = {-16.0f, -11.0f};
constexpr float DEMO_LEVEL1_LEDGE_WALL_Z[2] = {13.0f, 19.0f};
constexpr float DEMO_LEVEL1_LEDGE_WALL_TOP = -3.0f;
// The ladder tower (four units up) and its ladder on the +x face.
constexpr float DEMO_LEVEL1_TOWER_X[2] = {-16.0f, -12.0f};
constexpr float DEMO_LEVEL1_TOWER_Z[2] = {23.0f, 27.0f};
constexpr float DEMO_LEVEL1_TOWER_TOP = -4.0f;
constexpr float DEMO_LEVEL1_LADDER_Z = 25.0f;
// The pole, and the roost it reaches.
constexpr float DEMO_LEVEL1_POLE_AT[3] = {-7.0f, 0.0f, 36.0f};
constexpr float DEMO_LEVEL1_POLE_TOP = -5.0f;
constexpr float DEMO_LEVEL1_ROOST_X[2] = {-12.0f, -8.0f};
constexpr float DEMO_LEVEL1_ROOST_Z[2] = {34.0f, 38.0f};
constexpr float DEMO_LEVEL1_ROOST_TOP = -4.0f;
// The checkpoint: crossing z 22 sets the respawn point there.
constexpr float DEMO_LEVEL1_CHECKPOINT_Z = 22.0f;
constexpr float DEMO_LEVEL1_CHECKPOINT_AT[3] = {0.0f, 0.0f, 23.0f};
// The ramp rises along +z to the plank deck.
constexpr float DEMO_LEVEL1_RAMP_X[2] = {10.0f, 15.0f};
constexpr float DEMO_LEVEL1_RAMP_Z[2] = {23.0f, 29.0f};
constexpr float DEMO_LEVEL1_DECK_Z[2] = {29.0f, 33.0f};
constexpr float DEMO_LEVEL1_DECK_TOP = -1.5f;
// The trampoline throws whoever lands on it five units up, onto the perch.
constexpr float DEMO_LEVEL1_TRAMPOLINE_AT[3] = {5.5f, 0.0f, 27.0f};
constexpr float DEMO_LEVEL1_PERCH_X[2] = {3.5f, 7.5f};
constexpr float DEMO_LEVEL1_PERCH_Z[2] = {30.0f, 33.0f};
constexpr float DEMO_LEVEL1_PERCH_TOP = -4.0f;
// The lift rides from the ground up to the terrace and back; its platform
// (a quarter thick) is jumped onto, and carries whoever stands on it.
constexpr float DEMO_LEVEL1_LIFT_FROM[3] = {12.5f, 0.0f, 37.0f};
constexpr float DEMO_LEVEL1_LIFT_TO[3] = {12.5f, -3.75f, 37.0f};
constexpr float DEMO_LEVEL1_LIFT_SECONDS = 2.0f;
constexpr float DEMO_LEVEL1_LIFT_WAIT_SECONDS = 2.0f; // at each end
constexpr float DEMO_LEVEL1_TERRACE_X[2] = {10.0f, 16.0f};
constexpr float DEMO_LEVEL1_TERRACE_Z[2] = {38.0f, 46.0f};
constexpr float DEMO_LEVEL1_TERRACE_TOP = -4.0f;
// The conveyor belt carries what stands on it towards -z.
constexpr float DEMO_LEVEL1_BELT_X[2] = {-8.0f, -4.0f};
constexpr float DEMO_LEVEL1_BELT_Z[2] = {38.0f, 48.0f};
constexpr float DEMO_LEVEL1_BELT_SPEED = 3.0f;
// The barrel that breaks when punched, and the variable its breaking sets.
constexpr float DEMO_LEVEL1_BARREL_AT[3] = {0.0f, 0.0f, -4.0f};
constexpr const char* DEMO_LEVEL1_BARREL_VAR_NAME = "Demo.BarrelsBroken";
// The goal pad: stepping on it loads the second level.
constexpr float DEMO_LEVEL1_GOAL_X[2] = {-3.0f, 3.0f};
constexpr float DEMO_LEVEL1_GOAL_Z[2] = {48.0f, 51.0f};
// The fountain beside the goal pad, and the lamp over it.
constexpr float DEMO_LEVEL1_FOUNTAIN_AT[3] = {4.5f, 0.0f, 50.0f};
constexpr float DEMO_LEVEL1_LAMP_AT[3] = {0.0f, -4.0f, 49.5f};

typedef DemoLevelKit::Pickup DemoLevel1Pickup;
const std::vector<DemoLevel1Pickup>& DemoLevel1_Pickups();

// Walking up to the steps shows the jump's tutorial notice, with the A
// button's face in its text.
constexpr float DEMO_LEVEL1_JUMP_TUTORIAL_Z[2] = {5.5f, 7.5f};
extern const char16_t* const DEMO_LEVEL1_JUMP_TUTORIAL_TEXT;

// The level file, made for the game's outline pass unless bTrueColour.
std::vector<u8> DemoLevel1_Make(bool bTrueColour = false);
// Its language file: the level's texts in English, or in French.
std::vector<u8> DemoLevel1_MakeTexts(bool bFrench);
// Writes both under the disc's root. False on failure.
bool DemoLevel1_Write(const std::string& xRoot, bool bTrueColour);
