#pragma once
// The HUD's per-level elements. Lifecycle entry points only, so far.
class Dosk_ClientEntity_PhysicalObject;

class Dosk_HUD_System
{
public:
    static void Initialise() {}
    static void BeginLevel() {}
    static void Update() {}
    static void Render() {}
    static void Shutdown() {}
    // Whether a player's HUD (slots 0 to 3) shows the entity as its actor's
    // locked target; no HUD has an actor yet.
    static bool IsLockedTargetOfAnyHUD(unsigned int) { return false; }
    // Whether a player's HUD belongs to a character of the class id; no HUD
    // exists yet.
    static bool HasHUDForClass(unsigned int) { return false; }
    // Draws a destructible's health bar (a build bar when asked) for the
    // current camera; nothing is drawn yet.
    static void RenderHUDForDestructible(const Dosk_ClientEntity_PhysicalObject*, bool) {}
};
