// The console half of file access: a 32 KiB block reader per handle over the
// disc drive. As soon as a block is taken the drive is asked for the next one,
// into a second buffer, so that it is read while the reader works through the
// block it has.
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/files/Orvan_FileAccess.h"
#include "engine/files/Orvan_FileProblem.h"
#include "engine/platform/Orvan_PlatformFileAccessUtils.h"

#include "console/dvd/Console_DVD.h"
#include "console/os/Console_OS.h"
#include "console/os/Console_OS_Verbose.h"

#include <atomic>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

namespace
{
constexpr u32 kBlockSize = Orvan_FileAccess::kBlockSize;
constexpr int kDiscPriority = 2;
constexpr u32 kQuickLooks = 200;

Console::DVD::FileInfo g_axFileInfo[Orvan_FileAccess::kNumHandles];
u8* g_apcFileBuffer[Orvan_FileAccess::kNumHandles];
// Where the block read ahead goes.
u8* g_apcSpareBuffer[Orvan_FileAccess::kNumHandles];
u32 g_auPositionInBuffer[Orvan_FileAccess::kNumHandles];
// Bytes of the file held in the buffer; the rest of it is padding.
u32 g_auValidInBuffer[Orvan_FileAccess::kNumHandles];
u32 g_auBufferPositionInFile[Orvan_FileAccess::kNumHandles];
// The file's length rounded up to 32, less what has been read or passed over.
u32 g_auBytesToEnd[Orvan_FileAccess::kNumHandles];

// A disc command's end, set by its completion callback on the drive's
// thread.
struct Completion
{
    std::atomic<bool> bDone{false};
    std::atomic<i32> iResult{0};
};

// A handle's block read in flight (or done and not yet waited for).
struct BlockRead : Completion
{
    bool bIssued = false;
    u32 uOffset = 0;
    u32 uLength = 0;
};
BlockRead g_axBlockRead[Orvan_FileAccess::kNumHandles];
// Each handle's own seek: handles used from two threads at once must not
// take each other's end for their own.
Completion g_axSeek[Orvan_FileAccess::kNumHandles];

// Whether this thread's last Platform_Open found nothing at its name.
thread_local bool t_bFoundNoFile = false;

// The engine's name with '/' for every '\\'; false when it does not fit.
bool ToDiscName(const char* pszFilename, char (&szName)[256])
{
    if (!pszFilename || strnlen(pszFilename, sizeof(szName)) >= sizeof(szName))
    {
        return false;
    }
    std::strcpy(szName, pszFilename);
    for (char* p = szName; *p; ++p)
    {
        if (*p == '\\')
        {
            *p = '/';
        }
    }
    return true;
}

u32 AlignUp32(u32 uValue) { return static_cast<u32>((static_cast<u64>(uValue) + 31u) & ~u64{31}); }

bool IsReady(int iHandle)
{
    return Orvan_FileAccess::IsValidHandle(iHandle) && g_apcFileBuffer[iHandle] && g_apcSpareBuffer[iHandle] &&
           g_axFileInfo[iHandle].hostFile >= 0;
}

// Waits until the flag is set; while the drive reports a problem the
// disc-error screen runs.
void WaitForFlag(const std::atomic<bool>& rbDone)
{
    for (u32 uLooks = 0; !rbDone.load(std::memory_order_acquire); ++uLooks)
    {
        // A block read is quick: look again at once for a while, then sleep
        // on the drive between looks.
        if (!Orvan_PlatformFileAccessUtils::CheckDiscStatus(nullptr))
        {
            if (uLooks < kQuickLooks)
            {
                Console::OS::YieldThread();
            }
            else
            {
                Console::DVD::WaitIdleFor(1000);
            }
        }
    }
}

// The handle whose file a completion names, or -1.
int HandleOf(const Console::DVD::FileInfo* pxInfo)
{
    for (int i = 0; i < Orvan_FileAccess::kNumHandles; ++i)
    {
        if (pxInfo == &g_axFileInfo[i])
        {
            return i;
        }
    }
    return -1;
}

void Complete(Completion& rxCommand, i32 iResult)
{
    rxCommand.iResult.store(iResult);
    rxCommand.bDone.store(true, std::memory_order_release);
}

// Waits for the handle's seek just issued.
bool WaitForSeek(int iHandle)
{
    WaitForFlag(g_axSeek[iHandle].bDone);
    return g_axSeek[iHandle].iResult.load() >= 0;
}

void BlockReadDone(i32 iResult, Console::DVD::FileInfo* pxInfo)
{
    const int iHandle = HandleOf(pxInfo);
    if (iHandle >= 0)
    {
        Complete(g_axBlockRead[iHandle], iResult);
    }
}

// Asks the drive for uLength bytes at the file position into the spare
// buffer, without waiting.
void IssueBlockRead(int iHandle, u32 uLength)
{
    BlockRead& r = g_axBlockRead[iHandle];
    r.bIssued = true;
    r.uOffset = g_auBufferPositionInFile[iHandle];
    r.uLength = uLength;
    r.bDone.store(false);
    if (!Console::DVD::ReadAsyncPrio(&g_axFileInfo[iHandle], g_apcSpareBuffer[iHandle], static_cast<i32>(uLength),
                                     static_cast<i32>(r.uOffset), BlockReadDone, kDiscPriority))
    {
        Complete(r, -1);
    }
}

// Waits for the handle's block read, if one was issued; true when it
// delivered.
bool WaitForBlockRead(int iHandle)
{
    BlockRead& r = g_axBlockRead[iHandle];
    if (!r.bIssued)
    {
        return false;
    }
    WaitForFlag(r.bDone);
    r.bIssued = false;
    return r.iResult.load() >= 0;
}

// The block at the file position into the buffer: the one read ahead when
// it is that block and was read; otherwise read now (a read ahead that
// failed is tried again, the disc may have come back since).
bool ReadBlock(int iHandle, u32 uLength)
{
    const BlockRead& r = g_axBlockRead[iHandle];
    const bool bAhead = r.bIssued && r.uOffset == g_auBufferPositionInFile[iHandle] && r.uLength == uLength;
    bool bRead = bAhead && WaitForBlockRead(iHandle);
    if (!bRead)
    {
        WaitForBlockRead(iHandle);
        IssueBlockRead(iHandle, uLength);
        bRead = WaitForBlockRead(iHandle);
    }
    if (bRead)
    {
        std::swap(g_apcFileBuffer[iHandle], g_apcSpareBuffer[iHandle]);
        return true;
    }
    const int iError = Console::DVD::GetLastReadError();
    char acProblem[96];
    std::snprintf(acProblem, sizeof(acProblem), "it cannot be read: %s",
                  iError != 0 ? std::strerror(iError) : "the drive refused the read");
    Orvan_FileProblem::Set(acProblem);
    return false;
}

// Reads the next block (or the rest of the file) into the buffer.
bool ReadNextBlock(int iHandle)
{
    const u32 uLength = g_auBytesToEnd[iHandle] < kBlockSize ? g_auBytesToEnd[iHandle] : kBlockSize;
    const u32 uFileLength = g_axFileInfo[iHandle].length;
    const u32 uOffset = g_auBufferPositionInFile[iHandle];
    g_auPositionInBuffer[iHandle] = 0;
    g_auValidInBuffer[iHandle] = 0;
    if (uLength == 0 || !ReadBlock(iHandle, uLength))
    {
        return false;
    }
    const u32 uInFile = uFileLength - uOffset;
    g_auValidInBuffer[iHandle] = uInFile < uLength ? uInFile : uLength;
    g_auBufferPositionInFile[iHandle] += uLength;
    g_auBytesToEnd[iHandle] -= uLength;
    if (g_auBytesToEnd[iHandle])
    {
        IssueBlockRead(iHandle, g_auBytesToEnd[iHandle] < kBlockSize ? g_auBytesToEnd[iHandle] : kBlockSize);
    }
    return true;
}
} // namespace

void DVDCallbackFunction(i32 iResult, Console::DVD::FileInfo* pxInfo)
{
    const int iHandle = HandleOf(pxInfo);
    if (iHandle >= 0)
    {
        Complete(g_axSeek[iHandle], iResult);
    }
}

void Orvan_FileAccess::Platform_Initialise()
{
    Console::DVD::SetAutoFatalMessaging(true);
    Console::DVD::ForgetReports();
    for (int i = 0; i < kNumHandles; ++i)
    {
        if (!g_apcFileBuffer[i])
        {
            g_apcFileBuffer[i] = static_cast<u8*>(std::aligned_alloc(32, kBlockSize));
        }
        if (!g_apcSpareBuffer[i])
        {
            g_apcSpareBuffer[i] = static_cast<u8*>(std::aligned_alloc(32, kBlockSize));
        }
        g_axBlockRead[i].bIssued = false;
        g_axFileInfo[i] = Console::DVD::FileInfo{};
    }
}

void Orvan_FileAccess::Platform_Shutdown()
{
    for (int i = 0; i < kNumHandles; ++i)
    {
        WaitForBlockRead(i);
        std::free(g_apcFileBuffer[i]);
        g_apcFileBuffer[i] = nullptr;
        std::free(g_apcSpareBuffer[i]);
        g_apcSpareBuffer[i] = nullptr;
    }
}

bool Orvan_FileAccess::Platform_FileExists(const char* pszFilename)
{
    char szName[256];
    t_bFoundNoFile = false;
    if (!ToDiscName(pszFilename, szName))
    {
        Orvan_FileProblem::Set("the name is too long");
        return false;
    }
    if (Console::DVD::ConvertPathToEntrynum(szName) == -1)
    {
        // Why, as for an open: nothing there, or something that is no file.
        Orvan_FileProblem::Set(Console::DVD::GetOpenProblem());
        t_bFoundNoFile = Console::DVD::LastOpenFoundNoFile();
        return false;
    }
    return true;
}

bool Orvan_FileAccess::Platform_LastOpenFoundNoFile() { return t_bFoundNoFile; }

bool Orvan_FileAccess::Platform_FirstReportOf(const char* pszFilename)
{
    return pszFilename && Console::DVD::FirstReportOf(pszFilename);
}

bool Orvan_FileAccess::Platform_WasReported(const char* pszFilename)
{
    return pszFilename && Console::DVD::WasReported(pszFilename);
}

u32 Orvan_FileAccess::Platform_GetFileSize(int iHandle) { return IsReady(iHandle) ? g_axFileInfo[iHandle].length : 0; }

bool Orvan_FileAccess::Platform_Open(int iHandle, const char* pszFilename)
{
    if (!IsValidHandle(iHandle) || !g_apcFileBuffer[iHandle] || !g_apcSpareBuffer[iHandle] || !pszFilename)
    {
        return false;
    }
    char szName[256];
    t_bFoundNoFile = false;
    if (!ToDiscName(pszFilename, szName))
    {
        Orvan_FileProblem::Set("the name is too long");
        return false;
    }
    if (!Console::DVD::Open(szName, &g_axFileInfo[iHandle]))
    {
        Orvan_FileProblem::Set(Console::DVD::GetOpenProblem());
        t_bFoundNoFile = Console::DVD::LastOpenFoundNoFile();
        return false;
    }
    Console::OS::ReportVerbose("Opening %s with handle %i\n", szName, iHandle);

    g_auBufferPositionInFile[iHandle] = 0;
    g_auBytesToEnd[iHandle] = AlignUp32(g_axFileInfo[iHandle].length);
    g_auPositionInBuffer[iHandle] = 0;
    g_auValidInBuffer[iHandle] = 0;
    if (g_auBytesToEnd[iHandle] && !ReadNextBlock(iHandle))
    {
        Console::DVD::Close(&g_axFileInfo[iHandle]);
        return false;
    }
    return true;
}

bool Orvan_FileAccess::Platform_Close(int iHandle)
{
    if (!IsReady(iHandle))
    {
        return false;
    }
    Console::OS::ReportVerbose("Closing filehandle %i\n", iHandle);
    // The drive may still be reading ahead into the handle's buffer.
    WaitForBlockRead(iHandle);
    return Console::DVD::Close(&g_axFileInfo[iHandle]);
}

u32 Orvan_FileAccess::Platform_ReadAvailable(int iHandle, void* pDest, unsigned int uNumBytes)
{
    if (!IsReady(iHandle) || !pDest)
    {
        return 0;
    }
    u8* pucDest = static_cast<u8*>(pDest);
    u32 uDelivered = 0;
    for (;;)
    {
        const u32 uLeftInBuffer = g_auValidInBuffer[iHandle] - g_auPositionInBuffer[iHandle];
        const u32 uWanted = uNumBytes - uDelivered;
        if (uWanted < uLeftInBuffer)
        {
            std::memcpy(pucDest + uDelivered, g_apcFileBuffer[iHandle] + g_auPositionInBuffer[iHandle], uWanted);
            g_auPositionInBuffer[iHandle] += uWanted;
            return uNumBytes;
        }
        std::memcpy(pucDest + uDelivered, g_apcFileBuffer[iHandle] + g_auPositionInBuffer[iHandle], uLeftInBuffer);
        uDelivered += uLeftInBuffer;
        g_auPositionInBuffer[iHandle] += uLeftInBuffer;
        // A read that ends at the end of the buffer reads the next block at once.
        if (g_auBytesToEnd[iHandle] == 0)
        {
            return uDelivered;
        }
        if (!ReadNextBlock(iHandle))
        {
            return uDelivered;
        }
        if (uDelivered == uNumBytes)
        {
            return uNumBytes;
        }
    }
}

const u8* Orvan_FileAccess::Platform_TakeBuffered(int iHandle, u32 uMost, u32& ruCount)
{
    ruCount = 0;
    if (!IsReady(iHandle) || uMost == 0)
    {
        return nullptr;
    }
    if (g_auPositionInBuffer[iHandle] == g_auValidInBuffer[iHandle] &&
        (g_auBytesToEnd[iHandle] == 0 || !ReadNextBlock(iHandle)))
    {
        return nullptr;
    }
    const u32 uLeftInBuffer = g_auValidInBuffer[iHandle] - g_auPositionInBuffer[iHandle];
    ruCount = uMost < uLeftInBuffer ? uMost : uLeftInBuffer;
    const u8* pucTaken = g_apcFileBuffer[iHandle] + g_auPositionInBuffer[iHandle];
    g_auPositionInBuffer[iHandle] += ruCount;
    return pucTaken;
}

bool Orvan_FileAccess::Platform_ReadData(int iHandle, void* pDest, unsigned int uNumBytes)
{
    return Platform_ReadAvailable(iHandle, pDest, uNumBytes) == uNumBytes;
}

bool Orvan_FileAccess::Platform_SkipUncompressedData(int iHandle, unsigned int uNumBytes)
{
    if (!IsReady(iHandle))
    {
        return false;
    }
    const u32 uLeftInBuffer = g_auValidInBuffer[iHandle] - g_auPositionInBuffer[iHandle];
    if (uNumBytes < uLeftInBuffer)
    {
        g_auPositionInBuffer[iHandle] += uNumBytes;
        return true;
    }
    g_auPositionInBuffer[iHandle] = g_auValidInBuffer[iHandle];
    u32 uRest = uNumBytes - uLeftInBuffer;
    const u32 uFileLength = g_axFileInfo[iHandle].length;
    const u32 uFileLeft = uFileLength > g_auBufferPositionInFile[iHandle] ? uFileLength - g_auBufferPositionInFile[iHandle] : 0;
    if (uRest >= uFileLeft)
    {
        // To the end, or past it: nothing is left to read.
        g_auBufferPositionInFile[iHandle] += g_auBytesToEnd[iHandle];
        g_auBytesToEnd[iHandle] = 0;
        return uRest == uFileLeft;
    }
    if (uRest >= kBlockSize)
    {
        const u32 uWhole = uRest & ~(kBlockSize - 1);
        g_axSeek[iHandle].bDone.store(false);
        if (!Console::DVD::SeekAsyncPrio(&g_axFileInfo[iHandle], static_cast<i32>(g_auBufferPositionInFile[iHandle] + uWhole),
                                         DVDCallbackFunction, kDiscPriority) ||
            !WaitForSeek(iHandle))
        {
            return false;
        }
        g_auBufferPositionInFile[iHandle] += uWhole;
        g_auBytesToEnd[iHandle] -= uWhole;
        uRest &= kBlockSize - 1;
    }
    if (!ReadNextBlock(iHandle))
    {
        return false;
    }
    g_auPositionInBuffer[iHandle] = uRest;
    return true;
}
