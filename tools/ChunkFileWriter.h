#pragma once
// Builds the content of asset files in the engine's chunk format through the
// engine's own chunk stream: chunks and a closing zero header. The file kinds
// (plain, zlib, Huffman) wrap that content (tools/AssetFileWriter.h). Tests,
// fuzz seeds and the demo disc make their files with it.
#include "engine/core/Orvan_Endian.h"
#include "engine/core/Orvan_Types.h"
#include "engine/files/Orvan_Chunk_Stream.h"

#include <initializer_list>
#include <string>
#include <vector>

class ChunkFileWriter
{
public:
    ChunkFileWriter();

    // Starts a chunk: the common header, then the type's further header
    // words. The body is written through Body() until EndChunk().
    Orvan_Chunk_Stream& BeginChunk(u32 uID, u32 uVersion = 0, u32 uFlags = 0,
                                   std::initializer_list<u32> xExtraHeaderWords = {});
    void EndChunk();

    // A whole chunk with the given body bytes.
    void AddChunk(u32 uID, u32 uVersion, u32 uFlags, std::initializer_list<u32> xExtraHeaderWords,
                  const std::vector<u8>& xBody);

    // Raw bytes, for files that break the format on purpose.
    void AddRaw(const std::vector<u8>& xBytes);
    void AddRawU32(u32 uValue);

    Orvan_Chunk_Stream& Body() { return m_xStream; }

    // The content so far, with the closing header when asked.
    std::vector<u8> Finish(bool bAddEnd = true);
    // Finish() as a plain file.
    std::vector<u8> FinishPlainFile(bool bAddEnd = true);

private:
    Orvan_Chunk_Memory_Stream m_xStream;
};

// The header of the chunk at the start of the content as the chunk loading
// system hands it to reader T: common words and the type's further words.
template <class T> T ChunkHeaderOf(const std::vector<u8>& xContent, u32 uHeaderLength)
{
    T xHeader;
    xHeader.m_uID = Orvan_BE_ReadU32(&xContent[0]);
    xHeader.m_uSize = Orvan_BE_ReadU32(&xContent[4]);
    xHeader.m_uVersion = Orvan_BE_ReadU32(&xContent[8]);
    xHeader.m_uFlags = Orvan_BE_ReadU32(&xContent[12]);
    for (u32 i = 0; 16 + 4 * i < uHeaderLength; ++i)
        xHeader.m_auExtra[i] = Orvan_BE_ReadU32(&xContent[16 + 4 * i]);
    return xHeader;
}

// Writes bytes to a host file, creating its folders. False on failure.
bool ChunkFileWriter_WriteHostFile(const std::string& xPath, const std::vector<u8>& xBytes);
