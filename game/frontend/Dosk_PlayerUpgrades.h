#pragma once
// The characters' ability upgrades: a flag word and four upgrade levels, set
// by the game server's upgrade message and saved in every checkpoint.
#include "engine/core/Orvan_Types.h"
#include "engine/files/Orvan_Chunk_Header.h"

class Orvan_Chunk_Stream;

class Dosk_PlayerUpgrades
{
public:
    static constexpr u32 DEFAULT_FLAGS = 0x9D800000u;
    // Bit 31: the ball is permitted.
    static constexpr u32 FLAG_DORBBALL_PERMITTED = 0x80000000u;
    static void SetAllFlags(u32 uFlags) { s_uFlags = uFlags; }
    static u32 GetAllFlags() { return s_uFlags; }
    static bool IsDorbballPermitted() { return (s_uFlags & FLAG_DORBBALL_PERMITTED) != 0; }
    // Each keeps only the levels 1 and 2; any other value leaves the level.
    static void SetTruneMobLevel(u32 uLevel) { SetLevel(s_uTruneMobLevel, uLevel); }
    static void SetPimmSlingshotLevel(u32 uLevel) { SetLevel(s_uPimmSlingshotLevel, uLevel); }
    static void SetPimmGlideLevel(u32 uLevel) { SetLevel(s_uPimmGlideLevel, uLevel); }
    static void SetYelaSaxaphoneStunLevel(u32 uLevel) { SetLevel(s_uYelaSaxaphoneStunLevel, uLevel); }
    static u32 GetTruneMobLevel() { return s_uTruneMobLevel; }
    static u32 GetPimmSlingshotLevel() { return s_uPimmSlingshotLevel; }
    static u32 GetPimmGlideLevel() { return s_uPimmGlideLevel; }
    static u32 GetYelaSaxaphoneStunLevel() { return s_uYelaSaxaphoneStunLevel; }

    // The defaults: flags 0x9D800000, every level 1.
    static void Initialise();

    static u32 s_uFlags;
    static u32 s_uTruneMobLevel;
    static u32 s_uPimmSlingshotLevel;
    static u32 s_uPimmGlideLevel;
    static u32 s_uYelaSaxaphoneStunLevel;

private:
    static void SetLevel(u32& ruLevel, u32 uValue)
    {
        if (uValue == 1 || uValue == 2)
            ruLevel = uValue;
    }
};

// Save chunk "gulp": the upgrades in a checkpoint, version 1 only. The
// reader stores the levels as saved, without the setters' test. The object
// is the chunk's header as found.
class Dosk_Chunk_PlayerUpgrades : public Orvan_Chunk_Header
{
public:
    static constexpr u32 ID = 0x67756C70;
    static constexpr u32 LAST_VERSION = 1;

    Dosk_Chunk_PlayerUpgrades() = default;
    explicit Dosk_Chunk_PlayerUpgrades(const Orvan_Chunk_Header& rxHeader) : Orvan_Chunk_Header(rxHeader) {}

    // False when the stream did not take the whole chunk.
    static bool WriteToChunkStream(Orvan_Chunk_Stream& rxStream);
    // False, nothing applied, for another version or a short body.
    bool ReadFromChunkStream(Orvan_Chunk_Stream& rxStream) const;
};
