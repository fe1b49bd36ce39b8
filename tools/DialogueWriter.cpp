/*
 * Serialises dialogue descriptions field by field, leaving out what the requested version does not
 * have, so one struct can yield old and new layouts. The Add functions each begin a chunk on the
 * writer, stream into it and end it, with AddEvent handing its message blocks to PutBlock.
 * InGameBody and TriggerBuffer return plain bytes for the caller to place. An explicit count
 * replaces just the stored number, not the items written after it.
 */
#include "tools/DialogueWriter.h"

#include "engine/core/Orvan_Endian.h"
#include "engine/core/Orvan_String.h"
#include "engine/core/Orvan_GetHashID.h"
#include "engine/entity/Orvan_EntityRecord.h"
#include "engine/entity/Orvan_ServerEntity_Activatable.h"
#include "engine/files/Orvan_RecordCodec.h"

namespace DialogueWriter
{
namespace
{
void Text(Orvan_Chunk_Stream& s, const std::string& x)
{
    s << Orvan_String(x.empty() ? nullptr : x.c_str());
}
} // namespace

void AddTemplate(ChunkFileWriter& w, const Template& t)
{
    Orvan_Chunk_Stream& s = w.BeginChunk(Orvan_ChunkID("DLLT"), t.uVersion);
    Text(s, t.xName);
    Text(s, t.xChannel);
    s << t.fVolume << t.fInner << t.fOuter << 0.0f << t.b2D << false;
    // This flag goes ahead of the two shorts, so an older template is not simply a newer one cut
    // short.
    if (t.uVersion >= 1)
        s << t.bNoSubtitle;
    s << static_cast<unsigned short>(0) << static_cast<unsigned short>(0);
    if (t.uVersion >= 2)
        s << false;
    w.EndChunk();
}

void AddLine(ChunkFileWriter& w, const Line& l)
{
    Orvan_Chunk_Stream& s = w.BeginChunk(Orvan_ChunkID("DLLN"), l.uVersion);
    Text(s, l.xName);
    s << l.uCharacter << l.uTemplateHash << l.uSoundHash;
    if (l.uVersion >= 1)
        s << l.uAnimation;
    if (l.uVersion >= 2)
        s << l.fDuration;
    // Counted in 16-bit units, with no terminator added here: u"Hi" stores 2, or 3 when the caller
    // ends it with a zero unit.
    s << l.iUnits.value_or(static_cast<i32>(l.xSubtitle.size()));
    for (char16_t c : l.xSubtitle)
        s << static_cast<unsigned short>(c);
    w.EndChunk();
}

void PutBlock(Orvan_Chunk_Stream& s, const EntityChunkWriter::Block& xBlock)
{
    s << 0 << 6 << 1u << static_cast<u32>(xBlock.size());
    for (const EntityChunkWriter::Message& m : xBlock)
    {
        // Same field order as an SMSG message of version 6 with header flag 1, the last word being
        // that flag's extra one.
        s << m.uType << static_cast<u16>(m.xPayload.size()) << m.uDestination << m.fDelay << m.fProbability << m.uFlags
          << 0u;
        for (u8 b : m.xPayload)
            s << b;
        // A 5-byte payload gets 3 zeros and an 8-byte one none; the size stored above excludes
        // them.
        s.WritePadding((4 - m.xPayload.size() % 4) % 4, 0);
    }
}

void AddEvent(ChunkFileWriter& w, const Event& e)
{
    const u32 v = e.uVersion;
    Orvan_Chunk_Stream& s = w.BeginChunk(Orvan_ChunkID("DLEV"), v);
    Text(s, e.xName);
    s << e.iMode << 0.0f << e.ucChance << static_cast<u8>(e.cPriority) << false;
    if (v >= 1)
    {
        s << e.uBlockCount.value_or(static_cast<u32>(e.xBlocks.size()));
        for (const auto& b : e.xBlocks)
        {
            s << b.first;
            Text(s, "block");
            PutBlock(s, b.second);
        }
        s << e.uStart;
    }
    // The event's own end arrives at version 4, while its entries carry theirs from version 2 on.
    if (v >= 4)
        s << e.uEnd;
    s << e.uEntryCount.value_or(static_cast<u32>(e.xEntries.size()));
    for (const Entry& x : e.xEntries)
    {
        s << Orvan_GetHashID(x.xTarget.c_str()) << (x.bEvent ? 1 : 0) << x.fDelay << x.ucWeight;
        if (v >= 1)
            s << x.uStart;
        if (v >= 2)
            s << x.uEnd;
        if (v >= 3)
            Text(s, "entry");
    }
    Text(s, "tail");
    w.EndChunk();
}

std::vector<u8> InGameBody(const std::vector<std::pair<u32, i32>>& xPairs, std::optional<u32> uCount)
{
    // Sized from the real pairs whatever uCount says: two pairs make 20 bytes, the second at
    // offsets 12 and 16.
    std::vector<u8> x(4 + 8 * xPairs.size());
    Orvan_BE_WriteU32(x.data(), uCount.value_or(static_cast<u32>(xPairs.size())));
    for (size_t i = 0; i < xPairs.size(); ++i)
    {
        Orvan_BE_WriteU32(x.data() + 4 + 8 * i, xPairs[i].first);
        Orvan_BE_WriteI32(x.data() + 8 + 8 * i, xPairs[i].second);
    }
    return x;
}
std::vector<u8> TriggerBuffer(u32 uEventHash, const std::vector<std::pair<u32, u32>>& xCast,
                              std::optional<u16> uEndBlock)
{
    return Orvan_EntityRecord::Build([&](Orvan_RecordCodec& c) {
        bool bActive = true;
        Orvan_RecordArray<Orvan_Entity_Server::Event> axEvents;
        if (uEndBlock)
        {
            axEvents.Allocate(1);
            axEvents[0] = {12, *uEndBlock};
        }
        Orvan_ServerEntity_Activatable::DescribePart(c, bActive, &axEvents);
        u32 uVersion = 1, uHash = uEventHash, uCast = static_cast<u32>(xCast.size());
        c.U32(uVersion).U32(uHash).U32(uCast);
        for (auto [uCharacter, uGUID] : xCast)
            c.U32(uCharacter).U32(uGUID);
        // 0xFFFF stands for no block; the padding completes the 4-byte word.
        u16 uBlock = 0xFFFF;
        c.U16(uBlock).Pad(2);
    });
}

} // namespace DialogueWriter
