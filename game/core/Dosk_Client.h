#pragma once
// The game's client message handler: the client-side effects of game events
// (dialogue, camera shake with rumble, HUD triggers, tutorial texts, houses on
// the HUD). Unknown types are ignored; a payload shorter than its type needs
// counts as none.

struct Orvan_Message;

class Dosk_Client
{
public:
    static void MessageHandler(const Orvan_Message* pxMessage);
};
