#pragma once
// A player's progress kept from one game to the next: levels and tutorials
// done, best times and fewest deaths per level, the four characters'
// collectibles, cliches, power-ups and the unlocked mini-game levels. Two
// exist (Dosk_Settings); all play reads and writes profile 0.
#include "engine/core/Orvan_Types.h"
#include "engine/files/Orvan_Chunk_Header.h"
#include "game/frontend/Dosk_SaveChunk.h"

class Orvan_Chunk_Stream;

class Dosk_PlayerProfile
{
public:
    static constexpr u32 VERSION = 8;
    static constexpr u32 NAME_LENGTH = 16; // characters, the terminator included
    static constexpr u32 NO_LEVEL = 999;
    static constexpr u32 EPISODE_LEVELS = 16;
    static constexpr u32 LEVEL_ENTRIES = 17; // entry 16 stands for every other level
    static constexpr f32 NO_BEST_TIME = 3600.0f;
    // Bits of each set, and its bytes.
    static constexpr u32 DORB_COLLECTIBLES = 72;
    static constexpr u32 TRUNE_COLLECTIBLES = 32;
    static constexpr u32 PIMM_COLLECTIBLES = 80;
    static constexpr u32 YELA_COLLECTIBLES = 56;
    static constexpr u32 CLICHES = 40;
    static constexpr u32 POWER_UPS = 11;
    static constexpr u32 DORB_BYTES = 9, TRUNE_BYTES = 4, PIMM_BYTES = 10, YELA_BYTES = 7, CLICHE_BYTES = 5,
                         POWER_UP_BYTES = 2;
    // The cliche awarded for all the others; it always counts.
    static constexpr u32 CLICHE_ALL = 31;
    static constexpr u32 SOUND_CLICHE = 0x7F5AFD75;

    // The constructor leaves the record as it is; defaults come from here.
    void SetToDefault(unsigned int uIndex, bool bUnused);

    // Cut to 15 characters; null is taken as empty.
    void SetProfileName(const Orvan_WChar* pwszName);
    // The name a profile has by default: "Player 1" for the first.
    static void DefaultName(unsigned int uIndex, Orvan_WChar (&awcName)[NAME_LENGTH]);
    const Orvan_WChar* GetProfileName() const { return m_awcName; }
    bool HasChanged() const { return m_ucChanged != 0; }

    bool IsLevelComplete(unsigned int n) const { return n < 32 && (m_uLevelComplete >> n & 1u); }
    void CompleteLevel(unsigned int n);
    u32 GetLastCompletedLevel() const { return m_uLastCompletedLevel; }
    u32 GetLevelCompleteBitField() const { return m_uLevelComplete; }
    u32 GetTutorialCompleteBitField() const { return m_uTutorialComplete; }
    // As the level's state triggers read them.
    u32 GetLevelCompleteBits() const { return m_uLevelComplete; }
    u32 GetTutorialCompleteBits() const { return m_uTutorialComplete; }
    u8 GetClichesCollectedByte(u32 uByte) const { return uByte < CLICHE_BYTES ? m_aucCliches[uByte] : 0; }
    void CompleteTutorial(unsigned int n);

    u8* GetClichesCollectedBitField() { return m_aucCliches; }
    const u8* GetClichesCollectedBitField() const { return m_aucCliches; }
    const u8* GetDorbCollectedBitField() const { return m_aucDorb; }
    const u8* GetTruneCollectedBitField() const { return m_aucTrune; }
    const u8* GetPimmCollectedBitField() const { return m_aucPimm; }
    const u8* GetYelaCollectedBitField() const { return m_aucYela; }
    u8* GetPowerUpBitField() { return m_aucPowerUps; }
    const u8* GetPowerUpBitField() const { return m_aucPowerUps; }
    // Bit n of a set of uCount bits, least significant bit first; an n at
    // or above the count is never set nor seen.
    static bool IsBitSet(const unsigned char* pucBits, unsigned int n, unsigned int uCount);
    static void SetBit(unsigned char* pucBits, unsigned int n, unsigned int uCount);
    static u32 CountBits(const unsigned char* pucBits, unsigned int uCount);

    // Each marks the profile changed, even for a bit outside the set, and
    // shows the character's notice when asked.
    void SetDorbCollected(unsigned int n, bool bShow);
    void SetTruneCollected(unsigned int n, bool bShow);
    void SetPimmCollected(unsigned int n, bool bShow);
    void SetYelaCollected(unsigned int n, bool bShow);
    // A new cliche shown plays its sound and notice.
    void SetClicheCollected(unsigned int n, bool bShow);
    // Power-up n (0 to 10) has been shown.
    void SetPowerUpSeen(unsigned int n)
    {
        SetBit(m_aucPowerUps, n, POWER_UPS);
        Changed();
    }
    // Everything done, found and unlocked, with perfect times and deaths.
    void UnlockAll();

    // The time of the level just played; a better one of an episode level
    // becomes its best time.
    void SetLevelActualTime(f32 fSeconds);
    f32 GetLevelActualTime() const { return m_fLevelActualTime; }
    // 0.0 for a level that is not an episode.
    f32 GetLevelBestTime() const;
    f32 GetLevelBestTime(unsigned int n) const;
    f32 GetLevelTargetTime() const;
    static f32 GetLevelTargetTime(unsigned int n);
    // Numbers of 32 and above are ignored.
    void UnlockVelaMomentLevel(unsigned int n);
    u32 GetVelaMomentLevels() const { return m_uVelaMomentLevels; }
    // The current level's entry, written without comparing.
    void SetLeastDeaths(int iDeaths);
    int GetLeastDeaths() const;
    // -1 outside the table.
    int GetLeastDeaths(unsigned int n) const { return n < LEVEL_ENTRIES ? m_aiLeastDeaths[n] : -1; }
    // 0 to 100: levels weigh 45, collectibles and cliches 45, the 32
    // challenges (no death, under the target time) 10.
    f32 GetPercentageComplete() const;

    // The level number of the current level (16 for any that is not an
    // episode).
    static unsigned int GetCurrentLevelNumber();

    // One record of the profile chunk as far as the version holds it: the
    // name through the buffer given, the options part through the callback.
    void DescribeSavedRecord(Orvan_RecordCodec& c, u32 uVersion, Orvan_WChar* pwszName,
                             const Dosk_SaveChunk::Describe& fnOptions);

private:
    friend class Dosk_Chunk_PlayerProfile;
    void Changed() { m_ucChanged = 1; }

    u32 m_uVersion;
    u8 m_ucChanged;
    Orvan_WChar m_awcName[NAME_LENGTH];
    u32 m_uLevelComplete;
    u32 m_uTutorialComplete;
    u32 m_uLastCompletedLevel;
    f32 m_fLevelActualTime;
    f32 m_afBestTimes[LEVEL_ENTRIES];
    i32 m_aiLeastDeaths[LEVEL_ENTRIES];
    u32 m_uVelaMomentLevels;
    u8 m_aucDorb[DORB_BYTES];
    u8 m_aucTrune[TRUNE_BYTES];
    u8 m_aucPimm[PIMM_BYTES];
    u8 m_aucYela[YELA_BYTES];
    u8 m_aucCliches[CLICHE_BYTES];
    u8 m_aucPowerUps[POWER_UP_BYTES];
};

// Save chunk "rplp": both profiles and the game's options, behind a save
// block's terminator. Written in version 11; versions 1 to 11 are read, each
// record's fields as far as its version holds them. The object is the
// chunk's header as found.
class Dosk_Chunk_PlayerProfile : public Orvan_Chunk_Header
{
public:
    static constexpr u32 ID = 0x72706C70;
    static constexpr u32 LAST_VERSION = 11;

    Dosk_Chunk_PlayerProfile() = default;
    explicit Dosk_Chunk_PlayerProfile(const Orvan_Chunk_Header& rxHeader) : Orvan_Chunk_Header(rxHeader) {}

    // False when the stream did not take the whole chunk.
    static bool WriteToChunkStream(Orvan_Chunk_Stream& rxStream);
    // The body behind the header; false (nothing applied) for a version not
    // read or a body that does not hold what its version says.
    bool ReadFromChunkStream(Orvan_Chunk_Stream& rxStream) const;
    // The chunk read from rxIn written again to rxOut with the options in
    // use, everything else as read; rbChanged tells whether the options
    // differ from the ones read. False when either stream fails (nothing
    // applied either way).
    bool RewriteWithCurrentOptions(Orvan_Chunk_Stream& rxIn, Orvan_Chunk_Stream& rxOut, bool& rbChanged) const;
};
