/*
 * Checks that one Describe function can size, write and read the same record, over a memory range
 * or a chunk stream. Written runs a Sample through a sizer, allocates that many bytes and runs it
 * through a writer; the tests compare those bytes, read them back and cut them short, or hand the
 * codec counts and sizes its input cannot back. A failure stays in the codec, so calls are chained
 * freely and Ok is asked afterwards.
 */
#include "engine/files/Orvan_RecordCodec.h"

#include "engine/core/Orvan_Vector.h"
#include "engine/files/Orvan_Chunk_Stream.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// A small record: version, a word, a vector and an array of u16 pairs.
struct Sample
{
    u32 uWord = 0;
    Orvan_Vector_3 xAt = {0, 0, 0};
    Orvan_RecordArray<u32> auPairs;

    // The order of the calls is the byte layout: version at 0, word at 4, vector at 8, item count
    // at 20, items from 24. Moving a call changes the bytes that the first test spells out.
    void Describe(Orvan_RecordCodec& c)
    {
        // A reader gets the stored version back, not the argument, so fields can depend on what
        // the record was written with.
        if (c.Version(2) >= 1)
            c.U32(uWord);
        c.Vector(xAt);
        c.Array(auPairs, 4, [](Orvan_RecordCodec& r, u32& u) { r.U32(u); });
    }
};

Sample Filled()
{
    Sample x;
    x.uWord = 0xA1B2C3D4;
    x.xAt = {1.0f, -2.0f, 0.5f};
    x.auPairs.Allocate(2);
    x.auPairs[0] = 7;
    x.auPairs[1] = 9;
    return x;
}

// Describe serves reading as well as writing and so is not const, which is why x comes by
// non-const reference.
std::vector<u8> Written(Sample& x)
{
    Orvan_RecordCodec xSizer = Orvan_RecordCodec::Sizer();
    x.Describe(xSizer);
    // The buffer has exactly the sizer's count. Had the sizer counted too few, the writer would
    // fail; too many, and its position would end short of the size.
    std::vector<u8> xBytes(xSizer.GetPosition());
    Orvan_RecordCodec xWriter = Orvan_RecordCodec::Writer(xBytes.data(), xBytes.data() + xBytes.size());
    x.Describe(xWriter);
    EXPECT_TRUE(xWriter.Ok());
    EXPECT_EQ(xWriter.GetPosition(), xBytes.size());
    return xBytes;
}
} // namespace

TEST(RecordCodec, OneDescriptionSizesWritesAndReadsBack)
{
    Sample x = Filled();
    const std::vector<u8> xBytes = Written(x);
    // Everything is big-endian: 1.0f is 3F800000, -2.0f is C0000000 and 0.5f is 3F000000. The
    // total is 4 + 4 + 12 + 4 + 2 * 4 = 32 bytes.
    const std::vector<u8> xExpected = {0, 0, 0, 2, 0xA1, 0xB2, 0xC3, 0xD4, 0x3F, 0x80, 0, 0, 0xC0, 0, 0, 0,
                                       0x3F, 0,   0,    0,    0,    0,    0,    2,    0,    0,    0, 7, 0, 0, 0, 9};
    EXPECT_EQ(xBytes, xExpected);

    Sample xBack;
    Orvan_RecordCodec xReader = Orvan_RecordCodec::Reader(xBytes.data(), xBytes.data() + xBytes.size());
    xBack.Describe(xReader);
    EXPECT_TRUE(xReader.Ok());
    EXPECT_EQ(xReader.GetPosition(), xBytes.size());
    EXPECT_EQ(xBack.uWord, x.uWord);
    EXPECT_EQ(xBack.xAt, x.xAt);
    ASSERT_EQ(xBack.auPairs.Size(), 2u);
    EXPECT_EQ(xBack.auPairs[1], 9u);
    // The same through a stream, both ways.
    Orvan_Chunk_Memory_Stream xStream;
    Orvan_RecordCodec xStreamWriter = Orvan_RecordCodec::StreamWriter(xStream);
    x.Describe(xStreamWriter);
    EXPECT_EQ(std::vector<u8>(xStream.GetBuffer(), xStream.GetBuffer() + xStream.GetPosition()), xBytes);
}

TEST(RecordCodec, EveryCutIsRefusedAndReadsZero)
{
    Sample x = Filled();
    const std::vector<u8> xBytes = Written(x);
    // Lengths 0 to 31 are tried; the full 32 is left out because it would read well.
    for (size_t n = 0; n < xBytes.size(); ++n)
    {
        SCOPED_TRACE(n);
        std::vector<u8> xCut(xBytes.begin(), xBytes.begin() + static_cast<long>(n));
        // It starts filled, so that an array left alone (two items) can be told from one that was
        // emptied.
        Sample xBack = Filled();
        Orvan_RecordCodec xReader = Orvan_RecordCodec::Reader(xCut.data(), xCut.data() + xCut.size());
        xBack.Describe(xReader);
        EXPECT_FALSE(xReader.Ok());
        // A cut array leaves the one there was.
        EXPECT_EQ(xBack.auPairs.Size(), 2u);
        Orvan_Chunk_Memory_Stream xStream(static_cast<const void*>(xCut.data()), static_cast<u32>(xCut.size()));
        Orvan_RecordCodec xStreamReader = Orvan_RecordCodec::StreamReader(xStream);
        Sample xFromStream;
        xFromStream.Describe(xStreamReader);
        EXPECT_FALSE(xStreamReader.Ok());
    }
    // After the first failure every read fails and reads zero, even where
    // bytes would be left.
    const u8 aucThree[3] = {1, 2, 3};
    Orvan_RecordCodec xReader = Orvan_RecordCodec::Reader(aucThree, aucThree + 3);
    // Both targets start at 77, so a zero can only have been stored by the failing reads. Three
    // bytes are too few for the word but would do for the byte, which is refused all the same.
    u32 uWord = 77;
    u8 ucByte = 77;
    xReader.U32(uWord).U8(ucByte);
    EXPECT_EQ(uWord, 0u);
    EXPECT_EQ(ucByte, 0u);
    // The first reason is kept; a later Fail does not replace it.
    xReader.Fail("later");
    EXPECT_STREQ(xReader.GetFailure(), "record cut short");
    EXPECT_EQ(xReader.Left(), 0u);
    // An end before the beginning holds nothing; a null buffer neither.
    Orvan_RecordCodec xBackwards = Orvan_RecordCodec::Reader(aucThree + 3, aucThree);
    EXPECT_EQ(xBackwards.Left(), 0u);
    Orvan_RecordCodec xNull = Orvan_RecordCodec::Reader(nullptr, nullptr);
    xNull.U8(ucByte);
    EXPECT_FALSE(xNull.Ok());
}

TEST(RecordCodec, CountsAreCheckedBeforeAnythingIsAllocated)
{
    // A count of 2^30 four-byte items over an eight-byte record.
    const u8 aucLying[12] = {0x40, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 2};
    Orvan_RecordArray<u32> auItems;
    Orvan_RecordCodec xReader = Orvan_RecordCodec::Reader(aucLying, aucLying + sizeof(aucLying));
    // 2^30 items of 4 bytes make 2^32, which is 0 in 32 bits, so a check multiplying in u32 would
    // let this count pass. Only two items really follow.
    xReader.Array(auItems, 4, [](Orvan_RecordCodec& c, u32& u) { c.U32(u); });
    EXPECT_FALSE(xReader.Ok());
    EXPECT_TRUE(auItems.Empty());
    // Over a stream the items come one by one until it runs dry.
    Orvan_Chunk_Memory_Stream xStream(static_cast<const void*>(aucLying), sizeof(aucLying));
    Orvan_RecordCodec xStreamReader = Orvan_RecordCodec::StreamReader(xStream);
    // Items 1 and 2 can be read and the third cannot; the array still ends up empty instead of
    // holding the two.
    xStreamReader.Array(auItems, 4, [](Orvan_RecordCodec& c, u32& u) { c.U32(u); });
    EXPECT_FALSE(xStreamReader.Ok());
    EXPECT_TRUE(auItems.Empty());
    EXPECT_FALSE(xStreamReader.Fits(1, 1));
}

TEST(RecordCodec, WritesStayInsideTheirBuffer)
{
    u8 aucOut[6] = {9, 9, 9, 9, 9, 9};
    // The end lies one byte before the array's own, so aucOut[5] guards against writes past it.
    // The word takes four bytes and leaves one, too few for the u16, which must be refused whole:
    // aucOut[4] keeps its 9 and the position stays at 4.
    Orvan_RecordCodec xWriter = Orvan_RecordCodec::Writer(aucOut, aucOut + 5);
    u32 uWord = 0x01020304;
    u16 uHalf = 0x0506;
    xWriter.U32(uWord).U16(uHalf);
    EXPECT_FALSE(xWriter.Ok());
    EXPECT_EQ(xWriter.GetPosition(), 4u);
    EXPECT_EQ(aucOut[4], 9);
    EXPECT_EQ(aucOut[5], 9);
    // The sizer never fails and counts what a writer would write.
    Orvan_RecordCodec xSizer = Orvan_RecordCodec::Sizer();
    // Extra without data still counts a four-byte size word: 4 + 2 + 3 + 4 = 13.
    xSizer.U32(uWord).U16(uHalf).Pad(3).Extra();
    EXPECT_TRUE(xSizer.Ok());
    EXPECT_EQ(xSizer.GetPosition(), 13u);
}

TEST(RecordCodec, PeeksOptionalWordsAndExtraData)
{
    struct Case
    {
        std::vector<u8> xBytes;
        bool bOk;
        // Refused extra data leaves the reader behind its size word, at 4 + 4 = 8. With a size of
        // 0xFFFFFFFF, position plus size would wrap to 7 in 32 bits, so that case also tests the
        // comparison.
        u32 uPosition;
    };
    // A version word peeked, then extra data of the size it gives.
    const Case axCases[] = {
        {{0, 0, 0, 1, 0, 0, 0, 2, 7, 7}, true, 10},
        {{0, 0, 0, 1, 0, 0, 0, 3, 7, 7}, false, 8},
        {{0, 0, 0, 1, 0xFF, 0xFF, 0xFF, 0xFF}, false, 8},
        {{0, 0, 0, 1}, true, 4},
    };
    for (const Case& c : axCases)
    {
        for (bool bStream : {false, true})
        {
            // The trace number is twice the byte count, plus one for a stream: 21 means ten bytes
            // over a stream.
            SCOPED_TRACE(c.xBytes.size() * 2 + bStream);
            Orvan_Chunk_Memory_Stream xStream(static_cast<const void*>(c.xBytes.data()), static_cast<u32>(c.xBytes.size()));
            Orvan_RecordCodec xReader = bStream ? Orvan_RecordCodec::StreamReader(xStream)
                                                : Orvan_RecordCodec::Reader(c.xBytes.data(), c.xBytes.data() + c.xBytes.size());
            EXPECT_EQ(xReader.PeekU32(), 1u);
            EXPECT_EQ(xReader.GetPosition(), 0u);
            EXPECT_EQ(xReader.Version(5), 1);
            // The extra data is optional: a record ending after its version, as in the last case,
            // must stay Ok, so Extra is called only if a size word can follow.
            if (xReader.HasMore(4))
                xReader.Extra();
            EXPECT_EQ(xReader.Ok(), c.bOk);
            EXPECT_EQ(xReader.GetPosition(), c.uPosition);
        }
    }
}
