#pragma once
// Loading of asset files chunk by chunk. Only the entry point so far.

class Orvan_ChunkLoading_System
{
public:
    // Loads the named asset file; false when it cannot be opened or read.
    static bool LoadOrvanFile(const char* szName, unsigned char* pucBuffer = nullptr);
};
