#pragma once
// The players' upgrades. Only their start-up so far.
#include "engine/core/Orvan_Types.h"

class Dosk_PlayerUpgrades
{
public:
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

public:
    static void Initialise();
};

class Orvan_Chunk_Stream;

// The save chunk of the player upgrades. Its reader and writer are not built
// yet: the reader refuses (the chunk is skipped) and the writer writes nothing.
class Dosk_Chunk_PlayerUpgrades
{
public:
    void WriteToChunkStream(Orvan_Chunk_Stream&) {}
    bool ReadFromChunkStream(Orvan_Chunk_Stream&) const { return false; }
};
