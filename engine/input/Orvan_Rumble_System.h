#pragma once
// Controller rumble. Only what the disc-error screen needs so far.

class Orvan_Vector_3;

class Orvan_Rumble_System
{
public:
    static void Initialise() {}
    static void Shutdown() {}
    static void StopAllRumbling() {}
    // The game's answers: may this user's motor run; where a GUID's rumble is felt.
    static bool (*s_pfnProjectIsRumbleActive)(unsigned int uUser);
    static bool (*s_pfnProjectGetRumblerPosition)(unsigned int uGUID, Orvan_Vector_3& rxPosition);

    // Stops the motors while paused.
    static void Update();

    static bool s_bIsInitialised;
    static bool s_bPaused;
};
