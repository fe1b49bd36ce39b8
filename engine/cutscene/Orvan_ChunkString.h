#pragma once
// A string of an entity record in the chunk form: its characters and
// terminator, zero-filled to whole 4-byte words, or the single word
// 00 FF FF 00 for a missing string. Reading keeps the first 511 characters
// of a longer one and always ends at its terminator.
#include "engine/core/Orvan_Types.h"

#include <functional>

class Orvan_Chunk_Stream;
class Orvan_RecordCodec;
class Orvan_String;

void Orvan_DescribeChunkString(Orvan_RecordCodec& rxRecord, Orvan_String& rxText);

// The flat writers of the cutscene records: the bytes a record's chunk-stream
// writer produces (strings in the form above, every other field one
// big-endian word), counted, or laid at a moving buffer pointer that the
// caller sized with the count.
u32 Orvan_FlatRecordSize(const std::function<void(Orvan_Chunk_Stream&)>& fnWrite);
void Orvan_SaveFlatRecord(const std::function<void(Orvan_Chunk_Stream&)>& fnWrite, char*& rpcBuffer);
