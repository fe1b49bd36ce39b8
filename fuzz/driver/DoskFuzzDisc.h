#pragma once
// A scratch disc for the fuzz entry points that read chunk files: a fresh
// folder in memory made the disc root, reads run at once on the fuzzing
// thread, file access started, OS reports silenced and the game's or a
// test's chunk parser installed; all undone at exit.
#include "console/dvd/Console_DVD.h"
#include "console/os/Console_OS.h"
#include "engine/core/Orvan_DeferredFree.h"
#include "engine/cutscene/Orvan_Dialogue_System.h"
#include "engine/files/Orvan_ChunkLoading_System.h"
#include "engine/files/Orvan_FileAccess.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

// A fresh folder, in memory where the host has a memory file system, so that
// writing each input costs no disc work.
inline std::string DoskFuzz_ScratchFolder(const char* pszTag)
{
    const char* pszBase = std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : "/tmp";
    std::string xPattern = std::string(pszBase) + "/dosk_fuzz_" + pszTag + "_XXXXXX";
    if (!mkdtemp(xPattern.data()))
        std::abort();
    return xPattern;
}

// Undoes a scratch disc at exit: file access shut down, the folder removed.
inline void DoskFuzz_TearDownDisc()
{
    // Any chunk id loads: the dialogue store's records are its own to free.
    Orvan_Dialogue_System::s_xStorageHandler.Shutdown();
    Orvan_FileAccess::Shutdown();
    Console::DVD::WaitIdle();
    std::error_code xIgnored;
    std::filesystem::remove_all(Console::DVD::GetDiscRoot(), xIgnored);
}

// Returns the disc's root.
inline std::string DoskFuzz_SetUpDisc(Orvan_ProjectChunkParser pfnParser)
{
    const std::string xRoot = DoskFuzz_ScratchFolder("disc");
    Console::OS::SetReportHook([](const char*) {});
    Console::DVD::SetDiscRoot(xRoot.c_str());
    Console::DVD::RunCommandsAtOnce(true);
    Orvan_FileAccess::Initialise();
    SetProjectSpecificChunkParser(pfnParser);
    std::atexit(&DoskFuzz_TearDownDisc);
    return xRoot;
}

// Writes the input as a file under the disc's root. What the last input's
// load replaced (texts, fonts) goes first, as at the end of a frame: the
// fuzzing thread draws none.
inline void DoskFuzz_WriteDiscFile(const std::string& xRoot, const char* pszName, const uint8_t* data, size_t size)
{
    Orvan_DeferredFree::FrameEnded();
    std::ofstream xOut(xRoot + "/" + pszName, std::ios::binary | std::ios::trunc);
    xOut.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}
