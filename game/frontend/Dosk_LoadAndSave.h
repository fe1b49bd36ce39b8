#pragma once
// The game's save flow: checkpoints in save blocks and the profile tail
// behind them. So far its state and the header chunk of the profile tail;
// nothing is saved, loaded or restored yet.
#include "engine/core/Orvan_Time_System.h"
#include "engine/core/Orvan_Types.h"
#include "engine/files/Orvan_Chunk_Header.h"

class Orvan_Chunk_Stream;

class Dosk_LoadAndSave
{
public:
    static constexpr u32 LEVEL_FILE_NAME_SIZE = 64;
    static constexpr u32 PROFILE_DESCRIPTION_LENGTH = 64;

    static void DoSave(bool, bool, bool) {}
    static void DoLoad(bool) {}
    static void DoRestoreCheckpoint() {}
    static void Initialise();
    static void Shutdown();
    // A profile load or save is under way.
    static bool IsBusy();

    // Longer names than the store holds are refused (the name stays).
    static bool SetLevelFileName(const char* pszName);
    // What the save slot shows; nothing keeps them on this console.
    static void SetProfileName(unsigned int, const Orvan_WChar*) {}
    static void SetProfileDescription(unsigned int, const Orvan_WChar*) {}
    static void SetProfileDateTime(unsigned int, const Orvan_Time&) {}

    // The level being entered restores the checkpoint saved before it was left.
    static bool s_bIsLoadingSavedCheckpoint;
    // A loaded save is being applied: the options it carries are taken.
    static bool s_bIsGameLoadedCallback;
    // The saved game resumes at its checkpoint rather than its level start.
    static bool s_bSaveReturnsToCheckpoint;
    // The level a saved game resumes in.
    static char s_szLevelFileName[LEVEL_FILE_NAME_SIZE];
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
    static constexpr u32 PERCENT_TEXT_HASH = 0x913B32A9;

    Dosk_Chunk_LoadSave_Header() = default;
    explicit Dosk_Chunk_LoadSave_Header(const Orvan_Chunk_Header& rxHeader) : Orvan_Chunk_Header(rxHeader) {}

    // False when the stream did not take the whole chunk.
    static bool WriteToChunkStream(Orvan_Chunk_Stream& rxStream);
    // False, nothing applied, for another version, a short body or a level
    // name that is no level file's.
    bool ReadFromChunkStream(Orvan_Chunk_Stream& rxStream) const;
};
