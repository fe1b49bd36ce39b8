/*
 * Holds the upgrade flags and levels and moves them to and from their save chunk as five 32-bit
 * words. Writer and reader share DescribeUpgrades, so both go through the words in one order. The
 * reader fills a local array and copies it to the statics only after the whole body was read, so a
 * refused chunk leaves the current upgrades alone.
 */
#include "game/frontend/Dosk_PlayerUpgrades.h"

#include "engine/core/Orvan_MemoryManagement_System.h"
#include "game/frontend/Dosk_SaveChunk.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

u32 Dosk_PlayerUpgrades::s_uFlags = 0;
u32 Dosk_PlayerUpgrades::s_uTruneMobLevel = 1;
u32 Dosk_PlayerUpgrades::s_uPimmSlingshotLevel = 1;
u32 Dosk_PlayerUpgrades::s_uPimmGlideLevel = 1;
u32 Dosk_PlayerUpgrades::s_uYelaSaxaphoneStunLevel = 1;

void Dosk_PlayerUpgrades::Initialise()
{
    s_uFlags = DEFAULT_FLAGS;
    s_uTruneMobLevel = 1;
    s_uPimmSlingshotLevel = 1;
    s_uPimmGlideLevel = 1;
    s_uYelaSaxaphoneStunLevel = 1;
}

namespace
{
// The reference to an array of exactly five makes a call with another count fail to compile. The
// loop order is the order in the save.
void DescribeUpgrades(Orvan_RecordCodec& c, u32 (&auWords)[5])
{
    for (u32& u : auWords)
        c.U32(u);
}
} // namespace

bool Dosk_Chunk_PlayerUpgrades::WriteToChunkStream(Orvan_Chunk_Stream& rxStream)
{
    // The order is part of the save format: the flags are word 0 and the levels words 1 to 4, and
    // the reader assigns by the same indexes.
    u32 auWords[5] = {Dosk_PlayerUpgrades::s_uFlags, Dosk_PlayerUpgrades::s_uTruneMobLevel,
                      Dosk_PlayerUpgrades::s_uPimmSlingshotLevel, Dosk_PlayerUpgrades::s_uPimmGlideLevel,
                      Dosk_PlayerUpgrades::s_uYelaSaxaphoneStunLevel};
    return Dosk_SaveChunk::Write(rxStream, ID, LAST_VERSION, [&](Orvan_RecordCodec& c) { DescribeUpgrades(c, auWords); });
}

bool Dosk_Chunk_PlayerUpgrades::ReadFromChunkStream(Orvan_Chunk_Stream& rxStream) const
{
    // Tested before the body is touched, since the five-word layout is known for this version
    // alone.
    if (m_uVersion != LAST_VERSION)
        return Dosk_SaveChunk::Refuse(ID, "has a version that is not read");
    u32 auWords[5] = {};
    if (!Dosk_SaveChunk::Read(*this, rxStream, [&](Orvan_RecordCodec& c) { DescribeUpgrades(c, auWords); }))
        return false;
    Dosk_PlayerUpgrades::s_uFlags = auWords[0];
    Dosk_PlayerUpgrades::s_uTruneMobLevel = auWords[1];
    Dosk_PlayerUpgrades::s_uPimmSlingshotLevel = auWords[2];
    Dosk_PlayerUpgrades::s_uPimmGlideLevel = auWords[3];
    Dosk_PlayerUpgrades::s_uYelaSaxaphoneStunLevel = auWords[4];
    return true;
}
