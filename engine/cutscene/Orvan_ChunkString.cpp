/*
 * Codes one string through a record codec, with a single function for both directions, and turns a
 * chunk-stream writer into a size or flat bytes. Both flat functions run the writer into a fresh
 * memory stream, so the writer must produce the same bytes each time for the size to hold.
 */
#include "engine/cutscene/Orvan_ChunkString.h"

#include "engine/core/Orvan_Endian.h"
#include "engine/core/Orvan_String.h"
#include "engine/files/Orvan_Chunk_Stream.h"
#include "engine/files/Orvan_RecordCodec.h"

#include <cstring>
#include <string>

namespace
{
constexpr u32 NULL_STRING_WORD = 0x00FFFF00;
constexpr u32 MAX_KEPT = 511;
} // namespace

void Orvan_DescribeChunkString(Orvan_RecordCodec& c, Orvan_String& rxText)
{
    if (c.IsReading())
    {
        std::string xRead;
        for (bool bFirst = true;; bFirst = false)
        {
            u8 a[4] = {};
            c.Bytes(a, 4);
            if (!c.Ok())
                return;
            // Tested on the first word only; its leading zero byte would otherwise end the text
            // and give an empty string.
            if (bFirst && Orvan_BE_ReadU32(a) == NULL_STRING_WORD)
            {
                rxText.Clear();
                return;
            }
            bool bEnd = false;
            for (u8 b : a)
            {
                if (b == 0)
                {
                    bEnd = true;
                    break;
                }
                // Characters past the limit are still consumed, so the stream ends up after the
                // terminator.
                if (xRead.size() < MAX_KEPT)
                    xRead.push_back(static_cast<char>(b));
            }
            if (bEnd)
                break;
        }
        rxText.Set(xRead.c_str());
        return;
    }
    if (!rxText.GetText())
    {
        u32 uNull = NULL_STRING_WORD;
        c.U32(uNull);
        return;
    }
    std::string xPadded(rxText.GetText(), rxText.GetLength());
    // Room for the terminator, rounded up: 3 characters take 4 bytes, 4 characters take 8.
    xPadded.resize(4 * ((rxText.GetLength() + 1 + 3) / 4), '\0');
    c.Bytes(xPadded.data(), static_cast<u32>(xPadded.size()));
}

u32 Orvan_FlatRecordSize(const std::function<void(Orvan_Chunk_Stream&)>& fnWrite)
{
    Orvan_Chunk_Memory_Stream xStream;
    fnWrite(xStream);
    return xStream.GetPosition();
}

void Orvan_SaveFlatRecord(const std::function<void(Orvan_Chunk_Stream&)>& fnWrite, char*& rpcBuffer)
{
    Orvan_Chunk_Memory_Stream xStream;
    fnWrite(xStream);
    if (const u32 uBytes = xStream.GetPosition())
        std::memcpy(rpcBuffer, xStream.GetBuffer(), uBytes);
    rpcBuffer += xStream.GetPosition();
}
