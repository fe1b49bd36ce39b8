#include "game/core/Dosk_Game_Core.h"

#include "console/nand/Console_NAND.h"
#include "console/os/Console_OS.h"
#include "engine/core/Orvan_CommandConsole.h"
#include "engine/core/Orvan_CommandConsole_VarRepository.h"
#include "engine/core/Orvan_Core.h"
#include "engine/core/Orvan_Endian.h"
#include "engine/core/Orvan_Thread_System.h"
#include "engine/core/Orvan_Timers.h"
#include "engine/entity/Orvan_ClientEntity_PhysicalObject.h"
#include "engine/entity/Orvan_Entity_Server.h"
#include "engine/entity/Orvan_ServerEntity_PhysicalObject.h"
#include "engine/entity/Orvan_Network.h"
#include "engine/entity/Orvan_ServerEntity_CountedTrigger.h"
#include "engine/entity/Orvan_ServerEntity_Lift.h"
#include "engine/files/Orvan_ChunkLoading_System.h"
#include "engine/files/Orvan_Chunk_Header.h"
#include "engine/files/Orvan_HashedLocalisedText.h"
#include "engine/files/Orvan_SaveBlock.h"
#include "engine/physics/Orvan_LOS.h"
#include "engine/platform/Orvan_Platform_CommandLine.h"
#include "game/actors/Dosk_Player.h"
#include "game/characters/Dosk_ServerEntity_Dorb.h"
#include "game/core/Dosk_Client.h"
#include "game/core/Dosk_Core.h"
#include "game/core/Dosk_Server.h"
#include "game/core/Dosk_Settings.h"
#include "game/frontend/Dosk_LoadAndSave.h"
#include "game/frontend/Dosk_Menus.h"
#include "game/frontend/Dosk_PlayerProfileLoadAndSave.h"
#include "tests/console/gx/GXGolden.h"
#include "tests/support/ConsoleCapture.h"
#include "tests/game/core/GameLevelFixture.h"
#include "tests/support/LaunchSettings.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/ShellRun.h"
#include "tests/support/TestDisc.h"
#include "tests/support/VerboseOutput.h"
#include "tools/DemoDisc.h"
#include "tools/GuiChunkWriter.h"
#include "tools/TPLWriter.h"
#include "engine/core/Orvan_GetHashID.h"
#include "engine/render/Orvan_Texture_Management.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace
{
struct StepRecord
{
    std::string szStep;
    std::thread::id xThread;
};
std::vector<StepRecord> g_axSteps;

void RecordStep(const char* szStep) { g_axSteps.push_back({szStep, std::this_thread::get_id()}); }

std::vector<std::string> TakeSteps()
{
    std::vector<std::string> axSteps;
    for (const StepRecord& r : g_axSteps)
        axSteps.push_back(r.szStep);
    g_axSteps.clear();
    return axSteps;
}

bool Has(const std::vector<std::string>& axSteps, const std::string& szStep)
{
    return std::find(axSteps.begin(), axSteps.end(), szStep) != axSteps.end();
}

// The thread that read the level files in the last level start.
std::thread::id LoadingThread()
{
    for (const StepRecord& r : g_axSteps)
        if (r.szStep == "LoadLevelFiles")
            return r.xThread;
    return {};
}

class LevelStart : public GameLevel
{
protected:
    void SetUp() override
    {
        GameLevel::SetUp();
        Dosk_Game_Core::s_pfnStepHook = RecordStep;
    }
    void TearDown() override
    {
        GameLevel::TearDown();
        g_axSteps.clear();
    }
};
} // namespace

TEST_F(LevelStart, OneLoadingThreadLoadsEveryLevelAndIsJoinedAtTheEnd)
{
    EnterLevel("envs\\frontend.vela");
    const std::thread::id xFirst = LoadingThread();
    EXPECT_NE(xFirst, std::thread::id());
    EXPECT_NE(xFirst, std::this_thread::get_id());
    EXPECT_NE(Orvan_Entity_Server::s_xList.FindLive(DEMO_DISC_FIRST_TIMER), nullptr) << "the level's entities exist";
    EXPECT_FALSE(Dosk_Game_Core::IsInitialising());
    TakeSteps();

    // A second level is handed to the same thread, which waits in between.
    EnterLevel("envs\\LevelA.vela");
    EXPECT_EQ(LoadingThread(), xFirst);
    EXPECT_TRUE(Orvan_Thread_System::Platform_IsWorkerRunning());

    Dosk_Game_Core::ShutdownLoadingThread();
    EXPECT_FALSE(Orvan_Thread_System::Platform_IsWorkerRunning()) << "joined before its event is freed";
    Dosk_Game_Core::ShutdownLoadingThread();
}

TEST_F(LevelStart, ThePicturesTheLevelsMenusNameAreReadWithTheLevel)
{
    // A menu page of the level names its picture only; the picture is read
    // from the disc's graphics folder once the level's files are in.
    ChunkFileWriter xLevel;
    GuiChunkWriter::Object xPage = GuiChunkWriter::Page("Menu");
    GuiChunkWriter::Object xPicture = GuiChunkWriter::Image("Picture", 0, 0, 64, 64);
    xPicture.xTexture = "menus\\probe.tga";
    xPage.xChildren = {xPicture};
    GuiChunkWriter::AddPage(xLevel, xPage);
    m_xDisc.Write("envs/menus.vela", xLevel.FinishPlainFile());
    m_xDisc.Write("graphics/menus/probe.tpl", TPLWriter_Write({TPLWriter_SolidRGB5A3(8, 8, 0xFFFF)}));
    EnterLevel("envs\\menus.vela");
    const int iSlot = Orvan_Texture_Management::GetIndexFromHashID(Orvan_GetHashID_IgnoreExtension("menus\\probe.tga"));
    ASSERT_GE(iSlot, 0);
    EXPECT_TRUE(Orvan_Texture_Management::IsLoaded(iSlot));
}

TEST_F(LevelStart, WithoutALoadingThreadTheLevelLoadsOnTheMainThread)
{
    Dosk_Game_Core::ShutdownLoadingThread(); // none yet: nothing happens
    Console::OS::SetRefuseThreadCreation(true);
    EnterLevel("envs\\frontend.vela");
    Console::OS::SetRefuseThreadCreation(false);
    EXPECT_EQ(LoadingThread(), std::this_thread::get_id());
    EXPECT_NE(Orvan_Entity_Server::s_xList.FindLive(DEMO_DISC_FIRST_TIMER), nullptr);
    const std::vector<std::string> axLines = NewConsoleLines();
    EXPECT_TRUE(std::any_of(axLines.begin(), axLines.end(), [](const std::string& s) {
        return s.find("loading thread could not be started") != std::string::npos;
    }));

    // The next level tries again and gets its thread.
    TakeSteps();
    EnterLevel("envs\\LevelA.vela");
    EXPECT_NE(LoadingThread(), std::this_thread::get_id());
}

TEST_F(LevelStart, TheLoadPageFollowsTheGameTypeAndTheFirstLoad)
{
    struct Case
    {
        u32 uGameType;
        const char* pszPage;
    };
    // The first load shows the console's own page; later ones the game's.
    const Case axCases[] = {{0, "GUIMenu\\LoadPage_Vela.guiBE"},
                            {0, "GUIMenu\\loadpage.guiBE"},
                            {5, "GUIMenu\\LoadPage_DL.guiBE"},
                            {7, "GUIMenu\\LoadPage_PW.guiBE"},
                            {6, "GUIMenu\\loadpage.guiBE"}};
    for (const Case& c : axCases)
    {
        Dosk_Settings::s_eGameType = c.uGameType;
        EnterLevel("envs\\LevelA.vela");
        const std::vector<std::string> axSteps = TakeSteps();
        ASSERT_GE(axSteps.size(), 2u);
        EXPECT_EQ(axSteps[0], "BlackFrames") << c.pszPage;
        EXPECT_EQ(axSteps[1], c.pszPage);
    }
}

// The program starts once, but a later start in the same process loads as the
// first did: its first load shows the console's page, and a failed load of the
// run before does not count as its own.
TEST_F(LevelStart, AStartAfterShutdownLoadsAsTheFirstDid)
{
    EnterLevel("envs\\LevelA.vela");
    EnterLevel("envs\\missing.vela");
    EXPECT_TRUE(Dosk_Game_Core::LevelLoadFailed());
    LeaveLevel();
    Dosk_Core::Shutdown();
    Orvan_Core::Shutdown();
    EXPECT_FALSE(Dosk_Game_Core::LevelLoadFailed());

    Orvan_Core::EarlyInitialise();
    Dosk_Core::EarlyInitialise();
    Orvan_Core::LateInitialise();
    Dosk_Core::LateInitialise();
    TakeSteps();
    EnterLevel("envs\\LevelA.vela");
    const std::vector<std::string> axSteps = TakeSteps();
    ASSERT_GE(axSteps.size(), 2u);
    EXPECT_EQ(axSteps[1], "GUIMenu\\LoadPage_Vela.guiBE");
}

TEST_F(LevelStart, OnlyTheFrontEndSkipsTheLevelStartSave)
{
    const struct
    {
        const char* pszName;
        bool bSaves;
    } axCases[] = {{"envs\\frontend.vela", false}, {"ENVS\\FrontEnd.vela", false}, {"envs\\LevelA.vela", true}};
    for (const auto& c : axCases)
    {
        EnterLevel(c.pszName);
        EXPECT_EQ(Has(TakeSteps(), "Dosk_LoadAndSave::DoSave"), c.bSaves) << c.pszName;
    }
}

// A level that cannot be loaded neither saves nor takes a checkpoint, but
// its text file, there, is read (the box's words come with it). Once its
// box is read (at the next update: the test disc has no box) the game goes
// back to the level before, from its last checkpoint, when that was a level
// of the game other than this one and this load was not itself a way back;
// else to the main menu; the front end itself with nowhere to go back to
// ends the game (and so does each way back failing in turn).
TEST_F(LevelStart, ALevelThatCannotBeLoadedLeadsBackToTheLevelBeforeOrTheMainMenu)
{
    enum class Then
    {
        LEVEL_BEFORE,
        MAIN_MENU,
        QUITS,
    };
    const struct
    {
        const char* pszName;
        std::vector<const char*> axBefore; // entered first, each loading whole
        u32 uGameTypeBefore;
        const char* pszFailing;
        u32 uGameTypeFailing;
        Then eThen;
    } axCases[] = {
        {"the first level of the run", {}, 0, "envs\\missing.vela", 0, Then::MAIN_MENU},
        {"after a level", {"envs\\LevelA.vela"}, 0, "envs\\missing.vela", 0, Then::LEVEL_BEFORE},
        {"a Vela moment after a level", {"envs\\LevelA.vela"}, 0, "envs\\wm_sDive.vela", 5, Then::LEVEL_BEFORE},
        {"after the front end", {"envs\\frontend.vela"}, 0, "envs\\missing.vela", 0, Then::MAIN_MENU},
        {"after a Vela moment", {"envs\\LevelA.vela"}, 5, "envs\\missing.vela", 0, Then::MAIN_MENU},
        {"the level before itself", {"envs\\gone.vela"}, 0, "envs\\gone.vela", 0, Then::MAIN_MENU},
        {"the front end after a level", {"envs\\LevelA.vela"}, 0, "envs\\FrontEnd_gone.vela", 0, Then::LEVEL_BEFORE},
        {"the front end first", {}, 0, "envs\\FrontEnd_gone.vela", 0, Then::QUITS},
    };
    for (const auto& c : axCases)
    {
        SCOPED_TRACE(c.pszName);
        m_xDisc.Write("envs/gone.vela", DemoDisc_MakeLevel());
        // Each failing level's texts: the demo disc's front end's.
        std::string szFailing = std::string(c.pszFailing).substr(5);
        szFailing = "envs/" + szFailing.substr(0, szFailing.rfind('.')) + ".enBE";
        ASSERT_TRUE(std::filesystem::copy_file(std::string(DOSK_BINARY_DIR) + "/disc/envs/frontend.enBE",
                                               m_xDisc.Root() + "/" + szFailing,
                                               std::filesystem::copy_options::overwrite_existing));
        for (const char* pszLevel : c.axBefore)
        {
            Dosk_Settings::s_eGameType = c.uGameTypeBefore;
            EnterLevel(pszLevel);
            ASSERT_FALSE(Dosk_Game_Core::LevelLoadFailed());
        }
        std::filesystem::remove(m_xDisc.Root() + "/envs/gone.vela");
        Dosk_Settings::s_eGameType = c.uGameTypeFailing;
        Dosk_Settings::SetPendingLevelName(c.uGameTypeFailing ? "LevelA" : "");
        TakeSteps();
        Dosk_LoadAndSave::s_bIsLoadingSavedCheckpoint = true;
        Orvan_HashedLocalisedText::UnloadPage(Dosk_Menus::TEXT_PAGE_FRONTEND);
        EnterLevel(c.pszFailing);
        ASSERT_TRUE(Dosk_Game_Core::LevelLoadFailed());
        EXPECT_TRUE(Orvan_HashedLocalisedText::IsValidString(Dosk_Menus::TEXT_PAGE_FRONTEND,
                                                             Orvan_GetHashID("FE_LEVEL_NOT_LOADED")))
            << "the failed level's texts";
        EXPECT_FALSE(Has(TakeSteps(), "Dosk_LoadAndSave::DoSave")) << "its empty state saved";
        EXPECT_FALSE(Dosk_LoadAndSave::s_bIsLoadingSavedCheckpoint) << "a checkpoint owed to it is left for later";
        Dosk_Core::s_ePendingGameState = Dosk_Core::s_eGameState;
        Dosk_Game_Core::s_bRequestExit = false;
        Dosk_Menus::Update();
        const bool bBack = Dosk_Core::s_ePendingGameState == DOSK_GAMESTATE_RELOAD;
        EXPECT_EQ(bBack, c.eThen == Then::LEVEL_BEFORE);
        EXPECT_EQ(Dosk_Game_Core::s_bRequestExit, c.eThen == Then::MAIN_MENU);
        EXPECT_EQ(Console::OS::IsStopRequested(), c.eThen == Then::QUITS);
        Console::OS::ClearStopRequest();
        if (bBack)
        {
            EXPECT_STREQ(Dosk_Settings::s_acLevelName, c.axBefore.back());
            EXPECT_EQ(Dosk_Settings::s_eGameType, c.uGameTypeBefore);
            EXPECT_STREQ(Dosk_Settings::s_szPendingLevelName, "");
            EXPECT_EQ(Dosk_LoadAndSave::s_bIsLoadingSavedCheckpoint, Dosk_LoadAndSave::s_bHasMidLevelSave);
            EXPECT_TRUE(Dosk_LoadAndSave::s_bHasMidLevelSave) << "the level before's start was its checkpoint";
            // The way back failing too leads to the main menu.
            std::filesystem::remove(m_xDisc.Root() + "/envs/LevelA.vela");
            Dosk_Core::s_ePendingGameState = Dosk_Core::s_eGameState;
            EnterLevel(c.axBefore.back());
            ASSERT_TRUE(Dosk_Game_Core::LevelLoadFailed());
            Dosk_Menus::Update();
            EXPECT_NE(Dosk_Core::s_ePendingGameState, DOSK_GAMESTATE_RELOAD);
            EXPECT_TRUE(Dosk_Game_Core::s_bRequestExit) << "the way back failed";
            // And the main menu failing then ends the game.
            Dosk_Game_Core::s_bRequestExit = false;
            EnterLevel("envs\\FrontEnd_gone.vela");
            Dosk_Menus::Update();
            EXPECT_FALSE(Dosk_Game_Core::s_bRequestExit);
            EXPECT_NE(Dosk_Core::s_ePendingGameState, DOSK_GAMESTATE_RELOAD);
            EXPECT_TRUE(Console::OS::IsStopRequested()) << "the main menu could not be loaded either";
            Console::OS::ClearStopRequest();
            m_xDisc.Write("envs/LevelA.vela", DemoDisc_MakeLevel());
        }
        Dosk_Core::s_ePendingGameState = Dosk_Core::s_eGameState;
        Dosk_Game_Core::s_bRequestExit = false;
        // The next case's run starts afresh, with no level before.
        LeaveLevel();
        Dosk_Core::Shutdown();
        Orvan_Core::Shutdown();
        Orvan_Core::EarlyInitialise();
        Dosk_Core::EarlyInitialise();
        Orvan_Core::LateInitialise();
        Dosk_Core::LateInitialise();
    }
}

TEST_F(LevelStart, LocalPlayersTakeCharactersAndASecondPlayersCharacterReturnsToTheAI)
{
    // The characters are made before the local players connect.
    Dosk_ServerEntity_Dorb* pxFree = nullptr;
    Dosk_ServerEntity_Dorb* pxSecond = nullptr;
    Dosk_Game_Core::s_pfnStepHook = [](const char* szStep) {
        RecordStep(szStep);
        if (std::string(szStep) == "Dosk_ServerEntity_StartPoint::CreatePlayers")
        {
            new Dosk_ServerEntity_Dorb(2000);
            (new Dosk_ServerEntity_Dorb(2001))->SetControllingPlayer(1001);
        }
    };
    EnterLevel("envs\\frontend.vela");
    pxFree = Dosk_ServerEntity_Dorb::s_xList.FindLive(2000);
    pxSecond = Dosk_ServerEntity_Dorb::s_xList.FindLive(2001);
    ASSERT_NE(pxFree, nullptr);
    ASSERT_NE(pxSecond, nullptr);
    EXPECT_EQ(pxFree->GetControllingPlayer(), 1000u);
    EXPECT_EQ(pxSecond->GetControllingPlayer(), 999u);
    ASSERT_NE(Dosk_Player::s_xList.FindLive(1000), nullptr);
    EXPECT_EQ(Dosk_Player::s_xList.FindLive(1000)->GetLocalPlayerIndex(), 0u);
    EXPECT_EQ(Dosk_Player::s_xList.FindLive(1001), nullptr);

    // Two local players keep both seats; the level's end deletes them.
    Dosk_Settings::SetNumberOfLocalPlayers(2);
    EnterLevel("envs\\frontend.vela");
    ASSERT_NE(Dosk_Player::s_xList.FindLive(1001), nullptr);
    EXPECT_EQ(Dosk_Player::s_xList.FindLive(1001)->GetLocalPlayerIndex(), 1u);
    LeaveLevel();
    EXPECT_TRUE(Dosk_Player::s_xList.IsEmpty());
}

TEST_F(LevelStart, TheCheckpointBlockIsRefusedWhenShortAndRestoresThePlayers)
{
    EnterLevel("envs\\frontend.vela");
    Dosk_Game_Core::s_bIsLevelWon = true;

    Orvan_StaticSaveBlock xShort(24);
    xShort.Clear(true);
    xShort.AddData("0123456789abcdef", 16);
    ASSERT_EQ(xShort.GetUsed(), 24u);
    EXPECT_FALSE(Dosk_Game_Core::LoadFromBlock(&xShort));
    EXPECT_TRUE(Dosk_Game_Core::s_bIsLevelWon) << "nothing changed";
    const Dosk_Player* pxBefore = Dosk_Player::s_xList.FindLive(1000);
    ASSERT_NE(pxBefore, nullptr);

    // The file magic, one empty chunk of the game's and the terminator.
    Orvan_StaticSaveBlock xBlock(4096);
    ASSERT_TRUE(Dosk_Game_Core::SaveToBlock(&xBlock));
    EXPECT_GT(xBlock.GetUsed(), 24u) << "the level's entities are saved";
    xBlock.Truncate(Orvan_ProtoSaveBlock::MAGIC_LENGTH);
    u8 aucChunk[16] = {'g', 'u', 'l', 'p'};
    Orvan_BE_WriteU32(aucChunk + 4, 16);
    ASSERT_TRUE(xBlock.AddData(aucChunk, 16));
    ASSERT_TRUE(xBlock.AddOrvanTerminator());
    EXPECT_TRUE(Dosk_Game_Core::LoadFromBlock(&xBlock));
    EXPECT_FALSE(Dosk_Game_Core::s_bIsLevelWon);
    ASSERT_NE(Dosk_Player::s_xList.FindLive(1000), nullptr) << "the local player is made again";

    Orvan_StaticSaveBlock xFull(16);
    EXPECT_FALSE(Dosk_Game_Core::SaveToBlock(&xFull)) << "no room for the terminator";
}

namespace
{
// The cuts of a level file where its reading can go wrong: in the file's
// magic; for each chunk, at its start, into and after each header word, just
// into its body, in the middle and at the last byte of its body; and in the
// end chunk.
std::vector<size_t> LevelCuts(const std::vector<u8>& xLevel)
{
    std::set<size_t> xCuts;
    for (size_t u = 0; u <= 8; ++u)
        xCuts.insert(u);
    size_t uOffset = 8;
    while (uOffset + 8 <= xLevel.size())
    {
        for (size_t u : {0, 1, 3, 4, 7, 8, 11, 12, 15, 16, 17, 19})
            xCuts.insert(uOffset + u);
        const size_t uSize = Orvan_BE_ReadU32(&xLevel[uOffset + 4]);
        if (uSize < Orvan_Chunk_Header::BASE_LENGTH)
            break;
        xCuts.insert(uOffset + uSize / 2);
        xCuts.insert(uOffset + uSize - 1);
        uOffset += uSize;
    }
    std::vector<size_t> axCuts;
    for (size_t uCut : xCuts)
        if (uCut < xLevel.size())
            axCuts.push_back(uCut);
    return axCuts;
}
} // namespace

// The level cut at each place where reading it can go wrong: the start
// reports it, keeps what loaded and the game goes on.
TEST_F(LevelStart, ATruncatedLevelStartsWithADiagnostic)
{
    const std::vector<u8> xLevel = DemoDisc_MakeLevel();
    // Where one chunk ends and the next begins: chunks may stop there, as a
    // file may end without its end chunk, and what came before is whole.
    std::vector<size_t> auBoundaries = {8};
    for (size_t p = 8; p + 8 <= xLevel.size() && Orvan_BE_ReadU32(&xLevel[p]) != 0;)
    {
        const u32 uSize = Orvan_BE_ReadU32(&xLevel[p + 4]);
        if (uSize < 8)
            break;
        p += uSize;
        auBoundaries.push_back(p);
    }
    const std::vector<size_t> axCuts = LevelCuts(xLevel);
    ASSERT_GT(axCuts.size(), 100u) << "the level is read as a list of chunks";
    EXPECT_EQ(axCuts.back(), xLevel.size() - 1) << "the walk reaches the end chunk";
    for (size_t uCut : axCuts)
    {
        const std::string szName = "cut" + std::to_string(uCut) + ".vela";
        m_xDisc.Write("envs/" + szName, std::vector<u8>(xLevel.begin(), xLevel.begin() + uCut));
        EnterLevel(("envs\\" + szName).c_str());
        // One line names it as the level, whatever broke.
        const std::string szExpected = "Level envs\\" + szName;
        const std::vector<std::string> axLines = ConsoleLines();
        // Only a cut where a chunk ends leaves nothing missing; one inside
        // the end chunk's header is named too.
        const bool bComplete = std::find(auBoundaries.begin(), auBoundaries.end(), uCut) != auBoundaries.end();
        const bool bSaid = std::any_of(axLines.begin(), axLines.end(), [&](const std::string& szLine) {
            return szLine.rfind(szExpected, 0) == 0 && szLine.size() > szExpected.size();
        });
        EXPECT_EQ(bSaid, !bComplete) << szExpected;
        EXPECT_FALSE(Dosk_Game_Core::IsInitialising());
        Dosk_Game_Core::Update();
    }
    EnterLevel("envs\\frontend.vela");
    EXPECT_NE(Orvan_Entity_Server::s_xList.FindLive(DEMO_DISC_CONSOLE_VAR), nullptr);
}

// A stop asked for while a level loads is answered between the level's
// reads: the chunks after it are not read, and the load is given up
// quietly (no line, not a failed load), what loaded before kept. Once the
// stop is served the next level loads whole.
TEST_F(LevelStart, AStopAskedDuringTheLoadIsAnsweredBetweenItsReads)
{
    static int s_iRead = 0;
    static const Orvan_ChunkLoading_System::ChunkReader s_axRows[] = {
        {Orvan_ChunkID("STOP"), 16,
         [](const Orvan_Chunk_Header&, int) {
             Console::OS::RequestStop();
             return 0;
         }},
        {Orvan_ChunkID("READ"), 16, [](const Orvan_Chunk_Header&, int) { return ++s_iRead; }},
    };
    Orvan_ChunkLoading_System::RegisterReaders(s_axRows, 2);
    ChunkFileWriter xLevel;
    xLevel.AddChunk(Orvan_ChunkID("READ"), 0, 0, {}, {});
    xLevel.AddChunk(Orvan_ChunkID("STOP"), 0, 0, {}, {});
    for (int i = 0; i < 3; ++i)
        xLevel.AddChunk(Orvan_ChunkID("READ"), 0, 0, {}, {});
    m_xDisc.Write("envs/stopped.vela", xLevel.FinishPlainFile());
    s_iRead = 0;
    EnterLevel("envs\\stopped.vela");
    const bool bStopped = Console::OS::IsStopRequested();
    Console::OS::ClearStopRequest();
    Orvan_ChunkLoading_System::UnregisterReaders(s_axRows, 2);
    EXPECT_TRUE(bStopped);
    EXPECT_EQ(s_iRead, 1) << "chunks read after the stop";
    EXPECT_FALSE(Dosk_Game_Core::LevelLoadFailed());
    // The test disc lacks the game's other files, which are named; the
    // level given up is not.
    for (const std::string& szLine : ConsoleLines())
        EXPECT_EQ(szLine.find("stopped.vela"), std::string::npos) << szLine;

    EnterLevel("envs\\frontend.vela");
    EXPECT_NE(Orvan_Entity_Server::s_xList.FindLive(DEMO_DISC_FIRST_TIMER), nullptr) << "the level's entities exist";
}

namespace
{
const Orvan_CommandConsole_VarRepository::Var* FrontEndVariable()
{
    return Orvan_CommandConsole_VarRepository::Find(DEMO_DISC_CONSOLE_VAR_NAME);
}
} // namespace

// The front end's logic frame by frame: each run of the repeating timer
// raises the counter; at the threshold the counter's block sets the level's
// variable, wins the level and destroys the timer.
TEST_F(LevelStart, TheFrontEndsTimerCountsUpThenItsVariableIsSetAndTheLevelWon)
{
    const VerboseOutput xVerbose; // the lift's line
    // A game with no slot yet, whatever an earlier case saved.
    Dosk_PlayerProfileLoadAndSave::s_iProfileSlotIndex = -1;
    EnterLevel("envs\\frontend.vela");
    const auto* pxCounter = dynamic_cast<const Orvan_ServerEntity_CountedTrigger*>(
        Orvan_Entity_Server::s_xList.FindLive(DEMO_DISC_COUNTER));
    ASSERT_NE(pxCounter, nullptr);
    const Orvan_CommandConsole_VarRepository::Var* pxVar = FrontEndVariable();
    ASSERT_NE(pxVar, nullptr) << "the level registers its variable";
    ASSERT_EQ(pxVar->m_eType, Orvan_CommandConsole_VarRepository::Var::TYPE_INT);
    const i32& riValue = *static_cast<const i32*>(pxVar->m_xData.pValue);
    EXPECT_EQ(riValue, 0);
    NewConsoleLines();

    // The frames at which the count rose: every 15 frames, the first a frame
    // late as fifteen sixtieths fall just short of the period.
    Orvan_Timers::SetGameTimeScale(1.0f);
    std::vector<int> aiRises;
    i32 iCount = 0;
    for (int iFrame = 1; iFrame <= 90; ++iFrame)
    {
        Orvan_Timers::s_fGameTime = 1.0f / 60.0f;
        Dosk_Game_Core::Update();
        if (pxCounter->GetCount() != iCount)
        {
            iCount = pxCounter->GetCount();
            aiRises.push_back(iFrame);
            // Below the threshold nothing else happens; at it, all at once.
            const bool bDone = iCount == DEMO_DISC_COUNTER_THRESHOLD;
            EXPECT_EQ(riValue, bDone ? DEMO_DISC_COUNTER_THRESHOLD : 0) << iFrame;
            EXPECT_EQ(Dosk_Game_Core::s_bIsLevelWon, bDone) << iFrame;
            EXPECT_EQ(Orvan_Entity_Server::s_xList.FindLive(DEMO_DISC_FIRST_TIMER) == nullptr, bDone) << iFrame;
        }
    }
    EXPECT_EQ(aiRises, (std::vector<int>{16, 31, 46, 61}));
    EXPECT_EQ(pxCounter->GetCount(), DEMO_DISC_COUNTER_THRESHOLD) << "the timer is gone: no more counting";
    // Without an episode-complete page the game goes on as its OK would:
    // it saves, into no save folder here: the slots cannot be listed, so
    // nothing is written.
    Console::NAND::WaitIdle();
    Dosk_Game_Core::Update();
    EXPECT_EQ(NewConsoleLines(),
              (std::vector<std::string>{"Lift 106 stopped at lift node 108", "Level won after 1.01 seconds",
                                        "Save: the save folder cannot be listed (no save folder); nothing was written"}))
        << "the lift that rides beside the counter";

    // The console shows the value; the next level's reset removes the entity
    // and its variable with it.
    ASSERT_TRUE(Orvan_CommandConsole::Execute(u"FrontEnd.Counter", nullptr, nullptr));
    EXPECT_EQ(NewConsoleLines(), std::vector<std::string>{"FrontEnd.Counter: 4"});
    EnterLevel("envs\\empty.vela");
    EXPECT_EQ(FrontEndVariable(), nullptr);
}

// The front end's lift rides from its start node from the first frame; on
// the frame it reaches the end node it stops there and the node's arrival
// event sets the level's second variable.
TEST_F(LevelStart, TheFrontEndsLiftRidesToItsEndNodeAndReportsItsArrival)
{
    EnterLevel("envs\\frontend.vela");
    const auto* pxLift = Orvan_ServerEntity_Lift::s_xList.FindLive(DEMO_DISC_LIFT);
    ASSERT_NE(pxLift, nullptr);
    const Orvan_CommandConsole_VarRepository::Var* pxVar =
        Orvan_CommandConsole_VarRepository::Find(DEMO_DISC_LIFT_VAR_NAME);
    ASSERT_NE(pxVar, nullptr);
    const i32& riArrivals = *static_cast<const i32*>(pxVar->m_xData.pValue);
    const Orvan_Vector_3 xStart(DEMO_DISC_LIFT_START[0], DEMO_DISC_LIFT_START[1], DEMO_DISC_LIFT_START[2]);
    const Orvan_Vector_3 xEnd(DEMO_DISC_LIFT_END[0], DEMO_DISC_LIFT_END[1], DEMO_DISC_LIFT_END[2]);
    Orvan_Timers::SetGameTimeScale(1.0f);
    int iArrivedAt = 0;
    float fLastY = xStart.y;
    for (int iFrame = 1; iFrame <= 90 && !iArrivedAt; ++iFrame)
    {
        Orvan_Timers::s_fGameTime = 1.0f / 60.0f;
        Dosk_Game_Core::Update();
        EXPECT_LE(pxLift->GetPosition().y, fLastY) << "rising (y points down), frame " << iFrame;
        fLastY = pxLift->GetPosition().y;
        const bool bStopped = !(pxLift->GetLiftFlags() & Orvan_ServerEntity_Lift::FLAG_MOVING);
        EXPECT_EQ(riArrivals, bStopped ? 1 : 0) << iFrame;
        if (bStopped)
            iArrivedAt = iFrame;
    }
    EXPECT_NEAR(iArrivedAt, 60, 1) << "a ride of " << DEMO_DISC_LIFT_SECONDS << " s";
    EXPECT_EQ(pxLift->GetProgress(), 1.0f);
    EXPECT_NEAR((pxLift->GetPosition() - xEnd).Length(), 0.0f, 1e-4f);
}

// The program on the demo disc: the front end loads on the loading thread and
// its logic sets the level's variable and wins the level within the frames.
TEST(DoskOnTheDemoDisc, TheFrontEndsLogicActsInTheGameLoop)
{
    ScratchFolder xDisc;
    ScratchFolder xNand;
    ASSERT_TRUE(DemoDisc_WriteWithLevelFirst(xDisc.Path()));
    const char* const apszArgs[] = {"dosk",   "--headless",         "--frames", "120", "--verbose",
                                    "--disc", xDisc.Path().c_str(), "--nand",   xNand.Path().c_str()};
    // Read while the level is still loaded, before shutdown clears the console.
    static std::vector<std::string> s_axLines;
    // A ground probe onto the level's floor.
    static float s_fGround = 0.0f;
    // The crate's height, and whether its client half follows it.
    static float s_fCrate = 0.0f;
    static float s_fCrateOnClient = 0.0f;
    Dosk_Core::s_pfnStepHook = [](const char* szStep) {
        if (std::string(szStep) == "Dosk_Game_Core::Shutdown")
        {
            Orvan_CommandConsole::Execute(u"FrontEnd.Counter", nullptr, nullptr);
            Orvan_CommandConsole::Execute(u"FrontEnd.LiftArrivals", nullptr, nullptr);
            s_axLines = ConsoleLines();
            const Orvan_LOS_InputData xProbe({2, -3, 2}, {0, 1, 0}, 999, 100.0f);
            const Orvan_LOS_OutputData* pxHit = Orvan_LOS::TestAgainstEnvironment(&xProbe);
            s_fGround = pxHit->m_ucEnvironmentHit ? pxHit->m_fFraction : -1.0f;
            if (const auto* pxCrate = Orvan_ServerEntity_PhysicalObject::FindEntity(DEMO_DISC_CRATE))
                s_fCrate = pxCrate->GetPosition().y;
            if (const auto* pxCrate = Orvan_ClientEntity_PhysicalObject::s_xList.FindLive(DEMO_DISC_CRATE))
                s_fCrateOnClient = pxCrate->GetCurrentPosition().y;
        }
    };
    EXPECT_EQ(RunProgramBody(9, apszArgs), Orvan_Platform_CommandLine::PARSE_OK);
    Dosk_Core::s_pfnStepHook = nullptr;
    // This disc has the level alone: the pages and pictures it lacks are
    // named, each in its line.
    std::vector<std::string> axLines;
    for (const std::string& szLine : s_axLines)
        if (szLine.find(" be loaded: there is no such file") == std::string::npos)
            axLines.push_back(szLine);
    EXPECT_EQ(axLines, (std::vector<std::string>{"Lift 106 stopped at lift node 108", "Level won after 1.01 seconds",
                                                  "FrontEnd.Counter: 4", "FrontEnd.LiftArrivals: 1"}));
    EXPECT_EQ(s_fGround, 3.0f) << "the level's collision world is loaded";
    // Woken at the first frame, the crate has fallen (world y points down).
    EXPECT_GT(s_fCrate, DEMO_DISC_CRATE_START[1] + 1.0f);
    EXPECT_EQ(s_fCrateOnClient, s_fCrate);
    EXPECT_FALSE(Orvan_Thread_System::Platform_IsWorkerRunning()) << "the loading thread ended with the program";
}

// The real program, twice on the same disc and save folder, prints the same.
TEST(DoskOnTheDemoDisc, EveryRunPrintsTheSame)
{
    ScratchFolder xDisc;
    ScratchFolder xNand;
    ASSERT_TRUE(DemoDisc_WriteWithLevelFirst(xDisc.Path()));
    const std::string szCommand = std::string(DOSK_BINARY_DIR) + "/dosk --headless --frames 120 --disc '" +
                                  xDisc.Path() + "' --nand '" + xNand.Path() + "' 2>&1";
    std::string szFirst;
    std::string szSecond;
    ASSERT_EQ(RunShellCommand(szCommand, szFirst), 0) << szFirst;
    ASSERT_EQ(RunShellCommand(szCommand, szSecond), 0) << szSecond;
    EXPECT_EQ(szFirst, szSecond);
    EXPECT_NE(szFirst.find("\nLevel won after 1.01 seconds\n"), std::string::npos) << szFirst;
}

// Start-up and the first frames of the demo level (no movie: the level
// boots first, without the front end's logos) load none of FFmpeg's
// libraries: the loader's own log of the files it opens says so.
TEST(DoskOnTheDemoDisc, StartingWithoutAMovieLoadsNoFFmpegLibrary)
{
    ScratchFolder xDisc;
    ScratchFolder xNand;
    ASSERT_TRUE(DemoDisc_WriteWithLevelFirst(xDisc.Path()));
    const std::string szCommand = "LD_DEBUG=files " + std::string(DOSK_BINARY_DIR) + "/dosk --headless --frames 3 --disc '" +
                                  xDisc.Path() + "' --nand '" + xNand.Path() + "' 2>&1";
    std::string szOutput;
    ASSERT_EQ(RunShellCommand(szCommand, szOutput), 0) << szOutput;
    ASSERT_NE(szOutput.find("file=libz.so"), std::string::npos) << "the loader's log shows the files it opens";
    for (const char* pszLibrary : {"libavformat", "libavcodec", "libavutil", "libswscale", "libswresample"})
        EXPECT_EQ(szOutput.find(pszLibrary), std::string::npos) << pszLibrary;
}

// The demo level's skinned model, drawn and animated in true colours (the
// disc without the game's gradient): a headless frame at a fixed frame
// number against its golden image; an earlier frame differs.
TEST(DoskOnTheDemoDisc, TheSkinnedModelDrawsAnimated)
{
    ScratchFolder xDisc;
    ScratchFolder xNand;
    ASSERT_TRUE(DemoDisc_WriteWithLevelFirst(xDisc.Path(), true));
    std::vector<std::vector<uint8_t>> axFrames;
    int iWidth = 0;
    int iHeight = 0;
    for (int iFrames : {45, 80})
    {
        const std::string szShot = xNand.File("frame" + std::to_string(iFrames) + ".png");
        const std::string szCommand = std::string(DOSK_BINARY_DIR) + "/dosk --headless --frames " +
                                      std::to_string(iFrames) + " --disc '" + xDisc.Path() + "' --nand '" +
                                      xNand.Path() + "' --screenshot '" + szShot + "' 2>&1";
        std::string szOutput;
        ASSERT_EQ(RunShellCommand(szCommand, szOutput), 0) << szOutput;
        ASSERT_TRUE(Console::GX::ReadPNG(szShot.c_str(), axFrames.emplace_back(), iWidth, iHeight)) << szOutput;
    }
    // The model covers a good part of the otherwise cleared screen.
    size_t uLit = 0;
    size_t uMoved = 0;
    for (size_t i = 0; i + 3 < axFrames[1].size(); i += 4)
    {
        uLit += (axFrames[1][i] | axFrames[1][i + 1] | axFrames[1][i + 2]) != 0 ? 1 : 0;
        uMoved += std::equal(&axFrames[0][i], &axFrames[0][i + 3], &axFrames[1][i]) ? 0 : 1;
    }
    EXPECT_GT(uLit, static_cast<size_t>(iWidth * iHeight / 50));
    EXPECT_GT(uMoved, static_cast<size_t>(iWidth * iHeight / 500)) << "the animation moves the model";
    EXPECT_TRUE(GXTest::MatchesGolden("demo-blob", axFrames[1], iWidth, iHeight, 2, 0.001));
}

// The demo level's world under its sky in true colours (the disc without the
// game's gradient): a headless frame against its golden image, with the sky
// above the horizon and the stone floor below it.
TEST(DoskOnTheDemoDisc, TheWorldDrawsUnderItsSky)
{
    ScratchFolder xDisc;
    ScratchFolder xNand;
    ASSERT_TRUE(DemoDisc_WriteWithLevelFirst(xDisc.Path(), true));
    const std::string szShot = xNand.File("world.png");
    const std::string szCommand = std::string(DOSK_BINARY_DIR) + "/dosk --headless --frames 10 --disc '" +
                                  xDisc.Path() + "' --nand '" + xNand.Path() + "' --screenshot '" + szShot + "' 2>&1";
    std::string szOutput;
    ASSERT_EQ(RunShellCommand(szCommand, szOutput), 0) << szOutput;
    std::vector<uint8_t> xPixels;
    int iWidth = 0;
    int iHeight = 0;
    ASSERT_TRUE(Console::GX::ReadPNG(szShot.c_str(), xPixels, iWidth, iHeight)) << szOutput;
    ASSERT_EQ(iWidth, 640);
    // The average colour of a band of rows (right of the model).
    auto Band = [&](int iTop, int iBottom) {
        std::array<double, 3> a = {0, 0, 0};
        for (int y = iTop; y < iBottom; ++y)
            for (int x = 320; x < 640; ++x)
                for (int c = 0; c < 3; ++c)
                    a[c] += xPixels[4 * (static_cast<size_t>(y) * iWidth + x) + c];
        for (double& f : a)
            f /= 320.0 * (iBottom - iTop);
        return a;
    };
    // Sky blue at the top, the brick wall across the middle, the stones
    // below; nothing is left the cleared black.
    const std::array<double, 3> xSky = Band(0, 40), xWall = Band(200, 250), xFloor = Band(400, 480);
    EXPECT_GT(xSky[2], xSky[0] + 60) << "blue sky overhead";
    EXPECT_GT(xWall[0], xWall[1] + 40) << "red bricks";
    // Seen from behind the start point's character, low over the floor,
    // the stones' grout darkens them a little.
    EXPECT_GT(xFloor[1], 90) << "lit stones";
    EXPECT_LT(std::abs(xFloor[0] - xFloor[1]), 40) << "grey-green stones";
    size_t uBlack = 0;
    for (size_t i = 0; i + 3 < xPixels.size(); i += 4)
        uBlack += (xPixels[i] | xPixels[i + 1] | xPixels[i + 2]) == 0 ? 1 : 0;
    EXPECT_LT(uBlack, xPixels.size() / 4 / 100) << "the world and the sky cover the screen";
    EXPECT_TRUE(GXTest::MatchesGolden("demo-world", xPixels, iWidth, iHeight, 2, 0.002));
}

// The demo disc as the build writes it, drawn through the outline pass: the
// world, the model and the fountain's bubbles in the game's palette colours
// with black lines where their tags meet, the far wall drawn again darkened,
// the sky drawn by the pass behind them. A headless frame against its
// golden image.
TEST(DoskOnTheDemoDisc, TheOutlinePassDrawsPaletteColoursAndLines)
{
    ScratchFolder xDisc;
    ScratchFolder xNand;
    ASSERT_TRUE(DemoDisc_WriteWithLevelFirst(xDisc.Path()));
    const std::string szShot = xNand.File("outlined.png");
    const std::string szCommand = std::string(DOSK_BINARY_DIR) + "/dosk --headless --frames 10 --disc '" +
                                  xDisc.Path() + "' --nand '" + xNand.Path() + "' --screenshot '" + szShot + "' 2>&1";
    std::string szOutput;
    ASSERT_EQ(RunShellCommand(szCommand, szOutput), 0) << szOutput;
    EXPECT_EQ(szOutput.find("drawn in true colours"), std::string::npos) << szOutput;
    std::vector<uint8_t> xPixels;
    int iWidth = 0;
    int iHeight = 0;
    ASSERT_TRUE(Console::GX::ReadPNG(szShot.c_str(), xPixels, iWidth, iHeight)) << szOutput;
    ASSERT_EQ(iWidth, 640);
    auto Pixel = [&](int x, int y) {
        const uint8_t* p = &xPixels[4 * (static_cast<size_t>(y) * iWidth + x)];
        return std::array<int, 3>{p[0], p[1], p[2]};
    };
    // How many pixels of a rectangle have the palette colour given (RGB565
    // widened, as the pass looks it up).
    auto Count = [&](int iLeft, int iRight, int iTop, int iBottom, std::array<int, 3> xColour) {
        size_t n = 0;
        for (int y = iTop; y < iBottom; ++y)
            for (int x = iLeft; x < iRight; ++x)
            {
                const std::array<int, 3> c = Pixel(x, y);
                n += std::abs(c[0] - xColour[0]) <= 8 && std::abs(c[1] - xColour[1]) <= 4 &&
                             std::abs(c[2] - xColour[2]) <= 8
                         ? 1
                         : 0;
            }
        return n;
    };
    // The sky keeps its blue; the near wall's bricks are the palette's reds
    // (entry 199, A44244; the far wall is drawn again darkened), the stones
    // its greys (entry 6, 969DA3).
    const std::array<int, 3> xSky = Pixel(400, 10);
    EXPECT_GT(xSky[2], xSky[0] + 60) << "blue sky overhead";
    EXPECT_GT(Count(480, 640, 200, 250, {0xA4, 0x42, 0x44}), 160u * 50u / 10u) << "palette bricks";
    EXPECT_EQ(Count(200, 440, 230, 290, {0xA4, 0x42, 0x44}), 0u) << "the far wall is darkened";
    EXPECT_GT(Count(320, 640, 400, 480, {0x96, 0x9D, 0xA3}), 320u * 80u / 10u) << "palette stones";
    // The fountain's bubbles are tags too: the palette's teal (entry 56,
    // 64A09F) beside the model.
    size_t uTeal = 0;
    for (int y = 0; y < iHeight; ++y)
        for (int x = 0; x < iWidth; ++x)
        {
            const std::array<int, 3> c = Pixel(x, y);
            uTeal += std::abs(c[0] - 0x64) <= 8 && std::abs(c[1] - 0xA0) <= 4 && std::abs(c[2] - 0x9F) <= 8 ? 1 : 0;
        }
    EXPECT_GT(uTeal, 50u) << "bubbles";
    // Lines: black pixels where the floor meets the walls and along the
    // horizon, but no more than lines can make.
    size_t uBlack = 0;
    for (size_t i = 0; i + 3 < xPixels.size(); i += 4)
        uBlack += (xPixels[i] | xPixels[i + 1] | xPixels[i + 2]) < 16 ? 1 : 0;
    EXPECT_GT(uBlack, static_cast<size_t>(iWidth)) << "outlines";
    EXPECT_LT(uBlack, xPixels.size() / 4 / 10);
    EXPECT_TRUE(GXTest::MatchesGolden("demo-outline", xPixels, iWidth, iHeight, 2, 0.002));
}

// Headless with --wav, the program writes what it plays: the front end's
// chime when the level is won, the same samples on every run.
TEST(DoskOnTheDemoDisc, AHeadlessRunWritesTheWinChimeToItsWavFile)
{
    ScratchFolder xDisc;
    ScratchFolder xNand;
    ASSERT_TRUE(DemoDisc_WriteWithLevelFirst(xDisc.Path()));
    std::vector<std::vector<uint8_t>> axWavs;
    for (const char* pszName : {"first.wav", "second.wav"})
    {
        const std::string szCommand = std::string(DOSK_BINARY_DIR) + "/dosk --headless --frames 100 --disc '" +
                                      xDisc.Path() + "' --nand '" + xNand.Path() + "' --wav '" +
                                      xNand.File(pszName) + "' 2>&1";
        std::string szOutput;
        ASSERT_EQ(RunShellCommand(szCommand, szOutput), 0) << szOutput;
        ASSERT_TRUE(xNand.Read(pszName, axWavs.emplace_back()));
    }
    EXPECT_EQ(axWavs[0], axWavs[1]);
    const std::vector<uint8_t>& xWav = axWavs[0];
    ASSERT_GT(xWav.size(), 44u);
    ASSERT_EQ(std::string(xWav.begin(), xWav.begin() + 4), "RIFF");
    std::vector<int16_t> xLeft;
    std::vector<int16_t> xRight;
    for (size_t i = 44; i + 3 < xWav.size(); i += 4)
    {
        xLeft.push_back(static_cast<int16_t>(xWav[i] | xWav[i + 1] << 8));
        xRight.push_back(static_cast<int16_t>(xWav[i + 2] | xWav[i + 3] << 8));
    }
    // 100 frames of 1/60 s at 32 kHz, in whole frames of 96 samples.
    EXPECT_NEAR(static_cast<double>(xLeft.size()), 100.0 / 60.0 * 32000.0, 96.0);
    size_t uFirst = 0;
    while (uFirst < xLeft.size() && xLeft[uFirst] == 0 && xRight[uFirst] == 0)
        ++uFirst;
    size_t uLast = xLeft.size();
    while (uLast > uFirst && xLeft[uLast - 1] == 0 && xRight[uLast - 1] == 0)
        --uLast;
    // The level is won after 1.02 s of play; the chime lasts 0.6 s.
    EXPECT_GE(uFirst / 32000.0, 1.0);
    EXPECT_LE(uFirst / 32000.0, 1.2);
    EXPECT_NEAR((uLast - uFirst) / 32000.0, DEMO_DISC_CHIME_SECONDS, 0.02);
    double dLeft = 0.0;
    double dRight = 0.0;
    for (size_t i = uFirst; i < uFirst + 9600 && i < xLeft.size(); ++i)
    {
        dLeft += double(xLeft[i]) * xLeft[i];
        dRight += double(xRight[i]) * xRight[i];
    }
    // A 2D sound in the middle: both sides alike, well above the floor.
    EXPECT_GT(std::sqrt(dLeft / 9600), 1000.0);
    EXPECT_NEAR(std::sqrt(dLeft / 9600) / std::sqrt(dRight / 9600), 1.0, 0.05);
}
