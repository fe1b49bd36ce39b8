#pragma once
// Checkpoints: the running level's state written into a save block and
// restored from one. Engine systems write their own in-game chunks; the game
// adds its chunks through the Project_ hooks.
#include "engine/core/Orvan_Types.h"

class Orvan_Chunk_Header;
class Orvan_ProtoSaveBlock;

class Orvan_LoadAndSave
{
public:
    // Appends a checkpoint to the block, which the caller has cleared with
    // the magic. False when the game's part fails, and when the block could
    // not take every piece (a piece that does not fit is left out).
    static bool SaveToBuffer(Orvan_ProtoSaveBlock& rxBlock);
    // Restores the state held in the block, after resetting the level's
    // entities and effects when asked. False for a block without the magic
    // (nothing touched), and for a chunk that is unknown, breaks off or has
    // no terminator after it; the chunks before it stay applied.
    static bool LoadFromBuffer(const Orvan_ProtoSaveBlock& rxBlock, bool bResetFirst);

    // The game's part, through the hooks it installs (Orvan_Core::s_xProjectHooks).
    static bool Project_AddHeader(Orvan_ProtoSaveBlock& rxBlock);
    static bool Project_SaveToBuffer(Orvan_ProtoSaveBlock& rxBlock);
    // Reads a chunk of the game's (the header is read; its body runs from
    // rpcPosition to pcEnd, and rpcPosition moves as it is read). False for
    // an id that is not the game's.
    static bool Project_LoadFromBuffer(const Orvan_Chunk_Header* pxHeader, const char*& rpcPosition,
                                       const char* pcEnd);
    static void Project_ResetBeforeLoad();
};
