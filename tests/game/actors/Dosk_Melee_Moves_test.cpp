// The melee moves: the begin and end messages they owe their server half,
// each attack's numbers, and the rules that start and end them.
#include "engine/animation/Orvan_Animation.h"
#include "engine/physics/Orvan_Physics_Object.h"
#include "game/actors/Dosk_ClientEntity_Player.h"
#include "game/actors/Dosk_Melee_Moves.h"
#include "game/actors/Dosk_Player_Jump_Moves.h"
#include "game/actors/Dosk_ServerEntity_Player.h"
#include "tests/game/actors/ActorTestSupport.h"
#include "tests/game/actors/ForcedMoveSupport.h"

#include <memory>
#include <string>
#include <vector>

namespace
{
typedef Dosk_ClientEntity_Player P;
typedef Dosk_Message_Actor_BeginMeleeAttack B;

// A player whose animation's flags of the last frame the test sets.
class MeleePlayer : public Dosk_ClientEntity_Player
{
public:
    void UpdateCommandData() override {}
    u32 GetAnimFlagsLastFrame() const override { return m_uFlags; }
    void MakeSystem() { m_pxMovementSystem = new Dosk_Movement_System(this); }
    void SetType(u32 e) { m_eCharacterType = e; }
    u32 m_uFlags = 0;
};

// The server half, logging the melee messages it receives.
class MeleeServer : public Dosk_ServerEntity_Player
{
public:
    // The two entity bases are named here although the class derives directly from the player
    // alone. They are virtual bases, and in C++ the most derived class constructs those, so the id
    // has to be passed to all three.
    explicit MeleeServer(u32 uGUID)
        : Orvan_Entity_Server(uGUID), Orvan_ServerEntity_PhysicalObject(uGUID, 0), Dosk_ServerEntity_Player(uGUID, CLASS_DORB)
    {
    }
    bool HandleMessage(const Orvan_Message* pxMessage) override
    {
        // A begin shorter than B::SIZE is left out, so a truncated message shows up as a missing
        // entry. The bytes are copied, which lets the log outlive the message.
        if (pxMessage != nullptr && pxMessage->uType == B::TYPE_BEGIN && pxMessage->HasData(B::SIZE))
            m_axBegins.emplace_back(pxMessage->GetData(), pxMessage->GetData() + B::SIZE);
        if (pxMessage != nullptr && pxMessage->uType == B::TYPE_END)
        {
            ++m_iEnds;
            m_bEndGuaranteed = pxMessage->IsGuaranteed();
        }
        return true;
    }
    std::vector<std::vector<u8>> m_axBegins;
    int m_iEnds = 0;
    bool m_bEndGuaranteed = false;
};

// Joins a client player and its server half under one id, so that what a move sends can be read
// from the server's log. A test builds moves on m_pxSystem, which registers them under their
// hashes, puts the player in the state they ask for, calls StartMove() and then Frame() for each
// frame, and checks the log or the move itself.
class Melee : public ActorTest::Fixture
{
protected:
    void SetUp() override
    {
        ActorTest::Fixture::SetUp();
        // The attacks' animations, a second each, so that a move runs on.
        Orvan_Animation_System::Initialise();
        ASSERT_NE(ActorTest::AddColumnAnims({{29, 1.0f}, {30, 1.0f}, {31, 1.0f}, {32, 1.0f}, {33, 1.0f}, {34, 1.0f},
                                             {59, 1.0f}, {61, 1.0f}, {62, 1.0f}}),
                  nullptr);
        m_pxServer = std::make_unique<MeleeServer>(2000);
        // The player built next takes this id, the same 2000 as the server half. With different
        // ids the begins and ends would not reach MeleeServer.
        Orvan_Entity_System::NextClientGuid = 2000;
        m_pxPlayer = new MeleePlayer();
        m_pxPlayer->MakeSystem();
        m_pxPlayer->SetSkin(Orvan_GetHashID("actor"));
        m_pxPlayer->SetAnimTable(ActorTest::COLUMN_ANIM_TABLE);
        m_pxSystem = m_pxPlayer->GetMovementSystem();
        // Each Frame() lasts this long, so 5 frames make 0.5 s and 50 frames 5.0 s in the tests
        // below.
        Orvan_Timers::s_fGameTime = 0.1f;
    }
    void TearDown() override
    {
        // The player goes first, while its server half and the animation system still exist.
        // TearDown also runs after an ASSERT in SetUp has failed; both pointers may be null then,
        // which delete and reset() accept.
        delete m_pxPlayer;
        m_pxServer.reset();
        ActorTest::Fixture::TearDown();
        Orvan_Animation_System::Shutdown();
    }
    // Starts the move by a forced start message.
    void StartMove(u32 uHash)
    {
        // A move still running is aborted first and sends the end it owes, which matters to tests
        // that count messages. An ASSERT that fails here leaves this helper but not the calling
        // test.
        m_pxSystem->AbortCurrentMove(true);
        ASSERT_TRUE(Send(*m_pxSystem, Dosk_Msg_Move_Start::TYPE_START, ActorTest::StartPayload(uHash, false, true)));
        ASSERT_NE(m_pxSystem->GetCurrentMove(), nullptr);
        ASSERT_EQ(m_pxSystem->GetCurrentMove()->GetHash(), uHash);
    }
    // One frame with or without the strike marker.
    void Frame(bool bStrike)
    {
        // The flags have to be in place before Update(), in which the move looks for the marker.
        // The animation's own timers move on afterwards.
        m_pxPlayer->m_uFlags = bStrike ? Dosk_Move_Melee::STRIKE_MARKER : 0;
        m_pxSystem->Update();
        m_pxPlayer->GetAnimation()->UpdateTimers(-1.0f, true);
    }
    std::unique_ptr<MeleeServer> m_pxServer;
    MeleePlayer* m_pxPlayer = nullptr;
    Dosk_Movement_System* m_pxSystem = nullptr;
};

// Asks the move for its numbers directly: no message is sent and the move need not be running.
B Fill(const Dosk_Move_Melee& rxMove)
{
    B x;
    rxMove.FillInBeginMeleeMessageData(&x);
    return x;
}
} // namespace

TEST_F(Melee, AnInstantBlowIsSentAtEachMarkerAndASweepOncePerRun)
{
    new Dosk_Move_Punch_Combo_3(m_pxSystem);
    new Dosk_Move_Radial_Attack(m_pxSystem);
    new Dosk_Move_JumpAttack(m_pxSystem);
    // What each asks for: the punches, the radial attack with its power,
    // and for the kick a body off the floor.
    m_pxPlayer->SetRequestFlags(P::REQUEST_PUNCH_1 | P::REQUEST_PUNCH_3 | P::REQUEST_RADIAL_ATTACK, true);
    m_pxPlayer->SetPower(100.0f);
    m_pxPlayer->UseExternalControlObject(false);
    ASSERT_NE(m_pxPlayer->GetPhysicsObject(), nullptr);
    StartMove(Dosk_Move_Punch_Combo_3::HASH);
    Frame(true);
    Frame(false);
    Frame(true);
    EXPECT_EQ(m_pxServer->m_axBegins.size(), 2u);
    EXPECT_EQ(m_pxServer->m_iEnds, 0) << "an instant blow owes no end";
    EXPECT_EQ(m_pxServer->m_axBegins[0][32], 1u);

    // A sweep: one begin and one guaranteed end, whether finished or aborted.
    for (u32 uHash : {Dosk_Move_Radial_Attack::HASH, Dosk_Move_JumpAttack::HASH})
    {
        m_pxServer->m_axBegins.clear();
        // Cleared before StartMove(), whose own abort adds no end to the count: the punch owes
        // none, and the radial attack has already sent its end when the second round begins.
        m_pxServer->m_iEnds = 0;
        StartMove(uHash);
        // The marker is on in two frames running, yet a single begin goes out. Having sent it, the
        // sweep owes an end, which the abort below delivers.
        Frame(true);
        Frame(true);
        ASSERT_EQ(m_pxServer->m_axBegins.size(), 1u) << std::hex << uHash;
        EXPECT_EQ(m_pxServer->m_axBegins[0][32], 0u);
        EXPECT_TRUE(m_pxSystem->AbortCurrentMove(true));
        EXPECT_EQ(m_pxServer->m_iEnds, 1);
        EXPECT_TRUE(m_pxServer->m_bEndGuaranteed);
    }
    // Aborted before its marker: neither.
    m_pxServer->m_axBegins.clear();
    m_pxServer->m_iEnds = 0;
    StartMove(Dosk_Move_Radial_Attack::HASH);
    Frame(false);
    m_pxSystem->AbortCurrentMove(true);
    EXPECT_TRUE(m_pxServer->m_axBegins.empty());
    EXPECT_EQ(m_pxServer->m_iEnds, 0);
}

TEST_F(Melee, EachAttackTakesItsNumbersFromThePlayersMetrics)
{
    const float* m = m_pxPlayer->GetMetrics();
    const struct
    {
        Dosk_Move_Melee* pxMove;
        // uFirst is where an attack's four numbers start in the metrics: damage, range, height and
        // half angle, in that order. For the first punch these are m[22] to m[25], for the third
        // m[26] to m[29].
        u32 uFirst, uFlags;
        float fPower;
        u8 ucInstant;
        u32 uRumble;
    } axCases[] = {
        {new Dosk_Move_Punch(m_pxSystem), 22, 8, 0.0f, 1, 0},
        {new Dosk_Move_Punch_Combo_2(m_pxSystem), 22, 8, 0.0f, 1, 0},
        {new Dosk_Move_Punch_Combo_3(m_pxSystem), 26, 9, 0.0f, 1, 5},
        {new Dosk_Move_Punch_Combo_Jump(m_pxSystem), 30, 0x40A, 10.0f, 1, 5},
        {new Dosk_Move_JumpAttack(m_pxSystem), 38, 10, 0.0f, 0, 0},
    };
    for (const auto& c : axCases)
    {
        const B x = Fill(*c.pxMove);
        EXPECT_EQ(x.fDamage, m[c.uFirst]) << std::hex << c.pxMove->GetHash();
        EXPECT_EQ(x.fRange, m[c.uFirst + 1]);
        EXPECT_EQ(x.fBackOffset, 0.0f);
        EXPECT_EQ(x.fHeight, m[c.uFirst + 2]);
        EXPECT_EQ(x.fHalfAngle, m[c.uFirst + 3]);
        EXPECT_EQ(x.uDamageFlags, c.uFlags);
        EXPECT_EQ(x.fPowerCost, c.fPower);
        EXPECT_EQ(x.ucInstant, c.ucInstant);
        EXPECT_EQ(x.uRumble, c.uRumble);
    }
    // The radial attack: Dorb's and Trune's reach ahead, the others' all round.
    Dosk_Move_Radial_Attack* pxRadial = new Dosk_Move_Radial_Attack(m_pxSystem);
    // A half angle counts to both sides of the facing: 0.2 opens 0.4 radians ahead, and pi closes
    // the full circle. Types 1 and 4 use fixed reaches, while type 2 takes its range from m[35].
    const struct
    {
        u32 eType;
        float fRange, fBack, fAngle;
    } axRadial[] = {{1, 12.0f, 6.0f, 0.2f}, {4, 12.0f, 6.0f, 0.2f}, {2, m[35], 0.0f, 3.14159265f}};
    for (const auto& r : axRadial)
    {
        m_pxPlayer->SetType(r.eType);
        const B x = Fill(*pxRadial);
        EXPECT_EQ(x.fDamage, m[34]);
        EXPECT_EQ(x.fRange, r.fRange) << r.eType;
        EXPECT_EQ(x.fBackOffset, r.fBack);
        EXPECT_NEAR(x.fHalfAngle, r.fAngle, 1e-6f);
        EXPECT_EQ(x.fHeight, m[36]);
        EXPECT_EQ(x.uDamageFlags, 11u);
        EXPECT_EQ(x.fPowerCost, m[37]);
        EXPECT_EQ(x.uRumble, 10u);
    }
}

TEST_F(Melee, AnAttackerThatIsNoPlayerUsesTheFixedNumbers)
{
    ActorTest::TestActor* pxActor = NewActor(3000);
    // Built on a plain actor's system, so the punch has no player metrics to read and falls back
    // on constants. Its half angle of 0.785398 is a quarter of pi, 45 degrees to either side.
    Dosk_Move_Punch* pxPunch = new Dosk_Move_Punch(pxActor->GetMovementSystem());
    B x = Fill(*pxPunch);
    EXPECT_EQ(x.fDamage, B::fMELEE_DAMAGE_USE_WEAPON_DATA);
    EXPECT_EQ(x.fRange, 2.0f);
    EXPECT_EQ(x.fHeight, 2.0f);
    EXPECT_NEAR(x.fHalfAngle, 0.785398f, 1e-6f);
    EXPECT_EQ(x.uDamageType, 0u);
    EXPECT_EQ(x.ucInstant, 1u);
    // The same move object is filled in again once the flag is set, so the damage type follows the
    // actor's flags at that moment, not those at construction.
    pxActor->SetActorFlags(Dosk_ClientEntity_Actor::FLAG_IN_MOB, true);
    x = Fill(*pxPunch);
    EXPECT_EQ(x.uDamageType, 2u) << "a mob's blow";
}

TEST_F(Melee, PowerRequestsAndStillnessGateTheStarts)
{
    Dosk_Move_Punch_Combo_Jump* pxJump = new Dosk_Move_Punch_Combo_Jump(m_pxSystem);
    Dosk_Move_Radial_Attack* pxRadial = new Dosk_Move_Radial_Attack(m_pxSystem);
    Dosk_Move_Melee_Idle* pxIdle = new Dosk_Move_Melee_Idle(m_pxSystem);
    m_pxPlayer->SetActorFlags(P::FLAG_JUMP_REQUESTED, true);
    // The bound includes 10.0, which is also what this punch costs in the numbers test. At 9.99 it
    // is refused although the jump is asked for.
    m_pxPlayer->SetPower(9.99f);
    EXPECT_FALSE(pxJump->ShouldStart(nullptr));
    m_pxPlayer->SetPower(10.0f);
    EXPECT_TRUE(pxJump->ShouldStart(nullptr));
    m_pxPlayer->SetActorFlags(P::FLAG_JUMP_REQUESTED, false);
    EXPECT_FALSE(pxJump->ShouldStart(nullptr));

    m_pxPlayer->SetRequestFlags(P::REQUEST_RADIAL_ATTACK, true);
    m_pxPlayer->SetPower(49.9f);
    EXPECT_FALSE(pxRadial->ShouldStart(nullptr));
    m_pxPlayer->SetPower(50.0f);
    EXPECT_TRUE(pxRadial->ShouldStart(nullptr));

    // Standing still means a speed of exactly zero. The radial request set above is still on and
    // does not hold the idle back, whereas a punch request does.
    m_pxPlayer->SetMovementSpeed(0.0001f);
    EXPECT_FALSE(pxIdle->ShouldStart(nullptr));
    m_pxPlayer->SetMovementSpeed(0.0f);
    EXPECT_TRUE(pxIdle->ShouldStart(nullptr));
    m_pxPlayer->SetRequestFlags(P::REQUEST_PUNCH_1, true);
    EXPECT_FALSE(pxIdle->ShouldStart(nullptr)) << "a punch asked for";
    m_pxPlayer->SetRequestFlags(P::REQUEST_PUNCH_1, false);
    StartMove(Dosk_Move_Melee_Idle::HASH);
    // At 0.1 s a frame the fiftieth frame brings the move to 5.0 s, which it survives, and the
    // next takes it past. It has no successors here, so the system is left without a move.
    for (int i = 0; i < 50; ++i)
        Frame(false);
    EXPECT_EQ(m_pxSystem->GetCurrentMove(), pxIdle) << "5.0 s is not over it";
    Frame(false);
    EXPECT_EQ(m_pxSystem->GetCurrentMove(), nullptr);
}

TEST_F(Melee, ARunOutTakesOverOnlyInTheFrameOfTheBlow)
{
    Dosk_Move_Punch_RunExit* pxRunOut = new Dosk_Move_Punch_RunExit(m_pxSystem);
    m_pxPlayer->SetMovementSpeed(0.6f);
    m_pxPlayer->m_uFlags = 0;
    EXPECT_FALSE(pxRunOut->ShouldStart(nullptr));
    m_pxPlayer->m_uFlags = Dosk_Move_Melee::STRIKE_MARKER;
    EXPECT_TRUE(pxRunOut->ShouldStart(nullptr));
    m_pxPlayer->SetMovementSpeed(0.5f);
    EXPECT_FALSE(pxRunOut->ShouldStart(nullptr));
    // After its 0.5 s window it ends on a slow stick.
    m_pxPlayer->SetMovementSpeed(0.6f);
    // The strike marker set above is still on and the speed is back at 0.6, so the start
    // conditions hold. During the window successors may take over at any time; five frames later
    // that flag is gone, and a speed of 0.2 finishes the move.
    StartMove(Dosk_Move_Punch_RunExit::HASH);
    EXPECT_TRUE(pxRunOut->HasFlag(Dosk_Move::FLAG_ALWAYS_CHECK_NEXT_MOVES));
    for (int i = 0; i < 5; ++i)
        Frame(false);
    EXPECT_FALSE(pxRunOut->HasFlag(Dosk_Move::FLAG_ALWAYS_CHECK_NEXT_MOVES));
    m_pxPlayer->SetMovementSpeed(0.2f);
    EXPECT_TRUE(pxRunOut->HasFinished());
}

TEST_F(Melee, TheKickNeedsTheAirAndCapsTheFall)
{
    Dosk_Move_JumpAttack* pxKick = new Dosk_Move_JumpAttack(m_pxSystem);
    m_pxPlayer->UseExternalControlObject(false);
    Orvan_Physics_Object* pxBody = m_pxPlayer->GetPhysicsObject();
    ASSERT_NE(pxBody, nullptr);
    m_pxPlayer->SetRequestFlags(P::REQUEST_PUNCH_1, true);
    // Upwards is negative y, so -5.0 is a rise. Starting the kick clears the whole velocity, its
    // sideways parts included.
    pxBody->SetActorJumpVelocity(Orvan_Vector_3(1.0f, -5.0f, 1.0f));
    ASSERT_TRUE(pxKick->ShouldStart(nullptr)) << "off the floor";
    StartMove(Dosk_Move_JumpAttack::HASH);
    Orvan_Vector_3 v;
    pxBody->GetActorJumpVelocity(v);
    EXPECT_EQ(v, Orvan_Vector_3(0.0f, 0.0f, 0.0f)) << "the rise cancelled";
    // A fall of 25 is cut to 10 by one frame of the running move.
    pxBody->SetActorJumpVelocity(Orvan_Vector_3(0.0f, 25.0f, 0.0f));
    Frame(false);
    pxBody->GetActorJumpVelocity(v);
    EXPECT_EQ(v.y, 10.0f);
    pxKick->GetVelocity(v);
    EXPECT_NEAR(v.z, 4.0f, 1e-5f) << "along the facing";
}
