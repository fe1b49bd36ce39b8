#pragma once
// Sequential reading of disc files through two numbered handles. A file whose
// header names a decoder is decoded on the fly, so readers never see the
// difference between plain and compressed files.
#include "engine/core/Orvan_Types.h"

class Orvan_FileAccess
{
public:
    static constexpr int kNumHandles = 2;
    static constexpr u32 kBlockSize = 32768;
    static constexpr u32 kMaxStringLength = 512;

    static void Initialise();
    static void Shutdown();

    // A handle, or -1 when both are in use or the disc does not hold the name.
    static int Open(const char* pszFilename, bool bUnused = false);
    static void Close(int iHandle, unsigned char* pucUnused = nullptr);

    // True only when all n bytes were delivered. A read past the end of the
    // file delivers what exists and fails.
    static bool ReadData(int iHandle, void* pDest, int iNumBytes, bool bUnused = false);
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

    // Reads and checks the 8-byte magic and starts the decoder it names.
    static bool ProcessOrvanFileHeader(int iHandle);

    // One line of diagnostics about a file that cannot be read.
    static void ReportBadFile(int iHandle, const char* pszProblem);

    // The console half: the block reader.
    static bool Platform_FileExists(const char* pszFilename);
    static u32 Platform_GetFileSize(int iHandle);
    static bool Platform_Open(int iHandle, const char* pszFilename);
    static bool Platform_Close(int iHandle);
    static bool Platform_ReadData(int iHandle, void* pDest, unsigned int uNumBytes);
    // As Platform_ReadData, but gives the number of bytes delivered.
    static u32 Platform_ReadAvailable(int iHandle, void* pDest, unsigned int uNumBytes);
    static bool Platform_SkipUncompressedData(int iHandle, unsigned int uNumBytes);
    static void Platform_Initialise();
    static void Platform_Shutdown();

    static bool IsValidHandle(int iHandle) { return iHandle >= 0 && iHandle < kNumHandles; }
};
