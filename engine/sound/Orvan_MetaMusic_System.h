#pragma once
// Interactive music. Only the message entry point exists so far.
#include "engine/files/Orvan_Chunk_Header.h"

struct Orvan_Message;
class Orvan_ProtoSaveBlock;

class Orvan_MetaMusic_System
{
public:
    static void HandleMessage(const Orvan_Message* pxMessage);
};

// Chunk "MMUG": the interactive music's state in a checkpoint. Nothing is
// saved or restored until the music exists.
class Orvan_Chunk_MetaMusic_Ingame_State : public Orvan_Chunk_Header
{
public:
    static constexpr u32 ID = 0x47554D4D;
    static int Create(Orvan_ProtoSaveBlock& rxBlock);
    int Process(const char* pcBody) const;
};
