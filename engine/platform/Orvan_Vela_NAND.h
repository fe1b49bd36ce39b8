#pragma once
// The game's own files in the console's NAND home directory: whole-file reads
// and writes (synchronous, or asynchronous through a chain of NAND callbacks),
// sizes, the listing, deleting, the save banner and the free-space check.
#include "console/nand/Console_NAND.h"
#include "engine/core/Orvan_Types.h"

#include <atomic>
#include <string>
#include <vector>

class Orvan_Vela_NAND
{
public:
    enum ORVAN_VELA_NAND_STATE
    {
        ORVAN_VELA_NAND_STATE_IDLE = 0,    // the last operation ended well
        ORVAN_VELA_NAND_STATE_READING = 1,
        ORVAN_VELA_NAND_STATE_WRITING = 2,
        ORVAN_VELA_NAND_STATE_FAILED = 3,  // the last asynchronous read or write failed
    };

    static constexpr u32 IO_BUFFER_SIZE = 16384;
    static constexpr u32 MAX_HOME_FILES = 32;
    static constexpr u32 BANNER_FILE_SIZE = 29344;
    static constexpr u8 CREATE_PERMISSION = 0x30;
    static constexpr u32 BANNER_FLAGS = 0x10;
    static constexpr u32 MAX_BANNER_TEXTURE_FILE_SIZE = 1u << 20;

    static void Initialise();
    static void Shutdown();

    static bool ReadFile(const char* name, void* buffer, unsigned int bufferSize, bool async);
    static bool WriteFile(const char* name, const void* data, unsigned int size, bool overwrite, bool async);
    // Writes `size` bytes over the file `name` only while it holds exactly
    // the `size` bytes of `expected` (read back once more just before it is
    // replaced; kept by the caller until the write ends): else the write
    // fails and the file stays as it is.
    static bool RewriteFile(const char* name, const void* data, const void* expected, unsigned int size, bool async);
    static bool WriteBanner(const Orvan_WChar* title, const Orvan_WChar* subtitle, const char* bannerTextureFile,
                            const char* iconTextureFile, bool async);
    static u32 CheckAvailableSpaceBlocks(unsigned int blocks, unsigned int inodes);
    static bool DoesBannerExist();
    // -1, with GetLastError() saying why, when the file cannot be opened or
    // holds more than 2 GiB (Result_Invalid).
    static int GetFileSize(const char* name);
    static u32 ReadHomeDir();
    static const char* GetFilenameInHomeDir(unsigned int index);
    // Every name in the home directory, however many, sorted; false (with
    // GetLastError() saying why) when the listing cannot be read whole.
    static bool ListHomeDir(std::vector<std::string>& names);
    static bool DeleteFile(const char* name);

    static ORVAN_VELA_NAND_STATE GetState() { return s_eState.load(); }
    // The NAND result that made the last read, write or size fail
    // (asynchronous or not), for messages; Result_Ok when none has.
    static i32 GetLastError() { return s_iLastError.load(); }

    // NAND callbacks of the asynchronous read and write chains.
    static void ReadCallback_GetLength(i32 result, Console::NAND::CommandBlock* block);
    static void ReadCallback_Read(i32 result, Console::NAND::CommandBlock* block);
    static void ReadCallback_ReadBuffered(i32 result, Console::NAND::CommandBlock* block);
    static void ReadCallback_Close(i32 result, Console::NAND::CommandBlock* block);
    static void ReadCallback_CloseBuffered(i32 result, Console::NAND::CommandBlock* block);
    static void ReadCallback_Finish(i32 result, Console::NAND::CommandBlock* block);
    static void ReadCallback_CloseError(i32 result, Console::NAND::CommandBlock* block);
    static void WriteCallback_Open(i32 result, Console::NAND::CommandBlock* block);
    static void WriteCallback_Write(i32 result, Console::NAND::CommandBlock* block);
    static void WriteCallback_Close(i32 result, Console::NAND::CommandBlock* block);
    static void WriteCallback_Finish(i32 result, Console::NAND::CommandBlock* block);
    static void WriteCallback_Fail(i32 result, Console::NAND::CommandBlock* block);

    // Called whenever a NAND call reports a corrupt file system; null for none.
    static void (*s_pfnNANDCorruptCallback)();

    static std::atomic<ORVAN_VELA_NAND_STATE> s_eState;
    static std::atomic<i32> s_iLastError;

private:
    struct ReadFileData
    {
        Console::NAND::FileInfo xInfo;
        char szName[Console::NAND::kMaxNameLength + 1];
        u8* pucBuffer;     // where the next bytes go
        u32 uBufferSize;
        u32 uLength;       // the file's length
        u32 uBytesLeft;
        u32 uPieceSize;    // bytes of the bounce-buffer read in flight
    };

    struct WriteFileData
    {
        Console::NAND::FileInfo xInfo;
        char szName[Console::NAND::kMaxNameLength + 1];
        const u8* pucData; // the next bytes to write
        u32 uBytesLeft;
        u32 uPieceSize;    // bytes of the write in flight, 0 before the first
        bool bOverwrite;
        bool bCreated;     // this write made the file: a failure removes it again
        const void* pExpected; // what the file must still hold when replaced; null for anything
        u32 uSize;
    };

    static i32 Checked(i32 result);
    // An asynchronous read or write is running.
    static bool IsBusy();
    static bool CopyName(char* dest, const char* name);
    static bool ChangeToHomeDir();
    static bool BannerFileIsReadable();
    static bool ReadTextureFile(const char* file, std::vector<u8>& bytes);
    static bool LoadBannerTexture(const char* file, u16 width, u16 height, u8* dest, u32 bytes);
    static void ReadFailed(i32 result);
    static void ReadCloseWith(Console::NAND::Callback callback);
    static void ReadNextPiece();
    static bool Write(const char* name, const void* data, unsigned int size, bool overwrite, const void* expected,
                      bool async);
    static void WriteFailed(i32 result);
    static void WriteNextPiece();

    static ReadFileData s_xReadFileData;
    static WriteFileData s_xWriteFileData;
    static Console::NAND::CommandBlock g_xCommandBlock;
    alignas(32) static u8 s_acNandIOBuffer[IO_BUFFER_SIZE];
    alignas(32) static u8 s_acNandSafeOpenCopyBuffer[IO_BUFFER_SIZE];
    static char s_acDirectoryReadBuffer[MAX_HOME_FILES * (Console::NAND::kMaxNameLength + 1)];
    static const char* s_aszFilenames[MAX_HOME_FILES];
    static u32 s_uNumFilenames;
    alignas(32) static Console::NAND::Banner g_xBanner;
};
