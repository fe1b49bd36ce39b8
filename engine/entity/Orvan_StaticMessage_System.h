#pragma once
// Static messages. Lifecycle entry points only, so far.
#include "engine/files/Orvan_Chunk_Header.h"

// Sends the messages of a static-message block. Not built yet: sends nothing.
class Orvan_StaticMessage_Handler
{
public:
    // Block number, sender GUID, extra delay in seconds.
    void SendMessages(int iBlock, unsigned int uSender, float fExtraDelay);
};

class Orvan_StaticMessage;

class Orvan_StaticMessage_System
{
public:
    static void Initialise();
    static void Reset();
    static void Shutdown();
    // Runs first in the entity system's update.
    static void Update();
    // The game's filter of static messages (one; a later call replaces it).
    static void SetMessageFilterCallback(bool (*pfnFilter)(const Orvan_StaticMessage*));

    static Orvan_StaticMessage_Handler s_xHandler;
};

// Chunk "SMSG": static-message blocks. Until its reader is built the chunk is skipped.
class Orvan_Chunk_StaticMessages : public Orvan_Chunk_Header
{
public:
    int Process(int iFile);
};
