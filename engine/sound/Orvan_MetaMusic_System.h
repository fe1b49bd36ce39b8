#pragma once
// Interactive music. Only the message entry point exists so far.
struct Orvan_Message;

class Orvan_MetaMusic_System
{
public:
    static void HandleMessage(const Orvan_Message* pxMessage);
};
