#pragma once
// The game's save flow. Only what the game core needs so far: nothing is
// ever pending.

class Dosk_LoadAndSave
{
public:
    // Until the save flow exists nothing is saved, loaded or restored.
    static void DoSave(bool, bool, bool) {}
    static void DoLoad(bool) {}
    static void DoRestoreCheckpoint() {}
    static void Initialise();
    static void Shutdown();
    // A profile load or save is under way.
    static bool IsBusy();

    // The level being entered restores the checkpoint saved before it was left.
    static bool s_bIsLoadingSavedCheckpoint;
};
