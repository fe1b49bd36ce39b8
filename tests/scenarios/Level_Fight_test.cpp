// The fight in the first level's back right corner as a player meets it:
// coming round the corner wakes the grunt, which sees the player, runs to it
// along the waypoint graph and punches; the player takes the blows (its
// health falls) and punches back until the grunt goes down for good, and a
// power orb that arcs out of it is taken; Pimm, the buddy, fights beside the
// player. A player who lets the grunt beat it down is not sent back while
// Pimm stands and fights on (someone can take over). The brains' behaviours
// are logged by AI.ShowBehaviours, the player's moves, health and power by
// Player.ShowStats.
#include "tests/scenarios/Scenario.h"

#include <cstdio>
#include <string>
#include <vector>

namespace
{
// The level is up, the warning screen skipped, from this frame on.
constexpr uint32_t LEVEL = 420;
// The grunt's manager behaviour, and its states.
const char* const GRUNT = "AI 400 behaviour 1011";
constexpr int TARGET_ACQUIRED = 4, MELEE = 5;

Scenario Fight(const std::string& szName)
{
    Scenario x(szName);
    x.Arg("+Menu.LoadNamedEpisode 01_FAR").Arg("+Player.ShowStats 1").Arg("+AI.ShowBehaviours 1");
    x.Press(380, "A").Release(384, "A");
    return x;
}

// Turns to the right (towards +x), puts the camera behind and runs round
// deep into the corner, then stops and faces the grunt coming at it from
// the right.
void IntoTheCorner(Scenario& rx)
{
    rx.Stick(LEVEL + 10, 1.0f, 0.0f).Stick(LEVEL + 18, 0.0f, 0.0f).Tap(LEVEL + 19, "Z");
    rx.Stick(LEVEL + 40, 0.0f, 1.0f).Stick(LEVEL + 125, 0.0f, 0.0f);
    rx.Stick(LEVEL + 215, 1.0f, 0.0f).Stick(LEVEL + 220, 0.0f, 0.0f);
}

struct Line
{
    int iState = -1;
    float fHealth = 0.0f, fDistance = 0.0f;
};

// The grunt's logged lines in order.
std::vector<Line> GruntLines(const ScenarioRun& r)
{
    std::vector<Line> x;
    const std::string& s = r.Output();
    for (std::size_t u = s.find(GRUNT); u != std::string::npos; u = s.find(GRUNT, u + 1))
    {
        Line l;
        unsigned uTarget = 0;
        float fX, fY, fZ;
        if (std::sscanf(s.c_str() + u + std::string(GRUNT).size(), " state %d health %f at (%f, %f, %f) target %u at %f",
                        &l.iState, &l.fHealth, &fX, &fY, &fZ, &uTarget, &l.fDistance) == 7)
            x.push_back(l);
    }
    return x;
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

TEST(LevelFight, TheGruntComesAtThePlayerHitsItAndIsPunchedDownLeavingOrbs)
{
    Scenario x = Fight("level_fight");
    IntoTheCorner(x);
    for (uint32_t f = LEVEL + 315; f < LEVEL + 915; f += 16)
        x.Tap(f, "B");
    x.Frames(LEVEL + 1015).Shot(LEVEL + 285, "fight");
    const ScenarioRun r = x.Run();
    ASSERT_EQ(r.Status(), 0) << r.Output();

    const std::vector<Line> xLines = GruntLines(r);
    ASSERT_FALSE(xLines.empty()) << "asleep until the player came round the corner: " << r.Output();
    float fSeen = -1.0f, fClosest = 1e9f;
    bool bDead = false;
    for (const Line& l : xLines)
    {
        if (l.iState == TARGET_ACQUIRED && fSeen < 0.0f)
            fSeen = l.fDistance;
        if (l.iState == MELEE && l.fDistance >= 0.0f && l.fDistance < fClosest)
            fClosest = l.fDistance;
        bDead = bDead || l.fHealth <= 0.0f;
    }
    EXPECT_GT(fSeen, 5.0f) << "it saw the player from afar: " << r.Output();
    EXPECT_LT(fClosest, 1.5f) << "and came to it to fight: " << r.Output();
    EXPECT_TRUE(bDead) << r.Output();

    // Hit before it went down, then an orb it dropped was taken (they land
    // at random over the grunt's footprint: the player, standing by it,
    // reaches one at least, not always all).
    const std::size_t uHit = r.Position("Player 2000 move 0xC6B8B83E");
    ASSERT_NE(uHit, std::string::npos) << r.Output();
    EXPECT_NE(r.Output().find("Player 2000 health 90.0", uHit), std::string::npos) << r.Output();
    float fHealth = 0.0f, fPower = 0.0f;
    ASSERT_TRUE(LastHealthAndPower(r, fHealth, fPower)) << r.Output();
    EXPECT_GE(fPower, 20.0f) << "an orb or more: " << r.Output();
    EXPECT_GT(fHealth, 0.0f);
    EXPECT_TRUE(MatchesGolden(r, "fight", "level1_fight"));
}

TEST(LevelFight, BeatenDownThePlayerIsNotSentBackWhileItsBuddyFightsOn)
{
    // The hero lets the grunt beat it down. Pimm, its buddy, still stands:
    // someone can take over (the switch), so the level goes on and Pimm
    // fights on.
    Scenario x = Fight("level_fight_lost");
    IntoTheCorner(x);
    x.Frames(LEVEL + 1440);
    const ScenarioRun r = x.Run();
    ASSERT_EQ(r.Status(), 0) << r.Output();
    // Down (the knockdown's dazed move), and not whole again.
    const std::size_t uDown = r.Position("Player 2000 health 0.0");
    ASSERT_NE(uDown, std::string::npos) << r.Output();
    const std::size_t uDazed = r.Output().find("Player 2000 move 0xEAF926AE", uDown);
    ASSERT_NE(uDazed, std::string::npos) << r.Output();
    EXPECT_EQ(r.Output().find("Player 2000 health 100.0", uDazed), std::string::npos) << r.Output();
    EXPECT_NE(r.Output().find("AI 400 hit by 451", uDown), std::string::npos) << r.Output();
}
