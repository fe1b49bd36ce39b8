// Program binaries kept between runs. The file is outside data like any
// other: its sizes are checked against the file's before anything is read,
// and a checksum over the rest keeps a damaged binary from the driver.
#include "console/gx/Console_GX_ProgramCache.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <linux/falloc.h>
#include <linux/fiemap.h>
#include <linux/fs.h>
#include <linux/magic.h>
#include <sys/ioctl.h>
#include <strings.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "console/gx/Console_GX_Internal.h"
#include "console/os/Console_OS_HostFile.h"

namespace Console::GX::ProgramCache
{
namespace
{
constexpr char kMagic[8] = {'D', 'O', 'S', 'K', 'P', 'R', 'G', '1'};
constexpr uint32_t kMostDriverBytes = 4096;
constexpr uint32_t kMostSourceBytes = 1u << 20;
constexpr uint64_t kMostBinaryBytes = uint64_t(64) << 20;
// The driver's cache: Mesa's database kind, in this folder of the one it
// is sent to. Its index file is a count and 64 Ki keys of 20 bytes, mapped
// whole from its start; a few programs of both caches go beside it.
constexpr const char* kDriverFolder = "mesa_shader_cache_db";
constexpr const char* kDriverIndex = "index";
constexpr uint64_t kDriverIndexBytes = 8 + (uint64_t(1) << 16) * 20;
constexpr uint64_t kProgramRoom = uint64_t(2) << 20;
constexpr uint64_t kRoomNeeded = uint64_t(4) << 20;
static_assert(kRoomNeeded >= kDriverIndexBytes + kProgramRoom);
// Mesa's own limit when none is given.
constexpr uint64_t kDriverDefaultMaxBytes = uint64_t(1) << 30;
// File systems that write a page of a mapped file to new room each time,
// whatever room the file holds: copy on write, or a log.
constexpr unsigned long kNotInPlace[] = {BTRFS_SUPER_MAGIC, NILFS_SUPER_MAGIC, 0x2fc12fc1 /* zfs */,
                                         0xca451a4e /* bcachefs */};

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

// Creates each folder of sPath that is missing, for this user alone.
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

// Reads exactly uSize bytes.
bool ReadAll(int iFile, void* pOut, size_t uSize)
{
    uint8_t* p = static_cast<uint8_t*>(pOut);
    while (uSize > 0)
    {
        const ssize_t iRead = ::read(iFile, p, uSize);
        if (iRead < 0 && errno == EINTR)
            continue;
        if (iRead <= 0)
            return false;
        p += iRead;
        uSize -= size_t(iRead);
    }
    return true;
}

// "60 KiB", "3.5 MiB", "12 MiB", rounded down: a figure under another is
// never said as it.
std::string Size(uint64_t uBytes)
{
    char ac[32];
    if (uBytes < (uint64_t(1) << 20))
        std::snprintf(ac, sizeof(ac), "%llu KiB", static_cast<unsigned long long>(uBytes >> 10));
    else if (uBytes < (uint64_t(10) << 20))
        std::snprintf(ac, sizeof(ac), "%llu.%llu MiB", static_cast<unsigned long long>(uBytes >> 20),
                      static_cast<unsigned long long>((uBytes & ((uint64_t(1) << 20) - 1)) * 10 >> 20));
    else
        std::snprintf(ac, sizeof(ac), "%llu MiB", static_cast<unsigned long long>(uBytes >> 20));
    return ac;
}

// The file system that holds sPath, or would hold it once made (that of its
// nearest folder that exists): the bytes free to this user, and whether it
// is read-only. False with the reason in rsWhy when it cannot be measured.
bool Measure(std::string sPath, uint64_t& ruFree, bool& rbReadOnly, std::string& rsWhy)
{
    for (;;)
    {
        struct statvfs xFs = {};
        if (::statvfs(sPath.c_str(), &xFs) == 0)
        {
            ruFree = uint64_t(xFs.f_bavail) * xFs.f_frsize;
            rbReadOnly = (xFs.f_flag & ST_RDONLY) != 0;
            return true;
        }
        if (errno != ENOENT || sPath == "/" || sPath == ".")
        {
            rsWhy = std::strerror(errno);
            return false;
        }
        const size_t uSlash = sPath.find_last_of('/');
        if (uSlash == std::string::npos)
            sPath = ".";
        else
            sPath.resize(uSlash == 0 ? 1 : uSlash);
    }
}

// Why a cache in sFolder cannot take its files now, as words after the
// folder's name; empty when it can, with uNeeded bytes free (ruFree), which
// szNeeders need.
std::string RoomProblem(const std::string& sFolder, uint64_t uNeeded, const char* szNeeders, uint64_t& ruFree)
{
    std::string sWhy;
    bool bReadOnly = false;
    if (!Measure(sFolder, ruFree, bReadOnly, sWhy))
        return "has a free space that cannot be measured (" + sWhy + ")";
    if (bReadOnly)
        return "is on a read-only file system";
    if (ruFree < uNeeded)
        return "has " + Size(ruFree) + " free, under the " + Size(uNeeded) + " " + szNeeders;
    return std::string();
}

// What an entry is, in words: "a pipe", "a link" ...
const char* Kind(mode_t uMode)
{
    return S_ISREG(uMode)    ? "a plain file"
           : S_ISDIR(uMode)  ? "a folder"
           : S_ISLNK(uMode)  ? "a link"
           : S_ISFIFO(uMode) ? "a pipe"
           : S_ISSOCK(uMode) ? "a socket"
                             : "a device";
}

// Why a folder of a cache is not this user's alone, in words; null when it is.
const char* NotOursAlone(const struct stat& xStat)
{
    if (xStat.st_uid != ::geteuid())
        return "belongs to another user";
    if ((xStat.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return "may be written by others";
    return nullptr;
}

// "part0", "part12": a folder of a driver that keeps its database in parts.
bool IsPartName(const char* szName)
{
    if (std::strncmp(szName, "part", 4) != 0 || szName[4] == '\0')
        return false;
    for (const char* p = szName + 4; *p != '\0'; ++p)
    {
        if (*p < '0' || *p > '9')
            return false;
    }
    return true;
}

// What in the driver's folder (opened as iFolder, its entries named after
// sShown) the driver could wait on or be handed by someone else: each entry
// must be a plain file of this user's, or (with bParts) a folder of this
// user's holding only such files, named as a driver that keeps its database
// in parts names them. Words after the folder's name; empty when every entry
// is one. Nothing is opened but folders, without following links.
std::string OddEntryIn(int iFolder, const std::string& sShown, bool bParts)
{
    DIR* pxFolder = ::fdopendir(iFolder);
    if (pxFolder == nullptr)
    {
        const std::string sWhy = std::strerror(errno);
        ::close(iFolder);
        return "cannot be read (" + sWhy + ")";
    }
    std::string sOdd;
    while (sOdd.empty())
    {
        errno = 0;
        const dirent* pxEntry = ::readdir(pxFolder);
        if (pxEntry == nullptr)
        {
            if (errno != 0)
                sOdd = std::string("cannot be read (") + std::strerror(errno) + ")";
            break;
        }
        const char* szName = pxEntry->d_name;
        if (std::strcmp(szName, ".") == 0 || std::strcmp(szName, "..") == 0)
            continue;
        const std::string sName = sShown + szName;
        struct stat xStat = {};
        if (::fstatat(::dirfd(pxFolder), szName, &xStat, AT_SYMLINK_NOFOLLOW) != 0)
        {
            if (errno != ENOENT) // gone meanwhile
                sOdd = "holds " + sName + ", which cannot be looked at (" + std::strerror(errno) + ")";
            continue;
        }
        if (!S_ISREG(xStat.st_mode) && !(S_ISDIR(xStat.st_mode) && bParts && IsPartName(szName)))
            sOdd = "holds " + sName + ", which is " + Kind(xStat.st_mode);
        else if (xStat.st_uid != ::geteuid())
            sOdd = "holds " + sName + ", which belongs to another user";
        else if (S_ISDIR(xStat.st_mode))
        {
            const int iPart =
                ::openat(::dirfd(pxFolder), szName, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
            sOdd = iPart < 0 ? "holds " + sName + ", which cannot be read (" + std::strerror(errno) + ")"
                             : OddEntryIn(iPart, sName + "/", false);
        }
    }
    ::closedir(pxFolder);
    return sOdd;
}

// The same for the driver's folder itself, absent or a folder of this
// user's that nobody else may write to.
std::string OddEntry(const std::string& sFolder)
{
    struct stat xStat = {};
    if (::lstat(sFolder.c_str(), &xStat) != 0)
        return errno == ENOENT ? std::string() : std::string("cannot be looked at (") + std::strerror(errno) + ")";
    if (!S_ISDIR(xStat.st_mode))
        return std::string("is ") + Kind(xStat.st_mode) + ", not a folder";
    if (const char* szNot = NotOursAlone(xStat))
        return szNot;
    const int iFolder = ::open(sFolder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (iFolder < 0)
        return std::string("cannot be read (") + std::strerror(errno) + ")";
    return OddEntryIn(iFolder, std::string(), true);
}

// Whether any of the file's blocks are shared with another file (a copy
// made with reflinks): a write to such a block needs new room. False where
// the file system does not say (it then shares none).
bool SharesBlocks(int iFile, uint64_t uBytes)
{
    constexpr unsigned kExtents = 32;
    alignas(struct fiemap) uint8_t acMap[sizeof(struct fiemap) + kExtents * sizeof(struct fiemap_extent)];
    auto* pxMap = reinterpret_cast<struct fiemap*>(acMap);
    for (uint64_t uFrom = 0; uFrom < uBytes;)
    {
        std::memset(acMap, 0, sizeof(acMap));
        pxMap->fm_start = uFrom;
        pxMap->fm_length = uBytes - uFrom;
        pxMap->fm_flags = FIEMAP_FLAG_SYNC;
        pxMap->fm_extent_count = kExtents;
        if (::ioctl(iFile, FS_IOC_FIEMAP, pxMap) != 0 || pxMap->fm_mapped_extents == 0)
            return false;
        for (unsigned i = 0; i < pxMap->fm_mapped_extents; ++i)
        {
            const fiemap_extent& rx = pxMap->fm_extents[i];
            if ((rx.fe_flags & FIEMAP_EXTENT_SHARED) != 0)
                return true;
            uFrom = rx.fe_logical + rx.fe_length;
            if ((rx.fe_flags & FIEMAP_EXTENT_LAST) != 0)
                return false;
        }
    }
    return false;
}

// The index whose room was set aside, for the look at what the driver maps.
struct SetAside
{
    bool bSet = false;
    dev_t uDevice = 0;
    ino_t uInode = 0;
    std::string sFolder; // the driver's folder, as the system names it
};
SetAside s_xSetAside;

// Takes the room of the driver's index in sFolder (made when missing) for
// good, before the driver maps it: where the file system then writes its
// pages in place, no write to them needs room the disc may no longer have.
// Blocks it shares with another file (a copy made with reflinks) are given
// room of their own, since a write to them would need new room. Empty once
// done, the file kept in s_xSetAside, else why not, as words after the
// folder's name.
std::string SetIndexRoomAside(const std::string& sFolder)
{
    if (!MakeFolders(sFolder))
        return std::string("cannot be made (") + std::strerror(errno) + ")";
    struct statfs xFs = {};
    if (::statfs(sFolder.c_str(), &xFs) != 0)
        return std::string("cannot be measured (") + std::strerror(errno) + ")";
    for (const unsigned long uType : kNotInPlace)
    {
        if (static_cast<unsigned long>(xFs.f_type) == uType)
            return "is on a copy-on-write file system, where no room can be set aside for the driver's mapped index";
    }
    // Never through a link, nor waiting on a pipe: a plain file of its own.
    const std::string sIndex = sFolder + "/" + kDriverIndex;
    const int iFile = ::open(sIndex.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (iFile < 0)
        return "cannot hold the driver's index (" + std::string(errno == ELOOP ? "it is a link" : std::strerror(errno)) +
               ")";
    struct stat xStat = {};
    std::string sWhy;
    if (::fstat(iFile, &xStat) != 0)
        sWhy = std::strerror(errno);
    else if (!S_ISREG(xStat.st_mode))
        sWhy = "it is not a plain file";
    // What the file holds stays; its holes are given room, then its shared
    // blocks (file systems that share none say they cannot).
    else if (::fallocate(iFile, 0, 0, off_t(kDriverIndexBytes)) != 0 ||
             (::fallocate(iFile, FALLOC_FL_UNSHARE_RANGE, 0, off_t(kDriverIndexBytes)) != 0 && errno != EOPNOTSUPP &&
              errno != EINVAL))
        sWhy = std::strerror(errno);
    else if (SharesBlocks(iFile, kDriverIndexBytes))
        sWhy = "its blocks are shared with another file";
    ::close(iFile);
    // The driver opens it by its name: that must still be the file.
    struct stat xNamed = {};
    if (sWhy.empty() &&
        (::lstat(sIndex.c_str(), &xNamed) != 0 || xNamed.st_dev != xStat.st_dev || xNamed.st_ino != xStat.st_ino))
        sWhy = "it was replaced as its room was set aside";
    if (!sWhy.empty())
        return "cannot hold the driver's index (" + sWhy + ")";
    char* szReal = ::realpath(sFolder.c_str(), nullptr);
    s_xSetAside = {true, xStat.st_dev, xStat.st_ino, szReal != nullptr ? szReal : sFolder};
    std::free(szReal);
    return std::string();
}

// Mesa's reading of a boolean variable: unset or other words are false.
bool EnvironmentSaysYes(const char* szName)
{
    const char* sz = std::getenv(szName);
    return sz != nullptr && (std::strcmp(sz, "1") == 0 || ::strcasecmp(sz, "true") == 0 ||
                             ::strcasecmp(sz, "y") == 0 || ::strcasecmp(sz, "yes") == 0);
}

// Mesa's reading of its cache's size limit: a number, then K, M or G (the
// default); its own gigabyte when unset or no number.
uint64_t DriverMaxBytes()
{
    const char* sz = std::getenv("MESA_SHADER_CACHE_MAX_SIZE");
    if (sz == nullptr)
        return kDriverDefaultMaxBytes;
    char* szEnd = nullptr;
    const unsigned long long uNumber = std::strtoull(sz, &szEnd, 10);
    if (szEnd == sz || uNumber == 0)
        return kDriverDefaultMaxBytes;
    const int iShift = *szEnd == 'K' || *szEnd == 'k' ? 10 : *szEnd == 'M' || *szEnd == 'm' ? 20 : 30;
    return uNumber > (~uint64_t(0) >> iShift) ? ~uint64_t(0) : uint64_t(uNumber) << iShift;
}

std::string s_sDriverCacheOff;

// Write's failure, which turns the cache off for the run.
void CannotWrite(const std::string& sPath, const char* szWhy)
{
    Warn("program cache file %s cannot be written (%s): programs are compiled every run", sPath.c_str(), szWhy);
}
} // namespace

const std::string& DriverCacheOff() { return s_sDriverCacheOff; }

bool UseFolder(const std::string& sFolder)
{
    if (sFolder.empty() || !MakeFolders(sFolder))
    {
        Warn("program cache folder %s cannot be made: programs are compiled every run", sFolder.c_str());
        return false;
    }
    // Whoever else may write there could hand the driver a binary of theirs.
    struct stat xStat = {};
    if (::stat(sFolder.c_str(), &xStat) != 0 || !S_ISDIR(xStat.st_mode))
    {
        Warn("program cache folder %s is not a folder: programs are compiled every run", sFolder.c_str());
        return false;
    }
    if (const char* szNot = NotOursAlone(xStat))
    {
        Warn("program cache folder %s %s: programs are compiled every run", sFolder.c_str(), szNot);
        return false;
    }
    uint64_t uFree = 0;
    const std::string sNoRoom = RoomProblem(sFolder, kProgramRoom, "the program cache needs", uFree);
    if (!sNoRoom.empty())
    {
        Warn("program cache folder %s %s: programs are compiled every run", sFolder.c_str(), sNoRoom.c_str());
        return false;
    }
    return true;
}

namespace
{
// $XDG_CACHE_HOME, else $HOME/.cache; empty when neither is a full path (a
// relative or empty value is no cache folder).
std::string CacheHome()
{
    const char* szCache = std::getenv("XDG_CACHE_HOME");
    if (szCache != nullptr && szCache[0] == '/')
        return szCache;
    const char* szHome = std::getenv("HOME");
    if (szHome != nullptr && szHome[0] == '/')
        return std::string(szHome) + "/.cache";
    return std::string();
}
} // namespace

std::string Folder()
{
    const std::string sHome = CacheHome();
    return sHome.empty() ? sHome : sHome + "/dosk";
}

void SteerDriverCache()
{
    s_sDriverCacheOff.clear();
    s_xSetAside = SetAside();
    // Others the program loads may read it: a relative one names no folder.
    const std::string sHome = CacheHome();
    if (!sHome.empty())
        ::setenv("XDG_CACHE_HOME", sHome.c_str(), 1);
    else
        ::unsetenv("XDG_CACHE_HOME");
    // Where the user sends it, else beside our own programs, or nowhere.
    const char* szDriverHome = std::getenv("MESA_SHADER_CACHE_DIR");
    if (szDriverHome == nullptr)
        szDriverHome = std::getenv("MESA_GLSL_CACHE_DIR");
    const std::string sBase = szDriverHome != nullptr ? std::string(szDriverHome) : Folder();
    if (sBase.empty())
    {
        ::setenv("MESA_SHADER_CACHE_DISABLE", "true", 0);
        return;
    }
    if (EnvironmentSaysYes("MESA_SHADER_CACHE_DISABLE") || EnvironmentSaysYes("MESA_GLSL_CACHE_DISABLE"))
        return;
    if (szDriverHome == nullptr)
        ::setenv("MESA_SHADER_CACHE_DIR", sBase.c_str(), 1);
    // The kind whose failed writes cost nothing and that makes no folder as
    // it goes, whatever kind was asked for.
    ::setenv("MESA_DISK_CACHE_DATABASE", "1", 1);
    ::unsetenv("MESA_DISK_CACHE_SINGLE_FILE");
    ::unsetenv("MESA_DISK_CACHE_MULTI_FILE");
    // Read by the other kinds, and pipes like the rest.
    ::unsetenv("MESA_DISK_CACHE_READ_ONLY_FOZ_DBS");
    ::unsetenv("MESA_DISK_CACHE_READ_ONLY_FOZ_DBS_DYNAMIC_LIST");
    const std::string sFolder = sBase + "/" + kDriverFolder;
    uint64_t uFree = 0;
    std::string sOff = OddEntry(sFolder);
    if (sOff.empty())
        sOff = RoomProblem(sFolder, kRoomNeeded, "the shader caches need", uFree);
    if (sOff.empty())
        sOff = SetIndexRoomAside(sFolder);
    if (!sOff.empty())
    {
        ::setenv("MESA_SHADER_CACHE_DISABLE", "true", 1);
        s_sDriverCacheOff = "shader cache folder " + sFolder + " " + sOff;
        return;
    }
    // Its files are held to half of what was free, so that they leave the
    // disc room for others.
    if (DriverMaxBytes() > uFree / 2)
    {
        const std::string sLimit = std::to_string(uFree / 2 >> 10) + "K";
        ::setenv("MESA_SHADER_CACHE_MAX_SIZE", sLimit.c_str(), 1);
    }
}

std::string DriverMapsAnotherFile()
{
    if (!s_xSetAside.bSet)
        return std::string();
    const std::string sPrefix = s_xSetAside.sFolder + "/";
    std::ifstream xMaps("/proc/self/maps");
    std::string sLine;
    while (std::getline(xMaps, sLine))
    {
        // start-end perms offset device inode path: only a page written to
        // the file needs room on its disc.
        char acPerms[5] = {};
        int iPath = 0;
        if (std::sscanf(sLine.c_str(), "%*s %4s %*s %*s %*s %n", acPerms, &iPath) != 1 || iPath <= 0 ||
            size_t(iPath) >= sLine.size() || acPerms[1] != 'w' || acPerms[3] != 's')
            continue;
        const std::string sPath = sLine.substr(size_t(iPath));
        if (sPath.compare(0, sPrefix.size(), sPrefix) != 0)
            continue;
        // Looked at by its name as the index was: the same file, unless
        // it has gone from there since.
        struct stat xStat = {};
        if (sPath.find(" (deleted)") == std::string::npos && ::stat(sPath.c_str(), &xStat) == 0 &&
            xStat.st_dev == s_xSetAside.uDevice && xStat.st_ino == s_xSetAside.uInode)
            continue;
        return "shader cache folder " + s_xSetAside.sFolder + ": the GL driver maps " + sPath +
               ", not the index whose room was set aside";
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
    // Never waits on a pipe or a device put in a file's place, nor follows a
    // link: only a plain file is read.
    const int iFile = ::open(sPath.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (iFile < 0)
    {
        if (errno == ENOENT)
            return false;
        Warn("program cache file %s cannot be opened (%s): compiling the program", sPath.c_str(),
             errno == ELOOP ? "it is a link" : std::strerror(errno));
        return false;
    }
    struct stat xStat = {};
    Header xHeader = {};
    std::vector<uint8_t> xRest;
    const char* szWrong = nullptr;
    if (::fstat(iFile, &xStat) != 0 || !S_ISREG(xStat.st_mode))
    {
        szWrong = "is not a plain file";
    }
    else if (xStat.st_size < off_t(sizeof(Header)) || !ReadAll(iFile, &xHeader, sizeof(Header)))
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
        if (!ReadAll(iFile, xRest.data(), xRest.size()))
        {
            szWrong = "is cut short";
        }
    }
    ::close(iFile);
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
        CannotWrite(sPath, "the program is too large for it");
        return false;
    }
    const size_t uSlash = sPath.rfind('/');
    if (uSlash == std::string::npos || uSlash == 0 || !UseFolder(sPath.substr(0, uSlash)))
    {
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
    // of its own, made afresh (never one found under its name), renamed into
    // place whole.
    Console::OS::TemporaryFile xTemp;
    if (!Console::OS::MakeTemporaryFile(sPath, "", 0600, xTemp))
    {
        CannotWrite(sPath, std::strerror(errno));
        return false;
    }
    const bool bWritten = Console::OS::WriteAll(xTemp.fd, &xHeader, sizeof(xHeader)) &&
                          Console::OS::WriteAll(xTemp.fd, xEntry.sDriver.data(), xEntry.sDriver.size()) &&
                          Console::OS::WriteAll(xTemp.fd, xEntry.sVertex.data(), xEntry.sVertex.size()) &&
                          Console::OS::WriteAll(xTemp.fd, xEntry.sFragment.data(), xEntry.sFragment.size()) &&
                          Console::OS::WriteAll(xTemp.fd, xBinary.data(), xBinary.size());
    if (!bWritten)
        Console::OS::RemoveTemporaryFile(xTemp);
    if (!bWritten || !Console::OS::PutTemporaryFileInPlace(xTemp, sPath))
    {
        CannotWrite(sPath, std::strerror(errno));
        return false;
    }
    return true;
}
} // namespace Console::GX::ProgramCache
