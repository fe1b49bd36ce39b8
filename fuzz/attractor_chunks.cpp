// The attractor chunk of a level and the attractors' checkpoint chunk over
// arbitrary bytes. Input: a selector byte (even: ATRT, odd: ATIG over a
// sample level), a version byte, then the body. Each read ends inside its
// body; what was loaded holds what its counts say and answers collections.
#include "fuzz/driver/DoskFuzz.h"

#include "engine/core/Orvan_CommandConsole.h"
#include "engine/entity/Orvan_Attractor_System.h"
#include "engine/files/Orvan_Chunk_Stream.h"
#include "tools/AttractorWriter.h"

namespace
{
// A small level: three ladders with IDs 10 to 12 and tag counts 0, 1 and 2, the largest using as
// many tags as xTags holds, and one attractor carried by entity 5000.
AttractorWriter::Level Sample()
{
    AttractorWriter::Level x;
    x.xTags = {1, 2};
    for (u32 i = 0; i < 3; ++i)
    {
        AttractorWriter::Attractor a;
        a.uType = Orvan_Attractor_Compiled::TYPE_LADDER;
        a.xStart = {2.0f * i, 0, 0};
        a.xEnd = {2.0f * i, -3, 0};
        a.uID = 10 + i;
        a.uNumTags = i;
        a.xNormal = {0, 0, -1};
        x.xCompiled.push_back(a);
    }
    AttractorWriter::Attractor c;
    c.uID = 20;
    c.uEntityGUID = 5000;
    c.xRelativeEnd = {0, -1, 0};
    x.xCarried.push_back(c);
    return x;
}

std::vector<uint8_t> Seed(u8 ucKind, u8 ucVersion, const std::vector<u8>& xBody)
{
    std::vector<uint8_t> x = {ucKind, ucVersion};
    x.insert(x.end(), xBody.begin(), xBody.end());
    return x;
}

// Builds the header that would precede the body in a level file; the size counts 16 header bytes
// as well as the body.
int LoadLevel(u32 uVersion, const u8* pBody, u32 uSize)
{
    Orvan_Chunk_Attractors h;
    h.m_uID = Orvan_Chunk_Attractors::ID;
    h.m_uVersion = uVersion;
    h.m_uSize = 16 + uSize;
    Orvan_Chunk_Memory_Stream s(pBody, uSize);
    return h.Process(s);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2 || size > 0x10000)
        return 0;
    // Done once per process, before the instance pointer below is dereferenced.
    static const bool s_bReady = [] {
        Orvan_CommandConsole::EarlyInitialise();
        Orvan_Attractor_System::Initialise();
        return true;
    }();
    (void)s_bReady;
    Orvan_Attractor_System& h = *Orvan_Attractor_System::s_pxInstance;
    const u32 uBody = static_cast<u32>(size - 2);
    if ((data[0] & 1) == 0)
        LoadLevel(data[1], data + 2, uBody);
    else
    {
        // The checkpoint chunk applies to attractors already loaded, so the sample level goes in
        // first, at version 6. The input's version byte then belongs to the checkpoint chunk
        // alone.
        const std::vector<u8> xLevel = AttractorWriter::AttractorBody(Sample(), 6);
        LoadLevel(6, xLevel.data(), static_cast<u32>(xLevel.size()));
        Orvan_Chunk_Attractors_InGame c;
        c.m_uID = Orvan_Chunk_Attractors_InGame::ID;
        c.m_uVersion = data[1];
        // Process gets a bare pointer here, not a stream, so this size is what tells it where the
        // body ends.
        c.m_uSize = 16 + uBody;
        c.Process(reinterpret_cast<const char*>(data + 2));
    }
    // Volatile, so the compiler must keep the sums and with them the tag reads, which touch every
    // tag an attractor claims.
    volatile u32 uSum = 0;
    u32 uCollected = 0;
    for (i32 i = 0; i < h.GetNumCompiled(); ++i)
    {
        const Orvan_Attractor_Compiled* a = h.GetCompiled(i);
        for (u32 t = 0; t < a->m_uNumTags; ++t)
            uSum = uSum + a->m_puTags[t];
        uSum = uSum + (h.FindAttractor(a->m_uID) ? 1 : 0);
    }
    // The box reaches a million units each way on every axis. The callback captures nothing, so
    // its running total travels through the void pointer.
    h.CollectAttractors({-1e6f, 1e6f, -1e6f, 1e6f, -1e6f, 1e6f},
                        [](void* p, const Orvan_Attractor_Compiled* a) { *static_cast<u32*>(p) += a->m_uID; },
                        &uCollected);
    uSum = uSum + uCollected;
    // Empties the system, so each input starts without the previous one's level.
    Orvan_Attractor_System::Reset();
    return 0;
}

std::vector<std::vector<uint8_t>> DoskFuzzSeeds()
{
    std::vector<std::vector<uint8_t>> xSeeds;
    for (u8 v = 3; v <= 7; ++v)
        xSeeds.push_back(Seed(0, v, AttractorWriter::AttractorBody(Sample(), v)));
    const std::vector<u8> xSaved = AttractorWriter::InGameChunk({1, 0, 0x80000001}, {1});
    // The first 16 bytes are the chunk's header, which the entry point fills in itself; a seed
    // carries only the body.
    xSeeds.push_back(Seed(1, 0, std::vector<u8>(xSaved.begin() + 16, xSaved.end())));
    const std::vector<u8> xShort = AttractorWriter::InGameChunk({1, 1, 1}, {1, 1});
    xSeeds.push_back(Seed(1, 0, std::vector<u8>(xShort.begin() + 16, xShort.end())));
    return xSeeds;
}
