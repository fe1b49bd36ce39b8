#pragma once
// Readers of the level files' own chunks: file information, embedded
// resources, resource lists, start positions and navigation.
#include "engine/files/Orvan_Chunk_Header.h"

// Chunk "NAV1": the AI navigation graph. Until its reader is built the chunk is skipped.
class Orvan_Chunk_Navigation : public Orvan_Chunk_Header
{
public:
    int Process(int iFile) const;
};

// Chunk "RSCF": an embedded resource. Until its reader is built the chunk is skipped.
class Orvan_Chunk_ResourceFile : public Orvan_Chunk_Header
{
public:
    int Process(int iFile);
};

// Chunk "RSFL": a resource file list. Until its reader is built the chunk is skipped.
class Orvan_Chunk_ResourceFileList : public Orvan_Chunk_Header
{
public:
    int Process(int iFile) const;
};

// Chunk "FNFO": file information. Until its reader is built the chunk is skipped.
class Orvan_Chunk_FileInfo : public Orvan_Chunk_Header
{
public:
    int Process(int iFile) const;
};

// Chunk "STPS": a start position. Until its reader is built the chunk is skipped.
class Orvan_Chunk_StartPosition : public Orvan_Chunk_Header
{
public:
    int Process(int iFile) const;
};
