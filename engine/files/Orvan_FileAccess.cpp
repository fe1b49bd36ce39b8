/*
 * Opens, reads and closes disc files by handle, and picks a decoder from the magic at a file's
 * start. The order is Initialise, Open, ProcessOrvanFileHeader, reads, Close. The inline ReadData
 * serves requests from bytes the zlib decoder has lent; other reads fall to ReadDataMore, which
 * settles the loan, decodes and lends again. The handle tables are common to all callers, while
 * the last problem and the names used in reports belong to each thread. Reports on named files go
 * through Orvan_FileProblem::Report, which lets a file be named once a run.
 */
#include "engine/files/Orvan_FileAccess.h"
#include "engine/files/Orvan_FileProblem.h"

#include "engine/core/Orvan_CommandConsole.h"
#include "engine/core/Orvan_Endian.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/core/Orvan_PrintfToBfr.h"
#include "engine/files/Orvan_Huffman_Decoder.h"
#include "engine/files/Orvan_Zlib_Decoder.h"

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

namespace
{
enum : u32
{
    DECODER_NONE = 0,
    DECODER_HUFFMAN = 1,
    DECODER_ZLIB = 2,
};

// Each handle keeps both decoders in place, and uType says which one its reads go through.
// DECODER_NONE sends them straight to the block reader.
struct Orvan_DecoderWrapper
{
    u32 uType = DECODER_NONE;
    Orvan_Huffman_Decoder xHuffman;
    Orvan_Zlib_Decoder xZlib;
};

constexpr u32 kSkipScratchSize = 1024;
constexpr u32 kNullStringWord = 0x00FFFF00;

// The free handles, taken from the end; a released handle is the next taken.
int g_aiFreeHandles[Orvan_FileAccess::kNumHandles];
int g_iNumFreeHandles = 0;
bool g_abOpen[Orvan_FileAccess::kNumHandles];

char g_aszFilenames[Orvan_FileAccess::kNumHandles][256];
Orvan_DecoderWrapper g_axDecompressors[Orvan_FileAccess::kNumHandles];
// The ready bytes lent to the inline reads, as many as there were.
u32 g_auLent[Orvan_FileAccess::kNumHandles];

char g_szReadStringBuffer[Orvan_FileAccess::kMaxStringLength];
u32 g_uReadStringLength = 0;

bool IsOpen(int iHandle) { return Orvan_FileAccess::IsValidHandle(iHandle) && g_abOpen[iHandle]; }

// The bytes the inline reads took from the ready ones are taken from the
// decoder too, and nothing is lent any more.
void TakeBackReady(int iHandle)
{
    Orvan_FileAccess::ReadyBytes& rxReady = Orvan_FileAccess::s_axReady[iHandle];
    if (g_auLent[iHandle] && g_axDecompressors[iHandle].uType == DECODER_ZLIB)
    {
        // If 100 bytes were lent and 30 remain, the inline reads used 70, and the decoder is told
        // to consume those 70.
        g_axDecompressors[iHandle].xZlib.Consume(g_auLent[iHandle] - rxReady.uCount);
    }
    rxReady = {};
    g_auLent[iHandle] = 0;
}

// Lends out what the zlib decoder has ready and notes the amount, so that TakeBackReady can work
// out how much was used. With no zlib decoder the ready count stays 0, and every read goes to
// ReadDataMore.
void LendReady(int iHandle)
{
    if (g_axDecompressors[iHandle].uType != DECODER_ZLIB)
    {
        return;
    }
    Orvan_FileAccess::ReadyBytes& rxReady = Orvan_FileAccess::s_axReady[iHandle];
    rxReady.pucNext = g_axDecompressors[iHandle].xZlib.GetReady(rxReady.uCount);
    g_auLent[iHandle] = rxReady.uCount;
}

// Compares exactly uCount bytes and does not stop at a zero, since a magic read from a file has no
// terminator. Both sides must hold that many bytes.
bool SameIgnoringCase(const char* pA, const char* pB, u32 uCount)
{
    for (u32 i = 0; i < uCount; ++i)
    {
        char a = pA[i];
        char b = pB[i];
        a = (a >= 'A' && a <= 'Z') ? static_cast<char>(a - 'A' + 'a') : a;
        b = (b >= 'A' && b <= 'Z') ? static_cast<char>(b - 'A' + 'a') : b;
        if (a != b)
        {
            return false;
        }
    }
    return true;
}

// Decoded bytes, or the plain file's bytes; the count delivered.
u32 ReadThroughDecoder(int iHandle, void* pDest, u32 uNumBytes)
{
    Orvan_DecoderWrapper& xWrapper = g_axDecompressors[iHandle];
    switch (xWrapper.uType)
    {
    case DECODER_HUFFMAN:
        return xWrapper.xHuffman.Decompress(pDest, uNumBytes);
    case DECODER_ZLIB:
        return xWrapper.xZlib.Decompress(pDest, uNumBytes);
    default:
        return Orvan_FileAccess::Platform_ReadAvailable(iHandle, pDest, uNumBytes);
    }
}
} // namespace

Orvan_FileAccess::ReadyBytes Orvan_FileAccess::s_axReady[Orvan_FileAccess::kNumHandles];
u32 Orvan_FileAccess::s_auFilePosition[Orvan_FileAccess::kNumHandles];

void Orvan_FileAccess::Initialise()
{
    g_iNumFreeHandles = 0;
    // Pushed from the highest handle down, so that the first Open takes handle 0.
    for (int i = kNumHandles - 1; i >= 0; --i)
    {
        g_aiFreeHandles[g_iNumFreeHandles++] = i;
        g_abOpen[i] = false;
        s_auFilePosition[i] = 0;
        s_axReady[i] = {};
        g_auLent[i] = 0;
        g_aszFilenames[i][0] = 0;
    }
    Platform_Initialise();
}

void Orvan_FileAccess::Shutdown()
{
    for (int i = 0; i < kNumHandles; ++i)
    {
        if (g_abOpen[i])
        {
            // Files are closed while the platform half still runs, because Close calls into it.
            Close(i);
        }
    }
    Platform_Shutdown();
    // Close has just put handles back on the free list. Emptying it makes Open fail until
    // Initialise runs again.
    g_iNumFreeHandles = 0;
}

int Orvan_FileAccess::Open(const char* pszFilename, bool bMayBeMissing)
{
    // Cleared first, so that an empty problem after a failed Platform_Open means the platform gave
    // no reason, and the general wording is filled in below.
    Orvan_FileProblem::Set("");
    if (!pszFilename)
    {
        return -1;
    }
    if (g_iNumFreeHandles == 0)
    {
        Orvan_FileProblem::Set("every file handle is in use");
        return -1;
    }
    const int iHandle = g_aiFreeHandles[--g_iNumFreeHandles];
    if (!Platform_Open(iHandle, pszFilename))
    {
        if (!*Orvan_FileProblem::Get())
        {
            Orvan_FileProblem::Set("it cannot be opened");
        }
        g_aiFreeHandles[g_iNumFreeHandles++] = iHandle;
        // Silence needs both the caller's leave and an absent file. Something that is there but
        // cannot be opened is still reported.
        if (!bMayBeMissing || !Platform_LastOpenFoundNoFile())
            Orvan_FileProblem::ReportUnopened(pszFilename, Orvan_FileProblem::Get());
        return -1;
    }
    // Close leaves this name in place, so GetFilename still answers for a closed handle until the
    // handle is opened again.
    Orvan_PrintfToBfr(g_aszFilenames[iHandle], "%s", sizeof(g_aszFilenames[iHandle]), true, pszFilename);
    g_abOpen[iHandle] = true;
    g_axDecompressors[iHandle].uType = DECODER_NONE;
    s_auFilePosition[iHandle] = 0;
    s_axReady[iHandle] = {};
    g_auLent[iHandle] = 0;
    return iHandle;
}

void Orvan_FileAccess::Close(int iHandle, unsigned char*)
{
    if (!IsOpen(iHandle))
    {
        return;
    }
    // The lent bytes are settled before the decoder ends. This also sets the ready count to 0,
    // which matters because the inline ReadData does not check that the handle is open: with
    // nothing ready it falls to ReadDataMore, which refuses a closed handle.
    TakeBackReady(iHandle);
    Orvan_DecoderWrapper& xWrapper = g_axDecompressors[iHandle];
    if (xWrapper.uType == DECODER_ZLIB)
    {
        xWrapper.xZlib.End();
    }
    else if (xWrapper.uType == DECODER_HUFFMAN)
    {
        xWrapper.xHuffman.End();
    }
    xWrapper.uType = DECODER_NONE;
    Platform_Close(iHandle);
    g_abOpen[iHandle] = false;
    g_aiFreeHandles[g_iNumFreeHandles++] = iHandle;
}

bool Orvan_FileAccess::ReadDataMore(int iHandle, void* pDest, int iNumBytes)
{
    if (iNumBytes <= 0 || !pDest || !IsOpen(iHandle))
    {
        return false;
    }
    // The decoder must hear what the inline reads used before it decodes more, or it would deliver
    // those bytes a second time.
    TakeBackReady(iHandle);
    const u32 uWanted = static_cast<u32>(iNumBytes);
    const u32 uDelivered = ReadThroughDecoder(iHandle, pDest, uWanted);
    // A short read still moves the position by what arrived. Asking for 100 bytes at position 950
    // of a plain file of 1000 delivers 50, leaves the position at 1000 and returns false.
    s_auFilePosition[iHandle] += uDelivered;
    LendReady(iHandle);
    return uDelivered == uWanted;
}

bool Orvan_FileAccess::SkipData(int iHandle, int iNumBytes)
{
    if (iNumBytes < 0 || !IsOpen(iHandle))
    {
        return false;
    }
    // The block reader knows nothing of logical positions, so a plain skip moves the position
    // here. A decoded file has to be read through instead, and there ReadData moves the position
    // itself.
    if (g_axDecompressors[iHandle].uType == DECODER_NONE)
    {
        if (!Platform_SkipUncompressedData(iHandle, static_cast<u32>(iNumBytes)))
        {
            return false;
        }
        s_auFilePosition[iHandle] += static_cast<u32>(iNumBytes);
        return true;
    }
    u8 aucScratch[kSkipScratchSize];
    u32 uLeft = static_cast<u32>(iNumBytes);
    while (uLeft)
    {
        // A skip of 2500 bytes takes steps of 1024, 1024 and 452.
        const u32 uStep = uLeft < kSkipScratchSize ? uLeft : kSkipScratchSize;
        if (!ReadData(iHandle, aucScratch, static_cast<int>(uStep)))
        {
            return false;
        }
        uLeft -= uStep;
    }
    return true;
}

// Reads whole words until one holds a zero byte, which also passes over the padding. "level" takes
// two words, "leve" and "l" with three zeros, giving length 5 and 2 words. A string of exactly
// four characters also takes two, as its terminator needs a word of its own. At most 511
// characters are kept.
const char* Orvan_FileAccess::ReadString(int iHandle, unsigned int* puLength, unsigned int* puWords)
{
    u32 uLength = 0;
    u32 uWords = 0;
    bool bNull = false;
    bool bFailed = false;
    bool bEnded = false;
    g_szReadStringBuffer[0] = 0;

    while (!bEnded)
    {
        u8 aucWord[4];
        if (!ReadData(iHandle, aucWord, 4))
        {
            bFailed = true;
            break;
        }
        ++uWords;
        // Only the first word can mean null. The test has to come before the search for a
        // terminator, because this word starts with a zero byte and would otherwise pass for an
        // empty string.
        if (uWords == 1 && Orvan_BE_ReadU32(aucWord) == kNullStringWord)
        {
            bNull = true;
            break;
        }
        for (u32 i = 0; i < 4; ++i)
        {
            if (aucWord[i] == 0)
            {
                bEnded = true;
                break;
            }
            // Characters past the buffer are read over so that the file
            // stays positioned after the string.
            if (uLength < kMaxStringLength - 1)
            {
                g_szReadStringBuffer[uLength++] = static_cast<char>(aucWord[i]);
            }
        }
    }
    g_szReadStringBuffer[uLength] = 0;

    if (bFailed)
    {
        // A string cut short is dropped whole, so no caller gets part of one. The word count still
        // tells how many words were read.
        ReportBadFile(iHandle, "string runs past the end of the file");
        uLength = 0;
        g_szReadStringBuffer[0] = 0;
    }
    if (bNull)
    {
        uLength = 0;
    }
    g_uReadStringLength = uLength;
    if (puLength)
    {
        *puLength = uLength;
    }
    if (puWords)
    {
        *puWords = uWords;
    }
    return (bNull || bFailed) ? nullptr : g_szReadStringBuffer;
}

const char* Orvan_FileAccess::GetFilename(int iHandle) { return IsValidHandle(iHandle) ? g_aszFilenames[iHandle] : ""; }

u32 Orvan_FileAccess::GetFilePosition(int iHandle) { return IsValidHandle(iHandle) ? s_auFilePosition[iHandle] : 0; }

u32 Orvan_FileAccess::GetBytesLeft(int iHandle)
{
    if (!IsOpen(iHandle))
    {
        return 0;
    }
    // A compressed file's decoded stream starts with the magic, as the file
    // does, so logical positions count from the same place.
    const u64 uFileSize = Platform_GetFileSize(iHandle);
    // The 8 bytes of magic are stored plain and are not the decoder's input. For a compressed file
    // of 1008 bytes the decoder is asked what 1000 bytes can decode to.
    const u64 uBody = uFileSize > 8 ? uFileSize - 8 : 0;
    const Orvan_DecoderWrapper& xWrapper = g_axDecompressors[iHandle];
    u64 uLength = uFileSize;
    if (xWrapper.uType == DECODER_ZLIB)
    {
        uLength = xWrapper.xZlib.GetDecodedBound(uBody);
    }
    else if (xWrapper.uType == DECODER_HUFFMAN)
    {
        uLength = xWrapper.xHuffman.GetDecodedBound(uBody);
    }
    const u64 uPosition = s_auFilePosition[iHandle];
    const u64 uLeft = uLength > uPosition ? uLength - uPosition : 0;
    return uLeft > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<u32>(uLeft);
}

bool Orvan_FileAccess::IsDecoded(int iHandle)
{
    return IsOpen(iHandle) && g_axDecompressors[iHandle].uType != DECODER_NONE;
}

// Takes the next 8 bytes as the magic, so it belongs directly after Open. On success the logical
// position is 8 for plain and compressed files alike, and the caller reads on without knowing
// which it has.
bool Orvan_FileAccess::ProcessOrvanFileHeader(int iHandle)
{
    if (IsOpen(iHandle))
    {
        TakeBackReady(iHandle);
    }
    char acMagic[8];
    if (!ReadData(iHandle, acMagic, 8))
    {
        ReportBadFile(iHandle, Platform_GetFileSize(iHandle) == 0 ? "it is empty" : "no file header");
        return false;
    }
    // The first five letters are tested alone, so that a foreign file and an engine file of an
    // unknown kind get different messages.
    if (!SameIgnoringCase(acMagic, "Orvan", 5))
    {
        ReportBadFile(iHandle, "not an engine file");
        return false;
    }
    Orvan_DecoderWrapper& xWrapper = g_axDecompressors[iHandle];
    if (SameIgnoringCase(acMagic, "OrvanZlb", 8))
    {
        xWrapper.uType = DECODER_ZLIB;
        if (!xWrapper.xZlib.Begin(iHandle))
        {
            xWrapper.xZlib.End();
            xWrapper.uType = DECODER_NONE;
            return false;
        }
    }
    else if (SameIgnoringCase(acMagic, "OrvanCmp", 8))
    {
        xWrapper.uType = DECODER_HUFFMAN;
        if (!xWrapper.xHuffman.Begin(iHandle))
        {
            xWrapper.uType = DECODER_NONE;
            return false;
        }
    }
    else
    {
        if (!SameIgnoringCase(acMagic, "Orvan   ", 8))
        {
            ReportBadFile(iHandle, "unknown file header");
            return false;
        }
        return true;
    }
    // The decoded stream repeats the plain magic; the position stays at 8 as
    // for a plain file.
    char acDiscard[8];
    // Read from the decoder directly, since ReadData would count these 8 bytes into the position
    // again and make it 16. Nothing is lent yet at this point; the first read that reaches
    // ReadDataMore starts that.
    if (ReadThroughDecoder(iHandle, acDiscard, 8) != 8)
    {
        ReportBadFile(iHandle, "decoded stream cut short");
        return false;
    }
    return true;
}

namespace
{
// Per thread: the level loads on a thread of its own while the main thread
// opens other files.
thread_local std::string t_szLastProblem;
// These three are borrowed pointers, set by NamedAs and NamedBy and put back when those objects
// end.
thread_local const char* t_pszNamedFile = nullptr;
thread_local const char* t_pszNamedKind = nullptr;
thread_local const char* t_pszNamer = nullptr;

// Two disc names of one file: case and '\\' or '/' aside.
bool SameDiscName(const char* pszA, const char* pszB)
{
    const auto Fold = [](char c) {
        return c == '\\' ? '/' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    };
    for (; *pszA && *pszB; ++pszA, ++pszB)
    {
        if (Fold(*pszA) != Fold(*pszB))
            return false;
    }
    // The loop stops at the end of the shorter name, so the names match only if both ended there:
    // "a" and "ab" do not.
    return *pszA == *pszB;
}

// The kind applies to the one file NamedAs gave. Other files reported while it lives are plain
// "File".
const char* KindOf(const char* pszFile)
{
    return t_pszNamedFile && SameDiscName(t_pszNamedFile, pszFile) ? t_pszNamedKind : "File";
}
} // namespace

const char* Orvan_FileProblem::Get() { return t_szLastProblem.c_str(); }

void Orvan_FileProblem::Set(const char* pszProblem)
{
    // Copied first: the problem may be this very text.
    std::string szProblem = pszProblem ? pszProblem : "";
    t_szLastProblem.swap(szProblem);
}

// Asks the disc's record first, so a repeated report returns before its line is formatted. A line
// held back on account of its namer still gives true, as the file's first report.
bool Orvan_FileProblem::Report(const char* pszFile, const char* pszFormat, ...)
{
    if (!pszFile || !Orvan_FileAccess::Platform_FirstReportOf(pszFile))
        return false;
    va_list xArgs;
    va_start(xArgs, pszFormat);
    const std::string szLine = Orvan_FormatWhole(pszFormat, xArgs);
    va_end(xArgs);
    // A file the damaged file named: that file's line said it.
    if (t_pszNamer && *t_pszNamer && !SameDiscName(t_pszNamer, pszFile) &&
        Orvan_FileAccess::Platform_WasReported(t_pszNamer) && !Orvan_CommandConsole::IsVerbose())
        return true;
    // A file's own line, even while another file's reader has its lines caught.
    const Orvan_CommandConsole::CatchLines::PassBy xPass;
    // The finished line goes through "%s" because a file name in it may hold a percent sign.
    Orvan_CommandConsole::Printf("%s", szLine.c_str());
    return true;
}

void Orvan_FileProblem::ReportUnopened(const char* pszFile, const char* pszProblem)
{
    Report(pszFile, "%s %s could not be loaded: %s", KindOf(pszFile), pszFile,
           pszProblem && *pszProblem ? pszProblem : "it cannot be opened");
}

// The problem is set before the report, so Get gives the newest cause even when the file has had
// its line and nothing is printed.
bool Orvan_FileProblem::ReportBad(const char* pszFile, const char* pszProblem)
{
    Set(pszProblem);
    return Report(pszFile, "%s %s: %s", KindOf(pszFile), pszFile, pszProblem ? pszProblem : "");
}

const char* Orvan_FileProblem::WhyNotThere(const char* pszFile)
{
    thread_local std::string t_szWhy;
    t_szWhy.clear();
    // Platform_FileExists leaves its reason as this thread's problem, so the two questions about
    // it must follow at once, before another open replaces the answer.
    if (!Orvan_FileAccess::Platform_FileExists(pszFile))
        t_szWhy = Orvan_FileAccess::Platform_LastOpenFoundNoFile() ? std::string("is not on the disc")
                                                                   : std::string("could not be loaded: ") + Get();
    return t_szWhy.c_str();
}

// The earlier namer is kept and restored, so these objects can nest. They must end in reverse
// order, on the thread that made them.
Orvan_FileProblem::NamedBy::NamedBy(const char* pszNamer) : m_pszBefore(t_pszNamer) { t_pszNamer = pszNamer; }

Orvan_FileProblem::NamedBy::~NamedBy() { t_pszNamer = m_pszBefore; }

Orvan_FileProblem::NamedAs::NamedAs(const char* pszFile, const char* pszKind)
    : m_pszFile(t_pszNamedFile), m_pszKind(t_pszNamedKind)
{
    t_pszNamedFile = pszFile;
    t_pszNamedKind = pszKind;
}

Orvan_FileProblem::NamedAs::~NamedAs()
{
    t_pszNamedFile = m_pszFile;
    t_pszNamedKind = m_pszKind;
}

void Orvan_FileAccess::ReportBadFile(int iHandle, const char* pszProblem)
{
    if (IsValidHandle(iHandle))
    {
        Orvan_FileProblem::ReportBad(g_aszFilenames[iHandle], pszProblem);
        return;
    }
    // A handle outside the table, such as the -1 of a memory source, has no name to look up in the
    // record, so its problems are printed each time.
    Orvan_FileProblem::Set(pszProblem);
    Orvan_CommandConsole::Printf("File in memory: %s", pszProblem);
}
