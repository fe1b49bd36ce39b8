#pragma once
// A string of an entity record in the chunk form: its characters and
// terminator, zero-filled to whole 4-byte words, or the single word
// 00 FF FF 00 for a missing string. Reading keeps the first 511 characters
// of a longer one and always ends at its terminator.
class Orvan_RecordCodec;
class Orvan_String;

void Orvan_DescribeChunkString(Orvan_RecordCodec& rxRecord, Orvan_String& rxText);
