/*
 * Sends messages straight to the server's and the client's handler and checks what each one
 * changes. A table of rows drives the single test: each row starts a fresh level, arranges some
 * state, delivers one message built by hand and checks the result. Rows with a payload cut short
 * expect the state to stay as it was, and rows without a check only require the handler to return.
 * Much of the state is static, so the level start and the loop put back what an earlier row may
 * have changed.
 */
#include "engine/core/Orvan_Endian.h"
#include "engine/entity/Orvan_Message.h"
#include "game/characters/Dosk_ServerEntity_Dorb.h"
#include "game/characters/Dosk_ServerEntity_Trune.h"
#include "game/core/Dosk_Client.h"
#include "game/core/Dosk_Game_Core.h"
#include "game/core/Dosk_Server.h"
#include "game/core/Dosk_Settings.h"
#include "game/frontend/Dosk_PlayerUpgrades.h"
#include "tests/game/core/GameLevelFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace
{
// Payload words, big-endian.
std::vector<u8> Words(std::initializer_list<u32> xWords)
{
    // Four bytes a word, most significant first: Words({7, 8}) gives 00 00 00 07 00 00 00 08. An
    // empty list gives an empty payload.
    std::vector<u8> x(xWords.size() * 4);
    u32 i = 0;
    for (u32 u : xWords)
        Orvan_BE_WriteU32(&x[4 * i++], u);
    return x;
}

// The float's bit pattern as a word, so that floats and integers can share one Words list. Writing
// and reading in the same byte order gives the same value on any host: Bits(1.0f) is 0x3F800000.
u32 Bits(f32 f)
{
    u8 a[4];
    Orvan_BE_WriteF32(a, f);
    return Orvan_BE_ReadU32(a);
}

// A level with a ball character (2000, under player 1000's control) and
// Trune (2001, under the AI's).
class MessageHandlers : public GameLevel
{
protected:
    // Looked up by GUID at each call, not kept: the rows are built before any level is entered,
    // and their lambdas must find the characters of the level that is running when they are
    // called.
    Dosk_ServerEntity_Dorb* Dorb() const { return Dosk_ServerEntity_Dorb::s_xList.FindLive(2000); }
    Dosk_ServerEntity_Trune* Trune() const { return Dosk_ServerEntity_Trune::s_xList.FindLive(2001); }

    void StartLevel()
    {
        EnterLevel("envs\\empty.vela");
        // The level start leaves the checkpoint requests alone.
        Dosk_Game_Core::s_bRequestCheckpointLoad = false;
        Dosk_Game_Core::s_bRequestCheckpointSave = false;
        // Some rows set game type 5 or 8. Left in place, it would send the next row's win or fail
        // message down the mini-game path.
        Dosk_Settings::s_eGameType = 0;
        (new Dosk_ServerEntity_Dorb(2000))->SetControllingPlayer(1000);
        new Dosk_ServerEntity_Trune(2001);
    }
};

// One row: the message to send and the two steps around it. fnArrange runs after the level start
// and before the message, fnCheck after the handler has returned. bServer picks the handler.
struct Case
{
    const char* pszName;
    bool bServer;
    u16 uType;
    std::vector<u8> xPayload;
    std::function<void()> fnArrange;
    std::function<void()> fnCheck;
};
} // namespace

TEST_F(MessageHandlers, EveryTypeActsOnlyOnAWholePayload)
{
    typedef Dosk_Game_Core GC;
    auto Nothing = [] {};
    // The short rows lack a byte or a word of what the type needs; the short connect has 3 bytes
    // where one word takes 4. Helium amounts arrive in percent while the character holds a
    // fraction: 50 added to 0.5 would make 1.0, and the cap of 80 holds it at 0.8.
    const Case axCases[] = {
        // Player connections.
        {"connect takes an AI character", true, 0x60, Words({1001}), [this] { Dorb()->SetControllingPlayer(999); },
         [this] { EXPECT_EQ(Dorb()->GetControllingPlayer(), 1001u); }},
        {"short connect", true, 0x60, {0, 0, 3}, [this] { Dorb()->SetControllingPlayer(999); },
         [this] { EXPECT_EQ(Dorb()->GetControllingPlayer(), 999u); }},
        {"disconnect returns to the AI", true, 0x61, Words({1000, 1}), Nothing,
         [this] { EXPECT_EQ(Dorb()->GetControllingPlayer(), 999u); }},
        // Win and fail.
        {"won", true, 0x8003, {}, Nothing, [] { EXPECT_TRUE(GC::s_bRequestWin); }},
        {"won during a death fail", true, 0x8003, {}, [] { GC::RequestDeathFail(); },
         [] { EXPECT_FALSE(GC::s_bRequestWin); }},
        {"won in a mini-game during a death fail", true, 0x8003, {},
         [] { Dosk_Settings::s_eGameType = 5, GC::RequestDeathFail(); }, [] { EXPECT_TRUE(GC::s_bRequestWin); }},
        {"failed in normal play goes back to the checkpoint", true, 0x8004, {}, Nothing,
         [] { EXPECT_TRUE(GC::IsCheckpointLoadRequested()); EXPECT_FALSE(GC::s_bRequestFail); }},
        {"failed during a death fail", true, 0x8004, {}, [] { GC::RequestDeathFail(); },
         [] { EXPECT_FALSE(GC::IsCheckpointLoadRequested()); }},
        {"failed in a mini-game", true, 0x8004, {}, [] { Dosk_Settings::s_eGameType = 8; },
         [] { EXPECT_TRUE(GC::s_bRequestFail); EXPECT_FALSE(GC::IsCheckpointLoadRequested()); }},
        // Checkpoints.
        {"checkpoint reached", true, 0x8007, Words({7, 8}), Nothing,
         [this] {
             // The first word goes to the character under player 1000's control, the second to the
             // one under the AI's.
             EXPECT_EQ(Dorb()->GetRespawnGuid(), 7u);
             EXPECT_EQ(Trune()->GetRespawnGuid(), 8u);
             EXPECT_TRUE(GC::IsCheckpointSaveRequested());
         }},
        {"short checkpoint", true, 0x8007, Words({7}), Nothing,
         [this] { EXPECT_EQ(Dorb()->GetRespawnGuid(), 999u); EXPECT_FALSE(GC::IsCheckpointSaveRequested()); }},
        // The ball character.
        {"ball controls; 0 leaves one", true, 0x800D, Words({2, 3, 0}), [this] { Dorb()->m_iCalorieControl = 5; },
         [this] {
             // The words are the toggle, speed and calorie controls in that order. The third is 0,
             // so the 5 set beforehand stays.
             EXPECT_EQ(Dorb()->m_iToggleControl, 2);
             EXPECT_EQ(Dorb()->m_iSpeedControl, 3);
             EXPECT_EQ(Dorb()->m_iCalorieControl, 5);
         }},
        {"fill helium", true, 0x800F, {}, Nothing,
         [this] { EXPECT_EQ(Dorb()->GetBallState(), DOSK_DORB_HELIUM); EXPECT_EQ(Dorb()->GetHelium(), 1.0f); }},
        {"add helium up to the cap", true, 0x801F, Words({Bits(50.0f), Bits(80.0f)}),
         [this] { Dorb()->SetHelium(0.5f); }, [this] { EXPECT_FLOAT_EQ(Dorb()->GetHelium(), 0.8f); }},
        {"add helium at the cap changes the shape only", true, 0x801F, Words({Bits(50.0f), Bits(80.0f)}),
         [this] { Dorb()->SetHelium(0.9f); },
         [this] { EXPECT_EQ(Dorb()->GetHelium(), 0.9f); EXPECT_EQ(Dorb()->GetBallState(), DOSK_DORB_HELIUM); }},
        {"add helium without its payload", true, 0x801F, Words({Bits(50.0f)}), Nothing,
         [this] { EXPECT_EQ(Dorb()->GetBallState(), DOSK_DORB_NORMAL); }},
        // Upgrades: levels other than 1 and 2 keep the old one.
        {"upgrades with the ball permitted", true, 0x8015, Words({0x80000000u, 3, 2, 0, 1}),
         [] { Dosk_PlayerUpgrades::SetTruneMobLevel(2), Dosk_ServerEntity_Trune::s_fMobRecruitRadius = 0.0f; },
         [this] {
             // The first word is the flags and the other four are levels, of which 3 and 0 are
             // refused. The mob level was arranged as 2 and stays 2. The radius was arranged as 0,
             // so the 16 below shows that the handler sets it from the level even when the level
             // does not change.
             EXPECT_EQ(Dosk_PlayerUpgrades::GetAllFlags(), 0x80000000u);
             EXPECT_EQ(Dosk_PlayerUpgrades::GetTruneMobLevel(), 2u);
             EXPECT_EQ(Dosk_PlayerUpgrades::GetPimmSlingshotLevel(), 2u);
             EXPECT_EQ(Dosk_PlayerUpgrades::GetPimmGlideLevel(), 1u);
             EXPECT_EQ(Dosk_PlayerUpgrades::GetYelaSaxaphoneStunLevel(), 1u);
             EXPECT_EQ(Dorb()->m_iToggleControl, 1);
             EXPECT_EQ(Dosk_ServerEntity_Trune::s_fMobRecruitRadius, 16.0f);
         }},
        {"upgrades without the ball", true, 0x8015, Words({0, 1, 1, 1, 1}), Nothing,
         [this] {
             // With the top flag bit clear the toggle control becomes 3 instead of 1, and mob
             // level 1 gives a radius of 10 where level 2 gave 16.
             EXPECT_EQ(Dorb()->m_iToggleControl, 3);
             EXPECT_EQ(Dosk_ServerEntity_Trune::s_fMobRecruitRadius, 10.0f);
         }},
        {"short upgrades", true, 0x8015, Words({0x80000000u, 2, 2, 2}), Nothing,
         [] { EXPECT_EQ(Dosk_PlayerUpgrades::GetAllFlags(), 0u); }},
        // Trune and the level timer.
        {"force a recruit", true, 0x8033, Words({4242}), Nothing,
         [this] { EXPECT_EQ(Trune()->GetNumMobMembers(), 0u) << "no NPC has the GUID"; }},
        {"reset the level timer", true, 0x8037, {}, [] { GC::SetLevelTimer(9.0f); },
         [] { EXPECT_EQ(GC::GetLevelTimer(), 0.0f); }},
        {"store the level time", true, 0x8038, {}, [] { GC::SetLevelTimer(9.0f); },
         [] { EXPECT_EQ(Dosk_Settings::GetPlayerProfile(0)->GetLevelActualTime(), 9.0f); }},
        // Types whose owners do not act yet: they must take any payload safely.
        {"cliche", true, 0x8019, Words({1}), Nothing, Nothing},
        {"recall mob", true, 0x801D, Words({77}), Nothing, Nothing},
        {"score", true, 0x8026, Words({5}), Nothing, Nothing},
        {"score for a player", true, 0x8027, Words({1, 2}), Nothing, Nothing},
        {"level completed", true, 0x802C, {1}, Nothing, Nothing},
        {"tutorial completed", true, 0x802D, Words({1}), Nothing, Nothing},
        {"trophy rooms", true, 0x8034, {}, Nothing, Nothing},
        {"map flag", true, 0x803A, {}, Nothing, Nothing},
        {"interaction", true, 0x8056, {}, Nothing, Nothing},
        {"server ignores others", true, 0x8023, Words({1, 2, 3}), Nothing,
         [] { EXPECT_FALSE(GC::s_bRequestWin); EXPECT_FALSE(GC::IsCheckpointLoadRequested()); }},
        // The client side.
        {"dialogue", false, 0x8023, Words({0x1234, 0, 1}), Nothing, Nothing},
        {"short dialogue", false, 0x8023, Words({0x1234, 0}), Nothing, Nothing},
        {"shake with rumble from a missing source", false, 0x8025, Words({Bits(1), Bits(2), Bits(3), Bits(4), 55, 3}),
         Nothing, Nothing},
        {"shake without rumble", false, 0x8025, Words({Bits(1), Bits(2), Bits(3), Bits(4), 999, 14}), Nothing, Nothing},
        {"short shake", false, 0x8025, Words({Bits(1), Bits(2), Bits(3), Bits(4), 999}), Nothing, Nothing},
        {"HUD trigger", false, 0x802B, Words({5, 1}), Nothing, Nothing},
        {"tutorial text", false, 0x802F, {1, 2}, Nothing, Nothing},
        {"houses", false, 0x8031, {}, Nothing, Nothing},
        {"client ignores server types", false, 0x8003, {}, Nothing, [] { EXPECT_FALSE(GC::s_bRequestWin); }},
    };

    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.pszName);
        // This must come before fnArrange, which changes the characters created here and would
        // have its request flags cleared if the order were turned round.
        StartLevel();
        // The flags are static, and the short upgrades row can only show that nothing was stored
        // if they start at 0.
        Dosk_PlayerUpgrades::SetAllFlags(0);
        c.fnArrange();
        // A writable copy, since the row is const; it lives until the end of this pass and so
        // outlasts the handler's use of pData.
        std::vector<u8> xPayload = c.xPayload;
        Orvan_Message xMessage{};
        xMessage.uType = c.uType;
        xMessage.uDestination = 0;
        xMessage.uSender = 3000;
        // The size is in bytes, not words: two words give 8. The handlers can tell a short payload
        // only by this.
        xMessage.uDataSize = static_cast<u32>(xPayload.size());
        // An empty vector's data() may or may not be null, so the empty case is made a definite
        // null with size 0.
        xMessage.pData = xPayload.empty() ? nullptr : xPayload.data();
        (c.bServer ? Dosk_Server::MessageHandler : Dosk_Client::MessageHandler)(&xMessage);
        c.fnCheck();
    }
    // A null message must be ignored by both handlers; reaching the end of the test is the check.
    Dosk_Server::MessageHandler(nullptr);
    Dosk_Client::MessageHandler(nullptr);
}
