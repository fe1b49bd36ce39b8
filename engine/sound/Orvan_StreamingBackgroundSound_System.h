#pragma once
// Streamed background sound. Only the message entry point exists so far.
#include "engine/files/Orvan_Chunk_Header.h"

struct Orvan_Message;
class Orvan_ProtoSaveBlock;

class Orvan_StreamingBackgroundSound_System
{
public:
    static void HandleMessage(const Orvan_Message* pxMessage);
};

// Chunk "SBIG": the streamed background sound's state in a checkpoint.
// Nothing is saved or restored until the streams exist.
class Orvan_Chunk_StreamingBackgroundSound_InGame : public Orvan_Chunk_Header
{
public:
    static constexpr u32 ID = 0x47494253;
    static int Create(Orvan_ProtoSaveBlock* pxBlock);
    int Process(const char* pcBody) const;
};
