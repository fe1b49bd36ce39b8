/*
 * Turns Huffman-coded bytes from a file or from memory back into plain bytes. A Begin call picks
 * the source, clears the running state, reads the header and builds the look-up table; only when
 * all of that succeeds does Decompress deliver anything. Decompress may then be called repeatedly
 * for consecutive pieces, because the bit buffer and the two counters of consumed input carry over
 * between calls. Refill feeds the buffer 32 bits at a time.
 */
#include "engine/files/Orvan_Huffman_Decoder.h"

#include "engine/core/Orvan_Endian.h"
#include "engine/core/Orvan_MemoryManagement_System.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

bool Orvan_Huffman_Decoder::Decode_MakeDecodeTable(const u32* puCounts, const u8* pucSymbols, Entry* pxTable)
{
    // Every index starts as a stop entry, so bit patterns that no code claims end the decoding.
    for (u32 i = 0; i < kTableSize; ++i)
    {
        pxTable[i] = Entry{kStopLength, 0};
    }
    // Refuse counts that over-fill the code space before writing anything.
    u64 uCode = 0;
    for (u32 uLength = 1; uLength <= kMaxCodeLength; ++uLength)
    {
        // uCode counts the codes used so far, scaled to the current length. Three codes of length
        // 1 give 3 > 2 and are refused; one of length 1 and two of length 2 give 1, then 2 + 2 =
        // 4, which just fits.
        uCode = (uCode + puCounts[uLength - 1]);
        if (uCode > (u64{1} << uLength))
        {
            return false;
        }
        uCode <<= 1;
    }

    // Codes are handed out in rising order, shortest first. With one code of length 1, one of
    // length 2 and two of length 3 they are 0, 10, 110 and 111.
    u32 uCodeValue = 0;
    int iSymbol = static_cast<int>(kNumSymbols) - 1;
    for (u32 uLength = 1; uLength <= kMaxCodeLength; ++uLength)
    {
        for (u32 i = 0; i < puCounts[uLength - 1]; ++i, ++uCodeValue)
        {
            Entry xEntry{kStopLength, 0};
            if (iSymbol >= 0)
            {
                xEntry = Entry{static_cast<u8>(uLength), pucSymbols[iSymbol--]};
            }
            // The code's first bit (its most significant) is the index's bit 0.
            u32 uIndex = 0;
            for (u32 b = 0; b < uLength; ++b)
            {
                uIndex |= ((uCodeValue >> (uLength - 1 - b)) & 1u) << b;
            }
            // A short code fills each index whose low bits match it, whatever the bits after it
            // are. Code 110 has index 3 and fills 3, 11, 19 and so on in steps of 8.
            for (; uIndex < kTableSize; uIndex += 1u << uLength)
            {
                pxTable[uIndex] = xEntry;
            }
        }
        uCodeValue <<= 1;
    }
    return true;
}

bool Orvan_Huffman_Decoder::Begin(int iHandle)
{
    m_xSource.SetFile(iHandle);
    return ReadHeaderAndBuild();
}

bool Orvan_Huffman_Decoder::BeginFromMemory(const void* pData, u32 uSize)
{
    m_xSource.SetMemory(pData, uSize);
    return ReadHeaderAndBuild();
}

bool Orvan_Huffman_Decoder::ReadHeaderAndBuild()
{
    // Cleared before anything can fail, so a failed restart leaves Decompress returning 0 instead
    // of using the previous stream's state.
    m_bReady = false;
    m_bInputFailed = false;
    m_uBytesConsumed = 0;
    m_uBitBuffer = 0;
    m_uBitsAvailable = 0;

    u8 aucHeader[kHeaderSize];
    if (!m_xSource.ReadAll(aucHeader, kHeaderSize))
    {
        m_xSource.Report("Huffman header cut short");
        return false;
    }
    // The length takes bytes 0 to 3, the eleven counts start at byte 8 and the 256 symbols at byte
    // 52.
    m_uCompressedLength = Orvan_BE_ReadU32(aucHeader);
    // Widened before multiplying, since a length of 512 MiB or more has too many bits for 32-bit
    // arithmetic.
    m_uStreamBitsLeft = static_cast<u64>(m_uCompressedLength) * 8;
    u32 auCounts[kMaxCodeLength];
    for (u32 i = 0; i < kMaxCodeLength; ++i)
    {
        auCounts[i] = Orvan_BE_ReadU32(aucHeader + 8 + 4 * i);
    }
    if (!Decode_MakeDecodeTable(auCounts, aucHeader + 8 + 4 * kMaxCodeLength, m_axTable))
    {
        m_xSource.Report("Huffman code lengths over-fill the code space");
        return false;
    }
    m_bReady = true;
    return true;
}

// Tops the bit buffer up to more than 32 bits. Past the compressed length the
// stream reads as zero bits.
void Orvan_Huffman_Decoder::Refill()
{
    while (m_uBitsAvailable <= 32)
    {
        u32 uWord = 0;
        if (m_uBytesConsumed < m_uCompressedLength)
        {
            const u32 uLeft = m_uCompressedLength - m_uBytesConsumed;
            const u32 uTake = uLeft < 4 ? uLeft : 4;
            u8 aucWord[4] = {0, 0, 0, 0};
            if (!m_xSource.ReadAll(aucWord, uTake))
            {
                m_xSource.Report("Huffman code words run past the end of the file");
                m_bInputFailed = true;
                return;
            }
            m_uBytesConsumed += uTake;
            uWord = Orvan_BE_ReadU32(aucWord);
        }
        // New bits go above the unread ones. At most 32 are waiting here, so a whole word fits in
        // the 64-bit buffer.
        m_uBitBuffer |= static_cast<u64>(uWord) << m_uBitsAvailable;
        m_uBitsAvailable += 32;
    }
}

u32 Orvan_Huffman_Decoder::Decompress(void* pDest, u32 uNumBytes)
{
    if (!m_bReady)
    {
        return 0;
    }
    u8* pucDest = static_cast<u8*>(pDest);
    for (u32 uWritten = 0; uWritten < uNumBytes; ++uWritten)
    {
        // A look-up needs up to 11 valid bits. After a failed read no refill is tried again, but
        // codes already buffered are still decoded.
        if (m_uBitsAvailable < kMaxCodeLength && !m_bInputFailed)
        {
            Refill();
        }
        const Entry xEntry = m_axTable[m_uBitBuffer & (kTableSize - 1)];
        // The stop pattern is not consumed, so a further call stops at the same place and returns
        // 0.
        if (xEntry.ucLength == kStopLength)
        {
            return uWritten;
        }
        // The first test catches a code longer than the bits left after a failed read, the second
        // one that would reach into the zero padding.
        if (xEntry.ucLength > m_uBitsAvailable || xEntry.ucLength > m_uStreamBitsLeft)
        {
            m_xSource.Report("read past the end of the Huffman code words");
            return uWritten;
        }
        m_uStreamBitsLeft -= xEntry.ucLength;
        m_uBitBuffer >>= xEntry.ucLength;
        m_uBitsAvailable -= xEntry.ucLength;
        pucDest[uWritten] = xEntry.ucSymbol;
    }
    return uNumBytes;
}
