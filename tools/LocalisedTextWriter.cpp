/*
 * Builds the bodies of text chunks as big-endian bytes and adds them to a chunk file with the
 * number of strings as the header's extra word. Pages and tables share one text encoding, a
 * character count followed by 16-bit characters. Pages put each string's hash before its text,
 * while tables write no hash, so there the order of the list is what identifies a string.
 */
#include "tools/LocalisedTextWriter.h"
#include "tools/BigEndianBytes.h"

#include "engine/core/Orvan_Endian.h"

namespace
{
using BigEndianBytes::PutU32;

void PutText(std::vector<u8>& xBytes, const LocalisedTextWriter_String& xString)
{
    std::u16string xText = xString.xText;
    if (xString.bTerminate)
    {
        xText.push_back(0);
    }
    // The count is in characters and includes the terminator: "Hi" gives 3 with it and 2 without.
    // No padding follows, so an odd count leaves the next word off a 4-byte boundary.
    PutU32(xBytes, static_cast<u32>(xText.size()));
    for (char16_t c : xText)
    {
        const size_t uAt = xBytes.size();
        xBytes.resize(uAt + 2);
        Orvan_BE_WriteU16(&xBytes[uAt], static_cast<u16>(c));
    }
}

// Must agree with PutText on the terminator. It leaves out the hash and count words: a terminated
// "Hi" adds 6 here, though its page record takes 14 bytes.
u32 TextBytes(const std::vector<LocalisedTextWriter_String>& xStrings)
{
    u32 uBytes = 0;
    for (const LocalisedTextWriter_String& xString : xStrings)
    {
        uBytes += static_cast<u32>(2 * (xString.xText.size() + (xString.bTerminate ? 1 : 0)));
    }
    return uBytes;
}
} // namespace

std::vector<u8> LocalisedTextWriter_PageBody(u32 uVersion, u32 uPageHash,
                                             const std::vector<LocalisedTextWriter_String>& xStrings)
{
    std::vector<u8> xBody;
    if (uVersion >= 1)
    {
        PutU32(xBody, uPageHash);
        PutU32(xBody, TextBytes(xStrings));
    }
    for (const LocalisedTextWriter_String& xString : xStrings)
    {
        PutU32(xBody, xString.uHash);
        PutText(xBody, xString);
    }
    // The trailing block's size word, 0 as nothing follows it.
    if (uVersion >= 1)
    {
        PutU32(xBody, 0);
    }
    return xBody;
}

void LocalisedTextWriter_AddPage(ChunkFileWriter& xFile, u32 uVersion, u32 uPageHash,
                                 const std::vector<LocalisedTextWriter_String>& xStrings)
{
    xFile.AddChunk(Orvan_ChunkID("HTXT"), uVersion, 0, {static_cast<u32>(xStrings.size())},
                   LocalisedTextWriter_PageBody(uVersion, uPageHash, xStrings));
}

std::vector<u8> LocalisedTextWriter_TableBody(u32 uVersion, u32 uLanguage,
                                              const std::vector<LocalisedTextWriter_String>& xStrings)
{
    std::vector<u8> xBody;
    // The test is for exactly version 4; for other versions the language is ignored.
    if (uVersion == 4)
    {
        PutU32(xBody, uLanguage);
    }
    for (const LocalisedTextWriter_String& xString : xStrings)
    {
        PutText(xBody, xString);
    }
    return xBody;
}

void LocalisedTextWriter_AddTable(ChunkFileWriter& xFile, u32 uVersion, u32 uLanguage,
                                  const std::vector<LocalisedTextWriter_String>& xStrings)
{
    xFile.AddChunk(Orvan_ChunkID("LTXT"), uVersion, 0, {static_cast<u32>(xStrings.size())},
                   LocalisedTextWriter_TableBody(uVersion, uLanguage, xStrings));
}
