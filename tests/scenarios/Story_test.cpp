// The first level's sound and story as a player meets them: the music that
// starts with the level, and the cutscene in the yard's left corner behind
// the start (the elder who shows the way), watched with its lines heard and
// subtitled, or skipped, after which the game goes on as it does after
// watching it. "Demo.Cutscene" counts the cutscene's steps: 1 to 3 as its
// lines start, 4 at its end. The music goes into its fight in the back
// right; the movie by the back wall plays (or is skipped) without the
// game seeing the buttons pressed during it, and the cutscene after it is
// still subtitled; in play, the hero says a line by the fountain and reacts
// aloud to an apple eaten.
#include "console/gx/Console_GX.h"
#include "tests/scenarios/FrontEnd.h"
#include "tools/DemoDiscCutscene.h"

#include <cmath>
#include <functional>
#include <memory>

namespace
{
constexpr int RATE = 32000;
constexpr uint32_t SECOND = 60;
// The cutscene's lines as Dialogue.ShowLines logs them.
const char* const LINE = "Dialogue: line";

// As soon as the level plays the character runs left from the start (the
// camera looks up the yard) into the cutscene's volume six units on; the
// stick is let go at its edge. Its steps: "running" once the character has
// left the start, "line 1" to "line 3" as the lines
// start, in each of which fnLine acts; "over" once the cutscene has ended
// ("Demo.Cutscene" at 4, looked at every ten frames from a second after the
// last of those lines), after which Z puts the camera behind the character.
Scenario Story(const std::string& szName, uint32_t uLines,
               const std::function<void(Scenario&, uint32_t uLine)>& fnLine)
{
    Scenario x(szName);
    x.Arg("+Menu.LoadNamedEpisode 01_FAR").Arg("+Player.ShowStats 1").Arg("+Dialogue.ShowLines 1");
    FrontEnd::SkipTheWarningScreen(x);
    x.Stick(0, -1.0f, 0.0f);
    x.When(
        "running",
        [](const ScenarioRun& r) {
            float afAt[3] = {};
            return r.LastPlace("Player 2000 ", afAt) && afAt[0] < -0.3f;
        },
        [](Scenario&, const ScenarioRun&) {});
    x.When(
        "in the corner",
        [](const ScenarioRun& r) {
            float afAt[3] = {};
            return r.LastPlace("Player 2000 ", afAt) && afAt[0] < -5.9f;
        },
        [](Scenario& s, const ScenarioRun&) { s.Stick(0, 0.0f, 0.0f); });
    for (uint32_t u = 1; u <= uLines; ++u)
        x.When("line " + std::to_string(u), Logged(LINE),
               [u, fnLine](Scenario& s, const ScenarioRun&) { fnLine(s, u); });
    for (uint32_t k = 0; k < 200; ++k)
        x.When(
            "looked " + std::to_string(k),
            [k](const ScenarioRun& r) {
                return r.Printed("Demo.Cutscene: 4") || r.Frame() >= r.LastStepFrame() + (k == 0 ? 60 : 10);
            },
            [](Scenario& s, const ScenarioRun& r) {
                if (!r.Printed("Demo.Cutscene: 4"))
                    s.Console(0, "Demo.Cutscene");
            });
    x.When("over", [](const ScenarioRun& r) { return r.Printed("Demo.Cutscene: 4"); },
           [](Scenario& s, const ScenarioRun&) { s.Tap(20, "Z").Console(220, "Quit"); });
    return x.Frames(2000);
}

std::size_t At(double dSeconds) { return static_cast<std::size_t>(dSeconds * RATE); }
double Seconds(long iFrame) { return double(iFrame) / 60.0; }

// The strength of the notes of the calm music's C major arpeggio (C, E and
// G an octave above middle C), against notes it never plays beside them.
double Arpeggio(const std::vector<int16_t>& x, double dFrom, double dTo)
{
    double dNotes = 0.0, dOthers = 0.0;
    for (double dHertz : {523.25, 659.26, 783.99})
        dNotes += ToneStrength(x, At(dFrom), At(dTo - dFrom), dHertz);
    for (double dHertz : {554.37, 698.46, 880.0 * 0.94})
        dOthers += ToneStrength(x, At(dFrom), At(dTo - dFrom), dHertz);
    return dNotes / (dOthers + 1.0);
}
} // namespace

TEST(Story, TheMusicPlaysAndTheCutsceneIsSpokenAndSubtitled)
{
    // Each step of the cutscene looked at two thirds of a second into its
    // line; the elder's answer shot a second into it, subtitled between the
    // widescreen bars; the frame after the cutscene three seconds after Z.
    const auto Watched = []() {
        Scenario x = Story("story_watched", 3, [](Scenario& s, uint32_t) { s.Console(40, "Demo.Cutscene"); });
        return x.Listen();
    };
    const ScenarioRun r = RunWithShots(Watched, {{"line 2", 64, "answer"}, {"over", 200, "after"}});
    ASSERT_EQ(r.Status(), 0) << r.Output();
    ASSERT_GE(r.StepFrame("over"), 0) << r.StepsTaken() << r.Output();
    const std::string& o = r.Output();
    const std::size_t u1 = o.find("Demo.Cutscene: 1"), u2 = o.find("Demo.Cutscene: 2"), u3 = o.find("Demo.Cutscene: 3"),
                      u4 = o.find("Demo.Cutscene: 4");
    ASSERT_NE(u1, std::string::npos) << o;
    EXPECT_LT(u1, u2) << o;
    EXPECT_LT(u2, u3) << o;
    EXPECT_LT(u3, u4) << o;
    EXPECT_NE(u4, std::string::npos) << o;
    // Each line said by its speaker: the hero (the player's character) asks
    // and thanks, the elder (the cutscene's actor) answers.
    const std::string szElder = "speaker " + std::to_string(DEMO_STORY_ELDER) + ": ";
    EXPECT_EQ(r.Count("Dialogue: line"), 3u) << o;
    EXPECT_TRUE(r.Printed("speaker 2000: \"Hello! Is this the way to the town?\"")) << o;
    EXPECT_TRUE(r.Printed(szElder + "\"Past the fountain and through the gate. Mind the pit!\"")) << o;
    EXPECT_TRUE(r.Printed("speaker 2000: \"Thank you, I will be careful.\"")) << o;
    EXPECT_TRUE(MatchesGolden(r, "answer", "story_cutscene_answer")) << r.StepsTaken();
    EXPECT_TRUE(MatchesGolden(r, "after", "story_after_cutscene")) << r.StepsTaken();

    // The music plays its arpeggio while the character runs to the elder; the
    // elder's voice (115 Hz, falling a little) sounds while he answers and
    // not while the character runs.
    const std::vector<int16_t> xSound = r.Sound();
    const double dRun = Seconds(r.StepFrame("running")), dAnswer = Seconds(r.StepFrame("line 2"));
    ASSERT_GT(xSound.size(), At(dAnswer + 2.0));
    EXPECT_GT(Arpeggio(xSound, dRun, dRun + 1.0), 10.0);
    double dVoice = 0.0, dBefore = 0.0;
    for (double dHertz : {110.0, 115.0, 120.0})
    {
        dVoice += ToneStrength(xSound, At(dAnswer + 0.5), At(2.0), dHertz);
        dBefore += ToneStrength(xSound, At(dRun), At(2.0), dHertz);
    }
    EXPECT_GT(dVoice, 5.0 * (dBefore + 1.0)) << dVoice << " against " << dBefore;
}

TEST(Story, ASkippedCutsceneEndsAsAWatchedOne)
{
    // In French: the first line's subtitle, then A skips what is left.
    const auto Skipped = []() {
        Scenario x = Story("story_skipped", 1, [](Scenario& s, uint32_t) {
            s.Console(20, "Demo.Cutscene").Tap(40, "A");
        });
        return x.Arg("--language").Arg("fr");
    };
    const ScenarioRun r = RunWithShots(Skipped, {{"line 1", 30, "question"}, {"over", 200, "after"}});
    ASSERT_EQ(r.Status(), 0) << r.Output();
    const std::size_t u1 = r.Output().find("Demo.Cutscene: 1");
    ASSERT_NE(u1, std::string::npos) << r.Output();
    EXPECT_NE(r.Output().find("Demo.Cutscene: 4", u1), std::string::npos) << r.Output();
    EXPECT_TRUE(MatchesGolden(r, "question", "story_cutscene_question_fr")) << r.StepsTaken();
    EXPECT_TRUE(MatchesGolden(r, "after", "story_after_cutscene")) << r.StepsTaken();
}

TEST(Story, PausedDuringTheCutsceneThePausesHintLineIsAloneAtTheBottom)
{
    // Paused half a second into the elder's subtitled answer: the pause
    // page's hint line takes the bottom of the screen, without the subtitle
    // under it; the subtitle is back once the game goes on.
    const auto Paused = []() {
        return Story("story_paused", 2, [](Scenario& s, uint32_t uLine) {
            if (uLine == 2)
                s.Tap(30, "2").Tap(120, "2").Console(200, "Quit");
        });
    };
    const ScenarioRun r = RunWithShots(Paused, {{"line 2", 100, "paused"}, {"line 2", 150, "resumed"}});
    ASSERT_EQ(r.Status(), 0) << r.Output();
    ASSERT_GE(r.StepFrame("line 2"), 0) << r.StepsTaken() << r.Output();
    // The bottom strip, where the subtitle and the hint line are drawn.
    const FrameRegion xBottom{0, 400, 640, 80};
    EXPECT_TRUE(MatchesGoldenRegion(r, "paused", "story_cutscene_paused", xBottom, 20)) << r.StepsTaken();
    EXPECT_TRUE(MatchesGoldenRegion(r, "resumed", "story_cutscene_resumed", xBottom, 20)) << r.StepsTaken();
}

namespace
{
// To the right from the start the character runs into the back right of
// the yard, where the music fights, and stops there; six seconds on a
// second run carries it on to the viewpoint by the back wall, whose movie
// starts as it enters it ("movie") and lasts three seconds.
// The movie's subtitles are read as it starts.
const char* const MOVIE_FILE = "Opening subtitle/";
// The character's moves as "+Player.ShowStats 1" logs them.
const char* const JUMP = "move 0x1B5B7F1A";
const char* const PUNCH = "move 0xE3F7C0C6";
const char* const FIGHT_MUSIC = "Music: sounds\\music\\demo_fight";

// fnMovie acts as the movie starts. The music's files are logged as they
// start; a typed variable marks the moments the character leaves the start
// ("running") and once it has stood in the back right a while ("fought").
Scenario FightAndMovie(const std::string& szName, const Scenario::Actions& fnMovie)
{
    Scenario x(szName);
    x.Arg("+Menu.LoadNamedEpisode 01_FAR").Arg("+Player.ShowStats 1").Arg("+Music.ShowTracks 1");
    FrontEnd::SkipTheWarningScreen(x);
    // Right, the camera looking up the yard, as soon as the level plays.
    x.Stick(0, 1.0f, 0.0f);
    x.When(
        "running",
        [](const ScenarioRun& r) {
            float afAt[3] = {};
            return r.LastPlace("Player 2000 ", afAt) && afAt[0] > 0.3f;
        },
        [](Scenario& s, const ScenarioRun&) { s.Console(0, "Music.ShowTracks"); });
    x.WalkTo("in the back right", 6.8f, -4.3f);
    x.When("fighting", [](const ScenarioRun& r) { return r.Printed(FIGHT_MUSIC); },
           [](Scenario&, const ScenarioRun&) {});
    x.When("fought", [](const ScenarioRun& r) { return r.Frame() >= r.LastStepFrame() + 6 * SECOND; },
           [](Scenario& s, const ScenarioRun&) { s.Console(0, "Music.ShowTracks"); });
    // Into the viewpoint, until the movie starts.
    x.WalkTo("movie", 3.5f, -8.5f, 0.5f, 300, "Player 2000 ", MOVIE_FILE);
    x.When("the movie's", Now, fnMovie);
    return x.Listen().Frames(2500);
}

// The near-white pixels of a shot in the rows [uTop, uBottom).
int WhiteIn(const ScenarioRun& r, const std::string& szShot, int iTop, int iBottom)
{
    std::vector<uint8_t> xPixels;
    int iWidth = 0, iHeight = 0;
    if (!Console::GX::ReadPNG(r.FramePath(szShot).c_str(), xPixels, iWidth, iHeight))
        return -1;
    int iWhite = 0;
    for (int y = iTop; y < iBottom && y < iHeight; ++y)
        for (int x = 0; x < iWidth; ++x)
        {
            const uint8_t* p = &xPixels[(static_cast<size_t>(y) * static_cast<size_t>(iWidth) + static_cast<size_t>(x)) * 4];
            iWhite += p[0] > 200 && p[1] > 200 && p[2] > 200 ? 1 : 0;
        }
    return iWhite;
}

double Strength(const std::vector<int16_t>& x, double dFrom, double dTo, double dHertz)
{
    return ToneStrength(x, At(dFrom), At(dTo - dFrom), dHertz);
}
} // namespace

TEST(Story, TheMusicFightsInTheBackRightAndTheMovieByTheWallPlaysOrIsSkipped)
{
    // While the movie plays, input is read once a movie frame (15 a second):
    // A half a second into it. Watching, B is pressed during the movie and
    // held past its end. Input during a movie is the movie's alone: the
    // game sees neither press (the character neither jumps nor punches).
    const auto Skipping = []() {
        Scenario x = FightAndMovie("story_movie_skipped",
                                   [](Scenario& s, const ScenarioRun&) { s.Stick(0, 0.0f, 0.0f).Tap(8, "A"); });
        x.When("skipped", Now, [](Scenario& s, const ScenarioRun&) { s.Console(5 * SECOND, "Quit"); });
        return x;
    };
    // Once it is over, the camera put behind the character, along the back
    // wall to the left corner: the elder's cutscene, whose answer is
    // subtitled between the widescreen bars.
    const auto Watching = []() {
        Scenario x = FightAndMovie("story_movie_watched", [](Scenario& s, const ScenarioRun&) {
            s.Stick(0, 0.0f, 0.0f).Press(10, "B").Release(70, "B").Tap(75, "Z").Stick(90, 0.0f, 1.0f);
        });
        x.Arg("+Menu.Audio.SubsOn 1").Arg("+Dialogue.ShowLines 1");
        x.When("the elder", Logged(LINE), [](Scenario& s, const ScenarioRun&) { s.Stick(0, 0.0f, 0.0f); });
        x.When("his answer", Logged(LINE), [](Scenario& s, const ScenarioRun&) { s.Console(100, "Quit"); });
        return x;
    };
    // The movie's subtitle file is found by the verbose lines.
    const ScenarioRun a = RunWithShots(
        [&Watching]() { return Watching().Arg("--verbose"); },
        {{"movie", 27, "movie"}, {"his answer", 90, "cutscene"}});
    const ScenarioRun b = Skipping().Arg("--verbose").Run();
    ASSERT_EQ(a.Status(), 0) << a.Output();
    ASSERT_EQ(b.Status(), 0) << b.Output();
    ASSERT_GE(a.StepFrame("his answer"), 0) << a.StepsTaken() << a.Output();
    ASSERT_GE(b.StepFrame("skipped"), 0) << b.StepsTaken() << b.Output();
    for (const ScenarioRun* pr : {&a, &b})
    {
        const std::size_t uMovie = pr->Position(MOVIE_FILE);
        ASSERT_NE(uMovie, std::string::npos) << pr->Output();
        for (const char* pszMove : {JUMP, PUNCH})
            EXPECT_EQ(pr->Output().find(pszMove, uMovie), std::string::npos) << pszMove << "\n" << pr->Output();
    }
    // A shot while the movie plays shows the movie, subtitled.
    EXPECT_TRUE(MatchesGolden(a, "movie", "story_movie"));
    // The cutscene after the movie has its subtitles: white text on the
    // lower bar.
    EXPECT_GT(WhiteIn(a, "cutscene", 380, 480), 200) << a.Output();
    // The movie starts at the same moment in both runs.
    ASSERT_EQ(a.StepFrame("movie"), b.StepFrame("movie")) << a.StepsTaken() << "\n" << b.StepsTaken();
    const double dMovie = Seconds(a.StepFrame("movie"));
    const std::vector<int16_t> xWatched = a.Sound(), xSkipped = b.Sound();
    ASSERT_GT(xWatched.size(), At(dMovie + 4.0));
    ASSERT_GT(xSkipped.size(), At(dMovie + 4.0));

    // Calm while the character waits at the start; in the back right the
    // music goes through its bar into the fight and stays there.
    const std::string& o = a.Output();
    const std::size_t uBefore = o.find("Music.ShowTracks: true");
    const std::size_t uStanding = o.find("Music.ShowTracks: true", uBefore + 1);
    ASSERT_NE(uStanding, std::string::npos) << o;
    EXPECT_LT(o.find("Music: sounds\\music\\demo_calm"), uBefore) << o;
    const std::size_t uToFight = o.find("Music: sounds\\music\\demo_to_fight");
    EXPECT_GT(uToFight, uBefore) << o;
    EXPECT_LT(o.find("Music: sounds\\music\\demo_fight", uToFight), uStanding) << o;
    EXPECT_GT(o.find("Music: sounds\\music\\demo_to_calm"), uStanding) << o;
    // Its bass (A, 55 Hz) is heard then, not while the character runs there.
    const double dRun = Seconds(a.StepFrame("running"));
    const double dCalm = Strength(xWatched, dRun - 0.5, dRun + 1.0, 55.0);
    const double dFight = Strength(xWatched, dRun + 5.0, dRun + 8.0, 55.0);
    EXPECT_GT(dFight, 20.0 * (dCalm + 1.0)) << dFight << " against " << dCalm << "\n" << a.StepsTaken();

    // The movie's tune climbs to F and ends on a high C; skipped, the game's
    // music comes back instead.
    for (const auto& [dFrom, dHertz] : {std::pair<double, double>{1.1, 698.46}, {2.3, 1046.5}})
    {
        const double dHeard = Strength(xWatched, dMovie + dFrom, dMovie + dFrom + 0.6, dHertz);
        const double dAfterSkip = Strength(xSkipped, dMovie + dFrom, dMovie + dFrom + 0.6, dHertz);
        EXPECT_GT(dHeard, 5.0 * (dAfterSkip + 1.0)) << dHertz << " Hz: " << dHeard << " against " << dAfterSkip;
    }
}

TEST(Story, InPlayTheHeroAdmiresTheFountainSubtitled)
{
    // Up the yard nearly to the goal's row, then right towards the
    // fountain, into its corner. Subtitles are on, as the options page sets
    // them. The line lasts 2.6 seconds: the trigger is asked about it well
    // after.
    const auto Fountain = []() {
        Scenario x("story_fountain");
        FrontEnd::StartLevel(x, "01_FAR");
        x.Arg("+Player.ShowStats 1").Arg("+Dialogue.ShowLines 1").Arg("+Menu.Audio.SubsOn 1");
        x.WalkTo("up the yard", 0.0f, 41.0f, 0.6f).WalkTo("in the fountain's corner", 6.5f, 49.0f, 0.5f);
        x.When("heard", Now, [](Scenario& s, const ScenarioRun&) { s.Console(150, "Demo.Dialogue").Console(170, "Quit"); });
        return x.Frames(1500);
    };
    // Before the turn, the fountain ahead on the right, its bubbles rising
    // and falling by the pool; the line's subtitle half a second in.
    const ScenarioRun r = RunWithShots(Fountain, {{"", 16, "bubbles", "Player 2000 at (0.00, -0.00, 38."},
                                                  {"", 34, "fountain", "Dialogue: line"}});
    ASSERT_EQ(r.Status(), 0) << r.Output();
    ASSERT_GE(r.StepFrame("heard"), 0) << r.StepsTaken() << r.Output();
    // Said once, by the hero; its end is heard back by the trigger.
    EXPECT_TRUE(r.Printed("speaker 2000: \"What a fountain! Listen to the water sing.\"")) << r.Output();
    EXPECT_EQ(r.Value("Demo.Dialogue"), "1") << r.Output();
    // The subtitle under the hero, who runs up to the fountain.
    EXPECT_TRUE(MatchesGolden(r, "fountain", "story_fountain_line"));
    // The bubbles are drawn, each outlined: a small cluster, too few pixels
    // for the whole frame's comparison to miss them.
    EXPECT_TRUE(MatchesGoldenRegion(r, "bubbles", "story_fountain_bubbles", {460, 280, 52, 32}));
}

TEST(Story, InPlayTheHeroReactsAloudToAnAppleEaten)
{
    // Straight ahead over the first collectable, then right to the apple
    // beside it: with no other pickup near, eating it is remarked on (heard,
    // not subtitled).
    Scenario x("story_apple");
    FrontEnd::StartLevel(x, "01_FAR");
    x.Arg("+Player.ShowStats 1").Arg("+Dialogue.ShowLines 1").Arg("+Menu.Audio.SubsOn 1").Listen();
    x.WalkTo("over the collectable", 0.0f, 4.8f, 0.5f).WalkTo("eaten", 3.5f, 4.9f, 0.5f, 300, "Player 2000 ", LINE);
    x.When("heard", Now, [](Scenario& s, const ScenarioRun&) { s.Console(100, "Quit"); });
    x.Frames(1000);
    const ScenarioRun r = x.Run();
    ASSERT_EQ(r.Status(), 0) << r.Output();
    EXPECT_TRUE(r.Printed("speaker 2000: \"Mmm, a crisp apple!\"")) << r.Output();
    // The hero's voice (190 Hz, falling a little) is heard for the line's
    // 1.2 seconds, and was not in those before (the run takes longer than
    // that to the apple).
    const long lEaten = r.StepFrame("eaten");
    ASSERT_GT(lEaten, 72) << r.StepsTaken() << r.Output();
    const std::vector<int16_t> xSound = r.Sound();
    const double dFrom = Seconds(static_cast<uint32_t>(lEaten));
    ASSERT_GT(xSound.size(), At(dFrom + 1.2));
    double dVoice = 0.0, dBefore = 0.0;
    for (double dHertz : {185.0, 190.0, 195.0})
    {
        dVoice += Strength(xSound, dFrom, dFrom + 1.2, dHertz);
        dBefore += Strength(xSound, dFrom - 1.2, dFrom, dHertz);
    }
    EXPECT_GT(dVoice, 5.0 * (dBefore + 1.0)) << dVoice << " against " << dBefore;
}
