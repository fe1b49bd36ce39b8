// The fight in the first level's back right corner as a player meets it:
// coming round the corner wakes the enemies standing there asleep. The
// grunt sees the player, tells the guard behind it, runs to the player
// along the waypoint graph and punches; the guard, which sees only its own
// post, leaves it and joins in; the slinger on its platform throws shots
// from afar. The player locks on each enemy that comes (Z held) and punches
// it down, power orbs arcing out of them; the grunt's fall wakes a spawner,
// which brings in another; the slinger is beaten last, up on its platform.
// A player who lets them beat it down, with no one to take over, is back at
// the checkpoint (the level's start) with the enemies asleep in their
// places again. The brains' behaviours and moves are logged by
// AI.ShowBehaviours, the player's moves, places, targets, health and power
// by Player.ShowStats; the scenarios steer by them (LevelFight.h).
#include "tests/scenarios/LevelFight.h"
#include "tools/DemoDiscLevel1Arena.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

using namespace LevelFight;

namespace
{
// The enemies' manager behaviours, and their states.
const char* const GRUNT = "AI 400 behaviour 1011";
const char* const GUARD = "AI 402 behaviour 1011";
const char* const SLINGER = "AI 406 behaviour 1011";
const char* const REINFORCEMENT = "AI 408 behaviour 1011";
const char* const START_JUMP = "Player 2000 move 0x1B5B7F1A";
constexpr int ASLEEP = 0, GUARDING = 2, INVESTIGATING = 3, TARGET_ACQUIRED = 4, MELEE = 5, RANGED = 8;

Scenario Fight(const std::string& szName)
{
    Scenario x(szName);
    x.Arg("+Menu.LoadNamedEpisode 01_FAR").Arg("+Player.ShowStats 1").Arg("+AI.ShowBehaviours 1");
    x.Press(380, "A").Release(384, "A");
    return x;
}

struct Line
{
    std::size_t uAt = 0;
    int iState = -1;
    float fHealth = 0.0f, fX = 0.0f, fY = 0.0f, fZ = 0.0f, fDistance = 0.0f;
};

// An enemy's logged lines in order.
std::vector<Line> Lines(const ScenarioRun& r, const std::string& szEnemy)
{
    std::vector<Line> x;
    const std::string& s = r.Output();
    for (std::size_t u = s.find(szEnemy); u != std::string::npos; u = s.find(szEnemy, u + 1))
    {
        Line l;
        l.uAt = u;
        unsigned uTarget = 0;
        if (std::sscanf(s.c_str() + u + szEnemy.size(), " state %d health %f at (%f, %f, %f) target %u at %f",
                        &l.iState, &l.fHealth, &l.fX, &l.fY, &l.fZ, &uTarget, &l.fDistance) == 7)
            x.push_back(l);
    }
    return x;
}

// The first line in a state, or null.
const Line* First(const std::vector<Line>& xLines, int iState)
{
    for (const Line& l : xLines)
        if (l.iState == iState)
            return &l;
    return nullptr;
}

// What the player's logged health lost at each fall, in order, with where
// each fall was logged.
std::vector<std::pair<std::size_t, float>> Falls(const ScenarioRun& r)
{
    std::vector<std::pair<std::size_t, float>> x;
    const std::string szKey = "Player 2000 health ";
    float fLast = -1.0f;
    for (std::size_t u = r.Output().find(szKey); u != std::string::npos; u = r.Output().find(szKey, u + 1))
    {
        float fHealth = 0.0f;
        if (std::sscanf(r.Output().c_str() + u + szKey.size(), "%f", &fHealth) != 1)
            continue;
        if (fLast >= 0.0f && fHealth < fLast)
            x.emplace_back(u, fLast - fHealth);
        fLast = fHealth;
    }
    return x;
}

// Where the player's health first fell by exactly fBlow after uAfter.
std::size_t FirstFall(const ScenarioRun& r, float fBlow, std::size_t uAfter = 0)
{
    for (const auto& [u, f] : Falls(r))
        if (u > uAfter && f > fBlow - 0.05f && f < fBlow + 0.05f)
            return u;
    return std::string::npos;
}

// The player's last logged health and power.
bool LastHealthAndPower(const ScenarioRun& r, float& rfHealth, float& rfPower)
{
    const std::string szKey = "Player 2000 health ";
    const std::size_t u = r.Output().rfind(szKey);
    return u != std::string::npos &&
           std::sscanf(r.Output().c_str() + u + szKey.size(), "%f power %f", &rfHealth, &rfPower) == 2;
}
} // namespace

// The fight won as a player wins it: into the corner, then each enemy that
// comes is locked on with Z and punched down, the slinger last, up on its
// platform. No immunity: the enemies' blows land as they come.
TEST(LevelFight, ThePlayerLocksOnEachEnemyAndPunchesEveryOneDown)
{
    Scenario x = Fight("level_fight");
    IntoTheCorner(x);
    FightEveryone(x, 160);
    x.Frames(LEVEL + 1500).Shot(LEVEL + 285, "fight").Shot(LEVEL + 1499, "won");
    const ScenarioRun r = x.Run();
    ASSERT_EQ(r.Status(), 0) << r.Output();
    ASSERT_GE(r.StepFrame("deep in the corner"), 0) << r.StepsTaken();

    // Lock-on took the grunt (not the barrel behind the start).
    EXPECT_TRUE(r.Printed("Player 2000 target 400 locked")) << r.Output();
    const std::vector<Line> xLines = Lines(r, GRUNT);
    ASSERT_FALSE(xLines.empty()) << r.Output();
    float fSeen = -1.0f;
    std::size_t uDead = std::string::npos;
    for (const Line& l : xLines)
    {
        if (l.iState == TARGET_ACQUIRED && fSeen < 0.0f)
            fSeen = l.fDistance;
        if (l.fHealth <= 0.0f && uDead == std::string::npos)
            uDead = l.uAt;
    }
    EXPECT_EQ(xLines.front().iState, ASLEEP) << "standing asleep until the player came round the corner";
    EXPECT_GT(fSeen, 5.0f) << "it saw the player from afar: " << r.Output();
    ASSERT_NE(uDead, std::string::npos) << r.Output();

    // Every enemy went down under the player's blows, each blow logged once:
    // the blows logged add up to the health it had.
    const struct
    {
        const char* pszGuid;
        float fHealth;
    } axEnemies[] = {{"400", DEMO_ARENA_GRUNT_HEALTH},
                     {"402", DEMO_ARENA_GRUNT_HEALTH},
                     {"408", DEMO_ARENA_GRUNT_HEALTH},
                     {"406", DEMO_ARENA_SLINGER_HEALTH}};
    for (const auto& e : axEnemies)
    {
        const std::string szHit = std::string("AI ") + e.pszGuid + " hit by 2000 for ";
        float fTaken = 0.0f;
        for (std::size_t u = r.Position(szHit); u != std::string::npos; u = r.Output().find(szHit, u + 1))
            fTaken += std::strtof(r.Output().c_str() + u + szHit.size(), nullptr);
        EXPECT_NEAR(fTaken, e.fHealth, 0.05f) << e.pszGuid << ": " << r.Output();
        EXPECT_TRUE(r.Printed(std::string("AI ") + e.pszGuid + " behaviour 1011 state 0 health 0.0"))
            << e.pszGuid << " down: " << r.Output();
    }
    // The enemies' blows each cost the player their damage once.
    for (const auto& [u, f] : Falls(r))
        EXPECT_TRUE(std::fabs(f - DEMO_ARENA_GRUNT_DAMAGE) < 0.05f || std::fabs(f - DEMO_ARENA_GUARD_DAMAGE) < 0.05f ||
                    std::fabs(f - DEMO_ARENA_SHOT_DAMAGE) < 0.05f)
            << "a blow of " << f << ": " << r.Output().substr(u, 40);
    // The grunt's fall woke the spawner, which brought the third grunt in on
    // the platform.
    const std::vector<Line> xReinforcement = Lines(r, REINFORCEMENT);
    ASSERT_FALSE(xReinforcement.empty()) << r.Output();
    EXPECT_GT(xReinforcement.front().uAt, uDead);
    EXPECT_NEAR(xReinforcement.front().fX, DEMO_ARENA_SPAWN_AT[0], 0.01f);
    EXPECT_NEAR(xReinforcement.front().fY, DEMO_ARENA_SPAWN_AT[1], 0.05f);
    EXPECT_NEAR(xReinforcement.front().fZ, DEMO_ARENA_SPAWN_AT[2], 0.01f);
    // Standing, with power from the orbs they left.
    float fHealth = 0.0f, fPower = 0.0f;
    ASSERT_TRUE(LastHealthAndPower(r, fHealth, fPower)) << r.Output();
    EXPECT_GE(fPower, 20.0f) << "an orb or more: " << r.Output();
    EXPECT_GT(fHealth, 0.0f) << r.Output();
    // The health bar shows what is left: its green part (of 160 pixels, full
    // at 100) against the health last logged.
    Frame xWon;
    ASSERT_TRUE(ReadFrame(r, "won", xWon));
    int iGreen = 0;
    for (int x = 65; x < 225; ++x)
        if (xWon.At(x, 39, 1) > 180 && xWon.At(x, 39, 0) < 120)
            ++iGreen;
    EXPECT_NEAR(iGreen / 160.0f, fHealth / 100.0f, 0.02f) << iGreen << " green pixels for health " << fHealth;
    EXPECT_TRUE(MatchesGolden(r, "fight", "level1_fight"));
}

// Standing where it came round the corner, the player is seen by the grunt
// alone: the guard watches only its post at the back. The grunt tells it,
// and the guard leaves its round for the player and strikes it.
TEST(LevelFight, TheGuardIsToldOfThePlayerAndJoinsIn)
{
    Scenario x = Fight("level_fight_guard");
    IntoTheCorner(x);
    x.Frames(LEVEL + 700);
    const ScenarioRun r = x.Run();
    ASSERT_EQ(r.Status(), 0) << r.Output();
    const std::vector<Line> xGrunt = Lines(r, GRUNT), xGuard = Lines(r, GUARD);
    const Line* pxGuarding = First(xGuard, GUARDING);
    const Line* pxSeen = First(xGrunt, TARGET_ACQUIRED);
    const Line* pxTold = First(xGuard, INVESTIGATING);
    const Line* pxJoins = First(xGuard, MELEE);
    ASSERT_TRUE(pxGuarding && pxSeen && pxTold && pxJoins) << r.Output();
    // Awake, it keeps its round until the grunt has the player.
    EXPECT_EQ(xGuard.front().iState, ASLEEP);
    EXPECT_LT(pxGuarding->uAt, pxSeen->uAt) << r.Output();
    EXPECT_LT(pxSeen->uAt, pxTold->uAt) << r.Output();
    for (const Line& l : xGuard)
        EXPECT_TRUE(l.uAt >= pxTold->uAt || l.iState <= GUARDING) << r.Output();
    // Far from the player when it took it up, it came and struck.
    EXPECT_GT(pxJoins->fDistance, 8.0f) << r.Output();
    EXPECT_NE(FirstFall(r, DEMO_ARENA_GUARD_DAMAGE, pxJoins->uAt), std::string::npos) << r.Output();
}

// The slinger stays on its platform and throws: a shot that hits costs the
// player the sling's damage.
TEST(LevelFight, TheSlingersShotHitsThePlayerFromAfar)
{
    Scenario x = Fight("level_fight_shot");
    IntoTheCorner(x);
    x.Frames(LEVEL + 330);
    const ScenarioRun r = x.Run();
    ASSERT_EQ(r.Status(), 0) << r.Output();
    const std::vector<Line> xSlinger = Lines(r, SLINGER);
    const Line* pxThrowing = First(xSlinger, RANGED);
    ASSERT_NE(pxThrowing, nullptr) << r.Output();
    EXPECT_GT(pxThrowing->fDistance, 3.0f) << r.Output();
    EXPECT_LT(pxThrowing->fY, -0.5f) << "on its platform: " << r.Output();
    EXPECT_NE(FirstFall(r, DEMO_ARENA_SHOT_DAMAGE, pxThrowing->uAt), std::string::npos) << r.Output();
}

TEST(LevelFight, BeatenDownThePlayerIsBackAtTheCheckpointWithTheEnemiesAsleep)
{
    Scenario x = Fight("level_fight_lost");
    IntoTheCorner(x);
    // Up again at the start: a jump, then a turn towards the corner, where
    // the enemies stand asleep to be seen.
    x.Tap(LEVEL + 1400, "A").Stick(LEVEL + 1404, 0.86f, -0.5f).Stick(LEVEL + 1416, 0.0f, 0.0f).Tap(LEVEL + 1417, "Z");
    x.Frames(LEVEL + 1460).Shot(LEVEL + 1455, "asleep");
    const ScenarioRun r = x.Run();
    ASSERT_EQ(r.Status(), 0) << r.Output();
    // Down (the knockdown's dazed move), then whole again.
    const std::size_t uDown = r.Position("Player 2000 health 0.0");
    ASSERT_NE(uDown, std::string::npos) << r.Output();
    const std::size_t uDazed = r.Output().find("Player 2000 move 0xEAF926AE", uDown);
    ASSERT_NE(uDazed, std::string::npos) << r.Output();
    const std::size_t uWhole = r.Output().find("Player 2000 health 100.0", uDazed);
    ASSERT_NE(uWhole, std::string::npos) << r.Output();
    // Jumping at the start point, the enemies standing asleep in their
    // places again.
    const std::size_t uJump = r.Output().find(std::string(START_JUMP) + " at (0.00, 0.00, 0.00)", uWhole);
    EXPECT_NE(uJump, std::string::npos) << r.Output();
    const struct
    {
        const char* pszEnemy;
        const float* pfAt;
    } axEnemies[] = {
        {GRUNT, DEMO_ARENA_GRUNT_AT}, {GUARD, DEMO_ARENA_GUARD_POINT_AT[0]}, {SLINGER, DEMO_ARENA_SLINGER_AT}};
    for (const auto& e : axEnemies)
    {
        int iAfter = 0;
        for (const Line& l : Lines(r, e.pszEnemy))
        {
            if (l.uAt < uWhole)
                continue;
            ++iAfter;
            EXPECT_EQ(l.iState, ASLEEP) << e.pszEnemy;
            EXPECT_NEAR(l.fX, e.pfAt[0], 0.01f) << e.pszEnemy;
            EXPECT_NEAR(l.fZ, e.pfAt[2], 0.01f) << e.pszEnemy;
        }
        EXPECT_EQ(iAfter, 1) << e.pszEnemy << ": " << r.Output();
    }
    EXPECT_TRUE(MatchesGolden(r, "asleep", "level1_fight_asleep"));
}
