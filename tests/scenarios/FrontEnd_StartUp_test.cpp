// The start-up as a player sees it before any button: the warning screen's
// health page, then its strap page, each shot headless as a window shows it.
#include "tests/scenarios/FrontEnd.h"

TEST(FrontEnd, ShotsWhileTheWarningScreenShowsAreItsPages)
{
    // The health page is up from the first input frame for five seconds,
    // the strap page from the sixth second on; nothing is pressed, so the
    // screen stays past both shots.
    constexpr uint32_t HEALTH = 150, STRAP = 450;
    Scenario x("warning_screen");
    x.Frames(1).Shot(HEALTH, "health").Shot(STRAP, "strap");
    const ScenarioRun r = x.Run();
    ASSERT_EQ(r.Status(), 0) << r.Output();
    EXPECT_FALSE(r.Printed("nothing drawn")) << r.Output();
    EXPECT_TRUE(MatchesGolden(r, "health", "frontend_warning_health"));
    EXPECT_TRUE(MatchesGolden(r, "strap", "frontend_warning_strap"));
}
