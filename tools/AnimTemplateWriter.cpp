/*
 * Serialises animation templates and their entries into the body of an "AXAT" chunk. Body writes
 * the count and then each template in turn, passing its kind down to PutEntry, which picks the
 * entry's closing fields by it. Version numbers are always written, but the fields they govern
 * follow only when the version is 0.
 */
#include "tools/AnimTemplateWriter.h"

#include "engine/core/Orvan_String.h"
#include "tools/BigEndianBytes.h"

namespace AnimTemplateWriter
{
namespace
{
using namespace BigEndianBytes;

void PutString(std::vector<u8>& rx, const std::string& xText)
{
    const size_t uAt = rx.size();
    rx.insert(rx.end(), xText.begin(), xText.end());
    rx.push_back(0);
    // Pads to a multiple of four counted from the string's own start, terminator included:
    // "template" takes 9 bytes and grows to 12.
    while ((rx.size() - uAt) & 3)
        rx.push_back(0);
}

void PutEntry(std::vector<u8>& rx, u32 uKind, const Entry& e)
{
    PutU32(rx, static_cast<u32>(e.iKindVersion));
    PutU32(rx, static_cast<u32>(e.iBaseVersion));
    if (e.iBaseVersion == 0)
    {
        PutU32(rx, e.uFlags);
        PutU32(rx, e.uAnimation);
        for (u32 u : e.auWords)
            PutU32(rx, u);
    }
    // The two versions act separately: an entry with kind version 1 and base version 0 keeps its
    // base fields and ends here.
    if (e.iKindVersion != 0)
        return;
    switch (uKind)
    {
    case 0:
        PutF32(rx, e.fDuration);
        PutU32(rx, static_cast<u32>(e.iFidgetTemplateID));
        break;
    case 1:
        PutF32(rx, e.fDuration);
        break;
    case 2:
        for (int i = 0; i < 9; ++i)
            PutF32(rx, e.xOrientation[i]);
        PutF32(rx, e.xOffset.x);
        PutF32(rx, e.xOffset.y);
        PutF32(rx, e.xOffset.z);
        break;
    case 3:
        PutF32(rx, e.fWeight);
        break;
    default:
        break;
    }
}
} // namespace

std::vector<u8> Body(const std::vector<Template>& xTemplates, i64 iCount)
{
    std::vector<u8> x;
    // A count of 0 or more replaces only the number written; all the templates given still follow
    // it. The entry count below works the same way.
    PutU32(x, static_cast<u32>(iCount < 0 ? static_cast<i64>(xTemplates.size()) : iCount));
    for (const Template& t : xTemplates)
    {
        PutU32(x, t.uKind);
        PutU32(x, static_cast<u32>(t.iClassVersion));
        PutU32(x, static_cast<u32>(t.iBaseVersion));
        if (t.iBaseVersion == 0)
        {
            PutU32(x, t.uUniqueID);
            PutString(x, t.xName);
            PutU32(x, static_cast<u32>(t.iEntryCount < 0 ? static_cast<i32>(t.xEntries.size()) : t.iEntryCount));
            for (const Entry& e : t.xEntries)
                PutEntry(x, t.uKind, e);
        }
        if (t.uKind == 3 && t.iClassVersion == 0)
        {
            PutF32(x, t.fValueA);
            PutF32(x, t.fValueB);
            PutF32(x, t.fTotalWeight);
        }
    }
    return x;
}

void AddAnimTemplates(ChunkFileWriter& rxWriter, const std::vector<Template>& xTemplates, u32 uVersion)
{
    rxWriter.AddChunk(Orvan_ChunkID("AXAT"), uVersion, 0, {}, Body(xTemplates));
}
} // namespace AnimTemplateWriter
