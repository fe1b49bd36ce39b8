#include "engine/files/Orvan_LoadAndSave.h"

#include "engine/files/Orvan_SaveBlock.h"
#include "engine/core/Orvan_MemoryManagement_System.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

#include <cstring>

bool Orvan_LoadAndSave::SaveToBuffer(Orvan_ProtoSaveBlock* pxBlock) { return pxBlock && pxBlock->AddOrvanTerminator(); }

bool Orvan_LoadAndSave::LoadFromBuffer(const Orvan_ProtoSaveBlock* pxBlock, bool)
{
    return pxBlock && pxBlock->GetStart() && pxBlock->GetUsed() >= Orvan_ProtoSaveBlock::MAGIC_LENGTH &&
           std::memcmp(pxBlock->GetStart(), Orvan_ProtoSaveBlock::s_acMagic, Orvan_ProtoSaveBlock::MAGIC_LENGTH) == 0;
}
