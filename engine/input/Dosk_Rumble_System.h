#pragma once
// The game's rumble effects. Only the engine's two hooks so far.

class Orvan_Vector_3;

class Dosk_Rumble_System
{
public:
    // Until the game's rumble exists: no effect plays.
    static void Initialise() {}
    static void Update() {}
    static void PlayRumble(unsigned int uEffect, unsigned int uGUID);
    static void PlayRumble(unsigned int uEffect, const Orvan_Vector_3& rxPosition);
    // Until the game's rumble exists every motor may run and no GUID has a
    // place of its own (the engine looks the entity up).
    static bool IsRumbleActive(unsigned int uUser);
    static bool GetRumblerPosition(unsigned int uGUID, Orvan_Vector_3& rxPosition);
};
