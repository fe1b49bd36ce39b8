#include "game/frontend/Dosk_LoadAndSave.h"

#include "engine/core/Orvan_MemoryManagement_System.h"
#include "game/core/Dosk_Settings.h"
#include "game/frontend/Dosk_SaveChunk.h"

#include <cstring>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

bool Dosk_LoadAndSave::s_bIsLoadingSavedCheckpoint = false;
bool Dosk_LoadAndSave::s_bIsGameLoadedCallback = false;
bool Dosk_LoadAndSave::s_bSaveReturnsToCheckpoint = false;
char Dosk_LoadAndSave::s_szLevelFileName[LEVEL_FILE_NAME_SIZE] = "";

void Dosk_LoadAndSave::Initialise() {}

void Dosk_LoadAndSave::Shutdown() {}

bool Dosk_LoadAndSave::IsBusy() { return false; }

bool Dosk_LoadAndSave::SetLevelFileName(const char* pszName)
{
    const size_t uLength = pszName ? std::strlen(pszName) : 0;
    if (uLength >= LEVEL_FILE_NAME_SIZE)
        return false;
    std::memcpy(s_szLevelFileName, pszName ? pszName : "", uLength + 1);
    return true;
}

namespace
{
struct Header
{
    Orvan_Time xTime;
    Orvan_WChar awcName[Dosk_Chunk_LoadSave_Header::NAME_LENGTH];
    f32 fPercentage;
    char acLevel[Dosk_Chunk_LoadSave_Header::LEVEL_NAME_LENGTH];
    bool bReturnsToCheckpoint;
};

void DescribeHeader(Orvan_RecordCodec& c, Header& h)
{
    using namespace Dosk_SaveChunk;
    c.U16(h.xTime.uYear).U8(h.xTime.uMonth).U8(h.xTime.uDay).U8(h.xTime.uDayOfWeek);
    c.U8(h.xTime.uHour).U8(h.xTime.uMinute).U8(h.xTime.uSecond);
    WideString(c, h.awcName, Dosk_Chunk_LoadSave_Header::NAME_LENGTH);
    FiniteF32(c, h.fPercentage, 0.0f);
    String(c, h.acLevel, Dosk_Chunk_LoadSave_Header::LEVEL_NAME_LENGTH);
    Bool8(c, h.bReturnsToCheckpoint);
    c.PadToAlignment(4);
}

// A level file's name: a relative disc path that fits the store.
bool IsLevelFileName(const char* pszName)
{
    const size_t uLength = std::strlen(pszName);
    if (uLength >= Dosk_LoadAndSave::LEVEL_FILE_NAME_SIZE || std::strstr(pszName, ".."))
        return false;
    if (pszName[0] == '\\' || pszName[0] == '/' || (uLength >= 2 && pszName[1] == ':'))
        return false;
    return true;
}
} // namespace

bool Dosk_Chunk_LoadSave_Header::WriteToChunkStream(Orvan_Chunk_Stream& rxStream)
{
    Header h = {};
    h.xTime = *Orvan_Time_System::GetCurrentDateAndTime();
    if (h.xTime.uHour > 23)
        h.xTime.uHour = 23;
    if (h.xTime.uMinute > 59)
        h.xTime.uMinute = 59;
    const Dosk_PlayerProfile* pxProfile = Dosk_Settings::GetPlayerProfile(0);
    const Orvan_WChar* pwszName = pxProfile->GetProfileName();
    for (u32 i = 0; i < NAME_LENGTH && pwszName[i]; ++i)
        h.awcName[i] = pwszName[i];
    h.fPercentage = pxProfile->GetPercentageComplete();
    std::strncpy(h.acLevel, Dosk_LoadAndSave::s_szLevelFileName, Dosk_LoadAndSave::LEVEL_FILE_NAME_SIZE - 1);
    h.bReturnsToCheckpoint = Dosk_LoadAndSave::s_bSaveReturnsToCheckpoint;
    return Dosk_SaveChunk::Write(rxStream, ID, LAST_VERSION, [&](Orvan_RecordCodec& c) { DescribeHeader(c, h); });
}

bool Dosk_Chunk_LoadSave_Header::ReadFromChunkStream(Orvan_Chunk_Stream& rxStream) const
{
    if (m_uVersion != LAST_VERSION)
        return Dosk_SaveChunk::Refuse(ID, "has a version that is not read");
    Header h = {};
    if (!Dosk_SaveChunk::Read(*this, rxStream, [&](Orvan_RecordCodec& c) { DescribeHeader(c, h); }))
        return false;
    if (!IsLevelFileName(h.acLevel))
        return Dosk_SaveChunk::Refuse(ID, "names a level that is no level file");
    Dosk_LoadAndSave::SetLevelFileName(h.acLevel);
    Dosk_LoadAndSave::s_bSaveReturnsToCheckpoint = h.bReturnsToCheckpoint;
    if (!Dosk_Settings::IsWiiMoment())
    {
        Dosk_LoadAndSave::SetProfileName(0, h.awcName);
        Dosk_LoadAndSave::SetProfileDateTime(0, h.xTime);
    }
    return true;
}
