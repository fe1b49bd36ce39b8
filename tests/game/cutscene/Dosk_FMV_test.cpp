// The game's movies: paths by language and folder (only plain names make a
// path), the picture fitted to a 4:3 screen, and the movie trigger's hook.
#include "game/cutscene/Dosk_FMV.h"
#include "game/core/Dosk_Episodes.h"

#include "engine/files/Orvan_FileAccess.h"
#include "tests/support/ConsoleCapture.h"
#include "tests/support/TestDisc.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

TEST(GameMovies, PathsByLanguageAndFolder)
{
    struct Case
    {
        const char* pszName;
        const char* pszFolder;
        bool bLocalised;
        const char* pszExpected; // null: refused
    };
    // A path is ntsc/, then en/ when localised, then the folder, then the name. The length limit
    // falls on the whole path: the 24-character name passes as 29 characters behind ntsc/, but is
    // refused as 32 behind ntsc/en/. The folder is held to the same rule as the name, so two dots
    // are refused there too.
    const Case axCases[] = {
        {"intro", nullptr, false, "ntsc/intro"},
        {"intro", nullptr, true, "ntsc/en/intro"},
        {"intro", "cut", false, "ntsc/cut/intro"},
        {"intro", "cut", true, "ntsc/en/cut/intro"},
        {"14_MOT_01c", nullptr, true, "ntsc/en/14_MOT_01c"},
        {"../save", nullptr, false, nullptr},
        {"a/b", nullptr, false, nullptr},
        {"intro", "..", true, nullptr},
        {"", nullptr, false, nullptr},
        {nullptr, nullptr, false, nullptr},
        {"name%n", nullptr, false, nullptr},
        {"a_name_far_too_long_for_its_path", nullptr, false, nullptr},
        {"twenty_five_characters_x", nullptr, false, "ntsc/twenty_five_characters_x"},
        {"twenty_five_characters_x", nullptr, true, nullptr},
    };
    for (const Case& c : axCases)
    {
        std::string xPath;
        const bool bBuilt = Dosk_FMV::BuildPath(c.pszName, c.pszFolder, c.bLocalised, xPath);
        // Streaming a null char pointer is undefined, so the case without a name is printed as
        // (null).
        EXPECT_EQ(bBuilt, c.pszExpected != nullptr) << (c.pszName ? c.pszName : "(null)");
        // Both conditions are needed: a path built for a case that should be refused has already
        // failed above and has no expected text to compare with.
        if (bBuilt && c.pszExpected)
        {
            EXPECT_EQ(xPath, c.pszExpected);
        }
    }
}

TEST(GameMovies, FourThreeScreensLetterboxTheLogoAndWidenTheRest)
{
    struct Case
    {
        const char* pszName;
        bool bWidescreen;
        float afScreen[4];
    };
    // Both shapes are 16:9 on a 640 by 480 screen. Letterboxed, the height is 640 * 9 / 16 = 360
    // and the top (480 - 360) / 2 = 60. Widened, the width is 640 * 1.3333 = 853.312 and the left
    // edge (640 - 853.312) / 2 = -106.656, so the sides run off the screen. An exact 4/3 would
    // give 853.333 and miss the tolerance of 0.001.
    const Case axCases[] = {
        {"LUMBRA", false, {0, 60, 640, 360}},
        {"14_mot_01D", false, {0, 60, 640, 360}},
        {"14_MOT_01b", false, {-106.656f, 0, 853.312f, 480}},
        {"intro", false, {-106.656f, 0, 853.312f, 480}},
        {"lumbra", true, {0, 0, 640, 480}},
    };
    for (const Case& c : axCases)
    {
        Orvan_Vela_Reel::Movie_Render_Params p;
        p.bWidescreen = c.bWidescreen;
        p.fScreenWidth = 640;
        p.fScreenHeight = 480;
        const float afFull[4] = {0, 0, 640, 480};
        // The callback changes the parameters in place, so both rectangles start from the full
        // screen again for each case.
        for (int i = 0; i < 4; ++i)
            p.afScreenRect[i] = p.afMovieRect[i] = afFull[i];
        // The callback takes no name. It reads the current movie from this static, which must be
        // set before the call.
        Dosk_FMV::s_pszCurrentName = c.pszName;
        Dosk_FMV::VideoSizeCallback(p);
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(p.afScreenRect[i], c.afScreen[i], 1e-3f) << c.pszName << " " << i;
    }

    // The episode's movies are named by its level code.
    Dosk_Episodes::s_apcCodes[13] = "14_NEW";
    // With the code replaced, 14_NEW_01c is letterboxed to a height of 360, while 14_MOT_01c no
    // longer belongs to the episode and keeps the full 480. A spelling fixed in the code would
    // fail both.
    for (const auto& [pszName, fHeight] : {std::pair{"14_NEW_01c", 360.0f}, std::pair{"14_MOT_01c", 480.0f}})
    {
        Orvan_Vela_Reel::Movie_Render_Params p;
        p.bWidescreen = false;
        p.fScreenWidth = 640;
        p.fScreenHeight = 480;
        for (int i = 0; i < 4; ++i)
            p.afScreenRect[i] = p.afMovieRect[i] = i < 2 ? 0.0f : (i == 2 ? 640.0f : 480.0f);
        Dosk_FMV::s_pszCurrentName = pszName;
        Dosk_FMV::VideoSizeCallback(p);
        EXPECT_FLOAT_EQ(p.afScreenRect[3], fHeight) << pszName;
    }
    // Both statics outlive the test. The EXPECT checks above do not return early, so these lines
    // run even after a failed comparison.
    Dosk_Episodes::s_apcCodes[13] = Dosk_Episodes::NAMES[13].pszCode;
    Dosk_FMV::s_pszCurrentName = nullptr;
}

// A movie's subtitles are read when they are there and go unnamed when
// missing; something else in their place (a pipe, a link that loops, a link
// to a device) is named in one line for what it is, never waited on.
TEST(GameMovies, SomethingElseInTheSubtitlesPlaceIsNamed)
{
    TestDisc xDisc;
    xDisc.MakeFolder("subtitle/en");
    // The place where LoadSubtitles looks for a movie called none. Every case puts something
    // different at this one path.
    const std::string szPath = xDisc.Root() + "/subtitle/en/none.orvBE";
    const struct
    {
        const char* pszCase;
        // Makes the case's entry when its turn comes, as all cases share the path. It returns
        // false when the system call fails, which ends the test before anything is loaded.
        std::function<bool()> fnMake;
        const char* pszWhat; // null: no line
    } axCases[] = {
        {"missing", [] { return true; }, nullptr},
        {"a pipe", [&] { return mkfifo(szPath.c_str(), 0600) == 0; }, "it is a pipe, not a file"},
        {"a loop", [&] { return symlink(szPath.c_str(), szPath.c_str()) == 0; }, "loops through symbolic links"},
        {"a device", [&] { return symlink("/dev/zero", szPath.c_str()) == 0; }, "it is a device, not a file"},
    };
    for (const auto& c : axCases)
    {
        SCOPED_TRACE(c.pszCase);
        // Clears away what the case before left. Removing a symbolic link removes the link and not
        // its target, so /dev/zero is untouched, and a path that does not exist is no error.
        std::filesystem::remove(szPath);
        ASSERT_TRUE(c.fnMake());
        Orvan_FileAccess::Initialise();
        // The result is dropped on purpose: this call uses up the lines printed so far, so the
        // next one returns only what LoadSubtitles printed.
        NewConsoleLines();
        Dosk_FMV::LoadSubtitles("none");
        std::vector<std::string> axNamed;
        for (const std::string& szLine : NewConsoleLines())
            if (szLine.find("none.orvBE") != std::string::npos)
                axNamed.push_back(szLine);
        Orvan_FileAccess::Shutdown();
        // The assertion waits until after Shutdown, since failing returns from the test at once.
        // It also guards the axNamed[0] below.
        ASSERT_EQ(axNamed.size(), c.pszWhat ? 1u : 0u) << ::testing::PrintToString(axNamed);
        if (c.pszWhat)
        {
            EXPECT_NE(axNamed[0].find(c.pszWhat), std::string::npos) << axNamed[0];
        }
    }
    // The last case leaves its device link behind, so it is taken away before the disc folder is
    // cleaned up.
    std::filesystem::remove(szPath);
}
