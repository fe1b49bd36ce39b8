// The game's save-chunk readers over arbitrary chunks: the input is a
// selector byte (the chunk kind and whether a saved checkpoint or a loaded
// game is being applied), then the chunk from its version word on (its id
// and size are made to match). A reader either applies what it read or
// nothing; what it applies stays inside what the game can hold.
#include "engine/core/Orvan_CommandConsole.h"
#include "engine/core/Orvan_Endian.h"
#include "engine/files/Orvan_Chunk_Header.h"
#include "engine/files/Orvan_Chunk_Stream.h"
#include "fuzz/driver/DoskFuzz.h"
#include "game/core/Dosk_Game_Core.h"
#include "game/core/Dosk_Settings.h"
#include "game/frontend/Dosk_GameStats.h"
#include "game/frontend/Dosk_LoadAndSave.h"
#include "game/frontend/Dosk_Menus.h"
#include "game/frontend/Dosk_PlayerProfile.h"
#include "game/frontend/Dosk_PlayerUpgrades.h"
#include "game/frontend/Dosk_Player_HUD.h"
#include "tools/SaveChunkWriter.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace
{
// Indexed by the selector modulo 4, so the order must match the cases of the switch in the target;
// otherwise a reader would get a header with another chunk's id.
const u32 s_auIDs[] = {Dosk_Chunk_PlayerUpgrades::ID, Dosk_Chunk_GameStats::ID, Dosk_Chunk_LoadSave_Header::ID,
                       Dosk_Chunk_PlayerProfile::ID};

void Require(bool b)
{
    if (!b)
        std::abort();
}

// NaN fails both comparisons, so it is refused along with values out of range.
bool Unit(f32 f) { return f >= 0.0f && f <= 1.0f; }

// The input form of a writer's chunk.
std::vector<uint8_t> Seed(u8 ucSelector, const std::vector<u8>& xChunk)
{
    // Drops the chunk's id and size words and puts the selector in their place, the layout the
    // target expects.
    std::vector<uint8_t> x = {ucSelector};
    x.insert(x.end(), xChunk.begin() + 8, xChunk.end());
    return x;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool s_bStarted = [] {
        Orvan_CommandConsole::EarlyInitialise();
        return true;
    }();
    (void)s_bStarted;
    // Nine bytes are the selector, the version word and the flags word, the least the header
    // needs; the body may be empty.
    if (size < 9 || size > 0x10000)
        return 0;
    // The readers write into static state that outlives an input, so settings, menus and level
    // name are put back first. Otherwise a result would depend on the inputs before it.
    Dosk_Settings::Initialise();
    Dosk_Menus::ClearLocalVariables();
    Dosk_LoadAndSave::SetLevelFileName("envs\\start");
    // Bits 0x10 and 0x20 are multiples of 4, so they do not alter which chunk kind data[0] % 4
    // picks: 0x23 is kind 3 with the loaded-game flag set.
    Dosk_LoadAndSave::s_bIsLoadingSavedCheckpoint = (data[0] & 0x10) != 0;
    Dosk_LoadAndSave::s_bIsGameLoadedCallback = (data[0] & 0x20) != 0;

    Orvan_Chunk_Header h;
    h.m_uID = s_auIDs[data[0] % 4];
    // The selector is not part of the chunk, while the id and size words are counted. The shortest
    // input, 9 bytes, gives 16: a header with no body.
    h.m_uSize = static_cast<u32>(size - 1 + 8);
    h.m_uVersion = Orvan_BE_ReadU32(data + 1);
    h.m_uFlags = Orvan_BE_ReadU32(data + 5);
    // The stream covers only the bytes after the two header words, so its length is the header's
    // size less 16.
    Orvan_Chunk_Memory_Stream xStream(static_cast<const void*>(data + 9), static_cast<u32>(size - 9));
    switch (data[0] % 4)
    {
    case 0: Dosk_Chunk_PlayerUpgrades(h).ReadFromChunkStream(xStream); break;
    case 1: Dosk_Chunk_GameStats(h).ReadFromChunkStream(xStream); break;
    case 2: Dosk_Chunk_LoadSave_Header(h).ReadFromChunkStream(xStream); break;
    default: Dosk_Chunk_PlayerProfile(h).ReadFromChunkStream(xStream); break;
    }

    // Strings end inside their stores; options and times are values the
    // game can use.
    Require(std::memchr(Dosk_LoadAndSave::s_szLevelFileName, 0, Dosk_LoadAndSave::LEVEL_FILE_NAME_SIZE) != nullptr);
    // Relies on the check before it: strstr needs the terminator that memchr has just found.
    Require(!std::strstr(Dosk_LoadAndSave::s_szLevelFileName, ".."));
    // Goes over all profiles, not just those the chunk named, so a write that landed in the wrong
    // one is seen as well.
    for (u32 i = 0; i < Dosk_Settings::NUM_PROFILES; ++i)
    {
        const Dosk_PlayerProfile& p = *Dosk_Settings::GetPlayerProfile(i);
        bool bEnded = false;
        // Looks for a terminator within NAME_LENGTH characters without reading past them, whatever
        // the name holds.
        for (u32 c = 0; c < Dosk_PlayerProfile::NAME_LENGTH; ++c)
            bEnded = bEnded || p.GetProfileName()[c] == 0;
        Require(bEnded);
        // The finite test is needed beside the sign test, as infinity would pass the latter.
        for (u32 n = 0; n < Dosk_PlayerProfile::LEVEL_ENTRIES; ++n)
            Require(std::isfinite(p.GetLevelBestTime(n)) && p.GetLevelBestTime(n) >= 0.0f);
        Require(std::isfinite(p.GetPercentageComplete()));
    }
    Require(Unit(Dosk_Menus::s_fAudioSfxVolume) && Unit(Dosk_Menus::s_fAudioMusicVolume) &&
            Unit(Dosk_Menus::s_fAudioVoiceVolume) && Unit(Dosk_Menus::s_fVideoBrightness) &&
            Unit(Dosk_Menus::s_fVideoOffsetX) && Unit(Dosk_Menus::s_fVideoOffsetY));
    // Players are numbered from 1 here, unlike the profiles above. A NaN multiplier fails the
    // comparison too.
    for (unsigned int uPlayer = 1; uPlayer <= 2; ++uPlayer)
        Require(std::fabs(Dosk_Menus::GetCameraHorzMultiplier(uPlayer)) <= 2.0f &&
                std::fabs(Dosk_Menus::GetCameraVertMultiplier(uPlayer)) <= 2.0f);
    Require(std::isfinite(Dosk_Game_Core::s_fLevelTimer));
    Require(Dosk_Player_HUD::s_eCounterType >= 0 && Dosk_Player_HUD::s_eCounterType < Dosk_Chunk_GameStats::COUNTER_TYPES);
    return 0;
}

std::vector<std::vector<uint8_t>> DoskFuzzSeeds()
{
    std::vector<std::vector<uint8_t>> xSeeds;
    xSeeds.push_back(Seed(0x00, SaveChunkWriter::Upgrades(1, 0x9D800000u, 1, 2, 1, 2)));
    // 0x11 is kind 1 with the saved-checkpoint flag; the next seed, 0x01, is the same kind without
    // it, so both ways of applying the statistics are seeded.
    xSeeds.push_back(Seed(0x11, SaveChunkWriter::GameStats(2, 61.5f, 3, 700, 2)));
    xSeeds.push_back(Seed(0x01, SaveChunkWriter::GameStats(1, 1.0f, 0, 0, 0)));
    SaveChunkWriter::Header xHeader;
    xHeader.xName = u"Someone";
    xSeeds.push_back(Seed(0x02, SaveChunkWriter::SaveHeader(6, xHeader)));
    SaveChunkWriter::Profile xProfile;
    xProfile.xName = u"Someone";
    xProfile.aucCliches[3] = 0x80;
    xProfile.uLevels = 5;
    SaveChunkWriter::Options xOptions;
    // The same profile is written in four versions, so that reading of older layouts is seeded
    // along with newer ones.
    for (u32 uVersion : {1u, 4u, 8u, 11u})
        xSeeds.push_back(Seed(0x23, SaveChunkWriter::PlayerProfile(uVersion, xProfile, SaveChunkWriter::Profile(), xOptions)));
    return xSeeds;
}
