#pragma once
// Listing a folder of the disc: the entries of the host directory that
// stands for it, in byte order of their names. Only files and folders are
// listed; links are not followed, so a listing never leaves the disc.
#include <cstddef>
#include <string>
#include <vector>

namespace Console::DVD
{
struct DirEntry
{
    std::string name;
    bool isDir = false;
};

struct DirInfo
{
    std::vector<DirEntry> entries;
    size_t next = 0;
    bool open = false;
};

// False (nothing opened) for a name that is no folder of the disc.
bool OpenDir(const char* name, DirInfo* dir);
// The next entry; false once there are no more.
bool ReadDir(DirInfo* dir, DirEntry* entry);
bool CloseDir(DirInfo* dir);
} // namespace Console::DVD
