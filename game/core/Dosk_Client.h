#pragma once
// The game's client message handler. Until it exists the game's client takes
// no message of its own.

struct Orvan_Message;

class Dosk_Client
{
public:
    static void MessageHandler(const Orvan_Message* pxMessage);
};
