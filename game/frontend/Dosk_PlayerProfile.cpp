/*
 * Holds a player's progress as bit sets and per-level tables, rates it as a percentage, and moves
 * it with the game's options to and from a save chunk. DescribeSavedRecord lists the fields of a
 * record once, and writing, reading and rewriting run that same list, so a change to its order
 * changes the file layout for all three. Which fields take part depends on the version number
 * passed in. Reading fills copies preloaded with the present values, and the live profiles and
 * options are touched only after the whole chunk has been read.
 */
#include "game/frontend/Dosk_PlayerProfile.h"

#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/sound/Orvan_Sound_Event_System.h"
#include "game/core/Dosk_Settings.h"
#include "game/frontend/Dosk_LoadAndSave.h"
#include "game/frontend/Dosk_Menus.h"
#include "game/frontend/Dosk_Character_HUD.h"
#include "game/frontend/Dosk_SaveChunk.h"

#include <cmath>
#include <cstdio>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

namespace
{
// Seconds per episode level.
const f32 g_fLevelTargetTime[Dosk_PlayerProfile::EPISODE_LEVELS] = {300,  600,  600,  600,  900, 900,  600,  600,
                                                                    300,  120,  1800, 1500, 1200, 900, 1200, 900};

template <size_t N> void ClearBits(u8 (&aucBits)[N])
{
    for (u8& u : aucBits)
        u = 0;
}
} // namespace

void Dosk_PlayerProfile::SetToDefault(unsigned int uIndex, bool)
{
    // The saved record does not carry this number; its layout follows the chunk's own version.
    m_uVersion = VERSION;
    m_ucChanged = 1;
    DefaultName(uIndex, m_awcName);
    m_uLevelComplete = 0;
    m_uTutorialComplete = 0;
    m_uLastCompletedLevel = NO_LEVEL;
    m_fLevelActualTime = 0.0f;
    for (u32 i = 0; i < LEVEL_ENTRIES; ++i)
    {
        // Nothing achieved yet must not look like a challenge met: 3600 is above every target
        // time, the longest being 1800, and -1 is not the 0 deaths that GetPercentageComplete
        // looks for.
        m_afBestTimes[i] = NO_BEST_TIME;
        m_aiLeastDeaths[i] = -1;
    }
    m_uVelaMomentLevels = 0;
    ClearBits(m_aucDorb);
    ClearBits(m_aucTrune);
    ClearBits(m_aucPimm);
    ClearBits(m_aucYela);
    ClearBits(m_aucCliches);
    ClearBits(m_aucPowerUps);
    Dosk_Menus::UpdateInteriorUnlockedFlags();
}

void Dosk_PlayerProfile::DefaultName(unsigned int uIndex, Orvan_WChar (&awcName)[NAME_LENGTH])
{
    char acName[NAME_LENGTH] = {};
    std::snprintf(acName, sizeof(acName), "Player %u", uIndex + 1);
    for (u32 i = 0; i < NAME_LENGTH; ++i)
        awcName[i] = static_cast<Orvan_WChar>(static_cast<u8>(acName[i]));
    awcName[NAME_LENGTH - 1] = 0;
}

void Dosk_PlayerProfile::SetProfileName(const Orvan_WChar* pwszName)
{
    u32 i = 0;
    for (; pwszName && i < NAME_LENGTH - 1 && pwszName[i]; ++i)
        m_awcName[i] = pwszName[i];
    m_awcName[i] = 0;
    Changed();
}

void Dosk_PlayerProfile::CompleteLevel(unsigned int n)
{
    // Numbers from 32 up have no bit, and shifting by them would be undefined, so they leave the
    // last completed level alone as well.
    if (n >= 32)
        return;
    m_uLastCompletedLevel = n;
    m_uLevelComplete |= 1u << n;
    Dosk_Menus::UpdateInteriorUnlockedFlags();
}

void Dosk_PlayerProfile::CompleteTutorial(unsigned int n)
{
    if (n < 32)
        m_uTutorialComplete |= 1u << n;
}

bool Dosk_PlayerProfile::IsBitSet(const unsigned char* pucBits, unsigned int n, unsigned int uCount)
{
    // Bit 10 is bit 2 of byte 1: 10 / 8 = 1 and 10 % 8 = 2. The count is tested before the byte is
    // read, so a number outside the set does not reach past the array.
    return pucBits && n < uCount && (pucBits[n / 8] >> (n % 8) & 1u);
}

void Dosk_PlayerProfile::SetBit(unsigned char* pucBits, unsigned int n, unsigned int uCount)
{
    if (pucBits && n < uCount)
        pucBits[n / 8] = static_cast<u8>(pucBits[n / 8] | 1u << (n % 8));
}

u32 Dosk_PlayerProfile::CountBits(const unsigned char* pucBits, unsigned int uCount)
{
    u32 uSet = 0;
    for (u32 n = 0; n < uCount; ++n)
        uSet += IsBitSet(pucBits, n, uCount) ? 1 : 0;
    return uSet;
}

void Dosk_PlayerProfile::SetDorbCollected(unsigned int n, bool bShow)
{
    // Unlike SetClicheCollected, this and the three setters after it show the notice again for one
    // already held.
    SetBit(m_aucDorb, n, DORB_COLLECTIBLES);
    Changed();
    if (bShow)
        Dosk_Player_HUD::DisplayDorbCollectibleInterrupt(n);
}

void Dosk_PlayerProfile::SetTruneCollected(unsigned int n, bool bShow)
{
    SetBit(m_aucTrune, n, TRUNE_COLLECTIBLES);
    Changed();
    if (bShow)
        Dosk_Player_HUD::DisplayTruneCollectibleInterrupt(n);
}

void Dosk_PlayerProfile::SetPimmCollected(unsigned int n, bool bShow)
{
    SetBit(m_aucPimm, n, PIMM_COLLECTIBLES);
    Changed();
    if (bShow)
        Dosk_Player_HUD::DisplayPimmCollectibleInterrupt(n);
}

void Dosk_PlayerProfile::SetYelaCollected(unsigned int n, bool bShow)
{
    SetBit(m_aucYela, n, YELA_COLLECTIBLES);
    Changed();
    if (bShow)
        Dosk_Player_HUD::DisplayYelaCollectibleInterrupt(n);
}

void Dosk_PlayerProfile::SetClicheCollected(unsigned int n, bool bShow)
{
    // Read before the bit is set, or each new cliche would look already held and stay silent.
    const bool bHeld = IsBitSet(m_aucCliches, n, CLICHES);
    SetBit(m_aucCliches, n, CLICHES);
    Changed();
    // The range is tested here because a number outside the set reads as not held.
    if (!bShow || bHeld || n >= CLICHES)
        return;
    // An event that cannot be found costs only the sound; the notice still shows.
    if (const Orvan_Sound_Event* pxEvent = Orvan_Sound_Event_Lookup::FindEvent_CalledByMacro(SOUND_CLICHE, false))
        Orvan_Sound_Event_System::PlayEvent(pxEvent, nullptr, nullptr, 1.0f);
    Dosk_Player_HUD::DisplayClicheInterrupt(n);
}

void Dosk_PlayerProfile::UnlockAll()
{
    for (u32 uLevel = 0; uLevel < EPISODE_LEVELS; ++uLevel)
    {
        m_uLevelComplete |= 1u << uLevel;
        m_uLastCompletedLevel = uLevel;
        Dosk_Menus::UpdateInteriorUnlockedFlags();
        // No deaths and a time of 0.0 meet both challenges of each episode, since every target
        // time is above zero. Entry 16 is not an episode and is left alone.
        m_aiLeastDeaths[uLevel] = 0;
        m_afBestTimes[uLevel] = 0.0f;
    }
    for (u32 n = 0; n < DORB_COLLECTIBLES; ++n)
        SetBit(m_aucDorb, n, DORB_COLLECTIBLES);
    for (u32 n = 0; n < TRUNE_COLLECTIBLES; ++n)
        SetBit(m_aucTrune, n, TRUNE_COLLECTIBLES);
    for (u32 n = 0; n < PIMM_COLLECTIBLES; ++n)
        SetBit(m_aucPimm, n, PIMM_COLLECTIBLES);
    for (u32 n = 0; n < YELA_COLLECTIBLES; ++n)
        SetBit(m_aucYela, n, YELA_COLLECTIBLES);
    for (u32 n = 0; n < CLICHES; ++n)
        SetBit(m_aucCliches, n, CLICHES);
    for (u32 n = 0; n < POWER_UPS; ++n)
        SetBit(m_aucPowerUps, n, POWER_UPS);
    Changed();
    // Sets all 32 bits, more than there are mini-game levels; the menus test only the bits of
    // their own levels.
    m_uVelaMomentLevels = 0xFFFFFFFFu;
}

unsigned int Dosk_PlayerProfile::GetCurrentLevelNumber()
{
    const unsigned int n = Dosk_Menus::GetLevelNumberFromFileName(Dosk_Settings::s_acLevelName);
    // Levels that are not episodes share entry 16, so the result can index the 17-entry tables
    // without a further check.
    return n < LEVEL_ENTRIES ? n : LEVEL_ENTRIES - 1;
}

void Dosk_PlayerProfile::SetLevelActualTime(f32 fSeconds)
{
    m_fLevelActualTime = fSeconds;
    // 0.0 is the clock cleared at a level's start, not a time made.
    const unsigned int n = GetCurrentLevelNumber();
    // Only a strictly shorter time replaces the best: with 3600 stored, 540 is taken and a later
    // 600 is not. Entry 16 keeps no best time.
    if (n < EPISODE_LEVELS && fSeconds > 0.0f && fSeconds < m_afBestTimes[n])
        m_afBestTimes[n] = fSeconds;
}

f32 Dosk_PlayerProfile::GetLevelBestTime() const { return GetLevelBestTime(GetCurrentLevelNumber()); }

f32 Dosk_PlayerProfile::GetLevelBestTime(unsigned int n) const { return n < EPISODE_LEVELS ? m_afBestTimes[n] : 0.0f; }

f32 Dosk_PlayerProfile::GetLevelTargetTime() const { return GetLevelTargetTime(GetCurrentLevelNumber()); }

f32 Dosk_PlayerProfile::GetLevelTargetTime(unsigned int n) { return n < EPISODE_LEVELS ? g_fLevelTargetTime[n] : 0.0f; }

void Dosk_PlayerProfile::UnlockVelaMomentLevel(unsigned int n)
{
    if (n < 32)
        m_uVelaMomentLevels |= 1u << n;
}

void Dosk_PlayerProfile::SetLeastDeaths(int iDeaths) { m_aiLeastDeaths[GetCurrentLevelNumber()] = iDeaths; }

int Dosk_PlayerProfile::GetLeastDeaths() const { return m_aiLeastDeaths[GetCurrentLevelNumber()]; }

f32 Dosk_PlayerProfile::GetPercentageComplete() const
{
    u32 A = 0;
    for (u32 n = 0; n < EPISODE_LEVELS; ++n)
        A += m_uLevelComplete >> n & 1u;

    u32 B = 0;
    // A set bit counts only if the collectible exists in the game, so stray bits do not raise the
    // score.
    const auto Found = [&B](const u8* pucBits, u32 uCount, bool (*pfnExists)(int)) {
        for (u32 n = 0; n < uCount; ++n)
            B += IsBitSet(pucBits, n, uCount) && pfnExists(static_cast<int>(n)) ? 1 : 0;
    };
    Found(m_aucDorb, DORB_COLLECTIBLES, Dosk_Dorb_HUD::DoesCollectibleExistInGame);
    Found(m_aucTrune, TRUNE_COLLECTIBLES, Dosk_Trune_HUD::DoesCollectibleExistInGame);
    Found(m_aucPimm, PIMM_COLLECTIBLES, Dosk_Pimm_HUD::DoesCollectibleExistInGame);
    Found(m_aucYela, YELA_COLLECTIBLES, Dosk_Yela_HUD::DoesCollectibleExistInGame);
    Found(m_aucCliches, CLICHES, Dosk_Player_HUD::IsClicheValid);
    // Counted apart from the loop above, so it adds one whatever IsClicheValid answers for it.
    B += IsBitSet(m_aucCliches, CLICHE_ALL, CLICHES) ? 1 : 0;
    // A fixed 31 is added to the four counts: it does not follow what IsClicheValid accepts, and
    // it keeps the divisor below above zero.
    const u32 T = Dosk_Dorb_HUD::GetNumberOfValidCollectiblesInGame() + Dosk_Trune_HUD::GetNumberOfValidCollectiblesInGame() +
                  Dosk_Pimm_HUD::GetNumberOfValidCollectiblesInGame() + Dosk_Yela_HUD::GetNumberOfValidCollectiblesInGame() +
                  31;

    // The challenges are always profile 0's.
    const Dosk_PlayerProfile* pxFirst = Dosk_Settings::GetPlayerProfile(0);
    u32 C = 0;
    for (u32 n = 0; pxFirst && n < EPISODE_LEVELS; ++n)
    {
        // Two challenges per episode make 32 at most. With a target of 600, a best time of 599
        // counts and 600 does not; the default of -1 deaths does not count either.
        C += pxFirst->m_aiLeastDeaths[n] == 0 ? 1 : 0;
        C += pxFirst->m_afBestTimes[n] < g_fLevelTargetTime[n] ? 1 : 0;
    }
    // For 8 of the 16 levels the first term gives 22.5, and 16 of the 32 challenges add 5, so 27.5
    // before any collectible.
    return static_cast<f32>(A) * 45.0f / 16.0f + static_cast<f32>(B) * 45.0f / static_cast<f32>(T) +
           static_cast<f32>(C) * 10.0f / 32.0f;
}

// The profile chunk.

namespace
{
// The options as the chunk carries them (the same in both records).
struct Options
{
    // No member has a default value, so an Options has to be filled, here by Current, before it is
    // described or compared.
    f32 fBrightness, fSfx, fMusic, fVoice;
    bool bAutosave, bSubtitles;
    f32 fOffsetX, fOffsetY;
    struct Pad
    {
        bool bVibrate, bInvertX, bInvertY;
        f32 fSensiX, fSensiY;
    } axPads[2];
    bool bReplaying;

    // The same choices of the player's (bReplaying is none).
    bool SameSettings(const Options& o) const
    {
        const auto SamePad = [](const Pad& a, const Pad& b) {
            return a.bVibrate == b.bVibrate && a.bInvertX == b.bInvertX && a.bInvertY == b.bInvertY &&
                   a.fSensiX == b.fSensiX && a.fSensiY == b.fSensiY;
        };
        return fBrightness == o.fBrightness && fSfx == o.fSfx && fMusic == o.fMusic && fVoice == o.fVoice &&
               bAutosave == o.bAutosave && bSubtitles == o.bSubtitles && fOffsetX == o.fOffsetX &&
               fOffsetY == o.fOffsetY && SamePad(axPads[0], o.axPads[0]) && SamePad(axPads[1], o.axPads[1]);
    }

    static Options Current()
    {
        Options o;
        o.fBrightness = Dosk_Menus::s_fVideoBrightness;
        o.fSfx = Dosk_Menus::s_fAudioSfxVolume;
        o.fMusic = Dosk_Menus::s_fAudioMusicVolume;
        o.fVoice = Dosk_Menus::s_fAudioVoiceVolume;
        o.bAutosave = Dosk_Menus::s_bAutosaveOn;
        o.bSubtitles = Dosk_Menus::s_bSubtitlesOn;
        o.fOffsetX = Dosk_Menus::s_fVideoOffsetX;
        o.fOffsetY = Dosk_Menus::s_fVideoOffsetY;
        for (unsigned int p = 1; p <= 2; ++p)
            o.axPads[p - 1] = {Dosk_Menus::IsVibrateOn(p), Dosk_Menus::IsInvertXOn(p), Dosk_Menus::IsInvertYOn(p),
                               Dosk_Menus::GetControlSensiX(p), Dosk_Menus::GetControlSensiY(p)};
        o.bReplaying = Dosk_Menus::s_bReplayingEpisode;
        return o;
    }
};

// An option value held to [0, 1]; NaN takes the fallback.
void Unit(Orvan_RecordCodec& c, f32& rf, f32 fFallback)
{
    Dosk_SaveChunk::FiniteF32(c, rf, fFallback);
    // The fallback has to come first: NaN fails both comparisons and would pass through unclamped.
    // A 1.5 that was read becomes 1, and -0.2 becomes 0.
    rf = rf < 0.0f ? 0.0f : (rf > 1.0f ? 1.0f : rf);
}

void DescribePad(Orvan_RecordCodec& c, Options::Pad& p)
{
    Dosk_SaveChunk::Bool8(c, p.bVibrate);
    Dosk_SaveChunk::Bool8(c, p.bInvertX);
    Dosk_SaveChunk::Bool8(c, p.bInvertY);
    Unit(c, p.fSensiX, 0.5f);
    Unit(c, p.fSensiY, 0.5f);
}
} // namespace

// The options part of a record as far as the version holds it.
static void DescribeOptions(Orvan_RecordCodec& c, u32 uVersion, Options& o)
{
    using namespace Dosk_SaveChunk;
    // The order is the file's: the second pad lies behind the replay flag, not beside the first.
    // Each version test skips a block that older chunks lack, leaving the caller's value: a
    // version 8 record holds everything up to the first pad and no more.
    if (uVersion >= 4)
    {
        Unit(c, o.fBrightness, 0.5f);
        Unit(c, o.fSfx, 1.0f);
        Unit(c, o.fMusic, 1.0f);
        Unit(c, o.fVoice, 1.0f);
        Bool8(c, o.bAutosave);
    }
    if (uVersion >= 8)
    {
        Bool8(c, o.bSubtitles);
        Unit(c, o.fOffsetX, 0.5f);
        Unit(c, o.fOffsetY, 0.5f);
        DescribePad(c, o.axPads[0]);
    }
    if (uVersion >= 9)
        Bool8(c, o.bReplaying);
    if (uVersion >= 10)
        DescribePad(c, o.axPads[1]);
}

bool Dosk_Chunk_PlayerProfile::WriteToChunkStream(Orvan_Chunk_Stream& rxStream)
{
    // Describing takes non-const references, so it works on copies and the live profiles are not
    // handed to the codec. One snapshot of the options goes into each record.
    Dosk_PlayerProfile axProfiles[Dosk_Settings::NUM_PROFILES];
    Options xOptions = Options::Current();
    return Dosk_SaveChunk::Write(rxStream, ID, LAST_VERSION, [&](Orvan_RecordCodec& c) {
        for (u32 i = 0; i < Dosk_Settings::NUM_PROFILES; ++i)
        {
            axProfiles[i] = *Dosk_Settings::GetPlayerProfile(i);
            axProfiles[i].DescribeSavedRecord(c, LAST_VERSION, axProfiles[i].m_awcName,
                                              [&](Orvan_RecordCodec& o) { DescribeOptions(o, LAST_VERSION, xOptions); });
        }
    });
}

namespace
{
// Both records of a chunk as its version holds them; what an older version
// lacks stays as the game has it now.
struct SavedRecords
{
    Dosk_PlayerProfile axProfiles[Dosk_Settings::NUM_PROFILES];
    // Names arrive in their own buffers, not in the profiles, so that they pass through
    // SetProfileName, which cuts and terminates them. A version 1 chunk has none, and the live
    // name copied beforehand stays.
    Orvan_WChar aawcNames[Dosk_Settings::NUM_PROFILES][Dosk_PlayerProfile::NAME_LENGTH] = {};
    Options axOptions[Dosk_Settings::NUM_PROFILES];
};

bool ReadSavedRecords(const Orvan_Chunk_Header& rxChunk, Orvan_Chunk_Stream& rxStream, SavedRecords& rx)
{
    using P = Dosk_Chunk_PlayerProfile;
    if (rxChunk.m_uVersion < 1 || rxChunk.m_uVersion > P::LAST_VERSION)
        return Dosk_SaveChunk::Refuse(P::ID, "has a version that is not read");
    for (u32 i = 0; i < Dosk_Settings::NUM_PROFILES; ++i)
    {
        // The preload also carries what no version saves, such as the level's actual time, so
        // copying the record back later leaves that unchanged.
        rx.axProfiles[i] = *Dosk_Settings::GetPlayerProfile(i);
        rx.axOptions[i] = Options::Current();
    }
    const u32 uVersion = rxChunk.m_uVersion;
    return Dosk_SaveChunk::Read(rxChunk, rxStream, [&](Orvan_RecordCodec& c) {
        for (u32 i = 0; i < Dosk_Settings::NUM_PROFILES; ++i)
            rx.axProfiles[i].DescribeSavedRecord(c, uVersion, rx.aawcNames[i], [&](Orvan_RecordCodec& o) {
                DescribeOptions(o, uVersion, rx.axOptions[i]);
            });
    });
}
} // namespace

bool Dosk_Chunk_PlayerProfile::RewriteWithCurrentOptions(Orvan_Chunk_Stream& rxIn, Orvan_Chunk_Stream& rxOut,
                                                         bool& rbChanged) const
{
    // Cleared first so that a chunk that cannot be read reports no change.
    rbChanged = false;
    SavedRecords x;
    if (!ReadSavedRecords(*this, rxIn, x))
        return false;
    const Options xNow = Options::Current();
    for (u32 i = 0; i < Dosk_Settings::NUM_PROFILES; ++i)
    {
        if (m_uVersion >= 2)
            x.axProfiles[i].SetProfileName(x.aawcNames[i]);
        // Whether an episode is being replayed is the game's, not an option.
        Options& o = x.axOptions[i];
        const bool bReplaying = o.bReplaying;
        // The comparison must come before the options are replaced, and one differing record is
        // enough. Options that an older chunk lacks were preloaded with the current ones, so they
        // do not count as a difference.
        rbChanged = rbChanged || !o.SameSettings(xNow);
        o = xNow;
        o.bReplaying = bReplaying;
    }
    // Written in the newest layout whatever was read: a version 5 chunk comes out as version 11.
    return Dosk_SaveChunk::Write(rxOut, ID, LAST_VERSION, [&](Orvan_RecordCodec& c) {
        for (u32 i = 0; i < Dosk_Settings::NUM_PROFILES; ++i)
            x.axProfiles[i].DescribeSavedRecord(c, LAST_VERSION, x.axProfiles[i].m_awcName, [&](Orvan_RecordCodec& o) {
                DescribeOptions(o, LAST_VERSION, x.axOptions[i]);
            });
    });
}

bool Dosk_Chunk_PlayerProfile::ReadFromChunkStream(Orvan_Chunk_Stream& rxStream) const
{
    SavedRecords x;
    if (!ReadSavedRecords(*this, rxStream, x))
        return false;
    const u32 uVersion = m_uVersion;
    const auto& axProfiles = x.axProfiles;
    const auto& aawcNames = x.aawcNames;
    const auto& axOptions = x.axOptions;

    // Every field was there: the records are taken, each as its version
    // holds it.
    for (u32 i = 0; i < Dosk_Settings::NUM_PROFILES; ++i)
    {
        Dosk_PlayerProfile& rxLive = *Dosk_Settings::GetPlayerProfile(i);
        rxLive = axProfiles[i];
        if (uVersion >= 2)
            rxLive.SetProfileName(aawcNames[i]);
        const Options& o = axOptions[i];
        // Without the load callback the progress is taken but the options stay; the replay flag
        // below is set either way. Each record sets the same globals, so the last profile's
        // options are the ones that remain.
        if (Dosk_LoadAndSave::s_bIsGameLoadedCallback)
        {
            if (uVersion >= 4)
            {
                Dosk_Menus::s_fVideoBrightness = o.fBrightness;
                Dosk_Menus::SetAudioVolumes(o.fSfx, o.fMusic, o.fVoice);
                Dosk_Menus::s_bAutosaveOn = o.bAutosave;
            }
            for (unsigned int p = 1; p <= 2; ++p)
            {
                // A version 9 chunk holds pad 1 but not pad 2, so only the first is set.
                if (uVersion < (p == 1 ? 8u : 10u))
                    continue;
                if (p == 1)
                {
                    Dosk_Menus::s_bSubtitlesOn = o.bSubtitles;
                    Dosk_Menus::s_fVideoOffsetX = o.fOffsetX;
                    Dosk_Menus::s_fVideoOffsetY = o.fOffsetY;
                }
                const Options::Pad& rxPad = o.axPads[p - 1];
                Dosk_Menus::SetVibrateOn(p, rxPad.bVibrate);
                Dosk_Menus::SetInvertXOn(p, rxPad.bInvertX);
                Dosk_Menus::SetInvertYOn(p, rxPad.bInvertY);
                Dosk_Menus::SetControlSensiX(p, rxPad.fSensiX);
                Dosk_Menus::SetControlSensiY(p, rxPad.fSensiY);
            }
        }
        // Unlike the options, this is cleared by a chunk too old to hold it instead of keeping the
        // current value.
        Dosk_Menus::s_bReplayingEpisode = uVersion >= 9 && o.bReplaying;
        Dosk_Menus::UpdateInteriorUnlockedFlags();
    }
    return true;
}

void Dosk_PlayerProfile::DescribeSavedRecord(Orvan_RecordCodec& c, u32 uVersion, Orvan_WChar* pwszName,
                                             const Dosk_SaveChunk::Describe& fnOptions)
{
    using namespace Dosk_SaveChunk;
    if (uVersion >= 2)
        WideString(c, pwszName, NAME_LENGTH);
    // These sets take 9 + 4 + 10 + 7 + 5 = 35 bytes in every version, which is no multiple of
    // four; the padding at the end brings the record back to a boundary.
    c.Bytes(m_aucDorb, DORB_BYTES).Bytes(m_aucTrune, TRUNE_BYTES).Bytes(m_aucPimm, PIMM_BYTES);
    c.Bytes(m_aucYela, YELA_BYTES).Bytes(m_aucCliches, CLICHE_BYTES);
    if (uVersion >= 3)
        c.U32(m_uLevelComplete).U32(m_uTutorialComplete).U32(m_uLastCompletedLevel);
    // The options lie in the middle of the record, hence the callback; it runs for every version
    // and decides itself which fields are there.
    fnOptions(c);
    if (uVersion >= 5)
        c.Bytes(m_aucPowerUps, POWER_UP_BYTES);
    if (uVersion >= 6)
        c.U32(m_uVelaMomentLevels);
    if (uVersion >= 7)
        for (i32& i : m_aiLeastDeaths)
            c.I32(i);
    if (uVersion >= 11)
    {
        for (f32& f : m_afBestTimes)
        {
            FiniteF32(c, f, NO_BEST_TIME);
            // A negative time would beat every target and count as a challenge met. Zero is kept,
            // because UnlockAll stores it.
            if (f < 0.0f)
                f = NO_BEST_TIME;
        }
    }
    c.PadToAlignment(4);
}
