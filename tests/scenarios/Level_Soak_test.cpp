// Fighting and dying in a loop in the first level's back right corner:
// every other round the player stands and is beaten down (back at the
// checkpoint, the level's start), the rounds between it punches the corner's
// enemies down; each round ends back at the checkpoint, where the heaps
// must hold what they held after the round before, and the message pool
// never runs out. The first round breaks the barrel first: the death puts
// it back with the checkpoint's count, while the deaths and the level's time
// run on. It plays DOSK_SOAK_MINUTES minutes of game time (2 when unset;
// DOSK_SOAK_MINUTES=20 is the whole soak).
#include "tests/scenarios/Scenario.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
// The level is up, the warning screen skipped, from this frame on.
constexpr uint32_t LEVEL = 420;
// A round: into the corner, the fight, a death or a win, back to the
// checkpoint by 1400 at the latest, the heaps read at 1450.
constexpr uint32_t ROUND = 1500;
// What the host heap may wander by from one round's end to the next.
constexpr long long HOST_SLACK = 16 * 1024;

uint32_t Minutes()
{
    const char* psz = std::getenv("DOSK_SOAK_MINUTES");
    const int i = psz ? std::atoi(psz) : 0;
    return i > 0 ? static_cast<uint32_t>(i) : 2u;
}

// As the fight scenario: a turn right, the camera put behind, a run round
// deep into the corner and a stop facing the enemies coming from the right.
void IntoTheCorner(Scenario& rx, uint32_t f)
{
    rx.Stick(f + 10, 1.0f, 0.0f).Stick(f + 18, 0.0f, 0.0f).Tap(f + 19, "Z");
    rx.Stick(f + 40, 0.0f, 1.0f).Stick(f + 125, 0.0f, 0.0f);
    rx.Stick(f + 215, 1.0f, 0.0f).Stick(f + 220, 0.0f, 0.0f);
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
    x.Arg("+Menu.LoadNamedEpisode 01_FAR").Arg("+Player.ShowStats 1");
    x.Press(380, "A").Release(384, "A");
    for (uint32_t i = 0; i < uRounds; ++i)
    {
        const uint32_t b = LEVEL + i * ROUND;
        uint32_t f = b;
        if (i == 0)
        {
            // The barrel behind the start, broken.
            x.Stick(b + 30, 0.0f, -1.0f).Stick(b + 80, 0.0f, 0.0f).Tap(b + 84, "B").Console(b + 100, "Demo.BarrelsBroken");
            f += 110;
        }
        IntoTheCorner(x, f);
        if (i % 2 == 1)
            for (uint32_t k = 0; k < 40; ++k)
                x.Tap(f + 315 + 16 * k, "B");
        x.Console(b + 1400, "Checkpoint.BackToCheckpoint 1").Console(b + 1450, "Memory.ShowUsage");
        if (i == 0)
            x.Console(b + 1460, "Demo.BarrelsBroken");
    }
    const uint32_t uEnd = LEVEL + uRounds * ROUND;
    x.Console(uEnd - 30, "Game.Deaths").Console(uEnd - 20, "Game.LevelTimer");
    x.Frames(uEnd).Timeout(static_cast<int>(120 + uEnd / 30));
    const ScenarioRun r = x.Run();
    ASSERT_EQ(r.Status(), 0) << r.Output();

    // The heaps after every round as after the first.
    const std::vector<Usage> xUsages = Usages(r.Output());
    ASSERT_EQ(xUsages.size(), uRounds) << r.Output();
    for (std::size_t i = 1; i < xUsages.size(); ++i)
    {
        EXPECT_EQ(xUsages[i].uBlocks, xUsages[0].uBlocks) << "round " << i << ": " << r.Output();
        EXPECT_EQ(xUsages[i].uMessages, xUsages[0].uMessages) << "round " << i << ": " << r.Output();
        EXPECT_LE(xUsages[i].iHost - xUsages[0].iHost, HOST_SLACK) << "round " << i << ": " << r.Output();
    }
    EXPECT_FALSE(r.Printed("message pool is exhausted")) << r.Output();

    // Beaten down every other round at least; every death counted.
    const std::size_t uDowns = r.Count("Player 2000 health 0.0");
    EXPECT_GE(uDowns, uRounds / 2) << r.Output();
    EXPECT_EQ(r.Value("Game.Deaths"), std::to_string(uDowns)) << r.Output();
    // The barrel back with the checkpoint, its count with it; the level's
    // time ran on through every return to the checkpoint.
    const std::size_t uBroken = r.Position("Demo.BarrelsBroken: 1");
    ASSERT_NE(uBroken, std::string::npos) << r.Output();
    const std::size_t uDown = r.Output().find("Player 2000 health 0.0", uBroken);
    ASSERT_NE(uDown, std::string::npos) << r.Output();
    EXPECT_NE(r.Output().find("Demo.BarrelsBroken: 0", uDown), std::string::npos) << r.Output();
    const float fPlayed = static_cast<float>(uEnd - 20 - LEVEL) / 60.0f;
    EXPECT_GT(std::strtof(r.Value("Game.LevelTimer").c_str(), nullptr), fPlayed - 2.0f) << r.Output();
}
