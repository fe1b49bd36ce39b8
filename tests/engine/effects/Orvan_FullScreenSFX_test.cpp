// The full-screen fade's alpha over game time, the glow tint's quantising
// and depth of field's focus values.
#include "engine/effects/Orvan_FullScreenSFX_System.h"

#include "engine/core/Orvan_Timers.h"
#include "engine/effects/Orvan_DepthOfField_System.h"
#include "engine/effects/Orvan_Glow_System.h"

#include <gtest/gtest.h>

namespace
{
typedef Orvan_FullScreenSFX_System FS;

// The fade and the game time step are static. Each test may leave a fade running or the step
// changed, and TearDown puts both back for the tests that follow.
class Fade : public ::testing::Test
{
protected:
    void TearDown() override
    {
        FS::Reset();
        Orvan_Timers::s_fGameTime = m_fSavedStep;
    }
    // Runs updates of the given step; the colour word after each.
    static std::vector<u32> Run(float fStep, int iUpdates)
    {
        Orvan_Timers::s_fGameTime = fStep;
        std::vector<u32> x;
        for (int i = 0; i < iUpdates; ++i)
        {
            FS::Update();
            // 0xDEAD marks that no fade is left, which a plain 0 could not, since a fade at alpha
            // 0 gives that too.
            x.push_back(FS::GetFadeType() == FS::FADE_NONE ? 0xDEADu : FS::GetFadeColour());
        }
        return x;
    }
    // Read when the fixture is constructed, before a test body can change the step.
    float m_fSavedStep = Orvan_Timers::s_fGameTime;
};
} // namespace

TEST_F(Fade, AlphaFollowsGameTimeAndEachKindEndsItsWay)
{
    // Alpha is 255 times the share of the duration that has passed: a step of 0.25 gives 63.75,
    // rounded to 64 or 0x40. The colour bits stay as they are.
    FS::BeginFade(FS::FADE_TO_COLOUR, 1.0f, 0xFF000000u);
    EXPECT_EQ(FS::GetFadeColour(), 0u) << "a fade to a colour starts clear";
    EXPECT_EQ(Run(0.25f, 6), (std::vector<u32>{0x40000000u, 0x80000000u, 0xBF000000u, 0xFF000000u, 0xFF000000u,
                                              0xFF000000u}))
        << "64, 128 (127.5 rounded up), 191, then held at 255";
    FS::CancelFade();
    EXPECT_EQ(FS::GetFadeType(), FS::FADE_NONE);

    // Runs the other way: after 0.5 of 2 seconds, 255 x 0.75 = 191.25 is left.
    FS::BeginFade(FS::FADE_FROM_COLOUR, 2.0f, 0xFFFFFFFFu);
    EXPECT_EQ(Run(0.5f, 4), (std::vector<u32>{0xBFFFFFFFu, 0x80FFFFFFu, 0x40FFFFFFu, 0xDEADu}))
        << "191 (191.25), 128, 64, then gone in the frame it clears";

    FS::BeginFade(FS::FADE_TO_COLOUR, 0.0f, 0xFF102030u);
    EXPECT_EQ(Run(0.1f, 1), (std::vector<u32>{0xFF102030u})) << "no duration: covered at once";
    // The fade before is still held at full cover; starting a new one replaces it without a
    // cancel.
    FS::BeginFade(FS::FADE_FROM_COLOUR, 0.0f, 0xFF102030u);
    EXPECT_EQ(Run(0.1f, 1), (std::vector<u32>{0xDEADu})) << "no duration: ends in its first update";

    FS::BeginFade(FS::FADE_TO_COLOUR, 1.0f, 0x80000000u);
    EXPECT_EQ(Run(0.0f, 2), (std::vector<u32>{0u, 0u})) << "paused game time holds the fade";
    // The fade ends at the alpha of its colour, not at 255: 128 x 0.5 = 64, or 0x40.
    EXPECT_EQ(Run(0.5f, 1), (std::vector<u32>{0x40000000u})) << "half of the start alpha 128";
}

TEST(Glow, TheTintIsQuantisedAndTheLevelKept)
{
    Orvan_Glow_System::SetGlowLevel(0.3f);
    Orvan_Glow_System::SetGlowTint(Orvan_RGBA(1.0f, 0.5f, 0.0f, 1.0f));
    EXPECT_EQ(Orvan_Glow_System::s_afColorParams[0], 1.0f);
    // 0.5 x 255 = 127.5 goes up to 128, so the stored tint is slightly more than a half.
    EXPECT_EQ(Orvan_Glow_System::s_afColorParams[1], 128.0f / 255.0f);
    EXPECT_EQ(Orvan_Glow_System::s_afColorParams[2], 0.0f);
    EXPECT_EQ(Orvan_Glow_System::s_afColorParams[3], 0.3f);
    // Spoilt on purpose, so that the 1.0 after the reset must come from the reset.
    Orvan_Glow_System::s_afCameraLevel[2] = 0.0f;
    FS::Reset();
    EXPECT_EQ(Orvan_Glow_System::s_afCameraLevel[2], 1.0f);
    EXPECT_EQ(Orvan_Glow_System::s_afColorParams[3], 0.3f) << "the level survives a reset";
    Orvan_Glow_System::SetGlowTint(Orvan_RGBA(0.5f, 0.5f, 0.5f, 1.0f));
    // The level outlives a reset, so without this the 0.3 would carry over into later tests.
    Orvan_Glow_System::SetGlowLevel(0.605f);
}

TEST(DepthOfField, ValuesAndTheirReset)
{
    typedef Orvan_DepthOfField_System D;
    // These values differ from the ones the reset gives, so a value the reset forgot would show.
    D::SetFollowEntity(5, 2.0f, 3.0f);
    D::SetNearAndFarZ(1.0f, 4.0f);
    EXPECT_EQ(D::s_uFollowEntity, 5u);
    EXPECT_EQ(D::s_fCurrentFarZ, 4.0f);
    D::Reset();
    EXPECT_EQ(D::s_uFollowEntity, D::NO_ENTITY);
    EXPECT_EQ(D::s_fFollowEntityDistInFront, 1.0f);
    EXPECT_EQ(D::s_fCurrentNearZ, 0.0f);
    EXPECT_EQ(D::s_fCurrentFarZ, 0.0f);
    EXPECT_EQ(D::s_fCurrentSize, 4.0f);
    EXPECT_EQ(D::s_fCurrentStrength, 0.5f);
    D::Update();
    EXPECT_EQ(D::s_fCurrentFarZ, 0.0f) << "nothing followed: the values stay";
}
