#pragma once
// The game's server message handler: level-wide game events (player
// connections, win, fail, checkpoints, upgrades, helium, score, trophy room,
// mob recall) turned into calls on the game core, the profile and the
// characters. Unknown types are ignored; a payload shorter than its type
// needs counts as none.

struct Orvan_Message;

class Dosk_Server
{
public:
    static void MessageHandler(const Orvan_Message* pxMessage);
};
