#pragma once
// The game's rumble effects: one template per effect number, HUD rumbles
// (0 to 6) on one player's controller and world rumbles (7 to 13) at a
// place, with the engine's two hooks.
#include "engine/core/Orvan_Vector.h"
#include "engine/input/Orvan_Rumble_System.h"

enum DoskRumbleEffect : u32
{
    DOSK_RUMBLE_FIRST_WORLD = 7,
    DOSK_RUMBLE_COUNT = 14,
    DOSK_RUMBLE_NONE = 14, // the shake message's "no rumble"
};

class Dosk_Rumble_System
{
public:
    static void Initialise();
    static void Update() {}
    static void PlatformCreateDoskRumbles();
    static void CreateDoskRumble(DoskRumbleEffect eEffect, const Orvan_HUDRumble_Template& rxTemplate);
    static void CreateDoskRumble(DoskRumbleEffect eEffect, const Orvan_WorldRumble_Template& rxTemplate);
    static void PlatformProject_Initialise() {}
    static void PlatformProject_Shutdown() {}

    // The controller of the local player who controls the entity; -1 when
    // none does, or for an effect without a HUD template.
    static int PlayRumble(DoskRumbleEffect eEffect, unsigned int uGUID);
    // A world rumble at the place; -1 for an effect without a world template.
    static int PlayRumble(DoskRumbleEffect eEffect, Orvan_Vector_3 xPosition);
    static int PlayAnyRumble(DoskRumbleEffect eEffect, unsigned int uGUID, Orvan_Vector_3 xPosition);
    static void StopRumble(int iHandle);

    // The engine's hooks: whether a user's vibration is on; where a player's
    // character stands.
    static bool IsRumbleActive(unsigned int uUser);
    static bool GetRumblerPosition(unsigned int uGUID, Orvan_Vector_3& rxPosition);

    static Orvan_HUDRumble_Template s_axHUDRumbleTemplates[DOSK_RUMBLE_COUNT];
    static Orvan_WorldRumble_Template s_axWorldRumbleTemplates[DOSK_RUMBLE_COUNT];
    static const u32 s_auPlayerActorGuids[5];
};
