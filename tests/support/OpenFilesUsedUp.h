#pragma once
// While one lives, the process can open no more files: its soft limit on
// open files is lowered and the descriptors left under it are taken, so the
// next open fails with "too many open files" (as under `prlimit --nofile`).
// The limit and the descriptors are given back when it goes.
#include <sys/resource.h>
#include <vector>

class OpenFilesUsedUp
{
public:
    OpenFilesUsedUp();
    ~OpenFilesUsedUp();
    OpenFilesUsedUp(const OpenFilesUsedUp&) = delete;
    OpenFilesUsedUp& operator=(const OpenFilesUsedUp&) = delete;

    // False when the limit could not be lowered.
    bool Holds() const { return m_bHolds; }

private:
    struct rlimit m_xBefore = {};
    std::vector<int> m_aiTaken;
    bool m_bHolds = false;
};
