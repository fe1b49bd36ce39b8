// Checkpoint loading over arbitrary blocks: the input is the block after its
// magic. Reading never leaves the used bytes of the block, whatever the
// chunk sizes say, and always ends.
#include "engine/core/Orvan_Endian.h"
#include "engine/entity/Orvan_Chunk_Entity.h"
#include "engine/entity/Orvan_ClassifiedList_System.h"
#include "engine/entity/Orvan_Entity_System.h"
#include "engine/entity/Orvan_Network.h"
#include "engine/entity/Orvan_StaticMessage_System.h"
#include "engine/files/Orvan_LoadAndSave.h"
#include "engine/files/Orvan_SaveBlock.h"
#include "fuzz/driver/DoskFuzz.h"
#include "fuzz/driver/DoskFuzzEntities.h"
#include "tools/EntityChunkWriter.h"

#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 0x10000)
        return 0;
    DoskFuzz_SetUpEntities();
    // A block of exactly the used size, so that any read past it is caught.
    Orvan_StaticSaveBlock xBlock(static_cast<int>(Orvan_ProtoSaveBlock::MAGIC_LENGTH + size));
    xBlock.AddData(data, static_cast<int>(size));
    Orvan_LoadAndSave::LoadFromBuffer(xBlock, true);
    return 0;
}

std::vector<std::vector<uint8_t>> DoskFuzzSeeds()
{
    DoskFuzz_SetUpEntities();
    // A saved level: two time triggers, one delayed message.
    for (u32 uGUID : {300u, 301u})
    {
        ChunkFileWriter xWriter;
        EntityChunkWriter::AddEntity(xWriter, 2, uGUID, 1,
                                     EntityChunkWriter::TimeTriggerBuffer(true, 65535, 65535, 1.5f, 0));
        std::vector<u8> xChunk = xWriter.Finish(false);
        Orvan_Chunk_Entity xHeader;
        xHeader.m_uSize = Orvan_BE_ReadU32(&xChunk[4]);
        xHeader.m_uFlags = 2;
        xHeader.m_auExtra[0] = uGUID;
        xHeader.m_auExtra[1] = 1u << 16;
        xHeader.Process(reinterpret_cast<const char*>(xChunk.data() + 24));
    }
    Orvan_StaticMessage_System::s_xHandler.m_axDelayed[0] = {4, 0, 0.5f, 300};
    Orvan_StaticMessage_System::s_xHandler.m_iPending = 1;
    Orvan_StaticSaveBlock xSaved(4096);
    Orvan_LoadAndSave::SaveToBuffer(xSaved);
    const u8* pucBody = xSaved.GetStart() + Orvan_ProtoSaveBlock::MAGIC_LENGTH;
    const std::vector<u8> xSaveBody(pucBody, static_cast<const u8*>(xSaved.GetStart() + xSaved.GetUsed()));

    std::vector<std::vector<uint8_t>> xSeeds = {xSaveBody, std::vector<u8>(16, 0), {}};
    // The game's chunk, then sizes that lie.
    std::vector<u8> xGame = {'g', 'u', 'l', 'p', 0, 0, 0, 36};
    xGame.resize(36 + 16, 0);
    xSeeds.push_back(xGame);
    for (u32 uSize : {0u, 15u, 17u, 0xFFFFFFF0u})
    {
        std::vector<u8> x(xSaveBody);
        Orvan_BE_WriteU32(x.data() + 4, uSize);
        xSeeds.push_back(x);
    }
    xSeeds.push_back(std::vector<u8>(xSaveBody.begin(), xSaveBody.end() - 16)); // no terminator
    return xSeeds;
}
