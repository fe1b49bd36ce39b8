#pragma once
// Readers of the level files' own chunks: file information, embedded
// resources, resource lists and start positions. Each returns 1
// when it took its chunk and 0 when it refused it; the loader skips what is
// left of the chunk either way. Counts and sizes are checked against the
// chunk's body before anything is allocated or read.
#include "engine/files/Orvan_Chunk_Header.h"

class Orvan_Chunk_Stream;

// Chunk "RSCF": a resource embedded in the file, handed to the system of its type.
class Orvan_Chunk_ResourceFile : public Orvan_Chunk_Header
{
public:
    static constexpr u32 HEADER_LENGTH = 28;
    enum
    {
        TYPE_PLATFORM = 0,
        TYPE_TEXTURE = 2,
        TYPE_SOUND = 3,
        TYPE_SOUND_PROPERTIES = 4,
        TYPE_SOUND_ID_MAPPING = 5,
        TYPE_CHUNK_FILE = 6,
    };
    enum
    {
        PLATFORM_WORLD_GEOMETRY = 0,
        PLATFORM_NONE = 1,
        PLATFORM_HIERARCHY = 2,
        PLATFORM_SMOOTH_SKIN = 3,
        PLATFORM_ALPHA_MAPPING = 4,
        PLATFORM_STREAMED_SOUNDS = 5,
    };

    u32 GetResourceType() const { return m_auExtra[0]; }
    u32 GetParameter() const { return m_auExtra[1]; }
    u32 GetDataSize() const { return m_auExtra[2]; }

    int Process(int iFile);
    // The console half, for resource type 0.
    int Platform_Process(int iFile, const char* pszName);
    int LoadSoundPropertiesFromResource(int iFile);
};

// Chunk "RSFL": a list of resource files, skipped whole.
class Orvan_Chunk_ResourceFileList : public Orvan_Chunk_Header
{
public:
    static constexpr u32 HEADER_LENGTH = 20;
    int Process(int iFile) const;
};

// Chunk "FNFO": the companion language file and the file size for the loading bar.
class Orvan_Chunk_FileInfo : public Orvan_Chunk_Header
{
public:
    static constexpr u32 HEADER_LENGTH = 16;
    static constexpr u32 FLAG_HAS_LANGUAGE_FILE = 1;
    int Process(int iFile) const;
};

// Chunk "STPS": a start position of the current environment.
class Orvan_Chunk_StartPosition : public Orvan_Chunk_Header
{
public:
    static constexpr u32 HEADER_LENGTH = 64;
    // Start positions a level may name; a higher index is refused.
    static constexpr u32 MAX_START_POSITIONS = 256;
    int Process(int iFile) const;
};
