// The buddy of the first level as a player meets it: Pimm, in green, waits
// on the start's left, standing still until the hero comes up to him; the
// AI drives him from then on. He follows the hero across the
// yard, falling behind as the hero runs and catching up; he fights the grunt
// that comes at the hero in the back right corner, each of his blows landing
// once, and the enemies fight him and the hero under the AI as they fight
// the player; the switch control hands the hero to the AI and Pimm to the player;
// and a second remote whose 2 button is pressed brings a second player in,
// who takes Pimm, the screen split between the two. The brains log their
// behaviours and, once a second, a buddy's distance to the player it follows
// (AI.ShowBehaviours); the players their moves and health (Player.ShowStats).
#include "tests/scenarios/FrontEnd.h"
#include "tests/scenarios/LevelFight.h"
#include "tools/DemoDiscLevel1Buddy.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace
{
const char* const HERO_JUMP = "Player 2000 move 0x1B5B7F1A";
const char* const BUDDY_JUMP = "Player 2001 move 0x1B5B7F1A";
// Taps every ten frames from the level's load until the level takes them:
// it plays once the warning screen, skipped, has faded out.
constexpr uint32_t LISTENING = 60;
// Pimm, woken, follows the hero.
const char* const PIMM_FOLLOWS = "AI 451 behaviour 1006 state 2";

Scenario Buddy(const std::string& szName)
{
    Scenario x(szName);
    FrontEnd::StartLevel(x, "01_FAR");
    x.Arg("+Player.ShowStats 1").Arg("+AI.ShowBehaviours 1");
    return x;
}

// The hero runs up to Pimm and stands in front of him, which wakes him.
void Meet(Scenario& rx)
{
    rx.WalkTo("at Pimm", -8.5f, 6.0f, 0.5f);
    // Woken as the hero comes up to him, maybe before it stands.
    rx.When("Pimm follows", [](const ScenarioRun& r) { return r.Printed(PIMM_FOLLOWS); },
            [](Scenario&, const ScenarioRun&) {});
}

// From the start: Pimm met, then back past the start and right (along +x)
// into the fight's corner, not yet its deeper part (x below 8), where the
// hero stands.
void IntoTheCorner(Scenario& rx)
{
    Meet(rx);
    rx.WalkTo("back past the start", 2.0f, -1.5f, 1.0f).WalkTo("round", 3.0f, -3.7f, 0.5f);
    rx.WalkTo("at the corner", 6.5f, -3.7f, 0.5f);
}

// From the start: Pimm met, then on deep into the corner, which wakes the
// enemies, where the hero turns to face the back of the corner (-z), where
// the grunt comes from: the camera put behind it (it came along +x), then a
// push to its right.
void DeepIntoTheCorner(Scenario& rx)
{
    Meet(rx);
    rx.WalkTo("back past the start", 2.0f, -1.5f, 1.0f).WalkTo("deep in the corner", 9.0f, -3.7f, 0.5f);
    rx.When("facing the back", Now,
            [](Scenario& s, const ScenarioRun&) { s.Tap(0, "Z").Stick(16, 1.0f, 0.0f).Stick(21, 0.0f, 0.0f); });
}

// Holds once szText has been printed uTimes since the step began to wait.
Scenario::Condition LoggedTimes(const std::string& szText, std::size_t uTimes)
{
    return [szText, uTimes](const ScenarioRun& r) {
        std::size_t uSeen = 0;
        for (std::size_t u = r.Output().find(szText, r.Mark()); u != std::string::npos && uSeen < uTimes;
             u = r.Output().find(szText, u + 1))
            ++uSeen;
        return uSeen >= uTimes;
    };
}

// Ends the run uFrames after the step before acted.
void QuitAfter(Scenario& rx, uint32_t uFrames)
{
    rx.When("over", Now, [uFrames](Scenario& s, const ScenarioRun&) { s.Console(uFrames, "Quit"); });
}

// The distances a buddy logged to the player it follows, once a second, in
// order; from the output's position uFrom on.
std::vector<float> Distances(const ScenarioRun& r, const std::string& szBuddy, const std::string& szPlayer,
                             std::size_t uFrom = 0)
{
    std::vector<float> x;
    const std::string szKey = "AI " + szBuddy + " buddy of " + szPlayer + " at ";
    const std::string& s = r.Output();
    for (std::size_t u = s.find(szKey, uFrom); u != std::string::npos; u = s.find(szKey, u + 1))
    {
        float f = 0.0f;
        if (std::sscanf(s.c_str() + u + szKey.size(), "%f", &f) == 1)
            x.push_back(f);
    }
    return x;
}

// The green of a health bar's fill (lighter than Pimm's heart) along row iY
// from iFrom to iTo (not included): its first and last column, false when
// there is none.
bool GreenRun(const Frame& rxFrame, int iY, int iFrom, int iTo, int& riFirst, int& riLast)
{
    riFirst = riLast = -1;
    for (int x = iFrom; x < iTo; ++x)
        if (rxFrame.At(x, iY, 1) > 205 && rxFrame.At(x, iY, 0) < 120 && rxFrame.At(x, iY, 2) < 120)
        {
            if (riFirst < 0)
                riFirst = x;
            riLast = x;
        }
    return riFirst >= 0;
}

// Where a logged move of the player started.
bool MoveAt(const ScenarioRun& r, const std::string& szMove, float& rfX, float& rfZ)
{
    const std::size_t u = r.Position(szMove + " at (");
    float fY = 0.0f;
    return u != std::string::npos &&
           std::sscanf(r.Output().c_str() + u + szMove.size(), " at (%f, %f, %f)", &rfX, &fY, &rfZ) == 3;
}
} // namespace

TEST(LevelBuddy, TheBuddyFollowsTheHeroAcrossTheYard)
{
    // A run up the yard and across it, then the hero stands for four of
    // Pimm's once-a-second lines.
    Scenario x = Buddy("level_buddy_follows");
    Meet(x);
    x.WalkTo("up the yard", -5.0f, 15.5f, 1.0f).WalkTo("across", 3.0f, 12.0f);
    x.When("stood", LoggedTimes("AI 451 buddy of 2000 ", 4), [](Scenario& s, const ScenarioRun&) { s.Console(0, "Quit"); });
    x.Frames(1500);
    const ScenarioRun r = x.Run();
    ASSERT_EQ(r.Status(), 0) << r.Output();
    const std::vector<float> xDistances = Distances(r, "451", "2000");
    ASSERT_GE(xDistances.size(), 6u) << r.Output();
    float fFarthest = 0.0f;
    for (float f : xDistances)
        fFarthest = std::max(fFarthest, f);
    EXPECT_GT(fFarthest, 6.0f) << "the hero ran ahead: " << r.Output();
    // It lets the hero get twelve units ahead before it runs after it.
    EXPECT_LT(fFarthest, 16.0f) << "the buddy kept up: " << r.Output();
    EXPECT_LT(xDistances.back(), 8.0f) << "and is back by the hero once it stands: " << r.Output();
    EXPECT_GT(xDistances.back(), 2.5f) << "not on top of it: " << r.Output();
}

TEST(LevelBuddy, TheBuddyFightsTheGruntThatComesAtTheHero)
{
    // The hero meets Pimm, runs back past the start, then into the corner
    // and stands there, throwing no punch, until six seconds on.
    const auto Fight = []() {
        Scenario x = Buddy("level_buddy_fights");
        IntoTheCorner(x);
        QuitAfter(x, 360);
        return x.Frames(1500);
    };
    // The shot in the fight, a little under four seconds on: the grunt and
    // Pimm at blows beyond the hero.
    const ScenarioRun r = RunWithShot(Fight, "at the corner", 220, "fight");
    ASSERT_EQ(r.Status(), 0) << r.Output();
    ASSERT_GE(r.StepFrame("over"), 0) << r.StepsTaken() << r.Output();
    // The buddy leaves following for melee against the grunt...
    EXPECT_TRUE(r.Printed("AI 451 behaviour 1006 state 3")) << r.Output();
    // ... and hits it, only it: the hero threw nothing.
    const std::size_t uFirst = r.Position("AI 400 hit by 451 for 5.0");
    ASSERT_NE(uFirst, std::string::npos) << r.Output();
    EXPECT_GE(r.Count("AI 400 hit by 451"), 3u) << r.Output();
    EXPECT_EQ(r.Count("AI 400 hit by 2000"), 0u) << r.Output();
    // Each blow lands once: a combo of three at most between two of the
    // once-a-second lines.
    const std::string& s = r.Output();
    std::size_t uLine = s.find("AI 451 buddy of 2000", uFirst > 400 ? uFirst - 400 : 0);
    while (uLine != std::string::npos)
    {
        const std::size_t uNext = s.find("AI 451 buddy of 2000", uLine + 1);
        std::size_t uHits = 0;
        for (std::size_t u = s.find("AI 400 hit by 451", uLine); u != std::string::npos && u < uNext;
             u = s.find("AI 400 hit by 451", u + 1))
            ++uHits;
        EXPECT_LE(uHits, 3u) << s.substr(uLine, uNext == std::string::npos ? std::string::npos : uNext - uLine);
        uLine = uNext;
    }
    EXPECT_TRUE(MatchesGolden(r, "fight", "level1_buddy_fight"));
}

// Led deep into the corner, the hero wakes the grunts there and stands,
// throwing no punch; they come at it together. Pimm goes for the first
// grunt and, once his first blow has landed, stays in melee and keeps
// landing blows while it stands a step beyond his reach, pounding the hero:
// he does not drop back to following and return again and again.
TEST(LevelBuddy, InACrowdTheBuddyStaysInMeleeAndLandsHisBlows)
{
    Scenario x = Buddy("level_buddy_crowd");
    DeepIntoTheCorner(x);
    QuitAfter(x, 800);
    x.Frames(2000);
    const ScenarioRun r = x.Run();
    ASSERT_EQ(r.Status(), 0) << r.Output();
    ASSERT_GE(r.StepFrame("deep in the corner"), 0) << r.StepsTaken() << r.Output();
    EXPECT_NE(r.Position("AI 402 behaviour 1011 state 5"), std::string::npos) << "both grunts came: " << r.Output();
    // From his first blow until the hero is beaten down (or the run ends).
    const std::size_t uFirst = r.Position("AI 400 hit by 451");
    ASSERT_NE(uFirst, std::string::npos) << r.Output();
    const std::string& s = r.Output();
    const std::string szWindow = s.substr(uFirst, s.find("Player 2000 health 0.0", uFirst) - uFirst);
    std::size_t uBlows = 0, uBackToFollowing = 0;
    for (std::size_t u = szWindow.find("AI 400 hit by 451"); u != std::string::npos;
         u = szWindow.find("AI 400 hit by 451", u + 1))
        ++uBlows;
    for (std::size_t u = szWindow.find("AI 451 behaviour 1006 state 2"); u != std::string::npos;
         u = szWindow.find("AI 451 behaviour 1006 state 2", u + 1))
        ++uBackToFollowing;
    EXPECT_LE(uBackToFollowing, 1u) << szWindow;
    EXPECT_GE(uBlows, 6u) << szWindow;
}

// The hero fights the corner through as a player, Pimm beside it, the last
// foe the slinger on its low platform: Pimm follows the fight up there by
// the graph's jumps rather than giving up on it and trying again and again.
TEST(LevelBuddy, TheBuddyTakesTheFightOntoTheSlingersPlatform)
{
    // Still timed by the frame: the fight up there comes about only from
    // where and how this run brings the hero into the corner.
    using LevelFight::LEVEL;
    Scenario x("level_buddy_platform");
    x.Arg("+Menu.LoadNamedEpisode 01_FAR").Arg("+Player.ShowStats 1").Arg("+AI.ShowBehaviours 1");
    x.Press(380, "A").Release(384, "A");
    x.Stick(LEVEL + 10, -0.8f, 1.0f).Stick(LEVEL + 125, 0.0f, 0.0f);
    x.Stick(LEVEL + 125, 0.4f, -1.0f).Stick(LEVEL + 295, 0.0f, 0.0f).Tap(LEVEL + 296, "Z");
    x.Stick(LEVEL + 320, -1.0f, 0.0f);
    LevelFight::StopDeepInTheCorner(x);
    LevelFight::FightEveryone(x, 160);
    x.Frames(LEVEL + 2400);
    const ScenarioRun r = x.Run();
    ASSERT_EQ(r.Status(), 0) << r.Output();
    const std::string& s = r.Output();
    // The first line from uFrom on that starts with szStart and holds szHolds.
    const auto Line = [&s](std::size_t uFrom, const std::string& szStart, const std::string& szHolds) {
        for (std::size_t u = s.find(szStart, uFrom); u != std::string::npos; u = s.find(szStart, u + 1))
            if (s.substr(u, s.find('\n', u) - u).find(szHolds) != std::string::npos)
                return u;
        return std::string::npos;
    };
    // The buddy goes into melee against the slinger...
    const std::size_t uMelee = Line(0, "AI 451 behaviour 1006 state 3", " target 406 ");
    ASSERT_NE(uMelee, std::string::npos) << s;
    // ... and stays in it until the slinger is down, up on its platform.
    const std::size_t uDown = Line(uMelee, "AI 406 behaviour 1011 state", " health 0.0 ");
    ASSERT_NE(uDown, std::string::npos) << s;
    const std::string szWindow = s.substr(uMelee, uDown - uMelee);
    EXPECT_EQ(szWindow.find("AI 451 behaviour 1006 state 2"), std::string::npos) << szWindow;
    float fHighest = 0.0f;
    for (std::size_t u = szWindow.find("AI 451 at ("); u != std::string::npos; u = szWindow.find("AI 451 at (", u + 1))
    {
        float afAt[3] = {};
        if (std::sscanf(szWindow.c_str() + u, "AI 451 at (%f, %f, %f)", &afAt[0], &afAt[1], &afAt[2]) == 3)
            fHighest = std::min(fHighest, afAt[1]);
    }
    EXPECT_LT(fHighest, -0.5f) << szWindow;
}

// Led to the fight's corner without entering its deeper part, where the
// enemies would wake, the hero stands; Pimm goes for the grunt standing
// asleep there. The grunt feels the first blow, wakes, and fights.
TEST(LevelBuddy, ASleepingGruntThatTheBuddyStrikesWakesAndFightsBack)
{
    Scenario x = Buddy("level_buddy_sleeper");
    IntoTheCorner(x);
    QuitAfter(x, 620);
    x.Frames(1500);
    const ScenarioRun r = x.Run();
    ASSERT_EQ(r.Status(), 0) << r.Output();
    ASSERT_GE(r.StepFrame("at the corner"), 0) << r.StepsTaken() << r.Output();
    const std::size_t uFirst = r.Position("AI 400 hit by 451");
    ASSERT_NE(uFirst, std::string::npos) << r.Output();
    // Asleep until then (the hero never woke the corner)...
    const std::string szGrunt = "AI 400 behaviour 1011 state ";
    for (std::size_t u = r.Position(szGrunt); u < uFirst; u = r.Output().find(szGrunt, u + 1))
        EXPECT_EQ(r.Output().compare(u, szGrunt.size() + 2, szGrunt + "0 "), 0) << r.Output().substr(u, 80);
    // ... awake at the first blow, before the second...
    std::size_t uAwake = r.Output().find(szGrunt, uFirst);
    while (uAwake != std::string::npos && r.Output().compare(uAwake, szGrunt.size() + 2, szGrunt + "0 ") == 0)
        uAwake = r.Output().find(szGrunt, uAwake + 1);
    ASSERT_NE(uAwake, std::string::npos) << r.Output();
    EXPECT_LT(uAwake, r.Output().find("AI 400 hit by 451", uFirst + 1)) << r.Output();
    // ... it takes on one of the two (the one it sees first) and strikes.
    int iState = 0;
    unsigned uTarget = 0;
    std::size_t uFights = uAwake;
    for (; uFights != std::string::npos; uFights = r.Output().find(szGrunt, uFights + 1))
        if (std::sscanf(r.Output().c_str() + uFights + szGrunt.size(), "%d health %*f at (%*f, %*f, %*f) target %u",
                        &iState, &uTarget) == 2 &&
            iState == 5)
            break;
    ASSERT_NE(uFights, std::string::npos) << r.Output();
    EXPECT_TRUE(uTarget == 2000u || uTarget == 451u) << r.Output().substr(uFights, 100);
    const std::size_t uStruck = std::min(r.Output().find("AI 451 hit by 400", uFights),
                                         r.Output().find("Player 2000 health 90.0", uFights));
    EXPECT_NE(uStruck, std::string::npos) << r.Output();
}

// The hero meets Pimm, a second later than the other runs, and stands deep
// in the corner by the back wall. The grunt goes for it and gives it up at
// once, its way blocked; Pimm, fighting beside the hero, strikes it from
// near where the hero stands: it fights him by his second blow.
TEST(LevelBuddy, AGruntThatGaveTheHeroUpFightsPimmWhoStrikesIt)
{
    Scenario x = Buddy("level_buddy_gave_up");
    x.When("a second on", [](const ScenarioRun& r) { return r.Frame() >= FrontEnd::LEVEL_DELAY + 59; },
           [](Scenario&, const ScenarioRun&) {});
    Meet(x);
    x.WalkTo("back past the start", 2.0f, -1.5f, 1.0f).WalkTo("by the back wall", 9.0f, -8.0f, 0.5f);
    x.When("struck", Logged("AI 400 hit by 451"), [](Scenario& s, const ScenarioRun&) { s.Console(600, "Quit"); });
    x.Frames(6000);
    const ScenarioRun r = x.Run();
    ASSERT_EQ(r.Status(), 0) << r.Output();
    ASSERT_GE(r.StepFrame("struck"), 0) << r.StepsTaken() << r.Output();
    const std::string& s = r.Output();
    // It took the hero and gave it up before Pimm struck.
    const std::size_t uFirst = s.find("AI 400 hit by 451");
    const std::size_t uTook = s.find("AI 400 behaviour 1011 state 5 ");
    ASSERT_LT(uTook, uFirst) << s;
    EXPECT_NE(s.substr(uTook, s.find('\n', uTook) - uTook).find("target 2000 "), std::string::npos) << s;
    // Awake by the second blow: fighting Pimm before it.
    const std::size_t uSecond = s.find("AI 400 hit by 451", uFirst + 1);
    std::size_t uFights = std::string::npos;
    for (const char* pszState : {"AI 400 behaviour 1011 state 4 ", "AI 400 behaviour 1011 state 5 "})
        for (std::size_t u = s.find(pszState, uFirst); u != std::string::npos; u = s.find(pszState, u + 1))
            if (s.substr(u, s.find('\n', u) - u).find("target 451 ") != std::string::npos)
            {
                uFights = std::min(uFights, u);
                break;
            }
    EXPECT_LT(uFights, uSecond) << s.substr(uFirst, 3000);
    // And strikes him.
    EXPECT_NE(s.find("AI 451 hit by 400", uFirst), std::string::npos) << s.substr(uFirst, 3000);
}

// The hero meets Pimm and stands in the fight's corner, letting the
// grunts beat it down: control passes to Pimm, the spawner brings in the
// reinforcement, and the AI fights on with each character in turn. Every
// enemy the AI's characters strike is awake by their second blow, and the
// reinforcement, struck, fights.
TEST(LevelBuddy, EnemiesStruckByTheAIsCharactersWakeAndFight)
{
    Scenario x = Buddy("level_buddy_struck");
    Meet(x);
    x.WalkTo("on", 1.0f, 1.0f, 1.0f).WalkTo("into the corner", 9.5f, 0.5f, 1.0f).WalkTo("stand", 10.0f, -5.0f);
    // Until the reinforcement is down or has taken a dozen of the AI's blows.
    x.When(
        "struck",
        [](const ScenarioRun& r) {
            return r.Count("AI 408 hit by 45") >= 12 || r.Printed("AI 408 behaviour 1011 state 5 health 0.0");
        },
        [](Scenario& s, const ScenarioRun&) { s.Console(60, "Quit"); });
    x.Frames(6000).Timeout(600);
    const ScenarioRun r = x.Run();
    ASSERT_EQ(r.Status(), 0) << r.Output();
    ASSERT_GE(r.StepFrame("struck"), 0) << r.StepsTaken() << r.Output();
    const std::string& s = r.Output();
    for (const char* pszEnemy : {"400", "402", "406", "408"})
    {
        SCOPED_TRACE(pszEnemy);
        const std::string szState = std::string("AI ") + pszEnemy + " behaviour 1011 state ";
        const std::string szHit = std::string("AI ") + pszEnemy + " hit by 45";
        // Its lines in order: a state logged, or a blow of the AI's taken.
        int iState = -1, iBlowsAsleep = 0;
        float fHealth = 1.0f;
        std::size_t uEnd = 0;
        for (std::size_t u = 0; uEnd != std::string::npos; u = uEnd + 1)
        {
            uEnd = s.find('\n', u);
            if (s.compare(u, szState.size(), szState) == 0)
            {
                std::sscanf(s.c_str() + u + szState.size(), "%d health %f", &iState, &fHealth);
                if (iState != 0)
                    iBlowsAsleep = 0;
            }
            if (s.compare(u, szHit.size(), szHit) == 0 && iState == 0 && fHealth > 0.0f)
            {
                EXPECT_LT(++iBlowsAsleep, 2) << "still asleep at the second blow: " << s.substr(u, 40);
            }
        }
    }
    // The reinforcement took blows from the AI's characters, and fought.
    const std::size_t uHit = r.Position("AI 408 hit by 45");
    ASSERT_NE(uHit, std::string::npos) << s;
    std::size_t uFights = std::string::npos;
    for (const char* pszState : {"AI 408 behaviour 1011 state 5 ", "AI 408 behaviour 1011 state 8 "})
        uFights = std::min(uFights, s.find(pszState, uHit));
    EXPECT_NE(uFights, std::string::npos) << s;
}

TEST(LevelBuddy, TheSwitchHandsTheHeroToTheAIAndTheBuddyToThePlayer)
{
    // The hero meets Pimm; once Pimm has stood by it for a second, C (the
    // switch): the player, now Pimm, jumps where Pimm stood, then runs on,
    // up the yard, and the hero follows him; Pimm stands for three of its
    // once-a-second lines.
    Scenario x = Buddy("level_buddy_switch");
    Meet(x);
    const auto pxPlaces = std::make_shared<std::array<float, 6>>();
    x.When("by the hero", LoggedTimes("AI 451 buddy of 2000 ", 2), [pxPlaces](Scenario&, const ScenarioRun& r) {
        float afHero[3] = {}, afPimm[3] = {};
        r.LastPlace("Player 2000 ", afHero);
        r.LastPlace("AI 451 ", afPimm);
        *pxPlaces = {afHero[0], afHero[1], afHero[2], afPimm[0], afPimm[1], afPimm[2]};
    });
    x.TapUntil("playing Pimm", "C", "Player 2001 at ");
    x.TapUntil("Pimm jumped", "A", BUDDY_JUMP);
    x.When("down again", Logged("Player 2001 move 0x0626BC21"), [](Scenario&, const ScenarioRun&) {});
    x.WalkTo("up the yard", -4.0f, 19.0f, 0.8f, 300, "Player 2001 ");
    x.When("stood", LoggedTimes("AI 452 buddy of 2001 ", 3), [](Scenario& s, const ScenarioRun&) { s.Console(0, "Quit"); });
    x.Frames(2500);
    const ScenarioRun r = x.Run();
    ASSERT_EQ(r.Status(), 0) << r.Output();
    ASSERT_GE(r.StepFrame("stood"), 0) << r.StepsTaken() << r.Output();
    const std::array<float, 6>& afAt = *pxPlaces;
    float fX = 0.0f, fZ = 0.0f;
    ASSERT_TRUE(MoveAt(r, BUDDY_JUMP, fX, fZ)) << "the player plays Pimm: " << r.Output();
    EXPECT_NEAR(fX, afAt[3], 0.5f) << r.Output();
    EXPECT_NEAR(fZ, afAt[5], 0.5f) << r.Output();
    EXPECT_EQ(r.Position(HERO_JUMP), std::string::npos) << r.Output();
    // The AI took the hero where it stood and follows Pimm with it.
    const std::size_t uHero = r.Position("AI 452 behaviour 1006 state 2 health 100.0 at (");
    ASSERT_NE(uHero, std::string::npos) << r.Output();
    EXPECT_LT(uHero, r.Position(BUDDY_JUMP)) << r.Output();
    const std::vector<std::array<float, 3>> axHero = r.Places("AI 452 ", uHero);
    ASSERT_FALSE(axHero.empty());
    EXPECT_NEAR(axHero.front()[0], afAt[0], 0.5f) << r.Output();
    EXPECT_NEAR(axHero.front()[2], afAt[2], 0.5f) << r.Output();
    const std::vector<float> xDistances = Distances(r, "452", "2001");
    ASSERT_GE(xDistances.size(), 4u) << r.Output();
    EXPECT_GT(xDistances.back(), 6.0f) << "Pimm ran ahead: " << r.Output();
    EXPECT_LT(xDistances.back(), 8.0f) << "and the hero came after him: " << r.Output();
    // Pimm's AI half is asleep: it logs no more once the switch is done.
    EXPECT_TRUE(Distances(r, "451", "2000", uHero).empty()) << r.Output();
}

TEST(LevelBuddy, ASecondRemoteJoinsTakesTheBuddyAndTheScreenSplits)
{
    // A second remote is connected and its 2 button pressed: player two
    // comes in as Pimm. Each jumps in turn.
    const auto Split = []() {
        Scenario x = Buddy("level_buddy_split");
        x.When("second remote", Logged("Player 2000 at "), [](Scenario& s, const ScenarioRun& r) {
            s.Input(std::to_string(r.Frame()) + " 1 connect pod");
        });
        x.TapUntil("player two in", "2", "Player 2001 at ", 1, 10, LISTENING);
        x.TapUntil("Pimm jumped", "A", BUDDY_JUMP, 1);
        x.When("Pimm down again", Logged("Player 2001 move 0x0626BC21"), [](Scenario&, const ScenarioRun&) {});
        x.TapUntil("hero jumped", "A", HERO_JUMP);
        QuitAfter(x, 50);
        return x.Frames(600);
    };
    // The shot in the hero's jump, 40 frames after A.
    const ScenarioRun r = RunWithShot(Split, "hero jumped tap 0", 40, "split");
    ASSERT_EQ(r.Status(), 0) << r.Output();
    float fX = 0.0f, fZ = 0.0f;
    ASSERT_TRUE(MoveAt(r, BUDDY_JUMP, fX, fZ)) << "player two plays Pimm: " << r.Output();
    EXPECT_NEAR(fX, DEMO_BUDDY_START[0], 0.5f) << r.Output();
    ASSERT_TRUE(MoveAt(r, HERO_JUMP, fX, fZ)) << "player one still the hero: " << r.Output();
    EXPECT_NEAR(fX, 0.0f, 0.5f) << r.Output();
    // No AI drives either of them.
    EXPECT_TRUE(Distances(r, "451", "2000", r.Position(BUDDY_JUMP)).empty()) << r.Output();
    EXPECT_FALSE(r.Printed("AI 452 behaviour")) << r.Output();
    // Two views side by side, each behind its character, each with its HUD
    // inside it: the whole health bar (160 pixels of green at full health)
    // with its dark frame's edge on both sides.
    Frame xSplit;
    ASSERT_TRUE(ReadFrame(r, "split", xSplit));
    for (const int iView : {0, 320})
    {
        int iFirst = 0, iLast = 0;
        ASSERT_TRUE(GreenRun(xSplit, 39, iView, iView + 320, iFirst, iLast)) << "view at " << iView;
        EXPECT_EQ(iLast - iFirst + 1, 160) << "view at " << iView << ": " << iFirst << " to " << iLast;
        EXPECT_GE(iFirst, iView + 2) << "view at " << iView;
        EXPECT_LE(iLast, iView + 320 - 3) << "view at " << iView;
    }
    // The hero, in the air, in the pose of its jump (not held with its arms
    // out level).
    EXPECT_TRUE(MatchesGoldenRegion(r, "split", "level1_buddy_split", {100, 120, 120, 240}, 20));
    EXPECT_TRUE(MatchesGolden(r, "split", "level1_buddy_split"));
}
