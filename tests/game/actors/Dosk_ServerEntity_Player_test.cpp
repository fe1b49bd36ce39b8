// The playable character's server half: the command it reads, power,
// berserk, immunity and the damage rules of a player.
#include "engine/entity/Orvan_EntityRecord.h"
#include "engine/physics/Orvan_Physics_Object.h"
#include "game/actors/Dosk_Player_Message.h"
#include "game/actors/Dosk_ServerEntity_Player.h"
#include "game/core/Dosk_Game_Core.h"
#include "game/core/Dosk_Settings.h"
#include "game/frontend/Dosk_PlayerUpgrades.h"
#include "game/npc/Dosk_ServerActor_NPC.h"
#include "game/objects/Dosk_Damage_System.h"
#include "engine/render/Orvan_Render.h"
#include "tests/game/actors/ActorTestSupport.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Drives the server half of a player by direct calls and by raw big-endian command messages, then
// checks its state, its saved record and what it sends out. One group of tests works on a single
// player; the other hands control between two logging players and compares the order of their
// messages. Time moves by hand: Orvan_Timers::s_fGameTime is the length of one step, which the
// next Update consumes, while camera fades are stepped separately. The level name, upgrade flags,
// player count, switch state and character factory are static, so a test or its fixture has to put
// them back or reset them, or the next test starts from altered state.
typedef Dosk_ServerEntity_Player SP;

class ServerPlayer : public Dosk_ServerEntity_Player
{
public:
    // The two Orvan bases are virtual, so the most derived class has to construct them itself; the
    // initialisers for them inside Dosk_ServerEntity_Player are skipped here.
    explicit ServerPlayer(u32 uGUID)
        : Orvan_Entity_Server(uGUID), Orvan_ServerEntity_PhysicalObject(uGUID, 0),
          Dosk_ServerEntity_Player(uGUID, CLASS_YELA)
    {
    }
    void SetHUDHealth(float fHealth) override { m_afHUDHealth.push_back(fHealth); }
    // Keeps the pushed values in order, so a test can check how many were sent as well as the last
    // one.
    std::vector<float> m_afHUDHealth;
};

class Buddy : public Dosk_ServerActor_NPC
{
public:
    Buddy(u32 uGUID, u32 eType) : Orvan_Entity_Server(uGUID), Orvan_ServerEntity_PhysicalObject(uGUID, 0), Dosk_ServerActor_NPC(uGUID)
    {
        m_eCharacterType = eType;
        // Leaves one list before joining the other, so that the NPC does not stand in both when
        // the upgrade code looks for buddies.
        s_xNotBuddies.Remove(this);
        s_xBuddies.Insert(this);
    }
};

// Builds the 36-byte command: heading at 0, position at 4, 8 and 12, the entity to use at 28 and
// the request bits at 32. Bytes 16 to 27 stay zero. A use of 999 stands for no use.
std::vector<u8> Command(float fHeading, const Orvan_Vector_3& xPosition, u32 uUse, u32 uRequests)
{
    std::vector<u8> x(36, 0);
    Orvan_BE_WriteF32(&x[0], fHeading);
    Orvan_BE_WriteF32(&x[4], xPosition.x);
    Orvan_BE_WriteF32(&x[8], xPosition.y);
    Orvan_BE_WriteF32(&x[12], xPosition.z);
    Orvan_BE_WriteU32(&x[28], uUse);
    Orvan_BE_WriteU32(&x[32], uRequests);
    return x;
}

class ServerPlayerTest : public ActorTest::Fixture
{
protected:
    void SetUp() override
    {
        ActorTest::Fixture::SetUp();
        m_pxPlayer = std::make_unique<ServerPlayer>(2000);
        m_pxPlayer->SetMaxHealth(100.0f);
        // Health is written straight to the field, so the HUD log is not involved in reaching the
        // full 100 of 100 from which the damage tests start.
        m_pxPlayer->m_fHealth = 100.0f;
        m_pxPlayer->SetTakesDamage(true);
    }
    void TearDown() override
    {
        // The player is destroyed while the base fixture's world still stands, the reverse of the
        // order in SetUp.
        m_pxPlayer.reset();
        ActorTest::Fixture::TearDown();
    }
    std::unique_ptr<ServerPlayer> m_pxPlayer;
};
} // namespace

TEST_F(ServerPlayerTest, ConstructionMakesAnIgnoredBodyAndAllegianceZero)
{
    EXPECT_EQ(m_pxPlayer->GetClassification(), SP::CLASS_YELA);
    EXPECT_EQ(m_pxPlayer->GetAllegiance(), 0u);
    ASSERT_NE(m_pxPlayer->GetPhysicsObject(), nullptr);
    EXPECT_TRUE(m_pxPlayer->GetPhysicsObject()->IsIgnore());
    EXPECT_NE(m_pxPlayer->GetPlayerFlags() & SP::PLAYER_LOW_HEALTH_ENABLED, 0u);
}

TEST_F(ServerPlayerTest, TheLowHealthWarningIsOffInEpisodeElevenButItsPartC)
{
    // The file name after the last slash of either kind decides. A name that starts with "11_"
    // turns the warning off, unless its part letter is c in upper or lower case:
    // "envs\\11_orbc.lvl" gives "11_orbc" and stays on. "011_orb.lvl" stays on too, because the
    // prefix must stand at the very start.
    const struct
    {
        const char* pszLevel;
        bool bEnabled;
    } axCases[] = {
        {"", true},          {"demo.lvl", true},         {"01_abc.lvl", true},    {"envs/11_orb.lvl", false},
        {"11_ORBA", false},  {"envs\\11_orbc.lvl", true}, {"11_OrbC.lvl", true}, {"11_", false},
        {"011_orb.lvl", true},
    };
    // The whole buffer is saved, not just the string, so the static name is restored byte for byte
    // at the end.
    char acOld[Dosk_Settings::LEVEL_NAME_SIZE];
    std::memcpy(acOld, Dosk_Settings::s_acLevelName, sizeof acOld);
    for (const auto& c : axCases)
    {
        std::snprintf(Dosk_Settings::s_acLevelName, sizeof Dosk_Settings::s_acLevelName, "%s", c.pszLevel);
        // The flag is settled during construction, so each case needs a new player, made after the
        // name is written. It is destroyed at the end of the pass, which frees GUID 2001 for the
        // next one.
        ServerPlayer xPlayer(2001);
        EXPECT_EQ((xPlayer.GetPlayerFlags() & SP::PLAYER_LOW_HEALTH_ENABLED) != 0, c.bEnabled) << c.pszLevel;
    }
    std::memcpy(Dosk_Settings::s_acLevelName, acOld, sizeof acOld);
}

TEST_F(ServerPlayerTest, TheRecordRoundTripsAndABadOneMakesNoCharacter)
{
    // As a character stands in a level: inactive and untargetable.
    m_pxPlayer->SetActive(false, false);
    m_pxPlayer->SetIsTargetable(false);
    m_pxPlayer->SetControllingPlayer(1000);
    m_pxPlayer->SetRespawnGuid(77);
    m_pxPlayer->SetPower(42.0f);
    // Build passes a writing codec to DescribeRecord, and CreateFromChunkBuffer below gets a
    // reading one over the same bytes.
    const std::vector<u8> xBytes =
        Orvan_EntityRecord::Build([&](Orvan_RecordCodec& c) { m_pxPlayer->DescribeRecord(c); });
    ASSERT_GE(xBytes.size(), 16u);
    // The record opens with its version, 2; the refused case below changes this word to 3.
    EXPECT_EQ(Orvan_BE_ReadU32(xBytes.data()), 2u);
    const SP::CharacterMaker pfnOld = SP::s_pfnMakeCharacter;
    // The factory is a static function pointer, so the lambda may capture nothing. It knows one
    // class and returns null for the others, which is what the "class not built" case relies on.
    SP::s_pfnMakeCharacter = [](unsigned int uGUID, unsigned short uClass) -> SP* {
        return uClass == SP::CLASS_YELA ? new ServerPlayer(uGUID) : nullptr;
    };
    // The reader is bounded by the end of the vector, so a cut record runs out of bytes instead of
    // reading past them. The unique_ptr owns the character that comes back.
    const auto Read = [](u32 uGUID, u16 uClass, const std::vector<u8>& x) {
        Orvan_RecordCodec xReader = Orvan_RecordCodec::Reader(x.data(), x.data() + x.size());
        return std::unique_ptr<SP>(SP::CreateFromChunkBuffer(uGUID, uClass, xReader));
    };
    std::unique_ptr<SP> pxCopy = Read(2001, SP::CLASS_YELA, xBytes);
    ASSERT_NE(pxCopy, nullptr);
    EXPECT_EQ(pxCopy->GetControllingPlayer(), 1000u);
    EXPECT_EQ(pxCopy->GetRespawnGuid(), 77u);
    EXPECT_EQ(pxCopy->GetPower(), 42.0f);
    // Writing the copy again and comparing all bytes also covers the fields that have no check of
    // their own above, such as the active and targetable state.
    EXPECT_EQ(Orvan_EntityRecord::Build([&](Orvan_RecordCodec& c) { pxCopy->DescribeRecord(c); }), xBytes);
    ASSERT_NE(pxCopy->GetPhysicsObject(), nullptr);
    EXPECT_TRUE(pxCopy->GetPhysicsObject()->IsIgnore()) << "the server's body stays out of physics";

    std::vector<u8> xNaN = xBytes;
    // Power is the last float of the record. A value there that is not a number does not refuse
    // the record; the character is made with a power of 0.
    Orvan_BE_WriteF32(&xNaN[xNaN.size() - 4], std::numeric_limits<float>::quiet_NaN());
    std::unique_ptr<SP> pxNaN = Read(2002, SP::CLASS_YELA, xNaN);
    ASSERT_NE(pxNaN, nullptr);
    EXPECT_EQ(pxNaN->GetPower(), 0.0f);

    std::vector<u8> xOtherVersion = xBytes;
    Orvan_BE_WriteU32(xOtherVersion.data(), 3);
    // Two bytes fewer cut the final float in half, so the failure comes at the very end, after the
    // other fields have been read.
    const std::vector<u8> xShort(xBytes.begin(), xBytes.end() - 2);
    const struct
    {
        const char* pszWhat;
        u16 uClass;
        const std::vector<u8>* pxBytes;
    } axRefused[] = {
        {"an unknown version", SP::CLASS_YELA, &xOtherVersion},
        {"a cut record", SP::CLASS_YELA, &xShort},
        {"a class not built", SP::CLASS_DORB, &xBytes},
    };
    for (const auto& c : axRefused)
    {
        EXPECT_EQ(Read(2003, c.uClass, *c.pxBytes), nullptr) << c.pszWhat;
        // A character can be made before its record turns out to be bad, so the live list is
        // searched as well as the return value.
        EXPECT_EQ(SP::s_xList.FindLive(2003), nullptr) << c.pszWhat << ": nothing left behind";
    }
    SP::s_pfnMakeCharacter = pfnOld;
}

TEST_F(ServerPlayerTest, TheCommandPlacesTheCharacterAndTakesThePunch)
{
    // Bit 0x40000000 of the requests asks for the punch. The heading turns the body about y, which
    // puts sin(1.5) into element 2 of the matrix.
    EXPECT_TRUE(Deliver(*m_pxPlayer, SP::MSG_COMMAND, Command(1.5f, {1, 2, 3}, 999, 0x40000000u)));
    EXPECT_EQ(m_pxPlayer->GetPosition(), Orvan_Vector_3(1, 2, 3));
    EXPECT_NEAR(m_pxPlayer->GetOrientation().m[2], std::sin(1.5f), 1e-6f);
    EXPECT_NE(m_pxPlayer->GetActorFlags() & SP::ACTOR_PUNCH, 0u);
    EXPECT_TRUE(Deliver(*m_pxPlayer, SP::MSG_COMMAND, Command(0.0f, {4, 5, 6}, 999, 0)));
    EXPECT_NE(m_pxPlayer->GetActorFlags() & SP::ACTOR_PUNCH, 0u) << "a clear bit does not clear the punch";
    const float fNaN = std::numeric_limits<float>::quiet_NaN();
    // The message still counts as handled although its place is refused, so the return value does
    // not tell whether the character moved.
    EXPECT_TRUE(Deliver(*m_pxPlayer, SP::MSG_COMMAND, Command(fNaN, {fNaN, 0, 0}, 999, 0)));
    EXPECT_EQ(m_pxPlayer->GetPosition(), Orvan_Vector_3(4, 5, 6)) << "a place that is not a number is refused";
    // One byte under the full size. Had the zeros been read, the character would have gone to the
    // origin, so the unchanged place shows that nothing was applied.
    EXPECT_TRUE(Deliver(*m_pxPlayer, SP::MSG_COMMAND, std::vector<u8>(35, 0))) << "short: ignored";
    EXPECT_EQ(m_pxPlayer->GetPosition(), Orvan_Vector_3(4, 5, 6));
}

TEST_F(ServerPlayerTest, PowerIsCappedFlooredAndDrainedByBerserk)
{
    m_pxPlayer->AddPower(70.0f);
    // 70 + 70 would be 140, and the cap holds it at 100; the 150 used next would give -50, and the
    // floor holds it at 0.
    m_pxPlayer->AddPower(70.0f);
    EXPECT_EQ(m_pxPlayer->GetPower(), 100.0f);
    m_pxPlayer->UsePower(150.0f);
    EXPECT_EQ(m_pxPlayer->GetPower(), 0.0f);

    m_pxPlayer->SetActive(true, false);
    m_pxPlayer->SetPower(49.0f);
    m_pxPlayer->RequestBerserk();
    EXPECT_FALSE(m_pxPlayer->IsBerserk()) << "no client half";
    // An actor with the player's own GUID, 2000, is its client half; a berserk request is refused
    // until one exists.
    ActorTest::TestActor* pxClient = NewActor(2000);
    m_pxPlayer->RequestBerserk();
    EXPECT_FALSE(m_pxPlayer->IsBerserk()) << "below half the maximum";
    // The limit is inclusive: exactly 50 of 100 is enough, while 49 was not.
    m_pxPlayer->SetPower(50.0f);
    m_pxPlayer->RequestBerserk();
    EXPECT_TRUE(m_pxPlayer->IsBerserk());
    (void)pxClient;
    // Berserk drains 5 power a second, so a step of 4 seconds takes 20 and leaves 50 - 20 = 30.
    Orvan_Timers::s_fGameTime = 4.0f;
    m_pxPlayer->Update();
    EXPECT_FLOAT_EQ(m_pxPlayer->GetPower(), 30.0f);
    // A step of 10 seconds asks for 50 with 30 left. Power stops at 0, and running out ends
    // berserk in the same update.
    Orvan_Timers::s_fGameTime = 10.0f;
    m_pxPlayer->Update();
    EXPECT_EQ(m_pxPlayer->GetPower(), 0.0f);
    EXPECT_FALSE(m_pxPlayer->IsBerserk());
}

TEST_F(ServerPlayerTest, ImmunityIgnoresDamageUnlessItKills)
{
    m_pxPlayer->TriggerPowerUp();
    EXPECT_EQ(m_pxPlayer->GetImmunityTime(), 30.0f);
    EXPECT_TRUE(m_pxPlayer->IsImmune());
    EXPECT_FALSE(m_pxPlayer->ShouldDisplayImmunityPFX()) << "the first second";
    // One step of 26 seconds leaves 4 of the 30, well past the first second and close enough to
    // the end to count as running out.
    Orvan_Timers::s_fGameTime = 26.0f;
    m_pxPlayer->Update();
    EXPECT_TRUE(m_pxPlayer->ShouldDisplayImmunityPFX());
    EXPECT_TRUE(m_pxPlayer->IsImmunityRunningOut());

    Dosk_Msg_Damage xHit;
    xHit.fDamage = 30.0f;
    xHit.uType = DOSK_DAMAGETYPE_NPC;
    m_pxPlayer->TakeDamageByMessage(&xHit);
    EXPECT_EQ(m_pxPlayer->GetHealth(), 100.0f);
    // The hit is otherwise the same as the one before, so the lost health comes from the flag
    // alone.
    xHit.uFlags = Dosk_Msg_Damage::KILL;
    m_pxPlayer->TakeDamageByMessage(&xHit);
    EXPECT_LT(m_pxPlayer->GetHealth(), 100.0f) << "a killing hit passes the immunity";
}

TEST_F(ServerPlayerTest, TwoPlayersDownMakeADeathFail)
{
    const u32 uOldPlayers = Dosk_Settings::s_uNumberOfLocalPlayers;
    // With two local players the hit must find both down before it asks for the death fail.
    Dosk_Settings::s_uNumberOfLocalPlayers = 2;
    ActorTest::TestActor* pxOther = NewActor(2001);
    // 0.005 is above zero but under the 0.01 that counts as down, so the other player need not be
    // at exactly 0.
    pxOther->SetHealth(0.005f);
    m_pxPlayer->m_uStateFlags |= SP::STATE_CAN_DIE;
    Dosk_Msg_Damage xHit;
    xHit.fDamage = 500.0f;
    xHit.uType = DOSK_DAMAGETYPE_NPC;
    m_pxPlayer->TakeDamageByMessage(&xHit);
    EXPECT_LT(m_pxPlayer->GetHealth(), 0.01f);
    EXPECT_TRUE(Dosk_Game_Core::s_bRequestDeathFail);
    Dosk_Settings::s_uNumberOfLocalPlayers = uOldPlayers;
}

TEST_F(ServerPlayerTest, AHealthUpgradeScalesTheHealthOfTheActiveCharacterOrItsBuddy)
{
    const u32 uOldFlags = Dosk_PlayerUpgrades::GetAllFlags();
    // This upgrade value doubles the maximum health, from 100 to 200 in the cases below.
    Dosk_PlayerUpgrades::SetAllFlags(2u << 19);
    Buddy xSame(5000, m_pxPlayer->GetCharacterType());
    Buddy xOther(5001, m_pxPlayer->GetCharacterType() + 1);
    for (Buddy* p : {&xSame, &xOther})
    {
        p->SetMaxHealth(100.0f);
        p->SetHealth(40.0f);
    }
    // Health keeps its share of the maximum. An active player goes from 50 of 100 to 50 * 200 /
    // 100 = 100 of 200, and the buddy is left alone. With an inactive player the buddy of the same
    // type is scaled instead, 40 of 100 to 80 of 200. An old maximum of 0 gives no ratio, so
    // health stays at 30 and no division by zero takes place.
    const struct
    {
        bool bActive;
        float fOldMax, fHealth;
        float fPlayerHealth, fPlayerMax, fBuddyHealth, fBuddyMax;
    } axCases[] = {
        {true, 100.0f, 50.0f, 100.0f, 200.0f, 40.0f, 100.0f},
        {true, 0.0f, 30.0f, 30.0f, 200.0f, 40.0f, 100.0f}, // nothing to scale from
        {false, 100.0f, 50.0f, 50.0f, 100.0f, 80.0f, 200.0f},
    };
    // The buddies are not reset between cases, so the one that scales xSame has to come last.
    for (const auto& c : axCases)
    {
        m_pxPlayer->m_uStateFlags = c.bActive ? SP::STATE_ACTIVE : 0u;
        m_pxPlayer->SetMaxHealth(c.fOldMax);
        m_pxPlayer->SetHealth(c.fHealth);
        // Cleared after the setup calls, so that just what RefreshFromUpgrades pushes is compared.
        m_pxPlayer->m_afHUDHealth.clear();
        m_pxPlayer->RefreshFromUpgrades();
        EXPECT_FLOAT_EQ(m_pxPlayer->GetHealth(), c.fPlayerHealth) << c.bActive << c.fOldMax;
        EXPECT_FLOAT_EQ(m_pxPlayer->GetMaxHealth(), c.fPlayerMax) << c.bActive << c.fOldMax;
        EXPECT_FLOAT_EQ(xSame.GetHealth(), c.fBuddyHealth) << c.bActive << c.fOldMax;
        EXPECT_FLOAT_EQ(xSame.GetMaxHealth(), c.fBuddyMax) << c.bActive << c.fOldMax;
        // Comparing the whole vector demands exactly one push, and of the player's health even
        // when it was the buddy that was scaled.
        EXPECT_EQ(m_pxPlayer->m_afHUDHealth, std::vector<float>{c.fPlayerHealth}) << "the player's own health";
    }
    EXPECT_FLOAT_EQ(xOther.GetHealth(), 40.0f) << "a buddy of the other type keeps its health";
    Dosk_PlayerUpgrades::SetAllFlags(uOldFlags);
}

namespace
{
// Both characters write to this one log, which is what makes the order of messages between them
// visible. SetUp empties it, as it outlives the tests.
std::vector<std::string> g_asControlLog;

// A character that logs the control changes and activations it receives.
class LoggingPlayer : public Dosk_ServerEntity_Player
{
public:
    LoggingPlayer(u32 uGUID, u16 uClass)
        : Orvan_Entity_Server(uGUID), Orvan_ServerEntity_PhysicalObject(uGUID, 0), Dosk_ServerEntity_Player(uGUID, uClass)
    {
    }
    bool HandleMessage(const Orvan_Message* pxMessage) override
    {
        // The entry is made before the message is handled, so messages sent on during the handling
        // are logged after it. HasData(4) guards the four-byte read of the new controller.
        if (pxMessage != nullptr && pxMessage->uType == MSG_CONTROL_CHANGE && pxMessage->HasData(4))
            g_asControlLog.push_back(std::to_string(GetGUID()) + " control " +
                                     std::to_string(Orvan_BE_ReadU32(pxMessage->GetData())));
        else if (pxMessage != nullptr && (pxMessage->uType == MSG_ACTIVATE || pxMessage->uType == MSG_DEACTIVATE))
            g_asControlLog.push_back(std::to_string(GetGUID()) + (pxMessage->uType == MSG_ACTIVATE ? " on" : " off"));
        return Dosk_ServerEntity_Player::HandleMessage(pxMessage);
    }
};

class HandOver : public ActorTest::Fixture
{
protected:
    void SetUp() override
    {
        ActorTest::Fixture::SetUp();
        g_asControlLog.clear();
        m_pxFirst = std::make_unique<LoggingPlayer>(2000, SP::CLASS_DORB);
        m_pxSecond = std::make_unique<LoggingPlayer>(2001, SP::CLASS_TRUNE);
        for (LoggingPlayer* p : {m_pxFirst.get(), m_pxSecond.get()})
        {
            p->SetMaxHealth(100.0f);
            p->m_fHealth = 100.0f;
        }
        // The last characters, the switch state and both fades are static and would carry over
        // from an earlier test.
        SP::s_uPlayer0LastCharacterType = SP::s_uPlayer1LastCharacterType = 0;
        SP::s_ePlayerSwitchState = SP::SWITCH_IDLE;
        Dosk_Game_Core::s_axFade[0] = Dosk_Game_Core::s_axFade[1] = {false, 0.0f, 0.0f};
        Dosk_Settings::s_eGameType = 0;
    }
    void TearDown() override
    {
        m_pxFirst.reset();
        m_pxSecond.reset();
        SP::s_ePlayerSwitchState = SP::SWITCH_IDLE;
        Orvan_Render::s_bCutsceneHasCameraControl = false;
        ActorTest::Fixture::TearDown();
    }
    std::unique_ptr<LoggingPlayer> m_pxFirst, m_pxSecond;
};
} // namespace

TEST_F(HandOver, TheOtherCharacterGoesToTheAIBeforeThisOneTakesControl)
{
    m_pxFirst->SetUnderHumanControl(1000, nullptr, false);
    EXPECT_EQ(m_pxFirst->GetControllingPlayer(), 1000u);
    EXPECT_TRUE(m_pxFirst->IsActive());
    EXPECT_EQ(SP::s_uPlayer0LastCharacterType, SP::CLASS_DORB) << "the class id, not the character type";
    g_asControlLog.clear();
    m_pxSecond->SetUnderHumanControl(1000, m_pxFirst.get(), true);
    // 999 is the AI. The first character gives up player 1000 and is switched off before the
    // second receives it, so at no point do two characters answer to the same player.
    const std::vector<std::string> asExpected = {"2000 control 999", "2000 off", "2001 control 1000", "2001 on"};
    EXPECT_EQ(g_asControlLog, asExpected);
    EXPECT_FALSE(m_pxFirst->IsActive());
    EXPECT_EQ(SP::s_uPlayer0LastCharacterType, SP::CLASS_TRUNE);
    EXPECT_EQ(SP::FindPlayerControlledBy(1000), m_pxSecond.get());
    // Back to the AI: no last character is stored for 999.
    m_pxSecond->SetUnderHumanControl(999, nullptr, false);
    EXPECT_FALSE(m_pxSecond->IsActive());
    EXPECT_EQ(SP::s_uPlayer0LastCharacterType, SP::CLASS_TRUNE);
}

TEST_F(HandOver, TheSwitchFadesOutHandsOverAndFadesIn)
{
    m_pxFirst->SetUnderHumanControl(1000, nullptr, false);
    // The target of a switch has to be with the AI; one held by a human would be refused.
    m_pxSecond->SetUnderHumanControl(999, nullptr, false);
    // A switch request in the command begins the switch to the other character.
    EXPECT_TRUE(Deliver(*m_pxFirst, SP::MSG_COMMAND, Command(0.0f, {0, 0, 0}, 999, 0x80000000u)));
    EXPECT_EQ(SP::s_ePlayerSwitchState, SP::SWITCH_FADING_OUT);
    EXPECT_TRUE(Dosk_Game_Core::s_axFade[0].bFadingOut);
    SP::UpdatePlayerSwitch();
    EXPECT_EQ(SP::s_ePlayerSwitchState, SP::SWITCH_FADING_OUT) << "waits for the fade";
    // A step of 0.05 is enough to finish the fade-out, so the next switch update may go on.
    Dosk_Game_Core::UpdateFades(0.05f);
    // A cutscene taking the camera holds the switch in its second state.
    Orvan_Render::s_bCutsceneHasCameraControl = true;
    // The hand-over itself does not wait for the cutscene; it is the fade-in after it that is held
    // until the camera is released.
    SP::UpdatePlayerSwitch();
    EXPECT_EQ(SP::s_ePlayerSwitchState, SP::SWITCH_HANDED_OVER);
    EXPECT_EQ(m_pxSecond->GetControllingPlayer(), 1000u);
    EXPECT_EQ(m_pxFirst->GetControllingPlayer(), 999u);
    EXPECT_EQ(m_pxFirst->GetImmunityTime(), 0.0f);
    SP::UpdatePlayerSwitch();
    EXPECT_EQ(SP::s_ePlayerSwitchState, SP::SWITCH_HANDED_OVER);
    Orvan_Render::s_bCutsceneHasCameraControl = false;
    SP::UpdatePlayerSwitch();
    EXPECT_EQ(SP::s_ePlayerSwitchState, SP::SWITCH_FADING_IN);
    EXPECT_FALSE(Dosk_Game_Core::s_axFade[0].bFadingOut);
    Dosk_Game_Core::UpdateFades(0.3f);
    SP::UpdatePlayerSwitch();
    EXPECT_EQ(SP::s_ePlayerSwitchState, SP::SWITCH_IDLE);
    // Any other state is taken back to idle with both cameras clear.
    SP::s_ePlayerSwitchState = 7;
    // A fade is left running on the second camera, which took no part in the switch, to show that
    // the recovery clears both.
    Dosk_Game_Core::s_axFade[1] = {true, 1.0f, 1.0f};
    SP::UpdatePlayerSwitch();
    EXPECT_EQ(SP::s_ePlayerSwitchState, SP::SWITCH_IDLE);
    EXPECT_FALSE(Dosk_Game_Core::s_axFade[1].bFadingOut);
    EXPECT_EQ(Dosk_Game_Core::s_axFade[1].fTime, 0.0f);
}

TEST_F(HandOver, AUseWhileFadingOutCancelsTheSwitch)
{
    m_pxFirst->SetUnderHumanControl(1000, nullptr, false);
    m_pxSecond->SetUnderHumanControl(999, nullptr, false);
    SP::BeginPlayerSwitch(m_pxFirst.get(), m_pxSecond.get());
    ASSERT_EQ(SP::s_ePlayerSwitchState, SP::SWITCH_FADING_OUT);
    // Any use other than 999 cancels a switch that is still fading out, and the fade is cleared at
    // once rather than played back.
    Deliver(*m_pxFirst, SP::MSG_COMMAND, Command(0.0f, {0, 0, 0}, 4321, 0));
    EXPECT_EQ(SP::s_ePlayerSwitchState, SP::SWITCH_IDLE);
    EXPECT_FALSE(Dosk_Game_Core::s_axFade[0].bFadingOut);
    EXPECT_EQ(Dosk_Game_Core::s_axFade[0].fTime, 0.0f);
    // No switch to a character a human already controls.
    m_pxSecond->SetUnderHumanControl(1001, nullptr, false);
    Deliver(*m_pxFirst, SP::MSG_COMMAND, Command(0.0f, {0, 0, 0}, 999, 0x80000000u));
    EXPECT_EQ(SP::s_ePlayerSwitchState, SP::SWITCH_IDLE);
}
