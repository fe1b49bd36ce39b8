#pragma once
// A scratch disc for the fuzz entry points that read chunk files: a fresh
// host folder made the disc root, file access started, OS reports silenced
// and the game's or a test's chunk parser installed; all undone at exit.
#include "console/dvd/Console_DVD.h"
#include "console/os/Console_OS.h"
#include "engine/files/Orvan_ChunkLoading_System.h"
#include "engine/files/Orvan_FileAccess.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

// Returns the disc's root.
inline std::string DoskFuzz_SetUpDisc(Orvan_ProjectChunkParser pfnParser)
{
    const char* pszBase = std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : "/tmp";
    std::string xPattern = std::string(pszBase) + "/dosk_fuzz_XXXXXX";
    if (!mkdtemp(xPattern.data()))
        std::abort();
    Console::OS::SetReportHook([](const char*) {});
    Console::DVD::SetDiscRoot(xPattern.c_str());
    Orvan_FileAccess::Initialise();
    SetProjectSpecificChunkParser(pfnParser);
    std::atexit([] {
        Orvan_FileAccess::Shutdown();
        Console::DVD::WaitIdle();
        std::error_code xIgnored;
        std::filesystem::remove_all(Console::DVD::GetDiscRoot(), xIgnored);
    });
    return xPattern;
}

// Writes the input as a file under the disc's root.
inline void DoskFuzz_WriteDiscFile(const std::string& xRoot, const char* pszName, const uint8_t* data, size_t size)
{
    std::ofstream xOut(xRoot + "/" + pszName, std::ios::binary | std::ios::trunc);
    xOut.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}
