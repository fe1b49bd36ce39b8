#pragma once
// Decodes the canonical Huffman code of an "OrvanCmp" file as it is read:
// one table look-up of 11 bits per byte.
#include "engine/core/Orvan_Types.h"
#include "engine/files/Orvan_Decoder_Source.h"

class Orvan_Huffman_Decoder
{
public:
    static constexpr u32 kMaxCodeLength = 11;
    static constexpr u32 kTableSize = 1u << kMaxCodeLength;
    static constexpr u32 kNumSymbols = 256;
    static constexpr u32 kHeaderSize = 8 + 4 * kMaxCodeLength + kNumSymbols;
    static constexpr u8 kStopLength = 255;

    struct Entry
    {
        u8 ucLength;
        u8 ucSymbol;
    };

    // Builds the table from the number of codes of each length 1 to 11 and
    // the symbol list: the first code gives the list's last symbol, the next
    // the one before it, and so on. Codes are read first bit first, so a
    // code's first bit is bit 0 of its index. Entries no code reaches, and
    // codes past the 256th, are stop entries. False, with the table all
    // stop entries, when the counts ask for more codes than fit.
    static bool Decode_MakeDecodeTable(const u32* puCounts, const u8* pucSymbols, Entry* pxTable);

    // Reads the 308-byte header from the open file and builds the table.
    bool Begin(int iHandle);
    // The same over a file body (header, then code words) in memory.
    bool BeginFromMemory(const void* pData, u32 uSize);
    void End() {}

    // The number of bytes delivered; fewer at the stop entry, at the end of
    // the code words, or when they cannot be read.
    u32 Decompress(void* pDest, u32 uNumBytes);

    u32 GetCompressedLength() const { return m_uCompressedLength; }
    // The most bytes a file body of uBodyBytes (header, then code words) can
    // decode to: every code takes at least one bit.
    u64 GetDecodedBound(u64 uBodyBytes) const
    {
        const u64 uData = uBodyBytes > kHeaderSize ? uBodyBytes - kHeaderSize : 0;
        return (uData < m_uCompressedLength ? uData : m_uCompressedLength) * 8;
    }

private:
    bool ReadHeaderAndBuild();
    void Refill();

    Orvan_Decoder_Source m_xSource;
    u32 m_uCompressedLength = 0;
    u32 m_uBytesConsumed = 0;
    // Bits of the code words not yet decoded; the zero bits that pad the
    // look-ahead past the end never make a byte.
    u64 m_uStreamBitsLeft = 0;
    u64 m_uBitBuffer = 0;
    u32 m_uBitsAvailable = 0;
    bool m_bReady = false;
    bool m_bInputFailed = false;
    Entry m_axTable[kTableSize];
};
