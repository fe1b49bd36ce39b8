#pragma once
// Streamed background sound. Only the message entry point exists so far.
struct Orvan_Message;

class Orvan_StreamingBackgroundSound_System
{
public:
    static void HandleMessage(const Orvan_Message* pxMessage);
};
