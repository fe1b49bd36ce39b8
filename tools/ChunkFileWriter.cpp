/*
 * Collects chunks in one memory stream, in the order of the calls, and copies them out as content
 * or as a plain file. Each BeginChunk needs its EndChunk before the next chunk or Finish; AddChunk
 * does both. A separate function puts finished bytes on the host's disk.
 */
#include "tools/ChunkFileWriter.h"

#include "engine/core/Orvan_Endian.h"
#include "tools/AssetFileWriter.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

ChunkFileWriter::ChunkFileWriter() {}

Orvan_Chunk_Stream& ChunkFileWriter::BeginChunk(u32 uID, u32 uVersion, u32 uFlags,
                                                std::initializer_list<u32> xExtraHeaderWords)
{
    m_xStream.WriteChunk_Start(static_cast<int>(uID), static_cast<int>(uVersion), static_cast<int>(uFlags));
    // These words go in before the caller gets the stream, so they sit between the common header
    // and the body.
    for (u32 uWord : xExtraHeaderWords)
        m_xStream << uWord;
    return m_xStream;
}

void ChunkFileWriter::EndChunk()
{
    m_xStream.WriteChunk_End();
}

void ChunkFileWriter::AddChunk(u32 uID, u32 uVersion, u32 uFlags, std::initializer_list<u32> xExtraHeaderWords,
                               const std::vector<u8>& xBody)
{
    BeginChunk(uID, uVersion, uFlags, xExtraHeaderWords);
    if (!xBody.empty())
        m_xStream.Write(static_cast<u32>(xBody.size()), xBody.data());
    EndChunk();
}

void ChunkFileWriter::AddRaw(const std::vector<u8>& xBytes)
{
    if (!xBytes.empty())
        m_xStream.Write(static_cast<u32>(xBytes.size()), xBytes.data());
}

void ChunkFileWriter::AddRawU32(u32 uValue)
{
    m_xStream << uValue;
}

std::vector<u8> ChunkFileWriter::Finish(bool bAddEnd)
{
    // The padding goes into the stream itself, so a second call with bAddEnd adds another closing
    // header.
    if (bAddEnd)
        m_xStream.WritePadding(Orvan_Chunk_Header::BASE_LENGTH, 0);
    const u8* p = m_xStream.GetBuffer();
    // The result is a copy, and a stream without a buffer gives an empty one.
    return p ? std::vector<u8>(p, p + m_xStream.GetPosition()) : std::vector<u8>();
}

std::vector<u8> ChunkFileWriter::FinishPlainFile(bool bAddEnd)
{
    return AssetFileWriter::MakePlainFile(Finish(bAddEnd));
}

bool ChunkFileWriter_WriteHostFile(const std::string& xPath, const std::vector<u8>& xBytes)
{
    std::error_code xError;
    const std::filesystem::path xFile(xPath);
    // The error is not looked at here: if the folder is missing, opening the file fails and gives
    // false.
    if (xFile.has_parent_path())
        std::filesystem::create_directories(xFile.parent_path(), xError);
    std::ofstream xOut(xFile, std::ios::binary | std::ios::trunc);
    if (!xOut)
        return false;
    xOut.write(reinterpret_cast<const char*>(xBytes.data()), static_cast<std::streamsize>(xBytes.size()));
    // Flushing now brings out write errors that would otherwise surface only in the destructor,
    // after the result is returned.
    return static_cast<bool>(xOut.flush());
}
