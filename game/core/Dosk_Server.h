#pragma once
// The game's server message handler. Until it exists the game's server takes
// no message of its own.

struct Orvan_Message;

class Dosk_Server
{
public:
    static void MessageHandler(const Orvan_Message* pxMessage);
};
