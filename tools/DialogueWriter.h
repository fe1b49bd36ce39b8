#pragma once
// Writers of the dialogue chunks: "DLLT" line templates, "DLLN" lines and
// "DLEV" events, field by field for the version given, and of the checkpoint
// chunk "DLIG".
#include "engine/core/Orvan_Types.h"
#include "tools/ChunkFileWriter.h"
#include "tools/EntityChunkWriter.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace DialogueWriter
{
struct Template
{
    u32 uVersion = 2;
    std::string xName;
    std::string xChannel;
    f32 fVolume = 1.0f, fInner = 5.0f, fOuter = 30.0f;
    bool b2D = false, bNoSubtitle = false;
};

struct Line
{
    u32 uVersion = 2;
    std::string xName;
    u32 uCharacter = 0;
    u32 uTemplateHash = 0;
    u32 uSoundHash = 0;
    u32 uAnimation = 0;
    f32 fDuration = 0.0f;
    // Units as stored, terminator included when wanted.
    std::u16string xSubtitle;
    std::optional<i32> iUnits;
};

struct Entry
{
    std::string xTarget;
    bool bEvent = false;
    f32 fDelay = 0.0f;
    u8 ucWeight = 1;
    u32 uStart = 0, uEnd = 0;
};

struct Event
{
    u32 uVersion = 4;
    std::string xName;
    i32 iMode = 0;
    u8 ucChance = 100;
    i8 cPriority = 100;
    // Message blocks by id.
    std::vector<std::pair<u32, EntityChunkWriter::Block>> xBlocks;
    u32 uStart = 0, uEnd = 0;
    std::vector<Entry> xEntries;
    std::optional<u32> uBlockCount;
    std::optional<u32> uEntryCount;
};

void AddTemplate(ChunkFileWriter& rxWriter, const Template& rxTemplate);
void AddLine(ChunkFileWriter& rxWriter, const Line& rxLine);
void AddEvent(ChunkFileWriter& rxWriter, const Event& rxEvent);
// A static-message block as a dialogue event holds it.
void PutBlock(Orvan_Chunk_Stream& rxStream, const EntityChunkWriter::Block& xBlock);
// A dialogue trigger's level record (class 62): active, its end (event 12)
// sending uEndBlock when one is given, then the event, the cast (pairs of
// character id and the GUID that speaks its lines) and no block of its own.
std::vector<u8> TriggerBuffer(u32 uEventHash, const std::vector<std::pair<u32, u32>>& xCast,
                              std::optional<u16> uEndBlock = {});
// The body of a "DLIG" chunk (after its 16-byte header).
std::vector<u8> InGameBody(const std::vector<std::pair<u32, i32>>& xPairs, std::optional<u32> uCount = {});
} // namespace DialogueWriter
