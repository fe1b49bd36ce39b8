/*
 * Checks that profiles, upgrades, level statistics and the load header survive the trip into
 * big-endian save chunks and back, and that damaged or foreign chunks are turned down. The data
 * lives in static game state, so the fixture puts it back to known defaults and State() flattens
 * much of it into one text that tests compare before and after a read. Chunks come either from the
 * game's own writers or from SaveChunkWriter, which can also build old versions and bad values.
 * Two loading flags decide how much of a chunk is taken, and they have to be set after SetUp(),
 * which clears them.
 */
#include "engine/core/Orvan_CommandConsole.h"
#include "engine/files/Orvan_Chunk_Header.h"
#include "engine/files/Orvan_Chunk_Stream.h"
#include "engine/files/Orvan_SaveBlock.h"
#include "engine/core/Orvan_Endian.h"
#include "game/core/Dosk_Game_Core.h"
#include "game/core/Dosk_ProjectHooks.h"
#include "game/core/Dosk_Settings.h"
#include "game/frontend/Dosk_GameStats.h"
#include "game/frontend/Dosk_LoadAndSave.h"
#include "game/frontend/Dosk_Menus.h"
#include "game/frontend/Dosk_PlayerProfile.h"
#include "game/frontend/Dosk_PlayerUpgrades.h"
#include "game/frontend/Dosk_Player_HUD.h"
#include "tests/support/ConsoleCapture.h"
#include "tools/SaveChunkWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <cstring>
#include <string>
#include <vector>

namespace
{
// Dereferences without a check, so the index must name an existing profile; the tests use 0 and 1.
Dosk_PlayerProfile& Profile(u32 i = 0) { return *Dosk_Settings::GetPlayerProfile(i); }

// Returns a copy, so comparisons go by characters and a later rename cannot alter a value already
// taken.
std::u16string Name(const Dosk_PlayerProfile& p) { return std::u16string(p.GetProfileName()); }

class Saves : public ::testing::Test
{
protected:
    // Tests also call this in the middle of their run to get back to defaults. A static that
    // State() reports must be reset here, or one case leaks into the next and the check in
    // EachVersionReadsWhatItHolds fails.
    void SetUp() override
    {
        Orvan_CommandConsole::EarlyInitialise();
        Dosk_Settings::Initialise();
        // Under this level name the accessors called without a level number work on slot 16, the
        // one behind the sixteen episodes.
        Dosk_Settings::SetLevelName("envs\\frontend");
        Dosk_Settings::s_eGameType = 0;
        Dosk_Menus::ClearLocalVariables();
        Dosk_Menus::s_bReplayingEpisode = false;
        Dosk_PlayerUpgrades::Initialise();
        Dosk_LoadAndSave::s_bIsLoadingSavedCheckpoint = false;
        Dosk_LoadAndSave::s_bIsGameLoadedCallback = false;
        Dosk_LoadAndSave::SetLevelFileName("envs\\start");
        Dosk_LoadAndSave::s_bSaveReturnsToCheckpoint = false;
        Dosk_Game_Core::s_fLevelTimer = 0.0f;
        Dosk_Game_Core::s_uNumDeaths = 0;
        Dosk_Player_HUD::s_uTriggerGUID = 0;
        Dosk_Player_HUD::s_eCounterType = 0;
        // The result is dropped on purpose: lines printed during the set-up must not satisfy a
        // later check that a read reported something.
        NewConsoleLines();
    }
    void TearDown() override { Orvan_CommandConsole::Shutdown(); }

    // Runs the reader of the chunk's id over its bytes, as the file parser
    // hands them over: the header read, the body behind it.
    static bool Read(const std::vector<u8>& xChunk)
    {
        // The id, size and version are big-endian words at bytes 0, 4 and 8 of a 16-byte header.
        // The chunk must hold at least those 16 bytes, since the body length below is an unsigned
        // subtraction.
        Orvan_Chunk_Header h;
        h.m_uID = Orvan_BE_ReadU32(&xChunk[0]);
        h.m_uSize = Orvan_BE_ReadU32(&xChunk[4]);
        h.m_uVersion = Orvan_BE_ReadU32(&xChunk[8]);
        // The stream starts at the body, while m_uSize still counts the header too. A test can
        // therefore make the two disagree, as the cut chunks do.
        Orvan_Chunk_Memory_Stream xStream(static_cast<const void*>(xChunk.data() + 16), static_cast<u32>(xChunk.size() - 16));
        switch (h.m_uID)
        {
        case Dosk_Chunk_PlayerUpgrades::ID: return Dosk_Chunk_PlayerUpgrades(h).ReadFromChunkStream(xStream);
        case Dosk_Chunk_GameStats::ID: return Dosk_Chunk_GameStats(h).ReadFromChunkStream(xStream);
        case Dosk_Chunk_LoadSave_Header::ID: return Dosk_Chunk_LoadSave_Header(h).ReadFromChunkStream(xStream);
        // Every id not named above lands in the profile reader, so a new chunk type needs its own
        // case here.
        default: return Dosk_Chunk_PlayerProfile(h).ReadFromChunkStream(xStream);
        }
    }
    template <class F> static std::vector<u8> Written(F&& fnWrite)
    {
        // EXPECT rather than ASSERT, because ASSERT returns without a value and this function has
        // to return one.
        Orvan_Chunk_Memory_Stream xStream;
        EXPECT_TRUE(fnWrite(xStream));
        // Copies up to the write position, which is where the chunk ends, whatever the size of the
        // buffer behind it.
        return std::vector<u8>(xStream.GetBuffer(), xStream.GetBuffer() + xStream.GetPosition());
    }
};

// Everything a save can change, as one comparable text.
std::string State()
{
    std::string s;
    for (u32 i = 0; i < 2; ++i)
    {
        const Dosk_PlayerProfile& p = Profile(i);
        // Narrowing to char loses nothing for the plain ASCII names used here.
        for (char16_t c : Name(p))
            s += static_cast<char>(c);
        s += "|" + std::to_string(p.GetLevelCompleteBitField()) + "," + std::to_string(p.GetTutorialCompleteBitField()) +
             "," + std::to_string(p.GetLastCompletedLevel()) + "," + std::to_string(p.GetVelaMomentLevels());
        for (const u8* pu : {p.GetDorbCollectedBitField(), p.GetPimmCollectedBitField(), p.GetPowerUpBitField(),
                             p.GetClichesCollectedBitField()})
            s += "," + std::to_string(pu[0]) + "." + std::to_string(pu[1]);
        // Seventeen slots: 0 to 15 for the episodes and 16 for levels that are no episode.
        for (u32 n = 0; n < 17; ++n)
            s += "," + std::to_string(p.GetLeastDeaths(n)) + "/" + std::to_string(p.GetLevelBestTime(n));
    }
    s += "|" + std::to_string(Dosk_PlayerUpgrades::s_uFlags) + "," + std::to_string(Dosk_PlayerUpgrades::s_uPimmGlideLevel);
    s += "|" + std::to_string(Dosk_Game_Core::s_fLevelTimer) + "," + std::to_string(Dosk_Game_Core::s_uNumDeaths) + "," +
         std::to_string(Dosk_Player_HUD::s_uTriggerGUID);
    s += "|" + std::string(Dosk_LoadAndSave::s_szLevelFileName) + "," +
         std::to_string(Dosk_LoadAndSave::s_bSaveReturnsToCheckpoint);
    s += "|" + std::to_string(Dosk_Menus::s_fAudioMusicVolume) + "," + std::to_string(Dosk_Menus::s_bSubtitlesOn) + "," +
         std::to_string(Dosk_Menus::GetControlSensiX(2)) + "," + std::to_string(Dosk_Menus::s_bReplayingEpisode);
    return s;
}

// A profile that differs from the defaults in every saved field (but the
// deaths and best times unless asked).
SaveChunkWriter::Profile Played(char16_t cTag, bool bTimes = false)
{
    // These bits must match the calls in PlayAsSaved(). For example, 0x81 in byte 0 is items 0 and
    // 7, 0x40 in byte 1 is item 8 + 6 = 14, 0x80 in byte 3 is item 24 + 7 = 31, and 0x8005 is
    // levels 0, 2 and 15.
    SaveChunkWriter::Profile p;
    p.xName = std::u16string(u"Saved ") + cTag;
    p.aucDorb[0] = 0x81;
    p.aucPimm[1] = 0x40;
    p.aucCliches[3] = 0x80;
    p.uLevels = 0x8005;
    p.uTutorials = 6;
    p.uLastLevel = 15;
    p.aucPowerUps[1] = 0x04;
    p.uVelaMoment = 0x30;
    // Each slot gets its own value, so a reader that is off by one slot shows: slot 15 has 115.0
    // as its best time and slot 16 has 16 deaths.
    for (int i = 0; i < 17 && bTimes; ++i)
    {
        p.aiDeaths[i] = i;
        p.afBest[i] = 100.0f + static_cast<f32>(i);
    }
    return p;
}
// Plays both profiles to what Played() saves, up to version 5 or beyond.
void PlayAsSaved(bool bLater)
{
    // Goes through the profile's own setters instead of the chunk bytes, so the expected state
    // does not depend on the reader under test.
    for (u32 i = 0; i < 2; ++i)
    {
        Dosk_PlayerProfile& p = Profile(i);
        p.SetProfileName(i ? u"Saved B" : u"Saved A");
        p.SetDorbCollected(0, false);
        p.SetDorbCollected(7, false);
        p.SetPimmCollected(14, false);
        p.SetClicheCollected(31, false);
        // Ascending order leaves 15 as the last completed level, the number Played() stores in
        // uLastLevel.
        for (u32 n : {0u, 2u, 15u})
            p.CompleteLevel(n);
        p.CompleteTutorial(1);
        p.CompleteTutorial(2);
        // The version 3 case stops here: its chunk brings neither power-ups nor Vela moments, and
        // both must stay at their defaults.
        if (!bLater)
            continue;
        p.GetPowerUpBitField()[1] = 0x04;
        p.UnlockVelaMomentLevel(4);
        p.UnlockVelaMomentLevel(5);
    }
}
} // namespace

TEST_F(Saves, AFreshProfile)
{
    const Dosk_PlayerProfile& p = Profile(1);
    EXPECT_EQ(Name(p), u"Player 2");
    EXPECT_TRUE(p.HasChanged());
    EXPECT_EQ(p.GetPercentageComplete(), 0.0f);
    // 999 lies outside the 32 level bits and stands for no level completed yet.
    EXPECT_EQ(p.GetLastCompletedLevel(), 999u);
    for (u32 n = 0; n < 16; ++n)
    {
        // An hour is the starting best time, so a shorter run replaces it. The -1 keeps an
        // untouched slot apart from a run with zero deaths.
        EXPECT_EQ(p.GetLevelBestTime(n), 3600.0f);
        EXPECT_EQ(p.GetLeastDeaths(n), -1);
    }
    EXPECT_EQ(p.GetLevelBestTime(16), 0.0f);
    EXPECT_EQ(p.GetLevelTargetTime(9), 120.0f);
    EXPECT_EQ(p.GetLevelTargetTime(16), 0.0f);
    // The level field has bits 0 to 31. Asking for 32 must answer false without shifting by the
    // full width, which C++ leaves undefined.
    EXPECT_FALSE(p.IsLevelComplete(32));
    // Names are cut to 15 characters.
    Profile(0).SetProfileName(u"A name that is far too long");
    EXPECT_EQ(Name(Profile(0)), u"A name that is ");
    // A null name is allowed and empties the stored one.
    Profile(0).SetProfileName(nullptr);
    EXPECT_EQ(Name(Profile(0)), u"");
}

TEST_F(Saves, BitSetsCountFromTheLowestBitAndStopAtTheirSize)
{
    u8 aucBits[2] = {};
    Dosk_PlayerProfile::SetBit(aucBits, 0, 11);
    // Bit 10 is byte 10 / 8 = 1, bit 10 % 8 = 2, hence 0x04. Bit 11 is outside a set of 11 and is
    // dropped; had it been written, the byte would read 0x0C.
    Dosk_PlayerProfile::SetBit(aucBits, 10, 11);
    Dosk_PlayerProfile::SetBit(aucBits, 11, 11);
    EXPECT_EQ(aucBits[0], 0x01);
    EXPECT_EQ(aucBits[1], 0x04);
    EXPECT_TRUE(Dosk_PlayerProfile::IsBitSet(aucBits, 10, 11));
    // The bit is still set in memory, but a set of 10 ends at bit 9.
    EXPECT_FALSE(Dosk_PlayerProfile::IsBitSet(aucBits, 10, 10));

    Dosk_PlayerProfile& p = Profile();
    struct Case
    {
        void (Dosk_PlayerProfile::*pfnSet)(unsigned int, bool);
        unsigned int n;
        const u8* pucBits;
        u32 uCount;
    };
    // The rows take either the last valid index or the first one past the end. The bit pointers
    // are fetched once, before the Initialise() calls in the loop, so they rely on the profiles
    // keeping their addresses.
    const Case axCases[] = {
        {&Dosk_PlayerProfile::SetPimmCollected, 79, p.GetPimmCollectedBitField(), 80},
        {&Dosk_PlayerProfile::SetPimmCollected, 80, p.GetPimmCollectedBitField(), 80},
        {&Dosk_PlayerProfile::SetDorbCollected, 71, p.GetDorbCollectedBitField(), 72},
        {&Dosk_PlayerProfile::SetTruneCollected, 32, p.GetTruneCollectedBitField(), 32},
        {&Dosk_PlayerProfile::SetYelaCollected, 55, p.GetYelaCollectedBitField(), 56},
        {&Dosk_PlayerProfile::SetClicheCollected, 39, p.GetClichesCollectedBitField(), 40},
    };
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.n);
        // Clears the bit of the previous row; otherwise the count for index 80 would still find
        // bit 79.
        Dosk_Settings::Initialise();
        (p.*c.pfnSet)(c.n, true);
        EXPECT_EQ(Dosk_PlayerProfile::CountBits(c.pucBits, c.uCount), c.n < c.uCount ? 1u : 0u);
    }
    p.UnlockVelaMomentLevel(31);
    p.UnlockVelaMomentLevel(32);
    EXPECT_EQ(p.GetVelaMomentLevels(), 0x80000000u);
    p.CompleteLevel(32);
    // A shift taken modulo 32 would turn 40 into bit 8, so the field must still be zero
    // afterwards.
    p.CompleteTutorial(40);
    EXPECT_EQ(p.GetLastCompletedLevel(), 999u);
    EXPECT_EQ(p.GetTutorialCompleteBitField(), 0u);
}

TEST_F(Saves, TimesAndDeathsOfALevelThatIsNoEpisode)
{
    Dosk_PlayerProfile& p = Profile();
    // The actual time is kept, but the frontend is no episode, so no best time changes in any
    // slot.
    p.SetLevelActualTime(10.0f);
    EXPECT_EQ(p.GetLevelActualTime(), 10.0f);
    EXPECT_EQ(p.GetLevelBestTime(), 0.0f);
    for (u32 n = 0; n < 16; ++n)
        EXPECT_EQ(p.GetLevelBestTime(n), 3600.0f);
    p.SetLeastDeaths(4);
    EXPECT_EQ(p.GetLeastDeaths(16), 4);
    EXPECT_EQ(p.GetLeastDeaths(), 4);
    // Outside the episodes the count is stored as given: 9 replaces the smaller 4 instead of
    // losing to it.
    p.SetLeastDeaths(9);
    EXPECT_EQ(p.GetLeastDeaths(), 9);
}

TEST_F(Saves, AnEpisodesBestTimeIsTheShortestTimeMadeNeverTheClockReset)
{
    // Each level start clears the last time to 0.0: no time was made then.
    Dosk_Settings::SetLevelName("envs\\01_FAR2.vela");
    Dosk_PlayerProfile& p = Profile();
    // Traced in order: 0.0 leaves the default 3600, 28.5 becomes the best, the next 0.0 is no run
    // and changes nothing, 31.0 is slower, and 20.25 wins.
    for (const auto& [fTime, fBest] : {std::pair<f32, f32>{0.0f, 3600.0f}, {28.5f, 28.5f}, {0.0f, 28.5f}, {31.0f, 28.5f},
                                       {20.25f, 20.25f}})
    {
        p.SetLevelActualTime(fTime);
        EXPECT_EQ(p.GetLevelActualTime(), fTime);
        EXPECT_EQ(p.GetLevelBestTime(0), fBest) << fTime;
    }
}

TEST_F(Saves, UnlockingEverythingFillsTheLevelAndChallengeShares)
{
    Dosk_PlayerProfile& p = Profile();
    p.UnlockAll();
    EXPECT_EQ(p.GetLastCompletedLevel(), 15u);
    EXPECT_EQ(p.GetLevelCompleteBitField(), 0xFFFFu);
    EXPECT_EQ(p.GetVelaMomentLevels(), 0xFFFFFFFFu);
    EXPECT_EQ(Dosk_PlayerProfile::CountBits(p.GetPowerUpBitField(), 16), 11u);
    EXPECT_EQ(Dosk_PlayerProfile::CountBits(p.GetClichesCollectedBitField(), 40), 40u);
    // With 10 for the challenges and 45 for the collectibles, as used below, 45 is left for the
    // levels.
    EXPECT_FLOAT_EQ(p.GetPercentageComplete(), 100.0f);
    // The challenges are profile 0's whichever profile asks.
    EXPECT_FLOAT_EQ(Profile(1).GetPercentageComplete(), 10.0f);
    // Of the collectible share, the 172 collectibles and 30 cliches the level
    // tables list and the cliche for all the others: a bit no table lists
    // does not count.
    Profile(1).SetPimmCollected(1, false);
    Profile(1).SetPimmCollected(12, false);
    Profile(1).SetClicheCollected(31, false);
    // The divisor is 172 + 30 + 1 = 203. Three bits were set but two count, giving 10 + 90 / 203,
    // about 10.44.
    EXPECT_FLOAT_EQ(Profile(1).GetPercentageComplete(), 10.0f + 45.0f * 2.0f / 203.0f);
}

TEST_F(Saves, UpgradeLevelsAreOneOrTwo)
{
    EXPECT_EQ(Dosk_PlayerUpgrades::GetAllFlags(), 0x9D800000u);
    EXPECT_TRUE(Dosk_PlayerUpgrades::IsDorbballPermitted());
    // The order matters: 5 comes after 2 to show that a refused level keeps the current one, and 1
    // then shows that a level can also go down.
    for (u32 uLevel : {0u, 3u, 2u, 5u, 1u})
    {
        const u32 uBefore = Dosk_PlayerUpgrades::GetPimmGlideLevel();
        Dosk_PlayerUpgrades::SetPimmGlideLevel(uLevel);
        EXPECT_EQ(Dosk_PlayerUpgrades::GetPimmGlideLevel(), uLevel == 1 || uLevel == 2 ? uLevel : uBefore);
    }
}

TEST_F(Saves, CameraMultipliersFollowSensitivityAndInversion)
{
    struct Case
    {
        f32 fSensi;
        bool bInvert;
        f32 fMultiplier;
    };
    // NAN follows a case that left 3.0 behind. Were it ignored, the multiplier would be 2.0; 0.1
    // shows that it counts as the lowest sensitivity.
    for (const Case& c : {Case{0.0f, false, 0.1f}, Case{3.0f, false, 2.0f}, Case{0.0f, true, -0.1f},
                          Case{3.0f, true, -2.0f}, Case{NAN, false, 0.1f}})
    {
        SCOPED_TRACE(c.fSensi);
        Dosk_Menus::SetInvertXOn(2, c.bInvert);
        Dosk_Menus::SetControlSensiX(2, c.fSensi);
        EXPECT_FLOAT_EQ(Dosk_Menus::GetCameraHorzMultiplier(2), c.fMultiplier);
        // Pad 1 is never touched, so a setter that writes to the wrong pad shows here.
        EXPECT_FLOAT_EQ(Dosk_Menus::GetCameraHorzMultiplier(1), 1.0f);
    }
    // Pads count from 1 to 2, and a number outside that gets a multiplier of zero.
    EXPECT_EQ(Dosk_Menus::GetCameraHorzMultiplier(0), 0.0f);
    EXPECT_EQ(Dosk_Menus::GetCameraVertMultiplier(3), 0.0f);
    Dosk_Menus::SetVibrateOn(2, false);
    EXPECT_TRUE(Dosk_Menus::IsVibrateOn(1));
    EXPECT_FALSE(Dosk_Menus::IsVibrateOn(2));
    EXPECT_FALSE(Dosk_Menus::IsVibrateOn(3));
}

TEST_F(Saves, WhatTheGameWritesItReadsBack)
{
    Dosk_PlayerProfile& p = Profile();
    p.SetProfileName(u"Fifteen chars!!");
    p.CompleteLevel(3);
    p.SetPimmCollected(9, false);
    p.SetClicheCollected(31, false);
    p.UnlockVelaMomentLevel(4);
    p.SetLeastDeaths(2);
    Profile(1).SetProfileName(u"Second");
    Dosk_PlayerUpgrades::SetAllFlags(0x12345678);
    Dosk_PlayerUpgrades::s_uPimmGlideLevel = 2;
    Dosk_Game_Core::s_fLevelTimer = 42.5f;
    Dosk_Game_Core::s_uNumDeaths = 3;
    Dosk_Player_HUD::s_uTriggerGUID = 700;
    Dosk_Player_HUD::s_eCounterType = 2;
    Dosk_LoadAndSave::SetLevelFileName("envs\\e07");
    Dosk_LoadAndSave::s_bSaveReturnsToCheckpoint = true;
    Dosk_Menus::SetAudioVolumes(0.25f, 0.5f, 0.75f);
    Dosk_Menus::s_bSubtitlesOn = true;
    Dosk_Menus::SetControlSensiX(2, 0.9f);
    Dosk_Menus::s_bReplayingEpisode = true;
    // Taken before writing, so the comparison at the end covers the writers as well as the
    // readers.
    const std::string xSaved = State();

    const std::vector<std::vector<u8>> axChunks = {
        Written(Dosk_Chunk_PlayerUpgrades::WriteToChunkStream), Written(Dosk_Chunk_GameStats::WriteToChunkStream),
        Written(Dosk_Chunk_LoadSave_Header::WriteToChunkStream), Written(Dosk_Chunk_PlayerProfile::WriteToChunkStream)};
    // The name of 15 characters goes with its terminator, 16 characters.
    const std::vector<u8>& xProfile = axChunks[3];
    // The name follows the 16-byte header at two bytes a character, so the fifteenth starts at 16
    // + 28 = 44 and its terminator at 46.
    EXPECT_EQ(Orvan_BE_ReadU16(&xProfile[16 + 2 * 14]), u'!');
    EXPECT_EQ(Orvan_BE_ReadU16(&xProfile[16 + 2 * 15]), 0u);
    for (const std::vector<u8>& x : axChunks)
    {
        // Chunks are padded to four bytes, and the size field counts header and padding.
        EXPECT_EQ(x.size() % 4, 0u);
        EXPECT_EQ(Orvan_BE_ReadU32(&x[4]), x.size());
    }

    SetUp();
    // The first flag lets the statistics bring back timer and deaths, the second lets the profile
    // chunk bring back the options. Without them the final comparison would fail.
    Dosk_LoadAndSave::s_bIsLoadingSavedCheckpoint = true;
    Dosk_LoadAndSave::s_bIsGameLoadedCallback = true;
    // Makes sure the reset really wiped the values, since otherwise the reads could do nothing and
    // still pass.
    ASSERT_NE(State(), xSaved);
    for (const std::vector<u8>& x : axChunks)
        EXPECT_TRUE(Read(x));
    EXPECT_EQ(State(), xSaved);
}

TEST_F(Saves, EachVersionReadsWhatItHolds)
{
    const SaveChunkWriter::Profile xFirst = Played(u'A'), xSecond = Played(u'B');
    SaveChunkWriter::Options xOptions;
    xOptions.fMusic = 0.25f;
    xOptions.bSubtitles = true;
    // Index 1 here is the pad that Dosk_Menus calls 2.
    xOptions.axPads[1].fSensiX = 0.75f;
    xOptions.bReplaying = true;
    const std::string xDefaults = State();
    struct Case
    {
        const char* pszName;
        std::vector<u8> xChunk;
        bool bContinuing, bGameLoaded;
        bool bTaken;
        std::string xExpected; // compared with State() after the read
    };
    // Builds an expected state by making the change, taking the text and undoing it. The check
    // after SetUp() proves the undo, so the rows, which are built one after another, all start
    // from the same defaults.
    const auto After = [&](const std::function<void()>& fnChange) {
        const std::string xBefore = State();
        fnChange();
        const std::string x = State();
        SetUp();
        EXPECT_EQ(State(), xBefore);
        return x;
    };
    const Case axCases[] = {
        {"upgrades of another version", SaveChunkWriter::Upgrades(2, 1, 2, 2, 2, 2), false, false, false, xDefaults},
        {"upgrades stored as saved", SaveChunkWriter::Upgrades(1, 7, 2, 1, 5, 2), false, false, true, After([] {
             // Assigned directly because SetPimmGlideLevel() would refuse 5, whereas the reader
             // stores the saved number as it is.
             Dosk_PlayerUpgrades::s_uFlags = 7;
             Dosk_PlayerUpgrades::s_uPimmGlideLevel = 5;
         })},
        {"stats of version 1 while continuing", SaveChunkWriter::GameStats(1, 12.5f, 4, 0, 0), true, false, true,
         After([] {
             // Timer and deaths are expected only when continuing. The next row, read after a
             // death, keeps both and takes just the trigger.
             Dosk_Game_Core::s_fLevelTimer = 12.5f;
             Dosk_Game_Core::s_uNumDeaths = 4;
         })},
        {"stats after a death keep the running timer", SaveChunkWriter::GameStats(2, 12.5f, 4, 800, 3), false, false,
         true, After([] { Dosk_Player_HUD::s_uTriggerGUID = 800; })},
        {"no trigger", SaveChunkWriter::GameStats(2, 12.5f, 4, 999, 3), false, false, true, xDefaults},
        {"a counter type the HUD has not", SaveChunkWriter::GameStats(2, 12.5f, 4, 800, 7), false, false, true,
         xDefaults},
        {"stats of version 3", SaveChunkWriter::GameStats(3, 12.5f, 4, 800, 3), true, false, false, xDefaults},
        {"profiles of version 3", SaveChunkWriter::PlayerProfile(3, xFirst, xSecond, xOptions), false, true, true,
         After([] { PlayAsSaved(false); })},
        {"profiles outside a loaded game keep the options", SaveChunkWriter::PlayerProfile(11, xFirst, xSecond, xOptions),
         false, false, true, After([] {
             // The replay flag is taken even outside a loaded game, while volume, subtitles and
             // sensitivity stay as they were.
             Dosk_Menus::s_bReplayingEpisode = true;
             PlayAsSaved(true);
         })},
        {"a header of version 5", SaveChunkWriter::SaveHeader(5, {}), false, false, false, xDefaults},
        {"a header", SaveChunkWriter::SaveHeader(6, {}), false, false, true, After([] {
             Dosk_LoadAndSave::SetLevelFileName("envs\\e01");
             Dosk_LoadAndSave::s_bSaveReturnsToCheckpoint = true;
         })},
    };
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.pszName);
        SetUp();
        Dosk_LoadAndSave::s_bIsLoadingSavedCheckpoint = c.bContinuing;
        Dosk_LoadAndSave::s_bIsGameLoadedCallback = c.bGameLoaded;
        // The return value and the state are checked apart, because a chunk can be accepted and
        // change nothing, as with trigger 999.
        EXPECT_EQ(Read(c.xChunk), c.bTaken);
        EXPECT_EQ(State(), c.xExpected);
    }
    // Version 11 carries deaths and best times; inside a loaded game the
    // options come too.
    SetUp();
    Dosk_LoadAndSave::s_bIsGameLoadedCallback = true;
    ASSERT_TRUE(Read(SaveChunkWriter::PlayerProfile(11, Played(u'A', true), Played(u'B', true), xOptions)));
    EXPECT_EQ(Profile(1).GetLeastDeaths(16), 16);
    EXPECT_EQ(Profile(0).GetLevelBestTime(15), 115.0f);
    EXPECT_EQ(Dosk_Menus::s_fAudioMusicVolume, 0.25f);
    EXPECT_TRUE(Dosk_Menus::s_bSubtitlesOn);
    EXPECT_EQ(Dosk_Menus::GetControlSensiX(2), 0.75f);
}

TEST_F(Saves, ValuesNoOptionOrTimeCanHoldAreNotTaken)
{
    SaveChunkWriter::Profile xProfile = Played(u'A', true);
    xProfile.afBest[3] = NAN;
    xProfile.afBest[4] = -5.0f;
    // These 22 characters overrun the 16 kept for a name, so the reader has to stop at 15 by
    // itself.
    xProfile.xName = u"A name without its end";
    SaveChunkWriter::Options xOptions;
    // Finite volumes are clamped to the range 0 to 1, so 7.0 ends at 1.0 and -1.0 at 0.0. The
    // infinite offset ends at 0.5.
    xOptions.fMusic = 7.0f;
    xOptions.fSfx = -1.0f;
    xOptions.fOffsetX = INFINITY;
    Dosk_LoadAndSave::s_bIsGameLoadedCallback = true;
    ASSERT_TRUE(Read(SaveChunkWriter::PlayerProfile(11, xProfile, xProfile, xOptions)));
    EXPECT_EQ(Profile(0).GetLevelBestTime(3), 3600.0f);
    EXPECT_EQ(Profile(0).GetLevelBestTime(4), 3600.0f);
    EXPECT_EQ(Name(Profile(0)), u"A name without ");
    EXPECT_EQ(Dosk_Menus::s_fAudioMusicVolume, 1.0f);
    EXPECT_EQ(Dosk_Menus::s_fAudioSfxVolume, 0.0f);
    EXPECT_EQ(Dosk_Menus::s_fVideoOffsetX, 0.5f);

    // Level names that are no level file leave the header unread.
    for (const std::string& xLevel : {std::string(64, 'a'), std::string("..\\..\\etc"), std::string("\\abs"),
                                      std::string("c:x")})
    {
        SCOPED_TRACE(xLevel);
        SaveChunkWriter::Header xHeader;
        xHeader.xLevel = xLevel;
        EXPECT_FALSE(Read(SaveChunkWriter::SaveHeader(6, xHeader)));
        EXPECT_STREQ(Dosk_LoadAndSave::s_szLevelFileName, "envs\\start");
        // A default SaveChunkWriter header carries this flag as true, so false proves that the
        // refusal came before any field was stored.
        EXPECT_FALSE(Dosk_LoadAndSave::s_bSaveReturnsToCheckpoint);
    }
    SaveChunkWriter::Header xHeader;
    // The longest name that fits: 63 characters and a terminator fill 64, which is why 64 letters
    // were refused above.
    xHeader.xLevel = std::string(63, 'a');
    EXPECT_TRUE(Read(SaveChunkWriter::SaveHeader(6, xHeader)));
    EXPECT_EQ(std::string(Dosk_LoadAndSave::s_szLevelFileName), xHeader.xLevel);
}

TEST_F(Saves, ACutChunkChangesNothing)
{
    SaveChunkWriter::Options xOptions;
    const std::vector<std::vector<u8>> axChunks = {
        SaveChunkWriter::Upgrades(1, 1, 2, 2, 2, 2), SaveChunkWriter::GameStats(2, 9.0f, 9, 800, 1),
        SaveChunkWriter::SaveHeader(6, {}), SaveChunkWriter::PlayerProfile(11, Played(u'A', true), Played(u'B'), xOptions)};
    // Both flags are on so that the readers would take all they can, which gives a half-finished
    // read the best chance to show.
    Dosk_LoadAndSave::s_bIsLoadingSavedCheckpoint = true;
    Dosk_LoadAndSave::s_bIsGameLoadedCallback = true;
    const std::string xBefore = State();
    for (const std::vector<u8>& xWhole : axChunks)
    {
        // Stops when only the 16-byte header is left, the least that Read() can work with.
        for (size_t uCut = 1; uCut <= xWhole.size() - 16; ++uCut)
        {
            // The size says the body is shorter, or the bytes end early.
            for (bool bSizeSaysSo : {true, false})
            {
                std::vector<u8> x(xWhole.begin(), xWhole.end() - static_cast<std::ptrdiff_t>(uCut));
                if (!bSizeSaysSo)
                    Orvan_BE_WriteU32(&x[4], static_cast<u32>(xWhole.size()));
                else
                    Orvan_BE_WriteU32(&x[4], static_cast<u32>(x.size()));
                // Alignment bytes alone may go missing.
                const bool bOnlyPadding = [&] {
                    // Zeros at the end may be padding or real values. The test cannot tell them
                    // apart, so it skips cuts until one removes a nonzero byte.
                    for (size_t i = x.size(); i < xWhole.size(); ++i)
                        if (xWhole[i] != 0)
                            return false;
                    return true;
                }();
                if (bOnlyPadding)
                    continue;
                EXPECT_FALSE(Read(x)) << std::hex << Orvan_BE_ReadU32(&x[0]) << std::dec << " cut by " << uCut;
                // Stops at the first change, because the state is not reset inside the loop and
                // each later comparison would fail as well.
                ASSERT_EQ(State(), xBefore);
            }
        }
    }
    // Refused chunks must leave a message on the console, not just return false.
    EXPECT_FALSE(NewConsoleLines().empty());
}

TEST_F(Saves, CheckpointsCarryTheUpgradesAndStatistics)
{
    Dosk_PlayerUpgrades::SetAllFlags(0x40000000);
    Dosk_Game_Core::s_fLevelTimer = 80.0f;
    Dosk_Game_Core::s_uNumDeaths = 2;
    Orvan_StaticSaveBlock xBlock(256);
    xBlock.Clear(true);
    ASSERT_TRUE(Dosk_ProjectHooks::SaveToBuffer(xBlock));
    // Eight bytes open the block. The upgrades take 16 for the header and five 4-byte values, 36
    // in all; the statistics take 16 and four values, 32.
    EXPECT_EQ(xBlock.GetUsed(), 8u + 36u + 32u);
    // A block without room for both fails the save.
    Orvan_StaticSaveBlock xSmall(8 + 36 + 20);
    // This block holds 64 bytes, so after the opening 8 and the 36 of the upgrades just 20 are
    // left for the 32 of the statistics.
    xSmall.Clear(true);
    EXPECT_FALSE(Dosk_ProjectHooks::SaveToBuffer(xSmall));

    Dosk_PlayerUpgrades::Initialise();
    Dosk_Game_Core::s_fLevelTimer = 0.0f;
    // Needed for the timer check below, as the statistics leave the running timer alone unless a
    // checkpoint is being continued.
    Dosk_LoadAndSave::s_bIsLoadingSavedCheckpoint = true;
    const char* pcAt = reinterpret_cast<const char*>(xBlock.GetStart()) + 8;
    for (int i = 0; i < 2; ++i)
    {
        Orvan_Chunk_Header h;
        h.m_uID = Orvan_BE_ReadU32(pcAt);
        h.m_uSize = Orvan_BE_ReadU32(pcAt + 4);
        h.m_uVersion = Orvan_BE_ReadU32(pcAt + 8);
        const char* pcEnd = pcAt + h.m_uSize;
        // Points just behind the id, although the header is already filled in, so the hook has to
        // pass the other 12 header bytes itself.
        const char* pcPosition = pcAt + 4;
        EXPECT_TRUE(Dosk_ProjectHooks::LoadFromBuffer(&h, pcPosition, pcEnd));
        // Moves on by the chunk's stated size, not by how far the hook read, so padding is skipped
        // too.
        pcAt = pcEnd;
    }
    EXPECT_EQ(Dosk_PlayerUpgrades::GetAllFlags(), 0x40000000u);
    EXPECT_EQ(Dosk_Game_Core::s_fLevelTimer, 80.0f);
    EXPECT_EQ(Dosk_Game_Core::s_uNumDeaths, 2u);
}
