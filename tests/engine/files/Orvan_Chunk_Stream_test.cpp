/*
 * Drives the chunk streams as a writer and as a reader: big-endian values, chunk framing, padded
 * strings and maths types, over a memory buffer, a caller's cursor and a save block. A test
 * typically writes through one stream, compares the raw bytes with what the format requires, then
 * reads those bytes back through a second, read-only stream. Reading a chunk goes in a set order:
 * id, header, body, end. A failed step marks the stream as broken, and a broken stream refuses
 * further chunk calls. The bounded stream is tested on top of a memory stream, whose remaining
 * bytes limit it.
 */
#include "engine/files/Orvan_Chunk_Stream.h"

#include "engine/core/Orvan_Endian.h"
#include "engine/files/Orvan_Chunk_Bounded_Stream.h"
#include "engine/files/Orvan_SaveBlock.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
// Copies the bytes up to the position rather than up to GetSize(), because the buffer grows ahead
// of what has been written. The copy does not depend on the stream staying alive.
std::vector<u8> Bytes(const Orvan_Chunk_Memory_Stream& s)
{
    return std::vector<u8>(s.GetBuffer(), s.GetBuffer() + s.GetPosition());
}

// A padded string as the format stores it.
std::vector<u8> StoredString(const std::string& text)
{
    // One zero is stored even when the text already fills its words, so "abc" takes 4 bytes and
    // "abcd" takes 8.
    std::vector<u8> b(text.begin(), text.end());
    b.push_back(0);
    while (b.size() % 4)
        b.push_back(0);
    return b;
}
} // namespace

TEST(ChunkStream, ValuesAreBigEndianAndRoundTrip)
{
    Orvan_Chunk_Memory_Stream w;
    // The casts choose the overload and with it the width: 4 bytes for int, unsigned and float, 2
    // for the shorts and Orvan_WChar, 1 for the chars and bools. Nothing is aligned in between, so
    // the total is 12 + 4 + 4 + 2 = 22 bytes.
    w << -2 << 0x01020304u << 1.0f << static_cast<short>(-3) << static_cast<unsigned short>(0xABCD) << 'x'
      << static_cast<unsigned char>(0xFE) << true << false << static_cast<Orvan_WChar>(0x263A);
    // -2 is FFFFFFFE, 1.0f is 3F800000 and the short -3 is FFFD, each with its high byte first.
    const std::vector<u8> expected = {0xFF, 0xFF, 0xFF, 0xFE, 1, 2, 3, 4, 0x3F, 0x80, 0, 0, 0xFF, 0xFD,
                                      0xAB, 0xCD, 'x', 0xFE, 1, 0, 0x26, 0x3A};
    ASSERT_EQ(Bytes(w), expected);

    const std::vector<u8> bytes = Bytes(w);
    // The cast to const void* selects the read-only constructor; a plain void* gives a writable
    // stream over a fixed buffer.
    Orvan_Chunk_Memory_Stream r(static_cast<const void*>(bytes.data()), static_cast<u32>(bytes.size()));
    int i = 0;
    unsigned int u = 0;
    float f = 0;
    short s = 0;
    unsigned short us = 0;
    char c = 0;
    unsigned char uc = 0;
    // Each flag starts as the opposite of the value expected, so a read that stored nothing would
    // show.
    bool b1 = false, b2 = true;
    Orvan_WChar wc = 0;
    r >> i >> u >> f >> s >> us >> c >> uc >> b1 >> b2 >> wc;
    EXPECT_EQ(i, -2);
    EXPECT_EQ(u, 0x01020304u);
    EXPECT_EQ(f, 1.0f);
    EXPECT_EQ(s, -3);
    EXPECT_EQ(us, 0xABCD);
    EXPECT_EQ(c, 'x');
    EXPECT_EQ(uc, 0xFE);
    EXPECT_TRUE(b1);
    EXPECT_FALSE(b2);
    EXPECT_EQ(wc, 0x263A);
    // The position at the end shows that each read took as many bytes as the matching write
    // produced.
    EXPECT_EQ(r.GetPosition(), bytes.size());
}

TEST(ChunkStream, AnyNonZeroByteReadsAsTrue)
{
    const u8 bytes[3] = {2, 0x80, 0};
    Orvan_Chunk_Memory_Stream r(static_cast<const void*>(bytes), 3);
    // The start values are again the opposites, which makes the zero byte prove that false is
    // stored too.
    bool a = false, b = false, c = true;
    r >> a >> b >> c;
    EXPECT_TRUE(a);
    EXPECT_TRUE(b);
    EXPECT_FALSE(c);
}

TEST(ChunkStream, WrittenChunkHasItsSizePatchedIn)
{
    Orvan_Chunk_Memory_Stream w;
    // Writes a header of four words: id, size, version and flags. The size is not known until
    // WriteChunk_End goes back and fills it in.
    w.WriteChunk_Start(static_cast<int>(Orvan_ChunkID("ENGU")), 3, 5);
    EXPECT_EQ(w.GetState(), Orvan_Chunk_Stream::STATE_WRITING);
    w.WriteChunk_End();
    EXPECT_EQ(w.GetState(), Orvan_Chunk_Stream::STATE_BETWEEN_CHUNKS);
    w.WriteChunk_Start(static_cast<int>(Orvan_ChunkID("PADD")), 0, 0);
    // The body is 4 + 4 + 1 = 9 bytes, so the size becomes 25. It counts the header and is not
    // rounded up to a whole word.
    w << 1u << 2u << 'z';
    w.WriteChunk_End();

    const std::vector<u8> b = Bytes(w);
    ASSERT_EQ(b.size(), 16u + 25u);
    // The id keeps its first character in the lowest byte, so writing it big-endian puts the
    // characters in the file in reverse order.
    EXPECT_EQ(std::memcmp(b.data(), "UGNE", 4), 0);
    EXPECT_EQ(Orvan_BE_ReadU32(&b[4]), 16u);
    EXPECT_EQ(Orvan_BE_ReadU32(&b[8]), 3u);
    EXPECT_EQ(Orvan_BE_ReadU32(&b[12]), 5u);
    // The second chunk starts right where the first one ends, at 16, and its size word was patched
    // at 20 without disturbing the first chunk's.
    EXPECT_EQ(Orvan_BE_ReadU32(&b[16]), Orvan_ChunkID("PADD"));
    EXPECT_EQ(Orvan_BE_ReadU32(&b[20]), 25u);
}

namespace
{
// Three chunks: "AAAA" (20-byte header, 8-byte body), "BBBB" (16-byte
// header, 4-byte body), then the end.
std::vector<u8> ThreeChunks()
{
    Orvan_Chunk_Memory_Stream w;
    w.WriteChunk_Start(static_cast<int>(Orvan_ChunkID("AAAA")), 1, 2);
    // The 77 is the fifth word of the longer header and 10 and 11 are the body. The writer does
    // not tell them apart; only the header length passed by the reader does.
    w << 77u << 10u << 11u;
    w.WriteChunk_End();
    w.WriteChunk_Start(static_cast<int>(Orvan_ChunkID("BBBB")), 0, 0);
    w << 12u;
    w.WriteChunk_End();
    // Sixteen zero bytes give a header whose id is 0, which the reader takes as the end. The whole
    // data is 28 + 20 + 16 = 64 bytes.
    w.WritePadding(16, 0);
    return Bytes(w);
}
} // namespace

TEST(ChunkStream, FramingSkipsWhatTheReaderLeft)
{
    const std::vector<u8> file = ThreeChunks();
    Orvan_Chunk_Memory_Stream r(static_cast<const void*>(file.data()), static_cast<u32>(file.size()));
    Orvan_Chunk_Header h;
    ASSERT_TRUE(r.ReadChunk_GetNextID(&h));
    EXPECT_EQ(r.GetState(), Orvan_Chunk_Stream::STATE_ID_READ);
    EXPECT_EQ(h.m_uID, Orvan_ChunkID("AAAA"));
    // The reader supplies the header length, here 20, so that the fifth word lands in the header
    // and can be fetched with GetWord(4).
    ASSERT_TRUE(r.ReadChunk_GetNextHeader(&h, 20));
    EXPECT_EQ(r.GetState(), Orvan_Chunk_Stream::STATE_HEADER_READ);
    EXPECT_EQ(h.m_uSize, 28u);
    EXPECT_EQ(h.m_uVersion, 1u);
    EXPECT_EQ(h.m_uFlags, 2u);
    EXPECT_EQ(h.GetWord(4), 77u);
    // The end is the chunk's start plus its declared size, 0 + 28.
    EXPECT_EQ(r.GetChunkEnd(), 28u);
    u32 v = 0;
    r >> v; // reads part of the body only
    // The read above stopped at 24, so ending the chunk has to pass over the last 4 bytes to bring
    // the next id into place.
    EXPECT_TRUE(r.ReadChunk_End(false));
    EXPECT_EQ(r.GetPosition(), 28u);

    ASSERT_TRUE(r.ReadChunk_GetNextID(&h));
    ASSERT_TRUE(r.ReadChunk_GetNextHeader(&h, 16));
    r >> v; // reads exactly the body
    EXPECT_EQ(v, 12u);
    EXPECT_TRUE(r.ReadChunk_End(true));
    EXPECT_EQ(r.GetState(), Orvan_Chunk_Stream::STATE_BETWEEN_CHUNKS);

    // An id of 0 returns false just as a failure does; the state is what tells the two apart,
    // STATE_END here against a broken stream.
    EXPECT_FALSE(r.ReadChunk_GetNextID(&h));
    EXPECT_EQ(r.GetState(), Orvan_Chunk_Stream::STATE_END);
}

TEST(ChunkStream, ReaderThatOverrunsBreaksTheStreamForGood)
{
    const std::vector<u8> file = ThreeChunks();
    Orvan_Chunk_Memory_Stream r(static_cast<const void*>(file.data()), static_cast<u32>(file.size()));
    Orvan_Chunk_Header h;
    ASSERT_TRUE(r.ReadChunk_GetNextID(&h));
    ASSERT_TRUE(r.ReadChunk_GetNextHeader(&h, 20));
    // Moves from 20 to 32. That is beyond the chunk's end at 28 but well inside the 64 bytes of
    // data, so the skip itself succeeds and the overrun comes to light in ReadChunk_End.
    r.Skip(12); // four bytes past the body
    EXPECT_FALSE(r.ReadChunk_End(true));
    EXPECT_TRUE(r.IsBroken());
    // Further calls must fail instead of taking an id from the middle of the next chunk.
    EXPECT_FALSE(r.ReadChunk_GetNextID(&h));
    EXPECT_FALSE(r.ReadChunk_GetNextHeader(&h, 16));
    EXPECT_FALSE(r.ReadChunk_End(true));
    EXPECT_TRUE(r.IsBroken());
}

// A chunk id and size word, then zeros up to `available` bytes after the id.
static std::vector<u8> ChunkStart(u32 size, u32 available)
{
    // The declared size counts from the id, so it matches the data when it equals 4 + available.
    // The size word needs available to be at least 4.
    std::vector<u8> b(4 + available, 0);
    Orvan_BE_WriteU32(&b[0], Orvan_ChunkID("XXXX"));
    Orvan_BE_WriteU32(&b[4], size);
    return b;
}

// A body that runs past the data is refused at its header too, before any
// reader sizes anything by it, and the stream keeps the size it declared.
TEST(ChunkStream, BadHeadersBreakTheStream)
{
    struct Case
    {
        const char* what;
        u32 size;
        int headerLength;
        u32 available; // bytes after the id
        bool overlong;
    };
    // Each row is meant to trip one rule. The 120-byte header, for example, has a size and data
    // that would hold it, so only its length is at fault. In the row one byte past the data, 4 +
    // 59 = 63 bytes are there for a declared 64. The size 0xFFFFFFFF is refused without being
    // reported as overlong.
    const Case cases[] = {
        {"size below the header length", 15, 16, 60, false},
        {"size below a longer header", 20, 24, 60, false},
        {"size of 0", 0, 16, 60, false},
        {"header length not a multiple of 4", 40, 18, 60, false},
        {"header length beyond the longest", 200, 120, 200, false},
        {"header cut short", 40, 24, 10, false},
        {"end past the address range", 0xFFFFFFFFu, 16, 60, false},
        {"body one byte past the data", 64, 16, 59, true},
        {"huge body in a short file", 0x7FFFFFF0u, 16, 60, true},
        {"huge body behind a longer header", 0x7FFFFFF0u, 44, 60, true},
    };
    for (const Case& c : cases)
    {
        const std::vector<u8> b = ChunkStart(c.size, c.available);
        Orvan_Chunk_Memory_Stream r(static_cast<const void*>(b.data()), static_cast<u32>(b.size()));
        Orvan_Chunk_Header h;
        // The id itself is whole in each row, so the refusal has to come from the header call.
        ASSERT_TRUE(r.ReadChunk_GetNextID(&h)) << c.what;
        EXPECT_FALSE(r.ReadChunk_GetNextHeader(&h, c.headerLength)) << c.what;
        EXPECT_TRUE(r.IsBroken()) << c.what;
        // A non-zero value means that the header was sound and only the body ran past the data;
        // the other refusals leave it at 0.
        EXPECT_EQ(r.GetOverlongChunkSize(), c.overlong ? c.size : 0u) << c.what;
        if (c.overlong)
        {
            EXPECT_EQ(r.GetPosition(), static_cast<u32>(c.headerLength)) << c.what << ": the body is left unread";
        }
    }
}

TEST(ChunkStream, BodyEndingWithTheDataIsFramed)
{
    // Declares 64 with 4 + 60 = 64 bytes present, the largest size that still fits and the
    // counterpart of the row with 59 above.
    const std::vector<u8> b = ChunkStart(64, 60);
    Orvan_Chunk_Memory_Stream r(static_cast<const void*>(b.data()), static_cast<u32>(b.size()));
    Orvan_Chunk_Header h;
    ASSERT_TRUE(r.ReadChunk_GetNextID(&h));
    EXPECT_TRUE(r.ReadChunk_GetNextHeader(&h, 16));
    EXPECT_EQ(r.GetOverlongChunkSize(), 0u);
    // None of the body was read, so the end call moves the position from 16 to 64.
    EXPECT_TRUE(r.ReadChunk_End(true));
    EXPECT_EQ(r.GetPosition(), 64u);
}

// Counts are checked against the smaller of the body's declared length and
// what the stream below still holds.
TEST(BoundedStream, FitsWhatIsThereNotWhatIsDeclared)
{
    const std::vector<u8> b(40, 7);
    Orvan_Chunk_Memory_Stream r(static_cast<const void*>(b.data()), static_cast<u32>(b.size()));
    // Leaves 32 of the 40 bytes, so declared lengths of 32 and 33 lie on either side of what is
    // there.
    r.Skip(8);
    struct Case
    {
        u32 declared;
        u32 left;
    };
    for (const Case& c : {Case{16, 16}, Case{32, 32}, Case{33, 32}, Case{0x7FFFFFF0u, 32}})
    {
        // Making a bounded stream does not move the stream below; each round finds the same 32
        // bytes left.
        Orvan_Chunk_Bounded_Stream x(r, c.declared);
        EXPECT_EQ(x.Left(), c.left) << c.declared;
        EXPECT_EQ(x.GetBytesLeft(), c.left) << c.declared;
        EXPECT_TRUE(x.Fits(c.left / 4, 4)) << c.declared;
        EXPECT_FALSE(x.Fits(c.left / 4 + 1, 4)) << c.declared;
        // The product is 2^34, which is 0 in 32 bits, so a check that multiplied the two in 32
        // bits would let it through.
        EXPECT_FALSE(x.Fits(0x40000000u, 0x10)) << c.declared;
    }
    Orvan_Chunk_Bounded_Stream x(r, 0x7FFFFFF0u);
    u32 uWord = 0;
    x >> uWord;
    EXPECT_EQ(x.Left(), 28u);
    // One byte more than the 28 left is refused as a whole and sets the failed flag.
    EXPECT_EQ(x.Skip(29), 0u);
    EXPECT_TRUE(x.HasFailed());
}

TEST(ChunkStream, IdThatCannotBeReadEndsTheWalk)
{
    const u8 b[2] = {1, 2};
    Orvan_Chunk_Memory_Stream r(static_cast<const void*>(b), 2);
    Orvan_Chunk_Header h;
    // A stale value, to show that the failed read clears the id and does not leave the old one for
    // the caller to act on.
    h.m_uID = 123;
    EXPECT_FALSE(r.ReadChunk_GetNextID(&h));
    EXPECT_EQ(h.m_uID, 0u);
    // Data that stops inside an id is a broken stream, unlike the clean end given by an id of 0.
    EXPECT_TRUE(r.IsBroken());
}

TEST(ChunkStream, ReadStringCutsToTheBufferAndStandsAfterTheString)
{
    std::vector<u8> b = StoredString("abcdefghijkl"); // 12 characters, 16 bytes
    // A byte after the string, so that stopping at 16 is a matter of the padding and not of the
    // data running out.
    b.push_back(0x5A);
    Orvan_Chunk_Memory_Stream r(static_cast<const void*>(b.data()), static_cast<u32>(b.size()));
    char buf[10];
    std::memset(buf, 'q', sizeof buf);
    // The buffer size of 10 is rounded down to whole words, 8, which leaves room for 7 characters
    // and the zero. The rest of the string is still consumed.
    EXPECT_EQ(r.ReadString(buf, sizeof buf), 4u);
    EXPECT_STREQ(buf, "abcdefg");
    EXPECT_EQ(r.GetPosition(), 16u);
    EXPECT_EQ(buf[8], 'q'); // nothing beyond the limit of 8 touched
}

TEST(ChunkStream, ReadStringKeepsAShortTextWhole)
{
    // The lengths 0, 3, 4 and 7 lie on both sides of a word boundary: "abcd" fills its word, so
    // its zero is in the next one. The result is 4 for each of them, whatever the length.
    for (const std::string& text : {std::string(), std::string("abc"), std::string("abcd"), std::string(7, 'x')})
    {
        const std::vector<u8> b = StoredString(text);
        Orvan_Chunk_Memory_Stream r(static_cast<const void*>(b.data()), static_cast<u32>(b.size()));
        char buf[12];
        EXPECT_EQ(r.ReadString(buf, sizeof buf), 4u) << text;
        EXPECT_EQ(std::string(buf), text);
        EXPECT_EQ(r.GetPosition(), b.size()) << text;
    }
}

TEST(ChunkStream, ReadStringFailsOnATruncatedString)
{
    // One full word without a zero, then half a word. The three sizes try a buffer with room to
    // spare, one of a single word and one smaller than a word.
    const std::vector<u8> b = {'a', 'b', 'c', 'd', 'e', 'f'};
    for (u32 size : {64u, 4u, 2u})
    {
        Orvan_Chunk_Memory_Stream r(static_cast<const void*>(b.data()), static_cast<u32>(b.size()));
        char buf[64];
        EXPECT_EQ(r.ReadString(buf, size), 0u) << size;
        // The buffer is not initialised here, so the terminating zero has to come from ReadString
        // even though it fails.
        EXPECT_LT(std::strlen(buf), size) << size;
    }
}

TEST(MemoryStream, RefusesReadsPastItsSizeAndStaysPut)
{
    const u8 b[6] = {1, 2, 3, 4, 5, 6};
    Orvan_Chunk_Memory_Stream r(static_cast<const void*>(b), 6);
    u32 v = 0;
    r >> v;
    EXPECT_EQ(r.GetPosition(), 4u);
    v = 99;
    // Only 2 bytes are left, and a read that does not fit is refused whole: the target keeps its
    // 99 and the position stays at 4.
    r >> v;
    EXPECT_EQ(v, 99u);
    EXPECT_EQ(r.GetPosition(), 4u);
    EXPECT_EQ(r.Skip(3), 0u);
    EXPECT_EQ(r.Skip(2), 2u);
    EXPECT_EQ(r.Write(1, b), 0u); // read-only
}

TEST(MemoryStream, GrowsFromEmptyAndKeepsItsContents)
{
    Orvan_Chunk_Memory_Stream w;
    EXPECT_EQ(w.GetSize(), 0u);
    for (u32 i = 0; i < 1000; ++i)
        w << i;
    // GetSize() is the room in the buffer, not the amount written, so it may be more than the 4000
    // bytes appended.
    EXPECT_GE(w.GetSize(), 4000u);
    const u8* p = w.GetBuffer();
    for (u32 i = 0; i < 1000; ++i)
        ASSERT_EQ(Orvan_BE_ReadU32(p + 4 * i), i);

    // A positioned write beyond the end grows too, without moving.
    const u8 x[4] = {7, 7, 7, 7};
    const u32 size = w.GetSize();
    // The third argument is an absolute offset. Such a write leaves the position at 4000, where
    // the next append goes.
    EXPECT_EQ(w.Write(4, x, size + 100), 4u);
    EXPECT_GT(w.GetSize(), size + 100);
    EXPECT_EQ(w.GetPosition(), 4000u);
}

TEST(MemoryStream, GrowthAddsTheSizeDoubledPastTheShortfall)
{
    Orvan_Chunk_Memory_Stream w(10);
    std::vector<u8> data(11, 1);
    EXPECT_EQ(w.Write(11, data.data()), 11u); // shortfall 1: adds 10
    EXPECT_EQ(w.GetSize(), 20u);
    std::vector<u8> big(100, 2);
    // The position is 11, so 111 bytes are needed against a size of 20, a shortfall of 91.
    // Doubling 20 gives 40, 80 and 160, the first to cover it, and 20 + 160 = 180.
    EXPECT_EQ(w.Write(100, big.data()), 100u); // shortfall 91: adds 20 doubled to 160
    EXPECT_EQ(w.GetSize(), 180u);
}

TEST(MemoryStream, FixedBufferRefusesWritesPastItsEnd)
{
    u8 b[8] = {};
    // The buffer belongs to the caller, so the stream cannot grow it and a write that does not fit
    // returns 0.
    Orvan_Chunk_Memory_Stream w(static_cast<void*>(b), 8);
    w << 1u << 2u;
    EXPECT_EQ(w.GetPosition(), 8u);
    w << 3u;
    EXPECT_EQ(w.GetPosition(), 8u);
    const u8 x[2] = {9, 9};
    // Two bytes at 7 would end at 9, outside the buffer; at 6 they end exactly at 8.
    EXPECT_EQ(w.Write(2, x, 7), 0u);
    EXPECT_EQ(w.Write(2, x, 6), 2u);
    EXPECT_EQ(b[6], 9);
}

TEST(ChunkBufferStream, MovesTheCallersCursorAndStopsAtTheEnd)
{
    std::vector<u8> b = {0, 0, 0, 5, 0, 0, 0, 6, 0xAA};
    const char* cursor = reinterpret_cast<const char*>(b.data());
    // The limit is set one byte before the vector's end, so the 0xAA is readable memory that the
    // stream still must not touch.
    const char* end = cursor + 8;
    {
        Orvan_Chunk_ChunkBuffer_Stream s(cursor, end);
        u32 a = 0, c = 0, d = 77;
        s >> a >> c;
        EXPECT_EQ(a, 5u);
        EXPECT_EQ(c, 6u);
        s >> d; // past the end: refused
        EXPECT_EQ(d, 77u);
        EXPECT_EQ(s.Skip(1), 0u);
        EXPECT_EQ(s.GetPosition(), 8u);
        EXPECT_EQ(s.Write(1, "x"), 0u);
    }
    // The stream works on the caller's own pointer, which therefore stands after the last word
    // read once the stream is gone.
    EXPECT_EQ(cursor, reinterpret_cast<const char*>(b.data()) + 8);
}

TEST(ChunkBufferStream, FollowsACursorTheCallerMovedAndStillStopsAtTheEnd)
{
    std::vector<u8> b = {0, 0, 0, 5, 0, 0, 0, 6, 0xAA, 0xBB, 0xCC, 0xDD};
    const char* cursor = reinterpret_cast<const char*>(b.data());
    Orvan_Chunk_ChunkBuffer_Stream s(cursor, cursor + 8);
    // The stream must take its position from the cursor at each call. A position of its own would
    // read the 5 again here, and a count of bytes left would then run past the end.
    cursor += 4; // the caller reads a word by hand
    u32 a = 0, c = 77;
    s >> a;
    EXPECT_EQ(a, 6u);
    s >> c; // the bytes after the end are never read
    EXPECT_EQ(c, 77u);
    EXPECT_EQ(cursor, reinterpret_cast<const char*>(b.data()) + 8);

    char w[8] = {};
    char* wcursor = w;
    Orvan_Chunk_ChunkBuffer_Stream ws(wcursor, w + sizeof w);
    // Leaves 2 of the 8 bytes, so the two-byte write fits exactly and the next byte is refused.
    wcursor += 6;
    EXPECT_EQ(ws.Write(2, "xy"), 2u);
    EXPECT_EQ(w[6], 'x');
    EXPECT_EQ(w[7], 'y');
    EXPECT_EQ(ws.Write(1, "z"), 0u);
}

TEST(ChunkBufferStream, WritesAtTheCursorAndPatchesOnlyWhatItWrote)
{
    char b[12] = {};
    char* cursor = b;
    Orvan_Chunk_ChunkBuffer_Stream s(cursor, b + sizeof b);
    s.WriteChunk_Start(static_cast<int>(Orvan_ChunkID("ABCD")), 0, 0);
    EXPECT_EQ(cursor, b + 12); // a full header does not fit: the flags word is refused
    const u8 x[4] = {1, 2, 3, 4};
    // 12 bytes have been written. Four bytes at 9 would end at 13, while at 8 they end at 12 and
    // replace the version word.
    EXPECT_EQ(s.Write(4, x, 9), 0u); // beyond what was written
    EXPECT_EQ(s.Write(4, x, 8), 4u);
    EXPECT_EQ(std::memcmp(b + 8, x, 4), 0);
    EXPECT_EQ(s.Write(1, x), 0u);
}

TEST(SaveBlockStream, AppendsChunksToTheBlock)
{
    Orvan_StaticSaveBlock block(64);
    Orvan_Chunk_SaveBlock_Stream s(&block);
    // A new block already has its own 8-byte header, so the first chunk starts at 8.
    EXPECT_EQ(s.GetPosition(), 8u);
    s.WriteChunk_Start(static_cast<int>(Orvan_ChunkID("ENTI")), 0, 2);
    s << 1234u << static_cast<unsigned short>(7);
    s.WriteChunk_End();
    EXPECT_TRUE(block.AddOrvanTerminator());
    // The chunk is 16 + 4 + 2 = 22 bytes, and the terminator adds 16.
    EXPECT_EQ(block.GetUsed(), 8u + 22u + 16u);
    const u8* p = block.GetStart();
    EXPECT_EQ(std::memcmp(p + 8, "ITNE", 4), 0);
    EXPECT_EQ(Orvan_BE_ReadU32(p + 12), 22u);
    EXPECT_EQ(Orvan_BE_ReadU32(p + 24), 1234u);

    u32 v = 0;
    // The stream only writes: Read and Skip return 0 although the block holds data.
    EXPECT_EQ(s.Read(4, &v), 0u);
    EXPECT_EQ(s.Skip(4), 0u);
    // Four bytes at 43 would end at 47, one past the 46 in use. The block has room for 64, so the
    // limit is what has been written and not the capacity.
    EXPECT_EQ(s.Write(4, &v, block.GetUsed() - 3), 0u); // not yet written
}

TEST(SaveBlockStream, FullBlockRefusesWritesAndWithoutBlockNothingHappens)
{
    // Room for the 8-byte block header and a single word.
    Orvan_StaticSaveBlock block(12);
    Orvan_Chunk_SaveBlock_Stream s(&block);
    s << 1u;
    EXPECT_EQ(block.GetUsed(), 12u);
    EXPECT_EQ(s.Write(4, "abcd"), 0u);
    EXPECT_EQ(block.GetUsed(), 12u);

    Orvan_Chunk_SaveBlock_Stream none(nullptr);
    EXPECT_EQ(none.Write(4, "abcd"), 0u);
    EXPECT_EQ(none.Write(4, "abcd", 0), 0u);
    EXPECT_EQ(none.GetPosition(), 0u);
}

// ---------------------------------------------------------------------------
// Strings through the writable streams

#include "engine/core/Orvan_String.h"

namespace
{
struct StringCase
{
    const char* what;
    int length; // -1: the null string
};

// 511 is the longest text that comes back whole; 512 is the first length to be cut.
const StringCase kStringCases[] = {
    {"empty", 0}, {"four", 4}, {"511", 511}, {"512", 512}, {"null", -1},
};

Orvan_String MakeString(int length)
{
    // A string left unset stands for null, while length 0 sets an empty text. The format keeps
    // these two apart.
    Orvan_String s;
    if (length >= 0)
        s.Set(std::string(static_cast<size_t>(length), 'k').c_str());
    return s;
}

// Writes each case followed by a marker word, reads them back from bytes.
void CheckStringsReadBack(const std::vector<u8>& bytes)
{
    Orvan_Chunk_Memory_Stream r(static_cast<const void*>(bytes.data()), static_cast<u32>(bytes.size()));
    for (const StringCase& c : kStringCases)
    {
        // Starts with a text so that reading a null string has to clear it.
        Orvan_String s("old");
        r.ReadString(&s);
        if (c.length < 0)
        {
            EXPECT_EQ(s.GetText(), nullptr) << c.what;
        }
        else
        {
            ASSERT_NE(s.GetText(), nullptr) << c.what;
            const int kept = c.length > 511 ? 511 : c.length;
            EXPECT_EQ(std::string(s.GetText()), std::string(static_cast<size_t>(kept), 'k')) << c.what;
            EXPECT_EQ(s.GetLength(), static_cast<u32>(kept)) << c.what;
        }
        // The marker follows the string directly, so it reads correctly only if the stream
        // consumed the exact padded length, including the part of a long text that was cut.
        u32 marker = 0;
        r >> marker;
        EXPECT_EQ(marker, 0xC0FFEEu) << c.what << ": stream not after the string";
    }
}

void WriteStrings(Orvan_Chunk_Stream& w)
{
    for (const StringCase& c : kStringCases)
        w << MakeString(c.length) << 0xC0FFEEu;
}
} // namespace

TEST(ChunkStreamStrings, LayoutIsPaddedTextOrTheNullWord)
{
    Orvan_Chunk_Memory_Stream w;
    w << MakeString(0) << MakeString(4) << MakeString(-1) << MakeString(3);
    // The null string is the word 00 FF FF 00. It begins with a zero byte like the empty string,
    // and the two bytes after it tell them apart.
    const std::vector<u8> expected = {0, 0, 0, 0, 'k', 'k', 'k', 'k', 0, 0, 0, 0, 0, 0xFF, 0xFF, 0, 'k', 'k', 'k', 0};
    EXPECT_EQ(Bytes(w), expected);
}

TEST(ChunkStreamStrings, RoundTripThroughMemory)
{
    Orvan_Chunk_Memory_Stream w;
    WriteStrings(w);
    CheckStringsReadBack(Bytes(w));
}

TEST(ChunkStreamStrings, RoundTripThroughASaveBlock)
{
    Orvan_StaticSaveBlock block(4096);
    Orvan_Chunk_SaveBlock_Stream w(&block);
    WriteStrings(w);
    // Leaves out the block's 8-byte header, so the same check serves both kinds of stream.
    const std::vector<u8> bytes(block.GetStart() + 8, block.GetWritePosition());
    CheckStringsReadBack(bytes);
}

TEST(ChunkStreamStrings, NullTargetDropsTheString)
{
    Orvan_Chunk_Memory_Stream w;
    w << MakeString(9) << 5u;
    const std::vector<u8> bytes = Bytes(w);
    Orvan_Chunk_Memory_Stream r(static_cast<const void*>(bytes.data()), static_cast<u32>(bytes.size()));
    // The nine characters take 12 bytes in the stream, and those must be consumed even with
    // nowhere to put them, or the 5 would not be found.
    r.ReadString(static_cast<Orvan_String*>(nullptr));
    u32 v = 0;
    r >> v;
    EXPECT_EQ(v, 5u);
}

// ---------------------------------------------------------------------------
// Maths types

#include "engine/core/Orvan_Bounding_Box.h"
#include "engine/core/Orvan_Comp_Quat_Fast.h"
#include "engine/core/Orvan_Matrix_3x3.h"
#include "engine/core/Orvan_Quat.h"
#include "engine/core/Orvan_RGBA.h"
#include "engine/core/Orvan_Vector.h"

TEST(ChunkStreamMaths, TypesAreFloatsInMemberOrder)
{
    Orvan_Chunk_Memory_Stream w;
    Orvan_Comp_Quat_Fast cq;
    cq.m_uPacked = 0xA1B2C3D4u;
    // The components count up from 1 to 25 across the types, 4 + 3 + 3 + 9 + 6 floats, so float i
    // must be i + 1. The compressed quaternion adds one packed word at offset 100.
    w << Orvan_Quat(1, 2, 3, 4) << Orvan_Euler_3(5, 6, 7) << Orvan_Vector_3(8, 9, 10)
      << Orvan_Matrix_3x3(11, 12, 13, 14, 15, 16, 17, 18, 19) << Orvan_Bounding_Box(20, 21, 22, 23, 24, 25) << cq;
    const std::vector<u8> b = Bytes(w);
    ASSERT_EQ(b.size(), 25u * 4u + 4u);
    for (u32 i = 0; i < 25; ++i)
        EXPECT_EQ(Orvan_BE_ReadF32(&b[4 * i]), static_cast<float>(i + 1)) << i;
    EXPECT_EQ(Orvan_BE_ReadU32(&b[100]), 0xA1B2C3D4u);

    Orvan_Chunk_Memory_Stream r(static_cast<const void*>(b.data()), static_cast<u32>(b.size()));
    Orvan_RGBA c;
    Orvan_Euler_3 e;
    Orvan_Vector_2 v2;
    Orvan_Vector_3 v3;
    Orvan_Matrix_3x3 m;
    Orvan_Bounding_Box box;
    Orvan_Quat q;
    // Reads the same floats through a different sequence of types, so a type's place in the
    // numbering shows how many floats it took: 4, 3, 2, 3 and 9 bring the box to 22. Only four
    // floats are left before the packed word, and the checks on the box stop at the fourth, fMaxY.
    r >> c >> e >> v2 >> v3 >> m >> box;
    EXPECT_EQ(c.r, 1);
    EXPECT_EQ(c.a, 4);
    EXPECT_EQ(e.z, 7);
    EXPECT_EQ(v2.y, 9);
    EXPECT_EQ(v3.x, 10);
    EXPECT_EQ(m.m[0], 13);
    EXPECT_EQ(m.m[8], 21);
    EXPECT_EQ(box.fMinX, 22);
    EXPECT_EQ(box.fMaxY, 25);
    // The colour used up the first four floats above, so the quaternion needs a new stream from
    // the start.
    Orvan_Chunk_Memory_Stream r2(static_cast<const void*>(b.data()), static_cast<u32>(b.size()));
    r2 >> q;
    EXPECT_EQ(q.x, 1);
    EXPECT_EQ(q.w, 4);
}
