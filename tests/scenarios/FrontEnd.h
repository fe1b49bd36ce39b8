#pragma once
// What the front end's scenarios do alike: the start-up as a player passes
// it (the warning screen skipped with A as soon as it lets itself be, the
// logo clips, A on the title) and a profile made on a fresh console.
#include "tests/scenarios/Scenario.h"

#include <initializer_list>
#include <string>

namespace FrontEnd
{
// The warning screen may be skipped from its seventh second; it fades out,
// the three logo clips play and the title is up by TITLE. A on it opens the
// save data check, which is up by SAVE_DATA.
constexpr uint32_t SKIP_WARNING = 380;
constexpr uint32_t TITLE = 490;
constexpr uint32_t SAVE_DATA = 520;

inline void SkipTheWarningScreen(Scenario& rx) { rx.Press(SKIP_WARNING, "A").Release(SKIP_WARNING + 4, "A"); }

// A level named on the command line ("+Menu.LoadNamedEpisode 01_FAR") loads
// at once but plays only once the warning screen, skipped, has faded out:
// LEVEL_DELAY frames later than on a disc without the warning screen.
constexpr uint32_t LEVEL_DELAY = 401;

// Starts the level named on the command line; the scenario's frames count
// from where it would start without the warning screen.
inline void StartLevel(Scenario& rx, const std::string& szLevel)
{
    SkipTheWarningScreen(rx);
    rx.Arg("+Menu.LoadNamedEpisode " + szLevel).From(LEVEL_DELAY);
}

inline void PassTheStartUp(Scenario& rx)
{
    SkipTheWarningScreen(rx);
    rx.Tap(TITLE, "A");
}

// Taps the buttons in turn, one every uStep frames from uFrame; the frame
// after the last.
inline uint32_t Taps(Scenario& rx, uint32_t uFrame, std::initializer_list<const char*> axButtons, uint32_t uStep = 12)
{
    for (const char* psz : axButtons)
    {
        rx.Tap(uFrame, psz);
        uFrame += uStep;
    }
    return uFrame;
}

// A new game on a fresh console: the second slot, the name "anna" typed on
// the keyboard, Done. The game saves and episode 1 starts. The keyboard is
// shown, name typed, at the frame returned; the level has loaded some 200
// frames later.
inline uint32_t StartANewGameInSlot2(Scenario& rx)
{
    PassTheStartUp(rx);
    // New game, the second slot.
    uint32_t f = Taps(rx, SAVE_DATA, {"A"}, 20);
    f = Taps(rx, f, {"DOWN", "A"}, 20);
    // a, n, n, a on the keyboard's rows of eight (a-h, i-p, q-x), then down
    // to its last row and right to Done.
    f = Taps(rx, f + 10, {"A", "DOWN", "RIGHT", "RIGHT", "RIGHT", "RIGHT", "RIGHT", "A", "A", "UP", "LEFT", "LEFT",
                          "LEFT", "LEFT", "LEFT", "A", "DOWN", "DOWN", "DOWN", "DOWN", "RIGHT", "RIGHT", "RIGHT"});
    rx.Tap(f + 10, "A");
    return f;
}
} // namespace FrontEnd
