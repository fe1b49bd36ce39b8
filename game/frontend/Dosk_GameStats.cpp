/*
 * Saves and restores the level timer, the death count and the HUD counter's trigger as one
 * versioned chunk. Both directions pass through a plain Stats record and the one field list in
 * DescribeStats, so what is written and what is read stay in step. The reader fills the record
 * completely before it hands any value to the game, which is why a failed read changes nothing.
 */
#include "game/frontend/Dosk_GameStats.h"

#include "engine/core/Orvan_MemoryManagement_System.h"
#include "game/core/Dosk_Game_Core.h"
#include "game/frontend/Dosk_LoadAndSave.h"
#include "game/frontend/Dosk_Player_HUD.h"
#include "game/frontend/Dosk_SaveChunk.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

namespace
{
struct Stats
{
    f32 fTimer;
    u32 uDeaths;
    u32 uTriggerGUID;
    i32 iCounterType;
};

void DescribeStats(Orvan_RecordCodec& c, u32 uVersion, Stats& s)
{
    Dosk_SaveChunk::FiniteF32(c, s.fTimer, 0.0f);
    c.U32(s.uDeaths);
    // Version 1 bodies end after the deaths, so a later field needs its own version test behind
    // these.
    if (uVersion >= 2)
        c.U32(s.uTriggerGUID).I32(s.iCounterType);
}
} // namespace

bool Dosk_Chunk_GameStats::WriteToChunkStream(Orvan_Chunk_Stream& rxStream)
{
    Stats s = {Dosk_Game_Core::s_fLevelTimer, Dosk_Game_Core::s_uNumDeaths, Dosk_Player_HUD::s_uTriggerGUID,
               Dosk_Player_HUD::s_eCounterType};
    return Dosk_SaveChunk::Write(rxStream, ID, LAST_VERSION, [&](Orvan_RecordCodec& c) { DescribeStats(c, LAST_VERSION, s); });
}

bool Dosk_Chunk_GameStats::ReadFromChunkStream(Orvan_Chunk_Stream& rxStream) const
{
    if (m_uVersion < 1 || m_uVersion > LAST_VERSION)
        return Dosk_SaveChunk::Refuse(ID, "has a version that is not read");
    Stats s = {0.0f, 0, 0, 0};
    const u32 uVersion = m_uVersion;
    if (!Dosk_SaveChunk::Read(*this, rxStream, [&](Orvan_RecordCodec& c) { DescribeStats(c, uVersion, s); }))
        return false;
    // A reload after a death keeps the running timer and deaths.
    if (Dosk_LoadAndSave::s_bIsLoadingSavedCheckpoint)
    {
        Dosk_Game_Core::s_fLevelTimer = s.fTimer;
        Dosk_Game_Core::s_uNumDeaths = s.uDeaths;
    }
    if (uVersion >= 2 && s.uTriggerGUID != 0 && s.uTriggerGUID != 999)
    {
        // Types 0 to 4 pass; another costs only the trigger, and the chunk still counts as read.
        if (s.iCounterType >= 0 && s.iCounterType < COUNTER_TYPES)
            Dosk_Player_HUD::SetupHUDTrigger(s.uTriggerGUID, s.iCounterType);
        else
            Dosk_SaveChunk::Refuse(ID, "names a counter type the HUD does not have; its trigger");
    }
    return true;
}
