#include "console/nand/Console_NAND.h"
#include "engine/core/Orvan_CommandConsole.h"
#include "engine/core/Orvan_Endian.h"
#include "engine/files/Orvan_SaveBlock.h"
#include "engine/platform/Orvan_Wii_NAND.h"
#include "game/core/Dosk_Settings.h"
#include "game/frontend/Dosk_LoadAndSave.h"
#include "game/frontend/Dosk_Menus.h"
#include "game/frontend/Dosk_PlayerProfile.h"
#include "game/frontend/Dosk_PlayerProfileLoadAndSave.h"
#include "game/frontend/Dosk_Wii_LoadAndSave.h"
#include "tests/support/ConsoleCapture.h"
#include "tests/support/ScratchFolder.h"
#include "tools/SaveChunkWriter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <cstring>
#include <string>
#include <vector>

namespace NAND = Console::NAND;
using WLS = Dosk_Wii_LoadAndSave;
using PLS = Dosk_PlayerProfileLoadAndSave;
using DLS = Dosk_LoadAndSave;

namespace
{
std::atomic<int> s_iFailWrites{0};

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
        // The mid-level block holds a checkpoint of one small chunk.
        Orvan_StaticSaveBlock& rxMid = *DLS::s_pxMidLevelSaveBlock;
        rxMid.Clear(true);
        const std::vector<u8> xChunk = SaveChunkWriter::Upgrades(1, 0x9D800000u, 1, 1, 1, 1);
        rxMid.AddData(xChunk.data(), static_cast<int>(xChunk.size()));
        rxMid.AddOrvanTerminator();
        DLS::s_bHasMidLevelSave = true;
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

    // Runs the console half until the NAND is idle again.
    static void Settle()
    {
        NAND::WaitIdle();
        WLS::Update();
        NAND::WaitIdle();
        WLS::Update();
    }
    static int Size(const char* pszName) { return Orvan_Wii_NAND::GetFileSize(pszName); }
    static void Put(const char* pszName, u32 uSize)
    {
        const std::vector<u8> x(uSize, 0x5A);
        ASSERT_TRUE(Orvan_Wii_NAND::WriteFile(pszName, x.data(), uSize, true, false));
    }
    // A whole save of profile 0 under the name given, into slot 1.
    static void SaveAs(const char16_t* pwszName)
    {
        Dosk_Settings::GetPlayerProfile(0)->SetProfileName(pwszName);
        WLS::s_uProfileIndex = 1;
        DLS::DoMemCardSave();
        Settle();
    }

    ScratchFolder m_xFolder;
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
    Orvan_Wii_NAND::DeleteFile("Carl.1");
    WLS::ScanSlots();
    WLS::s_uProfileIndex = 0;
    EXPECT_TRUE(WLS::IsProfileNameDuplicate(u"Bob"));
    EXPECT_FALSE(WLS::IsProfileNameDuplicate(u"Bill"));
    WLS::s_uProfileIndex = 1;
    EXPECT_FALSE(WLS::IsProfileNameDuplicate(u"Bob"));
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
    ASSERT_TRUE(Orvan_Wii_NAND::ReadFile("Alice.1", xImage.data(), WLS::IMAGE_SIZE, false));
    EXPECT_TRUE(DLS::LoadDataValidationFunction(xImage.data(), WLS::IMAGE_SIZE, 0));
    WLS::ConsoleCmd_SaveSuccess(false);
    EXPECT_EQ(PLS::s_bLoadSaveOperationState, static_cast<u32>(PLS::OPERATION_SAVED));
    WLS::ConsoleCmd_Finish(false);
    PLS::Update();
    EXPECT_EQ(PLS::s_eResult, static_cast<u32>(PLS::RESULT_DONE));

    // Renamed, the profile's new file is written first; the old one goes after.
    s_iFailWrites = 1;
    SaveAs(u"Alicia");
    EXPECT_EQ(Size("Alice.1"), static_cast<int>(WLS::IMAGE_SIZE)) << "the earlier save stands";
    EXPECT_NE(Size("Alicia.1"), static_cast<int>(WLS::IMAGE_SIZE));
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
    WLS::s_uProfileIndex = 0;
    DLS::DoMemCardSave();
    // The second is asked for before the first has been seen to end.
    Dosk_Settings::GetPlayerProfile(0)->SetProfileName(u"Second");
    WLS::s_uProfileIndex = 2;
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
    ASSERT_TRUE(Orvan_Wii_NAND::ReadFile("Alice.1", xGood.data(), WLS::IMAGE_SIZE, false));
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
        Orvan_Wii_NAND::DeleteFile("Alice.1");
        ASSERT_TRUE(Orvan_Wii_NAND::WriteFile("Alice.1", x.data(), static_cast<u32>(x.size()), true, false));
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
    ASSERT_TRUE(Orvan_Wii_NAND::WriteFile("Alice.1", xGood.data(), WLS::IMAGE_SIZE, true, false));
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
