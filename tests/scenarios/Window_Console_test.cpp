// Console lines typed at a real keyboard, key by key through the X server:
// each runs whole up to the most a line may hold, or is refused whole in
// one line, as a piped line is.
#include "tests/scenarios/Window.h"

#include "tests/support/ScratchFolder.h"

#include <chrono>
#include <csignal>
#include <string>
#include <thread>

namespace
{
// Starting the sanitised program in a window takes long on a busy machine.
constexpr int START_SECONDS = 120;

// The line that sets Game.TimeScale to sValue, uLength characters long: the
// number's leading zeros fill it, so that a line cut short sets another
// value, or none.
std::string TimeScaleLine(std::size_t uLength, const std::string& sValue)
{
    const std::string sName = "Game.TimeScale ";
    return sName + std::string(uLength - sName.size() - sValue.size(), '0') + sValue;
}
} // namespace

TEST(WindowConsole, TypedLinesRunWholeUpToTheLimitAndAreRefusedWholePastIt)
{
    WINDOWED_SCENARIO_NEEDS_A_SCREEN();
    WindowedGame x("typed lines");
    x.Arg("+Menu.LoadNamedEpisode 01_FAR");
    ASSERT_TRUE(x.Start()) << x.Output();
    ASSERT_FALSE(x.Ask("Vela.ShowFPS", START_SECONDS).empty()) << x.Output();

    x.Tap("grave");
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const struct
    {
        std::size_t uLength;
        const char* pszValue;
        const char* pszAfter; // what the variable holds then
    } axLines[] = {{127, "0.5", "0.500000"}, {128, "0.75", "0.750000"}, {1024, "1.25", "1.250000"},
                   {1025, "1.5", "1.250000"}};
    for (const auto& xLine : axLines)
    {
        SCOPED_TRACE(xLine.uLength);
        const std::size_t uFrom = x.Output().size();
        const std::string sLine = TimeScaleLine(xLine.uLength, xLine.pszValue);
        x.Type(sLine);
        x.Tap("Return");
        if (xLine.uLength <= 1024)
            EXPECT_TRUE(x.WaitFor("> " + sLine, START_SECONDS, uFrom)) << x.Output().substr(uFrom);
        else
            EXPECT_TRUE(x.WaitFor("Console: a line longer than 1024 bytes is not run (\"Game.TimeScale " +
                                      std::string(25, '0') + "...\")",
                                  START_SECONDS, uFrom))
                << x.Output().substr(uFrom);
        EXPECT_EQ(x.Ask("Game.TimeScale", START_SECONDS), xLine.pszAfter);
    }
    double dSeconds = 0.0;
    EXPECT_EQ(x.Stop(SIGTERM, 30, dSeconds), 0) << x.Output();
}
