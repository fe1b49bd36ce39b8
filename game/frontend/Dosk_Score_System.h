#pragma once
// Scores. Only their start-up so far.
#include "engine/core/Orvan_Types.h"

class Dosk_Score_System
{
public:
    // Until scores exist: no score, and a mini-game match never ends.
    static void Initialise() {}
    static void Shutdown() {}
    static void Render() {}
    static void RequestRestart() {}
    static bool RequestWinFail(bool) { return false; }
    static void AddScoreToActivePlayer(int) {}
    // The payload and its size in bytes.
    static void ProcessMessage(const u8*, u32) {}
    static void AddConsoleVars();
};
