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

// The line that sets Debug.SlowShutdown (nothing else writes it) to sValue,
// uLength characters long: the number's leading zeros fill it, so that a
// line cut short sets another value, or none.
std::string SettingLine(std::size_t uLength, const std::string& sValue)
{
    const std::string sName = "Debug.SlowShutdown ";
    return sName + std::string(uLength - sName.size() - sValue.size(), '0') + sValue;
}
} // namespace

TEST(WindowConsole, TypedLinesRunWholeUpToTheLimitAndAreRefusedWholePastIt)
{
    WINDOWED_SCENARIO_NEEDS_A_SCREEN();
    WindowedGame x("typed lines");
    x.Arg("+Menu.LoadNamedEpisode 01_FAR").Arg("+Player.ShowStats 1");
    ASSERT_TRUE(x.Start()) << x.Output();
    // The level's loading closes the console: it is opened once the level
    // plays (its player's stats show it).
    ASSERT_TRUE(x.WaitFor("Player 2000 health", START_SECONDS)) << x.Output();
    x.Send("Player.ShowStats 0");

    x.Tap("grave");
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const struct
    {
        std::size_t uLength;
        const char* pszValue;
        const char* pszAfter; // what the variable holds then
    } axLines[] = {{127, "5", "5"}, {128, "6", "6"}, {1024, "7", "7"}, {1025, "8", "7"}};
    for (const auto& xLine : axLines)
    {
        SCOPED_TRACE(xLine.uLength);
        const std::size_t uFrom = x.Output().size();
        const std::string sLine = SettingLine(xLine.uLength, xLine.pszValue);
        x.Type(sLine);
        x.Tap("Return");
        if (xLine.uLength <= 1024)
            EXPECT_TRUE(x.WaitFor("> " + sLine, START_SECONDS, uFrom)) << x.Output().substr(uFrom);
        else
            EXPECT_TRUE(x.WaitFor("Console: a line longer than 1024 bytes is not run (\"Debug.SlowShutdown " +
                                      std::string(21, '0') + "...\")",
                                  START_SECONDS, uFrom))
                << x.Output().substr(uFrom);
        EXPECT_EQ(x.Ask("Debug.SlowShutdown", START_SECONDS), xLine.pszAfter);
    }
    double dSeconds = 0.0;
    EXPECT_EQ(x.Stop(SIGTERM, 30, dSeconds), 0) << x.Output();
}
