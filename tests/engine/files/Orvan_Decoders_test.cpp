/*
 * Checks the Huffman and zlib decoders on bodies built in memory by AssetFileWriter. A decoder is
 * started with BeginFromMemory and then asked for bytes in requests of varying size; joined
 * together, the results must equal the original content wherever the requests are split. Damaged
 * input shows up either as a refusal to begin or as a count shorter than the request. The Huffman
 * table is also built on its own, to pin down the order in which codes are given to symbols.
 */
#include "engine/files/Orvan_Huffman_Decoder.h"
#include "engine/files/Orvan_Zlib_Decoder.h"

#include "engine/core/Orvan_Endian.h"
#include "tools/AssetFileWriter.h"

#include <gtest/gtest.h>

#include <numeric>

using AssetFileWriter::Bytes;

namespace
{
// Reads `total` bytes in requests of the given sizes, cycling through them.
template <typename Decoder>
Bytes ReadInSteps(Decoder& decoder, size_t total, std::initializer_list<uint32_t> steps)
{
    Bytes out(total);
    size_t done = 0;
    for (size_t i = 0; done < total; ++i)
    {
        // The last request is cut to what remains, so a full count is expected from each step.
        const uint32_t step = std::min<uint32_t>(steps.begin()[i % steps.size()], static_cast<uint32_t>(total - done));
        const uint32_t got = decoder.Decompress(out.data() + done, step);
        EXPECT_EQ(got, step) << "at " << done;
        // Going on after a short count would put later bytes at the wrong place, and a decoder
        // that keeps returning 0 would never let the loop end.
        if (got != step)
        {
            break;
        }
        done += got;
    }
    return out;
}

// Shared by the table tests, each of which builds its own table here before looking at an entry.
Orvan_Huffman_Decoder::Entry g_axTable[Orvan_Huffman_Decoder::kTableSize];

void IdentitySymbols(uint8_t (&symbols)[256])
{
    // With each symbol equal to its place in the list, an entry's symbol shows directly which
    // place its code was given.
    for (int i = 0; i < 256; ++i)
    {
        symbols[i] = static_cast<uint8_t>(i);
    }
}
} // namespace

TEST(HuffmanTable, FirstCodeGivesTheLastSymbolOfTheList)
{
    uint8_t symbols[256];
    IdentitySymbols(symbols);
    // Element i is the number of codes of length i + 1, so this is 256 codes of 8 bits. Codes are
    // handed out from the end of the list: code n stands for symbol 255 - n.
    const uint32_t counts[11] = {0, 0, 0, 0, 0, 0, 0, 256, 0, 0, 0};
    ASSERT_TRUE(Orvan_Huffman_Decoder::Decode_MakeDecodeTable(counts, symbols, g_axTable));
    EXPECT_EQ(g_axTable[0].ucLength, 8);
    EXPECT_EQ(g_axTable[0].ucSymbol, 255);
    // Code 00000001 is read with its 1 last: index bit 7.
    EXPECT_EQ(g_axTable[128].ucSymbol, 254);
    // The first bit of a code is bit 0 of the index, so the code 10000000, which is 128, sits at
    // index 1 and gives 255 - 128 = 127.
    EXPECT_EQ(g_axTable[1].ucSymbol, 127) << "code 10000000";
    EXPECT_EQ(g_axTable[256 + 128].ucSymbol, 254) << "entries repeat every 2^length";
}

TEST(HuffmanTable, MixedLengthsAreCanonicalAndIncompleteSpaceStops)
{
    uint8_t symbols[256];
    IdentitySymbols(symbols);
    // Codes 0, 10, 110; 111 is unused.
    const uint32_t counts[11] = {1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0};
    ASSERT_TRUE(Orvan_Huffman_Decoder::Decode_MakeDecodeTable(counts, symbols, g_axTable));
    // The index is read from its lowest bit: 0b000 and 0b010 both start with a 0 and give the
    // one-bit code, 0b001 starts with 1, 0 and 0b011 with 1, 1, 0. No code matches 0b111, which
    // therefore holds the stop length 255.
    const struct
    {
        uint32_t index;
        uint8_t length;
        uint8_t symbol;
    } cases[] = {{0b000, 1, 255}, {0b010, 1, 255}, {0b001, 2, 254}, {0b011, 3, 253}, {0b111, 255, 0}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(g_axTable[c.index].ucLength, c.length);
        if (c.length != Orvan_Huffman_Decoder::kStopLength)
        {
            EXPECT_EQ(g_axTable[c.index].ucSymbol, c.symbol);
        }
    }
}

TEST(HuffmanTable, OverfullCountsAreRefused)
{
    uint8_t symbols[256];
    IdentitySymbols(symbols);
    // In order: three codes where one bit allows two; 1/2 + 1/4 + 2/8, which fills the space, and
    // then one code more; 2049 codes where 11 bits allow 2048; and counts whose sum wraps in 32
    // bits.
    const uint32_t cases[][11] = {
        {3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
        {1, 1, 2, 1, 0, 0, 0, 0, 0, 0, 0},
        {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2049},
        {0xFFFFFFFFu, 0xFFFFFFFFu, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    };
    for (const auto& counts : cases)
    {
        EXPECT_FALSE(Orvan_Huffman_Decoder::Decode_MakeDecodeTable(counts, symbols, g_axTable));
        // A refused table has to begin with a stop entry, so that nothing can be decoded with what
        // an earlier build left there.
        EXPECT_EQ(g_axTable[0].ucLength, Orvan_Huffman_Decoder::kStopLength);
    }
    Bytes body = AssetFileWriter::HuffmanBody(Bytes{1, 2, 3});
    // The counts start at offset 8 as big-endian words, so this is the low byte of the first one.
    body[8 + 3] = 3; // three codes of length 1
    Orvan_Huffman_Decoder decoder;
    EXPECT_FALSE(decoder.BeginFromMemory(body.data(), static_cast<uint32_t>(body.size())));
    uint8_t out;
    EXPECT_EQ(decoder.Decompress(&out, 1), 0u);
}

TEST(HuffmanDecoder, StateCarriesAcrossRequestsOfAnySize)
{
    const Bytes content = AssetFileWriter::SampleContent(5000, 7);
    const Bytes body = AssetFileWriter::HuffmanBody(content);
    // The odd sizes end requests in the middle of a code word, so the bits not yet used must be
    // kept for the next call. A single request of 5000 is there for comparison.
    for (auto steps : {std::initializer_list<uint32_t>{8}, {1, 7}, {3, 1000, 1}, {5000}})
    {
        Orvan_Huffman_Decoder decoder;
        ASSERT_TRUE(decoder.BeginFromMemory(body.data(), static_cast<uint32_t>(body.size())));
        EXPECT_EQ(ReadInSteps(decoder, content.size(), steps), content);
    }
}

TEST(HuffmanDecoder, FixedLengthCodeDecodesEachByteFromEightBits)
{
    uint8_t symbols[256];
    IdentitySymbols(symbols);
    const uint32_t counts[11] = {0, 0, 0, 0, 0, 0, 0, 256, 0, 0, 0};
    const Bytes content = {255, 0, 254, 17, 128, 255, 1, 2, 3};
    const Bytes body = AssetFileWriter::HuffmanBodyWithCode(counts, symbols, content);
    // The first code, all zero bits, is the list's last symbol.
    EXPECT_EQ(body[308 + 3], 0) << "symbol 255 costs 8 zero bits, in the low byte of the first word";
    Orvan_Huffman_Decoder decoder;
    ASSERT_TRUE(decoder.BeginFromMemory(body.data(), static_cast<uint32_t>(body.size())));
    EXPECT_EQ(ReadInSteps(decoder, content.size(), {2}), content);
}

TEST(HuffmanDecoder, StopsAtTheStopEntryAndAtTheEndOfTheCodeWords)
{
    uint8_t symbols[256];
    IdentitySymbols(symbols);
    // Codes 0 and 10 only: 11 leads to the stop entry.
    const uint32_t counts[11] = {1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    Bytes body = AssetFileWriter::HuffmanBodyWithCode(counts, symbols, Bytes{255, 254, 255});
    // Bits 0, 1 0, 0, then 1 1: the stop entry.
    body[308 + 3] = 0b00110010;
    Orvan_Huffman_Decoder decoder;
    ASSERT_TRUE(decoder.BeginFromMemory(body.data(), static_cast<uint32_t>(body.size())));
    uint8_t out[8] = {};
    EXPECT_EQ(decoder.Decompress(out, 8), 3u);
    EXPECT_EQ(out[0], 255);
    EXPECT_EQ(out[1], 254);
    EXPECT_EQ(out[2], 255);

    const Bytes content = AssetFileWriter::SampleContent(100, 3);
    const Bytes whole = AssetFileWriter::HuffmanBody(content);
    Orvan_Huffman_Decoder past;
    ASSERT_TRUE(past.BeginFromMemory(whole.data(), static_cast<uint32_t>(whole.size())));
    Bytes out2(200);
    const uint32_t got = past.Decompress(out2.data(), 200);
    // The count may go a little over 100, because unused bits at the end of the last code word can
    // themselves form codes.
    EXPECT_GE(got, 100u);
    EXPECT_LT(got, 200u) << "no bytes are made from the zero bits past the code words";
    EXPECT_TRUE(std::equal(content.begin(), content.end(), out2.begin()));

    // Code words cut short of the length the header gives.
    Orvan_Huffman_Decoder cut;
    // Beginning still succeeds without the last 8 bytes; the loss shows only when decoding gets to
    // them.
    ASSERT_TRUE(cut.BeginFromMemory(whole.data(), static_cast<uint32_t>(whole.size() - 8)));
    EXPECT_LT(cut.Decompress(out2.data(), 100), 100u);
}

TEST(ZlibDecoder, SmallRequestsUseTheOutputBufferAndLargeOnesGoDirect)
{
    constexpr uint32_t kBuffer = Orvan_Zlib_Decoder::kOutputSize;
    const Bytes content = AssetFileWriter::SampleContent(2 * kBuffer + 20000, 5);
    const Bytes body = AssetFileWriter::ZlibBody(content);
    // The sizes mix small and large requests and lie on both sides of the buffer size, so the
    // decoder has to change between buffered and direct output without losing or repeating bytes.
    for (auto steps : {std::initializer_list<uint32_t>{1000, 2000}, {1, 7000}, {8000}, {128, 129000}, {kBuffer},
                       {kBuffer - 1, 1}, {kBuffer + 1, 3}, {5, 2 * kBuffer},
                       // The stream's last byte alone, after a large request.
                       {static_cast<uint32_t>(content.size() - 1), 1}})
    {
        Orvan_Zlib_Decoder decoder;
        ASSERT_TRUE(decoder.BeginFromMemory(body.data(), static_cast<uint32_t>(body.size())));
        EXPECT_EQ(ReadInSteps(decoder, content.size(), steps), content);
    }
}

TEST(ZlibDecoder, ALargeRequestEndingWhereABrokenCheckValueFollowsFails)
{
    const Bytes content = AssetFileWriter::SampleContent(Orvan_Zlib_Decoder::kOutputSize + 1000, 6);
    Bytes body = AssetFileWriter::ZlibBody(content);
    // The word at 4 is the compressed length and the stream starts at 12, so this changes the last
    // byte of the stream, which is part of zlib's Adler-32 check value.
    body[12 + Orvan_BE_ReadU32(body.data() + 4) - 1] ^= 0x01;
    Orvan_Zlib_Decoder decoder;
    ASSERT_TRUE(decoder.BeginFromMemory(body.data(), static_cast<uint32_t>(body.size())));
    Bytes out(content.size());
    ASSERT_EQ(decoder.Decompress(out.data(), static_cast<uint32_t>(out.size())), content.size() - 1)
        << "the last byte waits for the check value";
    EXPECT_TRUE(std::equal(content.begin(), content.end() - 1, out.begin()));
}

TEST(ZlibDecoder, OutputHeldBackWhenTheInputRunsOutIsStillDelivered)
{
    // A long run compresses to a few bytes that expand far past the buffer.
    const Bytes content(50000, 0x41);
    const Bytes body = AssetFileWriter::ZlibBody(content, 0);
    // The input fits in two fills of the input buffer, so most of the requests of 100 have to be
    // met from output that zlib still holds, with no new input to prompt it.
    ASSERT_LT(body.size(), 12u + 2 * Orvan_Zlib_Decoder::kInputSize);
    Orvan_Zlib_Decoder decoder;
    ASSERT_TRUE(decoder.BeginFromMemory(body.data(), static_cast<uint32_t>(body.size())));
    EXPECT_EQ(ReadInSteps(decoder, content.size(), {100}), content);
}

TEST(ZlibDecoder, StoredBytesFollowTheStream)
{
    const Bytes content = AssetFileWriter::SampleContent(3000, 9);
    // The last 700 bytes are stored as they are, after a stream that holds the first 2300. The
    // request sizes cross that boundary in one call, in small steps, and meet it exactly.
    const Bytes body = AssetFileWriter::ZlibBody(content, 700);
    for (auto steps : {std::initializer_list<uint32_t>{100}, {1, 7}, {3000}, {2300, 700}})
    {
        Orvan_Zlib_Decoder decoder;
        ASSERT_TRUE(decoder.BeginFromMemory(body.data(), static_cast<uint32_t>(body.size())));
        EXPECT_EQ(ReadInSteps(decoder, content.size(), steps), content);
        uint8_t extra;
        EXPECT_EQ(decoder.Decompress(&extra, 1), 0u) << "nothing past the stored bytes";
    }

    // A compressed length longer than the stream: what is left of it is
    // passed over and the stored bytes still follow.
    Bytes padded = body;
    const uint32_t streamLength = Orvan_BE_ReadU32(body.data() + 4);
    // Five filler bytes go in right after the stream, and the length is raised by the same 5. The
    // stored bytes must be found by the declared length and not by where zlib stopped.
    padded.insert(padded.begin() + 12 + streamLength, 5, 0xEE);
    Orvan_BE_WriteU32(padded.data() + 4, streamLength + 5);
    Orvan_Zlib_Decoder decoder;
    ASSERT_TRUE(decoder.BeginFromMemory(padded.data(), static_cast<uint32_t>(padded.size())));
    EXPECT_EQ(ReadInSteps(decoder, content.size(), {64}), content);
}

TEST(ZlibDecoder, DamagedStreamsGiveShortCounts)
{
    const Bytes content = AssetFileWriter::SampleContent(4000, 11);
    const Bytes body = AssetFileWriter::ZlibBody(content);
    const uint32_t streamLength = Orvan_BE_ReadU32(body.data() + 4);

    Bytes corrupt = body;
    // Inverting the first byte changes its low four bits from 8, zlib's number for deflate, to 7.
    corrupt[12] ^= 0xFF; // the zlib header
    Bytes cutLength = body;
    Orvan_BE_WriteU32(cutLength.data() + 4, streamLength / 2);
    Bytes longLength = body;
    Orvan_BE_WriteU32(longLength.data() + 4, streamLength + 1000);
    const Bytes truncated(body.begin(), body.begin() + 12 + streamLength / 2);
    // Six bytes do not even hold the 12 that come before the stream, so this one is refused at the
    // start, while the other bodies begin and then come up short.
    const Bytes headerOnly(body.begin(), body.begin() + 6);

    // A length beyond the data spoils only what would follow the stream.
    const struct
    {
        const Bytes* body;
        const char* what;
        bool wholeContent;
    } cases[] = {{&corrupt, "corrupt", false},
                 {&cutLength, "stream cut short by its length", false},
                 {&longLength, "length beyond the data", true},
                 {&truncated, "data cut short", false}};
    // One byte more than the content, so even the case that delivers everything returns less than
    // it was asked for.
    Bytes out(content.size() + 1);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        Orvan_Zlib_Decoder decoder;
        ASSERT_TRUE(decoder.BeginFromMemory(c.body->data(), static_cast<uint32_t>(c.body->size())));
        const uint32_t got = decoder.Decompress(out.data(), static_cast<uint32_t>(out.size()));
        EXPECT_LT(got, out.size());
        EXPECT_EQ(got == content.size(), c.wholeContent);
        // The second call must return 0 as well: once a request has come up short, nothing more is
        // delivered.
        EXPECT_EQ(decoder.Decompress(out.data(), 10), 0u) << "stays failed";
    }
    Orvan_Zlib_Decoder decoder;
    EXPECT_FALSE(decoder.BeginFromMemory(headerOnly.data(), static_cast<uint32_t>(headerOnly.size())));
    EXPECT_EQ(decoder.Decompress(out.data(), 1), 0u);
}
