// The modal movie player: every frame drawn with the subtitle callback at its
// movie time, sound paused for the movie's length, a movie that cannot be
// opened ending at once, and where the picture lands for the fitting asked.
#include "engine/platform/Orvan_Vela_Reel.h"

#include "console/gx/Console_GX_Capture.h"
#include "console/os/Console_OS.h"
#include "engine/sound/Orvan_Sound_System.h"
#include "tests/support/RenderFrameFixture.h"
#include "tools/MovieWriter.h"

namespace
{
// The callback handed to PlayFMV is a plain function that receives nothing but the time, so the
// times go into a file-wide list. SetUp empties it, which keeps one test's times out of the next.
std::vector<float> s_afFrameTimes;
void RecordFrame(float t) { s_afFrameTimes.push_back(t); }
void Widen(Orvan_Vela_Reel::Movie_Render_Params& p) { p.afScreenRect[2] = 2.0f * p.fScreenWidth; }

class MoviePlayer : public RenderFrameFixture
{
protected:
    void SetUp() override
    {
        // The clock mode outlives a test, so the old setting is kept here and put back in
        // TearDown.
        m_bManual = Console::OS::IsManualTime();
        Console::OS::SetManualTime(true);
        s_afFrameTimes.clear();
    }
    void TearDown() override
    {
        Console::OS::SetManualTime(m_bManual);
        RenderFrameFixture::TearDown();
    }
    bool m_bManual = false;
};
} // namespace

TEST_F(MoviePlayer, EveryFrameIsShownWithItsTime)
{
    MovieWriter::Contents s;
    // Five colours at 25 a second make five frames, due at 0.04, 0.08, 0.12, 0.16 and 0.20
    // seconds. The first time reported is therefore 0.04, not 0.
    s.uRate = 25;
    s.auColours = {0x102030, 0x405060, 0x708090, 0xA0B0C0, 0xD0E0F0};
    m_xDisc.Write("FMV/ntsc/five.bik", MovieWriter::Write(s));
    StartFrame(false);
    Orvan_Render::EndFrame();
    // The count is compared with its value before the movie rather than with zero, so a pause
    // already in force would not upset the check.
    const u32 uPauses = Orvan_Sound_System::s_uNumSystemPauses;
    Console::GX::Capture::Clear();

    EXPECT_EQ(Orvan_Vela_Reel::PlayFMV("ntsc/five", 0, false, nullptr, RecordFrame), 0);
    ASSERT_EQ(s_afFrameTimes.size(), 5u);
    for (size_t i = 0; i < 5; ++i)
        EXPECT_NEAR(s_afFrameTimes[i], (i + 1) / 25.0f, 1e-6f) << i;
    EXPECT_EQ(Orvan_Sound_System::s_uNumSystemPauses, uPauses) << "sound comes back after the movie";

    s_afFrameTimes.clear();
    // A movie that cannot be opened also returns 0, so only the empty list of times shows that no
    // frame was drawn.
    EXPECT_EQ(Orvan_Vela_Reel::PlayFMV("ntsc/none", 0, true, Widen, RecordFrame), 0);
    EXPECT_TRUE(s_afFrameTimes.empty());
    EXPECT_EQ(Orvan_Sound_System::s_uNumSystemPauses, uPauses);
}

TEST(MoviePicture, LandsWhereTheRectanglesSay)
{
    struct Case
    {
        float afMovie[4], afScreen[4];
        float afExpected[4];
    };
    // Each rectangle is x, y, width, height. The expected width fits movie width / 640 * 320,
    // scaled by screen width / 640: 640 gives the native 320, 1280 gives 640, and a screen width
    // of 853.312 stretches that to 853.312.
    const Case axCases[] = {
        // Native size, centred.
        {{160, 120, 640, 480}, {0, 0, 640, 480}, {160, 120, 320, 240}},
        // Stretched to the screen.
        {{0, 0, 1280, 960}, {0, 0, 640, 480}, {0, 0, 640, 480}},
        // A 4:3 picture widened by four thirds.
        {{0, 0, 1280, 960}, {-106.656f, 0, 853.312f, 480}, {-106.656f, 0, 853.312f, 480}},
        // Letterboxed into three quarters of the height.
        {{0, 0, 1280, 960}, {0, 60, 640, 360}, {0, 60, 640, 360}},
    };
    for (const Case& c : axCases)
    {
        Orvan_Vela_Reel::Movie_Render_Params p;
        p.fMovieWidth = 320;
        p.fMovieHeight = 240;
        p.fScreenWidth = 640;
        p.fScreenHeight = 480;
        for (int i = 0; i < 4; ++i)
            p.afMovieRect[i] = c.afMovie[i], p.afScreenRect[i] = c.afScreen[i];
        float r[4];
        Orvan_Vela_Reel::GetPictureRect(p, r[0], r[1], r[2], r[3]);
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(r[i], c.afExpected[i], 1e-3f) << i;
    }
}

TEST_F(MoviePlayer, TheMoviesLastPictureStandsOnTheScreen)
{
    MovieWriter::Contents s;
    s.uWidth = 64;
    s.uHeight = 48;
    // Two different colours, so the middle pixel shows whether the second picture or the first was
    // left standing.
    s.auColours = {0x2040C0, 0xC08020};
    m_xDisc.Write("FMV/ntsc/two.bik", MovieWriter::Write(s));
    StartFrame(true);
    ASSERT_EQ(Console::GX::GetBackend(), Console::GX::BACKEND_GL) << Console::GX::GetInitError();
    Orvan_Render::EndFrame();
    Orvan_Vela_Reel::PlayFMV("ntsc/two", 0, false, nullptr, nullptr);
    Orvan_GX::Shutdown();
    std::vector<uint8_t> xPixels;
    int iWidth = 0, iHeight = 0;
    ASSERT_TRUE(Console::GX::ReadPNG(m_xShot.c_str(), xPixels, iWidth, iHeight));
    const auto At = [&](int x, int y) {
        // Pixels lie row by row at four bytes each; the fourth byte is not compared.
        const uint8_t* p = &xPixels[(static_cast<size_t>(y) * iWidth + x) * 4];
        return std::vector<int>{p[0], p[1], p[2]};
    };
    // Native size in the middle of the screen; the cleared screen around it.
    const std::vector<int> xMiddle = At(iWidth / 2, iHeight / 2);
    const std::vector<int> xExpected{0xC0, 0x80, 0x20};
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(xMiddle[i], xExpected[i], 2) << i;
    // A 64 pixel picture reaches 32 pixels left of the middle, so 40 falls 8 pixels outside it.
    const std::vector<int> xEdge = At(iWidth / 2 - 40, iHeight / 2);
    for (int i = 0; i < 3; ++i)
        EXPECT_LE(xEdge[i], 20) << i;
}
