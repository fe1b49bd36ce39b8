/*
 * Builds entity wiring data and hands it to a ChunkFileWriter. Static messages and blueprints are
 * assembled by hand in a byte vector, with branches for the version asked for, whereas activatable
 * and trigger buffers come from the engine's own DescribePart functions, run through
 * Orvan_EntityRecord::Build. Those parts stack: a time trigger describes a trigger, which
 * describes an activatable first, and the order of the calls sets the order of the parts in the
 * record.
 */
#include "tools/EntityChunkWriter.h"
#include "tools/BigEndianBytes.h"

#include "engine/core/Orvan_Endian.h"
#include "engine/entity/Orvan_EntityRecord.h"
#include "engine/entity/Orvan_ServerEntity_TimeTrigger.h"
#include "engine/files/Orvan_Chunk_Stream.h"

namespace EntityChunkWriter
{
namespace
{
using BigEndianBytes::PutF32;
using BigEndianBytes::PutU16;
using BigEndianBytes::PutU32;

// The chunk stream's string form: text, terminator, zeros to 4 bytes.
void PutString(std::vector<u8>& rx, const std::string& s)
{
    // The 1 reserves the terminator and the 3 rounds up: "type" takes 8 bytes, "blueprint" 12 and
    // an empty string 4. The string's own length decides, not its position in the buffer.
    const size_t uPadded = (s.size() + 1 + 3) / 4 * 4;
    rx.insert(rx.end(), s.begin(), s.end());
    rx.resize(rx.size() + uPadded - s.size(), 0);
}
} // namespace

void AddStaticMessages(ChunkFileWriter& rxWriter, u32 uSet, const std::vector<Block>& xBlocks)
{
    AddStaticMessages(rxWriter, 6, 0, uSet, xBlocks);
}

void AddStaticMessages(ChunkFileWriter& rxWriter, u32 uVersionWord, u32 uHeaderFlags, u32 uSet,
                       const std::vector<Block>& xBlocks)
{
    const u32 V = uVersionWord & 0xFFFF;
    std::vector<u8> xBody;
    if (V >= 2)
        PutU32(xBody, uSet);
    // One byte holds each block's message count, so a block can have at most 255 messages.
    for (const Block& xBlock : xBlocks)
        xBody.push_back(static_cast<u8>(xBlock.size()));
    // The counts are padded only when the whole version word, taken as signed, reaches 0x10000:
    // five blocks then give 5 bytes and 3 zeros. The plain 6 of the shorter overload gets no
    // padding, and its messages start straight after the counts.
    if (static_cast<i32>(uVersionWord) >= 0x10000)
        xBody.resize(xBody.size() + (4 - xBlocks.size() % 4) % 4, 0);
    for (const Block& xBlock : xBlocks)
    {
        for (const Message& m : xBlock)
        {
            PutU16(xBody, m.uType);
            PutU16(xBody, static_cast<u16>(m.xPayload.size()));
            PutU32(xBody, m.uDestination);
            if (V >= 3)
                PutF32(xBody, m.fDelay);
            if (V >= 5)
                PutF32(xBody, m.fProbability);
            if (V >= 6)
                PutU32(xBody, m.uFlags);
            if ((uHeaderFlags & 1) && V >= 4)
                PutU32(xBody, 0xDEADBEEF);
            // Version 0 stores the payload's size but not its bytes. The padding goes by the
            // payload's length and is not part of that size.
            if (V >= 1 && !m.xPayload.empty())
            {
                xBody.insert(xBody.end(), m.xPayload.begin(), m.xPayload.end());
                xBody.resize(xBody.size() + (4 - m.xPayload.size() % 4) % 4, 0);
            }
        }
    }
    rxWriter.AddChunk(Orvan_ChunkID("SMSG"), uVersionWord, uHeaderFlags, {static_cast<u32>(xBlocks.size())}, xBody);
}

void AddEntity(ChunkFileWriter& rxWriter, u32 uFlags, u32 uGUID, u16 uClassId, const std::vector<u8>& xBuffer)
{
    Orvan_Chunk_Stream& rxBody = rxWriter.BeginChunk(Orvan_ChunkID("ENTI"), 0, uFlags, {uGUID});
    rxBody << uClassId << static_cast<u16>(0);
    // An empty buffer leaves a body of just the class id and two zero bytes.
    if (!xBuffer.empty())
        rxBody.Write(static_cast<u32>(xBuffer.size()), xBuffer.data());
    rxWriter.EndChunk();
}

void DescribeActivatable(Orvan_RecordCodec& rxRecord, bool bActive)
{
    Orvan_ServerEntity_Activatable::DescribePart(rxRecord, bActive, nullptr);
}

void DescribeTrigger(Orvan_RecordCodec& rxRecord, bool bActive, Orvan_ServerEntity_Trigger::Blocks xBlocks)
{
    DescribeActivatable(rxRecord, bActive);
    Orvan_ServerEntity_Trigger::DescribePart(rxRecord, xBlocks, nullptr);
}

std::vector<u8> ActivatablePart(bool bActive)
{
    return Orvan_EntityRecord::Build([&](Orvan_RecordCodec& c) { DescribeActivatable(c, bActive); });
}

std::vector<u8> TriggerBuffer(bool bActive, u16 uActivation, u16 uDeactivation, u16 uTrigger, u16 uDestruction,
                              u16 uUnTrigger)
{
    return Orvan_EntityRecord::Build([&](Orvan_RecordCodec& c) {
        DescribeTrigger(c, bActive, {uActivation, uDeactivation, uTrigger, uDestruction, uUnTrigger});
    });
}

std::vector<u8> TimeTriggerBuffer(bool bActive, u16 uActivation, u16 uTrigger, f32 fSeconds, u32 uSettings)
{
    return Orvan_EntityRecord::Build([&](Orvan_RecordCodec& c) {
        // 65535 marks a block the trigger does not have, here deactivation, destruction and
        // un-trigger.
        DescribeTrigger(c, bActive, {uActivation, 65535, uTrigger, 65535, 65535});
        // Both times start equal, so the trigger begins with its whole duration left.
        f32 fDuration = fSeconds, fLeft = fSeconds;
        u32 u = uSettings;
        Orvan_ServerEntity_TimeTrigger::DescribePart(c, fDuration, fLeft, u);
    });
}

std::vector<u8> BlueprintBody(const std::vector<BlueprintGroup>& xGroups)
{
    std::vector<u8> x;
    PutU32(x, 0);
    PutU32(x, static_cast<u32>(xGroups.size()));
    for (const BlueprintGroup& g : xGroups)
    {
        PutU32(x, g.uTypeHash);
        PutU32(x, static_cast<u32>(g.xBlueprints.size()));
        PutString(x, "type");
        for (const Blueprint& b : g.xBlueprints)
        {
            PutU32(x, static_cast<u32>(b.iVersion));
            PutU32(x, b.uNameHash);
            PutU32(x, b.uParentNameHash);
            PutString(x, "blueprint");
            PutU32(x, static_cast<u32>(b.xParameters.size()));
            for (const Parameter& p : b.xParameters)
            {
                PutU32(x, p.uNameHash);
                PutString(x, "parameter");
                PutU32(x, static_cast<u32>(p.iOverride));
                PutU32(x, 0);
                if (b.iVersion >= 3)
                    PutU32(x, static_cast<u32>(p.xValues.size()));
                for (const Value& v : p.xValues)
                {
                    PutU32(x, static_cast<u32>(v.iType));
                    // A bool takes a single byte with no padding, so what follows it may be
                    // unaligned.
                    if (v.iType == 2)
                        x.push_back(v.uData ? 1 : 0);
                    else
                        PutU32(x, v.uData);
                    // At version 4 a hash value carries a word 1 and a name even when the hash is
                    // zero; other versions write just the name, and only for a nonzero hash. A
                    // zero hash thus takes 20 bytes at version 4 and 8 at version 3, type word
                    // included.
                    if (v.iType == 3 && b.iVersion == 4)
                    {
                        PutU32(x, 1);
                        PutString(x, "name");
                    }
                    else if (v.iType == 3 && v.uData != 0)
                        PutString(x, "name");
                }
            }
        }
    }
    return x;
}

void AddBlueprints(ChunkFileWriter& rxWriter, const std::vector<BlueprintGroup>& xGroups)
{
    rxWriter.AddChunk(Orvan_ChunkID("BLUE"), 0, 0, {}, BlueprintBody(xGroups));
}
} // namespace EntityChunkWriter
