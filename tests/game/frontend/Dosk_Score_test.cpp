/*
 * Checks how points and gas are kept for the two players, IDs 1000 and 1001, and how points show
 * as numbers flying across the screen. Points come in through AddScore or a message's bytes, go to
 * a player's record and start an entry in the score cache, which Render moves on and prints. The
 * score system and the settings are static state shared between tests, so the fixtures set them up
 * and put back the game type and player count. Game type, player count, level name and any NPCs
 * must be in place before Initialise. The last test is separate and covers which static messages
 * are let through for a given number of players.
 */
#include "engine/core/Orvan_CommandConsole.h"
#include "engine/core/Orvan_Endian.h"
#include "engine/core/Orvan_Timers.h"
#include "engine/entity/Orvan_StaticMessage_System.h"
#include "engine/render/Orvan_Camera.h"
#include "engine/render/Orvan_Font_System.h"
#include "game/core/Dosk_Settings.h"
#include "game/frontend/Dosk_Score_System.h"
#include "game/frontend/Dosk_StaticMessage_System.h"
#include "game/npc/Dosk_ServerActor_NPC.h"
#include "tests/engine/entity/PhysicalObjectTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

using DSS = Dosk_Score_System;

namespace
{
// Starts each test in type 5 with two players and an ordinary level. A test that needs other
// settings changes them and calls Initialise again.
class Scores : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Dosk_Settings::s_eGameType = 5;
        Dosk_Settings::s_uNumberOfLocalPlayers = 2;
        Dosk_Settings::SetLevelName("envs\\wm_eat.vela");
        DSS::Initialise();
    }
    void TearDown() override
    {
        Dosk_Settings::s_eGameType = 0;
        Dosk_Settings::s_uNumberOfLocalPlayers = 1;
        Orvan_Font_System::s_pfnPrintObserver = nullptr;
    }
    // Packs points, gas and flags as big-endian words at offsets 0, 4 and 8. uSize is only the
    // length reported to ProcessMessage: the buffer is filled whole whatever it says, so a size of
    // 8 tests the length check without leaving bytes unset.
    static void Message(i32 iPoints, i32 iGas, u32 uFlags, u32 uSize = 12)
    {
        u8 a[12];
        Orvan_BE_WriteU32(a, static_cast<u32>(iPoints));
        Orvan_BE_WriteU32(a + 4, static_cast<u32>(iGas));
        Orvan_BE_WriteU32(a + 8, uFlags);
        DSS::ProcessMessage(a, uSize);
    }
    // Summing works as a count because an entry in use holds 1 and a free one 0.
    static int Active()
    {
        int n = 0;
        for (const DSS::Score_Cache_Data& e : DSS::s_axScoreCache)
            n += e.ucActive;
        return n;
    }
};
} // namespace

// A record's place follows the order of asking, not the ID: 1001 asks first and gets index 0. With
// false, FindScore only looks, so the first line must run before 1001 has a record.
TEST_F(Scores, RecordsAreTakenInOrderAndTwoAtMost)
{
    EXPECT_EQ(DSS::FindScore(1001, false), nullptr);
    EXPECT_EQ(DSS::FindScore(1001, true), &DSS::s_axScore[0]);
    EXPECT_EQ(DSS::FindScore(1000, true), &DSS::s_axScore[1]);
    EXPECT_EQ(DSS::FindScore(1002, true), nullptr);
    EXPECT_EQ(DSS::FindScore(1001, true)->iGas, 50);
    // A third player's points go nowhere.
    DSS::AddScore(5, 1002);
    EXPECT_EQ(DSS::GetScore(1002), 0);
}

// The band follows the first total less the second: a lead of 200 is still band 0, 201 gives 1 and
// 501 gives 2, with the sign turned when the second player leads. Type 5 keeps a total of -10
// where type 6 stops at 0, and in type 7 even a lead of 600 stays in band 0.
TEST_F(Scores, NegativeTotalsAndBands)
{
    struct Case
    {
        u32 uGameType;
        int iFirst, iSecond;
        int iFirstAfter, iBand;
    };
    const Case axCases[] = {
        {5, -10, 0, -10, 0},  {6, -10, 0, 0, 0},   {5, 200, 0, 200, 0},   {5, 201, 0, 201, 1},
        {5, 0, 201, 0, -1},   {5, 0, 501, 0, -2},  {5, 501, 0, 501, 2},   {7, 600, 0, 600, 0},
    };
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.iFirst * 10 + c.uGameType);
        Dosk_Settings::s_eGameType = c.uGameType;
        // Empties the records between cases. Without it the 201 of the fourth case would land on
        // the 200 of the third and read 401.
        DSS::Initialise();
        DSS::AddScore(c.iFirst, 1000);
        DSS::AddScore(c.iSecond, 1001);
        EXPECT_EQ(DSS::GetScore(1000), c.iFirstAfter);
        EXPECT_EQ(DSS::GetScoreBand(), c.iBand);
    }
    // Totals hold at the ends of their range rather than wrap.
    Dosk_Settings::s_eGameType = 5;
    DSS::Initialise();
    // The first pass brings each total from 0 to its limit, and only the second tries to go past
    // it. The lead is then 4294967295, which wrapped to 32 bits would be -1 and give band 0, so
    // the band of 2 expected below needs a wider difference.
    for (int i = 0; i < 2; ++i)
    {
        DSS::AddScore(INT32_MAX, 1000);
        DSS::AddScore(INT32_MIN, 1001);
    }
    EXPECT_EQ(DSS::GetScore(1000), INT32_MAX);
    EXPECT_EQ(DSS::GetScore(1001), INT32_MIN);
    EXPECT_EQ(DSS::GetScoreBand(), 2);
}

TEST_F(Scores, GasStaysOnItsMeterAndPlayerTwoIsBit31)
{
    // Gas starts at 50 and is held between 0 and 100: 50 + 1000 gives 100 here, and below 50 -
    // 5000 gives 0.
    Message(3, 1000, 0x80000000u);
    EXPECT_EQ(DSS::FindScore(1001, false)->iGas, 100);
    EXPECT_EQ(DSS::GetScore(1001), 3);
    Message(1, -5000, 0);
    EXPECT_EQ(DSS::FindScore(1000, false)->iGas, 0);
    Message(1, 0x7FFFFFFF, 0);
    EXPECT_EQ(DSS::FindScore(1000, false)->iGas, 100);
    // A short payload changes nothing.
    Message(50, 10, 0, 8);
    // The two earlier messages gave one point each; the 50 of the short one is not among them.
    EXPECT_EQ(DSS::GetScore(1000), 2);
    // Outside type 5 the record's gas is read.
    Dosk_Settings::s_eGameType = 6;
    EXPECT_EQ(DSS::GetGas(1000), 100);
    // Both records are taken by now, so 1005 has none and gets the starting 50.
    EXPECT_EQ(DSS::GetGas(1005), 50);
}

// With two players in type 7 the first request is refused and passes the turn to player index 1;
// the second is granted and the turn stays there. The other cases are granted at once and stay at
// index 0.
TEST_F(Scores, HotSeatTurns)
{
    struct Case
    {
        u32 uGameType, uPlayers;
        std::vector<bool> abAnswers;
        int iHotSeatAfter;
    };
    const Case axCases[] = {
        {7, 2, {false, true}, 1},
        {8, 1, {true}, 0},
        {5, 2, {true}, 0},
        {0, 2, {true}, 0},
    };
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.uGameType);
        Dosk_Settings::s_eGameType = c.uGameType;
        Dosk_Settings::s_uNumberOfLocalPlayers = c.uPlayers;
        DSS::Initialise();
        for (bool bAnswer : c.abAnswers)
            EXPECT_EQ(DSS::RequestWinFail(true), bAnswer);
        EXPECT_EQ(DSS::s_iCurrentHotSeatPlayer, c.iHotSeatAfter);
    }
    // The turn's player gets the points, whatever the message says.
    Dosk_Settings::s_eGameType = 7;
    Dosk_Settings::s_uNumberOfLocalPlayers = 2;
    DSS::Initialise();
    // Called only to pass the turn on. The message after it has bit 31 clear, which would
    // otherwise mean player 1000.
    DSS::RequestWinFail(true);
    Message(4, 0, 0);
    EXPECT_EQ(DSS::GetScore(1001), 4);
}

// Letter case and a second dot make no difference, and type 6 is refused even with a matching
// name. The odd names cover nothing before the dot, no text and no dot.
TEST_F(Scores, QuickDrawFromTheLevelName)
{
    struct Case
    {
        const char* pszLevel;
        u32 uGameType;
        bool bQuickDraw;
    };
    const Case axCases[] = {{"envs\\wm_qd.vela", 5, true}, {"envs\\wm_QD.x.y", 5, true}, {"envs\\wm_eat.vela", 5, false},
                            {".d", 5, false},              {"", 5, false},              {"noextensiond", 5, false},
                            {"envs\\wm_qd.vela", 6, false}};
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.pszLevel);
        Dosk_Settings::s_eGameType = c.uGameType;
        Dosk_Settings::SetLevelName(c.pszLevel);
        DSS::Initialise();
        EXPECT_EQ(DSS::s_bIsQuickDraw, c.bQuickDraw);
    }
}

TEST_F(Scores, FlyingNumbers)
{
    for (int i = 0; i < 10; ++i)
    {
        DSS::AddScore(i + 1, i % 2 ? 1001 : 1000);
        // Spreads the entries from 0 to 0.45, so entry 9 is the furthest on and the one to be
        // replaced.
        DSS::s_axScoreCache[i].fProgress = 0.05f * static_cast<float>(i);
    }
    EXPECT_EQ(Active(), 10);
    EXPECT_FLOAT_EQ(DSS::s_axScoreCache[1].fStartX, 0.65f);
    EXPECT_EQ(DSS::s_axScoreCache[1].ucSecondPlayer, 1);
    // An eleventh takes the place of the one nearest its end.
    DSS::AddScore(-7, 1000);
    EXPECT_EQ(DSS::s_axScoreCache[9].iPoints, -7);
    EXPECT_EQ(DSS::s_axScoreCache[9].fProgress, 0.0f);

    // Static because a lambda passed as a plain function pointer cannot capture a local; it is
    // cleared since it outlives a run of the test.
    static std::vector<unsigned int> s_auColours;
    s_auColours.clear();
    Orvan_Font_System::s_pfnPrintObserver = [](float, float, float, unsigned int uColour, unsigned int,
                                               const Orvan_WChar*) { s_auColours.push_back(uColour); };
    // Progress runs from 0 to 1 in three quarters of a second, so half a second adds about 0.667.
    // The entries at 0.35 and 0.40 pass 1, while the one at 0.30 reaches about 0.967 and is still
    // printed.
    Orvan_Timers::s_fGameTime = 0.5f;
    DSS::Render();
    // Two were already near their end and arrive without being printed.
    EXPECT_EQ(s_auColours.size(), 8u);
    EXPECT_EQ(s_auColours.back(), 0xFFFF0000u);
    EXPECT_EQ(s_auColours.front(), 0xFF00FF00u);
    // After three quarters of a second every number has arrived.
    DSS::Render();
    EXPECT_EQ(Active(), 0);
    // TearDown does not reset the game time, so it is put back here.
    Orvan_Timers::s_fGameTime = 0.0f;
}

// Adds NPCs for the numbers to start from. SetUp leaves Initialise to each test, because the
// sources are looked up there and the NPCs must stand first.
class ScoreSources : public ObjectTest::Fixture
{
protected:
    void SetUp() override
    {
        ObjectTest::Fixture::SetUp();
        Dosk_Settings::s_eGameType = 5;
        Dosk_Settings::s_uNumberOfLocalPlayers = 2;
        // The camera at the origin looking along +z.
        Orvan_Camera::SetToDefaults();
        Orvan_Camera::SetPosition({0, 0, 0});
        Orvan_Camera::SetOrientation(Orvan_Matrix_3x3(1, 0, 0, 0, 1, 0, 0, 0, 1));
    }
    void TearDown() override
    {
        DSS::Shutdown();
        // Left to the destructor, the NPCs would outlive the base fixture's TearDown; here they go
        // while its set-up still holds.
        m_apxNPCs.clear();
        Orvan_Camera::SetToDefaults();
        Dosk_Settings::s_eGameType = 0;
        Dosk_Settings::s_uNumberOfLocalPlayers = 1;
        ObjectTest::Fixture::TearDown();
    }
    // An NPC of the blueprint at the place, facing along x (+1 or -1).
    Dosk_ServerActor_NPC* AddNPC(u32 uGUID, u32 uBlueprint, const Orvan_Vector_3& xAt, float fFacingX)
    {
        // The vector owns the NPC. Growing it moves the owning pointers, not the NPCs, so a
        // returned pointer stays valid until TearDown.
        m_apxNPCs.emplace_back(new Dosk_ServerActor_NPC(uGUID));
        Dosk_ServerActor_NPC* px = m_apxNPCs.back().get();
        px->SetBlueprintHash(uBlueprint);
        // The sign goes in twice, once negated, so that for +1 or -1 the determinant is 1 and the
        // matrix is a pure rotation.
        px->TeleportTo(xAt, Orvan_Matrix_3x3(0, 0, fFacingX, 0, 1, 0, -fFacingX, 0, 0), false);
        return px;
    }
    std::vector<std::unique_ptr<Dosk_ServerActor_NPC>> m_apxNPCs;
};

TEST_F(ScoreSources, NumbersFlyFromTheirCharacterOnScreen)
{
    // Each source stands one step beside the view's centre line, facing it,
    // 1.1 below its line of sight: its number starts from the centre.
    AddNPC(5000, 0x12345678, {0, 1.1f, 5}, 1.0f);
    const u32 uFirst = AddNPC(5001, DSS::SOURCE_BLUEPRINT_PLAYER_1, {-1, 1.1f, 10}, 1.0f)->GetGUID();
    Dosk_ServerActor_NPC* pxSecond = AddNPC(5002, DSS::SOURCE_BLUEPRINTS_PLAYER_2[2], {1, 1.1f, 10}, -1.0f);
    struct Case
    {
        const char* pszLevel;
        u32 uGameType;
        bool bSecondLives;
        u32 auSources[2];
        float afStartX[2], afStartY[2];
    };
    // The rows share the same NPCs and destruction is not undone, so the row with both alive comes
    // first. In the second row the GUID found at the start is still held, but the number falls
    // back to the fixed start 0.65, 0.55.
    const Case axCases[] = {
        {"envs\\wm_eat.vela", 5, true, {uFirst, 5002}, {0.5f, 0.5f}, {0.5f, 0.5f}},
        {"envs\\wm_eat.vela", 5, false, {uFirst, 5002}, {0.5f, 0.65f}, {0.5f, 0.55f}},
        {"envs\\wm_eat.vela", 6, true, {999, 999}, {0, 0}, {0, 0}},
    };
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(testing::Message() << c.pszLevel << " " << c.uGameType << " " << c.bSecondLives);
        Dosk_Settings::s_eGameType = c.uGameType;
        Dosk_Settings::SetLevelName(c.pszLevel);
        DSS::Initialise();
        EXPECT_EQ(DSS::s_auSourceGUID[0], c.auSources[0]);
        EXPECT_EQ(DSS::s_auSourceGUID[1], c.auSources[1]);
        // One gone since the level started is not looked for.
        if (!c.bSecondLives)
            pxSecond->SetAsDestroyed();
        // Outside type 5 both sources are 999 and the row's zero positions are not compared.
        if (c.uGameType != 5)
            continue;
        DSS::AddScore(10, 1000);
        DSS::AddScore(10, 1001);
        for (u32 i = 0; i < 2; ++i)
        {
            EXPECT_NEAR(DSS::s_axScoreCache[i].fStartX, c.afStartX[i], 1e-5f) << i;
            EXPECT_NEAR(DSS::s_axScoreCache[i].fStartY, c.afStartY[i], 1e-5f) << i;
        }
    }
}

TEST_F(ScoreSources, InQuickDrawTheyFlyFromAboveTheFeet)
{
    AddNPC(5001, DSS::SOURCE_BLUEPRINT_PLAYER_1, {0, 1.1f, 10}, 1.0f);
    Dosk_Settings::SetLevelName("envs\\wm_qd.vela");
    DSS::Initialise();
    // Stops here on failure, since the positions below hold only under quick-draw rules.
    ASSERT_TRUE(DSS::s_bIsQuickDraw);
    DSS::AddScore(10, 1000);
    EXPECT_NEAR(DSS::s_axScoreCache[0].fStartX, 0.5f, 1e-5f) << "no step ahead";
    EXPECT_NEAR(DSS::s_axScoreCache[0].fStartY, 0.5f, 1e-5f);
    DSS::AddScore(10, 1001);
    EXPECT_FLOAT_EQ(DSS::s_axScoreCache[1].fStartX, 0.5f) << "the second player's quick-draw start";
    EXPECT_FLOAT_EQ(DSS::s_axScoreCache[1].fStartY, 0.85f);
}

// 0x10000 asks for two players and 0x20000 refuses two. With both set the first decides: 0x30000
// is sent to two players and not to one.
TEST(StaticMessageFilter, ByTheNumberOfLocalPlayers)
{
    struct Case
    {
        u32 uFlags, uPlayers;
        bool bSent;
    };
    const Case axCases[] = {{0, 1, true},           {0x10000, 1, false},      {0x10000, 2, true},
                            {0x20000, 1, true},     {0x20000, 2, false},      {0x30000, 1, false},
                            {0x30000, 2, true},     {0x20000, 0, true}};
    Orvan_StaticMessage xMessage;
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.uFlags + c.uPlayers);
        xMessage.m_uFlags = c.uFlags;
        Dosk_Settings::s_uNumberOfLocalPlayers = c.uPlayers;
        EXPECT_EQ(Dosk_StaticMessage_System::MessageFilterCallback(&xMessage), c.bSent);
    }
    // A plain TEST has no TearDown, so the count is put back by hand.
    Dosk_Settings::s_uNumberOfLocalPlayers = 1;
}
