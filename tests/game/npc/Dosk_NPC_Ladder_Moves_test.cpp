// An AI-driven character on a ladder: which end it gets on at and where it
// is placed, climbing from one end to the other a rung cycle at a time,
// waiting for a player in the way and carrying on once the way is clear,
// stopping a climb down on a rung, and gravity switched off on the server
// half for as long as it is on the ladder.
#include "engine/animation/Orvan_Animation.h"
#include "engine/animation/Orvan_Animation_System.h"
#include "engine/animation/Orvan_Hierarchy_Skin.h"
#include "engine/core/Orvan_GetHashID.h"
#include "engine/entity/Orvan_Attractor_System.h"
#include "engine/physics/Orvan_Collision_Object.h"
#include "engine/physics/Orvan_Physics_Object.h"
#include "game/npc/Dosk_NPC_Ladder_Moves.h"
#include "tests/game/actors/ActorTestSupport.h"
#include "tests/game/actors/AttractorTestSupport.h"
#include "tests/game/actors/ForcedMoveSupport.h"

#include <cmath>
#include <memory>
#include <string>

namespace
{
typedef Dosk_NPC_Move_Ladder L;
constexpr u32 LADDER = 5;
constexpr u32 NPC_GUID = 3000;
constexpr u32 NPC_TYPE = 2;
constexpr float DT = 0.3f;
// One climbing cycle lasts a second and rises 0.5.
constexpr float CYCLE_RISE = -0.5f;
const Orvan_Quat I(0, 0, 0, 1);
const Orvan_Matrix_3x3 FACING_Z(1, 0, 0, 0, 1, 0, 0, 0, 1);
// The hands 1.6 above the feet and 0.3 ahead; the top marker behind.
const Orvan_Vector_3 HANDS(0.0f, -1.6f, 0.3f);
const Orvan_Vector_3 TOP_MARKER(0.0f, -0.2f, 0.4f);
const Orvan_Collision_Box BODY(-0.3f, 0.3f, -1.8f, 0.0f, -0.3f, 0.3f);

class Climber : public ActorTest::TestActor
{
public:
    // The model's pose follows the character, as its frame would.
    void Sync() { m_xShapeInstance.SetNewPosAndOri(GetCurrentPosition(), GetCurrentOrientation()); }
};

class NPCLadder : public ActorTest::Fixture
{
protected:
    void SetUp() override
    {
        ActorTest::Fixture::SetUp();
        Orvan_Animation_System::Initialise();
        Orvan_Timers::s_fGameTime = DT;
        Orvan_AnimTable* pxTable = ActorTest::AddColumnAnims(
            {{0, 1.0f}, {73, 1.0f}, {76, 0.3f}, {77, 0.3f}, {79, 0.3f}, {80, 0.3f}, {85, 0.3f}});
        ASSERT_NE(pxTable, nullptr);
        pxTable->m_appuStates[0][0][Dosk_NPC_Move_LadderClimbUp::ANIM] = AddClimbCycle("climbup", CYCLE_RISE);
        pxTable->m_appuStates[0][0][Dosk_NPC_Move_LadderClimbDown::ANIM] = AddClimbCycle("climbdown", -CYCLE_RISE);
        ChunkFileWriter w;
        HierarchyWriter::AddMarkers(w, "actor", {{HANDS, FACING_Z, 0, "ladder"}, {TOP_MARKER, FACING_Z, 0, "top"}});
        ASSERT_EQ(ProcessChunk<Orvan_Chunk_Hierarchy_MarkerPoints>(w), 1);

        // The ladder stands on the floor (y 0) and reaches 4 up; its normal
        // points to -z, where the climber stands facing it.
        Orvan_Attractor_System::Initialise();
        AttractorWriter::Level xLevel;
        AttractorWriter::Attractor a;
        a.uType = 0xBDD14422;
        a.fRadius = 0.5f;
        a.xStart = {0, 0, 0};
        a.xEnd = {0, -4, 0};
        a.uID = LADDER;
        a.xNormal = {0, 0, -1};
        xLevel.xCompiled.push_back(a);
        ASSERT_EQ(ActorTest::LoadAttractors(xLevel), 1);

        m_pxServer = std::make_unique<ActorTest::LogServer>(NPC_GUID);
        m_pxServer->SetPhysicsObject(Orvan_Physics_Object::Create(ORVAN_PHYSICS_OBJECT_TYPE_EXTERNALLY_CONTROLLED));
        m_pxServer->GetPhysicsObject()->SetCollisionObject(&BODY);

        Orvan_Entity_System::NextClientGuid = NPC_GUID;
        m_pxNPC.reset(new Climber());
        m_pxNPC->SetType(NPC_TYPE);
        m_pxNPC->SetSkin(Orvan_GetHashID("actor"));
        m_pxNPC->SetAnimTable(ActorTest::COLUMN_ANIM_TABLE);
        ASSERT_NE(m_pxNPC->GetAnimation(), nullptr);
        Orvan_Hierarchy_Skin* pxSkin = m_pxNPC->GetAnimation()->GetSkin();
        for (u32 i = 0; i < pxSkin->m_uNumMarkers; ++i)
            if (pxSkin->m_pxMarkers[i].m_uNameHash == Orvan_GetHashID("top"))
                pxSkin->m_pxMarkers[i].m_uNameHash = L::MARKER_TOP;
        m_pxNPC->SetupBuddyMoves();
        m_pxSystem = m_pxNPC->GetMovementSystem();
        ASSERT_NE(m_pxSystem, nullptr);
        Place({0, 0, -0.4f});
        // The ladder is the one attractor near the climber for the whole test.
        Dosk_Movement_System::_AttractorMove_CacheCallback(m_pxSystem,
                                                          Orvan_Attractor_System::s_pxInstance->FindAttractor(LADDER));
    }
    void TearDown() override
    {
        m_pxNPC.reset();
        m_apxPlayers.clear();
        m_pxServer.reset();
        Orvan_Attractor_System::Shutdown();
        ActorTest::Fixture::TearDown();
        Orvan_Animation_System::Shutdown();
    }

    // A cycle whose root moves by the given amount in y.
    static u32 AddClimbCycle(const char* pszName, float fRootY)
    {
        HierarchyWriter::Anim a;
        a.xName = pszName;
        a.uFlags = HierarchyWriter::ANIM_MOVEMENT_BONE;
        a.uBones = 1;
        a.fDuration = 1.0f;
        HierarchyWriter::Track xMove;
        xMove.xKeys = {{I, 0.0f}, {I, 1.0f}};
        xMove.xPositions = {{0, 0, 0}, {0, fRootY, 0}};
        a.xTracks = {{{{I, 0.0f}}, true, {{0, 0, 0}}}, xMove};
        EXPECT_EQ(AddAnimChunk(a), 1);
        return Orvan_GetHashID(pszName);
    }

    void Place(const Orvan_Vector_3& p)
    {
        m_pxNPC->SetPlace(p);
        m_pxNPC->SetOri(FACING_Z);
        m_pxNPC->Sync();
        m_pxServer->GetPhysicsObject()->TeleportTo(p);
    }
    // The character's place follows the move's, and its server body
    // follows the character, as the halves' updates carry them.
    void Frame()
    {
        m_pxSystem->Update();
        m_pxNPC->GetAnimation()->UpdateTimers(-1.0f, true);
        if (m_pxSystem->GetCurrentMove() != nullptr)
        {
            m_pxNPC->SetPlace(m_pxSystem->m_xOutputPosition);
            m_pxNPC->SetOri(m_pxSystem->m_xOutputOrientation);
        }
        m_pxNPC->Sync();
        m_pxServer->GetPhysicsObject()->TeleportTo(m_pxNPC->GetCurrentPosition());
    }
    // Frames until the move runs; how many, or -1 when it never did.
    int RunUntil(u32 uHash, int iMax = 60)
    {
        for (int i = 1; i <= iMax; ++i)
        {
            Frame();
            if (Current() == uHash)
                return i;
        }
        return -1;
    }
    u32 Current() const
    {
        const Dosk_Move* pxMove = m_pxSystem->GetCurrentMove();
        return pxMove != nullptr ? pxMove->GetHash() : 0;
    }
    template <class T> T* Move() { return dynamic_cast<T*>(m_pxSystem->GetMove(T::HASH)); }
    bool Enter(u32 uLadder = LADDER, u32 uSize = 44)
    {
        std::vector<u8> x = ActorTest::StartPayload(Dosk_NPC_Move_LadderEnter::HASH, false, true, uSize);
        if (uSize >= 44)
            Orvan_BE_WriteU32(&x[40], uLadder);
        Send(*m_pxSystem, Dosk_Msg_Move_Start::TYPE_START, x);
        return Current() == Dosk_NPC_Move_LadderEnter::HASH;
    }
    bool ServerFeelsGravity() const { return m_pxServer->GetPhysicsObject()->FeelsGravity(); }
    // A client player of the type standing at p.
    ActorTest::TestPlayer* AddPlayer(u32 uType, const Orvan_Vector_3& p)
    {
        m_apxPlayers.emplace_back(ActorTest::TestPlayer::Make(2000 + static_cast<u32>(m_apxPlayers.size())));
        ActorTest::TestPlayer* pxPlayer = m_apxPlayers.back().get();
        pxPlayer->SetType(uType);
        pxPlayer->GiveBody();
        pxPlayer->GetPhysicsObject()->SetCollisionObject(&BODY);
        MovePlayer(*pxPlayer, p);
        return pxPlayer;
    }
    static void MovePlayer(ActorTest::TestPlayer& rxPlayer, const Orvan_Vector_3& p)
    {
        rxPlayer.SetPlace(p);
        rxPlayer.GetPhysicsObject()->TeleportTo(p);
    }
    float Y() const { return m_pxNPC->GetCurrentPosition().y; }

    std::unique_ptr<ActorTest::LogServer> m_pxServer;
    std::unique_ptr<Climber> m_pxNPC;
    std::vector<std::unique_ptr<ActorTest::TestPlayer>> m_apxPlayers;
    Dosk_Movement_System* m_pxSystem = nullptr;
};
} // namespace

TEST_F(NPCLadder, TheFamilysNumbers)
{
    struct Row
    {
        const Dosk_Move_Attractor* pxMove;
        u32 uFlags, uAttractorFlags, uMarker;
    };
    const Row axRows[] = {
        {Move<Dosk_NPC_Move_LadderEnter>(), 0x11038000, 0, 0},
        {Move<Dosk_NPC_Move_LadderClimbUp>(), 0x11138000, 0xC0000000, 0xBDD14422},
        {Move<Dosk_NPC_Move_LadderClimbDown>(), 0x11138000, 0xC0000000, 0xBDD14422},
        {Move<Dosk_NPC_Move_LadderExit>(), 0x11038000, 0, 0},
        {Move<Dosk_NPC_Move_LadderIdle>(), 0x71138000, 0xC0000000, 0xBDD14422},
        {Move<Dosk_NPC_Move_LadderSlideStop>(), 0x110B8000, 0, 0}};
    for (const Row& r : axRows)
    {
        ASSERT_NE(r.pxMove, nullptr);
        EXPECT_EQ(r.pxMove->GetFlags(), r.uFlags) << std::hex << r.pxMove->GetHash();
        EXPECT_EQ(r.pxMove->GetAttractorFlags(), r.uAttractorFlags) << std::hex << r.pxMove->GetHash();
        EXPECT_EQ(r.pxMove->GetMarkerHash(), r.uMarker) << std::hex << r.pxMove->GetHash();
    }
    EXPECT_EQ(Orvan_GetHashID("ladder"), L::MARKER_HANDS);
}

TEST_F(NPCLadder, GettingOnAtTheNearerEnd)
{
    struct Row
    {
        float y;
        bool bFoot;
        Orvan_Vector_3 xTarget;
        const char* pszWhy;
    };
    // At the foot the hands go onto the ladder facing it; at the top the
    // top marker goes onto the upper end, facing away from the wall.
    const Row axRows[] = {{0.0f, true, {0, 0, -0.3f}, "on the floor"},
                          {-1.9f, true, {0, -1.9f, -0.3f}, "nearer the foot"},
                          {-2.0f, false, {0, -3.8f, 0.4f}, "exactly midway"},
                          {-3.9f, false, {0, -3.8f, 0.4f}, "at the top"}};
    for (const Row& r : axRows)
    {
        Place({0, r.y, -0.4f});
        ASSERT_TRUE(Enter()) << r.pszWhy;
        const Dosk_NPC_Move_LadderEnter* pxEnter = Move<Dosk_NPC_Move_LadderEnter>();
        EXPECT_EQ(pxEnter->EntersAtFoot(), r.bFoot) << r.pszWhy;
        EXPECT_EQ(m_pxNPC->m_axPlays.back().uAnim, r.bFoot ? 76u : 77u) << r.pszWhy;
        EXPECT_NEAR((pxEnter->GetTargetPos() - r.xTarget).Length(), 0.0f, 1e-5f) << r.pszWhy;
        EXPECT_EQ(pxEnter->GetAttractorID(), LADDER);
        EXPECT_FALSE(ServerFeelsGravity()) << r.pszWhy;
        m_pxSystem->AbortCurrentMove(true);
        EXPECT_TRUE(ServerFeelsGravity()) << r.pszWhy;
    }
    // A start that names no ladder starts nothing.
    Place({0, 0, -0.4f});
    EXPECT_FALSE(Enter(LADDER, 40)) << "no attractor word";
    EXPECT_FALSE(Enter(77)) << "no such attractor";
    EXPECT_TRUE(ServerFeelsGravity());
}

TEST_F(NPCLadder, ClimbingUpARungCycleAtATimeThenGettingOffAtTheTop)
{
    ASSERT_TRUE(Enter());
    ASSERT_GT(RunUntil(Dosk_NPC_Move_LadderClimbUp::HASH), 0);
    const Dosk_NPC_Move_LadderClimbUp* pxClimb = Move<Dosk_NPC_Move_LadderClimbUp>();
    EXPECT_NEAR(pxClimb->GetCycleRise(), CYCLE_RISE, 1e-5f);
    EXPECT_NEAR(pxClimb->GetLimit(), -4.0f + 1.6f, 1e-5f) << "the hands reach the upper end";
    EXPECT_FALSE(ServerFeelsGravity());
    // The root rises steadily through each loop of the cycle: every wrap
    // carries the start on by one cycle's rise instead of falling back.
    const float y0 = Y();
    for (int i = 1; i <= 10; ++i)
    {
        Frame();
        ASSERT_EQ(Current(), Dosk_NPC_Move_LadderClimbUp::HASH) << i;
        EXPECT_NEAR(Y(), y0 + i * DT * CYCLE_RISE, 0.02f) << "frame " << i;
        EXPECT_NEAR(m_pxNPC->GetCurrentPosition().z, -0.3f, 1e-4f) << "held on the ladder";
    }
    ASSERT_GT(RunUntil(Dosk_NPC_Move_LadderExit::HASH), 0);
    EXPECT_LE(Y(), -2.4f + 0.01f);
    EXPECT_EQ(m_pxNPC->m_axPlays.back().uAnim, 79u) << "off at the top";
    EXPECT_FALSE(ServerFeelsGravity());
    ASSERT_GT(RunUntil(0), 0);
    EXPECT_TRUE(ServerFeelsGravity());
}

TEST_F(NPCLadder, APlayerAboveStopsTheClimbUntilTheWayIsClear)
{
    // Players of the climber's own character type and the wings character never block.
    AddPlayer(NPC_TYPE, {0, -1.5f, -0.3f});
    AddPlayer(6, {0, -1.5f, -0.3f});
    ASSERT_TRUE(Enter());
    ASSERT_GT(RunUntil(Dosk_NPC_Move_LadderClimbUp::HASH), 0);
    Frame();
    Frame();
    EXPECT_EQ(Current(), Dosk_NPC_Move_LadderClimbUp::HASH);
    // Another character just above: the climb hands over to waiting.
    ActorTest::TestPlayer* pxOther = AddPlayer(1, {0, Y() - 1.0f, -0.3f});
    ASSERT_EQ(RunUntil(Dosk_NPC_Move_LadderIdle::HASH, 3), 1);
    EXPECT_TRUE(Move<Dosk_NPC_Move_LadderIdle>()->IsGoingUp());
    EXPECT_EQ(Move<Dosk_NPC_Move_LadderIdle>()->GetAttractorID(), LADDER);
    EXPECT_FALSE(ServerFeelsGravity());
    const float fWaitY = Y();
    // Anywhere above still holds it, even out of the way.
    MovePlayer(*pxOther, {5, fWaitY - 3.0f, -0.3f});
    Frame();
    Frame();
    EXPECT_EQ(Current(), Dosk_NPC_Move_LadderIdle::HASH);
    EXPECT_NEAR(Y(), fWaitY, 1e-4f);
    // Below and aside: the climb carries on upwards.
    MovePlayer(*pxOther, {5, fWaitY + 1.0f, -0.3f});
    ASSERT_EQ(RunUntil(Dosk_NPC_Move_LadderClimbUp::HASH, 3), 1);
    ASSERT_GT(RunUntil(Dosk_NPC_Move_LadderExit::HASH), 0);
}

TEST_F(NPCLadder, ClimbingDownStopsOnARungForAPlayerBelow)
{
    Place({0, -3.9f, -0.4f});
    ASSERT_TRUE(Enter());
    ASSERT_GT(RunUntil(Dosk_NPC_Move_LadderClimbDown::HASH), 0);
    EXPECT_NEAR(Move<Dosk_NPC_Move_LadderClimbDown>()->GetLimit(), -0.4f, 1e-5f) << "0.4 above the foot";
    Frame();
    Frame();
    // A player a little way below: stop on a rung, then wait.
    ActorTest::TestPlayer* pxOther = AddPlayer(3, {0, Y() + 2.5f, -0.3f});
    ASSERT_EQ(RunUntil(Dosk_NPC_Move_LadderSlideStop::HASH, 3), 1);
    const Dosk_Move* pxStop = Move<Dosk_NPC_Move_LadderSlideStop>();
    const float fHands = pxStop->GetTargetPos().y + HANDS.y;
    const double fOffGrid = std::fmod(0.4 - fHands, 0.25);
    EXPECT_TRUE(fOffGrid < 1e-4 || fOffGrid > 0.25 - 1e-4) << fHands << ": the hands' target lies on a rung";
    EXPECT_NEAR(pxStop->GetTargetPos().z, -0.3f, 1e-4f);
    ASSERT_GT(RunUntil(Dosk_NPC_Move_LadderIdle::HASH, 10), 0);
    EXPECT_FALSE(Move<Dosk_NPC_Move_LadderIdle>()->IsGoingUp());
    Frame();
    EXPECT_EQ(Current(), Dosk_NPC_Move_LadderIdle::HASH);
    // Gone: down again, and off at the foot.
    MovePlayer(*pxOther, {5, 0, 5});
    ASSERT_EQ(RunUntil(Dosk_NPC_Move_LadderClimbDown::HASH, 3), 1);
    ASSERT_GT(RunUntil(Dosk_NPC_Move_LadderExit::HASH), 0);
    EXPECT_GE(Y(), -0.4f);
    EXPECT_EQ(m_pxNPC->m_axPlays.back().uAnim, 80u) << "off at the foot";
}

TEST_F(NPCLadder, RungsCountFromTheLowerEnd)
{
    // m + fmod(b + 0.4 - m, 0.25), in double.
    const struct
    {
        float m, b, fSnapped;
    } axRows[] = {{-1.0f, 0.0f, -0.85f}, {-0.85f, 0.0f, -0.85f}, {-1.2f, 0.0f, -1.1f}, {-2.0f, 1.0f, -1.85f}};
    for (const auto& r : axRows)
        EXPECT_NEAR(L::SnapToRung(r.m, r.b), r.fSnapped, 1e-6f) << r.m << " " << r.b;
}
