#pragma once
// The client half shared by every actor. Not built yet: only its per-level
// console commands, of which there are none so far.

class Dosk_ClientEntity_Actor
{
public:
    static void AddConsoleCommands() {}
};
