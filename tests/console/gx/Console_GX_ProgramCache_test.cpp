// The program cache between runs: files used only whole, by the driver and
// for the sources they were written for, and a damaged file never reaches
// the driver.
#include "console/gx/Console_GX_ProgramCache.h"

#include <stdlib.h>

#include <cstring>
#include <dirent.h>
#include <functional>
#include <gtest/gtest.h>

#include "console/gx/Console_GX.h"
#include "tests/console/gx/GXTestScene.h"
#include "tests/support/ScratchFolder.h"

namespace PC = Console::GX::ProgramCache;

namespace
{
PC::Entry SomeEntry()
{
    PC::Entry x;
    x.sDriver = "Mesa\nllvmpipe (LLVM 15.0.6, 256 bits)\n4.5 (Core Profile) Mesa 22.3.6\n4.50\n";
    x.sVertex = "#version 330 core\nvoid main() { gl_Position = vec4(0.0); }\n";
    x.sFragment = "#version 330 core\nout vec4 o;\nvoid main() { o = vec4(1.0); }\n";
    x.uFormat = 0x8741;
    return x;
}

// The files of a folder, by full path.
std::vector<std::string> FilesIn(const std::string& sFolder)
{
    std::vector<std::string> as;
    if (DIR* p = opendir(sFolder.c_str()))
    {
        while (dirent* e = readdir(p))
        {
            if (e->d_name[0] != '.')
                as.push_back(sFolder + "/" + e->d_name);
        }
        closedir(p);
    }
    return as;
}

bool ReadFile(const std::string& sPath, std::vector<uint8_t>& rx)
{
    FILE* p = std::fopen(sPath.c_str(), "rb");
    if (p == nullptr)
        return false;
    rx.clear();
    uint8_t ac[4096];
    size_t n;
    while ((n = std::fread(ac, 1, sizeof(ac), p)) > 0)
        rx.insert(rx.end(), ac, ac + n);
    std::fclose(p);
    return true;
}

// XDG_CACHE_HOME pointed elsewhere while this lives.
class CacheHome
{
public:
    explicit CacheHome(const std::string& sPath)
    {
        const char* sz = std::getenv("XDG_CACHE_HOME");
        m_bHad = sz != nullptr;
        m_sOld = sz ? sz : "";
        setenv("XDG_CACHE_HOME", sPath.c_str(), 1);
    }
    ~CacheHome()
    {
        if (m_bHad)
            setenv("XDG_CACHE_HOME", m_sOld.c_str(), 1);
        else
            unsetenv("XDG_CACHE_HOME");
    }

private:
    bool m_bHad = false;
    std::string m_sOld;
};

void WriteFile(const std::string& sPath, const std::vector<uint8_t>& x)
{
    FILE* p = std::fopen(sPath.c_str(), "wb");
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(std::fwrite(x.data(), 1, x.size(), p), x.size());
    std::fclose(p);
}
} // namespace

TEST(GXProgramCache, AFileIsUsedOnlyByItsDriverForItsSources)
{
    ScratchFolder xScratch;
    const PC::Entry xEntry = SomeEntry();
    // The folder is made when missing.
    const std::string sPath = PC::FileFor(xScratch.File("a/b"), xEntry.sVertex, xEntry.sFragment);
    EXPECT_NE(sPath, PC::FileFor(xScratch.File("a/b"), xEntry.sVertex, xEntry.sFragment + " "));
    const std::vector<uint8_t> xBinary = ScratchPattern(3000, 7);
    ASSERT_TRUE(PC::Write(sPath, xEntry, xBinary));

    PC::Entry xWanted = SomeEntry();
    xWanted.uFormat = 0;
    std::vector<uint8_t> xRead;
    ASSERT_TRUE(PC::Read(sPath, xWanted, xRead));
    EXPECT_EQ(xRead, xBinary);
    EXPECT_EQ(xWanted.uFormat, xEntry.uFormat);

    // Another driver, or other sources at the same file, find nothing and
    // say nothing: the file is simply replaced.
    GXTest::Reports xReports;
    const struct
    {
        const char* szName;
        void (*pfnChange)(PC::Entry&);
    } cases[] = {
        {"another driver version", [](PC::Entry& x) { x.sDriver.replace(x.sDriver.find("22.3.6"), 6, "23.0.1"); }},
        {"another renderer", [](PC::Entry& x) { x.sDriver.replace(x.sDriver.find("LLVM 15"), 7, "LLVM 16"); }},
        {"other vertex code", [](PC::Entry& x) { x.sVertex += "\n"; }},
        {"other fragment code", [](PC::Entry& x) { x.sFragment[x.sFragment.size() - 5] = '0'; }},
    };
    for (const auto& c : cases)
    {
        PC::Entry xOther = SomeEntry();
        c.pfnChange(xOther);
        std::vector<uint8_t> x;
        EXPECT_FALSE(PC::Read(sPath, xOther, x)) << c.szName;
        EXPECT_TRUE(x.empty()) << c.szName;
    }
    EXPECT_TRUE(GXTest::Reports::Lines().empty());
    PC::Entry xAbsent = SomeEntry();
    EXPECT_FALSE(PC::Read(xScratch.File("none.bin"), xAbsent, xRead));
}

TEST(GXProgramCache, ADamagedFileIsRefusedWithADiagnostic)
{
    ScratchFolder xScratch;
    const PC::Entry xEntry = SomeEntry();
    const std::string sPath = xScratch.File("program.bin");
    ASSERT_TRUE(PC::Write(sPath, xEntry, ScratchPattern(5000, 3)));
    std::vector<uint8_t> xGood;
    ASSERT_TRUE(ReadFile(sPath, xGood));
    const size_t uHeader = 40;
    auto put64 = [](std::vector<uint8_t>& x, size_t uAt, uint64_t u) { std::memcpy(&x[uAt], &u, 8); };
    auto put32 = [](std::vector<uint8_t>& x, size_t uAt, uint32_t u) { std::memcpy(&x[uAt], &u, 4); };
    const struct
    {
        const char* szName;
        std::function<void(std::vector<uint8_t>&)> pfnDamage;
    } cases[] = {
        {"empty", [](std::vector<uint8_t>& x) { x.clear(); }},
        {"inside the header", [](std::vector<uint8_t>& x) { x.resize(17); }},
        {"header alone", [&](std::vector<uint8_t>& x) { x.resize(uHeader); }},
        {"binary cut short", [](std::vector<uint8_t>& x) { x.pop_back(); }},
        {"a byte too many", [](std::vector<uint8_t>& x) { x.push_back(0); }},
        {"not ours", [](std::vector<uint8_t>& x) { x[0] = 'X'; }},
        {"binary of a terabyte", [&](std::vector<uint8_t>& x) { put64(x, 24, uint64_t(1) << 40); }},
        {"binary of no bytes", [&](std::vector<uint8_t>& x) { put64(x, 24, 0); }},
        {"driver name of 4 GB", [&](std::vector<uint8_t>& x) { put32(x, 8, 0xFFFFFFFFu); }},
        {"sizes that wrap", [&](std::vector<uint8_t>& x) { put32(x, 12, 0x80000000u); put32(x, 16, 0x80000000u); }},
        {"a bit of the binary flipped", [](std::vector<uint8_t>& x) { x[x.size() - 100] ^= 0x10; }},
        {"a bit of the driver's name flipped", [&](std::vector<uint8_t>& x) { x[uHeader + 2] ^= 0x01; }},
    };
    for (const auto& c : cases)
    {
        std::vector<uint8_t> xBad = xGood;
        c.pfnDamage(xBad);
        WriteFile(sPath, xBad);
        GXTest::Reports xReports;
        PC::Entry xWanted = SomeEntry();
        std::vector<uint8_t> xRead(1, 0);
        EXPECT_FALSE(PC::Read(sPath, xWanted, xRead)) << c.szName;
        EXPECT_TRUE(xRead.empty()) << c.szName;
        EXPECT_TRUE(xReports.Saw("program cache file")) << c.szName;
    }
    // Written whole again, it reads.
    WriteFile(sPath, xGood);
    PC::Entry xWanted = SomeEntry();
    std::vector<uint8_t> xRead;
    EXPECT_TRUE(PC::Read(sPath, xWanted, xRead));
}

// Through the GL backend: a second run takes its programs from the cache
// and draws the same; damaged files are compiled again, drawing the same.
TEST(GXProgramCache, ASecondRunTakesItsProgramsFromTheCache)
{
    using namespace Console::GX;
    ScratchFolder xScratch;
    CacheHome xHome(xScratch.Path());
    constexpr int kSize = 16;
    static uint8_t s_auXfb[16];
    auto run = [&](std::vector<uint8_t>& rxPixels) {
        Config xConfig;
        xConfig.eBackend = BACKEND_GL;
        ASSERT_TRUE(Init(xConfig)) << GetInitError();
        GXTest::FlatColourSetUp(kSize);
        GXTest::Clear(kSize, Color{0, 0, 0, 0}, 0xFFFFFF, s_auXfb);
        SetBlendMode(BM_BLEND, BL_SRCALPHA, BL_INVSRCALPHA, LO_CLEAR);
        GXTest::Quad(2, 2, 12, 12, 0.5f, 0x40C02080);
        rxPixels = ReadEfbColour(0, 0, kSize, kSize);
        Shutdown();
    };
    std::vector<uint8_t> xFirst, xSecond, xThird;
    const uint64_t uFromCache = ProgramsFromCache();
    run(xFirst);
    const std::vector<std::string> asFiles = FilesIn(xScratch.File("dosk"));
    if (asFiles.empty())
        GTEST_SKIP() << "the GL driver gives no program binaries";
    EXPECT_EQ(ProgramsFromCache(), uFromCache);
    run(xSecond);
    EXPECT_EQ(ProgramsFromCache(), uFromCache + asFiles.size());
    EXPECT_EQ(xSecond, xFirst);

    for (const std::string& s : asFiles)
    {
        std::vector<uint8_t> x;
        ASSERT_TRUE(ReadFile(s, x));
        x[x.size() / 2 + 7] ^= 0xFF;
        WriteFile(s, x);
    }
    {
        GXTest::Reports xReports;
        run(xThird);
        EXPECT_TRUE(xReports.Saw("is damaged"));
    }
    EXPECT_EQ(ProgramsFromCache(), uFromCache + asFiles.size());
    EXPECT_EQ(xThird, xFirst);
}
