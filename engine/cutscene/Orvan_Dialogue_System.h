#pragma once
// Dialogue. Only the message entry point exists so far.
struct Orvan_Message;

class Orvan_Dialogue_System
{
public:
    static void StopAll() {}
    static void HandleMessage(const Orvan_Message* pxMessage);
};
