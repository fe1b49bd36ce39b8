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

namespace
{
constexpr int RATE = 32000;
// The warning screen skipped, the level plays from about frame 415. The
// character runs left from 440 and enters the cutscene's volume six units
// on; the cutscene starts about frame 510 and lasts ten seconds.
constexpr uint32_t RUN = 440;
constexpr uint32_t CUTSCENE = 510;
constexpr uint32_t SECOND = 60;

Scenario Story(const std::string& szName)
{
    Scenario x(szName);
    x.Arg("+Menu.LoadNamedEpisode 01_FAR");
    FrontEnd::SkipTheWarningScreen(x);
    x.Stick(RUN, -1.0f, 0.0f).Stick(RUN + 90, 0.0f, 0.0f);
    return x;
}

// Once the cutscene is over, whether watched or skipped: Z puts the camera
// behind the character, and the frame is shot.
void AfterTheCutscene(Scenario& rx)
{
    const uint32_t uEnd = CUTSCENE + 10 * SECOND;
    rx.Tap(uEnd + 20, "Z").Shot(uEnd + 80, "after");
}

std::size_t At(double dSeconds) { return static_cast<std::size_t>(dSeconds * RATE); }
double Seconds(uint32_t uFrame) { return uFrame / 60.0; }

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
    Scenario x = Story("story_watched");
    const uint32_t END = CUTSCENE + 10 * SECOND;
    x.Frames(END + 100).Listen().Arg("+Dialogue.ShowLines 1");
    // The steps: the first line, the second, the third, the end.
    x.Console(CUTSCENE + 2 * SECOND, "Demo.Cutscene").Console(CUTSCENE + 5 * SECOND, "Demo.Cutscene")
        .Console(CUTSCENE + 8 * SECOND, "Demo.Cutscene").Console(END + 40, "Demo.Cutscene");
    // The elder answers, subtitled between the widescreen bars.
    x.Shot(CUTSCENE + 5 * SECOND, "answer");
    AfterTheCutscene(x);
    const ScenarioRun r = x.Run();
    ASSERT_EQ(r.Status(), 0) << r.Output();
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
    EXPECT_TRUE(MatchesGolden(r, "answer", "story_cutscene_answer"));
    EXPECT_TRUE(MatchesGolden(r, "after", "story_after_cutscene"));

    // The music plays its arpeggio while the character runs to the elder; the
    // elder's voice (115 Hz, falling a little) sounds while he answers and
    // not while the character runs.
    const std::vector<int16_t> xSound = r.Sound();
    ASSERT_GT(xSound.size(), At(Seconds(END)));
    EXPECT_GT(Arpeggio(xSound, Seconds(RUN), Seconds(CUTSCENE)), 10.0);
    const double dAnswerFrom = Seconds(CUTSCENE) + 4.0, dAnswerTo = Seconds(CUTSCENE) + 6.0;
    double dVoice = 0.0, dBefore = 0.0;
    for (double dHertz : {110.0, 115.0, 120.0})
    {
        dVoice += ToneStrength(xSound, At(dAnswerFrom), At(dAnswerTo - dAnswerFrom), dHertz);
        dBefore += ToneStrength(xSound, At(Seconds(RUN)), At(dAnswerTo - dAnswerFrom), dHertz);
    }
    EXPECT_GT(dVoice, 5.0 * (dBefore + 1.0)) << dVoice << " against " << dBefore;
}

TEST(Story, ASkippedCutsceneEndsAsAWatchedOne)
{
    // In French: the first line's subtitle, then A skips what is left.
    Scenario x = Story("story_skipped");
    const uint32_t SKIP = CUTSCENE + 2 * SECOND;
    x.Arg("--language").Arg("fr");
    x.Frames(CUTSCENE + 10 * SECOND + 100).Shot(SKIP - 10, "question").Tap(SKIP, "A");
    x.Console(SKIP - 20, "Demo.Cutscene").Console(SKIP + 10, "Demo.Cutscene");
    AfterTheCutscene(x);
    const ScenarioRun r = x.Run();
    ASSERT_EQ(r.Status(), 0) << r.Output();
    const std::size_t u1 = r.Output().find("Demo.Cutscene: 1");
    ASSERT_NE(u1, std::string::npos) << r.Output();
    EXPECT_NE(r.Output().find("Demo.Cutscene: 4", u1), std::string::npos) << r.Output();
    EXPECT_TRUE(MatchesGolden(r, "question", "story_cutscene_question_fr"));
    EXPECT_TRUE(MatchesGolden(r, "after", "story_after_cutscene"));
}

namespace
{
// To the right from the start the character runs a curve into the back
// right of the yard, where the music fights, and stops there; later a
// second run carries it on to the viewpoint by the back wall, whose movie
// starts about frame MOVIE and lasts three seconds.
constexpr uint32_t MOVIE = 1005;
// The movie's subtitles are read as it starts.
const char* const MOVIE_FILE = "Opening subtitle/";
// The character's moves as "+Player.ShowStats 1" logs them.
const char* const JUMP = "move 0x1B5B7F1A";
const char* const PUNCH = "move 0xE3F7C0C6";

Scenario FightAndMovie(const std::string& szName)
{
    Scenario x(szName);
    x.Arg("+Menu.LoadNamedEpisode 01_FAR");
    FrontEnd::SkipTheWarningScreen(x);
    x.Stick(RUN, 1.0f, 0.0f).Stick(RUN + 100, 0.0f, 0.0f).Stick(RUN + 520, 1.0f, 0.0f).Stick(RUN + 580, 0.0f, 0.0f);
    x.Frames(MOVIE + 5 * SECOND).Listen();
    return x;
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
    Scenario xWatching = FightAndMovie("story_movie_watched");
    Scenario xSkipping = FightAndMovie("story_movie_skipped");
    // The music's files are logged as they start; a typed variable marks
    // the moments before the run and once the character stands there.
    const uint32_t STANDING = RUN + 6 * SECOND;
    xWatching.Arg("+Music.ShowTracks 1").Console(RUN - 20, "Music.ShowTracks").Console(STANDING, "Music.ShowTracks");
    // While the movie plays, input is read once a movie frame (15 a second):
    // A half a second into it. Watching, B is pressed during the movie and
    // held past its end. Input during a movie is the movie's alone: the
    // game sees neither press (the character neither jumps nor punches).
    xSkipping.Tap(MOVIE + 8, "A");
    xWatching.Press(MOVIE + 10, "B").Release(MOVIE + 70, "B").Shot(MOVIE + 30, "movie");
    // Once it is over, the camera put behind the character, along the back
    // wall to the left corner: the elder's cutscene, whose answer is
    // subtitled between the widescreen bars.
    xWatching.Tap(MOVIE + 75, "Z").Stick(MOVIE + 90, 0.0f, 1.0f).Stick(MOVIE + 255, 0.0f, 0.0f);
    xWatching.Arg("+Menu.Audio.SubsOn 1").Shot(MOVIE + 505, "cutscene").Frames(MOVIE + 510);
    // The movie's subtitle file is found by the verbose lines.
    for (Scenario* px : {&xWatching, &xSkipping})
        px->Arg("+Player.ShowStats 1").Arg("--verbose");
    const ScenarioRun a = xWatching.Run();
    const ScenarioRun b = xSkipping.Run();
    ASSERT_EQ(a.Status(), 0) << a.Output();
    ASSERT_EQ(b.Status(), 0) << b.Output();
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
    const std::vector<int16_t> xWatched = a.Sound(), xSkipped = b.Sound();
    ASSERT_GT(xWatched.size(), At(Seconds(MOVIE) + 4.0));
    ASSERT_GT(xSkipped.size(), At(Seconds(MOVIE) + 4.0));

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
    const double dRun = Seconds(RUN);
    const double dCalm = Strength(xWatched, dRun - 0.5, dRun + 1.0, 55.0);
    const double dFight = Strength(xWatched, dRun + 5.0, dRun + 8.0, 55.0);
    EXPECT_GT(dFight, 20.0 * (dCalm + 1.0)) << dFight << " against " << dCalm;

    // The movie's tune climbs to F and ends on a high C; skipped, the game's
    // music comes back instead.
    const double dMovie = Seconds(MOVIE);
    for (const auto& [dFrom, dHertz] : {std::pair<double, double>{1.1, 698.46}, {2.3, 1046.5}})
    {
        const double dHeard = Strength(xWatched, dMovie + dFrom, dMovie + dFrom + 0.6, dHertz);
        const double dAfterSkip = Strength(xSkipped, dMovie + dFrom, dMovie + dFrom + 0.6, dHertz);
        EXPECT_GT(dHeard, 5.0 * (dAfterSkip + 1.0)) << dHertz << " Hz: " << dHeard << " against " << dAfterSkip;
    }
}

TEST(Story, InPlayTheHeroAdmiresTheFountainSubtitled)
{
    // Up the yard nearly to the goal's row, a quarter turn right, and left
    // again (the camera put behind each time) towards the fountain, into
    // its corner. Subtitles are on, as the options page sets them.
    Scenario x("story_fountain");
    FrontEnd::StartLevel(x, "01_FAR");
    x.Arg("+Dialogue.ShowLines 1").Arg("+Menu.Audio.SubsOn 1");
    x.Stick(30, 0.0f, 1.0f);
    for (const auto& [uFrame, fSide] : {std::pair<uint32_t, float>{439, 1.0f}, {504, -1.0f}})
        x.Stick(uFrame, fSide, 0.0f).Stick(uFrame + 8, 0.0f, 0.0f).Tap(uFrame + 9, "Z").Stick(uFrame + 15, 0.0f, 1.0f);
    // The line starts about LINE, and lasts 2.6 seconds.
    const uint32_t LINE = 565;
    x.Frames(LINE + 190).Shot(LINE + 30, "fountain").Console(LINE + 180, "Demo.Dialogue");
    // Before the turn the fountain stands ahead on the right, its bubbles
    // rising and falling by the pool.
    x.Shot(420, "bubbles");
    const ScenarioRun r = x.Run();
    ASSERT_EQ(r.Status(), 0) << r.Output();
    // Said once, by the hero; its end is heard back by the trigger.
    EXPECT_EQ(r.Count("Dialogue: line"), 1u) << r.Output();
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
    x.Arg("+Dialogue.ShowLines 1").Arg("+Menu.Audio.SubsOn 1").Listen();
    x.Stick(30, 0.0f, 1.0f).Stick(77, 1.0f, 0.0f).Stick(139, 0.0f, 0.0f);
    x.When("eaten", [](const ScenarioRun& r) { return r.Printed("Dialogue: line"); },
           [](Scenario&, const ScenarioRun&) {});
    x.Frames(240);
    const ScenarioRun r = x.Run();
    ASSERT_EQ(r.Status(), 0) << r.Output();
    EXPECT_EQ(r.Count("Dialogue: line"), 1u) << r.Output();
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
