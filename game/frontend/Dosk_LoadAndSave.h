#pragma once
// The game's save flow. Two save blocks: the main block, written when a
// level starts, and the mid-level block, which holds the latest checkpoint
// and is what goes to the console's memory with the profile tail ('dhsl',
// 'rplp', a second terminator) behind its terminator. A save is made into a
// spare block and copied over only when whole, so a checkpoint that does not
// fit leaves the previous one; a block read back is checked whole before
// anything of it is applied.
#include "engine/core/Orvan_Time_System.h"
#include "engine/core/Orvan_Types.h"
#include "engine/files/Orvan_Chunk_Header.h"

#include <vector>

class Orvan_Chunk_Stream;
class Orvan_ProtoSaveBlock;
class Orvan_StaticSaveBlock;

class Dosk_LoadAndSave
{
public:
    static constexpr u32 BLOCK_SIZE = 0x40000;
    static constexpr u32 LEVEL_FILE_NAME_SIZE = 64;

    // Makes the missing blocks, each empty (the magic and a terminator).
    static void Initialise();
    static void Shutdown();

    // A checkpoint (midLevel) or level-start save; refused in the mini-game
    // types for a checkpoint.
    static void DoSave(bool bMidLevel, bool bReturnsToCheckpoint, bool bNotifyHUD);
    // Back to the checkpoint (or the level start), or only the profile
    // tail when the save does not return to its checkpoint.
    static void DoLoad(bool bMidLevel);
    // After a continued level has loaded: puts its saved checkpoint back.
    static void DoRestoreCheckpoint();
    // The level's state from the block, and players to their respawn points.
    static bool DoCheckpointLoad(const Orvan_ProtoSaveBlock& rxBlock);
    // Only the profile tail behind the block's terminator; false (nothing
    // applied) when it is missing or does not hold together.
    static bool DoNonCheckpointLoad(const Orvan_ProtoSaveBlock& rxBlock);
    // A block read from the console's memory: checked whole, its tail
    // applied (profiles and options), and cut back to its checkpoint. False,
    // nothing applied, for a block that does not hold together.
    static bool GameLoadedCallback(Orvan_StaticSaveBlock& rxBlock);
    // A save image of uSize bytes with the options in use in place of its
    // own, every other byte of its game as it was, zeros behind; false (and
    // rxOut empty) when they are the same or the image does not hold together.
    static bool WithCurrentOptions(const u8* pucImage, u32 uSize, std::vector<u8>& rxOut);
    // The save header behind the mid-level block: the level and whether it
    // resumes at the checkpoint are those of the last save.
    static bool RestoreCurrentHeader();
    // The next continue starts the episode from its start.
    static void InvalidateCheckpointSave();

    // A profile load or save is under way.
    static bool IsBusy();
    static u32 GetLoadSaveOperationState();
    // Whether bytes read back are a save image: the magic, chunks that fit,
    // the terminator, and the profile tail right behind it.
    static bool LoadDataValidationFunction(const void* pData, unsigned int uSize, unsigned int uUnused);
    // Where the profile tail starts within the first uLength bytes: behind
    // the first terminator, when the chunks up to it fit; 0 when none.
    static u32 FindProfileTail(const u8* pucData, u32 uLength);

    // The console-memory operations of the profile.
    static void DoMemCardStartup();
    static void DoMemCardSave();
    static void DoMemCardAutosave();
    static void DoMemCardLoad();
    static void DoMemCardDelete();
    static void DoMemCardGetDirectory();

    // Longer names than the store holds are refused (the name stays).
    static bool SetLevelFileName(const char* pszName);
    // What each profile slot shows of the save it holds: the profile's name,
    // a description (the episode or hub and the share complete) and the
    // date. A slot nothing was kept for answers null; slots beyond the five
    // keep nothing. Texts are cut to SLOT_TEXT_LENGTH characters.
    static constexpr u32 PROFILE_SLOTS = 5;
    static constexpr u32 SLOT_TEXT_LENGTH = 64;
    static void SetProfileName(unsigned int uSlot, const Orvan_WChar* pwszName);
    static void SetProfileDescription(unsigned int uSlot, const Orvan_WChar* pwszDescription);
    // A save's description: the place's name by its text id (none for 0),
    // then "\n", the share complete as a whole number and the percent sign.
    static void FormatProfileDescription(u32 uPlace, f32 fPercentage, Orvan_WChar (&awcOut)[SLOT_TEXT_LENGTH + 1]);
    // The date as "YYYY-MM-DD hh:mm"; "--" for a record the clock left
    // empty or that holds no date, so that a slot with a save never reads as
    // empty.
    static void SetProfileDateTime(unsigned int uSlot, const Orvan_Time& rxTime);
    static const Orvan_WChar* GetProfileName(unsigned int uSlot);
    static const Orvan_WChar* GetProfileDescription(unsigned int uSlot);
    static const Orvan_WChar* GetProfileDateTimeText(unsigned int uSlot);
    static void ClearProfileSlot(unsigned int uSlot);
    // Keeps the texts of a save image's header for the slot, nothing else
    // of the image applied; false (the slot left as it was) for an image
    // that does not hold together.
    static bool ReadProfileSlot(const u8* pucImage, u32 uSize, unsigned int uSlot);

    static Orvan_StaticSaveBlock* s_pxMainSaveBlock;
    static Orvan_StaticSaveBlock* s_pxMidLevelSaveBlock;
    static bool s_bDoneSave;
    static bool s_bGameInProgress;
    static bool s_bHasMidLevelSave;
    // The level being entered restores the checkpoint saved before it was left.
    static bool s_bIsLoadingSavedCheckpoint;
    // A loaded save is being applied: the options it carries are taken.
    static bool s_bIsGameLoadedCallback;
    // The saved game resumes at its checkpoint rather than its level start.
    static bool s_bSaveReturnsToCheckpoint;
    // The level a saved game resumes in.
    static char s_szLevelFileName[LEVEL_FILE_NAME_SIZE];

private:
    // Saves into the spare block and copies it over when whole.
    static bool SaveInto(Orvan_StaticSaveBlock& rxBlock);
    static Orvan_StaticSaveBlock* s_pxSpareSaveBlock;
};

// Save chunk "dhsl", the first of the profile tail: the date, profile 0's
// name and percentage, the level to resume and whether it resumes at its
// checkpoint. Version 6 only. The object is the chunk's header as found.
class Dosk_Chunk_LoadSave_Header : public Orvan_Chunk_Header
{
public:
    static constexpr u32 ID = 0x6468736C;
    static constexpr u32 LAST_VERSION = 6;
    static constexpr u32 NAME_LENGTH = 64;
    static constexpr u32 LEVEL_NAME_LENGTH = 128;

    Dosk_Chunk_LoadSave_Header() = default;
    explicit Dosk_Chunk_LoadSave_Header(const Orvan_Chunk_Header& rxHeader) : Orvan_Chunk_Header(rxHeader) {}

    // False when the stream did not take the whole chunk.
    static bool WriteToChunkStream(Orvan_Chunk_Stream& rxStream);
    // False, nothing applied, for another version, a short body or a level
    // name that is no level file's.
    bool ReadFromChunkStream(Orvan_Chunk_Stream& rxStream) const;
};
