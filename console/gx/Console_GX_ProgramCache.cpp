// Program binaries kept between runs. The file is outside data like any
// other: its sizes are checked against the file's before anything is read,
// and a checksum over the rest keeps a damaged binary from the driver.
#include "console/gx/Console_GX_ProgramCache.h"

#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "console/gx/Console_GX_Internal.h"

namespace Console::GX::ProgramCache
{
namespace
{
constexpr char kMagic[8] = {'D', 'O', 'S', 'K', 'P', 'R', 'G', '1'};
constexpr uint32_t kMostDriverBytes = 4096;
constexpr uint32_t kMostSourceBytes = 1u << 20;
constexpr uint64_t kMostBinaryBytes = uint64_t(64) << 20;

struct Header
{
    char acMagic[8];
    uint32_t uDriverBytes;
    uint32_t uVertexBytes;
    uint32_t uFragmentBytes;
    uint32_t uFormat;
    uint64_t uBinaryBytes;
    uint64_t uCheck; // FNV-1a over everything after the header
};
static_assert(sizeof(Header) == 40);

uint64_t Fnv(const void* pData, size_t uSize, uint64_t uHash = 14695981039346656037ull)
{
    const uint8_t* p = static_cast<const uint8_t*>(pData);
    for (size_t i = 0; i < uSize; ++i)
    {
        uHash = (uHash ^ p[i]) * 1099511628211ull;
    }
    return uHash;
}

uint64_t Check(const Entry& x, const uint8_t* pBinary, size_t uBinary)
{
    uint64_t h = Fnv(x.sDriver.data(), x.sDriver.size());
    h = Fnv(x.sVertex.data(), x.sVertex.size(), h);
    h = Fnv(x.sFragment.data(), x.sFragment.size(), h);
    return Fnv(pBinary, uBinary, h);
}

// Creates each folder of sPath that is missing.
bool MakeFolders(const std::string& sPath)
{
    for (size_t i = 1; i <= sPath.size(); ++i)
    {
        if (i == sPath.size() || sPath[i] == '/')
        {
            const std::string sPart = sPath.substr(0, i);
            if (::mkdir(sPart.c_str(), 0700) != 0 && errno != EEXIST)
            {
                return false;
            }
        }
    }
    return true;
}
} // namespace

std::string Folder()
{
    const char* szCache = std::getenv("XDG_CACHE_HOME");
    if (szCache != nullptr && szCache[0] == '/')
    {
        return std::string(szCache) + "/dosk";
    }
    const char* szHome = std::getenv("HOME");
    if (szHome != nullptr && szHome[0] == '/')
    {
        return std::string(szHome) + "/.cache/dosk";
    }
    return std::string();
}

std::string FileFor(const std::string& sFolder, const std::string& sVertex, const std::string& sFragment)
{
    const uint64_t h = Fnv(sFragment.data(), sFragment.size(), Fnv(sVertex.data(), sVertex.size() + 1));
    char acName[32];
    std::snprintf(acName, sizeof(acName), "/program-%016llx.bin", static_cast<unsigned long long>(h));
    return sFolder + acName;
}

bool Read(const std::string& sPath, Entry& rxWanted, std::vector<uint8_t>& rxBinary)
{
    rxBinary.clear();
    FILE* pFile = std::fopen(sPath.c_str(), "rb");
    if (pFile == nullptr)
    {
        return false;
    }
    struct stat xStat = {};
    Header xHeader = {};
    std::vector<uint8_t> xRest;
    const char* szWrong = nullptr;
    if (::fstat(::fileno(pFile), &xStat) != 0 || xStat.st_size < off_t(sizeof(Header)) ||
        std::fread(&xHeader, sizeof(Header), 1, pFile) != 1)
    {
        szWrong = "is cut short";
    }
    else if (std::memcmp(xHeader.acMagic, kMagic, sizeof(kMagic)) != 0)
    {
        szWrong = "is not a program binary of ours";
    }
    else if (xHeader.uDriverBytes > kMostDriverBytes || xHeader.uVertexBytes > kMostSourceBytes ||
             xHeader.uFragmentBytes > kMostSourceBytes || xHeader.uBinaryBytes > kMostBinaryBytes ||
             xHeader.uBinaryBytes == 0)
    {
        szWrong = "gives sizes out of range";
    }
    else if (uint64_t(xStat.st_size) - sizeof(Header) != uint64_t(xHeader.uDriverBytes) + xHeader.uVertexBytes +
                                                              xHeader.uFragmentBytes + xHeader.uBinaryBytes)
    {
        szWrong = "is not as long as its sizes say";
    }
    else
    {
        xRest.resize(size_t(uint64_t(xStat.st_size) - sizeof(Header)));
        if (std::fread(xRest.data(), 1, xRest.size(), pFile) != xRest.size())
        {
            szWrong = "is cut short";
        }
    }
    std::fclose(pFile);
    if (szWrong == nullptr)
    {
        const char* p = reinterpret_cast<const char*>(xRest.data());
        Entry xFound;
        xFound.sDriver.assign(p, xHeader.uDriverBytes);
        p += xHeader.uDriverBytes;
        xFound.sVertex.assign(p, xHeader.uVertexBytes);
        p += xHeader.uVertexBytes;
        xFound.sFragment.assign(p, xHeader.uFragmentBytes);
        p += xHeader.uFragmentBytes;
        const uint8_t* pBinary = reinterpret_cast<const uint8_t*>(p);
        if (Check(xFound, pBinary, size_t(xHeader.uBinaryBytes)) != xHeader.uCheck)
        {
            szWrong = "is damaged";
        }
        else if (xFound.sDriver != rxWanted.sDriver || xFound.sVertex != rxWanted.sVertex ||
                 xFound.sFragment != rxWanted.sFragment)
        {
            return false; // stale: compiled again and replaced
        }
        else
        {
            rxBinary.assign(pBinary, pBinary + xHeader.uBinaryBytes);
            rxWanted.uFormat = xHeader.uFormat;
            return true;
        }
    }
    Warn("program cache file %s %s: compiling the program", sPath.c_str(), szWrong);
    return false;
}

bool Write(const std::string& sPath, const Entry& xEntry, const std::vector<uint8_t>& xBinary)
{
    if (xEntry.sDriver.size() > kMostDriverBytes || xEntry.sVertex.size() > kMostSourceBytes ||
        xEntry.sFragment.size() > kMostSourceBytes || xBinary.empty() || xBinary.size() > kMostBinaryBytes)
    {
        return false;
    }
    const size_t uSlash = sPath.rfind('/');
    if (uSlash != std::string::npos && uSlash > 0 && !MakeFolders(sPath.substr(0, uSlash)))
    {
        Warn("program cache folder for %s cannot be made", sPath.c_str());
        return false;
    }
    Header xHeader = {};
    std::memcpy(xHeader.acMagic, kMagic, sizeof(kMagic));
    xHeader.uDriverBytes = uint32_t(xEntry.sDriver.size());
    xHeader.uVertexBytes = uint32_t(xEntry.sVertex.size());
    xHeader.uFragmentBytes = uint32_t(xEntry.sFragment.size());
    xHeader.uFormat = xEntry.uFormat;
    xHeader.uBinaryBytes = xBinary.size();
    xHeader.uCheck = Check(xEntry, xBinary.data(), xBinary.size());
    // Several runs may write the same program at once: each through a file
    // of its own, renamed into place whole.
    const std::string sTemp = sPath + "." + std::to_string(::getpid()) + ".tmp";
    FILE* pFile = std::fopen(sTemp.c_str(), "wb");
    if (pFile == nullptr)
    {
        Warn("program cache file %s cannot be written", sTemp.c_str());
        return false;
    }
    bool bOk = std::fwrite(&xHeader, sizeof(xHeader), 1, pFile) == 1 &&
               std::fwrite(xEntry.sDriver.data(), 1, xEntry.sDriver.size(), pFile) == xEntry.sDriver.size() &&
               std::fwrite(xEntry.sVertex.data(), 1, xEntry.sVertex.size(), pFile) == xEntry.sVertex.size() &&
               std::fwrite(xEntry.sFragment.data(), 1, xEntry.sFragment.size(), pFile) == xEntry.sFragment.size() &&
               std::fwrite(xBinary.data(), 1, xBinary.size(), pFile) == xBinary.size();
    bOk = std::fclose(pFile) == 0 && bOk;
    if (!bOk || std::rename(sTemp.c_str(), sPath.c_str()) != 0)
    {
        std::remove(sTemp.c_str());
        Warn("program cache file %s cannot be written", sPath.c_str());
        return false;
    }
    return true;
}
} // namespace Console::GX::ProgramCache
