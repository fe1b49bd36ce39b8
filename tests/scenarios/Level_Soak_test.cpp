// Fighting and dying in a loop in the first level's back right corner:
// every round the player goes round the corner and is beaten down there,
// which takes it back to the checkpoint (the level's start), as a player
// gets back; every other round it first locks on the grunt and punches it
// down. Back at the checkpoint after each round the heaps must hold what
// they held after the round before, and the message pool never runs out.
// The first round breaks the barrel first: the death puts it back with the
// checkpoint's count, while the deaths and the level's time run on. It
// plays DOSK_SOAK_MINUTES minutes of game time (2 when unset;
// DOSK_SOAK_MINUTES=20 is the whole soak).
#include "tests/scenarios/LevelFight.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace
{
using namespace LevelFight;
// A round's frames at most: into the corner, the fight, beaten down and up
// again at the checkpoint.
constexpr uint32_t ROUND = 1600;
// What the host heap may wander by from one round's end to the next.
constexpr long long HOST_SLACK = 16 * 1024;
// What the first round that fights may leave the host heap up by, once: its
// first kills and orbs (about 12 KiB, with or without the sanitizers).
constexpr long long FIRST_FIGHT_SLACK = 24 * 1024;

uint32_t Minutes()
{
    const char* psz = std::getenv("DOSK_SOAK_MINUTES");
    const int i = psz ? std::atoi(psz) : 0;
    return i > 0 ? static_cast<uint32_t>(i) : 2u;
}

// Whether the player is up again at the checkpoint after its uDeaths-th
// fall (a second after it was whole again, which the first look notes).
Scenario::Condition UpAgainAfter(std::size_t uDeaths)
{
    const auto puWhole = std::make_shared<uint32_t>(0);
    return [uDeaths, puWhole](const ScenarioRun& r) {
        std::size_t uDown = std::string::npos;
        for (std::size_t i = 0, u = 0; i < uDeaths; ++i, ++u)
            if ((uDown = u = r.Output().find("Player 2000 health 0.0", u)) == std::string::npos)
                return false;
        if (r.Output().find("Player 2000 health 100.0", uDown) == std::string::npos)
            return false;
        if (*puWhole == 0)
            *puWhole = r.Frame();
        return r.Frame() >= *puWhole + 60;
    };
}

struct Usage
{
    long long iHost = 0;
    unsigned uBlocks = 0, uMessages = 0;
};

std::vector<Usage> Usages(const std::string& szOutput)
{
    std::vector<Usage> x;
    const std::string szKey = "Memory: main heap ";
    for (std::size_t u = szOutput.find(szKey); u != std::string::npos; u = szOutput.find(szKey, u + 1))
    {
        Usage r;
        unsigned long long uMain = 0, uSecond = 0;
        if (std::sscanf(szOutput.c_str() + u, "Memory: main heap %llu, second heap %u blocks %llu, host heap %lld bytes; "
                                              "messages %u",
                        &uMain, &r.uBlocks, &uSecond, &r.iHost, &r.uMessages) == 5)
            x.push_back(r);
    }
    return x;
}
} // namespace

TEST(LevelSoak, FightingAndDyingInALoopLeavesTheHeapsWhereTheyWere)
{
    const uint32_t uRounds = std::max(2u, Minutes() * 3600u / ROUND);
    Scenario x("level_soak");
    x.Arg("+Menu.LoadNamedEpisode 01_FAR").Arg("+Player.ShowStats 1").Arg("+AI.ShowBehaviours 1");
    x.Press(380, "A").Release(384, "A");
    // The barrel behind the start, broken, first.
    x.Stick(LEVEL + 30, 0.0f, -1.0f).Stick(LEVEL + 80, 0.0f, 0.0f).Tap(LEVEL + 84, "B");
    x.Console(LEVEL + 100, "Demo.BarrelsBroken");
    for (uint32_t i = 0; i < uRounds; ++i)
    {
        // Off from the start (after the heaps were read, back from the
        // round before), walked deep into the corner, facing its back; every
        // other round the player fights a while (locks on and punches down
        // what comes), then the enemies left beat it down.
        const std::string szRound = "round " + std::to_string(i);
        if (i == 0)
            x.When(
                szRound, [](const ScenarioRun& r) { return r.Printed("Demo.BarrelsBroken: 1"); },
                [](Scenario&, const ScenarioRun&) {});
        else
            x.When(szRound, UpAgainAfter(i), [i](Scenario& s, const ScenarioRun&) {
                s.Console(0, "Memory.ShowUsage");
                if (i == 1)
                    s.Console(10, "Demo.BarrelsBroken");
            });
        x.WalkTo(szRound + " in the corner", 9.2f, 0.5f);
        x.When(
            szRound + " facing the back", [](const ScenarioRun&) { return true; },
            [](Scenario& s, const ScenarioRun&) { s.Stick(0, 1.0f, 0.0f).Stick(5, 0.0f, 0.0f); });
        if (i % 2 == 1)
            FightEveryone(x, 40);
    }
    x.When("end", UpAgainAfter(uRounds), [](Scenario& s, const ScenarioRun&) {
        s.Console(0, "Memory.ShowUsage").Console(10, "Game.Deaths").Console(20, "Game.LevelTimer");
    });
    const uint32_t uEnd = LEVEL + 110 + uRounds * ROUND;
    x.Frames(uEnd).Timeout(static_cast<int>(120 + uEnd / 30));
    const ScenarioRun r = x.Run();
    ASSERT_EQ(r.Status(), 0) << r.Output();
    ASSERT_GE(r.StepFrame("end"), 0) << r.StepsTaken() << r.Output();

    // The heaps after every round as after the first; the host heap as after
    // the first round that fought (its first kills and orbs may leave it a
    // few kilobytes up once, no more).
    const std::vector<Usage> xUsages = Usages(r.Output());
    ASSERT_EQ(xUsages.size(), uRounds) << r.Output();
    EXPECT_LE(xUsages[1].iHost - xUsages[0].iHost, FIRST_FIGHT_SLACK) << r.Output();
    for (std::size_t i = 1; i < xUsages.size(); ++i)
    {
        EXPECT_EQ(xUsages[i].uBlocks, xUsages[0].uBlocks) << "round " << i << ": " << r.Output();
        EXPECT_EQ(xUsages[i].uMessages, xUsages[0].uMessages) << "round " << i << ": " << r.Output();
        EXPECT_LE(xUsages[i].iHost - xUsages[1].iHost, HOST_SLACK) << "round " << i << ": " << r.Output();
    }
    EXPECT_FALSE(r.Printed("message pool is exhausted")) << r.Output();

    // Beaten down every round, blows landed in the rounds that fought (the
    // grunt punched down); every death counted.
    const std::size_t uDowns = r.Count("Player 2000 health 0.0");
    EXPECT_EQ(uDowns, uRounds) << r.Output();
    EXPECT_GE(r.Count("hit by 2000"), uRounds / 2) << r.Output();
    EXPECT_TRUE(r.Printed("AI 400 behaviour 1011 state 0 health 0.0")) << r.Output();
    EXPECT_EQ(r.Value("Game.Deaths"), std::to_string(uDowns)) << r.Output();
    // The barrel back with the checkpoint, its count with it; the level's
    // time ran on through every return to the checkpoint.
    const std::size_t uBroken = r.Position("Demo.BarrelsBroken: 1");
    ASSERT_NE(uBroken, std::string::npos) << r.Output();
    const std::size_t uDown = r.Output().find("Player 2000 health 0.0", uBroken);
    ASSERT_NE(uDown, std::string::npos) << r.Output();
    EXPECT_NE(r.Output().find("Demo.BarrelsBroken: 0", uDown), std::string::npos) << r.Output();
    const float fPlayed = static_cast<float>(r.StepFrame("end") + 20 - long(LEVEL)) / 60.0f;
    EXPECT_GT(std::strtof(r.Value("Game.LevelTimer").c_str(), nullptr), fPlayed - 2.0f) << r.Output();
}
