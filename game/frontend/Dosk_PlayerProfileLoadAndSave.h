#pragma once
// The profile's operations on the console's memory: start-up scan, manual
// save, autosave, load, directory and delete. A save appends the profile
// tail to the block, hands the whole image to the console half and cuts the
// block back; the console half works on its own copy.
#include "engine/core/Orvan_Types.h"

class Orvan_StaticSaveBlock;

class Dosk_PlayerProfileLoadAndSave
{
public:
    enum
    {
        RESULT_DONE = 0,
        RESULT_IN_PROGRESS = 1,
        RESULT_AUTOSAVE_OFF = 5,
    };
    enum
    {
        OPERATION_NONE = 0,
        OPERATION_LOAD = 1,
        OPERATION_MANUAL_SAVE = 2,
        OPERATION_AUTOSAVE = 3,
        OPERATION_STARTUP = 4,
        OPERATION_DIRECTORY = 5,
        OPERATION_DELETE = 6,
        OPERATION_LOADED = 8,
        // Saved, or saving is not allowed.
        OPERATION_SAVED = 9,
        // The save did not reach the console's memory: the earlier save stands.
        OPERATION_SAVE_FAILED = 10,
        // The load found no save it could use: nothing was applied.
        OPERATION_LOAD_FAILED = 11,
    };

    static void Initialise();
    static void Shutdown();
    static void Startup(Orvan_StaticSaveBlock& rxBlock);
    static void ManualSave(Orvan_StaticSaveBlock& rxBlock);
    static void Autosave(Orvan_StaticSaveBlock& rxBlock);
    // The options accepted since the game in play was last saved, written
    // on the game's own into its save as this run last read or wrote it
    // (the console half's guarded write); nothing else of it changes.
    static void SaveOptions();
    static void Load(Orvan_StaticSaveBlock& rxBlock);
    // Reads what each slot holds into the slots' texts.
    static void GetDirectory(Orvan_StaticSaveBlock& rxBlock);
    static void Delete() { s_bLoadSaveOperationState = OPERATION_DELETE; }
    // Each frame: ends the operation when the console half has finished.
    static void Update();
    // The name is taken by a save in another slot than iNewSlot's.
    static bool Platform_IsProfileNameDuplicate(const Orvan_WChar* pwszName, i32 iNewSlot);
    // The console slot the game saves to from now on (a new game's); a
    // number of no slot changes nothing.
    static void Platform_SetSaveSlot(i32 iSlot);

    // The last profile operation's result; 4 holds the player in the level.
    static u32 s_eResult;
    static u32 s_bLoadSaveOperationState;
    // The profile slot in use (the slot a game was loaded from or made in),
    // -1 none.
    static i32 s_iProfileSlotIndex;
    // The slot a page chose for the load it asks for next (the load list
    // opens on it), -1 none; the game's slot changes only once it loads.
    static i32 s_iSlotChosen;
    // The slot whose texts a save header being read fills; NO_SLOT while
    // the header read is none of a slot's (continuing the game in memory).
    static constexpr u32 NO_SLOT = 0xFFFFFFFFu;
    static u32 s_uReadingProfileNumber;

private:
    // Appends the tail and hands the image over; false when the tail did
    // not fit (nothing is written).
    static bool Save(Orvan_StaticSaveBlock& rxBlock, u32 uOperation, bool bAutosave);
};
