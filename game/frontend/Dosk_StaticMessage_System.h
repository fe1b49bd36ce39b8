#pragma once
// The game's filter of static messages. Not built yet: every message passes.

class Orvan_StaticMessage;

class Dosk_StaticMessage_System
{
public:
    static bool MessageFilterCallback(const Orvan_StaticMessage* pxMessage);
};
