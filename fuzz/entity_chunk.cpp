// The ENTI reader over arbitrary bodies for every engine class id and a few
// of the game's: the input is the chunk's flags byte, then the body. No read
// may leave the body, and a body that a built class refuses creates no half.
#include "engine/core/Orvan_Endian.h"
#include "engine/entity/Orvan_Chunk_Entity.h"
#include "engine/entity/Orvan_ClassifiedList_System.h"
#include "engine/entity/Orvan_Entity_Client.h"
#include "engine/entity/Orvan_Entity_Server.h"
#include "engine/entity/Orvan_Entity_System.h"
#include "engine/entity/Orvan_Network.h"
#include "engine/entity/Orvan_StaticMessage_System.h"
#include "fuzz/driver/DoskFuzz.h"
#include "fuzz/driver/DoskFuzzEntities.h"
#include "tools/EntityChunkWriter.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{
const u16 s_auGameIds[] = {0x8001, 0x8009, 0x800C, 0x8022, 0x8027, 0x802A, 0x802B};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 0x10000)
        return 0;
    DoskFuzz_SetUpEntities();
    // The body in a block of its own size, so that any read past it is caught.
    const u32 uBody = static_cast<u32>(size - 1);
    std::vector<char> xBody(data + 1, data + size);
    Orvan_Chunk_Entity xChunk;
    xChunk.m_uID = Orvan_Chunk_Entity::ID;
    xChunk.m_uSize = Orvan_Chunk_Entity::HEADER_LENGTH + uBody;
    xChunk.m_uFlags = data[0] & 3;
    std::vector<u16> xIds;
    for (u16 i = 0; i <= Orvan_Chunk_Entity::LAST_ENGINE_CLASS_ID; ++i)
        xIds.push_back(i);
    xIds.insert(xIds.end(), std::begin(s_auGameIds), std::end(s_auGameIds));
    for (u16 uClass : xIds)
    {
        xChunk.m_auExtra[0] = 5000u + uClass;
        xChunk.m_auExtra[1] = static_cast<u32>(uClass) << 16;
        char* pcCopy = static_cast<char*>(std::malloc(uBody ? uBody : 1));
        if (uBody)
            std::memcpy(pcCopy, xBody.data(), uBody);
        xChunk.Process(pcCopy);
        std::free(pcCopy);
    }
    // Whatever was made runs a frame, then goes.
    Orvan_Entity_System::Update();
    Orvan_Entity_System::Reset();
    return 0;
}

std::vector<std::vector<uint8_t>> DoskFuzzSeeds()
{
    std::vector<std::vector<uint8_t>> seeds;
    auto Add = [&seeds](u8 ucFlags, const std::vector<u8>& xBody) {
        std::vector<uint8_t> seed = {ucFlags};
        seed.insert(seed.end(), xBody.begin(), xBody.end());
        seeds.push_back(seed);
    };
    const std::vector<u8> xTrigger = EntityChunkWriter::TriggerBuffer(true, 1, 2, 3, 4, 5);
    const std::vector<u8> xTime = EntityChunkWriter::TimeTriggerBuffer(true, 1, 3, 1.0f, 1);
    Add(0, xTrigger);
    Add(2, xTime);
    Add(1, EntityChunkWriter::ActivatablePart(false));
    Add(0, {0, 0, 0, 3, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF});
    Add(3, {});
    // A version-1 trigger part two bytes short of its active flag.
    Add(2, {0, 0, 0, 1, 0, 1, 0, 2, 0, 3, 0, 4, 9, 9, 0, 0});
    return seeds;
}
