// The gamescene animation template chunk (AXAT) over arbitrary bytes: the
// input is the chunk from its version word on (its id and size are made to
// match). A chunk either stores every template it counts or none; each
// stored template is then asked for its entry and root motion at times
// around its entries, found by its id, and fidgets are drawn from it.
#include "fuzz/driver/DoskFuzz.h"

#include "ai/core/gamescene/Rulk_Chunk_AnimTemplates.h"
#include "ai/core/gamescene/Rulk_Gamescene_AnimTemplate.h"
#include "ai/core/gamescene/Rulk_Gamescene_AnimTemplate_System.h"
#include "engine/core/Orvan_Endian.h"
#include "engine/files/Orvan_Chunk_Stream.h"
#include "tools/AnimTemplateWriter.h"

#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using System = Rulk_Gamescene_AnimTemplate_System;
    if (size < 8 || size > 0x40000)
        return 0;
    Rulk_Chunk_AnimTemplates xChunk;
    xChunk.m_uSize = static_cast<u32>(size) + 8;
    xChunk.m_uVersion = Orvan_BE_ReadU32(data);
    xChunk.m_uFlags = Orvan_BE_ReadU32(data + 4);
    Orvan_Chunk_Memory_Stream xBody(static_cast<const void*>(data + 8), static_cast<u32>(size - 8));
    const int iRead = xChunk.Process(xBody);

    // Read whole or not at all.
    for (u32 i = 0; i < System::s_uNumberOfAnimTemplates; ++i)
        if (!System::GetAnimTemplate(i))
            std::abort();
    if (iRead == 0 && System::s_uNumberOfAnimTemplates != 0)
        std::abort();

    volatile u32 uSum = 0;
    for (u32 i = 0; i < System::s_uNumberOfAnimTemplates && i < 64; ++i)
    {
        const Rulk_Gamescene_AnimTemplate* pxTemplate = System::GetAnimTemplate(i);
        if (System::FindAnimTemplate(pxTemplate->m_uUniqueID) == nullptr &&
            pxTemplate->m_uUniqueID != Rulk_Gamescene_AnimTemplate::NO_ID)
            std::abort();
        for (float fTime : {-1.0f, 0.0f, 0.1f, 0.2f, 0.5f, 1.0f, 10.0f, 1.0e30f})
        {
            if (const Rulk_Gamescene_AnimTemplate_Entry* pxEntry = pxTemplate->GetCurrentEntry(fTime))
                uSum = uSum + pxEntry->m_uAnimation;
            Orvan_Vector_3 xOffset;
            Orvan_Matrix_3x3 xOrientation;
            pxTemplate->GetMovementOffset(fTime, xOffset, xOrientation);
        }
        if (pxTemplate->m_uKind == Rulk_Gamescene_AnimTemplate::KIND_FIDGET)
            for (int k = 0; k < 4; ++k)
                if (const Rulk_Gamescene_AnimTemplate_Entry* pxEntry =
                        static_cast<const Rulk_Gamescene_FidgetAnimTemplate*>(pxTemplate)->ChooseFidget())
                    uSum = uSum + pxEntry->m_uFlags;
        uSum = uSum + pxTemplate->m_xName.GetLength();
    }
    System::Reset();
    return 0;
}

std::vector<std::vector<uint8_t>> DoskFuzzSeeds()
{
    using namespace AnimTemplateWriter;
    std::vector<Template> xTemplates(4);
    for (u32 k = 0; k < 4; ++k)
    {
        Template& t = xTemplates[k];
        t.uKind = k;
        t.uUniqueID = 100 + k;
        t.xName = "template " + std::to_string(k);
        Entry a;
        a.uAnimation = 7;
        a.fDuration = 1.5f;
        a.uFlags = 0x40000000u | 0x80000000u | 0x10000000u;
        Entry b = a;
        b.uFlags = 0x80000000u;
        b.fDuration = 0.0f;
        b.fWeight = 3.0f;
        b.iKindVersion = k == 1 ? 1 : 0;
        Entry c = a;
        c.iBaseVersion = 1;
        t.xEntries = {a, b, c};
        t.fTotalWeight = 5.0f;
    }
    std::vector<std::vector<uint8_t>> xSeeds;
    auto Add = [&](const std::vector<Template>& x, i64 iCount) {
        const std::vector<u8> xBody = Body(x, iCount);
        std::vector<uint8_t> xSeed(8, 0);
        xSeed.insert(xSeed.end(), xBody.begin(), xBody.end());
        xSeeds.push_back(xSeed);
    };
    Add(xTemplates, -1);
    Add(xTemplates, 9);
    Add({}, -1);
    xTemplates[2].iEntryCount = 1000;
    Add(xTemplates, -1);
    return xSeeds;
}
