#pragma once
// Loads an asset file chunk by chunk: each chunk goes to the reader its id
// names, ids the engine does not know to the game's parser. A chunk neither
// takes is skipped; in a menu page file (".guiBE"), which holds only chunks
// that a reader takes, it is damage, named in the file's one line.
#include "engine/core/Orvan_Types.h"
#include "engine/files/Orvan_Chunk_File_Stream.h"

#include <atomic>

typedef bool (*Orvan_ProjectChunkParser)(Orvan_Chunk_Header*, Orvan_Chunk_File_Stream&);

class Orvan_ChunkLoading_System
{
public:
    // One row of the id table. A reader gets the chunk's header and the open
    // file positioned after it; what it returns is not used. A row without a
    // reader only frames its chunk, which is skipped.
    struct ChunkReader
    {
        u32 uID;
        u32 uHeaderLength;
        int (*pfnReader)(const Orvan_Chunk_Header& xHeader, int iFile);
    };

    static i32 s_iRecursionLevel;
    static u32 s_eCurrentChunkID;
    static f32 s_fUncompressedFileSize;

    // False when the file cannot be opened, its header is not an engine
    // header, or its chunks break off (what loaded before stays loaded).
    static bool LoadOrvanFile(const char* pszName, unsigned char* pucUnused = nullptr);
    // The same for a file of the game that a disc may lack (the demo disc
    // has none of these): its absence is not named, anything else in its
    // place is.
    static bool LoadOrvanFileIfPresent(const char* pszName);
    // Asked before each chunk is read, when set: true gives the file up
    // there, quietly, what loaded before staying loaded (a level load set
    // it to answer a stop between its reads). The file then counts as read.
    static std::atomic<bool (*)()> s_pfnGiveUp;
    static bool LoadOrvanFileMain(int iFile);
    // False when there is no further chunk.
    static bool ProcessChunk(Orvan_Chunk_File_Stream& xStream);

    static void SetFileSize(unsigned int uSize);
    static void YieldBackgroundProcessing() {}
    static char* Platform_GetTempChunkMemory(unsigned int uSize);
    static void Platform_ReturnTempChunkMemory(char* pMemory);
    // Reads the uSize bytes of a chunk's body into temporary memory (give it
    // back with Platform_ReturnTempChunkMemory); null when the file cannot
    // deliver them. The memory grows with what is actually read, so a size
    // no file backs costs no more than the file holds.
    static char* ReadChunkBody(int iFile, u32 uSize);

    // The engine's id table, in ascending id order.
    static const ChunkReader* GetReaderTable(u32& uCount);
    // The engine's row for the id, else a registered one; null for neither.
    static const ChunkReader* FindReader(u32 uID);
    // Rows of the libraries above the engine (the AI library's readers),
    // registered at start-up and asked after the engine's table. A row
    // replaces an earlier one of its id; the rows must outlive their use.
    static void RegisterReaders(const ChunkReader* pxRows, u32 uCount);
    static void UnregisterReaders(const ChunkReader* pxRows, u32 uCount);

    // Where every refusal of a chunk goes: for a chunk of the open disc file
    // iFile, the file's one line of the run ("File NAME: ..."); for one read
    // from memory (iFile no handle), "TAG: ..." each time.
    static void Refuse(int iFile, const char* pszTag, const char* pszFormat, ...)
        __attribute__((format(printf, 3, 4)));
    // A reader refusing its chunk's version, through Refuse.
    static void RefuseVersion(int iFile, const Orvan_Chunk_Header& xHeader);
    // While a reader reads a chunk of a disc file, what it prints on its
    // thread is said of that file, in the file's one line of the run (once
    // that line is out, with --verbose alone); this is the file's name
    // meanwhile, null outside a reader.
    static const char* FileBeingRead();

    // Wraps a header class's Process(int) as a table reader.
    template <class T>
    static int CallReader(const Orvan_Chunk_Header& xHeader, int iFile)
    {
        T xChunk;
        static_cast<Orvan_Chunk_Header&>(xChunk) = xHeader;
        return xChunk.Process(iFile);
    }
};

bool LoadOrvanFile(const char* pszName);
void SetProjectSpecificChunkParser(Orvan_ProjectChunkParser pfnParser);
