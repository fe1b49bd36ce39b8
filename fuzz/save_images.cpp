// Save images as read back from the console's memory: the input is the
// start of the image (the rest of its 256 KiB is zeros). The image is
// checked, its header shown in a profile slot, then applied as a loaded
// game: either it is taken whole (the block cut back to its checkpoint) or
// nothing of it is applied, and the walk over its chunks ends inside the
// image.
#include "console/os/Console_OS.h"
#include "engine/core/Orvan_CommandConsole.h"
#include "engine/files/Orvan_Chunk_Stream.h"
#include "engine/files/Orvan_SaveBlock.h"
#include "fuzz/driver/DoskFuzz.h"
#include "game/core/Dosk_Settings.h"
#include "game/frontend/Dosk_LoadAndSave.h"
#include "game/frontend/Dosk_Menus.h"
#include "game/frontend/Dosk_PlayerProfile.h"
#include "tools/SaveChunkWriter.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace
{
void Require(bool b)
{
    if (!b)
        std::abort();
}

// What a loaded game changes, as the chunks the game would write of it.
std::string Applied()
{
    Orvan_Chunk_Memory_Stream xStream;
    Dosk_Chunk_PlayerProfile::WriteToChunkStream(xStream);
    Dosk_Chunk_LoadSave_Header::WriteToChunkStream(xStream);
    return std::string(reinterpret_cast<const char*>(xStream.GetBuffer()), xStream.GetPosition());
}

std::vector<uint8_t> Image(const std::vector<std::vector<u8>>& xCheckpoint, const std::vector<std::vector<u8>>& xTail)
{
    std::vector<uint8_t> x = {'O', 'r', 'v', 'a', 'n', ' ', ' ', ' '};
    for (const auto& c : xCheckpoint)
        x.insert(x.end(), c.begin(), c.end());
    x.resize(x.size() + 16, 0);
    for (const auto& c : xTail)
        x.insert(x.end(), c.begin(), c.end());
    x.resize(x.size() + 16, 0);
    return x;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Orvan_StaticSaveBlock* s_pxBlock = [] {
        // Written chunks carry the date: a clock that moved between the two
        // pictures compared below would make them differ.
        Console::OS::SetClockHook([](Console::OS::CalendarTime* pxTime) {
            *pxTime = Console::OS::CalendarTime{2008, 6, 14, 6, 12, 30, 0};
            return true;
        });
        Orvan_CommandConsole::EarlyInitialise();
        return new Orvan_StaticSaveBlock(static_cast<int>(Dosk_LoadAndSave::BLOCK_SIZE));
    }();
    if (size > Dosk_LoadAndSave::BLOCK_SIZE)
        return 0;
    Dosk_Settings::Initialise();
    Dosk_Menus::ClearLocalVariables();
    Dosk_Menus::s_bReplayingEpisode = false;
    Dosk_LoadAndSave::SetLevelFileName("envs\\start");
    Dosk_LoadAndSave::s_bSaveReturnsToCheckpoint = false;

    std::vector<u8> xImage(Dosk_LoadAndSave::BLOCK_SIZE, 0);
    std::memcpy(xImage.data(), data, size);
    const bool bValid = Dosk_LoadAndSave::LoadDataValidationFunction(xImage.data(), Dosk_LoadAndSave::BLOCK_SIZE, 0);
    s_pxBlock->Clear(false);
    s_pxBlock->AddData(xImage.data(), static_cast<int>(xImage.size()));
    const std::string xBefore = Applied();
    // A slot shows only what a save that holds together says, and reading it
    // applies nothing of the save.
    Dosk_LoadAndSave::ClearProfileSlot(0);
    const bool bShown = Dosk_LoadAndSave::ReadProfileSlot(xImage.data(), Dosk_LoadAndSave::BLOCK_SIZE, 0);
    Require(!bShown || bValid);
    Require(Applied() == xBefore);
    for (const Orvan_WChar* pwsz : {Dosk_LoadAndSave::GetProfileName(0), Dosk_LoadAndSave::GetProfileDescription(0)})
        Require(!pwsz || std::char_traits<Orvan_WChar>::length(pwsz) <= Dosk_LoadAndSave::SLOT_TEXT_LENGTH);
    const bool bLoaded = Dosk_LoadAndSave::GameLoadedCallback(*s_pxBlock);
    Require(!bLoaded || bValid);
    if (bLoaded)
    {
        Require(s_pxBlock->GetUsed() == Dosk_LoadAndSave::FindProfileTail(xImage.data(), Dosk_LoadAndSave::BLOCK_SIZE));
        Require(std::memchr(Dosk_LoadAndSave::s_szLevelFileName, 0, Dosk_LoadAndSave::LEVEL_FILE_NAME_SIZE) != nullptr);
    }
    else
    {
        Require(Applied() == xBefore);
        Require(s_pxBlock->GetUsed() == Dosk_LoadAndSave::BLOCK_SIZE);
    }
    Require(!Dosk_LoadAndSave::s_bIsGameLoadedCallback);
    return 0;
}

std::vector<std::vector<uint8_t>> DoskFuzzSeeds()
{
    SaveChunkWriter::Profile xProfile;
    xProfile.xName = u"Someone";
    xProfile.uLevels = 0x21;
    SaveChunkWriter::Options xOptions;
    xOptions.fMusic = 0.5f;
    SaveChunkWriter::Header xHeader;
    xHeader.xLevel = "envs\\e05";
    const std::vector<u8> xUpgrades = SaveChunkWriter::Upgrades(1, 0x9D800000u, 1, 2, 1, 1);
    const std::vector<u8> xStats = SaveChunkWriter::GameStats(2, 30.0f, 1, 0, 0);
    const std::vector<u8> xDhsl = SaveChunkWriter::SaveHeader(6, xHeader);
    return {
        Image({xUpgrades, xStats}, {xDhsl, SaveChunkWriter::PlayerProfile(11, xProfile, xProfile, xOptions)}),
        Image({}, {xDhsl, SaveChunkWriter::PlayerProfile(5, xProfile, SaveChunkWriter::Profile(), xOptions)}),
        Image({xStats}, {xDhsl}),
        Image({xUpgrades}, {SaveChunkWriter::PlayerProfile(11, xProfile, xProfile, xOptions), xDhsl}),
    };
}
