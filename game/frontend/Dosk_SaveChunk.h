#pragma once
// The form shared by the game's save chunks: a 16-byte header (id, size of
// the whole chunk, version, flags 0) and a body described once on a record
// codec, read from a bounded copy of the body so that a short or corrupted
// chunk is refused before anything is applied.
#include "engine/core/Orvan_Types.h"
#include "engine/files/Orvan_RecordCodec.h"

#include <functional>
#include <vector>

class Orvan_Chunk_Header;
class Orvan_Chunk_Stream;

namespace Dosk_SaveChunk
{
// No chunk of the game's comes near this; a larger body is refused unread.
constexpr u32 MAX_BODY = 4096;

using Describe = std::function<void(Orvan_RecordCodec&)>;

// Writes the whole chunk; false when the stream did not take all of it.
bool Write(Orvan_Chunk_Stream& rxStream, u32 uID, u32 uVersion, const Describe& fnBody);
// Runs the body behind the header (already read) in read mode over a copy
// of it. False, with a console line naming the chunk, when the body is too
// large, the stream ends first or the description does not fit the body.
bool Read(const Orvan_Chunk_Header& rxHeader, Orvan_Chunk_Stream& rxStream, const Describe& fnBody);
// A console line about the chunk; false.
bool Refuse(u32 uID, const char* pszWhy);

// Wide characters one by one up to and including the terminator, at most
// uMax; a read that fills uMax characters is terminated in the last one.
void WideString(Orvan_RecordCodec& c, Orvan_WChar* pwszText, u32 uMax);
void String(Orvan_RecordCodec& c, char* pszText, u32 uMax);
// A one-byte bool.
void Bool8(Orvan_RecordCodec& c, bool& rb);
// Floats read as NaN or infinite take the fallback.
void FiniteF32(Orvan_RecordCodec& c, f32& rf, f32 fFallback);
} // namespace Dosk_SaveChunk
