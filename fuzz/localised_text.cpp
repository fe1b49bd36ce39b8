// The HTXT and LTXT readers over arbitrary chunk bytes: a file of the engine's
// plain magic followed by the input, loaded through the chunk dispatch. Every
// string that gets stored must end inside its page.
#include "fuzz/driver/DoskFuzz.h"
#include "fuzz/driver/DoskFuzzDisc.h"

#include "console/dvd/Console_DVD.h"
#include "console/os/Console_OS.h"
#include "engine/core/Orvan_CommandConsole.h"
#include "engine/core/Orvan_Endian.h"
#include "engine/files/Orvan_ChunkLoading_System.h"
#include "engine/files/Orvan_FileAccess.h"
#include "engine/files/Orvan_HashedLocalisedText.h"
#include "engine/files/Orvan_LocalisedText.h"
#include "tools/AssetFileWriter.h"
#include "tools/ChunkFileWriter.h"
#include "tools/LocalisedTextWriter.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace
{
// Written under the disc root and then passed to LoadOrvanFile, so both sides must keep the same
// name. The one file is overwritten for each input.
const char* const FILE_NAME = "text.orvBE";

void Quiet(const char*) {}

// Called once, by the static in LLVMFuzzerTestOneInput. It returns the host folder that also
// becomes the disc root, which is how the file written there is found by the loader.
std::string SetUp()
{
    const std::string xPattern = DoskFuzz_ScratchFolder("text");
    Console::OS::SetReportHook(&Quiet);
    Console::DVD::SetDiscRoot(xPattern.c_str());
    // The harness reads the loaded text straight after LoadOrvanFile returns, with no wait in
    // between, so the disc must not leave commands pending.
    Console::DVD::RunCommandsAtOnce(true);
    Orvan_CommandConsole::EarlyInitialise();
    Orvan_FileAccess::Initialise();
    // The lambda captures nothing because atexit takes a plain function pointer. The two text
    // systems go before the disc they were loaded through. The hashed one has by then been shut
    // down after each input too, so its Shutdown must bear being called twice in a row.
    std::atexit([] {
        Orvan_HashedLocalisedText::Shutdown();
        Orvan_LocalisedText::Shutdown();
        DoskFuzz_TearDownDisc();
    });
    return xPattern;
}

// Both callers ignore the result: the walk itself is the check. A string without a terminator
// drives the loop past the end of its page, where a memory checker can stop it. The pointer must
// not be null.
size_t Length(const Orvan_WChar* pwsz)
{
    size_t n = 0;
    while (pwsz[n] != 0)
    {
        ++n;
    }
    return n;
}

// Visitor for the page tree, which hands over the address of the stored page pointer. The loop
// tests that pointer before it touches the count, so a null page is simply skipped, as is a null
// string slot.
void CheckPage(unsigned int, Orvan_HashedLocalisedText_Page** ppxPage)
{
    const Orvan_HashedLocalisedText_Page* pxPage = *ppxPage;
    for (u32 i = 0; pxPage != nullptr && i < pxPage->m_uStringCount; ++i)
    {
        if (pxPage->m_ppwszStrings[i] != nullptr)
        {
            Length(pxPage->m_ppwszStrings[i]);
        }
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string s_xRoot = SetUp();
    {
        // The stream lives in its own scope so that it is flushed and closed before the load opens
        // the file. Truncating keeps the tail of a longer earlier input out of this one.
        std::ofstream xOut(s_xRoot + "/" + FILE_NAME, std::ios::binary | std::ios::trunc);
        const std::vector<uint8_t> xFile = AssetFileWriter::MakePlainFile(std::vector<uint8_t>(data, data + size));
        xOut.write(reinterpret_cast<const char*>(xFile.data()), static_cast<std::streamsize>(xFile.size()));
    }
    // Runs again for each input, before the load, while the matching Shutdown waits for process
    // exit.
    Orvan_LocalisedText::Initialise(ORVAN_LANGUAGE_ENGLISH);
    LoadOrvanFile(FILE_NAME);
    Orvan_HashedLocalisedText::s_xPageTree.Traverse(&CheckPage);
    // The limit is exclusive, and a null return marks an index with no string.
    for (u32 i = 0; i < Orvan_LocalisedText::GetMaxStrings(); ++i)
    {
        if (const Orvan_WChar* pwsz = Orvan_LocalisedText::GetString(i))
        {
            Length(pwsz);
        }
    }
    // Drops this input's pages, so the next traversal sees just what its own file brought in.
    Orvan_HashedLocalisedText::Shutdown();
    return 0;
}

std::vector<std::vector<uint8_t>> DoskFuzzSeeds()
{
    std::vector<std::vector<uint8_t>> xSeeds;
    // Id 1 is used twice, one string is empty and two carry false, so the same list covers
    // duplicates, zero length and both values of the flag.
    const std::vector<LocalisedTextWriter_String> xStrings = {
        {1, u"Hello"}, {2, u"Goodbye"}, {1, u"again"}, {3, u"", false}, {4, u"open", false}};
    for (u32 uVersion : {0u, 1u, 2u})
    {
        ChunkFileWriter xFile;
        LocalisedTextWriter_AddPage(xFile, uVersion, 0x1234, xStrings);
        xSeeds.push_back(xFile.Finish());
    }
    for (u32 uVersion : {3u, 4u})
    {
        for (u32 uLanguage : {0u, 1u})
        {
            ChunkFileWriter xFile;
            LocalisedTextWriter_AddTable(xFile, uVersion, uLanguage, xStrings);
            xSeeds.push_back(xFile.Finish());
        }
    }
    // Both kinds in one file, then cut short at several places.
    ChunkFileWriter xBoth;
    LocalisedTextWriter_AddPage(xBoth, 1, 7, xStrings);
    LocalisedTextWriter_AddTable(xBoth, 3, 0, xStrings);
    const std::vector<uint8_t> xFull = xBoth.Finish();
    xSeeds.push_back(xFull);
    // The cuts must not exceed the full file, or the end iterator would leave the vector: it needs
    // at least 40 bytes for the largest fixed cut.
    for (size_t uCut : {size_t(4), size_t(19), size_t(24), size_t(40), xFull.size() / 2, xFull.size() - 17})
    {
        xSeeds.emplace_back(xFull.begin(), xFull.begin() + static_cast<std::ptrdiff_t>(uCut));
    }
    // A length that claims more than the chunk holds.
    std::vector<uint8_t> xLong = xFull;
    // Overwrites the four bytes at offset 20 + 8 + 4 = 32 with the largest positive signed 32-bit
    // value, leaving the rest of the file as it was.
    Orvan_BE_WriteU32(&xLong[20 + 8 + 4], 0x7FFFFFFF);
    xSeeds.push_back(xLong);
    return xSeeds;
}
