#pragma once
// Sequential reading of disc files through two numbered handles. A file whose
// header names a decoder is decoded on the fly, so readers never see the
// difference between plain and compressed files.
#include "engine/core/Orvan_Types.h"

#include <cstring>

class Orvan_FileAccess
{
public:
    static constexpr int kNumHandles = 2;
    static constexpr u32 kBlockSize = 32768;
    static constexpr u32 kMaxStringLength = 512;

    static void Initialise();
    static void Shutdown();

    // A handle, or -1 when both are in use or the disc does not hold the name
    // (named in a line, once a run: see Orvan_FileProblem). A file the game
    // may lack is opened with bMayBeMissing: its absence is not reported,
    // anything else in its place is.
    static int Open(const char* pszFilename, bool bMayBeMissing = false);
    static void Close(int iHandle, unsigned char* pucUnused = nullptr);

    // True only when all n bytes were delivered. A read past the end of the
    // file delivers what exists and fails. A read that the bytes the handle's
    // decoder holds ready can serve is done here, without a call.
    static bool ReadData(int iHandle, void* pDest, int iNumBytes, bool = false)
    {
        if (IsValidHandle(iHandle) && iNumBytes > 0 && static_cast<u32>(iNumBytes) <= s_axReady[iHandle].uCount && pDest)
        {
            ReadyBytes& rxReady = s_axReady[iHandle];
            CopyRequest(static_cast<u8*>(pDest), rxReady.pucNext, static_cast<u32>(iNumBytes));
            rxReady.pucNext += iNumBytes;
            rxReady.uCount -= static_cast<u32>(iNumBytes);
            s_auFilePosition[iHandle] += static_cast<u32>(iNumBytes);
            return true;
        }
        return ReadDataMore(iHandle, pDest, iNumBytes);
    }
    static bool SkipData(int iHandle, int iNumBytes);

    // A string stored as its characters, a terminator and zeros up to a
    // multiple of 4 bytes. Returns the shared buffer (overwritten by the next
    // call), or null for the null-string word 0x00FFFF00 or a failed read.
    static const char* ReadString(int iHandle, unsigned int* puLength, unsigned int* puWords);

    static const char* GetFilename(int iHandle);
    static u32 GetFilePosition(int iHandle);
    // The most bytes a read can still deliver from the logical position:
    // exact for a plain file; for a compressed one, the most the compressed
    // bytes the file holds can decode to. 0 for a handle not open.
    static u32 GetBytesLeft(int iHandle);

    // Whether the handle's file is decoded on the fly (its header named a
    // decoder).
    static bool IsDecoded(int iHandle);

    // Reads and checks the 8-byte magic and starts the decoder it names.
    static bool ProcessOrvanFileHeader(int iHandle);

    // One line of diagnostics about a file that cannot be read.
    static void ReportBadFile(int iHandle, const char* pszProblem);

    // The console half: the block reader.
    // False with the problem set (Orvan_FileProblem) as Platform_Open sets it.
    static bool Platform_FileExists(const char* pszFilename);
    // Whether the calling thread's last Platform_Open or Platform_FileExists
    // found nothing at its name.
    static bool Platform_LastOpenFoundNoFile();
    // The disc's one record of files named in a line (Orvan_FileProblem).
    static bool Platform_FirstReportOf(const char* pszFilename);
    static bool Platform_WasReported(const char* pszFilename);
    static u32 Platform_GetFileSize(int iHandle);
    static bool Platform_Open(int iHandle, const char* pszFilename);
    static bool Platform_Close(int iHandle);
    static bool Platform_ReadData(int iHandle, void* pDest, unsigned int uNumBytes);
    // As Platform_ReadData, but gives the number of bytes delivered.
    static u32 Platform_ReadAvailable(int iHandle, void* pDest, unsigned int uNumBytes);
    // Up to uMost bytes where the block reader holds them, taken as read (the
    // next block is read first when the one held is used up): valid until the
    // handle's next read; their number in ruCount, 0 at the end of the file
    // or when the read fails.
    static const u8* Platform_TakeBuffered(int iHandle, u32 uMost, u32& ruCount);
    static bool Platform_SkipUncompressedData(int iHandle, unsigned int uNumBytes);
    static void Platform_Initialise();
    static void Platform_Shutdown();

    static bool IsValidHandle(int iHandle) { return iHandle >= 0 && iHandle < kNumHandles; }

    // Decoded bytes a handle's decoder holds ready, in order, lent to the
    // inline reads until the next call into the decoder. Kept by this class.
    struct ReadyBytes
    {
        const u8* pucNext = nullptr;
        u32 uCount = 0;
    };
    static ReadyBytes s_axReady[kNumHandles];
    static u32 s_auFilePosition[kNumHandles];

private:
    static bool ReadDataMore(int iHandle, void* pDest, int iNumBytes);
    // A request of up to 64 bytes is copied by fixed-size moves (two that
    // may overlap), without a call.
    static void CopyRequest(u8* pucTo, const u8* pucFrom, u32 uCount)
    {
        if (uCount > 64)
        {
            std::memcpy(pucTo, pucFrom, uCount);
        }
        else if (uCount > 32)
        {
            std::memcpy(pucTo, pucFrom, 32);
            std::memcpy(pucTo + uCount - 32, pucFrom + uCount - 32, 32);
        }
        else if (uCount > 16)
        {
            std::memcpy(pucTo, pucFrom, 16);
            std::memcpy(pucTo + uCount - 16, pucFrom + uCount - 16, 16);
        }
        else if (uCount >= 8)
        {
            std::memcpy(pucTo, pucFrom, 8);
            std::memcpy(pucTo + uCount - 8, pucFrom + uCount - 8, 8);
        }
        else if (uCount >= 4)
        {
            std::memcpy(pucTo, pucFrom, 4);
            std::memcpy(pucTo + uCount - 4, pucFrom + uCount - 4, 4);
        }
        else
        {
            pucTo[0] = pucFrom[0];
            if (uCount > 1)
            {
                std::memcpy(pucTo + uCount - 2, pucFrom + uCount - 2, 2);
            }
        }
    }
};
