#pragma once
// What every GUI record reader shares. GUI records carry no lengths, so a
// record the reader cannot take (an unknown type, a version too new, a count
// the chunk cannot hold, a tree too deep) would leave it reading the rest of
// the chunk from the wrong place: instead the reader marks the read failed,
// reads on harmlessly, and the chunk's page is thrown away whole. The chunk's
// reader names the refusal once the read is over
// (Orvan_ChunkLoading_System::Refuse).
#include "engine/core/Orvan_String.h"
#include "engine/core/Orvan_Types.h"

class Orvan_Chunk_Stream;

class Orvan_GUIMenu_Reader
{
public:
    // Caps on what one record may ask for.
    static constexpr u32 MAX_CHILDREN = 1024;
    static constexpr u32 MAX_DEPTH = 32;
    static constexpr u32 MAX_KEYS = 4096;
    static constexpr u32 MAX_ENTRIES = 256;

    // Starts a chunk's read (clears the failure).
    static void Begin();
    // While one lives, the records read come from the open disc file iFile
    // (from memory when iFile is no handle): what they keep of their file
    // (a page command's, to name it by) is GetFileName, empty for memory.
    class FromFile
    {
    public:
        explicit FromFile(int iFile);
        ~FromFile();
        FromFile(const FromFile&) = delete;
        FromFile& operator=(const FromFile&) = delete;
    };
    static const char* GetFileName() { return s_acFile; }
    // Marks the read failed; the first failure of a read is its cause.
    static void Fail(const char* pszWhat, u32 uValue);
    static bool HasFailed() { return s_bFailed; }
    // "WHAT (VALUE)" of the first failure; empty when none.
    static const char* GetProblem() { return s_acProblem; }

    // True when uCount records of at least uMinBytes each fit in what the
    // stream has left and uCount is at most uCap; otherwise the read fails.
    static bool CountFits(Orvan_Chunk_Stream& rxStream, u32 uCount, u32 uMinBytes, u32 uCap, const char* pszWhat);

    // A string of at most uMaxBytes with its terminator (longer ones are cut,
    // the rest read past); 00 FF FF 00 gives no text.
    static void ReadString(Orvan_Chunk_Stream& rxStream, Orvan_String& rxOut, u32 uMaxBytes);

    static u32 s_uDepth;

private:
    static bool s_bFailed;
    static char s_acProblem[128];
    static char s_acFile[256];
};
