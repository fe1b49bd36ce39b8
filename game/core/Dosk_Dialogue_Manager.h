#pragma once
// The game's dialogue. Entry points only, so far: nothing is played.

class Dosk_Dialogue_Manager
{
public:
    static void ResetForNewLevel() {}
    static void Shutdown() {}
    static void PlayDialogueEvent(unsigned int, unsigned int, bool, bool) {}
    // The current level's file name without its folders; never null.
    static const char* GetCurrentLevelFilename();
    // The player the last taunt was aimed at; 999 for none.
    static inline unsigned int s_uTauntedPlayerGuid = 999;
};
