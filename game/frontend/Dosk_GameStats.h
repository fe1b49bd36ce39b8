#pragma once
// The game statistics a checkpoint keeps: the level timer, the deaths and
// the entity that drives the player HUD's counter.
#include "engine/core/Orvan_Types.h"
#include "engine/files/Orvan_Chunk_Header.h"

class Orvan_Chunk_Stream;

// Save chunk "tats", versions 1 (timer and deaths) and 2 (also the HUD's
// counter trigger and type). Timer and deaths are applied only while a
// saved checkpoint is being continued. The object is the chunk's header as
// found.
class Dosk_Chunk_GameStats : public Orvan_Chunk_Header
{
public:
    static constexpr u32 ID = 0x74617473;
    static constexpr u32 LAST_VERSION = 2;
    // The HUD's counter types.
    static constexpr i32 COUNTER_TYPES = 5;

    Dosk_Chunk_GameStats() = default;
    explicit Dosk_Chunk_GameStats(const Orvan_Chunk_Header& rxHeader) : Orvan_Chunk_Header(rxHeader) {}

    // False when the stream did not take the whole chunk.
    static bool WriteToChunkStream(Orvan_Chunk_Stream& rxStream);
    // False, nothing applied, for another version or a short body.
    bool ReadFromChunkStream(Orvan_Chunk_Stream& rxStream) const;
};
