/*
 * Loads and saves the movie's name and flag word behind the base trigger's record and, on firing,
 * passes the name to an installed callback.
 */
#include "engine/cutscene/Orvan_ServerEntity_FMVTrigger.h"

#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/cutscene/Orvan_ChunkString.h"
#include "engine/files/Orvan_RecordCodec.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

void (*Orvan_ServerEntity_FMVTrigger::Project_PlayFMV)(const char*, const char*, bool, bool) = nullptr;

Orvan_ServerEntity_FMVTrigger::Orvan_ServerEntity_FMVTrigger(unsigned int uGUID) : Orvan_ServerEntity_Trigger(uGUID)
{
    SetClassification(CLASS_ID);
}

void Orvan_ServerEntity_FMVTrigger::DescribeRecord(Orvan_RecordCodec& c)
{
    Orvan_ServerEntity_Trigger::DescribeRecord(c);
    u32 uSkipped = 0;
    c.U32(uSkipped).U32(m_uFlags);
    if (!c.IsReading() && !m_xMovieName.GetText())
        m_xMovieName.Set("");
    Orvan_DescribeChunkString(c, m_xMovieName);
}

void Orvan_ServerEntity_FMVTrigger::OnTrigger()
{
    // The flag and the callback are both needed; a null name is passed as "" so the callback gets
    // a valid string.
    if ((m_uFlags & FLAG_PLAY) && Project_PlayFMV)
        Project_PlayFMV(m_xMovieName.GetText() ? m_xMovieName.GetText() : "", nullptr, true, true);
    // The base trigger's own firing follows whether or not a movie was started.
    Orvan_ServerEntity_Trigger::OnTrigger();
}
