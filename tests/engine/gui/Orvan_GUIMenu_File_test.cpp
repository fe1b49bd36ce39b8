/*
 * Writes GUI files with the chunk writer, whole or broken at a chosen spot, loads them and checks
 * which pages the menu system then holds. Many tests start from ThreeButtonPage, change one field
 * or byte, and look the page up by the id of its path. A refusal shows in two ways: the page is
 * missing, and the console has gained an exact line. NewConsoleLines hands over the lines gathered
 * since its last call, so tests call it once before the step they check. Pages stay loaded within
 * a test, so loops over cases destroy them all first.
 */
#include "engine/core/Orvan_Endian.h"
#include "engine/core/Orvan_Viewport.h"
#include "engine/gui/Orvan_GUIMenu_ConsoleBindings.h"
#include "engine/gui/Orvan_GUIMenu_Element.h"
#include "engine/gui/Orvan_GUIMenu_Element_Text.h"
#include "engine/gui/Orvan_GUIMenu_Modifier.h"
#include "tests/engine/gui/GuiTestSupport.h"
#include "tests/support/ConsoleCapture.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <utility>

namespace
{
using namespace GuiChunkWriter;
using GUISys = Orvan_GUIMenu_System;

// Tests break this page by child index, so the order matters: 0 is Play, 1 is Options, 2 is the
// text Title. Glow hangs under Play.
Object ThreeButtonPage()
{
    Object xPage = Page("Main");
    xPage.xChildren = {Button("Play", 10, 20), Button("Options", 10, 60), Text("Title", u"Hello", 5, 5, 100, 20)};
    xPage.xChildren[0].xChildren = {Image("Glow", 1, 2, 30, 10)};
    return xPage;
}

// A screen wide enough that the console keeps each line whole.
struct WideScreen
{
    // Set before the constructor's body runs, so it holds the old width, which the destructor puts
    // back.
    u32 uWas = Orvan_Viewport::Width;
    WideScreen() { Orvan_Viewport::Width = 8192; }
    ~WideScreen() { Orvan_Viewport::Width = uWas; }
};

// Each page loaded, by id, with the number of objects in its tree.
u32 ObjectsUnder(const Orvan_GUIMenu_Root* px)
{
    // Counts the objects below px but not px itself, skipping empty slots. For ThreeButtonPage
    // that is 4: Play, Glow, Options and Title.
    u32 n = 0;
    for (u32 i = 0; i < px->GetContainerCount(); ++i)
        if (const Orvan_GUIMenu_Root* pxChild = px->GetContainerItem(i))
            n += 1 + ObjectsUnder(pxChild);
    return n;
}

std::vector<std::pair<u32, u32>> PagesLoaded()
{
    // Kept in the system's page order, so two results are equal only when the same pages stand in
    // the same order with trees of the same size.
    std::vector<std::pair<u32, u32>> x;
    for (u32 i = 0; i < GUISys::GetPageCount(); ++i)
        x.emplace_back(GUISys::GetPage(i)->GetID(), ObjectsUnder(GUISys::GetPage(i)));
    return x;
}
} // namespace

using GuiFile = GuiTestBase;

TEST_F(GuiFile, APageIsReadWithItsTreeIdsAndPositions)
{
    ASSERT_TRUE(LoadPage(ThreeButtonPage()));
    ASSERT_EQ(GUISys::GetPageCount(), 1u);
    Orvan_GUIMenu_Menu_Page* pxPage = GUISys::FindMenuPageByID(Id("Main"));
    ASSERT_NE(pxPage, nullptr);
    EXPECT_EQ(pxPage->GetContainerCount(), 3u);
    EXPECT_EQ(pxPage->m_uReferenceCount, 1u);
    Orvan_GUIMenu_Root* pxGlow = Find("Main/Play/Glow");
    ASSERT_NE(pxGlow, nullptr);
    EXPECT_EQ(pxGlow->GetType(), 1001u);
    EXPECT_EQ(pxGlow->GetParent(), Find("Main/Play"));
    // A world position is the parent's plus the object's own: Play at 10, 20 and Glow at 1, 2 give
    // 11, 22.
    EXPECT_FLOAT_EQ(pxGlow->GetWorldPos().x, 11.0f);
    EXPECT_FLOAT_EQ(pxGlow->GetWorldPos().y, 22.0f);
    EXPECT_EQ(GUISys::FindParentMenuOfObjectID(Id("Main/Play/Glow")), pxPage);
    EXPECT_NE(GUISys::FindWidgetObjectByID(Id("Main/Options")), nullptr);
    EXPECT_EQ(GUISys::FindWidgetObjectByID(Id("Main/Title")), nullptr) << "a text is no widget";
    // Ids of objects made at run time come from their path.
    pxGlow->SetName("Shine");
    EXPECT_EQ(pxGlow->GetID(), Id("Main/Play/Glow")) << "renaming keeps the id";
    // Builds the id again from the names now on the path, so Shine takes the place of Glow in it.
    pxGlow->GenerateHashID();
    EXPECT_EQ(pxGlow->GetID(), Id("Main/Play/Shine"));
}

TEST_F(GuiFile, LoadingAPageTwiceKeepsTheFirstAndCountsBoth)
{
    ASSERT_TRUE(LoadPage(ThreeButtonPage()));
    Orvan_GUIMenu_Menu_Page* pxFirst = GUISys::FindMenuPageByID(Id("Main"));
    ASSERT_TRUE(LoadPage(ThreeButtonPage()));
    EXPECT_EQ(GUISys::GetPageCount(), 1u);
    EXPECT_EQ(GUISys::FindMenuPageByID(Id("Main")), pxFirst);
    EXPECT_EQ(pxFirst->m_uReferenceCount, 2u);
    // Two loads need two destroys: the first lowers the count from 2 to 1 and returns 0, the
    // second removes the page and returns 1.
    EXPECT_EQ(GUISys::DestroyMenuPage(Id("Main"), false), 0u);
    EXPECT_TRUE(GUISys::DoesMenuPageExist(Id("Main")));
    EXPECT_EQ(GUISys::DestroyMenuPage(Id("Main"), false), 1u);
    EXPECT_FALSE(GUISys::DoesMenuPageExist(Id("Main")));
}

// Records carry no lengths: anything the reader cannot take throws the page
// away whole, so nothing is read from the wrong place.
TEST_F(GuiFile, RecordsTheReaderCannotTakeDropTheWholePage)
{
    struct Case
    {
        const char* pszWhat;
        // Edits a fresh ThreeButtonPage before it is written; children 0 and 1 are buttons and 2
        // is the text, so the index picks the kind of record that is broken.
        void (*pfnBreak)(Object&);
        bool bLoaded;
    };
    // The limits for buttons and texts are tested from both sides: 3 is taken and 4 refused for a
    // button, 7 and 8 for a text.
    const Case axCases[] = {
        {"button at its newest version", [](Object& x) { x.xChildren[0].uVersion = 3; }, true},
        {"button one version too new", [](Object& x) { x.xChildren[0].uVersion = 4; }, false},
        {"text at its newest version", [](Object& x) { x.xChildren[2].uVersion = 7; }, true},
        {"text one version too new", [](Object& x) { x.xChildren[2].uVersion = 8; }, false},
        {"an unknown type", [](Object& x) { x.xChildren[1].uType = 1999; }, false},
        {"a base part too new", [](Object& x) { x.xChildren[1].uRootVersion = 12; }, false},
        {"a widget part too new", [](Object& x) { x.xChildren[1].uWidgetVersion = 2; }, false},
        {"an element part too new", [](Object& x) { x.xChildren[2].uElementVersion = 1; }, false},
        {"a modifier of another version", [](Object& x) { x.xChildren[2].xModifiers = {Modifier{.uVersion = 1}}; }, false},
        {"a page inside a page", [](Object& x) { x.xChildren[1].xChildren = {Page("Inner")}; }, false},
        {"a page version newer than known (read as the newest)", [](Object& x) { x.uVersion = 9; }, true},
    };
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.pszWhat);
        // Without this, a page left by an earlier case that loaded would still be found after a
        // refusal, and the check below would see the wrong page.
        GUISys::DestroyAllMenuPages();
        Object xPage = ThreeButtonPage();
        c.pfnBreak(xPage);
        ASSERT_TRUE(LoadPage(xPage));
        EXPECT_EQ(GUISys::DoesMenuPageExist(Id("Main")), c.bLoaded);
    }
}

TEST_F(GuiFile, CutOrOversizedPagesAreRefusedWithoutHarm)
{
    const std::vector<u8> xBody = PageBody(ThreeButtonPage());
    // The cuts leave the first 8 bytes, a third, half, and everything but the last 4 bytes, so the
    // reader runs dry at the start, in the middle and at the very end.
    for (size_t uCut : {size_t(8), xBody.size() / 3, xBody.size() / 2, xBody.size() - 4})
    {
        GUISys::DestroyAllMenuPages();
        ChunkFileWriter x;
        // The body is cut before it is wrapped, so the chunk itself is whole and it is the page's
        // record that ends early.
        x.AddChunk(UIMP, 0, 0, {}, std::vector<u8>(xBody.begin(), xBody.begin() + static_cast<long>(uCut)));
        Load(x);
        EXPECT_FALSE(GUISys::DoesMenuPageExist(Id("Main"))) << uCut;
    }
    // A count of children far beyond the chunk.
    ChunkFileWriter xHuge;
    std::vector<u8> xHugeBody = PageBody(Page("Main"));
    // The page's last words: size (2), child count, start-up widget, the
    // ignored string and word, two commands (3 words each), page flags.
    const size_t uCountAt = xHugeBody.size() - 4 * (1 + 1 + 1 + 6 + 1 + 1);
    // Numbers are stored with the high byte first, so this byte turns a count of 0 children into
    // 0x7F000000, over two thousand million. The offset is 11 words, or 44 bytes, from the end of
    // the body.
    xHugeBody[uCountAt] = 0x7F;
    xHuge.AddChunk(UIMP, 0, 0, {}, xHugeBody);
    Load(xHuge);
    EXPECT_FALSE(GUISys::DoesMenuPageExist(Id("Main"))) << "child count";
    Object xDeep = Page("Main");
    Object* px = &xDeep;
    // Each turn gives px one group and steps into it, making 40 groups nested one in the other. px
    // stays valid because the vector it points into is not changed again.
    for (int i = 0; i < 40; ++i)
    {
        px->xChildren = {Group("g" + std::to_string(i))};
        px = &px->xChildren[0];
    }
    GUISys::DestroyAllMenuPages();
    ASSERT_TRUE(LoadPage(xDeep));
    EXPECT_FALSE(GUISys::DoesMenuPageExist(Id("Main"))) << "nesting is bounded";
    // Wrong chunk version or object type: refused, nothing made.
    ChunkFileWriter xWrong;
    xWrong.AddChunk(UIMP, 1, 0, {}, xBody);
    std::vector<u8> xNotPage = xBody;
    // Byte 7 is the low byte of the second word, the object's type; 2 is not the type of a page.
    xNotPage[7] = 2;
    xWrong.AddChunk(UIMP, 0, 0, {}, xNotPage);
    Load(xWrong);
    // One check covers both chunks, as no page was left from the steps before: neither the wrong
    // chunk version nor the wrong type may add one.
    EXPECT_EQ(GUISys::GetPageCount(), 0u);
}

// A GUI file whose chunk is refused, or that is cut inside its closing
// header, is named in one line, once however often it is loaded; an intact
// one in none. Without a file (a chunk in memory) a refused page gets its
// plain line each time.
TEST_F(GuiFile, ADamagedFileIsNamedInOneLineOnce)
{
    const WideScreen xScreen;
    // Makes a file's bytes from a function that adds its chunks, so each row of the table below
    // can hold a complete file.
    const auto File = [](void (*pfnAdd)(ChunkFileWriter&)) {
        ChunkFileWriter x;
        pfnAdd(x);
        return x.FinishPlainFile();
    };
    const std::vector<u8> xIntact = File([](ChunkFileWriter& x) { AddPage(x, ThreeButtonPage()); });
    std::vector<u8> xCut = xIntact;
    // The 5 missing bytes all belong to the closing header, and the page's chunk before it is
    // whole. That is why this row expects both a line and a loaded page.
    xCut.resize(xCut.size() - 5);
    // Each row pairs a file with the text expected after its name. In the sounds row the body is
    // two words, a count of 3 and a single entry, so three names cannot fit.
    const struct
    {
        const char* pszFile;
        std::vector<u8> xBytes;
        const char* pszProblem; // empty: no line
        bool bPage;
    } axCases[] = {
        {"GUIMenu/Intact.guiBE", xIntact, "", true},
        {"GUIMenu/Cut.guiBE", xCut, "the closing chunk header is cut short", true},
        {"GUIMenu/Refused.guiBE", File([](ChunkFileWriter& x) {
             Object xPage = ThreeButtonPage();
             xPage.xChildren[2].xModifiers = {Modifier{.uVersion = 1}};
             AddPage(x, xPage);
         }),
         "a modifier record of an unknown version (1); the page is not loaded", false},
        {"GUIMenu/NotAPage.guiBE", File([](ChunkFileWriter& x) {
             std::vector<u8> xBody = PageBody(ThreeButtonPage());
             xBody[7] = 2;
             x.AddChunk(UIMP, 0, 0, {}, xBody);
         }),
         "an object of type 2 is not a page", false},
        {"GUIMenu/Sequences.guiBE", File([](ChunkFileWriter& x) {
             AddSequences(x, {Sequence{.xName = "good"}, Sequence{.xName = "bad", .uVersion = 3}});
         }),
         "sequence \"bad\" refused: a record of an unknown version (3)", false},
        {"GUIMenu/Sounds.guiBE", File([](ChunkFileWriter& x) { x.AddChunk(UIAU, 0, 0, {}, {0, 0, 0, 3, 0, 0, 0, 42}); }),
         "3 sound names do not fit the chunk", false},
    };
    for (const auto& c : axCases)
    {
        SCOPED_TRACE(c.pszFile);
        GUISys::DestroyAllMenuPages();
        m_xDisc.Write(c.pszFile, c.xBytes);
        // Called only to drop the lines so far; the later call then returns those of the two loads
        // and no others.
        NewConsoleLines();
        EXPECT_TRUE(Orvan_ChunkLoading_System::LoadOrvanFile(c.pszFile));
        EXPECT_TRUE(Orvan_ChunkLoading_System::LoadOrvanFile(c.pszFile));
        const std::vector<std::string> xWanted =
            *c.pszProblem ? std::vector<std::string>{std::string("File ") + c.pszFile + ": " + c.pszProblem}
                          : std::vector<std::string>{};
        EXPECT_EQ(NewConsoleLines(), xWanted);
        EXPECT_EQ(GUISys::DoesMenuPageExist(Id("Main")), c.bPage);
    }

    Object xPage = ThreeButtonPage();
    xPage.xChildren[2].xModifiers = {Modifier{.uVersion = 1}};
    const std::vector<u8> xBody = PageBody(xPage);
    Orvan_Chunk_GUIMenu xChunk;
    for (int i = 0; i < 2; ++i)
    {
        // A stream over plain memory has no file name to give, and a new one is made each turn so
        // that both start at the first byte.
        Orvan_Chunk_Memory_Stream xStream(xBody.data(), static_cast<u32>(xBody.size()));
        // Process returns 1 although the page is refused, so its result cannot be used to detect a
        // refusal.
        EXPECT_EQ(xChunk.Process(xStream), 1);
    }
    const std::string xLine = "GUI: a modifier record of an unknown version (1); the page is not loaded";
    EXPECT_EQ(NewConsoleLines(), (std::vector<std::string>{xLine, xLine}));
    EXPECT_FALSE(GUISys::DoesMenuPageExist(Id("Main")));
}

// Every chunk of every page file of the demo disc, each byte of its header
// flipped in turn (bit 6, so that a version it makes is above every one a
// reader takes) on a copy loaded twice: a flip its reader refuses (of the
// id, the size, the version) is named in the copy's one line, and nothing
// else is said; a flip of a field the chunk's reader does not read (the
// flags, a resource's version) costs nothing: no line, the same pages.
TEST_F(GuiFile, AFlippedChunkHeaderOfAnyPageFileOfTheDiscIsNamedInOneLine)
{
    const WideScreen xScreen;
    std::vector<std::filesystem::path> axFiles;
    for (const auto& x : std::filesystem::directory_iterator(std::string(DOSK_BINARY_DIR) + "/disc/GUIMenu"))
        axFiles.push_back(x.path());
    // A directory is listed in no fixed order; sorting gives each run the same order of files and
    // the same numbered copies.
    std::sort(axFiles.begin(), axFiles.end());
    // With no files the loops below would check nothing and the test would pass.
    ASSERT_FALSE(axFiles.empty());
    // Runs on across all files, so every load pair gets a name not used before. A reused name
    // could lose its line, since a damaged file is named only once.
    u32 uCopies = 0;
    for (const std::filesystem::path& xPath : axFiles)
    {
        SCOPED_TRACE(xPath.filename().string());
        std::ifstream xIn(xPath, std::ios::binary);
        const std::vector<u8> xIntact{std::istreambuf_iterator<char>(xIn), std::istreambuf_iterator<char>()};
        // The loads of a copy: the pages after the first, the lines of both.
        const auto Load = [&](const std::vector<u8>& xBytes, std::vector<std::string>& raxLines, std::string& rszCopy) {
            rszCopy = "GUIMenu/" + std::to_string(uCopies++) + "_" + xPath.filename().string();
            m_xDisc.Write(rszCopy, xBytes);
            GUISys::DestroyAllMenuPages();
            NewConsoleLines();
            Orvan_ChunkLoading_System::LoadOrvanFile(rszCopy.c_str());
            // Taken between the two loads, so the pages are those that a single load makes.
            const std::vector<std::pair<u32, u32>> xPages = PagesLoaded();
            Orvan_ChunkLoading_System::LoadOrvanFile(rszCopy.c_str());
            raxLines = NewConsoleLines();
            return xPages;
        };
        std::vector<std::string> axLines;
        std::string szCopy;
        const std::vector<std::pair<u32, u32>> xWhole = Load(xIntact, axLines, szCopy);
        EXPECT_FALSE(xWhole.empty());
        EXPECT_EQ(axLines, std::vector<std::string>{});
        std::vector<size_t> axChunks;
        // The first chunk starts at byte 8. A header begins with the id and then a size that
        // includes the header, so a chunk of 100 bytes at 8 puts the next one at 108. An id of 0
        // marks the closing header and ends the walk.
        for (size_t uAt = 8; uAt + Orvan_Chunk_Header::BASE_LENGTH <= xIntact.size() &&
                             Orvan_BE_ReadU32(&xIntact[uAt]) != 0;
             uAt += Orvan_BE_ReadU32(&xIntact[uAt + 4]))
            axChunks.push_back(uAt);
        ASSERT_FALSE(axChunks.empty());
        for (size_t uAt : axChunks)
        {
            const u32 uID = Orvan_BE_ReadU32(&xIntact[uAt]);
            for (u32 uByte = 0; uByte < Orvan_Chunk_Header::BASE_LENGTH; ++uByte)
            {
                SCOPED_TRACE("chunk at " + std::to_string(uAt) + ", header byte " + std::to_string(uByte));
                std::vector<u8> xFlipped = xIntact;
                // Exclusive or turns over one bit and leaves the rest: 0x00 becomes 0x40, and a
                // version of 0 flipped in its lowest byte becomes 64.
                xFlipped[uAt + uByte] ^= 0x40;
                // Bytes 0 to 3 are the id, 4 to 7 the size and 8 to 11 the version. A flip must be
                // noticed in the first eight for any chunk, and in the version for all but RSCF
                // chunks; later bytes must make no difference.
                const bool bRead = uByte < 8 || (uByte < 12 && uID != Orvan_ChunkID("RSCF"));
                const std::vector<std::pair<u32, u32>> xPages = Load(xFlipped, axLines, szCopy);
                if (!bRead)
                {
                    EXPECT_EQ(axLines, std::vector<std::string>{});
                    EXPECT_EQ(xPages, xWhole);
                    continue;
                }
                // Stops the test here if there is no line, because the next check reads
                // axLines[0].
                ASSERT_EQ(axLines.size(), 1u) << ::testing::PrintToString(axLines);
                // Searching backwards from position 0 can match only at the very start, so this
                // tests for a prefix; the wording after the file name is left open.
                EXPECT_EQ(axLines[0].rfind("File " + szCopy + ": ", 0), 0u) << axLines[0];
            }
        }
    }
}

// A command of a page file that the console does not know is not run: the
// file's one line names it, however often the page runs it, while the
// page's other commands run; once the console has it, it runs. One made
// without a file (or read from memory) is the console's to name, each time.
TEST_F(GuiFile, APageCommandTheConsoleDoesNotKnowIsNamedOnceWithItsFile)
{
    using namespace GuiTest;
    const WideScreen xScreen;
    Object xPage = ThreeButtonPage();
    // Test.Later is not registered at this point, while SetUp has registered Test.A, so opening
    // fails its command and closing runs one.
    xPage.xInit = {16, "Test.Later", "open"};
    xPage.xDeInit = {16, "Test.A", "closed"};
    ChunkFileWriter x;
    AddPage(x, xPage);
    NewConsoleLines();
    ASSERT_TRUE(Load(x, "GUIMenu/Commands.guiBE"));
    // An ASSERT that fails in here leaves only the lambda; the test goes on with its next line.
    const auto OpenAndClose = [&] {
        ASSERT_EQ(GUISys::OpenMenuPage(Id("Main"), true, false), 1u);
        Frames(2);
        ASSERT_EQ(GUISys::CloseMenuPage(Id("Main")), 1u);
        Frames(2);
    };
    // Three rounds try the unknown command three times and the known one three times, to be seen
    // as one console line against three runs.
    for (int i = 0; i < 3; ++i)
        OpenAndClose();
    EXPECT_EQ(NewConsoleLines(), std::vector<std::string>{"File GUIMenu/Commands.guiBE: a page runs \"Test.Later\", "
                                                          "which is no console command or variable"});
    EXPECT_EQ(g_xRun, (std::vector<std::string>{"A closed", "A closed", "A closed"}));
    // A copy (a list's entries are copies of its template) keeps the file.
    Orvan_GUIMenu_ConsoleCmd xCopy;
    xCopy.Copy(&GUISys::FindMenuPageByID(Id("Main"))->GetInitCommand());
    EXPECT_FALSE(xCopy.Execute(nullptr, nullptr));
    // The copy fails as the page's own command does but adds no line, because the file has already
    // been named for this command.
    EXPECT_EQ(NewConsoleLines(), std::vector<std::string>{});
    g_xRun.clear();
    // The page is not loaded again after this, so the next opening shows that a command is looked
    // up when it runs and not when the page is read.
    Orvan_CommandConsole::AddCmd(u"Test.Later", &RecordB, Orvan_CommandConsole::REMOVE_AT_SHUTDOWN, 0);
    OpenAndClose();
    EXPECT_EQ(g_xRun, (std::vector<std::string>{"B open", "A closed"}));
    EXPECT_EQ(NewConsoleLines(), std::vector<std::string>{});

    Orvan_GUIMenu_ConsoleCmd xMade;
    xMade.Set("Test.Never", "");
    EXPECT_FALSE(xMade.Execute(nullptr, nullptr));
    EXPECT_FALSE(xMade.Execute(nullptr, nullptr));
    const std::string szUnknown = "Invalid command or variable 'Test.Never'.";
    EXPECT_EQ(NewConsoleLines(), (std::vector<std::string>{szUnknown, szUnknown}));
}

TEST_F(GuiFile, RootPartFieldsFollowTheirVersions)
{
    Object xPage = Page("P");
    Object xOld = Image("Old", 0, 0, 1, 1);
    // Old and New differ only in the version of their base part. With the same stored 32, version
    // 6 comes out as 32 + 1024 = 1056 and version 7 as 32.
    xOld.uRootVersion = 6;
    xOld.uFlags = 32;
    Object xNew = Image("New", 0, 0, 1, 1);
    xNew.uRootVersion = 7;
    xNew.uFlags = 32;
    Object xThree = Image("Three", 0, 0, 1, 1);
    xThree.xDisplayConditions = {{1, 1}, {5, 4}, {9, 9}};
    Object xBlank = Image("Blank", 0, 0, 1, 1);
    xBlank.uRootVersion = 5;
    xBlank.xConditions = {{"", "1", 1}};
    Object xMany;
    xMany = Group("Many");
    // Each child's x is its index, so the positions checked below also prove that the children
    // keep the order of the record.
    for (int i = 0; i < 6; ++i)
        xMany.xChildren.push_back(Image("c" + std::to_string(i), static_cast<float>(i), 0, 1, 1));
    xPage.xChildren = {xOld, xNew, xThree, xBlank, xMany};
    ASSERT_TRUE(LoadPage(xPage));
    EXPECT_EQ(Find("P/Old")->GetFlags(), 32u | 1024u);
    EXPECT_EQ(Find("P/New")->GetFlags(), 32u);
    Orvan_GUIMenu_Root* pxThree = Find("P/Three");
    EXPECT_TRUE(pxThree->IsDisplayConditionMet(1));
    EXPECT_FALSE(pxThree->IsDisplayConditionMet(2)) << "the first pair holds only for 1";
    EXPECT_EQ(pxThree->GetConditionVars().m_uCount, 0u);
    EXPECT_EQ(Find("P/Blank")->GetConditionVars().m_uCount, 0u) << "a blank variable is dropped";
    Orvan_GUIMenu_Root* pxMany = Find("P/Many");
    ASSERT_EQ(pxMany->GetContainerCount(), 6u);
    for (u32 i = 0; i < 6; ++i)
        EXPECT_FLOAT_EQ(pxMany->GetContainerItem(i)->GetLocalPos().x, static_cast<float>(i));
    // Growth by five beyond the record's count.
    Orvan_GUIMenu_Element_Image* pxExtra = new Orvan_GUIMenu_Element_Image;
    // The record held six children, so the container has to grow to take a seventh, which lands at
    // index 6.
    EXPECT_EQ(pxMany->AddToThisContainer(pxExtra), 1u);
    EXPECT_EQ(pxMany->GetContainerItem(6), pxExtra);
}

TEST_F(GuiFile, PackedColoursAndTexts)
{
    Orvan_GUIMenu_Element_Image xImage;
    // Red is the top byte and alpha the lowest: 0xFF gives 1, and 0x80 gives 128 / 255, about
    // 0.502.
    xImage.SetColour(0xFF000080u);
    EXPECT_FLOAT_EQ(xImage.GetColour().r, 1.0f);
    EXPECT_FLOAT_EQ(xImage.GetColour().g, 0.0f);
    EXPECT_FLOAT_EQ(xImage.GetColour().a, 128.0f / 255.0f);

    Object xPage = Page("P");
    // V3, V4 and V5 all store flags of 0. Versions 3 and 4 must come out with 0x80 set, while V5,
    // left at the writer's default version, keeps 0.
    Object xV3 = Text("V3", u"abc", 0, 0, 10, 10);
    xV3.uVersion = 3;
    xV3.uTextFlags = 0;
    Object xV4 = Text("V4", u"abc", 0, 0, 10, 10);
    xV4.uVersion = 4;
    xV4.uTextFlags = 0;
    Object xV5 = Text("V5", u"abc", 0, 0, 10, 10);
    xV5.uTextFlags = 0;
    Object xIdWins = Text("Id", u"own", 0, 0, 10, 10);
    xIdWins.uVersion = 2;
    xIdWins.uTextID = 77;
    // Longer than the reader keeps: of 1500 characters 1023 remain, and the page still loads.
    Object xLong = Text("Long", std::u16string(1500, u'x'), 0, 0, 10, 10);
    xPage.xChildren = {xV3, xV4, xV5, xIdWins, xLong};
    ASSERT_TRUE(LoadPage(xPage));
    // From here on Text means this lambda and not the writer's function, so the page's texts must
    // be built above it. The cast is unchecked; pass only paths of texts.
    auto Text = [this](const char* psz) { return static_cast<Orvan_GUIMenu_Element_Text*>(Find(psz)); };
    EXPECT_EQ(Text("P/V3")->GetRenderFlags(), 0x80u);
    EXPECT_EQ(Text("P/V4")->GetRenderFlags(), 0x80u);
    EXPECT_EQ(Text("P/V5")->GetRenderFlags(), 0u);
    EXPECT_EQ(GuiTest::Narrow(Text("P/V5")->GetText()), "abc");
    EXPECT_EQ(Text("P/Id")->GetText(), nullptr) << "the id wins over a text";
    EXPECT_EQ(Text("P/Id")->GetTextID(), 77u);
    EXPECT_EQ(GuiTest::Narrow(Text("P/Long")->GetText()).size(), 1023u);
}
