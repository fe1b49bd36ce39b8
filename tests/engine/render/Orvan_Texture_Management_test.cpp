/*
 * Follows a texture name through the table: an add reserves a slot, LoadTextures reads the pending
 * ones, and Reset frees what is not in the permanent group. The tests compare two arrays that
 * share the slot number: Loaded holds a state or the reset group, and s_apxTextureStorage holds
 * the platform's object. A slot can be loaded and have no object, which is how a missing or bad
 * picture appears. All of this is static state, so checks such as NumberOfTextures being 1 need a
 * table that starts empty.
 */
#include "engine/render/Orvan_Texture_Management.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "console/gx/Console_GX.h"
#include "engine/core/Orvan_CommandConsole.h"
#include "engine/core/Orvan_GetHashID.h"
#include "engine/files/Orvan_ChunkLoading_System.h"
#include "engine/files/Orvan_FileAccess.h"
#include "engine/platform/Orvan_GX_Texture_Management.h"
#include "tests/support/ConsoleCapture.h"
#include "tests/support/TextureTableFixture.h"
#include "tests/support/VerboseOutput.h"
#include "tools/ChunkFileWriter.h"
#include "tools/TPLWriter.h"

namespace GX = Console::GX;
using TM = Orvan_Texture_Management;

namespace
{
class TextureTable : public TextureTableFixture
{
protected:
    void WriteTexture(const std::string& xName) const
    {
        m_xDisc.Write("graphics/" + xName + ".tpl", TPLWriter_Write({TPLWriter_SolidRGB5A3(4, 4, 0x8000)}));
    }
    // The slot indexes the array directly, so the -1 of a refused add must not be passed in.
    static bool HasObject(int iSlot) { return Orvan_GX_Texture_Management::s_apxTextureStorage[iSlot] != nullptr; }
};
} // namespace

TEST_F(TextureTable, OneNameInAnySpellingIsOneSlot)
{
    // The file is written with a forward slash and .tpl, while the add below uses a backslash and
    // .bmp. The load finds it only if both are converted.
    WriteTexture("level/rock");
    bool bAdded = false;
    const int iSlot = TM::AddTextureWithResetGroup("level\\rock.bmp", TM::DEFAULT_RESET_GROUP, &bAdded);
    ASSERT_GE(iSlot, 0);
    EXPECT_TRUE(bAdded);
    EXPECT_EQ(TM::Loaded[iSlot], TM::SLOT_PENDING) << "adding only reserves the slot";
    TM::LoadTextures();
    EXPECT_EQ(TM::Loaded[iSlot], static_cast<i32>(TM::DEFAULT_RESET_GROUP));
    EXPECT_TRUE(HasObject(iSlot)) << "extension replaced by tpl, separators turned";

    for (const char* szSpelling : {"LEVEL\\ROCK.tga", "level/rock", "Level/Rock.tpl"})
    {
        SCOPED_TRACE(szSpelling);
        // Set to true first, so that false afterwards proves the call wrote the flag.
        bAdded = true;
        // Asking for the permanent group shows that a repeated add neither moves the slot to
        // another group nor takes a second slot.
        EXPECT_EQ(TM::AddTextureWithResetGroup(szSpelling, TM::PERMANENT_RESET_GROUP, &bAdded), iSlot);
        EXPECT_FALSE(bAdded);
        EXPECT_EQ(TM::Loaded[iSlot], static_cast<i32>(TM::DEFAULT_RESET_GROUP)) << "a found name keeps its group";
    }
    EXPECT_EQ(TM::NumberOfTextures, 1);
    // An empty or null name gets no slot, and the flag pointer may be null.
    EXPECT_EQ(TM::AddTextureWithResetGroup("", TM::DEFAULT_RESET_GROUP, nullptr), -1);
    EXPECT_EQ(TM::AddTextureWithResetGroup(nullptr, TM::DEFAULT_RESET_GROUP, nullptr), -1);
}

TEST_F(TextureTable, APermanentTextureLoadsAtOnceAndSurvivesReset)
{
    WriteTexture("level");
    WriteTexture("font");
    const int iLevel = TM::AddTextureWithResetGroup("level", TM::DEFAULT_RESET_GROUP, nullptr);
    // No LoadTextures call follows: adding to the permanent group does the loading itself.
    const int iFont = TM::AddTextureWithResetGroup("font", TM::PERMANENT_RESET_GROUP, nullptr);
    // The pending level texture was loaded first, in its own group.
    EXPECT_EQ(TM::Loaded[iLevel], static_cast<i32>(TM::DEFAULT_RESET_GROUP));
    EXPECT_EQ(TM::Loaded[iFont], static_cast<i32>(TM::PERMANENT_RESET_GROUP));
    // The permanent group must not stay current, or whatever took the current group later would
    // outlive a Reset.
    EXPECT_EQ(TM::s_uCurResetGroup, TM::DEFAULT_RESET_GROUP);

    // Nothing loads after this add, so the slot is still pending when Reset runs.
    const int iPending = TM::AddTextureWithResetGroup("never_loaded", TM::DEFAULT_RESET_GROUP, nullptr);
    TM::Reset();
    EXPECT_EQ(TM::Loaded[iLevel], TM::SLOT_FREE);
    EXPECT_EQ(TM::Loaded[iPending], TM::SLOT_FREE) << "pending textures are released too";
    EXPECT_FALSE(HasObject(iLevel));
    EXPECT_TRUE(HasObject(iFont));
    // The name lookup must agree with the slots: the kept texture still answers to its hash, and a
    // released one no longer does, so its old name cannot lead to a reused slot.
    EXPECT_EQ(TM::GetIndexFromHashID(Orvan_GetHashID_IgnoreExtension("font")), iFont);
    EXPECT_EQ(TM::GetIndexFromHashID(Orvan_GetHashID_IgnoreExtension("level")), -1);
    // Released slots are handed out again, the highest released first.
    EXPECT_EQ(TM::AddTextureWithResetGroup("again", TM::DEFAULT_RESET_GROUP, nullptr), iPending);
}

TEST_F(TextureTable, AMissingFileCountsAsLoadedAndIsNeverRetried)
{
    const int iSlot = TM::AddTextureWithResetGroup("missing", TM::DEFAULT_RESET_GROUP, nullptr);
    TM::LoadTextures();
    EXPECT_EQ(TM::Loaded[iSlot], static_cast<i32>(TM::DEFAULT_RESET_GROUP));
    EXPECT_FALSE(HasObject(iSlot));
    // The file exists from here on, so only the slot's loaded state keeps it from being read. The
    // add of another name gives the second LoadTextures something pending to work on.
    WriteTexture("missing");
    TM::AddTextureWithResetGroup("other", TM::DEFAULT_RESET_GROUP, nullptr);
    TM::LoadTextures();
    EXPECT_FALSE(HasObject(iSlot));

    // A file that is no texture leaves the slot loaded and empty too.
    m_xDisc.Write("graphics/broken.tpl", {0x00, 0x20, 0xAF, 0x30, 0, 0, 0, 9});
    const int iBroken = TM::AddTextureWithResetGroup("broken", TM::DEFAULT_RESET_GROUP, nullptr);
    TM::LoadTextures();
    EXPECT_GT(TM::Loaded[iBroken], 0);
    EXPECT_FALSE(HasObject(iBroken));
}

// A picture that cannot be used is named in one line, whatever is wrong
// with it, and the slot stays loaded without a texture.
TEST_F(TextureTable, APictureThatCannotBeUsedIsNamedInOneLine)
{
    // The "cut" case takes the first half of this valid file: it starts with the right bytes but
    // ends too early.
    const std::vector<u8> xGood = TPLWriter_Write({TPLWriter_SolidRGB5A3(4, 4, 0x8000)});
    // The flag bWrite tells an absent file from an empty one, since both have no bytes. pszLine is
    // searched for as a part of the line, so the last two cases can share the general wording.
    const struct
    {
        const char* pszName;
        std::vector<u8> xBytes;
        bool bWrite;
        const char* pszLine;
    } axCases[] = {
        {"absent", {}, false, "Texture graphics/absent.tpl cannot be loaded: there is no such file"},
        {"empty", {}, true, "Texture graphics/empty.tpl cannot be loaded: it is empty"},
        {"noise", {0x00, 0x20, 0xAF, 0x30, 0, 0, 0, 9}, true, "the image cannot be used"},
        {"cut", std::vector<u8>(xGood.begin(), xGood.begin() + long(xGood.size() / 2)), true,
         "the image cannot be used"},
    };
    for (const auto& c : axCases)
    {
        SCOPED_TRACE(c.pszName);
        if (c.bWrite)
            m_xDisc.Write(std::string("graphics/") + c.pszName + ".tpl", c.xBytes);
        // Drains the lines printed so far, so that the count below covers this case alone. Slots
        // of earlier cases add nothing, as they count as loaded and are not tried again.
        NewConsoleLines();
        const int iSlot = TM::AddTextureWithResetGroup(c.pszName, TM::DEFAULT_RESET_GROUP, nullptr);
        TM::LoadTextures();
        const std::vector<std::string> asLines = NewConsoleLines();
        ASSERT_EQ(asLines.size(), 1u) << ::testing::PrintToString(asLines);
        EXPECT_NE(asLines[0].find(c.pszLine), std::string::npos) << asLines[0];
        // The general wording does not contain the file's name, so the name is looked for
        // separately.
        EXPECT_NE(asLines[0].find(c.pszName), std::string::npos) << asLines[0];
        EXPECT_GT(TM::Loaded[iSlot], 0);
        EXPECT_FALSE(HasObject(iSlot));
    }
}

// The textures a file names that it should have held (a level's pictures,
// lost with the rest of a damaged level) are that file's: once its one line
// is out they are not named again, but with --verbose. A whole file's
// missing texture is named.
TEST_F(TextureTable, TheTexturesADamagedFileNamedAreSaidInItsLine)
{
    // Builds a file with one TEXT chunk that names one texture, followed, if damaged, by a chunk
    // header whose size runs past the end.
    const auto Level = [](const char* pszTexture, bool bDamaged) {
        ChunkFileWriter w;
        std::vector<u8> xName(std::strlen(pszTexture) + 1, 0);
        std::memcpy(xName.data(), pszTexture, xName.size() - 1);
        // The name keeps its terminating zero and is padded to a multiple of four: "lost" is 5
        // bytes with the zero, (5 + 3) & ~3 = 8, and "absent" goes from 7 to 8.
        xName.resize((xName.size() + 3) & ~size_t(3), 0);
        w.AddChunk(Orvan_ChunkID("TEXT"), 2, 0, {1}, xName);
        if (bDamaged)
        {
            // A chunk that declares more than the file holds: the rest is lost.
            for (const u32 u : {Orvan_ChunkID("ZZZZ"), 0x00100000u, 0u, 0u})
                w.AddRawU32(u);
            return w.FinishPlainFile(false);
        }
        return w.FinishPlainFile();
    };
    // Neither texture is on the disc. The two files differ only in the damage, so that alone
    // decides whether the missing picture is named.
    m_xDisc.Write("envs/damaged.vela", Level("lost", true));
    m_xDisc.Write("envs/whole.vela", Level("absent", false));
    for (const bool bVerbose : {false, true})
    {
        // Stays empty in the quiet pass; in the verbose pass the object lives until the end of the
        // iteration.
        std::optional<VerboseOutput> xVerbose;
        if (bVerbose)
            xVerbose.emplace();
        SCOPED_TRACE(bVerbose ? "verbose" : "quiet");
        // Every file may be named again.
        Orvan_FileAccess::Shutdown();
        Orvan_FileAccess::Initialise();
        // Without this the second pass would find both names already loaded and would not try
        // their files again. The lines are drained after it, so that only the loading below is
        // counted.
        TM::Reset();
        NewConsoleLines();
        Orvan_ChunkLoading_System::LoadOrvanFile("envs/damaged.vela");
        Orvan_ChunkLoading_System::LoadOrvanFile("envs/whole.vela");
        TM::LoadTextures();
        std::vector<std::string> axLines = NewConsoleLines();
        ASSERT_EQ(axLines.size(), bVerbose ? 3u : 2u) << ::testing::PrintToString(axLines);
        EXPECT_EQ(axLines[0].rfind("File envs/damaged.vela: chunk 'ZZZZ'", 0), 0u) << axLines[0];
        // The damage line must come first, but the order of the texture lines is left open.
        // Sorted, "absent" comes before "lost".
        std::sort(axLines.begin() + 1, axLines.end());
        EXPECT_EQ(axLines[1], "Texture graphics/absent.tpl cannot be loaded: there is no such file");
        if (bVerbose)
        {
            EXPECT_EQ(axLines[2], "Texture graphics/lost.tpl cannot be loaded: there is no such file");
        }
    }
}

TEST_F(TextureTable, TheTableHoldsThreeHundredAndFiftyNames)
{
    // The loop adds t2 to t349, 348 names, and t0 and t1 take the last two slots. Then t350 is one
    // too many, and the refusal leaves the count unchanged.
    for (int i = 2; i < TM::MAX_TEXTURES; ++i)
        ASSERT_GE(TM::AddTextureWithResetGroup(("t" + std::to_string(i)).c_str(), TM::DEFAULT_RESET_GROUP, nullptr), 0);
    EXPECT_GE(TM::AddTextureWithResetGroup("t0", TM::DEFAULT_RESET_GROUP, nullptr), 0);
    EXPECT_GE(TM::AddTextureWithResetGroup("t1", TM::DEFAULT_RESET_GROUP, nullptr), 0);
    EXPECT_EQ(TM::AddTextureWithResetGroup("t350", TM::DEFAULT_RESET_GROUP, nullptr), -1);
    EXPECT_EQ(TM::NumberOfTextures, TM::MAX_TEXTURES);
}

TEST_F(TextureTable, ChunkLocalIndicesConvertOnlyInsideTheirList)
{
    // Three entries, so the local indices 0 to 2 are valid. Inside the list -1 means not filled
    // yet; an index outside gives 0, which can also be a real slot.
    TM::NewConversionList(3);
    EXPECT_EQ(TM::ConvertIndex(1), -1) << "filled with -1";
    const int iSlot = TM::AddTexture("a", 1);
    EXPECT_EQ(TM::ConvertIndex(1), iSlot);
    // Outside the list: slot 0, kept for data that may rely on it.
    EXPECT_EQ(TM::ConvertIndex(3), 0);
    EXPECT_EQ(TM::ConvertIndex(-1), 0);
    TM::AddTexture("b", 7); // an index outside the list is not recorded
    EXPECT_EQ(TM::ConvertIndex(7), 0);
}
