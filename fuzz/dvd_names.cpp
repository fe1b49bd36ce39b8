// Disc names from data: whatever the name, it resolves under the disc root
// or not at all.
#include "fuzz/driver/DoskFuzz.h"

#include "console/dvd/Console_DVD.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace
{
// Resolves each input as a disc name against a small scratch tree and aborts when the result
// leaves the disc folder. A filled g_sRoot marks the tree as made, so PrepareOnce builds it once
// and RemoveDisc deletes it at exit.
std::string g_sRoot;

void RemoveDisc()
{
    std::error_code xIgnored;
    std::filesystem::remove_all(g_sRoot, xIgnored);
}

bool PrepareOnce()
{
    if (!g_sRoot.empty())
    {
        return true;
    }
    // mkdtemp writes the folder's final name over the X's, so this has to be a writable array.
    char acPattern[] = "/tmp/dosk_fuzz_names_XXXXXX";
    if (!mkdtemp(acPattern))
    {
        return false;
    }
    g_sRoot = acPattern;
    std::atexit(RemoveDisc);
    std::filesystem::create_directories(g_sRoot + "/disc/Levels/Sub");
    // This folder sits beside the disc root, so a name that climbs out has a real file to reach.
    std::filesystem::create_directories(g_sRoot + "/outside");
    for (const char* pszFile : {"/disc/Levels/One.orvBE", "/disc/Levels/Sub/two.BIN", "/disc/top", "/outside/secret"})
    {
        FILE* pxFile = std::fopen((g_sRoot + pszFile).c_str(), "wb");
        if (pxFile)
        {
            std::fclose(pxFile);
        }
    }
    return Console::DVD::SetDiscRoot((g_sRoot + "/disc").c_str());
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1024 || !PrepareOnce())
    {
        return 0;
    }
    const std::string_view sName(reinterpret_cast<const char*>(data), size);
    std::string sHost;
    if (Console::DVD::ResolvePath(sName, &sHost))
    {
        const std::string sPrefix = g_sRoot + "/disc";
        // The prefix alone would accept a path that starts under the root and then climbs, hence
        // the search for "/..".
        if (sHost.compare(0, sPrefix.size(), sPrefix) != 0 || sHost.find("/..") != std::string::npos ||
            sName.size() > Console::DVD::kMaxNameLength)
        {
            std::abort();
        }
    }
    return 0;
}

std::vector<std::vector<uint8_t>> DoskFuzzSeeds()
{
    std::vector<std::vector<uint8_t>> seeds;
    // The explicit length 5 keeps the zero byte inside "top\0x"; without it the string would end
    // at "top".
    for (const std::string& sName :
         {std::string("levels\\one.orvBE"), std::string("LEVELS/SUB/TWO.bin"), std::string("../outside/secret"),
          std::string("Levels\\..\\..\\outside\\secret"), std::string("/etc/passwd"), std::string("top\0x", 5),
          std::string(300, 'a'), std::string("./levels//sub\\.\\two.bin")})
    {
        seeds.emplace_back(sName.begin(), sName.end());
    }
    return seeds;
}
