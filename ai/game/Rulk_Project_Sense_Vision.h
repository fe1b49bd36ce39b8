#pragma once
// The game's sense of sight for its AI. Not built yet: only its per-level
// console commands, of which there are none so far.

class Rulk_Project_Sense_Vision
{
public:
    static void AddConsoleCommands() {}
};
