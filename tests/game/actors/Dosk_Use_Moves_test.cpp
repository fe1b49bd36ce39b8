// The use move (the walk to a device, its trigger and the messages that free
// it again) and the revive move (where the reviver stands, what the downed
// character is told).
#include "engine/core/Orvan_Endian.h"
#include "game/actors/Dosk_Flinch_Moves.h"
#include "game/actors/Dosk_Use_Moves.h"
#include "game/objects/Dosk_ClientEntity_Interactive.h"
#include "tests/game/actors/ActorTestSupport.h"
#include "tests/game/actors/ForcedMoveSupport.h"

#include <cmath>
#include <memory>

using namespace ActorTest;

namespace
{
// Runs the use and revive moves on a client actor and reads the outcome from logging server halves
// that stand in for the device and the downed character. A start message picks the move by hash
// and names its target by GUID; updates of 0.1 seconds then carry the user along, and the messages
// logged on the target show whether it was triggered, finished or given back. The actors have no
// animations here, so a move ends as soon as its approach is done. Log counts add up over a whole
// test, so later checks include earlier messages.
typedef Dosk_ClientEntity_Actor A;
constexpr float DT = 0.1f;
constexpr float PI = 3.14159265f;
constexpr u32 DEVICE = 4000;

// A turn about y, with the sine in element 2 and the cosine in element 8, the two that HeadingOf
// reads back. Its result lies between -PI and PI.
Orvan_Matrix_3x3 Heading(float h)
{
    return Orvan_Matrix_3x3(std::cos(h), 0, std::sin(h), 0, 1, 0, -std::sin(h), 0, std::cos(h));
}

float HeadingOf(const Orvan_Matrix_3x3& m) { return std::atan2(m[2], m[8]); }

class UseMoves : public ActorTest::Fixture
{
protected:
    void SetUp() override
    {
        ActorTest::Fixture::SetUp();
        // The length of one update, not a running clock: 20 updates make 2 seconds.
        Orvan_Timers::s_fGameTime = DT;
        m_pxUser = NewActor(3000);
        // The move is given its movement system on construction and no pointer is kept here; Start
        // reaches it through its hash.
        new Dosk_Move_Use(m_pxUser->GetMovementSystem());
        new Dosk_Move_ReviveBuddy(m_pxUser->GetMovementSystem());
        // Created under the device's GUID, so messages addressed to the device end up in this log.
        m_pxDeviceServer = std::make_unique<LogServer>(DEVICE);
        m_pxDownedServer = std::make_unique<LogServer>(3001);
    }
    void TearDown() override
    {
        m_pxDevice.reset();
        m_pxDeviceServer.reset();
        m_pxDownedServer.reset();
        ActorTest::Fixture::TearDown();
    }
    // The device's client half with its use point and heading.
    void MakeDevice(const Orvan_Vector_3& xUsePoint, float fHeading)
    {
        // The next client entity takes its GUID from here, so this has to be set directly before
        // the device is made.
        Orvan_Entity_System::NextClientGuid = DEVICE;
        m_pxDevice = std::make_unique<Dosk_ClientEntity_Interactive>();
        u8 aucUpdate[Dosk_ClientEntity_Interactive::UPDATE_SIZE] = {};
        // The use point and the heading are the fields these tests need; the rest of the update
        // stays zero.
        Orvan_BE_WriteF32(aucUpdate + 112, xUsePoint.x);
        Orvan_BE_WriteF32(aucUpdate + 116, xUsePoint.y);
        Orvan_BE_WriteF32(aucUpdate + 120, xUsePoint.z);
        Orvan_BE_WriteF32(aucUpdate + 124, fHeading);
        m_pxDevice->ProcessInteractiveUpdate(aucUpdate, 0.0f);
    }
    static void Start(Dosk_Movement_System& S, u32 uHash, u32 uGuid, bool bInPlace = false)
    {
        // The use data follows the common start data: the target's GUID at 36 and the in-place
        // byte at 40.
        std::vector<u8> x = StartPayload(uHash, false, true, Dosk_Move_Use::MESSAGE_SIZE);
        Orvan_BE_WriteU32(&x[36], uGuid);
        x[40] = bInPlace ? 1 : 0;
        Send(S, Dosk_Msg_Move_Start::TYPE_START, x);
    }
    u32 Running() const
    {
        const Dosk_Move* pxMove = m_pxUser->GetMovementSystem()->GetCurrentMove();
        return pxMove != nullptr ? pxMove->GetHash() : 0;
    }

    TestActor* m_pxUser = nullptr;
    std::unique_ptr<Dosk_ClientEntity_Interactive> m_pxDevice;
    std::unique_ptr<LogServer> m_pxDeviceServer;
    std::unique_ptr<LogServer> m_pxDownedServer;
};
} // namespace

TEST_F(UseMoves, TheUserWalksToTheDeviceTurningTheShortWayAndTriggersItOnArrival)
{
    // From 170 to -170 degrees is 20 the short way through 180 and 340 the long way. After 0.5 of
    // the 2 seconds a quarter is done, which gives 175.
    MakeDevice({0, 0, 10}, -170.0f * PI / 180.0f);
    m_pxUser->SetOri(Heading(170.0f * PI / 180.0f));
    Dosk_Movement_System& S = *m_pxUser->GetMovementSystem();
    Start(S, Dosk_Move_Use::HASH, DEVICE);
    ASSERT_EQ(Running(), Dosk_Move_Use::HASH);
    EXPECT_EQ(static_cast<Dosk_Move_Use*>(S.GetCurrentMove())->GetApproachTime(), 2.0f) << "10 units at 5 a second";
    for (int i = 0; i < 5; ++i)
        S.Update();
    EXPECT_NEAR(m_pxUser->GetCurrentPosition().z, 2.5f, 1e-4f);
    EXPECT_NEAR(HeadingOf(m_pxUser->GetCurrentOrientation()) * 180.0f / PI, 175.0f, 1e-3f) << "a quarter of 20 degrees";
    // 5 + 14 updates make 1.9 seconds, one short of arrival; the single update after them must
    // send the trigger.
    for (int i = 0; i < 14; ++i)
        S.Update();
    EXPECT_EQ(m_pxDeviceServer->Count(Dosk_Move_Use::MSG_TRIGGER), 0) << "1.9 s";
    S.Update();
    EXPECT_EQ(m_pxDeviceServer->Count(Dosk_Move_Use::MSG_TRIGGER), 1) << "2.0 s";
    EXPECT_EQ(m_pxDeviceServer->Last(Dosk_Move_Use::MSG_TRIGGER)->uSender, 3000u);
    EXPECT_NEAR(m_pxUser->GetCurrentPosition().z, 10.0f, 1e-4f);
    // Without an interaction animation it ends at once, and tells the device.
    S.Update();
    EXPECT_EQ(Running(), 0u);
    EXPECT_EQ(m_pxDeviceServer->Count(Dosk_Move_Use::MSG_FINISHED), 1);
    EXPECT_EQ(m_pxDeviceServer->Count(Dosk_Move_Use::MSG_AVAILABLE), 0);
}

TEST_F(UseMoves, AnAbortFreesTheDeviceBeforeArrivalAndFinishesItAfter)
{
    MakeDevice({0, 0, 10}, 0.0f);
    Dosk_Movement_System& S = *m_pxUser->GetMovementSystem();
    Start(S, Dosk_Move_Use::HASH, DEVICE);
    S.Update();
    // Before the trigger an abort sends MSG_AVAILABLE; after it, MSG_FINISHED. The counts of 1
    // further down show that neither abort sends both.
    S.AbortCurrentMove(true);
    EXPECT_EQ(m_pxDeviceServer->Count(Dosk_Move_Use::MSG_AVAILABLE), 1);
    EXPECT_EQ(m_pxDeviceServer->Count(Dosk_Move_Use::MSG_FINISHED), 0);

    Start(S, Dosk_Move_Use::HASH, DEVICE);
    for (int i = 0; i < 20; ++i)
        S.Update();
    ASSERT_EQ(m_pxDeviceServer->Count(Dosk_Move_Use::MSG_TRIGGER), 1);
    S.AbortCurrentMove(true);
    EXPECT_EQ(m_pxDeviceServer->Count(Dosk_Move_Use::MSG_AVAILABLE), 1);
    EXPECT_EQ(m_pxDeviceServer->Count(Dosk_Move_Use::MSG_FINISHED), 1);

    // A device the client does not know: refused, and given back.
    LogServer xUnknown(DEVICE + 1);
    Start(S, Dosk_Move_Use::HASH, DEVICE + 1);
    EXPECT_EQ(Running(), 0u);
    EXPECT_EQ(xUnknown.Count(Dosk_Move_Use::MSG_AVAILABLE), 1);
}

TEST_F(UseMoves, InPlaceTheUserStaysAndTheButtonMakesNoJump)
{
    MakeDevice({0, 0, 10}, 1.0f);
    std::unique_ptr<TestPlayer> pxPlayer(TestPlayer::Make(2000));
    LogServer xPlayerServer(2000);
    new Dosk_Move_Use(pxPlayer->GetMovementSystem());
    // Well away from the use point at z 10, so any walk towards the device would show in the
    // position.
    pxPlayer->SetPlace({3, 0, 3});
    // A jump asked for before the move is dropped by it, and no new one is permitted while it
    // runs.
    pxPlayer->SetActorFlags(A::FLAG_JUMP_REQUESTED, true);
    Start(*pxPlayer->GetMovementSystem(), Dosk_Move_Use::HASH, DEVICE, true);
    pxPlayer->GetMovementSystem()->Update();
    EXPECT_EQ(m_pxDeviceServer->Count(Dosk_Move_Use::MSG_TRIGGER), 1) << "the first update";
    EXPECT_EQ(pxPlayer->GetCurrentPosition().x, 3.0f);
    EXPECT_EQ(pxPlayer->GetCurrentPosition().z, 3.0f);
    EXPECT_FALSE(pxPlayer->IsJumpPermitted());
    EXPECT_FALSE(pxPlayer->GetActorFlags() & A::FLAG_JUMP_REQUESTED);
}

TEST_F(UseMoves, TheReviverStandsInFrontOfTheDownedAndBringsItBack)
{
    TestActor* pxDowned = NewActor(3001);
    pxDowned->SetPlace({0, 0, 2});
    pxDowned->SetType(1);
    Dosk_Movement_System& S = *m_pxUser->GetMovementSystem();
    Start(S, Dosk_Move_ReviveBuddy::HASH, 3001);
    ASSERT_EQ(Running(), Dosk_Move_ReviveBuddy::HASH);
    const Dosk_Move& rxRevive = *S.GetCurrentMove();
    // The reviver stands 0.75 short of the downed character on its own side: from z 0 towards z 2
    // that is 2 - 0.75 = 1.25.
    EXPECT_NEAR(rxRevive.GetTargetPos().z, 1.25f, 1e-6f);
    Orvan_Matrix_3x3 m;
    rxRevive.GetTargetOri().ToMatrix(m);
    EXPECT_NEAR(m[8], 1.0f, 1e-6f) << "facing it";
    // Without an animation it is over at once: a playable character gets its health back.
    S.Update();
    EXPECT_EQ(Running(), 0u);
    EXPECT_EQ(m_pxDownedServer->Count(Dosk_Move_KnockdownGetUp::MSG_HEALTH_RESET), 1);
    EXPECT_EQ(m_pxDownedServer->Count(Dosk_Msg_Move_Start::TYPE_START), 0);

    // Standing on it: 0.75 on its -z side. Another kind gets up by a forced start.
    pxDowned->SetPlace({0, 5, 0});
    pxDowned->SetType(0);
    Start(S, Dosk_Move_ReviveBuddy::HASH, 3001);
    EXPECT_NEAR(S.GetCurrentMove()->GetTargetPos().z, -0.75f, 1e-6f);
    EXPECT_NEAR(S.GetCurrentMove()->GetTargetPos().x, 0.0f, 1e-6f);
    S.Update();
    const LogServer::Entry* pxGetUp = m_pxDownedServer->Last(Dosk_Msg_Move_Start::TYPE_START);
    ASSERT_NE(pxGetUp, nullptr);
    EXPECT_EQ(pxGetUp->Word(4), Dosk_Move_KnockdownGetUp::HASH);
    EXPECT_EQ(pxGetUp->Word(8), Dosk_Msg_Move_Start::START_FLAG_FORCE);

    // One that has gone by the end is still told.
    Start(S, Dosk_Move_ReviveBuddy::HASH, 3001);
    ASSERT_EQ(Running(), Dosk_Move_ReviveBuddy::HASH);
    // Taken out of the fixture's list before it is deleted, so that TearDown does not meet a
    // dangling pointer. Its server half lives on and receives the second start.
    m_apxActors.erase(std::find(m_apxActors.begin(), m_apxActors.end(), pxDowned));
    delete pxDowned;
    S.Update();
    EXPECT_EQ(m_pxDownedServer->Count(Dosk_Msg_Move_Start::TYPE_START), 2);
}
