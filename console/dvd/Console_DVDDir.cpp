/*
 * Takes a sorted snapshot of a host directory and hands it out entry by entry. OpenDir reads the
 * whole folder into the caller's DirInfo and closes the host handle before it returns, so ReadDir
 * merely moves an index. Reading needs a successful open first, and closing puts the DirInfo back
 * to its empty state.
 */
#include "console/dvd/Console_DVDDir.h"

#include "console/dvd/Console_DVD.h"

#include <algorithm>
#include <dirent.h>
#include <sys/stat.h>

namespace Console::DVD
{
bool OpenDir(const char* name, DirInfo* dir)
{
    if (!dir || !name)
    {
        return false;
    }
    *dir = DirInfo();
    std::string hostPath;
    if (!ResolvePath(name, &hostPath))
    {
        return false;
    }
    DIR* host = opendir(hostPath.c_str());
    if (!host)
    {
        return false;
    }
    while (const dirent* entry = readdir(host))
    {
        const std::string entryName = entry->d_name;
        if (entryName == "." || entryName == "..")
        {
            continue;
        }
        struct stat st;
        // lstat describes a link itself, so a link fails both type tests below and drops out.
        if (lstat((hostPath + "/" + entryName).c_str(), &st) != 0)
        {
            continue;
        }
        if (S_ISDIR(st.st_mode) || S_ISREG(st.st_mode))
        {
            dir->entries.push_back({entryName, S_ISDIR(st.st_mode)});
        }
    }
    closedir(host);
    std::sort(dir->entries.begin(), dir->entries.end(),
              [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
    dir->open = true;
    return true;
}

bool ReadDir(DirInfo* dir, DirEntry* entry)
{
    if (!dir || !entry || !dir->open || dir->next >= dir->entries.size())
    {
        return false;
    }
    *entry = dir->entries[dir->next++];
    return true;
}

bool CloseDir(DirInfo* dir)
{
    if (!dir || !dir->open)
    {
        return false;
    }
    *dir = DirInfo();
    return true;
}
} // namespace Console::DVD
