#pragma once
// The game's dialogue. Entry points only, so far: nothing is played.

class Dosk_Dialogue_Manager
{
public:
    static void ResetForNewLevel() {}
    static void Shutdown() {}
    static void PlayDialogueEvent(unsigned int, unsigned int, bool, bool) {}
};
