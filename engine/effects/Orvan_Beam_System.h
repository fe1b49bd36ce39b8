#pragma once
// Beams. Only the message entry point exists so far.
struct Orvan_Message;

class Orvan_Beam_System
{
public:
    static void HandleMessage(const Orvan_Message* pxMessage);
};
