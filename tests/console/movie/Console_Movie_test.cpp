// The movie kit's stand-in: a movie of the disc opened, its frames decoded in
// order to pictures and paced by the console clock, started again, and files
// it cannot show refused.
#include "console/movie/Console_Movie.h"

#include "console/dvd/Console_DVD.h"
#include "console/os/Console_OS.h"
#include "tests/support/ShellRun.h"
#include "tests/support/TestDisc.h"
#include "tools/MovieWriter.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <unistd.h>
#include <vector>

namespace M = Console::Movie;

namespace
{
// Puts the console clock under manual control, so time moves only when a test advances it, and
// writes a 30 fps movie to a test disc. Every frame is one solid colour, so a single pixel tells
// which frame is showing.
class MovieKit : public testing::Test
{
protected:
    void SetUp() override
    {
        // The clock mode outlives the fixture, so the earlier setting is kept and put back in
        // TearDown.
        m_bManual = Console::OS::IsManualTime();
        Console::OS::SetManualTime(true);
        MovieWriter::Contents s;
        s.uRate = 30;
        s.auColours = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};
        m_xDisc.Write("FMV/ntsc/four.bik", MovieWriter::Write(s));
    }
    void TearDown() override { Console::OS::SetManualTime(m_bManual); }
    // Reads a picture of four bytes a pixel in tightly packed rows and returns 0xRRGGBB, leaving
    // out the fourth byte. At width 32, pixel (5, 5) starts at byte (5 * 32 + 5) * 4 = 660. A
    // frame must have been decoded, since GetPicture gives null before that.
    static u32 PixelAt(const M::Movie* m, u32 x, u32 y)
    {
        const u8* p = M::GetPicture(m) + (y * m->uWidth + x) * 4;
        return (u32(p[0]) << 16) | (u32(p[1]) << 8) | p[2];
    }
    TestDisc m_xDisc;
    bool m_bManual = false;
};
} // namespace

TEST_F(MovieKit, FramesComeInOrderAtTheirTimes)
{
    // Written to the disc as FMV/ntsc/four.bik: the lookup has to accept backslashes and another
    // letter case.
    M::Movie* m = M::Open("FMV\\NTSC\\four.bik");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->uWidth, 32u);
    EXPECT_EQ(m->uHeight, 24u);
    EXPECT_EQ(m->uFrameRate / m->uFrameRateDiv, 30u);
    EXPECT_EQ(m->uFrameNum, 1u);
    EXPECT_EQ(M::GetPicture(m), nullptr) << "nothing decoded yet";

    std::vector<u32> auSeen;
    std::vector<double> afTimes;
    int iWaits = 0;
    // The 1000 rounds end the test if the clock never makes a frame due. The limit of 8 pictures
    // is above the four expected, so surplus frames would show up in the comparison.
    for (int i = 0; i < 1000 && auSeen.size() < 8; ++i)
    {
        // True means the next frame is not due yet. Steps of 1/120 s make four to a frame of 1/30
        // s.
        if (M::Wait(m))
        {
            ++iWaits;
            Console::OS::AdvanceTime(Console::OS::TIMER_CLOCK / 120);
            continue;
        }
        M::DoFrame(m);
        auSeen.push_back(PixelAt(m, 5, 5));
        afTimes.push_back(M::GetTime(m));
        // Leaves before NextFrame, so the movie stays on its last frame.
        if (m->uFrameNum == m->uFrames)
            break;
        M::NextFrame(m);
    }
    EXPECT_EQ(auSeen, (std::vector<u32>{0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF}));
    ASSERT_EQ(afTimes.size(), 4u);
    // The time after a frame is decoded is that frame's end: 4/30 s for the fourth, not its start
    // at 3/30.
    EXPECT_NEAR(afTimes[3], 4.0 / 30.0, 1e-9);
    EXPECT_GE(iWaits, 5) << "frames a thirtieth apart, the clock in halves of a sixtieth";

    // Back to the start, then late: the frames behind may be dropped.
    M::Goto(m, 0);
    EXPECT_EQ(m->uFrameNum, 1u);
    EXPECT_FALSE(M::Wait(m));
    M::DoFrame(m);
    EXPECT_EQ(PixelAt(m, 0, 0), 0xFF0000u);
    M::NextFrame(m);
    // A tenth of a second is three frame times, while the second frame was due after one, so it is
    // decoded late.
    Console::OS::AdvanceTime(Console::OS::TIMER_CLOCK / 10);
    M::DoFrame(m);
    EXPECT_TRUE(M::ShouldSkip(m));

    // Paused, it waits however long.
    M::Pause(m, true);
    Console::OS::AdvanceTime(Console::OS::TIMER_CLOCK);
    EXPECT_TRUE(M::Wait(m));
    M::Close(m);
}

// Each file it cannot show is refused and named in one line, however often
// it is opened again.
TEST_F(MovieKit, FilesItCannotShowAreRefusedAndNamedOnce)
{
    m_xDisc.Write("FMV/junk.bik", std::vector<u8>(300, 0x5A));
    m_xDisc.Write("FMV/empty.bik", {});
    m_xDisc.MakeFolder("FMV/folder.bik");
    // Static because a lambda that converts to a plain function pointer cannot capture a local. It
    // is cleared since it would keep its lines if the test ran again in the same process.
    static std::vector<std::string> s_asReports;
    s_asReports.clear();
    const Console::OS::ReportHook pfnReport = Console::OS::SetReportHook([](const char* sz) { s_asReports.push_back(sz); });
    // The second pass must be refused as well but add no line to the reports. The last name points
    // at a movie that does exist, so it is the leading ".." that gets it refused.
    for (int i = 0; i < 2; ++i)
        for (const char* psz : {"FMV/missing.bik", "FMV/junk.bik", "FMV/empty.bik", "FMV/folder.bik", "../FMV/ntsc/four.bik"})
            EXPECT_EQ(M::Open(psz), nullptr) << psz;
    Console::OS::SetReportHook(pfnReport);
    EXPECT_EQ(s_asReports, (std::vector<std::string>{
                               "Movie: \"FMV/missing.bik\" cannot be played: there is no such file\n",
                               "Movie: \"FMV/junk.bik\" cannot be read\n",
                               "Movie: \"FMV/empty.bik\" cannot be read: it is empty\n",
                               "Movie: \"FMV/folder.bik\" cannot be played: it is a folder, not a file\n",
                               "Movie: \"../FMV/ntsc/four.bik\" cannot be played: it is not a name on the disc\n",
                           }));
    EXPECT_EQ(M::Open(nullptr), nullptr);
    M::Close(nullptr);
    // The same answer as for a frame not yet due, so a loop that draws when Wait is false draws
    // nothing.
    EXPECT_TRUE(M::Wait(nullptr));
}

// A movie cut short, even by its last byte only, is named as damaged when it
// opens, once, and shows what it has; a whole one is not named.
TEST_F(MovieKit, AMovieCutShortIsNamedOnceAndShowsWhatItHas)
{
    MovieWriter::Contents s;
    s.auColours = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};
    const std::vector<u8> xWhole = MovieWriter::Write(s);
    m_xDisc.Write("FMV/cut.bik", std::vector<u8>(xWhole.begin(), xWhole.end() - 1));
    static std::vector<std::string> s_asReports;
    s_asReports.clear();
    const Console::OS::ReportHook pfnReport = Console::OS::SetReportHook([](const char* sz) { s_asReports.push_back(sz); });
    // The cut movie is opened twice to show that it is named once; the whole one must add no
    // report.
    for (const char* psz : {"FMV/cut.bik", "FMV/cut.bik", "FMV/ntsc/four.bik"})
    {
        M::Movie* m = M::Open(psz);
        ASSERT_NE(m, nullptr) << psz;
        std::vector<u32> auSeen;
        for (int i = 0; i < 10; ++i)
        {
            M::DoFrame(m);
            auSeen.push_back(PixelAt(m, 5, 5));
            if (m->uFrameNum == m->uFrames)
                break;
            M::NextFrame(m);
            Console::OS::AdvanceTime(Console::OS::TIMER_CLOCK / 30);
        }
        // All four colours are expected of the cut file too: losing the last byte must not cost
        // the last frame.
        EXPECT_EQ(auSeen, s.auColours) << psz;
        M::Close(m);
    }
    Console::OS::SetReportHook(pfnReport);
    EXPECT_EQ(s_asReports, std::vector<std::string>{"Movie: \"FMV/cut.bik\" is damaged: its end is missing\n"});
}

// Without FFmpeg's libraries a movie is reported and refused; with them
// again the same movie opens.
TEST_F(MovieKit, WithoutFFmpegAMovieIsReportedAndRefused)
{
    static std::vector<std::string> s_asReports;
    s_asReports.clear();
    const Console::OS::ReportHook pfnReport = Console::OS::SetReportHook([](const char* sz) { s_asReports.push_back(sz); });
    // The choice of folder holds for later opens as well, so the null below, which restores the
    // usual lookup, has to come before the movie is opened again.
    M::UseLibrariesFrom("/nonexistent/ffmpeg");
    EXPECT_EQ(M::Open("FMV/ntsc/four.bik"), nullptr);
    EXPECT_FALSE(M::LibrariesLoaded());
    Console::DVD::FileInfo xFile;
    ASSERT_TRUE(Console::DVD::Open("FMV/ntsc/four.bik", &xFile));
    // A file that is already open takes another way in and must be refused too. The test opened
    // it, so the test closes it.
    EXPECT_EQ(M::OpenFile(&xFile), nullptr);
    Console::DVD::Close(&xFile);
    M::UseLibrariesFrom(nullptr);
    Console::OS::SetReportHook(pfnReport);
    ASSERT_GE(s_asReports.size(), 2u);
    EXPECT_NE(s_asReports[0].find("FFmpeg cannot be loaded"), std::string::npos) << s_asReports[0];
    EXPECT_NE(s_asReports[1].find("\"FMV/ntsc/four.bik\" is skipped"), std::string::npos) << s_asReports[1];

    M::Movie* m = M::Open("FMV/ntsc/four.bik");
    ASSERT_NE(m, nullptr);
    EXPECT_TRUE(M::LibrariesLoaded());
    M::DoFrame(m);
    EXPECT_EQ(PixelAt(m, 5, 5), 0xFF0000u);
    M::Close(m);
}

TEST_F(MovieKit, SoundAloneComesInThirtiethsOfASecond)
{
    MovieWriter::Contents s;
    // Half a second at 22050 Hz is 11025 samples. The queue is expected to hold about 16000 for
    // it, which is 32000 a second.
    s.aiSound = MovieWriter::Tone(440.0f, 0.5f, 22050, 8000);
    s.uSoundRate = 22050;
    m_xDisc.Write("Sounds/tone.bik", MovieWriter::Write(s));
    EXPECT_EQ(M::Open("Sounds/tone.bik", 0, 1), nullptr) << "no second sound track, no picture";
    M::Movie* m = M::Open("Sounds/tone.bik");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->uWidth, 0u);
    EXPECT_NEAR(m->fDuration, 0.5, 0.05);
    u32 uFrames = 0;
    while (uFrames < 100)
    {
        Console::OS::AdvanceTime(Console::OS::TIMER_CLOCK / 30);
        // The clock moves a full frame before this, so with no picture to pace it the sound must
        // still be due.
        ASSERT_FALSE(M::Wait(m));
        M::DoFrame(m);
        ++uFrames;
        if (m->uFrameNum == m->uFrames)
            break;
        M::NextFrame(m);
    }
    EXPECT_NEAR(uFrames, 15u, 1u);
    EXPECT_EQ(M::GetPicture(m), nullptr);
    // Resampled to the mixer's rate, waiting for the mixer.
    EXPECT_NEAR(M::GetSoundQueued(m), 16000u, 200u);
    M::Goto(m, 0);
    // Going back to the start has to empty the queue, or the old sound would be heard ahead of the
    // new.
    EXPECT_EQ(M::GetSoundQueued(m), 0u);
    M::Close(m);
}

// A stream padded with zeros to just under the 2 GiB the drive can address
// (sparse files), whole or cut short before its zeros, or followed by a long
// tail of junk: each is named once as it opens and plays what it holds to
// its end, reading only a little past its data.
TEST_F(MovieKit, AStreamWithATailOfZerosOrJunkIsNamedAndNotReadThrough)
{
    MovieWriter::Contents s;
    s.aiSound = MovieWriter::Tone(440.0f, 1.0f, 32000, 8000);
    const std::vector<u8> xWhole = MovieWriter::Write(s);
    ASSERT_FALSE(xWhole.empty());
    // 2^31 - 32, so 32 bytes short of 2 GiB.
    constexpr off_t NEAR_2_GIB = 0x7FFFFFE0;
    // 64 MiB, twice the read limit checked below, so reading through the junk would break that
    // limit.
    constexpr size_t JUNK = size_t(64) << 20;
    m_xDisc.Write("Sounds/whole.bik", xWhole);
    m_xDisc.Write("Sounds/padded.bik", xWhole);
    m_xDisc.Write("Sounds/cut_padded.bik", std::vector<u8>(xWhole.begin(), xWhole.begin() + xWhole.size() * 3 / 4));
    std::vector<u8> xJunk = xWhole;
    // The first three quarters of the stream survive; the loop below overwrites its last quarter
    // and fills the rest. The true end is therefore gone, as the expected report says.
    xJunk.resize(xWhole.size() * 3 / 4 + JUNK);
    u32 uSeed = 12345;
    for (size_t i = xWhole.size() * 3 / 4; i < xJunk.size(); ++i)
    {
        // A linear congruential generator on wrapping 32-bit arithmetic. The top byte is used
        // because the low bits of such a generator repeat after short cycles. The fixed seed gives
        // the same file on every run.
        uSeed = uSeed * 1664525u + 1013904223u;
        xJunk[i] = u8(uSeed >> 24);
    }
    m_xDisc.Write("Sounds/junk.bik", xJunk);
    xJunk = {};
    // Growing a file with truncate fills the new part with zeros, which a file system with sparse
    // files does not store.
    for (const char* psz : {"padded.bik", "cut_padded.bik"})
        ASSERT_EQ(truncate((m_xDisc.Root() + "/Sounds/" + psz).c_str(), NEAR_2_GIB), 0) << psz;

    static std::vector<std::string> s_asReports;
    s_asReports.clear();
    const Console::OS::ReportHook pfnReport = Console::OS::SetReportHook([](const char* sz) { s_asReports.push_back(sz); });
    std::map<std::string, u32> auFrames;
    // The padded movie comes twice to check that it is reported once.
    for (const char* psz : {"Sounds/whole.bik", "Sounds/padded.bik", "Sounds/cut_padded.bik", "Sounds/junk.bik",
                            "Sounds/padded.bik"})
    {
        // The counter covers the whole process, so the difference is taken closely around opening,
        // playing and closing.
        const long long iBefore = BytesReadBy(getpid());
        M::Movie* m = M::Open(psz);
        ASSERT_NE(m, nullptr) << psz;
        u32 uFrames = 0;
        // The count is not raised on the frame that breaks out, so a 30-frame movie gives 29,
        // within the tolerance below. Reaching 2000 means the end never came.
        for (; uFrames < 2000; ++uFrames)
        {
            Console::OS::AdvanceTime(Console::OS::TIMER_CLOCK / 30);
            M::DoFrame(m);
            if (m->uFrameNum == m->uFrames)
                break;
            M::NextFrame(m);
        }
        M::Close(m);
        auFrames[psz] = uFrames;
        const long long iRead = BytesReadBy(getpid()) - iBefore;
        ASSERT_GE(iBefore, 0) << "the process's reads are not counted here";
        EXPECT_LT(iRead, 32ll << 20) << psz << ": read past its data";
    }
    Console::OS::SetReportHook(pfnReport);
    // Five opens give three lines: none for the whole stream, one for each damaged one. The count
    // of zeros is the padded size less the stream's own length.
    EXPECT_EQ(s_asReports,
              (std::vector<std::string>{"Movie: \"Sounds/padded.bik\" is damaged: it is padded: " +
                                            std::to_string(NEAR_2_GIB - off_t(xWhole.size())) +
                                            " bytes of zeros follow its end\n",
                                        "Movie: \"Sounds/cut_padded.bik\" is damaged: its end is missing\n",
                                        "Movie: \"Sounds/junk.bik\" is damaged: its end is missing\n"}));
    EXPECT_NEAR(auFrames["Sounds/whole.bik"], 30u, 1u);
    EXPECT_EQ(auFrames["Sounds/padded.bik"], auFrames["Sounds/whole.bik"]) << "it plays whole";
    EXPECT_GT(auFrames["Sounds/cut_padded.bik"], 10u);
    // Three quarters of about 30 frames is some 22, which lies between the two bounds.
    EXPECT_LT(auFrames["Sounds/cut_padded.bik"], auFrames["Sounds/whole.bik"]);
    EXPECT_LT(auFrames["Sounds/junk.bik"], 2000u) << "the junk ends it";
}
