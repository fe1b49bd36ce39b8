#pragma once
// The game's filter of static messages. Until it exists every message passes.

class Orvan_StaticMessage;

class Dosk_StaticMessage_System
{
public:
    // True lets the message through.
    static bool MessageFilterCallback(const Orvan_StaticMessage* pxMessage);
};
