#pragma once
// The console half of the profile's load and save: three save slots as
// files in the game's NAND home directory, placeholders for the empty ones,
// the save banner and the free-space check, driven by the save pages
// through the Menu.Vela commands and variables.
//
// One operation at a time is the pages': its state (Flow) names what is
// being read or written for them and which page waits for it, and each
// command a page runs is a move from one state to the next; the page that
// asked (the caller) gets the focus back at its end, while it is still open.
//
// A save writes a copy of the image taken when it begins, and the slot's
// older file (of another name) is deleted only once the new one is
// committed; a save asked for while the NAND is busy waits for it; a failed
// write is reported as such; the slot scan never deletes a file. What the
// game writes on its own (the options accepted) goes only over the slot's
// save as this run last read or wrote it. A listing of the save folder that
// fails takes no slot for free.
#include "engine/core/Orvan_Types.h"

#include <vector>

class Orvan_StaticSaveBlock;

class Dosk_Vela_LoadAndSave
{
public:
    static constexpr u32 SLOTS = 3;
    static constexpr u32 FILE_NAME_SIZE = 13;
    static constexpr u32 NAME_PREFIX_LENGTH = 10;
    static constexpr u32 IMAGE_SIZE = 0x40000;
    static constexpr u32 SPACE_BLOCKS = 48;
    static constexpr u32 SPACE_FILES = 3;
    // Pages.
    static constexpr u32 PAGE_SAVING = 0x64CBF462;
    static constexpr u32 PAGE_STARTUP = 0xA30775BB;
    static constexpr u32 PAGE_STARTUP_BESIDE = 0xA3501935;
    static constexpr u32 PAGE_LOAD_LIST = 0xD99DDCF7;
    static constexpr u32 PAGE_LOADING = 0xD9208CD4;
    static constexpr u32 PAGE_DAMAGED = 0x527319B2;
    static constexpr u32 PAGE_NEW_GAME = 0xEA18AE9E;
    static constexpr u32 PAGE_CONFIRM_OVERWRITE = 0xC7A4B400;
    static constexpr u32 PAGE_BACK_LIST = 0xE2D435FD;
    // Texts of the banner in the "Vela" group.
    static constexpr u32 TEXT_BANNER_TITLE = 0xE0F94AF3;
    static constexpr u32 TEXT_BANNER_COMMENT = 0x3084D696;
    // A save file's last bytes: CHECK_TAG and the CRC-32 of every byte
    // before them, big-endian. A file without them is damaged like any
    // other: damage can zero them as well as any byte.
    static constexpr u32 CHECK_SIZE = 8;
    static constexpr u32 CHECK_TAG = 0x6473636B; // "dsck"
    // Writes the check into the last CHECK_SIZE bytes of an IMAGE_SIZE image.
    static void SealImage(u8* pucImage);
    // True when an IMAGE_SIZE image carries its check and matches it.
    static bool IsImageIntact(const u8* pucImage);

    // Registers the Menu.Vela commands and variables; nothing is under way.
    static void Initialise();
    // Waits for a NAND write or read under way, then writes the options
    // accepted since the game in play was last saved into its slot's save,
    // nothing else of it changed, and waits for that too. A save file not
    // byte for byte as this run last read or wrote it is left alone, in a line.
    static void Shutdown();
    // The same write of the options accepted, begun as the main menu opens;
    // Update ends it. False when nothing was begun (nothing to write, or
    // refused in a line: the options then wait for the next save).
    static bool BeginOptionsSave();
    // Mirrors the NAND state, ends what finished, starts a waiting save;
    // true when the current operation is finished and no save waits.
    static bool Update();

    // The operation the pages wait for. Only the NAND's own write or read
    // (which may be another's: the options, a placeholder) runs beside it:
    // a save or load asked for meanwhile waits for it.
    enum Flow : u8
    {
        // Nothing: the operation is finished, and no page waits.
        FLOW_IDLE,
        // The options accepted, written as the main menu opened: the menu's
        // operation waits for the write.
        FLOW_OPTIONS,
        // A save asked for while the NAND was busy: it begins once it is
        // idle; the page that asked keeps the focus meanwhile.
        FLOW_SAVE_WAITING,
        // The saving page waits for the save's write...
        FLOW_SAVE_WRITING,
        // ...then, the save written, for the empty slots' placeholders and
        // the banner, and its end (Menu.Vela.Finish).
        FLOW_SAVE_WRITTEN,
        // The save failed: the box that says so waits for its OK (or B).
        FLOW_SAVE_FAILED,
        // The save data check at start-up waits for a new game or a load.
        FLOW_STARTUP,
        // The load list a page opened waits for a slot, or its B.
        FLOW_LOAD_LIST,
        // The loading page waits for the NAND, then for the read...
        FLOW_LOAD_WAITING,
        FLOW_LOAD_READING,
        // ...which has ended, whole or not (Menu.Vela.LoadSuccess takes it).
        FLOW_LOAD_READ,
        FLOW_LOAD_UNREAD,
        // The load was refused: the damaged page waits for its OK (or B).
        FLOW_LOAD_REFUSED,
        FLOWS
    };
    static Flow GetFlow() { return s_eFlow; }
    static const char* FlowName(Flow eFlow);
    // Why a save is made, which decides what its end leads to.
    enum Why : u8
    {
        // A page asked for it (a new game, an episode's end, the main
        // menu): its end gives that page back.
        WHY_PAGE,
        // Save game on the pause menu: once written, the menu says so.
        WHY_PAUSE_SAVE,
        // Leave level, saving first: once written the level is left, for
        // the main menu or the hub; a save that failed gives the pause menu
        // back with the level kept.
        WHY_LEAVE_LEVEL,
        WHY_LEAVE_TO_HUB,
    };
    // How a save ended for the one who asked why.
    enum SaveEnd : u8
    {
        SAVE_ENDED_WRITTEN,
        // Saving is off: nothing was written, nor was anything to be.
        SAVE_ENDED_OFF,
        // It failed, or its pages ended it unwritten.
        SAVE_ENDED_NOT_WRITTEN,
    };
    // The save just asked for is made for this reason; false when no save
    // is under way (none began, or it ended at once: saving is off).
    static bool SaveIsFor(Why eWhy);
    // How the last save made for a reason other than a page's ended, once;
    // false while none has.
    static bool TakeSaveEnd(Why& reWhy, SaveEnd& reEnd);

    static void BeginManualSave(const Orvan_StaticSaveBlock& rxBlock) { BeginAutoSave(rxBlock); }
    static void BeginAutoSave(const Orvan_StaticSaveBlock& rxBlock);
    static void BeginStartup(Orvan_StaticSaveBlock& rxBlock);
    static void BeginLoad(Orvan_StaticSaveBlock& rxBlock);
    // A real save in another slot than uNewSlot, the one the name is for,
    // has a file name that starts as this name's (the game in play's too).
    static bool IsProfileNameDuplicate(const Orvan_WChar* pwszName, u32 uNewSlot);
    // Before the first save of a game with no slot: when another slot's
    // save holds its name ("Player 1" begun by name once more), it takes the
    // first default name none holds, as a typed name must; nothing changes
    // while every slot holds a save.
    static void NameAGameWithNoSlot();

    // The file name of a slot's save: the name's first ten characters, each
    // outside [A-Za-z0-9_-] as '_' ("_" for none, never "empty..."), then
    // "." and the slot.
    static void MakeSaveFileName(const Orvan_WChar* pwszName, u32 uSlot, char (&acName)[FILE_NAME_SIZE]);
    // The slots from the home directory: placeholders "empty0" to "empty2",
    // saves by the digit after their last '.'; other names are skipped, and
    // a second file for a slot is left alone (a save beats a placeholder).
    // What is no plain file under a slot's file name is named once. A
    // folder that cannot be listed whole leaves the slots as they were, in
    // a line ending with pszConsequence (no line when null): false.
    static bool ScanSlots(const char* pszConsequence = nullptr);
    // Scans the slots and keeps what each save's header says for the
    // profile slot of the same number (a save whose header cannot be read
    // still shows as taken, by its file name); the headers are left as they
    // were while the NAND is busy.
    static void ReadDirectory();
    // Each slot's save file name without its "." and slot digit, on the
    // load list's text of the slot ("slot_text_1".."slot_text_3").
    static void ShowSlotTexts();
    static u32 SlotTextID(u32 uSlot);

    // The Menu.Vela commands.
    static bool ConsoleCmd_ChooseNewGame(bool bHelp);
    static bool ConsoleCmd_NewGame(unsigned int uSlot, bool bNoParameter, bool bHelp);
    static bool ConsoleCmd_OverwriteGame(bool bHelp);
    static bool ConsoleCmd_CancelOverwrite(bool bHelp);
    static bool ConsoleCmd_LoadGame(unsigned int uSlot, bool bNoParameter, bool bHelp);
    static bool ConsoleCmd_CreateNextFile(bool bHelp);
    static bool ConsoleCmd_SaveSuccess(bool bHelp);
    static bool ConsoleCmd_LoadSuccess(bool bHelp);
    // At start-up the failed load leaves no game, and nothing is saved
    // before the save data check has run again; a load asked for by a page
    // leaves the game loaded before as it was, saving to its own slot.
    static bool ConsoleCmd_LoadFailure(bool bHelp);
    // The load list's way back, and the damaged save's: to the save data
    // check at start-up, else to the page that asked for the load, which
    // ends unloaded.
    static bool ConsoleCmd_CancelLoad(bool bHelp);
    // Ends the operation, but for a load refused as damaged, which its
    // page's OK ends.
    static bool ConsoleCmd_Finish(bool bHelp);
    static bool ConsoleCmd_CheckExisting(bool bHelp);
    static bool ConsoleCmd_CheckNAND(bool bHelp);
    static bool ConsoleCmd_DeleteFiles(bool bHelp);
    static bool ConsoleCmd_ReturnToVelaMenu(bool bHelp);

    static char s_aacSaveFilenames[SLOTS][FILE_NAME_SIZE];
    static bool s_abSaveExists[SLOTS];
    // The slot the game saves to: the one chosen for a new game, or the one
    // a load read once the load has worked.
    static u32 s_uProfileIndex;
    static Orvan_StaticSaveBlock* s_pxLoadBlock;
    // What the pages read (Menu.Vela.*), kept from the flow and the NAND.
    static bool s_bNANDBusy;
    static bool s_bNANDError;
    static bool s_bCreatedBanner;
    static bool s_bNANDCheckFinished;
    static u32 s_uNANDCheckResult;
    // The flow is idle (what Update reports).
    static bool s_bFinished;

private:
    // The NAND's write or read under way, begun by this class.
    enum Writing
    {
        WRITING_NONE,
        WRITING_SAVE,
        WRITING_PLACEHOLDER,
        WRITING_BANNER,
        READING_SAVE,
        // The options accepted, written by the game on its own.
        WRITING_OPTIONS,
    };
    // Moves the flow (the pages' variables follow).
    static void SetFlow(Flow eFlow);
    // The page that asked for the operation gets the focus back, if it is
    // still open (a page closed meanwhile is not opened again by it).
    static void GiveBackTheCaller();
    // A load began at start-up (no page asked for it).
    static bool IsStartupLoad() { return s_uCaller == 0; }
    // The list a load is chosen on again: the start-up's, or a page's.
    static Flow Choosing() { return IsStartupLoad() ? FLOW_STARTUP : FLOW_LOAD_LIST; }
    // The save's end, for whoever asked for it for a reason.
    static void EndSave(SaveEnd eEnd);
    static void StartSave();
    // A save that cannot be written: the pages say it failed.
    static void RefuseSave();
    // Starts writing s_xImage as s_acSavingName; a write refused at once is
    // said and fails the save.
    static void WriteSaveFile();
    static void WriteFinished(bool bCommitted);
    // The slot's save the one being written replaces, while it is still the
    // slot's (null when the slot held none).
    static const char* EarlierSave();
    // Removes the slot's older file once the new save is committed: a save,
    // or a placeholder as this game writes them.
    static void RemoveReplaced(const char* pszName);
    // The first slot that holds no save, the folder read again; -1 when
    // every slot holds one or the folder cannot be listed.
    static i32 FirstFreeSlot();
    // The same of the slots as last listed.
    static i32 FreeSlotListed();
    // A game with no slot takes the first that holds no save; false, in a
    // line, when every slot holds one or the folder cannot be listed.
    static bool TakeAFreeSlot();
    // The save failed, for the pages to show; a slot taken for it is the
    // game's no more.
    static void SaveFailed();
    // The one write the game makes on its own into a slot: the options
    // accepted since, into the slot's save as this run last read or wrote
    // it, and only over that file byte for byte as it was (read back before
    // and once more just before it is replaced); else one line, nothing
    // written. False when nothing was begun.
    static bool WriteAcceptedOptions();
    static void OptionsWriteFailed(i32 iResult);
    // Reads slot s_uReadingSlot's save aside for the load, the loading page
    // up; refused in a line, the load list again.
    static void StartRead();
    // A save refused as damaged: the load has failed, and a page says so.
    static void RefuseLoad();
    static void KeepSlotImage(const std::vector<u8>& rxImage, u32 uSlot, const char* pszName);

    // The image being saved (taken when the save began), the one waiting
    // for the NAND, and the bytes of a load.
    static std::vector<u8> s_xImage;
    static std::vector<u8> s_xWaitingImage;
    static std::vector<u8> s_xReadImage;
    static Flow s_eFlow;
    // Why the save under way is made, and how the last save made for a
    // reason ended (kept until taken).
    static Why s_eWhy;
    static bool s_bSaveEnded;
    static Why s_eEndedWhy;
    static SaveEnd s_eSaveEnd;
    // The page that had the focus when the operation was asked for (0 for
    // the start-up's load); its end gives it back.
    static u32 s_uCaller;
    static Writing s_eWriting;
    static u32 s_uSavingSlot;
    static char s_acSavingName[FILE_NAME_SIZE];
    // The slot's older file, deleted once the new one is committed.
    static char s_acReplacedName[FILE_NAME_SIZE];
    // The file a load is reading, for the line that refuses it, and its slot.
    static char s_acReadingName[FILE_NAME_SIZE];
    static u32 s_uReadingSlot;
    // The bytes of the save file of the slot in play as last read or
    // written, its slot and its name: what the options are written into.
    static std::vector<u8> s_xSlotImage;
    static u32 s_uSlotImageSlot;
    static char s_acSlotImageName[FILE_NAME_SIZE];
    // The slot's save an options write may replace, as it was when begun.
    static std::vector<u8> s_xRewrittenImage;
    // The last listing of the folder failed: the slots are as before it.
    static bool s_bListingFailed;
    // The slot the save under way took as a game with no slot, and what
    // the game had before it.
    static bool s_bSlotTaken;
    static u32 s_uProfileIndexBefore;
    static i32 s_iActiveProfileBefore;
    // Slots whose placeholder failed in this save: not tried again.
    static u32 s_uPlaceholdersFailed;
};
