/*
 * Holds the static state of one GUI chunk read: the failure mark, its first message, the nesting
 * depth and the source file's name. Begin resets all but the name, which follows the life of a
 * FromFile; the checks and string reads then report through Fail, and record readers poll
 * HasFailed to stop. The state is shared, so one read must end before the next begins.
 */
#include "engine/gui/Orvan_GUIMenu_Reader.h"

#include "engine/core/Orvan_Endian.h"
#include "engine/files/Orvan_Chunk_Stream.h"
#include "engine/files/Orvan_FileAccess.h"

#include <cstdio>
#include <vector>

bool Orvan_GUIMenu_Reader::s_bFailed = false;
char Orvan_GUIMenu_Reader::s_acProblem[128] = {};
char Orvan_GUIMenu_Reader::s_acFile[256] = {};
u32 Orvan_GUIMenu_Reader::s_uDepth = 0;

void Orvan_GUIMenu_Reader::Begin()
{
    s_bFailed = false;
    s_acProblem[0] = 0;
    s_uDepth = 0;
}

Orvan_GUIMenu_Reader::FromFile::FromFile(int iFile)
{
    std::snprintf(s_acFile, sizeof s_acFile, "%s",
                  Orvan_FileAccess::IsValidHandle(iFile) ? Orvan_FileAccess::GetFilename(iFile) : "");
}

Orvan_GUIMenu_Reader::FromFile::~FromFile() { s_acFile[0] = 0; }

void Orvan_GUIMenu_Reader::Fail(const char* pszWhat, u32 uValue)
{
    if (!s_bFailed)
        std::snprintf(s_acProblem, sizeof s_acProblem, "%s (%u)", pszWhat, uValue);
    s_bFailed = true;
}

bool Orvan_GUIMenu_Reader::CountFits(Orvan_Chunk_Stream& rxStream, u32 uCount, u32 uMinBytes, u32 uCap,
                                     const char* pszWhat)
{
    const u32 uLeft = rxStream.GetBytesLeft();
    // Dividing avoids the overflow uCount * uMinBytes could have: with 100 bytes left and 16 a
    // record, 6 fit and 7 fail.
    if (uCount > uCap || (uMinBytes != 0 && uCount > uLeft / uMinBytes))
    {
        Fail(pszWhat, uCount);
        return false;
    }
    return true;
}

void Orvan_GUIMenu_Reader::ReadString(Orvan_Chunk_Stream& rxStream, Orvan_String& rxOut, u32 uMaxBytes)
{
    // Rounded up to whole 4-byte words: for 30 the buffer holds 32 and the text is cut at index
    // 29. uMaxBytes must not be 0.
    std::vector<char> xBuffer((uMaxBytes + 3) & ~3u, 0);
    const u32 uRead = rxStream.ReadString(xBuffer.data(), static_cast<u32>(xBuffer.size()));
    rxOut.Clear();
    if (uRead == 0)
    {
        Fail("a string runs past the chunk", 0);
        return;
    }
    if (Orvan_BE_ReadU32(reinterpret_cast<const u8*>(xBuffer.data())) == 0x00FFFF00u)
        return;
    xBuffer[uMaxBytes - 1] = 0;
    rxOut.Set(xBuffer.data());
}
