#pragma once
// The game's filter of static messages by the number of local players.

class Orvan_StaticMessage;

class Dosk_StaticMessage_System
{
public:
    static constexpr unsigned int FLAG_NOT_ONE_PLAYER = 0x10000;
    static constexpr unsigned int FLAG_FEWER_THAN_TWO_PLAYERS = 0x20000;

    // Flag 0x10000: sent only when the local players are not one; else flag
    // 0x20000: only when they are fewer than two; otherwise always.
    static bool MessageFilterCallback(const Orvan_StaticMessage* pxMessage);
};
