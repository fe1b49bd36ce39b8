#pragma once
// The engine's state into and out of save blocks. Only the block's framing
// so far: the entity state is not written or read yet.

class Orvan_ProtoSaveBlock;

class Orvan_LoadAndSave
{
public:
    // Ends the block with the file terminator; false when it does not fit.
    static bool SaveToBuffer(Orvan_ProtoSaveBlock* pxBlock);
    // True when the block starts with the file magic.
    static bool LoadFromBuffer(const Orvan_ProtoSaveBlock* pxBlock, bool bCheckpoint);
};
