// The player's default move graph and the buddy's: which moves follow
// which, in order, for every move built so far (successors not built yet
// are left out of the expected lists as they are of the graph), and the
// moves each starts by itself.
#include "game/actors/Dosk_ClientEntity_Player.h"
#include "game/actors/Dosk_Movement_System.h"
#include "game/actors/Dosk_Moves.h"
#include "tests/game/actors/ActorTestSupport.h"

#include <map>

namespace
{
// UpdateCommandData does nothing here, and the movement system is made by hand. MakeSystem must
// run before SetupDefaultMoves, which fills that system with the moves the test then looks up.
class GraphPlayer : public Dosk_ClientEntity_Player
{
public:
    void UpdateCommandData() override {}
    void MakeSystem() { m_pxMovementSystem = new Dosk_Movement_System(this); }
};

typedef ActorTest::Fixture MoveGraph;

// The values are the hashes by which GetMove finds a move and which GetHash returns. The
// underlying type is fixed to u32 so that values above 0x7FFFFFFF stay unsigned and convert to the
// u32 lists below without narrowing.
enum : u32
{
    StartJump = 0x1B5B7F1A, Land = 0x0626BC21, SmallFall = 0x8AD4A49A, Falling = 0x98226C91,
    InAirJump = 0xD1F04F3D, Flung = 0xE366DA00, ExitJump = 0xB11B70EF, JumpAttack = 0x7B7DE75E,
    Punch = 0xE3F7C0C6, Punch_RunExit = 0xE62077B0, Combo_2 = 0xC2565348, Combo_2_RunExit = 0xD88D6832,
    Combo_3 = 0xC2565349, Combo_Jump = 0x3BE0C158, Radial = 0x3BC33800, Melee_Idle = 0x6BF41327,
    LightFlinch = 0xC6B8B83E, MediumFlinch = 0x4BFD272D, HeavyFlinch = 0xDF352B2F, KnockdownLand = 0xC58789F9,
    KnockdownDazed = 0xEAF926AE, KnockdownGetUp = 0xEB252A23, DeathVolume = 0x540F6026,
    LadderEnter = 0x21B9C33D, LadderRest = 0xA9EB0ACD, LadderClimbUp = 0x998287B5, LadderSlideDown = 0x6C0D3338,
    LadderSlideStop = 0xCE9748E9, LadderExitBottom = 0xFF811B02, LadderExitTop = 0x03A4C4AD,
    LadderEnterTop = 0x71E69907, LadderEnterJump = 0xCAE812BC, LedgeEnterTop = 0x8DE3D23E,
    LedgeEnterJump = 0x2E920065, LedgeRest = 0xD3B98B15, LedgeExitTop = 0x15100896, LedgeMove = 0xD3B76B12,
    LedgeCorner = 0xB276D556, PoleEnterBottom = 0xD12205E3, PoleEnterJump = 0x1EDDEDE6, PoleRest = 0x9B9D70F4,
    PoleClimbUp = 0x088152F0, PoleSlideDown = 0x228640B3, PoleSlideStop = 0x228D2413, PoleTurnLeft = 0xD9231F24,
    PoleTurnRight = 0x4B97269F, PoleExitBottom = 0x0F5541E9, Use = 0x916B6B1F, ReviveBuddy = 0xF262D429,
    NPCJump = 0xE4FED4B8, NPCLand = 0xE4FF7275, NPCLadderEnter = 0xEA7A582C, NPCLadderClimbUp = 0xC7774864,
    NPCLadderClimbDown = 0xC6BF102B, NPCLadderExit = 0x415EED4A, NPCLadderIdle = 0x41607400,
    NPCLadderSlideStop = 0xFBDB8C87
};

// Turns a move's successor list into hashes and keeps its order. Null entries are dropped, so a
// slot without a move does not shift the comparison.
std::vector<u32> Successors(const Dosk_Move& rxMove)
{
    std::vector<u32> x;
    for (const Dosk_Move* p : rxMove.GetNextMoves())
        if (p != nullptr)
            x.push_back(p->GetHash());
    return x;
}
} // namespace

// Checks the graph one move at a time. The expected table is written out in full, and each row is
// cut down to the moves that the system really holds before it is compared, so the test accepts a
// partly built graph but no wrong or misplaced link in it.
TEST_F(MoveGraph, EveryBuiltMoveHasItsSuccessorsInOrder)
{
    Orvan_Entity_System::NextClientGuid = 2000;
    GraphPlayer* pxPlayer = new GraphPlayer();
    pxPlayer->MakeSystem();
    pxPlayer->SetupDefaultMoves();
    const Dosk_Movement_System& S = *pxPlayer->GetMovementSystem();
    // The order inside a row matters, since the vectors are compared element by element; the order
    // of the rows does not, as the map sorts them by hash. A successor added in SetupDefaultMoves
    // has to be added here at the same position. An empty row states that the move has no
    // successors at all.
    const std::map<u32, std::vector<u32>> xGraph = {
        {Punch, {Melee_Idle, Combo_2, Radial, Punch_RunExit}},
        {Punch_RunExit, {Melee_Idle, Combo_2, Radial}},
        {Combo_2, {Melee_Idle, Combo_3, Combo_Jump, Radial, Combo_2_RunExit}},
        {Combo_2_RunExit, {Melee_Idle, Combo_3, Combo_Jump, Radial}},
        {Combo_3, {Melee_Idle}},
        {Combo_Jump, {Melee_Idle}},
        {Radial, {Melee_Idle}},
        {Melee_Idle, {Punch, StartJump, Falling, Radial}},
        {LightFlinch, {Falling, InAirJump}},
        {MediumFlinch, {Falling, InAirJump}},
        {HeavyFlinch, {KnockdownLand}},
        {KnockdownLand, {KnockdownDazed}},
        {KnockdownDazed, {KnockdownGetUp}},
        {LadderEnter, {LadderRest, LadderExitTop}},
        {LadderRest, {ExitJump, LadderClimbUp, LadderSlideDown, LadderExitTop, LadderExitBottom}},
        {LadderEnterJump, {LadderRest, LadderClimbUp, LadderSlideDown, LadderExitTop, LadderExitBottom}},
        {LadderClimbUp, {ExitJump, LadderSlideDown, LadderRest, LadderExitTop}},
        {LadderSlideDown, {ExitJump, LadderExitBottom, LadderSlideStop}},
        {LadderSlideStop, {ExitJump, LadderExitBottom, LadderClimbUp, LadderRest}},
        {LadderEnterTop, {LadderSlideDown, LadderRest, LadderExitBottom}},
        {LadderExitTop, {ExitJump}},
        {LedgeEnterTop, {ExitJump, LedgeEnterJump}},
        {LedgeEnterJump, {ExitJump, LedgeExitTop, LedgeRest}},
        {LedgeRest, {ExitJump, LedgeExitTop, LedgeMove, LedgeCorner, LadderSlideDown}},
        {LedgeMove, {ExitJump, LedgeRest, LedgeCorner}},
        {LedgeCorner, {ExitJump, LedgeRest}},
        {LedgeExitTop, {ExitJump}},
        {PoleEnterBottom, {PoleRest}},
        {PoleEnterJump, {PoleRest}},
        {PoleRest, {PoleClimbUp, PoleSlideDown, PoleTurnLeft, PoleTurnRight, PoleExitBottom, ExitJump}},
        {PoleClimbUp, {PoleRest, ExitJump}},
        {PoleSlideDown, {PoleExitBottom, ExitJump, PoleSlideStop}},
        {PoleSlideStop, {PoleSlideDown, PoleClimbUp, PoleRest, ExitJump}},
        {PoleTurnLeft, {PoleRest, ExitJump}},
        {PoleTurnRight, {PoleRest, ExitJump}},
        {StartJump, {Land, LedgeEnterJump, LadderEnterJump, JumpAttack, Falling, InAirJump, PoleEnterJump}},
        {SmallFall, {StartJump, LedgeEnterJump, LadderEnterJump, Falling, PoleEnterJump, LedgeEnterTop}},
        {Falling, {Land, LedgeEnterJump, LadderEnterJump, PoleEnterJump}},
        {InAirJump, {Land, LedgeEnterJump, LadderEnterJump, PoleEnterJump, JumpAttack, Falling}},
        {Land, {StartJump, LadderEnter, PoleEnterBottom, LedgeEnterTop}},
        {Flung, {Land, LadderEnterJump, PoleEnterBottom, LedgeEnterJump, Falling}},
        {ExitJump, {StartJump}},
        {JumpAttack, {Land}},
        {KnockdownGetUp, {}},
        {LadderExitBottom, {}},
        {PoleExitBottom, {}},
        {DeathVolume, {}},
        {Use, {}},
        {ReviveBuddy, {}}};
    u32 uBuilt = 0;
    for (const auto& [uMove, xExpected] : xGraph)
    {
        // A move that is not in the system is passed over and not counted, so it cannot fail here.
        const Dosk_Move* pxMove = S.GetMove(uMove);
        if (pxMove == nullptr)
            continue;
        ++uBuilt;
        // Mirrors what Successors does with null entries. If JumpAttack were not in the system,
        // for example, the row of StartJump would be expected to go from LadderEnterJump straight
        // to Falling.
        std::vector<u32> xWanted;
        for (u32 u : xExpected)
            if (S.GetMove(u) != nullptr)
                xWanted.push_back(u);
        EXPECT_EQ(Successors(*pxMove), xWanted) << std::hex << uMove;
    }
    // The airborne moves and the three climbing families at least.
    EXPECT_GE(uBuilt, 30u);
    // Each starter found in the system adds one, as the comparison converts to 0 or 1. With all
    // nine present the system has to report nine initial moves. Moves such as Land and Falling are
    // left out of the list because they are entered from other moves, so making one of them
    // initial would change the count.
    u32 uInitial = 0;
    for (u32 u : {StartJump, SmallFall, LadderEnter, LadderEnterTop, LedgeEnterJump, LedgeEnterTop, PoleEnterBottom,
                  Punch, Radial})
        uInitial += S.GetMove(u) != nullptr;
    EXPECT_EQ(S.GetNumInitialMoves(), uInitial);
    // No fixture member holds this player, so the test deletes it itself.
    delete pxPlayer;
}

TEST_F(MoveGraph, TheBuddyGraphIsWhollyBuilt)
{
    // Unlike the player above, this actor needs no MakeSystem call, as NewActor returns it with a
    // movement system.
    ActorTest::TestActor* pxBuddy = NewActor(3000);
    pxBuddy->SetupBuddyMoves();
    const Dosk_Movement_System& S = *pxBuddy->GetMovementSystem();
    // This table is compared uncut, so each move named in it must exist. The buddy's punches form
    // a plain chain, Punch to Combo_2 to Combo_3, without the run exits, the radial attack and the
    // idle that the player's rows have. Flung leads to NPCLand here, where the player's leads to
    // Land among others.
    const std::map<u32, std::vector<u32>> xGraph = {
        {Punch, {Combo_2}},
        {Combo_2, {Combo_3}},
        {Combo_3, {}},
        {LightFlinch, {}},
        {MediumFlinch, {}},
        {HeavyFlinch, {KnockdownLand}},
        {KnockdownLand, {KnockdownDazed}},
        {KnockdownDazed, {KnockdownGetUp}},
        {KnockdownGetUp, {}},
        {DeathVolume, {}},
        {NPCJump, {NPCLand}},
        {NPCLand, {}},
        {Flung, {NPCLand}},
        {NPCLadderEnter, {NPCLadderClimbUp, NPCLadderClimbDown}},
        {NPCLadderClimbUp, {NPCLadderIdle, NPCLadderExit}},
        {NPCLadderClimbDown, {NPCLadderSlideStop, NPCLadderExit}},
        {NPCLadderExit, {}},
        {NPCLadderIdle, {NPCLadderClimbDown, NPCLadderClimbUp}},
        {NPCLadderSlideStop, {NPCLadderIdle}}};
    for (const auto& [uMove, xExpected] : xGraph)
    {
        const Dosk_Move* pxMove = S.GetMove(uMove);
        // Fatal, because the next line dereferences the move.
        ASSERT_NE(pxMove, nullptr) << std::hex << uMove;
        EXPECT_EQ(Successors(*pxMove), xExpected) << std::hex << uMove;
    }
    // None of the player's own moves.
    for (u32 u : {StartJump, Land, Falling, Melee_Idle, Radial, LadderEnter, Use})
        EXPECT_EQ(S.GetMove(u), nullptr) << std::hex << u;
    // The single initial move is the punch, as the next test shows by asking for it.
    EXPECT_EQ(S.GetNumInitialMoves(), 1u);
}

TEST_F(MoveGraph, ABuddyStartsNothingItselfButThePunchItIsAskedFor)
{
    ActorTest::TestActor* pxBuddy = NewActor(3000);
    pxBuddy->SetupBuddyMoves();
    Dosk_Movement_System& S = *pxBuddy->GetMovementSystem();
    // Several updates are run, so that a move starting by itself later than the first frame would
    // be caught too.
    for (int i = 0; i < 5; ++i)
        S.Update();
    EXPECT_EQ(S.GetCurrentMove(), nullptr);
    // Only the request is made here. The move starts in the next update, when the system looks at
    // its initial moves again.
    pxBuddy->RequestPunch(true);
    S.Update();
    ASSERT_NE(S.GetCurrentMove(), nullptr);
    // The cast gives both sides the type u32, so the macro compares and prints two plain numbers.
    EXPECT_EQ(S.GetCurrentMove()->GetHash(), static_cast<u32>(Punch));
}
