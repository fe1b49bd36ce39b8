#include "console/nand/Console_NAND.h"
#include "console/os/Console_OS.h"
#include "engine/core/Orvan_CommandConsole.h"
#include "engine/core/Orvan_Endian.h"
#include "engine/core/Orvan_Viewport.h"
#include "engine/files/Orvan_SaveBlock.h"
#include "engine/input/Orvan_Input.h"
#include "engine/platform/Orvan_Vela_Controller.h"
#include "engine/platform/Orvan_Vela_NAND.h"
#include "game/core/Dosk_Core.h"
#include "game/core/Dosk_Game_Core.h"
#include "game/core/Dosk_Settings.h"
#include "game/frontend/Dosk_LoadAndSave.h"
#include "game/frontend/Dosk_Menus.h"
#include "game/frontend/Dosk_PlayerProfile.h"
#include "game/frontend/Dosk_PlayerProfileLoadAndSave.h"
#include "game/frontend/Dosk_Vela_LoadAndSave.h"
#include "tests/support/ConsoleCapture.h"
#include "tests/support/FolderSeen.h"
#include "tests/support/OpenFilesUsedUp.h"
#include "tests/support/TestDisc.h"
#include "tools/TPLWriter.h"
#include "engine/files/Orvan_FileAccess.h"
#include "tests/support/ScratchFolder.h"
#include "tests/engine/gui/GuiTestSupport.h"
#include "tools/LocalisedTextWriter.h"
#include "engine/gui/Orvan_GUIMenu_Element_Text.h"
#include "tools/SaveChunkWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <cstring>
#include <filesystem>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace NAND = Console::NAND;
using WLS = Dosk_Vela_LoadAndSave;
using PLS = Dosk_PlayerProfileLoadAndSave;
using DLS = Dosk_LoadAndSave;

namespace
{
std::atomic<int> s_iFailWrites{0};

// The mid-level block holds a checkpoint of one small chunk.
void PutCheckpoint()
{
    Orvan_StaticSaveBlock& rxMid = *DLS::s_pxMidLevelSaveBlock;
    rxMid.Clear(true);
    const std::vector<u8> xChunk = SaveChunkWriter::Upgrades(1, 0x9D800000u, 1, 1, 1, 1);
    rxMid.AddData(xChunk.data(), static_cast<int>(xChunk.size()));
    rxMid.AddOrvanTerminator();
    DLS::s_bHasMidLevelSave = true;
}

// Runs the console half until the NAND is idle again.
void Settle()
{
    NAND::WaitIdle();
    WLS::Update();
    NAND::WaitIdle();
    WLS::Update();
}
int Size(const char* pszName) { return Orvan_Vela_NAND::GetFileSize(pszName); }
void Put(const char* pszName, u32 uSize)
{
    const std::vector<u8> x(uSize, 0x5A);
    ASSERT_TRUE(Orvan_Vela_NAND::WriteFile(pszName, x.data(), uSize, true, false));
}
// The game in play is slot uSlot's.
void PlayIn(u32 uSlot)
{
    WLS::s_uProfileIndex = uSlot;
    PLS::s_iProfileSlotIndex = static_cast<i32>(uSlot);
}
// A whole save of profile 0 under the name given, into slot 1 unless
// another is given.
void SaveAs(const char16_t* pwszName, u32 uSlot = 1)
{
    Dosk_Settings::GetPlayerProfile(0)->SetProfileName(pwszName);
    PlayIn(uSlot);
    DLS::DoMemCardSave();
    Settle();
}
// The console's clock, fixed while a test runs; unreadable when asked.
struct FixedClock
{
    static inline Console::OS::CalendarTime s_xNow{2026, 12, 13, 0, 16, 45, 7};
    static inline bool s_bReads = true;
    FixedClock()
    {
        s_xNow = {2026, 12, 13, 0, 16, 45, 7};
        s_bReads = true;
        Console::OS::SetClockHook([](Console::OS::CalendarTime* pxTime) {
            *pxTime = s_xNow;
            return s_bReads;
        });
    }
    ~FixedClock() { Console::OS::SetClockHook(nullptr); }
};
constexpr const char16_t* SAVED_AT = u"2026-12-13 16:45";

// A slot text, "(none)" for none.
std::u16string Shown(const Orvan_WChar* pwsz) { return pwsz ? std::u16string(pwsz) : u"(none)"; }

class SaveSlots : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(NAND::SetHostDirectory(m_xFolder.Path().c_str(), true));
        Orvan_CommandConsole::EarlyInitialise();
        Dosk_Settings::Initialise();
        Dosk_Settings::s_eGameType = 0;
        Dosk_Menus::ClearLocalVariables();
        Dosk_Menus::s_bSaveAllowed = true;
        DLS::Initialise();
        DLS::SetLevelFileName("envs\\e03");
        DLS::s_bSaveReturnsToCheckpoint = true;
        PLS::s_iProfileSlotIndex = -1;
        PLS::s_eResult = 0;
        PLS::s_bLoadSaveOperationState = 0;
        s_iFailWrites = 0;
        NAND::SetFaultHook([](const NAND::Request& r) -> std::optional<i32> {
            if (r.call == NAND::Call::Write && !r.issue && s_iFailWrites > 0)
            {
                --s_iFailWrites;
                return NAND::Result_MaxBlocks;
            }
            return std::nullopt;
        });
        PutCheckpoint();
        NewConsoleLines();
    }
    void TearDown() override
    {
        NAND::WaitIdle();
        NAND::SetFaultHook(nullptr);
        DLS::Shutdown();
        for (u32 i = 0; i < WLS::SLOTS; ++i)
        {
            WLS::s_aacSaveFilenames[i][0] = 0;
            WLS::s_abSaveExists[i] = false;
        }
        Orvan_CommandConsole::Shutdown();
    }

    ScratchFolder m_xFolder;
    FixedClock m_xClock;
};
} // namespace

TEST_F(SaveSlots, FileNamesOfProfiles)
{
    struct Case
    {
        const char16_t* pwszName;
        u32 uSlot;
        const char* pszFile;
    };
    const Case axCases[] = {
        {u"Alice", 0, "Alice.0"},         {u"A very long name", 2, "A_very_lon.2"}, {u"", 1, "_.1"},
        {u"../..\\x", 0, "______x.0"},   {u"Empty box", 1, "_mpty_box.1"},         {u"EMPTY", 0, "_MPTY.0"},
        {u"\u00e9t\u00e9", 2, "_t_.2"},   {nullptr, 0, "_.0"},
    };
    for (const Case& c : axCases)
    {
        char acName[WLS::FILE_NAME_SIZE];
        WLS::MakeSaveFileName(c.pwszName, c.uSlot, acName);
        EXPECT_STREQ(acName, c.pszFile);
    }
}

TEST_F(SaveSlots, TheScanReadsSlotsAndDeletesNothing)
{
    for (const char* psz : {"Bob.1", "empty0", "banner.bin", "noext", "x.7", "Carl.1", "empty1", "empty9"})
        Put(psz, 16);
    WLS::ScanSlots();
    EXPECT_STREQ(WLS::s_aacSaveFilenames[0], "empty0");
    EXPECT_FALSE(WLS::s_abSaveExists[0]);
    // Of two saves for a slot one is kept (the first listed), a placeholder
    // never beats a save.
    EXPECT_TRUE(WLS::s_abSaveExists[1]);
    const std::string xKept = WLS::s_aacSaveFilenames[1];
    EXPECT_TRUE(xKept == "Bob.1" || xKept == "Carl.1") << xKept;
    EXPECT_STREQ(WLS::s_aacSaveFilenames[2], "");
    for (const char* psz : {"Bob.1", "empty0", "Carl.1", "empty1", "x.7"})
        EXPECT_EQ(Size(psz), 16) << psz;
    // Names alike in their first ten characters are one save's.
    Orvan_Vela_NAND::DeleteFile("Carl.1");
    WLS::ScanSlots();
    EXPECT_TRUE(WLS::IsProfileNameDuplicate(u"Bob", 0));
    EXPECT_FALSE(WLS::IsProfileNameDuplicate(u"Bill", 0));
    EXPECT_FALSE(WLS::IsProfileNameDuplicate(u"Bob", 1)) << "the slot being made over";
    // Bob's game in play takes its name from a new game in another slot.
    WLS::s_uProfileIndex = 1;
    EXPECT_TRUE(WLS::IsProfileNameDuplicate(u"Bob", 2));
}

TEST_F(SaveSlots, ASaveReplacesTheSlotsFileOnlyOnceCommitted)
{
    const u32 uUsed = DLS::s_pxMidLevelSaveBlock->GetUsed();
    SaveAs(u"Alice");
    EXPECT_EQ(Size("Alice.1"), static_cast<int>(WLS::IMAGE_SIZE));
    EXPECT_TRUE(WLS::s_abSaveExists[1]);
    EXPECT_EQ(PLS::s_eResult, static_cast<u32>(PLS::RESULT_IN_PROGRESS));
    // The block is the checkpoint again; the image written held the tail.
    EXPECT_EQ(DLS::s_pxMidLevelSaveBlock->GetUsed(), uUsed);
    std::vector<u8> xImage(WLS::IMAGE_SIZE);
    ASSERT_TRUE(Orvan_Vela_NAND::ReadFile("Alice.1", xImage.data(), WLS::IMAGE_SIZE, false));
    EXPECT_TRUE(DLS::LoadDataValidationFunction(xImage.data(), WLS::IMAGE_SIZE, 0));
    WLS::ConsoleCmd_SaveSuccess(false);
    EXPECT_EQ(PLS::s_bLoadSaveOperationState, static_cast<u32>(PLS::OPERATION_SAVED));
    WLS::ConsoleCmd_Finish(false);
    PLS::Update();
    EXPECT_EQ(PLS::s_eResult, static_cast<u32>(PLS::RESULT_DONE));

    // Renamed, the profile's new file is written first; the old one goes after.
    s_iFailWrites = 1;
    NewConsoleLines();
    SaveAs(u"Alicia");
    EXPECT_EQ(Size("Alice.1"), static_cast<int>(WLS::IMAGE_SIZE)) << "the earlier save stands";
    EXPECT_LT(Size("Alicia.1"), 0) << "no empty file is left to be taken for a save";
    // The failure is said, with the file and why, even with no page to show it.
    EXPECT_EQ(NewConsoleLines(),
              std::vector<std::string>{"Save: Alicia.1 could not be written (no room left (a full disc or a file size "
                                       "limit)); the earlier save is kept"});
    WLS::ConsoleCmd_SaveSuccess(false);
    EXPECT_EQ(PLS::s_bLoadSaveOperationState, static_cast<u32>(PLS::OPERATION_SAVE_FAILED));
    EXPECT_TRUE(WLS::s_bNANDError);
    SaveAs(u"Alicia");
    EXPECT_EQ(Size("Alicia.1"), static_cast<int>(WLS::IMAGE_SIZE));
    EXPECT_LT(Size("Alice.1"), 0);
    EXPECT_STREQ(WLS::s_aacSaveFilenames[1], "Alicia.1");
}

TEST_F(SaveSlots, ASaveAskedForWhileTheNANDIsBusyWaitsForIt)
{
    Dosk_Settings::GetPlayerProfile(0)->SetProfileName(u"First");
    PlayIn(0);
    DLS::DoMemCardSave();
    // The second is asked for before the first has been seen to end.
    Dosk_Settings::GetPlayerProfile(0)->SetProfileName(u"Second");
    PlayIn(2);
    DLS::DoMemCardSave();
    // The page finishing the first save does not end the operation.
    WLS::ConsoleCmd_Finish(false);
    PLS::Update();
    EXPECT_EQ(PLS::s_eResult, static_cast<u32>(PLS::RESULT_IN_PROGRESS));
    NAND::WaitIdle();
    Settle();
    Settle();
    EXPECT_EQ(Size("First.0"), static_cast<int>(WLS::IMAGE_SIZE));
    EXPECT_EQ(Size("Second.2"), static_cast<int>(WLS::IMAGE_SIZE));
}

TEST_F(SaveSlots, NothingIsSavedWithoutRoomForTheProfile)
{
    Orvan_StaticSaveBlock& rxMid = *DLS::s_pxMidLevelSaveBlock;
    rxMid.Clear(true);
    std::vector<u8> xFiller(WLS::IMAGE_SIZE - 8 - 16 - 100, 0);
    Orvan_BE_WriteU32(&xFiller[0], 0x7A7A7A7A);
    Orvan_BE_WriteU32(&xFiller[4], static_cast<u32>(xFiller.size()));
    rxMid.AddData(xFiller.data(), static_cast<int>(xFiller.size()));
    rxMid.AddOrvanTerminator();
    const u32 uUsed = rxMid.GetUsed();
    SaveAs(u"Alice");
    EXPECT_LT(Size("Alice.1"), 0);
    EXPECT_EQ(PLS::s_bLoadSaveOperationState, static_cast<u32>(PLS::OPERATION_SAVE_FAILED));
    EXPECT_EQ(PLS::s_eResult, static_cast<u32>(PLS::RESULT_DONE));
    EXPECT_EQ(rxMid.GetUsed(), uUsed);
    // Saving not allowed answers at once and writes nothing.
    rxMid.Clear(true);
    rxMid.AddOrvanTerminator();
    Dosk_Menus::s_bSaveAllowed = false;
    SaveAs(u"Alice");
    EXPECT_LT(Size("Alice.1"), 0);
    EXPECT_EQ(PLS::s_bLoadSaveOperationState, static_cast<u32>(PLS::OPERATION_SAVED));
    // Autosave off starts nothing.
    Dosk_Menus::s_bAutosaveOn = false;
    DLS::DoMemCardAutosave();
    EXPECT_EQ(PLS::s_eResult, static_cast<u32>(PLS::RESULT_AUTOSAVE_OFF));
}

TEST_F(SaveSlots, ALoadAppliesOnlyASaveThatHoldsTogether)
{
    Dosk_PlayerProfile& p = *Dosk_Settings::GetPlayerProfile(0);
    p.CompleteLevel(5);
    SaveAs(u"Alice");
    std::vector<u8> xGood(WLS::IMAGE_SIZE);
    ASSERT_TRUE(Orvan_Vela_NAND::ReadFile("Alice.1", xGood.data(), WLS::IMAGE_SIZE, false));
    const u32 uTail = DLS::FindProfileTail(xGood.data(), WLS::IMAGE_SIZE);
    ASSERT_GT(uTail, 0u);
    const u32 uProfile = uTail + Orvan_BE_ReadU32(&xGood[uTail + 4]);

    struct Case
    {
        const char* pszName;
        std::function<void(std::vector<u8>&)> fnDamage;
        bool bSize; // written at the right size
    };
    const Case axCases[] = {
        {"a short file", [](std::vector<u8>& x) { x.resize(1000); }, false},
        {"no magic", [](std::vector<u8>& x) { x[0] = 'X'; }, true},
        {"a chunk of size 0", [](std::vector<u8>& x) { Orvan_BE_WriteU32(&x[12], 0); }, true},
        {"a chunk past the end", [](std::vector<u8>& x) { Orvan_BE_WriteU32(&x[12], 0x50000); }, true},
        {"no header first", [&](std::vector<u8>& x) { Orvan_BE_WriteU32(&x[uTail], 0x61626364); }, true},
        {"an odd size in the tail", [&](std::vector<u8>& x) { Orvan_BE_WriteU32(&x[uTail + 4], 70); }, true},
        {"no second terminator",
         [&](std::vector<u8>& x) {
             for (u32 i = uProfile; i < x.size(); i += 4)
                 Orvan_BE_WriteU32(&x[i], i % 8 ? 16 : 0x41414141);
         },
         true},
        {"profiles cut short",
         [&](std::vector<u8>& x) { Orvan_BE_WriteU32(&x[uProfile + 4], Orvan_BE_ReadU32(&x[uProfile + 4]) - 200); },
         true},
    };
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.pszName);
        SetUp();
        std::vector<u8> x = xGood;
        c.fnDamage(x);
        // Checked again, so that what is refused is the structure.
        if (x.size() == WLS::IMAGE_SIZE)
            WLS::SealImage(x.data());
        Orvan_Vela_NAND::DeleteFile("Alice.1");
        ASSERT_TRUE(Orvan_Vela_NAND::WriteFile("Alice.1", x.data(), static_cast<u32>(x.size()), true, false));
        const std::vector<u8> xCheckpoint(DLS::s_pxMidLevelSaveBlock->GetStart(),
                                          DLS::s_pxMidLevelSaveBlock->GetStart() + DLS::s_pxMidLevelSaveBlock->GetUsed());
        WLS::ScanSlots();
        DLS::DoMemCardLoad();
        WLS::ConsoleCmd_LoadGame(1, false, false);
        Settle();
        if (c.bSize)
            WLS::ConsoleCmd_LoadSuccess(false);
        EXPECT_FALSE(Dosk_Menus::s_bSaveAllowed);
        EXPECT_FALSE(p.IsLevelComplete(5));
        EXPECT_STREQ(DLS::s_szLevelFileName, "envs\\e03");
        EXPECT_NE(PLS::s_bLoadSaveOperationState, static_cast<u32>(PLS::OPERATION_LOADED));
        // The checkpoint in memory is as it was.
        EXPECT_EQ(std::vector<u8>(DLS::s_pxMidLevelSaveBlock->GetStart(),
                                  DLS::s_pxMidLevelSaveBlock->GetStart() + DLS::s_pxMidLevelSaveBlock->GetUsed()),
                  xCheckpoint);
    }

    // The whole save loads: profile and level back, the block a checkpoint
    // again.
    SetUp();
    DLS::SetLevelFileName("envs\\other");
    ASSERT_TRUE(Orvan_Vela_NAND::WriteFile("Alice.1", xGood.data(), WLS::IMAGE_SIZE, true, false));
    WLS::ScanSlots();
    DLS::DoMemCardLoad();
    WLS::ConsoleCmd_LoadGame(1, false, false);
    Settle();
    WLS::ConsoleCmd_LoadSuccess(false);
    EXPECT_EQ(PLS::s_bLoadSaveOperationState, static_cast<u32>(PLS::OPERATION_LOADED));
    EXPECT_TRUE(p.IsLevelComplete(5));
    EXPECT_EQ(std::u16string(p.GetProfileName()), u"Alice");
    EXPECT_STREQ(DLS::s_szLevelFileName, "envs\\e03");
    EXPECT_TRUE(DLS::s_bGameInProgress);
    EXPECT_EQ(DLS::s_pxMidLevelSaveBlock->GetUsed(), uTail);
    // The header behind the checkpoint is still the last save's.
    DLS::SetLevelFileName("envs\\other");
    EXPECT_TRUE(DLS::RestoreCurrentHeader());
    EXPECT_STREQ(DLS::s_szLevelFileName, "envs\\e03");
}

// One byte changed anywhere in a save file, even where the structure still
// holds (a letter of the name), refuses the whole save in one line naming
// the file; the file is kept as it is. Damage that also zeroes the check is
// damage too: no save goes unchecked.
TEST_F(SaveSlots, ASaveDamagedByOneByteIsRefusedWholeAndKept)
{
    Dosk_PlayerProfile& p = *Dosk_Settings::GetPlayerProfile(0);
    p.CompleteLevel(5);
    SaveAs(u"Alice");
    std::vector<u8> xGood(WLS::IMAGE_SIZE);
    ASSERT_TRUE(Orvan_Vela_NAND::ReadFile("Alice.1", xGood.data(), WLS::IMAGE_SIZE, false));
    const u8 aucName[] = {0, 'l', 0, 'i', 0, 'c', 0, 'e'};
    const auto itName = std::search(xGood.begin(), xGood.end(), std::begin(aucName), std::end(aucName));
    ASSERT_NE(itName, xGood.end());
    const i64 iName = static_cast<i64>(itName - xGood.begin()) + 1;
    const struct
    {
        const char* pszWhere;
        i64 iAt; // the byte changed; -1 for none
        bool bCheckZeroed;
    } axCases[] = {
        {"a letter of the name", iName, false},
        {"the game's first byte", 0, false},
        {"the zeros behind the game", WLS::IMAGE_SIZE / 2, false},
        {"the check's tag", WLS::IMAGE_SIZE - WLS::CHECK_SIZE, false},
        {"the check", WLS::IMAGE_SIZE - 1, false},
        {"the check zeroed", -1, true},
        {"the game's first byte, the check zeroed", 0, true},
        {"a letter of the name, the check zeroed", iName, true},
    };
    for (const auto& c : axCases)
    {
        SCOPED_TRACE(c.pszWhere);
        SetUp();
        p.SetToDefault(0, false);
        std::vector<u8> x = xGood;
        if (c.bCheckZeroed)
            std::fill(x.end() - WLS::CHECK_SIZE, x.end(), 0);
        if (c.iAt >= 0)
            x[static_cast<size_t>(c.iAt)] ^= 0x01;
        ASSERT_TRUE(Orvan_Vela_NAND::WriteFile("Alice.1", x.data(), WLS::IMAGE_SIZE, true, false));
        WLS::ScanSlots();
        DLS::DoMemCardLoad();
        WLS::ConsoleCmd_LoadGame(1, false, false);
        Settle();
        NewConsoleLines();
        WLS::ConsoleCmd_LoadSuccess(false);
        EXPECT_EQ(NewConsoleLines(), std::vector<std::string>{"Save: Alice.1 is damaged (its bytes do not match "
                                                              "their check); nothing was loaded"});
        EXPECT_NE(PLS::s_bLoadSaveOperationState, static_cast<u32>(PLS::OPERATION_LOADED));
        EXPECT_FALSE(Dosk_Menus::s_bSaveAllowed);
        EXPECT_FALSE(p.IsLevelComplete(5));
        EXPECT_NE(std::u16string(p.GetProfileName()), u"Amice");
        EXPECT_STREQ(DLS::s_szLevelFileName, "envs\\e03");
        std::vector<u8> xKept(WLS::IMAGE_SIZE);
        ASSERT_TRUE(Orvan_Vela_NAND::ReadFile("Alice.1", xKept.data(), WLS::IMAGE_SIZE, false));
        EXPECT_EQ(xKept, x) << "the file is kept as it was";
    }
}

// A save file of any other size than a save's is refused in one line naming
// it, and kept as it is.
TEST_F(SaveSlots, ASaveOfTheWrongSizeIsRefusedInOneLineNamingIt)
{
    Dosk_PlayerProfile& p = *Dosk_Settings::GetPlayerProfile(0);
    p.CompleteLevel(5);
    SaveAs(u"Alice");
    std::vector<u8> xGood(WLS::IMAGE_SIZE);
    ASSERT_TRUE(Orvan_Vela_NAND::ReadFile("Alice.1", xGood.data(), WLS::IMAGE_SIZE, false));
    const std::string szHost = m_xFolder.File("Alice.1");
    const u64 uHuge = u64(3) << 30;
    const struct
    {
        const char* pszCase;
        u64 uSize;
        const char* pszLine;
    } axCases[] = {
        {"cut short", 1000, "Save: Alice.1 is damaged (it holds 1000 bytes, not a save's 262144); nothing was loaded"},
        {"its check cut off", WLS::IMAGE_SIZE - WLS::CHECK_SIZE,
         "Save: Alice.1 is damaged (it holds 262136 bytes, not a save's 262144); nothing was loaded"},
        {"bytes added", WLS::IMAGE_SIZE + 16,
         "Save: Alice.1 is damaged (it holds 262160 bytes, not a save's 262144); nothing was loaded"},
        {"empty", 0, "Save: Alice.1 is damaged (it holds 0 bytes, not a save's 262144); nothing was loaded"},
        {"3 GiB", uHuge,
         "Save: Alice.1 is damaged (it holds more than 2 GiB, not a save's 262144 bytes); nothing was loaded"},
    };
    for (const auto& c : axCases)
    {
        SCOPED_TRACE(c.pszCase);
        SetUp();
        p.SetToDefault(0, false);
        std::vector<u8> x = xGood;
        x.resize(std::min<u64>(c.uSize, WLS::IMAGE_SIZE + 16), 0x5A);
        m_xFolder.Write("Alice.1", x);
        if (c.uSize > x.size())
        {
            ASSERT_EQ(truncate(szHost.c_str(), static_cast<off_t>(c.uSize)), 0);
        }
        WLS::ScanSlots();
        ASSERT_TRUE(WLS::s_abSaveExists[1]) << "listed as a save";
        DLS::DoMemCardLoad();
        NewConsoleLines();
        WLS::ConsoleCmd_LoadGame(1, false, false);
        Settle();
        EXPECT_EQ(NewConsoleLines(), std::vector<std::string>{c.pszLine});
        EXPECT_NE(PLS::s_bLoadSaveOperationState, static_cast<u32>(PLS::OPERATION_LOADED));
        EXPECT_FALSE(Dosk_Menus::s_bSaveAllowed);
        EXPECT_FALSE(p.IsLevelComplete(5));
        struct stat xInfo;
        ASSERT_EQ(stat(szHost.c_str(), &xInfo), 0);
        EXPECT_EQ(static_cast<u64>(xInfo.st_size), c.uSize) << "the file is kept as it was";
        if (c.uSize == x.size())
        {
            std::vector<u8> xKept;
            ASSERT_TRUE(m_xFolder.Read("Alice.1", xKept));
            EXPECT_EQ(xKept, x);
        }
        // Saving is off after it, and says so.
        SaveAs(u"Alice");
        EXPECT_EQ(NewConsoleLines(), std::vector<std::string>{"Save: saving is off (after a damaged or failed load, or "
                                                              "too little room); nothing was written"});
        ASSERT_EQ(stat(szHost.c_str(), &xInfo), 0);
        EXPECT_EQ(static_cast<u64>(xInfo.st_size), c.uSize);
    }
    std::remove(szHost.c_str());
}

// The load page may signal before the read has ended: the load waits for it,
// and an intact save is neither called damaged nor does it switch saving off.
TEST_F(SaveSlots, ALoadSignalledBeforeTheReadHasEndedWaitsForIt)
{
    Dosk_PlayerProfile& p = *Dosk_Settings::GetPlayerProfile(0);
    p.CompleteLevel(5);
    SaveAs(u"Alice");
    p.SetToDefault(0, false);
    WLS::ScanSlots();
    DLS::DoMemCardLoad();
    WLS::ConsoleCmd_LoadGame(1, false, false);
    NewConsoleLines();
    WLS::ConsoleCmd_LoadSuccess(false);
    EXPECT_EQ(NewConsoleLines(), std::vector<std::string>{});
    EXPECT_EQ(PLS::s_bLoadSaveOperationState, static_cast<u32>(PLS::OPERATION_LOADED));
    EXPECT_TRUE(p.IsLevelComplete(5));
    EXPECT_TRUE(Dosk_Menus::s_bSaveAllowed);

    // A signal with no read behind it changes nothing.
    WLS::ConsoleCmd_LoadSuccess(false);
    EXPECT_EQ(NewConsoleLines(), std::vector<std::string>{"Save: no save has been read to load; nothing changes"});
    EXPECT_EQ(PLS::s_bLoadSaveOperationState, static_cast<u32>(PLS::OPERATION_LOADED));
    EXPECT_TRUE(Dosk_Menus::s_bSaveAllowed);

    // Saving goes on; switched off, it says so.
    WLS::ConsoleCmd_Finish(false);
    PLS::Update();
    Orvan_Vela_NAND::DeleteFile("Alice.1");
    SaveAs(u"Alice");
    EXPECT_EQ(Size("Alice.1"), static_cast<int>(WLS::IMAGE_SIZE));
    EXPECT_EQ(NewConsoleLines(), std::vector<std::string>{});
    WLS::ConsoleCmd_Finish(false);
    PLS::Update();
    Dosk_Menus::s_bSaveAllowed = false;
    NewConsoleLines();
    SaveAs(u"Alice");
    EXPECT_EQ(NewConsoleLines(), std::vector<std::string>{"Save: saving is off (after a damaged or failed load, or too "
                                                          "little room); nothing was written"});
}

TEST_F(SaveSlots, EverySlotShowsTheSaveItHolds)
{
    // The level is no episode's and no text is loaded: the description is
    // the share alone, with "%".
    SaveAs(u"Alice");
    EXPECT_EQ(Shown(DLS::GetProfileName(1)), u"Alice") << "kept once the save is committed";
    EXPECT_EQ(Shown(DLS::GetProfileDescription(1)), u"\n0%");
    EXPECT_EQ(Shown(DLS::GetProfileDateTimeText(1)), SAVED_AT) << "the console's clock at the save";
    // The clock moves on; what is read back is the date of the save.
    FixedClock::s_xNow = {2027, 1, 2, 6, 9, 5, 0};

    // Read back from the console's memory; saves that cannot be read keep
    // their slots by their file names, and nothing is deleted.
    Put("Carl.0", 100);
    Put("Bob.2", WLS::IMAGE_SIZE);
    for (u32 i = 0; i < DLS::PROFILE_SLOTS; ++i)
        DLS::ClearProfileSlot(i);
    WLS::ReadDirectory();
    const struct
    {
        u32 uSlot;
        const char16_t* pwszName;
        const char16_t* pwszDescription;
        const char16_t* pwszDate;
    } axSlots[] = {
        {0, u"Carl", u"(none)", u"--"},
        {1, u"Alice", u"\n0%", SAVED_AT},
        {2, u"Bob", u"(none)", u"--"},
        {3, u"(none)", u"(none)", u"(none)"},
    };
    for (const auto& x : axSlots)
    {
        EXPECT_EQ(Shown(DLS::GetProfileName(x.uSlot)), x.pwszName) << x.uSlot;
        EXPECT_EQ(Shown(DLS::GetProfileDescription(x.uSlot)), x.pwszDescription) << x.uSlot;
        EXPECT_EQ(Shown(DLS::GetProfileDateTimeText(x.uSlot)), x.pwszDate) << x.uSlot;
    }
    EXPECT_EQ(Size("Carl.0"), 100);
    EXPECT_EQ(Size("Bob.2"), static_cast<int>(WLS::IMAGE_SIZE));

    // A loaded slot's texts come from its header; continuing reads the
    // header again and changes no slot.
    DLS::SetProfileName(1, u"Other");
    DLS::SetProfileName(0, u"Zed");
    DLS::DoMemCardLoad();
    WLS::ConsoleCmd_LoadGame(1, false, false);
    Settle();
    WLS::ConsoleCmd_LoadSuccess(false);
    EXPECT_EQ(PLS::s_bLoadSaveOperationState, static_cast<u32>(PLS::OPERATION_LOADED));
    EXPECT_EQ(Shown(DLS::GetProfileName(1)), u"Alice");
    EXPECT_EQ(Shown(DLS::GetProfileDateTimeText(1)), SAVED_AT);
    EXPECT_TRUE(DLS::RestoreCurrentHeader());
    EXPECT_EQ(Shown(DLS::GetProfileName(0)), u"Zed");

    // Texts are cut to what a slot holds; there are five slots.
    const std::u16string xLong(100, u'x');
    DLS::SetProfileDescription(4, xLong.c_str());
    EXPECT_EQ(Shown(DLS::GetProfileDescription(4)), xLong.substr(0, DLS::SLOT_TEXT_LENGTH));
    DLS::SetProfileName(DLS::PROFILE_SLOTS, u"Nobody");
    EXPECT_EQ(DLS::GetProfileName(DLS::PROFILE_SLOTS), nullptr);
    EXPECT_FALSE(DLS::ReadProfileSlot(nullptr, 0, 1));

    // Deleting every save forgets them all.
    WLS::ConsoleCmd_DeleteFiles(false);
    for (u32 uSlot = 0; uSlot < WLS::SLOTS; ++uSlot)
        EXPECT_EQ(DLS::GetProfileName(uSlot), nullptr) << uSlot;
}

TEST_F(SaveSlots, ASlotsDateIsTheClocksAtTheSaveAndNoneWithoutADate)
{
    // Without a clock the save is still made, undated.
    FixedClock::s_bReads = false;
    SaveAs(u"Bob");
    EXPECT_EQ(Size("Bob.1"), static_cast<int>(WLS::IMAGE_SIZE));
    EXPECT_EQ(Shown(DLS::GetProfileName(1)), u"Bob");
    EXPECT_EQ(Shown(DLS::GetProfileDateTimeText(1)), u"--");
    FixedClock::s_bReads = true;
    SaveAs(u"Bob");
    EXPECT_EQ(Shown(DLS::GetProfileDateTimeText(1)), SAVED_AT);

    // A record read from a save shows only when it is a date.
    const struct
    {
        Orvan_Time xTime;
        const char16_t* pwszShown;
    } axCases[] = {
        {{2026, 2, 28, 6, 23, 59, 59}, u"2026-02-28 23:59"},
        {{2024, 2, 29, 4, 0, 0, 0}, u"2024-02-29 00:00"},
        {{1, 1, 1, 1, 9, 5, 0}, u"0001-01-01 09:05"},
        {{}, u"--"},
        {{2026, 2, 29, 0, 12, 0, 0}, u"--"},
        {{2026, 4, 31, 0, 12, 0, 0}, u"--"},
        {{2026, 13, 1, 0, 12, 0, 0}, u"--"},
        {{2026, 1, 0, 0, 12, 0, 0}, u"--"},
        {{2026, 1, 1, 0, 24, 0, 0}, u"--"},
        {{2026, 1, 1, 0, 12, 255, 0}, u"--"},
        {{0, 1, 1, 0, 12, 0, 0}, u"--"},
    };
    for (const auto& c : axCases)
    {
        DLS::SetProfileDateTime(2, c.xTime);
        EXPECT_EQ(Shown(DLS::GetProfileDateTimeText(2)), c.pwszShown)
            << c.xTime.uYear << "-" << int(c.xTime.uMonth) << "-" << int(c.xTime.uDay);
    }
}

namespace
{
// The remote on controller slot 0 with the keys the test holds.
class HeldKeys : public Orvan_Controller
{
public:
    HeldKeys() : Orvan_Controller(0, KEYS, AllocateKeyValues(KEYS), AllocateKeyValues(KEYS))
    {
        Orvan_Input::RegisterController(0, this);
    }
    ~HeldKeys() override { Orvan_Input::UnregisterController(0); }
    void Hold(u32 uKey, bool bHeld) { m_pfCurrent[uKey] = bHeld ? 1.0f : 0.0f; }

private:
    static constexpr u32 KEYS = Orvan_Vela_Controller::NUM_KEYS;
};
} // namespace

TEST_F(SaveSlots, ANewGameTakesAnEmptySlotAtOnceAndAFullOneOnlyOnceConfirmed)
{
    SaveAs(u"Alice");
    WLS::ConsoleCmd_Finish(false);
    Put("empty0", 16);
    WLS::ScanSlots();
    HeldKeys xRemote;
    Dosk_PlayerProfile& p = *Dosk_Settings::GetPlayerProfile(0);
    const struct
    {
        u32 uSlot;
        bool bHeld2;
        bool bFinished; // at once, without the overwrite page
        u32 uIndex;
    } axCases[] = {{0, false, true, 0}, {1, false, false, 1}, {2, true, true, 2}, {7, true, false, 2}};
    for (const auto& c : axCases)
    {
        SCOPED_TRACE(c.uSlot);
        Dosk_Settings::Initialise();
        WLS::s_bFinished = false;
        xRemote.Hold(Orvan_Vela_Controller::KEY_2, c.bHeld2);
        WLS::ConsoleCmd_NewGame(c.uSlot, false, false);
        EXPECT_EQ(WLS::s_bFinished, c.bFinished);
        EXPECT_EQ(WLS::s_uProfileIndex, c.uIndex);
        // Holding the remote's 2 opens the whole game; a slot of none is ignored.
        EXPECT_EQ(p.IsLevelComplete(15), c.bHeld2 && c.uSlot < WLS::SLOTS);
    }
    WLS::s_uProfileIndex = 1;
    WLS::ConsoleCmd_OverwriteGame(false);
    EXPECT_TRUE(WLS::s_bFinished);
    EXPECT_EQ(Size("Alice.1"), static_cast<int>(WLS::IMAGE_SIZE)) << "nothing is written before the save";

    // Asked for help, leaving for the console's menu only says what it does.
    NewConsoleLines();
    EXPECT_TRUE(WLS::ConsoleCmd_ReturnToVelaMenu(true));
    EXPECT_EQ(NewConsoleLines(), std::vector<std::string>{"Returns to the Vela Menu"});
}

namespace
{
// What a test lays under a name in the save folder, as another program (or
// the game before) left it.
enum class Laid
{
    SAVE,        // a save's size, its bytes no save's: one that cannot be read
    CUT,         // a save cut short
    PLACEHOLDER, // as the game writes placeholders: a save's size
    SMALL,       // 16 bytes
    PIPE,
    SOCKET,
    LOOP,        // a link to itself
    DEVICE_LINK, // a link to /dev/zero
    FOLDER,
};
void Lay(const ScratchFolder& rxFolder, const char* pszName, Laid e)
{
    const std::string szPath = rxFolder.File(pszName);
    switch (e)
    {
    case Laid::SAVE:
    case Laid::PLACEHOLDER: rxFolder.Write(pszName, std::vector<u8>(WLS::IMAGE_SIZE, 0x5A)); break;
    case Laid::CUT: rxFolder.Write(pszName, std::vector<u8>(1000, 0x5A)); break;
    case Laid::SMALL: rxFolder.Write(pszName, std::vector<u8>(16, 0x5A)); break;
    case Laid::PIPE: ASSERT_EQ(mkfifo(szPath.c_str(), 0600), 0); break;
    case Laid::SOCKET: ASSERT_TRUE(ScratchSocket(szPath)); break;
    case Laid::LOOP: ASSERT_EQ(symlink(szPath.c_str(), szPath.c_str()), 0); break;
    case Laid::DEVICE_LINK: ASSERT_EQ(symlink("/dev/zero", szPath.c_str()), 0); break;
    case Laid::FOLDER: ASSERT_EQ(mkdir(szPath.c_str(), 0700), 0); break;
    }
}
// What stands under a name, never opened: its kind, file and size, and a
// plain file's bytes.
std::string Standing(const ScratchFolder& rxFolder, const char* pszName)
{
    struct stat x;
    if (lstat(rxFolder.File(pszName).c_str(), &x) != 0)
        return "nothing";
    std::string sz = std::to_string(x.st_mode & S_IFMT) + " " + std::to_string(x.st_ino) + " " + std::to_string(x.st_size);
    std::vector<u8> xBytes;
    if (S_ISREG(x.st_mode) && rxFolder.Read(pszName, xBytes))
        sz += " " + std::to_string(std::hash<std::string>()(std::string(xBytes.begin(), xBytes.end())));
    return sz;
}
// Empties the save folder and starts again on it.
void AFreshFolder(const ScratchFolder& rxFolder)
{
    std::filesystem::remove_all(rxFolder.Path());
    std::filesystem::create_directory(rxFolder.Path());
}
// What the console's layers report (a file that is no plain file, ...).
std::vector<std::string> s_axReports;
} // namespace

// A game with no slot (a level begun by name) takes the first slot that
// holds no save, replacing its placeholder, and keeps it; a save that cannot
// be read or is cut short, and another program's file named like a save,
// hold their slots. With every slot held nothing is written and the save
// fails in one line. Only a placeholder as the game writes them is removed:
// anything else in its place is named once and left alone. Its name is one
// no other slot's save holds, as a typed name must be: the default name
// next free when another game begun by name was saved before.
TEST_F(SaveSlots, AGameWithNoSlotTakesAFreeOneAndNeverAnotherGamesSave)
{
    const std::string NOT_USED = " in the save folder cannot be used: ";
    const struct
    {
        const char* pszCase;
        std::vector<std::pair<const char*, Laid>> axFiles;
        const char* pszWritten; // null: nothing
        const char* pszGone;    // the placeholder replaced
        std::vector<std::string> axLines;
        std::vector<std::string> axReports;
        const char16_t* pwszName = u"Player 1";
    } axCases[] = {
        {"an empty folder", {}, "Player_1.0", nullptr, {}, {}},
        {"the first slot taken",
         {{"ba.0", Laid::SAVE}, {"empty1", Laid::PLACEHOLDER}, {"empty2", Laid::PLACEHOLDER}},
         "Player_1.1",
         "empty1",
         {},
         {}},
        {"only the last free", {{"ba.0", Laid::SAVE}, {"ia.1", Laid::SAVE}}, "Player_1.2", nullptr, {}, {}},
        {"a save cut short in the first slot",
         {{"ba.0", Laid::CUT}, {"empty1", Laid::PLACEHOLDER}},
         "Player_1.1",
         "empty1",
         {},
         {}},
        {"another program's files named like saves",
         {{"notes.0", Laid::SMALL}, {"x.1", Laid::PIPE}},
         "Player_1.2",
         nullptr,
         {},
         {"NAND: x.1" + NOT_USED + "it is a pipe, not a file\n"}},
        {"a pipe for the placeholder", {{"ba.0", Laid::SAVE}, {"empty1", Laid::PIPE}}, "Player_1.1", nullptr, {},
         {"NAND: empty1" + NOT_USED + "it is a pipe, not a file\n"}},
        {"a socket for the placeholder", {{"ba.0", Laid::SAVE}, {"empty1", Laid::SOCKET}}, "Player_1.1", nullptr, {},
         {"NAND: empty1" + NOT_USED + "it is not a plain file\n"}},
        {"a link loop for the placeholder", {{"ba.0", Laid::SAVE}, {"empty1", Laid::LOOP}}, "Player_1.1", nullptr, {},
         {"NAND: empty1" + NOT_USED + "its path loops through symbolic links\n"}},
        {"a link to a device for the placeholder",
         {{"ba.0", Laid::SAVE}, {"empty1", Laid::DEVICE_LINK}},
         "Player_1.1",
         nullptr,
         {},
         {"NAND: empty1" + NOT_USED + "it is a device, not a file\n"}},
        {"a folder for the placeholder", {{"ba.0", Laid::SAVE}, {"empty1", Laid::FOLDER}}, "Player_1.1", nullptr, {},
         {"NAND: empty1" + NOT_USED + "it is a folder, not a file\n"}},
        {"a placeholder of another size",
         {{"ba.0", Laid::SAVE}, {"empty1", Laid::SMALL}},
         "Player_1.1",
         nullptr,
         {"Save: empty1 is no placeholder of this game's (it holds 16 bytes); it is left alone"},
         {}},
        {"every slot taken", {{"ba.0", Laid::SAVE}, {"ia.1", Laid::SAVE}, {"ja.2", Laid::SAVE}}, nullptr, nullptr,
         {"Save: every slot holds another game's save, and this game has no slot of its own; nothing was written"},
         {}},
        {"every slot's save cut short or another program's",
         {{"ba.0", Laid::CUT}, {"ia.1", Laid::SMALL}, {"x.2", Laid::PIPE}},
         nullptr,
         nullptr,
         {"Save: every slot holds another game's save, and this game has no slot of its own; nothing was written"},
         {"NAND: x.2" + NOT_USED + "it is a pipe, not a file\n"}},
        {"its name another slot's", {{"Player_1.0", Laid::SAVE}}, "Player_2.1", nullptr, {}, {}, u"Player 2"},
        // Named once, though the save goes elsewhere.
        {"a folder under its name in another slot", {{"Player_1.0", Laid::FOLDER}}, "Player_2.1", nullptr, {},
         {"NAND: Player_1.0" + NOT_USED + "it is a folder, not a file\n"}, u"Player 2"},
        {"a pipe under its name in another slot", {{"Player_1.0", Laid::PIPE}}, "Player_2.1", nullptr, {},
         {"NAND: Player_1.0" + NOT_USED + "it is a pipe, not a file\n"}, u"Player 2"},
        {"a socket under its name in another slot", {{"Player_1.0", Laid::SOCKET}}, "Player_2.1", nullptr, {},
         {"NAND: Player_1.0" + NOT_USED + "it is not a plain file\n"}, u"Player 2"},
        {"a link loop under its name in another slot", {{"Player_1.0", Laid::LOOP}}, "Player_2.1", nullptr, {},
         {"NAND: Player_1.0" + NOT_USED + "its path loops through symbolic links\n"}, u"Player 2"},
        {"the next names too",
         {{"Player_2.0", Laid::SAVE}, {"Player_1.1", Laid::SAVE}},
         "Player_3.2",
         nullptr,
         {},
         {},
         u"Player 3"},
        {"its name taken, every slot too",
         {{"Player_1.0", Laid::SAVE}, {"ia.1", Laid::SAVE}, {"ja.2", Laid::SAVE}},
         nullptr,
         nullptr,
         {"Save: every slot holds another game's save, and this game has no slot of its own; nothing was written"},
         {}},
    };
    const Console::OS::ReportHook pfnBefore =
        Console::OS::SetReportHook([](const char* psz) { s_axReports.push_back(psz); });
    for (const auto& c : axCases)
    {
        SCOPED_TRACE(c.pszCase);
        AFreshFolder(m_xFolder);
        SetUp();
        std::vector<std::string> axBefore;
        for (const auto& [pszName, eLaid] : c.axFiles)
        {
            Lay(m_xFolder, pszName, eLaid);
            axBefore.push_back(Standing(m_xFolder, pszName));
        }
        s_axReports.clear();
        Dosk_Settings::GetPlayerProfile(0)->SetProfileName(u"Player 1");
        // The folder was never read: no save data check ran.
        DLS::DoMemCardSave();
        Settle();
        for (std::size_t i = 0; i < c.axFiles.size(); ++i)
        {
            const char* pszName = c.axFiles[i].first;
            if (!c.pszGone || std::strcmp(pszName, c.pszGone) != 0)
            {
                EXPECT_EQ(Standing(m_xFolder, pszName), axBefore[i]) << pszName << " left as it was";
            }
        }
        EXPECT_EQ(NewConsoleLines(), c.axLines);
        EXPECT_EQ(s_axReports, c.axReports);
        WLS::ConsoleCmd_SaveSuccess(false);
        EXPECT_EQ(std::u16string(Dosk_Settings::GetPlayerProfile(0)->GetProfileName()), c.pwszName);
        if (c.pszWritten)
        {
            EXPECT_EQ(Size(c.pszWritten), static_cast<int>(WLS::IMAGE_SIZE));
            const u32 uSlot = static_cast<u32>(c.pszWritten[9] - '0');
            EXPECT_EQ(PLS::s_iProfileSlotIndex, static_cast<i32>(uSlot));
            EXPECT_EQ(Shown(DLS::GetProfileName(uSlot)), c.pwszName) << "the name the save holds";
            if (c.pszGone)
            {
                EXPECT_EQ(Standing(m_xFolder, c.pszGone), "nothing");
            }
            EXPECT_EQ(PLS::s_bLoadSaveOperationState, static_cast<u32>(PLS::OPERATION_SAVED));
            // The slot is the game's from now on.
            Put("zz.0", 16);
            DLS::DoMemCardSave();
            Settle();
            EXPECT_EQ(PLS::s_iProfileSlotIndex, c.pszWritten[9] - '0');
            EXPECT_EQ(NewConsoleLines(), std::vector<std::string>{}) << "each named once";
            EXPECT_EQ(s_axReports, c.axReports) << "each named once";
        }
        else
        {
            EXPECT_EQ(PLS::s_iProfileSlotIndex, -1);
            EXPECT_EQ(PLS::s_bLoadSaveOperationState, static_cast<u32>(PLS::OPERATION_SAVE_FAILED));
        }
    }
    Console::OS::SetReportHook(pfnBefore);
    AFreshFolder(m_xFolder);
}

namespace
{
// The options a player may choose, as the game holds them.
std::vector<float> Chosen()
{
    using M = Dosk_Menus;
    return {float(M::IsVibrateOn(1)), float(M::IsInvertXOn(1)), float(M::IsInvertYOn(1)), M::GetControlSensiX(1),
            float(M::IsInvertYOn(2)), float(M::s_bSubtitlesOn), M::s_fAudioMusicVolume, float(M::s_bAutosaveOn)};
}
void Choose()
{
    using M = Dosk_Menus;
    M::SetVibrateOn(1, false);
    M::SetInvertXOn(1, true);
    M::SetInvertYOn(1, true);
    M::SetControlSensiX(1, 0.25f);
    M::SetInvertYOn(2, true);
    M::s_bSubtitlesOn = true;
    M::s_fAudioMusicVolume = 0.5f;
    M::s_bAutosaveOn = false;
}
// The options a slot's save holds (slot 1's unless another is given):
// loaded over the defaults.
std::vector<float> SavedIn(const char* pszFile, u32 uSlot = 1)
{
    Dosk_Menus::ClearLocalVariables();
    WLS::ScanSlots();
    DLS::DoMemCardLoad();
    WLS::ConsoleCmd_LoadGame(uSlot, false, false);
    Settle();
    WLS::ConsoleCmd_LoadSuccess(false);
    EXPECT_EQ(PLS::s_bLoadSaveOperationState, static_cast<u32>(PLS::OPERATION_LOADED)) << pszFile;
    return Chosen();
}
std::vector<u8> Bytes(const char* pszFile)
{
    std::vector<u8> x(WLS::IMAGE_SIZE);
    EXPECT_TRUE(Orvan_Vela_NAND::ReadFile(pszFile, x.data(), WLS::IMAGE_SIZE, false)) << pszFile;
    return x;
}
} // namespace

// Options chosen after the game in play was saved or loaded are written into
// its save when the program ends: the checkpoint and the header before them
// byte for byte as they were, the profile's progress too. Options as saved,
// a game with no slot, or saving off write nothing; a write that fails says
// so and keeps the save.
TEST_F(SaveSlots, OptionsChosenSinceTheLastSaveAreWrittenIntoItAtTheEnd)
{
    Dosk_PlayerProfile& p = *Dosk_Settings::GetPlayerProfile(0);
    p.CompleteLevel(5);
    SaveAs(u"Alice");
    const std::vector<float> xDefaults = Chosen();
    const std::vector<u8> xSaved = Bytes("Alice.1");
    const u32 uTail = DLS::FindProfileTail(xSaved.data(), WLS::IMAGE_SIZE);
    const u32 uProfiles = uTail + Orvan_BE_ReadU32(&xSaved[uTail + 4]);
    Choose();
    const std::vector<float> xChosen = Chosen();
    ASSERT_NE(xChosen, xDefaults);
    // Progress made since is not the options'.
    p.CompleteLevel(6);
    WLS::Shutdown();
    const std::vector<u8> xWritten = Bytes("Alice.1");
    EXPECT_TRUE(WLS::IsImageIntact(xWritten.data()));
    EXPECT_TRUE(std::equal(xSaved.begin(), xSaved.begin() + uProfiles, xWritten.begin()))
        << "the checkpoint and the save's header are as they were";
    EXPECT_EQ(SavedIn("Alice.1"), xChosen);
    EXPECT_TRUE(p.IsLevelComplete(5));
    EXPECT_FALSE(p.IsLevelComplete(6));
    EXPECT_EQ(std::u16string(p.GetProfileName()), u"Alice");

    // Ended with the options as saved: nothing is written (a write would
    // have used up the failure).
    SavedIn("Alice.1");
    s_iFailWrites = 1;
    WLS::Shutdown();
    EXPECT_EQ(s_iFailWrites, 1) << "a write with nothing to write";
    s_iFailWrites = 0;
    EXPECT_EQ(Bytes("Alice.1"), xWritten);

    // An options page left open keeps only what was accepted.
    const auto Exec = [](const char16_t* psz) { return Orvan_CommandConsole::Execute(psz, nullptr, nullptr); };
    Dosk_Menus::Options_RegisterConsoleVars();
    SavedIn("Alice.1");
    ASSERT_TRUE(Exec(u"Menu.Audio.Init"));
    Dosk_Menus::s_fAudioMusicVolume = 0.75f;
    Dosk_Menus::s_bSubtitlesOn = false;
    WLS::Shutdown();
    EXPECT_EQ(Bytes("Alice.1"), xWritten) << "the sound page's changes";
    ASSERT_TRUE(Exec(u"Menu.Audio.DeInit"));
    SavedIn("Alice.1");
    ASSERT_TRUE(Exec(u"Menu.Controls.Init"));
    ASSERT_TRUE(Exec(u"Menu.Control.InvertX false"));
    WLS::Shutdown();
    EXPECT_EQ(Bytes("Alice.1"), xWritten) << "the controls page's changes";
    ASSERT_TRUE(Exec(u"Menu.Controls.DeInit"));

    // No game in play, or saving off: nothing.
    for (bool bSlot : {false, true})
    {
        SavedIn("Alice.1");
        Dosk_Menus::SetInvertYOn(1, false);
        PLS::s_iProfileSlotIndex = bSlot ? 1 : -1;
        Dosk_Menus::s_bSaveAllowed = !bSlot;
        WLS::Shutdown();
        EXPECT_EQ(Bytes("Alice.1"), xWritten) << (bSlot ? "saving off" : "no slot");
        Dosk_Menus::s_bSaveAllowed = true;
    }

    // A write that fails is said, and the save stays.
    SavedIn("Alice.1");
    Dosk_Menus::SetInvertYOn(1, false);
    s_iFailWrites = 1;
    NewConsoleLines();
    WLS::Shutdown();
    EXPECT_EQ(NewConsoleLines(),
              std::vector<std::string>{"Save: Alice.1 could not be written (no room left (a full disc or a file size "
                                       "limit)); the earlier save is kept"});
    EXPECT_EQ(Bytes("Alice.1"), xWritten);
}

namespace
{
// The plain files a folder holds and their bytes (none for no folder).
std::map<std::string, std::vector<u8>> FilesIn(const std::string& szFolder)
{
    std::map<std::string, std::vector<u8>> x;
    std::error_code xError;
    for (const auto& e : std::filesystem::directory_iterator(szFolder, xError))
    {
        std::ifstream xIn(e.path(), std::ios::binary);
        x[e.path().filename().string()].assign(std::istreambuf_iterator<char>(xIn), std::istreambuf_iterator<char>());
    }
    return x;
}
} // namespace

// Each save and each load renews what the end-of-run write rewrites: the
// options go into the latest save of the game in play, its progress kept,
// and no other file changes.
TEST_F(SaveSlots, EachSaveAndLoadRenewsWhatTheEndOfRunWriteRewrites)
{
    Dosk_PlayerProfile& p = *Dosk_Settings::GetPlayerProfile(0);
    const auto Load = [](u32 uSlot) {
        WLS::ScanSlots();
        DLS::DoMemCardLoad();
        WLS::ConsoleCmd_LoadGame(uSlot, false, false);
        Settle();
        WLS::ConsoleCmd_LoadSuccess(false);
        ASSERT_EQ(PLS::s_bLoadSaveOperationState, static_cast<u32>(PLS::OPERATION_LOADED));
        WLS::ConsoleCmd_Finish(false);
        PLS::Update();
    };
    const auto SaveAgain = [] {
        DLS::DoMemCardSave();
        Settle();
        WLS::ConsoleCmd_Finish(false);
        PLS::Update();
    };
    // Each begins with Bob's game (level 7 done) saved in slot 2, then
    // Alice's (level 5 done) in slot 1.
    const struct
    {
        const char* pszCase;
        std::function<void()> fnPlay;
        const char* pszFile;
        u32 uSlot;
        u32 uLevel; // done, and in the save
    } axCases[] = {
        {"a second save", [&] { p.CompleteLevel(6); SaveAgain(); }, "Alice.1", 1, 6},
        {"a third save", [&] { p.CompleteLevel(6); SaveAgain(); p.CompleteLevel(8); SaveAgain(); }, "Alice.1", 1, 8},
        {"a load, then a save", [&] { p.SetToDefault(0, false); Load(1); p.CompleteLevel(6); SaveAgain(); }, "Alice.1",
         1, 6},
        {"another slot's game loaded", [&] { Load(2); }, "Bob.2", 2, 7},
        {"another slot's game loaded and saved", [&] { Load(2); p.CompleteLevel(9); SaveAgain(); }, "Bob.2", 2, 9},
        {"back to the first game, then a save",
         [&] { Load(2); Load(1); p.CompleteLevel(6); SaveAgain(); }, "Alice.1", 1, 6},
    };
    for (const auto& c : axCases)
    {
        SCOPED_TRACE(c.pszCase);
        AFreshFolder(m_xFolder);
        SetUp();
        p.SetToDefault(0, false);
        p.CompleteLevel(7);
        SaveAs(u"Bob", 2);
        p.SetToDefault(0, false);
        p.CompleteLevel(5);
        SaveAs(u"Alice");
        c.fnPlay();
        std::map<std::string, std::vector<u8>> xOthers = FilesIn(m_xFolder.Path());
        xOthers.erase(c.pszFile);
        Choose();
        const std::vector<float> xChosen = Chosen();
        NewConsoleLines();
        WLS::Shutdown();
        EXPECT_EQ(NewConsoleLines(), std::vector<std::string>{});
        std::map<std::string, std::vector<u8>> xAfter = FilesIn(m_xFolder.Path());
        xAfter.erase(c.pszFile);
        EXPECT_TRUE(xAfter == xOthers) << "another file written";
        p.SetToDefault(0, false);
        EXPECT_EQ(SavedIn(c.pszFile, c.uSlot), xChosen) << c.pszFile;
        EXPECT_TRUE(p.IsLevelComplete(c.uLevel)) << c.pszFile;
    }
}

// The end-of-run write goes only over the slot's file as this run last read
// or wrote it. Changed, cut, deleted or moved away by another program since
// (its folder too), the file, or what stands in its place, is left as it
// is, and one line names it.
TEST_F(SaveSlots, TheEndOfRunWriteLeavesAFileChangedSinceAlone)
{
    Dosk_PlayerProfile& p = *Dosk_Settings::GetPlayerProfile(0);
    // The same game's later save, made elsewhere.
    p.CompleteLevel(5);
    SaveAs(u"Alice");
    const std::vector<u8> xLater = Bytes("Alice.1");
    ScratchFolder xAway;
    const std::string szFolder = m_xFolder.Path();
    const std::string szHost = m_xFolder.File("Alice.1");
    const std::string NOT_SAVED = "; the options accepted are not saved";
    const std::string CHANGED = "Save: Alice.1 was changed since this run last read or wrote it" + NOT_SAVED;
    const std::string GONE = "Save: Alice.1 was deleted or moved since this run last read or wrote it" + NOT_SAVED;
    const struct
    {
        const char* pszCase;
        std::function<void()> fnMeddle;
        std::string szLine;
    } axCases[] = {
        {"another save copied over it", [&] { m_xFolder.Write("Alice.1", xLater); }, CHANGED},
        {"cut short", [&] { ASSERT_EQ(truncate(szHost.c_str(), 1000), 0); }, CHANGED},
        {"deleted", [&] { ASSERT_EQ(std::remove(szHost.c_str()), 0); }, GONE},
        {"moved away, another game's save in its slot",
         [&] {
             std::filesystem::rename(szHost, xAway.File("Alice.1"));
             m_xFolder.Write("Other.1", xLater);
         },
         GONE},
        {"its folder removed", [&] { std::filesystem::remove_all(szFolder); },
         "Save: Alice.1 cannot be read back (the save folder " + szFolder + " is gone)" + NOT_SAVED},
    };
    for (const auto& c : axCases)
    {
        SCOPED_TRACE(c.pszCase);
        AFreshFolder(m_xFolder);
        SetUp();
        SaveAs(u"Alice");
        Choose();
        c.fnMeddle();
        const std::map<std::string, std::vector<u8>> xLeft = FilesIn(szFolder);
        const bool bFolder = std::filesystem::exists(szFolder);
        NewConsoleLines();
        WLS::Shutdown();
        EXPECT_EQ(NewConsoleLines(), std::vector<std::string>{c.szLine});
        EXPECT_TRUE(FilesIn(szFolder) == xLeft) << "the folder as the other program left it";
        EXPECT_EQ(std::filesystem::exists(szFolder), bFolder);
    }
    AFreshFolder(m_xFolder);
}

// A save that fails says why in its one line, the save folder removed or
// replaced by a file during the run too, and that the earlier save is kept
// only when the slot had one and it is still there.
TEST_F(SaveSlots, AFailedSaveSaysWhyAndWhetherTheEarlierSaveIsKept)
{
    const std::string szFolder = m_xFolder.Path();
    const std::string NO_ROOM = "Save: Alice.1 could not be written (no room left (a full disc or a file size limit))";
    const struct
    {
        const char* pszCase;
        std::function<void()> fnBefore;
        std::string szLine;
    } axCases[] = {
        {"a full disc", [] { s_iFailWrites = 1; }, NO_ROOM + "; the earlier save is kept"},
        {"a full disc, the slot's first save",
         [] {
             Orvan_Vela_NAND::DeleteFile("Alice.1");
             WLS::ScanSlots();
             s_iFailWrites = 1;
         },
         NO_ROOM},
        {"the save folder removed", [&] { std::filesystem::remove_all(szFolder); },
         "Save: Alice.1 could not be written (the save folder " + szFolder + " is gone)"},
        {"a file in the save folder's place",
         [&] {
             std::filesystem::remove_all(szFolder);
             std::ofstream(szFolder) << "not a folder";
         },
         "Save: Alice.1 could not be written (the save folder " + szFolder + " is not a folder)"},
        // The save folder names what stands under the save's name once, as
        // the first save fails; each save asked for after it says why too.
        {"a folder under its name, a second save",
         [&] {
             std::filesystem::remove(m_xFolder.File("Alice.1"));
             std::filesystem::create_directory(m_xFolder.File("Alice.1"));
             SaveAs(u"Alice");
         },
         "Save: Alice.1 could not be written (it is a folder, not a file)"},
        {"a pipe under its name, a second save",
         [&] {
             std::filesystem::remove(m_xFolder.File("Alice.1"));
             ASSERT_EQ(mkfifo(m_xFolder.File("Alice.1").c_str(), 0600), 0);
             SaveAs(u"Alice");
         },
         "Save: Alice.1 could not be written (it is a pipe, not a file)"},
    };
    for (const auto& c : axCases)
    {
        SCOPED_TRACE(c.pszCase);
        AFreshFolder(m_xFolder);
        SetUp();
        SaveAs(u"Alice");
        ASSERT_EQ(Size("Alice.1"), static_cast<int>(WLS::IMAGE_SIZE));
        c.fnBefore();
        NewConsoleLines();
        SaveAs(u"Alice");
        EXPECT_EQ(NewConsoleLines(), std::vector<std::string>{c.szLine});
        WLS::ConsoleCmd_SaveSuccess(false);
        EXPECT_EQ(PLS::s_bLoadSaveOperationState, static_cast<u32>(PLS::OPERATION_SAVE_FAILED));
    }
    AFreshFolder(m_xFolder);
}

// A save that failed, then the run's end: what the run last read or wrote
// of the slot is still the earlier save. With the folder whole again the
// options accepted go into that save, whose game the next run loads with
// them; else one line says why and the folder is left as it is.
TEST_F(SaveSlots, AFailedSaveThenTheRunsEnd)
{
    Dosk_PlayerProfile& p = *Dosk_Settings::GetPlayerProfile(0);
    const std::string szFolder = m_xFolder.Path();
    static NAND::Call s_eRefused;
    static i32 s_iRefusal = NAND::Result_Ok;
    enum class Cause
    {
        FULL,
        READ_ONLY,
        FOLDER_REMOVED,
    };
    const struct
    {
        const char* pszCase;
        Cause eCause;
        bool bWholeAgain;
        std::string szEndLine; // empty: none, the options written
    } axCases[] = {
        {"a full disc, room again", Cause::FULL, true, ""},
        {"a full disc still", Cause::FULL, false,
         "Save: Alice.1 could not be written (no room left (a full disc or a file size limit)); the earlier save is "
         "kept"},
        {"a read-only folder, writable again", Cause::READ_ONLY, true, ""},
        {"a read-only folder still", Cause::READ_ONLY, false,
         "Save: Alice.1 could not be written (not allowed); the earlier save is kept"},
        {"the folder removed, made again with the save", Cause::FOLDER_REMOVED, true,
         "Save: Alice.1 cannot be read back (the save folder " + szFolder +
             " was replaced); the options accepted are not saved"},
        {"the folder removed", Cause::FOLDER_REMOVED, false,
         "Save: Alice.1 cannot be read back (the save folder " + szFolder +
             " is gone); the options accepted are not saved"},
    };
    for (const auto& c : axCases)
    {
        SCOPED_TRACE(c.pszCase);
        AFreshFolder(m_xFolder);
        SetUp();
        NAND::SetFaultHook([](const NAND::Request& r) -> std::optional<i32> {
            return r.call == s_eRefused && !r.issue && s_iRefusal != NAND::Result_Ok ? std::optional<i32>(s_iRefusal)
                                                                                     : std::nullopt;
        });
        p.SetToDefault(0, false);
        p.CompleteLevel(5);
        SaveAs(u"Alice");
        const std::vector<u8> xEarlier = Bytes("Alice.1");
        Choose();
        const std::vector<float> xChosen = Chosen();
        p.CompleteLevel(6);
        s_eRefused = c.eCause == Cause::FULL ? NAND::Call::Write : NAND::Call::SafeOpen;
        s_iRefusal = c.eCause == Cause::FULL ? NAND::Result_MaxBlocks
                     : c.eCause == Cause::READ_ONLY ? NAND::Result_Access
                                                     : NAND::Result_Ok;
        if (c.eCause == Cause::FOLDER_REMOVED)
            std::filesystem::remove_all(szFolder);
        NewConsoleLines();
        SaveAs(u"Alice");
        EXPECT_EQ(NewConsoleLines().size(), 1u) << "the failed save's line";
        WLS::ConsoleCmd_SaveSuccess(false);
        EXPECT_EQ(PLS::s_bLoadSaveOperationState, static_cast<u32>(PLS::OPERATION_SAVE_FAILED));
        if (c.bWholeAgain)
        {
            s_iRefusal = NAND::Result_Ok;
            if (c.eCause == Cause::FOLDER_REMOVED)
            {
                std::filesystem::create_directory(szFolder);
                m_xFolder.Write("Alice.1", xEarlier);
            }
        }
        const std::map<std::string, std::string> xLeft = FolderSeen(szFolder);
        WLS::Shutdown();
        EXPECT_EQ(NewConsoleLines(), c.szEndLine.empty() ? std::vector<std::string>{}
                                                         : std::vector<std::string>{c.szEndLine});
        s_iRefusal = NAND::Result_Ok;
        if (!c.szEndLine.empty())
        {
            EXPECT_EQ(FolderSeen(szFolder), xLeft) << "the folder as it was";
            continue;
        }
        // The next run: the earlier save's game, with the options.
        ASSERT_TRUE(NAND::SetHostDirectory(szFolder.c_str(), false));
        p.SetToDefault(0, false);
        EXPECT_EQ(SavedIn("Alice.1"), xChosen);
        EXPECT_TRUE(p.IsLevelComplete(5));
        EXPECT_FALSE(p.IsLevelComplete(6)) << "the failed save's progress";
    }
    AFreshFolder(m_xFolder);
}

// A listing, read or write of the save folder that fails never makes a
// slot look free. A game begun by name whose folder cannot be listed (too
// many open files) is not saved, in one line, and takes no slot; once it
// can be, it saves beside the slot's save it would have taken. A slot
// taken for a save that failed is given back. The slots the pages show stay
// as last read while the folder cannot be listed, and a save into one shown
// free goes there only once the folder shows it free.
TEST_F(SaveSlots, AFolderThatCannotBeListedTakesNoSlotForFree)
{
    static bool s_bListingRefused = false;
    const auto RefuseListings = [] {
        NAND::SetFaultHook([](const NAND::Request& r) -> std::optional<i32> {
            if (r.call == NAND::Call::Write && !r.issue && s_iFailWrites > 0)
            {
                --s_iFailWrites;
                return NAND::Result_MaxFd;
            }
            return r.call == NAND::Call::ReadDir && s_bListingRefused ? std::optional<i32>(NAND::Result_MaxFd)
                                                                      : std::nullopt;
        });
    };
    const std::string NOT_LISTED = "Save: the save folder cannot be listed (too many open files); ";
    for (const bool bRealLimit : {true, false})
    {
        SCOPED_TRACE(bRealLimit ? "the open files used up" : "the listing refused");
        AFreshFolder(m_xFolder);
        SetUp();
        RefuseListings();
        SaveAs(u"Player 1", 0);
        const std::vector<u8> xFirst = Bytes("Player_1.0");
        PLS::s_iProfileSlotIndex = -1;
        for (u32 i = 0; i < WLS::SLOTS; ++i)
            WLS::s_abSaveExists[i] = false;
        NewConsoleLines();
        {
            std::unique_ptr<OpenFilesUsedUp> pxUsed;
            if (bRealLimit)
            {
                pxUsed = std::make_unique<OpenFilesUsedUp>();
                ASSERT_TRUE(pxUsed->Holds());
            }
            s_bListingRefused = !bRealLimit;
            DLS::DoMemCardSave();
            Settle();
            s_bListingRefused = false;
        }
        EXPECT_EQ(NewConsoleLines(), std::vector<std::string>{NOT_LISTED + "nothing was written"});
        EXPECT_EQ(PLS::s_iProfileSlotIndex, -1) << "no slot taken";
        EXPECT_EQ(Bytes("Player_1.0"), xFirst);
        EXPECT_EQ(FilesIn(m_xFolder.Path()).size(), 1u);
        DLS::DoMemCardSave();
        Settle();
        EXPECT_EQ(Size("Player_2.1"), static_cast<int>(WLS::IMAGE_SIZE));
        EXPECT_EQ(Bytes("Player_1.0"), xFirst);
    }

    // The write fails: the slot goes back, and the next save takes the one
    // free then.
    AFreshFolder(m_xFolder);
    SetUp();
    RefuseListings();
    SaveAs(u"Player 1", 0);
    PLS::s_iProfileSlotIndex = -1;
    Dosk_Settings::GetPlayerProfile(0)->SetProfileName(u"Lee");
    s_iFailWrites = 1;
    NewConsoleLines();
    DLS::DoMemCardSave();
    Settle();
    EXPECT_EQ(NewConsoleLines(), std::vector<std::string>{"Save: Lee.1 could not be written (too many open files)"});
    EXPECT_EQ(PLS::s_iProfileSlotIndex, -1) << "the slot given back";
    Lay(m_xFolder, "kim.1", Laid::SAVE);
    DLS::DoMemCardSave();
    Settle();
    EXPECT_EQ(Size("Lee.2"), static_cast<int>(WLS::IMAGE_SIZE));
    EXPECT_EQ(PLS::s_iProfileSlotIndex, 2);
    EXPECT_EQ(Bytes("kim.1"), std::vector<u8>(WLS::IMAGE_SIZE, 0x5A));

    // The pages' slots while the folder cannot be listed: as read before.
    AFreshFolder(m_xFolder);
    SetUp();
    RefuseListings();
    SaveAs(u"Alice", 0);
    WLS::ConsoleCmd_CheckExisting(false);
    s_bListingRefused = true;
    NewConsoleLines();
    WLS::ConsoleCmd_CheckExisting(false);
    EXPECT_EQ(NewConsoleLines(), std::vector<std::string>{NOT_LISTED + "the slots show what was read before"});
    EXPECT_TRUE(WLS::s_abSaveExists[0]);
    EXPECT_STREQ(WLS::s_aacSaveFilenames[0], "Alice.0");
    // A new game in the second slot, shown free, where another program has
    // put a save meanwhile: not written while the folder cannot be listed,
    // nor once it shows the save there.
    Lay(m_xFolder, "kim.1", Laid::SAVE);
    Dosk_Settings::GetPlayerProfile(0)->SetProfileName(u"kim");
    PlayIn(1);
    DLS::DoMemCardSave();
    Settle();
    s_bListingRefused = false;
    DLS::DoMemCardSave();
    Settle();
    EXPECT_EQ(NewConsoleLines(),
              (std::vector<std::string>{NOT_LISTED + "nothing was written",
                                        "Save: slot 2 holds kim.1, which the save folder's listing could not show; "
                                        "nothing was written"}));
    EXPECT_EQ(Bytes("kim.1"), std::vector<u8>(WLS::IMAGE_SIZE, 0x5A));
    AFreshFolder(m_xFolder);
}

// Any number of entries beside the saves (the user's files and folders, the
// save folder's own temporary files) changes nothing the game finds, lists,
// writes or hides: a game begun by name saves into the first free slot
// beside the game in the first, the slots show both, and the end-of-run
// write goes into its save alone.
TEST_F(SaveSlots, EntriesBesideTheSavesChangeNothing)
{
    for (const u32 uOthers : {0u, 28u, 29u, 30u, 100u})
    {
        SCOPED_TRACE(std::to_string(uOthers) + " entries beside four, and temporary files");
        AFreshFolder(m_xFolder);
        SetUp();
        SaveAs(u"Player 1", 0);
        PLS::s_iProfileSlotIndex = -1;
        Lay(m_xFolder, "empty1", Laid::PLACEHOLDER);
        Lay(m_xFolder, "empty2", Laid::PLACEHOLDER);
        m_xFolder.Write("banner.bin", std::vector<u8>(Orvan_Vela_NAND::BANNER_FILE_SIZE, 1));
        for (u32 i = 0; i < uOthers; ++i)
        {
            if (i % 2 == 0)
                std::filesystem::create_directory(m_xFolder.File("kept" + std::to_string(i)));
            else
                m_xFolder.Write("note" + std::to_string(i) + ".txt", {1});
        }
        for (u32 i = 0; i < 5; ++i)
            m_xFolder.Write(".nand-x." + std::to_string(i) + ".tmp", {1});
        std::map<std::string, std::string> xOthers = FolderSeen(m_xFolder.Path());
        xOthers.erase("empty1");
        Dosk_Settings::GetPlayerProfile(0)->SetProfileName(u"Player 1");
        NewConsoleLines();
        DLS::DoMemCardSave();
        Settle();
        EXPECT_EQ(NewConsoleLines(), std::vector<std::string>{});
        EXPECT_EQ(PLS::s_iProfileSlotIndex, 1);
        std::map<std::string, std::string> xAfter = FolderSeen(m_xFolder.Path());
        EXPECT_TRUE(xAfter.count("Player_2.1")) << "the first slot free";
        xAfter.erase("Player_2.1");
        EXPECT_EQ(xAfter, xOthers) << "nothing else written, the placeholder replaced";
        ASSERT_TRUE(WLS::ScanSlots());
        EXPECT_STREQ(WLS::s_aacSaveFilenames[0], "Player_1.0");
        EXPECT_STREQ(WLS::s_aacSaveFilenames[1], "Player_2.1");
        EXPECT_STREQ(WLS::s_aacSaveFilenames[2], "empty2");
        EXPECT_TRUE(WLS::s_abSaveExists[0] && WLS::s_abSaveExists[1] && !WLS::s_abSaveExists[2]);
        Choose();
        const std::vector<float> xChosen = Chosen();
        WLS::Shutdown();
        EXPECT_EQ(NewConsoleLines(), std::vector<std::string>{});
        xAfter = FolderSeen(m_xFolder.Path());
        xAfter.erase("Player_2.1");
        EXPECT_EQ(xAfter, xOthers) << "the end-of-run write into its save alone";
        EXPECT_EQ(SavedIn("Player_2.1"), xChosen);
    }
    AFreshFolder(m_xFolder);
}

// A save written whole is said to be saved though a placeholder or the
// banner written after it could not be: each of those has a line of its
// own, and what is no plain file in the banner's place is named once, by
// the save folder alone.
TEST_F(SaveSlots, ASaveWrittenWholeIsSavedThoughAPlaceholderOrTheBannerIsNot)
{
    Orvan_FileAccess::Initialise();
    TestDisc xDisc;
    xDisc.Write("graphics/nand_banner.tpl", TPLWriter_Write({TPLWriter_SolidRGB5A3(192, 64, 0x8421)}));
    xDisc.Write("graphics/nand_icon.tpl", TPLWriter_Write({TPLWriter_SolidRGB5A3(48, 48, 0x1234)}));
    static std::string s_szRefused;
    const std::string NO_ROOM = " could not be written (no room left (a full disc or a file size limit))";
    const struct
    {
        const char* pszCase;
        const char* pszRefused; // a write that fails: a file name's start
        bool bBannerFolder;
        std::vector<std::string> axLines;
        std::vector<std::string> axReports;
    } axCases[] = {
        {"the placeholders", "empty", false, {"Save: empty0" + NO_ROOM, "Save: empty2" + NO_ROOM}, {}},
        {"the banner", "banner", false, {"Save: banner.bin" + NO_ROOM}, {}},
        {"a folder in the banner's place", "", true, {},
         {"NAND: banner.bin in the save folder cannot be used: it is a folder, not a file\n"}},
    };
    const Console::OS::ReportHook pfnBefore =
        Console::OS::SetReportHook([](const char* psz) { s_axReports.push_back(psz); });
    for (const auto& c : axCases)
    {
        SCOPED_TRACE(c.pszCase);
        AFreshFolder(m_xFolder);
        SetUp();
        s_szRefused = c.pszRefused;
        NAND::SetFaultHook([](const NAND::Request& r) -> std::optional<i32> {
            const bool bRefused = r.call == NAND::Call::Write && !r.issue && !s_szRefused.empty() && r.name &&
                                  std::strncmp(r.name, s_szRefused.c_str(), s_szRefused.size()) == 0;
            return bRefused ? std::optional<i32>(NAND::Result_MaxBlocks) : std::nullopt;
        });
        if (c.bBannerFolder)
            Lay(m_xFolder, "banner.bin", Laid::FOLDER);
        s_axReports.clear();
        SaveAs(u"Alice");
        for (int i = 0; i < 4 && !WLS::s_bCreatedBanner; ++i)
        {
            WLS::ConsoleCmd_CreateNextFile(false);
            Settle();
        }
        EXPECT_TRUE(WLS::s_bCreatedBanner) << "the pages' steps reach their end";
        EXPECT_FALSE(WLS::s_bNANDError) << "no page says the save failed";
        WLS::ConsoleCmd_SaveSuccess(false);
        EXPECT_EQ(PLS::s_bLoadSaveOperationState, static_cast<u32>(PLS::OPERATION_SAVED));
        EXPECT_EQ(Size("Alice.1"), static_cast<int>(WLS::IMAGE_SIZE));
        EXPECT_EQ(NewConsoleLines(), c.axLines);
        EXPECT_EQ(s_axReports, c.axReports);
    }
    Console::OS::SetReportHook(pfnBefore);
    Orvan_FileAccess::Shutdown();
    AFreshFolder(m_xFolder);
}

namespace
{
using namespace GuiChunkWriter;
using GUISys = Orvan_GUIMenu_System;
using M = Dosk_Menus;
bool Exec(const char16_t* pszLine) { return Orvan_CommandConsole::Execute(pszLine, nullptr, nullptr); }
constexpr u32 PAGE_PAUSE = 0x50415553;
const u32 PAGE_SAVE_FAILED = Orvan_GetHashID("SaveFailed");

// The save pages and the profile page as GUI files would give them, over a
// console memory of its own.
class SavePages : public GuiTestBase
{
protected:
    void SetUp() override
    {
        GuiTestBase::SetUp();
        ASSERT_TRUE(NAND::SetHostDirectory(m_xFolder.Path().c_str(), true));
        Dosk_Settings::Initialise();
        Dosk_Settings::s_eGameType = 0;
        M::ClearLocalVariables();
        M::s_bSaveAllowed = true;
        DLS::Initialise();
        DLS::SetLevelFileName("envs\\03_SUB_b.vela");
        PLS::s_iProfileSlotIndex = -1;
        PutCheckpoint();
        ChunkFileWriter x;
        for (const auto& [pszName, uID] : std::initializer_list<std::pair<const char*, u32>>{
                 {"Pause", PAGE_PAUSE}, {"Saving", WLS::PAGE_SAVING}, {"LoadList", WLS::PAGE_LOAD_LIST},
                 {"BackList", WLS::PAGE_BACK_LIST}, {"Main", M::PAGE_MAIN_MENU}, {"Damaged", WLS::PAGE_DAMAGED},
                 {"Title", M::PAGE_TITLE}, {"SaveFailed", PAGE_SAVE_FAILED}, {"Loading", WLS::PAGE_LOADING},
                 {"SaveData", WLS::PAGE_STARTUP}, {"Overwrite", WLS::PAGE_CONFIRM_OVERWRITE}})
        {
            Object xPage = Page(pszName);
            xPage.uID = uID;
            xPage.xChildren = {Button("Go", 0, 0)};
            for (u32 i = 1; i <= WLS::SLOTS && (uID == WLS::PAGE_LOAD_LIST || uID == WLS::PAGE_BACK_LIST); ++i)
            {
                Object xText = Text("Slot" + std::to_string(i), u"old", 0, 20.0f * i, 100, 20);
                xText.uID = Orvan_GetHashID(("slot_text_" + std::to_string(i)).c_str());
                xPage.xChildren.push_back(xText);
            }
            AddPage(x, xPage);
        }
        Object xProfiles = Page("Profiles");
        xProfiles.uID = M::PAGE_PROFILE_SELECT;
        for (u32 i = 0; i < WLS::SLOTS; ++i)
        {
            Object xSlot = Button("Slot" + std::to_string(i), 0, 20.0f * i);
            xSlot.uID = M::PROFILE_SLOT_WIDGET_0 + i;
            xProfiles.xChildren.push_back(xSlot);
        }
        for (u32 uItem : {u32(M::PROFILE_DETAIL_NAME), u32(M::PROFILE_DETAIL_DATE), u32(M::PROFILE_DETAIL_DESCRIPTION)})
        {
            Object xText = Text("Detail" + std::to_string(uItem), u"old", 300, 0, 100, 20);
            xText.uID = uItem;
            xProfiles.xChildren.push_back(xText);
        }
        AddPage(x, xProfiles);
        LocalisedTextWriter_AddPage(x, 1, Orvan_GetHashID("Menu"),
                                    {{Orvan_GetHashID("MENU_EPISODE_NAME_SUB"), u"Submarine"}, {0x913B32A9, u" per cent"}});
        ASSERT_TRUE(Load(x));
    }
    void TearDown() override
    {
        NAND::WaitIdle();
        DLS::Shutdown();
        for (u32 i = 0; i < WLS::SLOTS; ++i)
        {
            WLS::s_aacSaveFilenames[i][0] = 0;
            WLS::s_abSaveExists[i] = false;
        }
        M::s_bProfileMenuActive = false;
        GuiTestBase::TearDown();
    }
    static std::u16string TextOf(u32 uItem)
    {
        auto* px = static_cast<Orvan_GUIMenu_Element_Text*>(GUISys::FindRootObjectByID(uItem));
        return px && px->GetText() ? std::u16string(px->GetText()) : std::u16string(u"(none)");
    }
    static std::u16string SlotText(u32 uPage, u32 uSlot)
    {
        Orvan_GUIMenu_Menu_Page* pxPage = GUISys::GetMenuPageByID(uPage);
        auto* px = pxPage ? static_cast<Orvan_GUIMenu_Element_Text*>(pxPage->FindContainerObject(
                                Orvan_GetHashID(("slot_text_" + std::to_string(uSlot + 1)).c_str())))
                          : nullptr;
        return px && px->GetText() ? std::u16string(px->GetText()) : std::u16string(u"(none)");
    }

    ScratchFolder m_xFolder;
    FixedClock m_xClock;
};
} // namespace

TEST_F(SavePages, ASaveFromAPageReturnsToItAndEveryPageShowsTheSlotsSave)
{
    Dosk_PlayerProfile& p = *Dosk_Settings::GetPlayerProfile(0);
    p.CompleteLevel(0);
    std::u16string xDescription = u"Submarine\n";
    for (char c : std::to_string(static_cast<int>(p.GetPercentageComplete())))
        xDescription.push_back(static_cast<char16_t>(c));
    xDescription += u" per cent";

    GUISys::OpenMenuPage(PAGE_PAUSE, true, true);
    SaveAs(u"Alice");
    EXPECT_EQ(GUISys::GetFocusedMenuByID(), WLS::PAGE_SAVING);
    EXPECT_TRUE(Exec(u"Menu.Vela.SaveSuccess"));
    EXPECT_TRUE(Exec(u"Menu.Vela.Finish"));
    EXPECT_EQ(GUISys::GetFocusedMenuByID(), PAGE_PAUSE) << "the page the save began on";
    // A save whose pages never finished leaves no page behind for the next.
    SaveAs(u"Alice");
    GUISys::OpenMenuPage(WLS::PAGE_LOAD_LIST, true, true);
    SaveAs(u"Alice");
    EXPECT_TRUE(Exec(u"Menu.Vela.Finish"));
    EXPECT_EQ(GUISys::GetFocusedMenuByID(), WLS::PAGE_LOAD_LIST);
    EXPECT_EQ(Shown(DLS::GetProfileDescription(1)), xDescription);

    // The slot lists name each slot's save by its file; a placeholder's slot
    // shows no name. The list an overwrite returns to is named when active.
    Put("empty0", 16);
    for (u32 uPage : {u32(WLS::PAGE_LOAD_LIST), u32(WLS::PAGE_BACK_LIST)})
    {
        GUISys::OpenMenuPage(uPage, true, true);
        EXPECT_TRUE(Exec(u"Menu.Vela.CheckExisting"));
        EXPECT_EQ(SlotText(uPage, 0), u"");
        EXPECT_EQ(SlotText(uPage, 1), u"Alice");
        EXPECT_EQ(SlotText(uPage, 2), u"");
    }

    // The profile page reads the console's saves and shows the highlighted
    // slot's: a slot with a save is not empty.
    for (u32 i = 0; i < DLS::PROFILE_SLOTS; ++i)
        DLS::ClearProfileSlot(i);
    GUISys::OpenMenuPage(M::PAGE_PROFILE_SELECT, true, true);
    M::s_bProfileMenuActive = true;
    DLS::DoMemCardGetDirectory();
    Orvan_GUIMenu_Menu_Page* pxPage = GUISys::GetMenuPageByID(M::PAGE_PROFILE_SELECT);
    ASSERT_NE(pxPage, nullptr);
    const struct
    {
        u32 uSlot;
        bool bEmpty;
        const char16_t* pwszName;
        const char16_t* pwszDate;
        std::u16string xDescription;
    } axCases[] = {{1, false, u"Alice", SAVED_AT, xDescription}, {0, true, u"", u"", u""}};
    for (const auto& c : axCases)
    {
        pxPage->SetFocusedWidget(GUISys::FindWidgetObjectByID(M::PROFILE_SLOT_WIDGET_0 + c.uSlot));
        M::Profile_UpdateInfo();
        EXPECT_EQ(M::s_bHilightedProfileEmpty, c.bEmpty) << c.uSlot;
        EXPECT_EQ(TextOf(M::PROFILE_DETAIL_NAME), c.pwszName) << c.uSlot;
        EXPECT_EQ(TextOf(M::PROFILE_DETAIL_DATE), c.pwszDate) << c.uSlot;
        EXPECT_EQ(TextOf(M::PROFILE_DETAIL_DESCRIPTION), c.xDescription) << c.uSlot;
    }
}

TEST_F(SavePages, AGameLoadedFromSavedGamesGoesOnToTheMainMenuAndBackOnItsListReturnsThere)
{
    SaveAs(u"Alice");
    WLS::ConsoleCmd_SaveSuccess(false);
    WLS::ConsoleCmd_Finish(false);
    PLS::Update();
    // Saved games asks for slot 1's game: the load list, the slot lit.
    const auto Choose = [this] {
        GUISys::OpenMenuPage(M::PAGE_PROFILE_SELECT, true, true);
        Frame();
        // As the page's slot command begins the load of a slot it shows.
        M::s_bLoadSaveProcessing = true;
        PLS::s_iSlotChosen = 1;
        DLS::DoMemCardLoad();
        Frame();
        EXPECT_EQ(GUISys::GetFocusedMenuByID(), WLS::PAGE_LOAD_LIST);
    };
    const auto Settled = [this] {
        PLS::Update();
        M::Profile_UpdateMemCardOps();
        Frame();
    };
    // B: Saved games again, the load ended, nothing loaded.
    Choose();
    EXPECT_TRUE(Exec(u"Menu.Vela.CancelLoad"));
    Settled();
    EXPECT_EQ(GUISys::GetFocusedMenuByID(), M::PAGE_PROFILE_SELECT);
    EXPECT_FALSE(GUISys::IsMenuPageHashActive(WLS::PAGE_LOAD_LIST));
    EXPECT_FALSE(DLS::IsBusy());
    EXPECT_FALSE(GUISys::IsMenuPageHashActive(M::PAGE_MAIN_MENU));
    // A: the game is read, the pages signal it and finish in one go, and
    // once the load has ended the main menu follows.
    Choose();
    EXPECT_TRUE(Exec(u"Menu.Vela.LoadGame 1"));
    Settle();
    EXPECT_TRUE(Exec(u"Menu.Vela.LoadSuccess"));
    EXPECT_TRUE(Exec(u"Menu.Vela.Finish"));
    Settled();
    EXPECT_EQ(GUISys::GetFocusedMenuByID(), M::PAGE_MAIN_MENU);
    EXPECT_FALSE(GUISys::IsMenuPageHashActive(M::PAGE_PROFILE_SELECT));
}

void Dosk_Menus_RegisterProfileConsoleVars();

// A damaged save chosen from Saved games while another game is in play: OK on
// the page that says so goes back to Saved games, and the game before stays,
// saving to its own slot and never over the damaged one.
TEST_F(SavePages, ADamagedSaveChosenFromSavedGamesLeavesTheGameBeforeSavingToItsSlot)
{
    Dosk_Menus_RegisterProfileConsoleVars();
    SaveAs(u"Alice");
    WLS::ConsoleCmd_SaveSuccess(false);
    WLS::ConsoleCmd_Finish(false);
    PLS::Update();
    const auto Settled = [this] {
        PLS::Update();
        M::Profile_UpdateMemCardOps();
        Frame();
    };
    // Saved games, the slot, and the same slot on the load list.
    const auto Load = [this](const std::u16string& xSlot) {
        GUISys::OpenMenuPage(M::PAGE_PROFILE_SELECT, true, true);
        Frame();
        EXPECT_TRUE(Exec((u"Menu.Profile.ChangeProfile " + xSlot).c_str()));
        Frame();
        EXPECT_EQ(GUISys::GetFocusedMenuByID(), WLS::PAGE_LOAD_LIST);
        EXPECT_TRUE(Exec((u"Menu.Vela.LoadGame " + xSlot).c_str()));
        Settle();
        Frame();
    };
    // Alice's game loaded from slot 2 (index 1).
    Load(u"1");
    EXPECT_TRUE(Exec(u"Menu.Vela.LoadSuccess"));
    EXPECT_TRUE(Exec(u"Menu.Vela.Finish"));
    Settled();
    ASSERT_EQ(GUISys::GetFocusedMenuByID(), M::PAGE_MAIN_MENU);

    // Bob's save in slot 3 is cut short: the damaged page, then its OK.
    Put("Bob.2", 1000);
    WLS::ScanSlots();
    Load(u"2");
    EXPECT_EQ(GUISys::GetFocusedMenuByID(), WLS::PAGE_DAMAGED);
    EXPECT_TRUE(Exec(u"Menu.Vela.LoadFailure"));
    EXPECT_TRUE(Exec(u"Menu.Vela.CancelLoad"));
    Settled();
    EXPECT_EQ(GUISys::GetFocusedMenuByID(), M::PAGE_PROFILE_SELECT);
    EXPECT_EQ(M::s_iActiveProfileIndex, 1);
    EXPECT_EQ(PLS::s_iProfileSlotIndex, 1);
    EXPECT_TRUE(M::s_bSaveAllowed);

    // Saving now writes Alice's slot again and leaves Bob's file alone.
    DLS::DoMemCardSave();
    Settle();
    EXPECT_EQ(Size("Bob.2"), 1000);
    EXPECT_EQ(Size("Alice.1"), static_cast<int>(WLS::IMAGE_SIZE));
}

void Dosk_Menus_RegisterStatConsoleVars();

// The main menu writes the game in play as it opens only for options
// changed since it was saved, and only a game with a slot: a game with none
// (a level begun by name, left without saving) is written by no save of its
// own asking, so no slot is taken and no page says a save failed.
TEST_F(SavePages, TheMainMenuWritesOnlyAGameWithASlotWhoseOptionsChanged)
{
    Dosk_Menus_RegisterStatConsoleVars();
    const struct
    {
        const char* pszCase;
        bool bSlot;
        bool bChanged;
    } axCases[] = {
        {"no slot", false, false},
        {"no slot, the subtitles on", false, true},
        {"a slot", true, false},
        {"a slot, the subtitles on", true, true},
    };
    for (const auto& c : axCases)
    {
        SCOPED_TRACE(c.pszCase);
        PLS::s_iProfileSlotIndex = -1;
        PLS::s_eResult = PLS::RESULT_DONE;
        if (c.bSlot)
        {
            SaveAs(u"Alice");
            WLS::ConsoleCmd_SaveSuccess(false);
            WLS::ConsoleCmd_Finish(false);
            PLS::Update();
        }
        // The menus start anew (as the program does), whatever they kept of
        // the options before: none is chosen yet.
        M::s_fVideoOffsetXBackup = M::s_fVideoOffsetYBackup = 0.0f;
        M::ClearLocalVariables();
        M::s_bSubtitlesOn = c.bChanged;
        NewConsoleLines();
        EXPECT_TRUE(Exec(u"Menu.Main.Init"));
        EXPECT_EQ(DLS::IsBusy(), c.bSlot && c.bChanged) << "a save begun";
        Settle();
        PLS::Update();
        EXPECT_EQ(NewConsoleLines(), std::vector<std::string>{});
        EXPECT_EQ(PLS::s_iProfileSlotIndex, c.bSlot ? 1 : -1);
        EXPECT_EQ(Orvan_Vela_NAND::ReadHomeDir(), c.bSlot ? 1u : 0u) << "the slot's save alone";
    }
}

// On a page that saves into the slot chosen (Saved games as a save page), a
// game with no slot is saved into that slot, not into one it was never
// given.
TEST_F(SavePages, ASaveIntoTheSlotChosenGoesThereAlone)
{
    Dosk_Menus_RegisterProfileConsoleVars();
    Put("kim.0", WLS::IMAGE_SIZE);
    WLS::s_uProfileIndex = 0;
    PLS::s_iProfileSlotIndex = -1;
    PLS::s_eResult = PLS::RESULT_DONE;
    Dosk_Settings::GetPlayerProfile(0)->SetProfileName(u"Lee");
    GUISys::OpenMenuPage(M::PAGE_PROFILE_SELECT, true, true);
    Frame();
    M::s_eProfileMenuType = 1;
    M::s_bHilightedProfileEmpty = false;
    EXPECT_TRUE(Exec(u"Menu.Profile.CreateOrLoadProfile 2"));
    Settle();
    EXPECT_EQ(Size("Lee.2"), static_cast<int>(WLS::IMAGE_SIZE));
    EXPECT_EQ(Size("kim.0"), static_cast<int>(WLS::IMAGE_SIZE));
    EXPECT_EQ(Bytes("kim.0"), std::vector<u8>(WLS::IMAGE_SIZE, 0x5A)) << "kim's save as it was";
    M::s_eProfileMenuType = 0;
}

namespace
{
// What another program does while a NAND write is under way, once: just
// before the rename, the write flushed.
std::function<void()> s_fnDuringAWrite;
void DuringAWrite(NAND::Step eStep)
{
    if (eStep == NAND::Step::TempFlushed && s_fnDuringAWrite)
    {
        std::function<void()> fn;
        fn.swap(s_fnDuringAWrite);
        fn();
    }
}
} // namespace

// What the game writes on its own into a slot (the options save as the
// main menu opens, and the end-of-run write) goes only over the slot's save
// as this run last read or wrote it. Another program's change before the
// write, during it (just before the rename) or after an earlier one (the
// save deleted, replaced, rewritten in place, cut, moved to another slot;
// the folder removed, replaced by a file, or removed and made again with
// another run's lock and saves in it) is left as it left it, whichever
// writes follow, and one line names the save; nothing changed, the next run
// reads the options back.
TEST_F(SavePages, WhatTheGameWritesOnItsOwnLeavesAnotherProgramsChangeAlone)
{
    Dosk_Menus_RegisterStatConsoleVars();
    // The on-screen console wide enough that no line is split for its
    // display (the pages' font is loaded, the screen never set up).
    const u32 uWidthBefore = Orvan_Viewport::Width;
    Orvan_Viewport::Width = 1u << 20;
    const std::vector<u8> xOther(WLS::IMAGE_SIZE, 0x5A);
    const std::string NOT_SAVED = "; the options accepted are not saved";
    const std::string CHANGED = "Save: Alice.1 was changed since this run last read or wrote it" + NOT_SAVED;
    const std::string GONE = "Save: Alice.1 was deleted or moved since this run last read or wrote it" + NOT_SAVED;
    const auto FolderLine = [&](const std::string& szFolder, const char* pszWhat) {
        return "Save: Alice.1 cannot be read back (the save folder " + szFolder + pszWhat + ")" + NOT_SAVED;
    };
    int iOtherLock = -1;
    using Change = std::function<void(const std::string& szFolder)>;
    const struct
    {
        const char* pszChange;
        Change fnChange;
        std::function<std::string(const std::string& szFolder)> fnLine;
    } axChanges[] = {
        {"deleted", [](const std::string& sz) { std::filesystem::remove(sz + "/Alice.1"); },
         [&](const std::string&) { return GONE; }},
        {"replaced by another game's save",
         [&](const std::string& sz) {
             std::filesystem::remove(sz + "/Alice.1");
             std::ofstream(sz + "/Alice.1", std::ios::binary).write(reinterpret_cast<const char*>(xOther.data()),
                                                                    std::streamsize(xOther.size()));
         },
         [&](const std::string&) { return CHANGED; }},
        {"rewritten in place",
         [](const std::string& sz) {
             std::fstream xFile(sz + "/Alice.1", std::ios::in | std::ios::out | std::ios::binary);
             xFile.seekp(100);
             xFile.put('\x7F');
         },
         [&](const std::string&) { return CHANGED; }},
        {"cut short", [](const std::string& sz) { ASSERT_EQ(truncate((sz + "/Alice.1").c_str(), 1000), 0); },
         [&](const std::string&) { return CHANGED; }},
        {"moved to another slot",
         [](const std::string& sz) { std::filesystem::rename(sz + "/Alice.1", sz + "/Alice.2"); },
         [&](const std::string&) { return GONE; }},
        {"its folder removed", [](const std::string& sz) { std::filesystem::remove_all(sz); },
         [&](const std::string& sz) { return FolderLine(sz, " is gone"); }},
        {"its folder replaced by a file",
         [](const std::string& sz) {
             std::filesystem::remove_all(sz);
             std::ofstream(sz) << "not a folder";
         },
         [&](const std::string& sz) { return FolderLine(sz, " is not a folder"); }},
        {"its folder made again, another run's",
         [&](const std::string& sz) {
             std::filesystem::remove_all(sz);
             std::filesystem::create_directory(sz);
             std::ofstream(sz + "/Alice.1", std::ios::binary).write(reinterpret_cast<const char*>(xOther.data()),
                                                                    std::streamsize(xOther.size()));
             std::ofstream(sz + "/Bob.2") << "another run's";
             iOtherLock = open(sz.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
             flock(iOtherLock, LOCK_EX | LOCK_NB);
         },
         [&](const std::string& sz) { return FolderLine(sz, " was replaced"); }},
    };
    enum class When
    {
        MAIN_MENU_BEFORE,
        MAIN_MENU_DURING,
        RUN_END_BEFORE,
        RUN_END_DURING,
        // The main menu's write made, then the change, then new options.
        AFTER_THE_MAIN_MENUS,
    };
    const std::pair<When, const char*> axWhen[] = {
        {When::MAIN_MENU_BEFORE, "before the main menu's write"},
        {When::MAIN_MENU_DURING, "during the main menu's write"},
        {When::RUN_END_BEFORE, "before the end-of-run write"},
        {When::RUN_END_DURING, "during the end-of-run write"},
        {When::AFTER_THE_MAIN_MENUS, "after the main menu's write"},
    };
    const auto ChangeOptions = [](float fVolume) {
        Choose();
        M::s_bAutosaveOn = true;
        M::s_fAudioMusicVolume = fVolume;
    };
    const auto MainMenu = [] {
        EXPECT_TRUE(Exec(u"Menu.Main.Init"));
        Settle();
        PLS::Update();
    };
    // A run on the folder: Alice's game saved in slot 2, options accepted.
    const auto SavedThenOptions = [&](const std::string& szFolder) {
        ASSERT_TRUE(NAND::SetHostDirectory(szFolder.c_str(), false));
        M::ClearLocalVariables();
        PLS::s_eResult = PLS::RESULT_DONE;
        SaveAs(u"Alice");
        WLS::ConsoleCmd_SaveSuccess(false);
        WLS::ConsoleCmd_Finish(false);
        PLS::Update();
        ChangeOptions(0.5f);
        NewConsoleLines();
    };
    for (const auto& [eWhen, pszWhen] : axWhen)
    {
        for (const auto& c : axChanges)
        {
            SCOPED_TRACE(std::string(c.pszChange) + ", " + pszWhen);
            ScratchFolder xRun;
            const std::string szFolder = xRun.Path();
            SavedThenOptions(szFolder);
            const std::map<std::string, std::string> xBefore = FolderSeen(szFolder);
            std::map<std::string, std::string> xLeft;
            const auto Meddle = [&] {
                c.fnChange(szFolder);
                xLeft = FolderSeen(szFolder);
            };
            const bool bDuring = eWhen == When::MAIN_MENU_DURING || eWhen == When::RUN_END_DURING;
            if (bDuring)
            {
                s_fnDuringAWrite = Meddle;
                NAND::SetStepHook(DuringAWrite);
            }
            else if (eWhen != When::AFTER_THE_MAIN_MENUS)
                Meddle();
            if (eWhen != When::RUN_END_BEFORE && eWhen != When::RUN_END_DURING)
                MainMenu();
            if (eWhen == When::AFTER_THE_MAIN_MENUS)
            {
                EXPECT_NE(FolderSeen(szFolder), xBefore) << "the main menu's write made";
                Meddle();
                ChangeOptions(0.25f);
                MainMenu();
            }
            WLS::Shutdown();
            NAND::SetStepHook(nullptr);
            EXPECT_FALSE(s_fnDuringAWrite) << "no write was under way";
            s_fnDuringAWrite = nullptr;
            EXPECT_EQ(NewConsoleLines(), std::vector<std::string>{c.fnLine(szFolder)});
            EXPECT_EQ(FolderSeen(szFolder), xLeft) << "the folder as the other program left it";
            EXPECT_FALSE(HasTemporaryFiles(szFolder));
            if (iOtherLock >= 0)
                close(iOtherLock);
            iOtherLock = -1;
        }
    }

    // Nothing changed: the next run reads the options back, written by the
    // main menu or at the end.
    for (const bool bMainMenu : {true, false})
    {
        SCOPED_TRACE(bMainMenu ? "nothing changed, the main menu's write" : "nothing changed, the end-of-run write");
        ScratchFolder xRun;
        SavedThenOptions(xRun.Path());
        const std::vector<float> xChosen = Chosen();
        if (bMainMenu)
        {
            MainMenu();
            EXPECT_EQ(SavedIn("Alice.1"), xChosen) << "written as the main menu opened";
            ChangeOptions(0.5f);
        }
        WLS::Shutdown();
        EXPECT_EQ(NewConsoleLines(), std::vector<std::string>{});
        M::ClearLocalVariables();
        ASSERT_TRUE(NAND::SetHostDirectory(xRun.Path().c_str(), false)) << "the next run";
        EXPECT_EQ(SavedIn("Alice.1"), xChosen);
        PLS::s_iProfileSlotIndex = -1;
    }
    ASSERT_TRUE(NAND::SetHostDirectory(m_xFolder.Path().c_str(), false));
    Orvan_Viewport::Width = uWidthBefore;
}

namespace
{
// Holds a NAND write once its bytes are written, until let go.
std::atomic<bool> s_bHoldWrite{false};
std::atomic<bool> s_bWriteHeld{false};
void HoldTheWrite(NAND::Step eStep)
{
    if (eStep != NAND::Step::TempWritten || !s_bHoldWrite)
        return;
    s_bWriteHeld = true;
    while (s_bHoldWrite)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}
} // namespace

// A game chosen in Saved games while the main menu writes the options (a
// slow disc) waits for that write, as a save does, and loads what it left:
// the options written, or the earlier save when the write failed, which is
// said as the options write's failure and flags no load or save error.
TEST_F(SavePages, ALoadChosenWhileTheOptionsAreWrittenWaitsForThem)
{
    Dosk_Menus_RegisterProfileConsoleVars();
    Dosk_Menus_RegisterStatConsoleVars();
    const struct
    {
        const char* pszCase;
        bool bFails;
        std::vector<std::string> axLines;
    } axCases[] = {
        {"the options written", false, {}},
        {"the options write failed", true,
         {"Save: Alice.1 could not be written (no room left (a full disc or a file size limit)); the earlier save is "
          "kept"}},
    };
    static std::atomic<bool> s_bFailFlush{false};
    NAND::SetFaultHook([](const NAND::Request& r) -> std::optional<i32> {
        return r.call == NAND::Call::FlushFile && s_bFailFlush.exchange(false) ? std::optional<i32>(NAND::Result_MaxBlocks)
                                                                                : std::nullopt;
    });
    const auto Settled = [this] {
        PLS::Update();
        M::Profile_UpdateMemCardOps();
        Frame();
    };
    for (const auto& c : axCases)
    {
        SCOPED_TRACE(c.pszCase);
        M::ClearLocalVariables();
        PLS::s_eResult = PLS::RESULT_DONE;
        SaveAs(u"Alice");
        WLS::ConsoleCmd_SaveSuccess(false);
        WLS::ConsoleCmd_Finish(false);
        PLS::Update();
        const std::vector<float> xSaved = Chosen();
        Choose();
        M::s_bAutosaveOn = true;
        const std::vector<float> xChosen = Chosen();
        ASSERT_NE(xChosen, xSaved);
        NewConsoleLines();
        // The main menu opens: its write is held, its bytes written.
        s_bFailFlush = c.bFails;
        s_bWriteHeld = false;
        s_bHoldWrite = true;
        NAND::SetStepHook(HoldTheWrite);
        EXPECT_TRUE(Exec(u"Menu.Main.Init"));
        for (int i = 0; i < 10000 && !s_bWriteHeld; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_TRUE(s_bWriteHeld) << "the options write began";
        // Saved games, slot 2, and slot 2 on the load list.
        GUISys::OpenMenuPage(M::PAGE_PROFILE_SELECT, true, true);
        Frame();
        EXPECT_TRUE(Exec(u"Menu.Profile.ChangeProfile 1"));
        Frame();
        EXPECT_EQ(GUISys::GetFocusedMenuByID(), WLS::PAGE_LOAD_LIST);
        EXPECT_TRUE(Exec(u"Menu.Vela.LoadGame 1"));
        WLS::Update();
        Settled();
        EXPECT_FALSE(GUISys::IsMenuPageHashActive(WLS::PAGE_LOAD_LIST)) << "the load waits, not refused";
        EXPECT_TRUE(WLS::s_bNANDBusy) << "the pages wait for it";
        EXPECT_TRUE(DLS::IsBusy());
        s_bHoldWrite = false;
        Settle();
        Settled();
        EXPECT_FALSE(WLS::s_bNANDError) << "no load or save error";
        EXPECT_TRUE(Exec(u"Menu.Vela.LoadSuccess"));
        EXPECT_TRUE(Exec(u"Menu.Vela.Finish"));
        Settled();
        NAND::SetStepHook(nullptr);
        EXPECT_EQ(PLS::s_bLoadSaveOperationState, static_cast<u32>(PLS::OPERATION_LOADED));
        EXPECT_EQ(GUISys::GetFocusedMenuByID(), M::PAGE_MAIN_MENU);
        EXPECT_EQ(NewConsoleLines(), c.axLines);
        GUISys::CloseMenuPage(M::PAGE_MAIN_MENU);
        Frame();
        EXPECT_EQ(SavedIn("Alice.1"), c.bFails ? xSaved : xChosen) << "the save as the write left it, loaded";
    }
    NAND::SetFaultHook(nullptr);
}

// The read back of the slot's save before the options are written over it
// (as the main menu opens, and once more just before the rename) that fails
// on its own says what happened: no program changed the save.
TEST_F(SavePages, TheReadBacksOwnFailureIsSaidForWhatHappened)
{
    Dosk_Menus_RegisterStatConsoleVars();
    const std::string NOT_SAVED = "; the options accepted are not saved";
    static std::atomic<bool> s_bRefuseOpen{false};
    std::unique_ptr<OpenFilesUsedUp> pxUsedUp;
    static std::function<void()> s_fnAtTheRename;
    const struct
    {
        const char* pszCase;
        std::function<void()> fnBefore; // before the write begins
        std::function<void()> fnAtTheRename;
        std::string szLine;
    } axCases[] = {
        {"no permission to read it back", [] { s_bRefuseOpen = true; }, nullptr,
         "Save: Alice.1 cannot be read back (not allowed)" + NOT_SAVED},
        {"the open files used up",
         [&] {
             pxUsedUp = std::make_unique<OpenFilesUsedUp>();
             ASSERT_TRUE(pxUsedUp->Holds());
         },
         nullptr, "Save: Alice.1 cannot be read back (too many open files)" + NOT_SAVED},
        {"the open files used up just before the rename", nullptr,
         [&] { pxUsedUp = std::make_unique<OpenFilesUsedUp>(); },
         "Save: Alice.1 could not be written (too many open files); the earlier save is kept"},
    };
    NAND::SetFaultHook([](const NAND::Request& r) -> std::optional<i32> {
        return r.call == NAND::Call::Open && s_bRefuseOpen && r.name && std::strstr(r.name, "Alice.1")
                   ? std::optional<i32>(NAND::Result_Access)
                   : std::nullopt;
    });
    for (const auto& c : axCases)
    {
        SCOPED_TRACE(c.pszCase);
        M::ClearLocalVariables();
        PLS::s_eResult = PLS::RESULT_DONE;
        SaveAs(u"Alice");
        WLS::ConsoleCmd_SaveSuccess(false);
        WLS::ConsoleCmd_Finish(false);
        PLS::Update();
        Choose();
        M::s_bAutosaveOn = true;
        const std::vector<u8> xBefore = Bytes("Alice.1");
        NewConsoleLines();
        if (c.fnBefore)
            c.fnBefore();
        if (c.fnAtTheRename)
        {
            s_fnAtTheRename = c.fnAtTheRename;
            NAND::SetStepHook([](NAND::Step e) {
                if (e == NAND::Step::TempFlushed && s_fnAtTheRename)
                    std::exchange(s_fnAtTheRename, nullptr)();
            });
        }
        EXPECT_TRUE(Exec(u"Menu.Main.Init"));
        NAND::WaitIdle();
        NAND::SetStepHook(nullptr);
        // Whole again once the write has failed.
        pxUsedUp.reset();
        s_bRefuseOpen = false;
        Settle();
        PLS::Update();
        EXPECT_EQ(NewConsoleLines(), std::vector<std::string>{c.szLine});
        EXPECT_EQ(Bytes("Alice.1"), xBefore) << "the save as it was";
    }
    NAND::SetFaultHook(nullptr);
}

namespace
{
// A write or read held where it runs (on the NAND's own thread) until let go.
std::atomic<bool> s_bHoldRead{false};
std::atomic<bool> s_bReadHeld{false};
std::atomic<bool> s_bFailRead{false};
std::atomic<bool> s_bFailWrite{false};
void HoldWrites()
{
    s_bWriteHeld = false;
    s_bHoldWrite = true;
    NAND::SetStepHook(HoldTheWrite);
}
// Waits for the thread to reach the hold.
bool Held(const std::atomic<bool>& rbHeld)
{
    for (int i = 0; i < 10000 && !rbHeld; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return rbHeld;
}
void LetGo()
{
    s_bHoldWrite = false;
    s_bHoldRead = false;
    Settle();
}

// Slot 2 holds Alice's game, the game in play.
void AliceSaved()
{
    SaveAs(u"Alice");
    WLS::ConsoleCmd_SaveSuccess(false);
    WLS::ConsoleCmd_Finish(false);
    PLS::Update();
}
// Every slot holds another game's save, and the game in play has none.
void EverySlotFull()
{
    Put("kim.0", WLS::IMAGE_SIZE);
    Put("mik.1", WLS::IMAGE_SIZE);
    Put("im.2", WLS::IMAGE_SIZE);
    PLS::s_iProfileSlotIndex = -1;
}
// The pause menu has the focus, as it has when its entries ask for a save.
void Paused()
{
    Dosk_Menus::s_bPauseMenuOn = true;
    GUISys::OpenMenuPage(PAGE_PAUSE, true, true);
}
// The page that says the save failed, as the saving page's watcher leads
// to it (the saving page closed, no way back).
void ShowSaveFailed()
{
    GUISys::CloseMenuPage(WLS::PAGE_SAVING);
    GUISys::OpenMenuPage(PAGE_SAVE_FAILED, true, false);
}
// Save game: a save the pause asked for.
void SaveGame()
{
    DLS::DoMemCardSave();
    WLS::SaveIsFor(WLS::WHY_PAUSE_SAVE);
}

// The saving page's steps (the placeholders, the banner) and its Done.
void SavingDone()
{
    for (int i = 0; i < 4 && !WLS::s_bCreatedBanner; ++i)
    {
        WLS::ConsoleCmd_CreateNextFile(false);
        Settle();
    }
    WLS::ConsoleCmd_SaveSuccess(false);
    WLS::ConsoleCmd_Finish(false);
    GUISys::CloseMenuPage(WLS::PAGE_SAVING);
}
// The box's OK, or its B: the same commands, then the box closed.
void BoxOk()
{
    WLS::ConsoleCmd_SaveSuccess(false);
    WLS::ConsoleCmd_Finish(false);
    GUISys::CloseMenuPage(PAGE_SAVE_FAILED);
}
void BoxB()
{
    Exec(u"Menu.Vela.SaveSuccess");
    Exec(u"Menu.Vela.Finish");
    Exec((u"GUIMenu.ClosePage " + std::u16string(u"0x") + [] {
             char ac[9];
             std::snprintf(ac, sizeof(ac), "%08X", static_cast<unsigned>(PAGE_SAVE_FAILED));
             return std::u16string(ac, ac + 8);
         }())
             .c_str());
}
// Saved games asks for slot 2's game: the load list.
void SavedGamesAsks()
{
    GUISys::OpenMenuPage(M::PAGE_PROFILE_SELECT, true, true);
    PLS::s_iSlotChosen = 1;
    DLS::DoMemCardLoad();
}
void TheLoadingPageSignals()
{
    WLS::ConsoleCmd_LoadSuccess(false);
    WLS::ConsoleCmd_Finish(false);
    if (PLS::s_bLoadSaveOperationState != PLS::OPERATION_LOAD_FAILED)
        GUISys::CloseMenuPage(WLS::PAGE_LOADING);
}

// A state of the flow, reached as the pages reach it, and a way out of it:
// the state it leads to, the page that has the focus then (0 for none: the
// game runs) and whether the operation has ended; for the pause's Leave
// level, whether the level is left.
struct FlowWay
{
    const char* pszName;
    WLS::Flow eFrom;
    std::function<void()> fnReach;
    std::function<void()> fnWay;
    WLS::Flow eTo;
    u32 uFocus;
    bool bFinished;
    bool bLeaves = false;
};
void PrintTo(const FlowWay& x, std::ostream* pxOut) { *pxOut << x.pszName; }

// The states, each reached as the pages reach it.
// The main menu's write of the options chosen, held.
void OptionsWriteHeld()
{
    AliceSaved();
    Choose();
    GUISys::OpenMenuPage(M::PAGE_MAIN_MENU, true, true);
    HoldWrites();
    ASSERT_TRUE(WLS::BeginOptionsSave());
    ASSERT_TRUE(Held(s_bWriteHeld));
}
// Save game on the pause menu, its write held.
void SaveGameWriteHeld()
{
    AliceSaved();
    Paused();
    HoldWrites();
    SaveGame();
    ASSERT_TRUE(Held(s_bWriteHeld));
}
// Save game again while the first is written.
void SaveGameWaiting()
{
    SaveGameWriteHeld();
    SaveGame();
}
void SaveGameWritten()
{
    Paused();
    SaveGame();
    Settle();
}
void LeaveLevelWritten(bool bToHub)
{
    Paused();
    M::Quit(true, bToHub);
    Settle();
}
// Every slot full: Save game (or Leave level, Yes) fails at once, and its
// box shows.
void SaveGameFailed()
{
    EverySlotFull();
    Paused();
    SaveGame();
    ShowSaveFailed();
}
void LeaveLevelFailed(bool bToHub)
{
    EverySlotFull();
    Paused();
    M::Quit(true, bToHub);
    ShowSaveFailed();
}
void StartupWithASave()
{
    AliceSaved();
    DLS::DoMemCardStartup();
}
void SavedGamesList()
{
    AliceSaved();
    SavedGamesAsks();
}
// Slot 2 chosen on Saved games' list while a write is held.
void LoadWaiting()
{
    AliceSaved();
    HoldWrites();
    DLS::DoMemCardSave();
    ASSERT_TRUE(Held(s_bWriteHeld));
    SavedGamesAsks();
    WLS::ConsoleCmd_LoadGame(1, false, false);
}
// Slot 2 chosen, its read held.
void ReadHeld()
{
    SavedGamesList();
    s_bReadHeld = false;
    s_bHoldRead = true;
    WLS::ConsoleCmd_LoadGame(1, false, false);
    ASSERT_TRUE(Held(s_bReadHeld));
}
void SlotRead()
{
    SavedGamesList();
    WLS::ConsoleCmd_LoadGame(1, false, false);
    Settle();
}
// A byte of the save changed, its size whole: its check fails once read.
void DamagedSlotRead()
{
    AliceSaved();
    std::vector<u8> x = Bytes("Alice.1");
    x[1000] ^= 0x10;
    ASSERT_TRUE(Orvan_Vela_NAND::WriteFile("Alice.1", x.data(), WLS::IMAGE_SIZE, true, false));
    SavedGamesAsks();
    WLS::ConsoleCmd_LoadGame(1, false, false);
    Settle();
}
void SlotUnread()
{
    SavedGamesList();
    s_bFailRead = true;
    WLS::ConsoleCmd_LoadGame(1, false, false);
    Settle();
}
// Slot 3's save cut short, chosen on Saved games' list: refused at once.
void CutSlotRefused()
{
    AliceSaved();
    Put("Bob.2", 1000);
    WLS::ScanSlots();
    PLS::s_iSlotChosen = 2;
    GUISys::OpenMenuPage(M::PAGE_PROFILE_SELECT, true, true);
    DLS::DoMemCardLoad();
    WLS::ConsoleCmd_LoadGame(2, false, false);
}
void CutSlotRefusedAtStartup()
{
    Put("Bob.2", 1000);
    DLS::DoMemCardStartup();
    WLS::ScanSlots();
    GUISys::OpenMenuPage(WLS::PAGE_LOAD_LIST, true, true);
    WLS::ConsoleCmd_LoadGame(2, false, false);
}

// The ways out.
void ListB() { WLS::ConsoleCmd_CancelLoad(false); }
void FinishTyped() { WLS::ConsoleCmd_Finish(false); }
void Chosen2()
{
    WLS::ConsoleCmd_LoadGame(1, false, false);
    Settle();
}
void FailTheWrite()
{
    s_bFailWrite = true;
    LetGo();
}
void FailTheRead()
{
    s_bFailRead = true;
    LetGo();
}

const std::vector<FlowWay>& FlowWays()
{
    using W = WLS;
    const u32 PAUSE = PAGE_PAUSE;
    const u32 PROFILES = M::PAGE_PROFILE_SELECT;
    static const std::vector<FlowWay> s_ax = {
        // Nothing under way: a box's OK or a list's B typed changes nothing
        // (no page comes back that was not there).
        {"IdleBoxOk", W::FLOW_IDLE, Paused, BoxOk, W::FLOW_IDLE, PAUSE, true},
        {"IdleListB", W::FLOW_IDLE, Paused, ListB, W::FLOW_IDLE, PAUSE, true},
        // The options written as the main menu opened.
        {"OptionsWritten", W::FLOW_OPTIONS, OptionsWriteHeld, LetGo, W::FLOW_IDLE, M::PAGE_MAIN_MENU, true},
        {"OptionsThenSavedGames", W::FLOW_OPTIONS, OptionsWriteHeld,
         [] {
             SavedGamesAsks();
             LetGo();
         },
         W::FLOW_LOAD_LIST, W::PAGE_LOAD_LIST, false},
        // A save asked for while another is written: it begins once that
        // one is, whatever is typed meanwhile.
        {"SaveWaitingStarts", W::FLOW_SAVE_WAITING, SaveGameWaiting, LetGo, W::FLOW_SAVE_WRITTEN, W::PAGE_SAVING,
         false},
        {"SaveWaitingFinishTyped", W::FLOW_SAVE_WAITING, SaveGameWaiting,
         [] {
             FinishTyped();
             s_bHoldWrite = false;
             NAND::WaitIdle();
         },
         W::FLOW_SAVE_WRITING, W::PAGE_SAVING, false},
        // The save's write.
        {"SaveWritten", W::FLOW_SAVE_WRITING, SaveGameWriteHeld, LetGo, W::FLOW_SAVE_WRITTEN, W::PAGE_SAVING, false},
        {"SaveWriteFails", W::FLOW_SAVE_WRITING, SaveGameWriteHeld, FailTheWrite, W::FLOW_SAVE_FAILED, W::PAGE_SAVING,
         false},
        // Written: the saving page's steps and its Done give back the page
        // that asked, or none once it has closed; Leave level leaves.
        {"SavedDone", W::FLOW_SAVE_WRITTEN, SaveGameWritten, SavingDone, W::FLOW_IDLE, PAUSE, true},
        {"SavedDoneTheAskerClosed", W::FLOW_SAVE_WRITTEN, SaveGameWritten,
         [] {
             GUISys::CloseMenuPage(PAGE_PAUSE);
             SavingDone();
         },
         W::FLOW_IDLE, 0, true},
        {"SavedDoneLeaving", W::FLOW_SAVE_WRITTEN, [] { LeaveLevelWritten(false); }, SavingDone, W::FLOW_IDLE, PAUSE,
         true, true},
        {"SavedDoneLeavingForTheHub", W::FLOW_SAVE_WRITTEN, [] { LeaveLevelWritten(true); }, SavingDone,
         W::FLOW_IDLE, PAUSE, true, true},
        // Failed: the box's OK and B give back the page that asked; the
        // level is not left for a save that Leave level asked for.
        {"FailedOk", W::FLOW_SAVE_FAILED, SaveGameFailed, BoxOk, W::FLOW_IDLE, PAUSE, true},
        {"FailedB", W::FLOW_SAVE_FAILED, SaveGameFailed, BoxB, W::FLOW_IDLE, PAUSE, true},
        {"FailedOkLeaving", W::FLOW_SAVE_FAILED, [] { LeaveLevelFailed(false); }, BoxOk, W::FLOW_IDLE, PAUSE, true},
        {"FailedBLeaving", W::FLOW_SAVE_FAILED, [] { LeaveLevelFailed(false); }, BoxB, W::FLOW_IDLE, PAUSE, true},
        {"FailedOkLeavingForTheHub", W::FLOW_SAVE_FAILED, [] { LeaveLevelFailed(true); }, BoxOk, W::FLOW_IDLE, PAUSE,
         true},
        {"FailedOkTheAskerClosed", W::FLOW_SAVE_FAILED, SaveGameFailed,
         [] {
             GUISys::CloseMenuPage(PAGE_PAUSE);
             BoxOk();
         },
         W::FLOW_IDLE, 0, true},
        {"FailedPlaceholderTyped", W::FLOW_SAVE_FAILED, SaveGameFailed,
         [] {
             WLS::ConsoleCmd_CreateNextFile(false);
             Settle();
         },
         W::FLOW_SAVE_FAILED, PAGE_SAVE_FAILED, false},
        // The save data check at start-up.
        {"StartupNewGameInAnEmptySlot", W::FLOW_STARTUP, [] { DLS::DoMemCardStartup(); },
         [] { WLS::ConsoleCmd_NewGame(0, false, false); }, W::FLOW_IDLE, WLS::PAGE_STARTUP, true},
        {"StartupNewGameOverASave", W::FLOW_STARTUP, StartupWithASave,
         [] { WLS::ConsoleCmd_NewGame(1, false, false); }, W::FLOW_STARTUP, WLS::PAGE_CONFIRM_OVERWRITE, false},
        {"StartupListB", W::FLOW_STARTUP, StartupWithASave,
         [] {
             GUISys::OpenMenuPage(WLS::PAGE_LOAD_LIST, true, true);
             ListB();
         },
         W::FLOW_STARTUP, WLS::PAGE_STARTUP, false},
        {"StartupListChosen", W::FLOW_STARTUP, StartupWithASave,
         [] {
             GUISys::OpenMenuPage(WLS::PAGE_LOAD_LIST, true, true);
             Chosen2();
         },
         W::FLOW_LOAD_READ, WLS::PAGE_LOADING, false},
        // The load list Saved games opened.
        {"ListB", W::FLOW_LOAD_LIST, SavedGamesList, ListB, W::FLOW_IDLE, PROFILES, true},
        {"ListChosen", W::FLOW_LOAD_LIST, SavedGamesList, Chosen2, W::FLOW_LOAD_READ, WLS::PAGE_LOADING, false},
        // The load waits for a write under way, then for its read.
        {"LoadWaitingReads", W::FLOW_LOAD_WAITING, LoadWaiting, LetGo, W::FLOW_LOAD_READ, WLS::PAGE_LOADING, false},
        {"ReadEnds", W::FLOW_LOAD_READING, ReadHeld, LetGo, W::FLOW_LOAD_READ, WLS::PAGE_LOADING, false},
        {"ReadFails", W::FLOW_LOAD_READING, ReadHeld, FailTheRead, W::FLOW_LOAD_UNREAD, WLS::PAGE_LOADING, false},
        // Read: the loading page signals and finishes in one go.
        {"ReadLoaded", W::FLOW_LOAD_READ, SlotRead, TheLoadingPageSignals, W::FLOW_IDLE, PROFILES, true},
        {"ReadDamaged", W::FLOW_LOAD_READ, DamagedSlotRead, TheLoadingPageSignals, W::FLOW_LOAD_REFUSED,
         WLS::PAGE_DAMAGED, false},
        {"UnreadRefused", W::FLOW_LOAD_UNREAD, SlotUnread, TheLoadingPageSignals, W::FLOW_LOAD_REFUSED,
         WLS::PAGE_DAMAGED, false},
        // Refused: its OK goes back where the load was chosen.
        {"RefusedOk", W::FLOW_LOAD_REFUSED, CutSlotRefused, ListB, W::FLOW_IDLE, PROFILES, true},
        {"RefusedFinishTyped", W::FLOW_LOAD_REFUSED, CutSlotRefused, FinishTyped, W::FLOW_LOAD_REFUSED,
         WLS::PAGE_DAMAGED, false},
        {"RefusedOkAtStartup", W::FLOW_LOAD_REFUSED, CutSlotRefusedAtStartup, ListB, W::FLOW_STARTUP,
         WLS::PAGE_STARTUP, false},
    };
    return s_ax;
}

class SaveFlow : public SavePages, public ::testing::WithParamInterface<FlowWay>
{
protected:
    void SetUp() override
    {
        SavePages::SetUp();
        s_bHoldWrite = false;
        s_bHoldRead = false;
        s_bFailRead = false;
        s_bFailWrite = false;
        NAND::SetFaultHook([](const NAND::Request& r) -> std::optional<i32> {
            if (r.issue)
                return std::nullopt;
            if (r.call == NAND::Call::Read && s_bHoldRead)
            {
                s_bReadHeld = true;
                while (s_bHoldRead)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            if (r.call == NAND::Call::Read && s_bFailRead.exchange(false))
                return NAND::Result_EccCrit;
            if (r.call == NAND::Call::FlushFile && s_bFailWrite.exchange(false))
                return NAND::Result_MaxBlocks;
            return std::nullopt;
        });
        Dosk_Game_Core::s_bRequestExit = false;
        Dosk_Core::RequestState(Dosk_Core::s_eGameState);
    }
    void TearDown() override
    {
        s_bHoldWrite = false;
        s_bHoldRead = false;
        NAND::WaitIdle();
        NAND::SetStepHook(nullptr);
        NAND::SetFaultHook(nullptr);
        Dosk_Menus::s_bPauseMenuOn = false;
        Dosk_Game_Core::s_bRequestExit = false;
        Dosk_Core::RequestState(Dosk_Core::s_eGameState);
        SavePages::TearDown();
    }
};
} // namespace

// Each state of the save flow, reached as the pages reach it, left by each
// way a page or the NAND leaves it: where it leads and which page has the
// focus then. A box's OK and B give back the page the save was asked from,
// or none once that page has closed (none is opened again by it); a failed
// save that Leave level asked for leaves nothing.
TEST_P(SaveFlow, EachWayOutOfAStateLeadsWhereItsTableSays)
{
    const FlowWay& w = GetParam();
    w.fnReach();
    if (HasFatalFailure())
        return;
    ASSERT_EQ(WLS::FlowName(WLS::GetFlow()), std::string(WLS::FlowName(w.eFrom)));
    w.fnWay();
    if (HasFatalFailure())
        return;
    Frame();
    const bool bFinished = WLS::Update();
    M::UpdatePauseSave();
    EXPECT_EQ(WLS::FlowName(WLS::GetFlow()), std::string(WLS::FlowName(w.eTo)));
    EXPECT_EQ(GUISys::GetFocusedMenuByID(), w.uFocus);
    if (w.uFocus == 0)
    {
        EXPECT_FALSE(GUISys::IsMenuPageHashActive(PAGE_PAUSE)) << "a page closed meanwhile was opened again";
    }
    EXPECT_EQ(bFinished, w.bFinished);
    // For the main menu, or reloaded as the hub.
    EXPECT_EQ(Dosk_Game_Core::s_bRequestExit || Dosk_Core::s_ePendingGameState == DOSK_GAMESTATE_RELOAD, w.bLeaves);
}

INSTANTIATE_TEST_SUITE_P(Table, SaveFlow, ::testing::ValuesIn(FlowWays()),
                         [](const ::testing::TestParamInfo<FlowWay>& x) { return x.param.pszName; });

// The table walks every state of the flow.
TEST(SaveFlowTable, EveryStateHasItsWaysOut)
{
    for (int i = 0; i < WLS::FLOWS; ++i)
        EXPECT_TRUE(std::any_of(FlowWays().begin(), FlowWays().end(),
                                [i](const FlowWay& w) { return w.eFrom == WLS::Flow(i); }))
            << WLS::FlowName(WLS::Flow(i));
}
