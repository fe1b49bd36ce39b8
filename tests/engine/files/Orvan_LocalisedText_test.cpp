/*
 * Checks how localised text gets from a disc file to a readable string, in two stores: pages found
 * by page hash and text hash, and a table found by index. The tests build chunks in memory, write
 * them to the fixture's disc, load them through LoadOrvanFile and look the strings up. Language,
 * pages and table are static engine state, which the fixture starts and shuts down around a test.
 * The language has to be set before a file name is made from it. Refused data is recognised by the
 * old text still being found.
 */
#include "engine/files/Orvan_LocalisedText.h"

#include "engine/core/Orvan_CommandConsole.h"
#include "engine/core/Orvan_CommandConsole_VarRepository.h"
#include "engine/core/Orvan_DeferredFree.h"
#include "engine/core/Orvan_Endian.h"
#include "engine/core/Orvan_Thread_System.h"
#include "engine/files/Orvan_ChunkLoading_System.h"
#include "engine/files/Orvan_FileAccess.h"
#include "engine/files/Orvan_HashedLocalisedText.h"
#include "tests/support/TestDisc.h"
#include "tools/ChunkFileWriter.h"
#include "tools/LocalisedTextWriter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

namespace
{
using Strings = std::vector<LocalisedTextWriter_String>;

// Turns a missing string into "(null)", so that it compares unequal to a string that is present
// but empty. The text is read up to its terminating 0, so a string stored without one would show
// up here as extra characters.
std::u16string Text(const Orvan_WChar* pwsz) { return pwsz != nullptr ? std::u16string(pwsz) : u"(null)"; }

class LocalisedText : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Orvan_CommandConsole::EarlyInitialise();
        Orvan_FileAccess::Initialise();
        Orvan_LocalisedText::Initialise(ORVAN_LANGUAGE_ENGLISH);
    }
    // Shuts down in the opposite order to SetUp. The hashed pages, which SetUp does not start, go
    // first.
    void TearDown() override
    {
        Orvan_HashedLocalisedText::Shutdown();
        Orvan_LocalisedText::Shutdown();
        Orvan_FileAccess::Shutdown();
        Orvan_CommandConsole::Shutdown();
    }

    // Writes a file of the given chunks and loads it.
    bool Load(ChunkFileWriter& xFile, const std::string& xName = "text/test.orvBE")
    {
        // Calls that keep the default name overwrite the same file, so text from an earlier load
        // in the same test survives only in the engine's stores, not on the disc.
        m_xDisc.Write(xName, xFile.FinishPlainFile());
        return LoadOrvanFile(xName.c_str());
    }

    // For version 0 the page hash passed here does not decide where the strings are found: callers
    // pass 0 and look them up under VERSION0_PAGE_HASH.
    bool LoadPage(u32 uVersion, u32 uPageHash, const Strings& xStrings)
    {
        ChunkFileWriter xFile;
        LocalisedTextWriter_AddPage(xFile, uVersion, uPageHash, xStrings);
        return Load(xFile);
    }

    // An HTXT chunk with its string count and body given as they are.
    bool LoadRawPage(u32 uVersion, u32 uCount, const std::vector<u8>& xBody)
    {
        // Goes round LocalisedTextWriter_AddPage so that count and body can disagree, such as a
        // count of 2 over a body holding one string.
        ChunkFileWriter xFile;
        xFile.AddChunk(Orvan_ChunkID("HTXT"), uVersion, 0, {uCount}, xBody);
        return Load(xFile);
    }

    // As a member it is made before SetUp and destroyed after TearDown, so the files outlast the
    // engine parts that read them.
    TestDisc m_xDisc;
};
} // namespace

TEST_F(LocalisedText, LanguageCodesAndFileNames)
{
    // The order is that of the language enumeration, since the loop casts the index to a language:
    // 0 is "en" and 12 is "no". A language added to the enumeration needs its code added here at
    // the same place.
    const char* const aszCodes[] = {"en", "fr", "ge", "it", "sp", "ru", "am", "jp", "du", "po", "da", "fi", "no"};
    for (int i = 0; i < ORVAN_LANGUAGE_COUNT; ++i)
    {
        EXPECT_STREQ(Orvan_LocalisedText::GetTwoCharCodeForLang(static_cast<Orvan_LocalisedText_Language>(i)),
                     aszCodes[i]);
    }
    // The count itself is one past the last language and has no code, so the answer is null, not a
    // read past the table.
    EXPECT_EQ(Orvan_LocalisedText::GetTwoCharCodeForLang(ORVAN_LANGUAGE_COUNT), nullptr);

    Orvan_LocalisedText::Initialise(ORVAN_LANGUAGE_GERMAN);
    EXPECT_EQ(Orvan_LocalisedText::GetCurrentLanguage(), ORVAN_LANGUAGE_GERMAN);
    // The language is the console variable, within 0 to 12.
    const Orvan_CommandConsole_VarRepository::Var* pxVar = Orvan_CommandConsole_VarRepository::Find("Orvan.CurrentLanguage");
    ASSERT_NE(pxVar, nullptr);
    // The variable points at the language itself, not at a copy, so a change made through the
    // console takes effect at once, as the "no" below shows.
    EXPECT_EQ(pxVar->m_xData.pValue, &Orvan_LocalisedText::g_eCurrentLanguage);
    // 13 is one above the range and must leave the value alone; 12 is the largest value accepted.
    EXPECT_FALSE(Orvan_CommandConsole_VarRepository::SetIntValue("Orvan.CurrentLanguage", 13));
    EXPECT_TRUE(Orvan_CommandConsole_VarRepository::SetIntValue("Orvan.CurrentLanguage", 12));
    EXPECT_STREQ(Orvan_LocalisedText::GetTwoCharCodeForCurLang(), "no");
    Orvan_LocalisedText::Initialise(ORVAN_LANGUAGE_GERMAN);
    EXPECT_STREQ(Orvan_LocalisedText::GetTwoCharCodeForCurLang(), "ge");
    // The extension is what follows the last dot: "a.b\\c.orv" keeps the dot in its directory name
    // and becomes "a.b\\c.geBE". A name without a dot is refused unless appendDot is set, while
    // "x." already has its dot and only gains "geBE".
    const struct
    {
        const char* name;
        bool appendDot;
        const char* result; // null: refused
    } cases[] = {
        {"envs\\level.orvBE", false, "envs\\level.geBE"},
        {"envs\\level.geBE", false, "envs\\level.geBE"},
        {"a.b\\c.orv", false, "a.b\\c.geBE"},
        {"noextension", false, nullptr},
        {"noextension", true, "noextension.geBE"},
        {"x.", false, "x.geBE"},
    };
    for (const auto& c : cases)
    {
        char acName[64];
        const bool bMade = Orvan_LocalisedText::MakeLanguageFilename(c.name, acName, sizeof acName, c.appendDot);
        EXPECT_EQ(bMade, c.result != nullptr) << c.name;
        // The second condition keeps a null result away from the string comparison when a name
        // that should be refused is accepted; the check above has already reported that case.
        if (bMade && c.result)
        {
            EXPECT_STREQ(acName, c.result);
        }
    }
    // The size includes the terminating 0. "abc.geBE" is 8 characters and so needs 9 bytes, one
    // too many, while "a.geBE" needs 7 and fits.
    char acSmall[8];
    EXPECT_FALSE(Orvan_LocalisedText::MakeLanguageFilename("abc.orvBE", acSmall, 8, false)) << "needs 9 bytes";
    EXPECT_TRUE(Orvan_LocalisedText::MakeLanguageFilename("a.orvBE", acSmall, 8, false));
    EXPECT_STREQ(acSmall, "a.geBE");
}

TEST_F(LocalisedText, TextsOfTwoLanguagesLoadFromTheirFiles)
{
    const u32 uPage = 0xE0F94AF3;
    for (const auto& [uLanguage, pszCode, xHello] :
         {std::tuple{ORVAN_LANGUAGE_ENGLISH, "en", u"Hello"}, std::tuple{ORVAN_LANGUAGE_FRENCH, "fr", u"Bonjour"}})
    {
        ChunkFileWriter xFile;
        LocalisedTextWriter_AddPage(xFile, 1, uPage, {{1, xHello}, {2, u"-"}});
        // Both languages' files are on the disc before either is loaded, so the name made from the
        // current language is what decides which text appears.
        m_xDisc.Write(std::string("text/global.") + pszCode + "BE", xFile.FinishPlainFile());
    }
    for (const auto& [uLanguage, xHello] :
         {std::pair{ORVAN_LANGUAGE_ENGLISH, u"Hello"}, std::pair{ORVAN_LANGUAGE_FRENCH, u"Bonjour"}})
    {
        // Has to come before the name is made: with English current, "text\\global.orvBE" becomes
        // "text\\global.enBE". The file was written with a forward slash, so the loader must take
        // both separators for the same path.
        Orvan_LocalisedText::Initialise(uLanguage);
        char acName[64];
        ASSERT_TRUE(Orvan_LocalisedText::MakeLanguageFilename("text\\global.orvBE", acName, sizeof acName, false));
        ASSERT_TRUE(LoadOrvanFile(acName)) << acName;
        // Both files use the same page hash, so on the second pass the French page has to replace
        // the English one for "Bonjour" to be found.
        EXPECT_EQ(Text(Orvan_HashedLocalisedText::GetString(uPage, 1)), xHello);
        EXPECT_EQ(Orvan_HashedLocalisedText::GetString(uPage, 3), nullptr);
        EXPECT_EQ(Orvan_HashedLocalisedText::GetString(uPage + 1, 1), nullptr);
        EXPECT_TRUE(Orvan_HashedLocalisedText::IsValidString(uPage, 2));
        EXPECT_FALSE(Orvan_HashedLocalisedText::IsValidString(uPage, 3));
    }
}

TEST_F(LocalisedText, PagesByVersionHashAndOrder)
{
    // Version 0: the fixed page hash, text size from the chunk size.
    ASSERT_TRUE(LoadPage(0, 0, {{7, u"zero"}}));
    EXPECT_EQ(Text(Orvan_HashedLocalisedText::GetString(Orvan_HashedLocalisedText::VERSION0_PAGE_HASH, 7)), u"zero");

    // The first string with a hash wins; hashes are compared unsigned.
    ASSERT_TRUE(LoadPage(2, 5, {{0x80000000u, u"high"}, {9, u"first"}, {9, u"second"}, {0, u""}, {0x7FFFFFFF, u"low"}}));
    EXPECT_EQ(Text(Orvan_HashedLocalisedText::GetString(5, 9)), u"first");
    // 0x80000000 and 0x7FFFFFFF lie on either side of the sign bit. Compared as signed numbers the
    // first would be the smallest of the page's hashes instead of the largest.
    EXPECT_EQ(Text(Orvan_HashedLocalisedText::GetString(5, 0x80000000u)), u"high");
    EXPECT_EQ(Text(Orvan_HashedLocalisedText::GetString(5, 0x7FFFFFFF)), u"low");
    // 0 is an ordinary text hash, and its empty string must come back as a real string, not as
    // null.
    EXPECT_EQ(Text(Orvan_HashedLocalisedText::GetString(5, 0)), u"");

    // A page loaded again replaces the old one; an unloaded page is gone.
    ASSERT_TRUE(LoadPage(1, 5, {{10, u"new"}}));
    // The new page replaces the old one whole; strings are not merged, so hash 9 is gone although
    // the new page says nothing about it.
    EXPECT_EQ(Orvan_HashedLocalisedText::GetString(5, 9), nullptr);
    EXPECT_EQ(Text(Orvan_HashedLocalisedText::GetString(5, 10)), u"new");
    Orvan_HashedLocalisedText::UnloadPage(5);
    // No page with this hash was loaded; unloading it must do nothing.
    Orvan_HashedLocalisedText::UnloadPage(12345);
    EXPECT_EQ(Orvan_HashedLocalisedText::GetString(5, 10), nullptr);
    EXPECT_EQ(Text(Orvan_HashedLocalisedText::GetString(Orvan_HashedLocalisedText::VERSION0_PAGE_HASH, 7)), u"zero");
}

TEST_F(LocalisedText, PageStringsAlwaysEnd)
{
    // Length and text as in the file, the last character not 0: it becomes 0.
    LocalisedTextWriter_String xOpen{3, u"abcd", false};
    // The second string shows that cutting "abcd" to "abc" does not shift the reading position:
    // "next" is still read from its own place.
    ASSERT_TRUE(LoadPage(1, 8, {xOpen, {4, u"next"}}));
    EXPECT_EQ(Text(Orvan_HashedLocalisedText::GetString(8, 3)), u"abc");
    EXPECT_EQ(Text(Orvan_HashedLocalisedText::GetString(8, 4)), u"next");
    // A string of no characters at all is empty.
    LocalisedTextWriter_String xNothing{5, u"", false};
    // With no characters there is no last one to overwrite with 0, so the empty string has to come
    // from somewhere other than the text itself. The string after it must still be found.
    ASSERT_TRUE(LoadPage(0, 0, {xNothing, {6, u"after"}}));
    EXPECT_EQ(Text(Orvan_HashedLocalisedText::GetString(Orvan_HashedLocalisedText::VERSION0_PAGE_HASH, 5)), u"");
    EXPECT_EQ(Text(Orvan_HashedLocalisedText::GetString(Orvan_HashedLocalisedText::VERSION0_PAGE_HASH, 6)), u"after");
}

TEST_F(LocalisedText, PageThatDoesNotFitIsRefusedAndTheOldOneKept)
{
    // The bad bodies below carry this same page hash, so accepting one of them would replace or
    // lose "old".
    ASSERT_TRUE(LoadPage(1, 0x77, {{1, u"old"}}));
    const std::vector<u8> xGood = LocalisedTextWriter_PageBody(1, 0x77, {{1, u"new text"}});
    // Works on a copy, so a case differs from the good body in one 32-bit value only. The value is
    // written big-endian, as the file stores it.
    auto Patched = [&xGood](size_t uAt, u32 uValue) {
        std::vector<u8> xBody = xGood;
        Orvan_BE_WriteU32(&xBody[uAt], uValue);
        return xBody;
    };
    // Body: page hash, text size, text hash, length, 9 characters (18 bytes), trailing count.
    const struct
    {
        const char* what;
        u32 count;
        std::vector<u8> body;
    } cases[] = {
        {"no strings", 0, xGood},
        {"more strings than the chunk holds", 2, xGood},
        {"length past the chunk", 1, Patched(12, 10)},
        {"huge length", 1, Patched(12, 0x80000000u)},
        {"text size below the text", 1, Patched(4, 17)},
        {"trailing block past the chunk", 1, Patched(34, 1)},
        {"cut inside a string", 1, std::vector<u8>(xGood.begin(), xGood.begin() + 20)},
        {"cut before the page hash", 1, {0, 0}},
    };
    for (const auto& c : cases)
    {
        // The result is not checked; what counts is that the old page is still there afterwards.
        LoadRawPage(1, c.count, c.body);
        EXPECT_EQ(Text(Orvan_HashedLocalisedText::GetString(0x77, 1)), u"old") << c.what;
    }
    // Version 0 with more strings than its size can hold.
    ASSERT_TRUE(LoadPage(0, 0, {{1, u"v0"}}));
    LoadRawPage(0, 3, LocalisedTextWriter_PageBody(0, 0, {{1, u"bad"}}));
    EXPECT_EQ(Text(Orvan_HashedLocalisedText::GetString(Orvan_HashedLocalisedText::VERSION0_PAGE_HASH, 1)), u"v0");
    // The good body itself loads.
    ASSERT_TRUE(LoadRawPage(1, 1, xGood));
    // Loading the unpatched body with its true count shows that the refusals above came from the
    // changes made to it.
    EXPECT_EQ(Text(Orvan_HashedLocalisedText::GetString(0x77, 1)), u"new text");
}

TEST_F(LocalisedText, TablesByVersionAndLanguage)
{
    ChunkFileWriter xFile;
    // The hashes are all 0 because a table's strings are found by index. The second and third
    // strings are written without an end character.
    LocalisedTextWriter_AddTable(xFile, 3, 0, {{0, u"one"}, {0, u"two!", false}, {0, u"", false}});
    ASSERT_TRUE(Load(xFile));
    ASSERT_EQ(Orvan_LocalisedText::GetMaxStrings(), 3u);
    EXPECT_EQ(Text(Orvan_LocalisedText::GetString(0)), u"one");
    EXPECT_EQ(Text(Orvan_LocalisedText::GetString(1)), u"two") << "the last character read becomes the end";
    EXPECT_EQ(Text(Orvan_LocalisedText::GetString(2)), u"") << "a string of length 0 is empty";
    // With 3 strings the last index is 2; an index equal to the count gives null.
    EXPECT_EQ(Orvan_LocalisedText::GetString(3), nullptr);

    // Version 4 in another language, and versions other than 3 and 4, are refused.
    for (const auto& [uVersion, uLanguage] : {std::pair{4u, 1u}, std::pair{2u, 0u}, std::pair{5u, 0u}})
    {
        ChunkFileWriter xOther;
        LocalisedTextWriter_AddTable(xOther, uVersion, uLanguage, {{0, u"other"}});
        // Version 4 carries a language, here 1 while English, 0, is current. The version 4 table
        // loaded further down has language 0 and is accepted.
        Load(xOther);
        EXPECT_EQ(Text(Orvan_LocalisedText::GetString(0)), u"one") << uVersion;
    }
    // A table loaded again replaces the old one.
    ChunkFileWriter xAgain;
    LocalisedTextWriter_AddTable(xAgain, 4, 0, {{0, u"again"}});
    ASSERT_TRUE(Load(xAgain));
    EXPECT_EQ(Orvan_LocalisedText::GetMaxStrings(), 1u);
    EXPECT_EQ(Text(Orvan_LocalisedText::GetString(0)), u"again");

    // A table that does not fit its chunk keeps the old one.
    std::vector<u8> xBody = LocalisedTextWriter_TableBody(3, 0, {{0, u"abc"}});
    // Overwrites the first value of the body with 5, which no longer agrees with a text of "abc"
    // and its end, 4 characters in all.
    Orvan_BE_WriteU32(&xBody[0], 5);
    ChunkFileWriter xBad;
    xBad.AddChunk(Orvan_ChunkID("LTXT"), 3, 0, {1}, xBody);
    Load(xBad);
    ChunkFileWriter xCount;
    // The body is good but the count is not: 0x40000000 entries of 4 bytes come to 0x100000000,
    // which wraps to 0 in 32 bits, so a size check on a wrapped product would let it through.
    xCount.AddChunk(Orvan_ChunkID("LTXT"), 3, 0, {0x40000000u}, LocalisedTextWriter_TableBody(3, 0, {{0, u"abc"}}));
    Load(xCount);
    EXPECT_EQ(Text(Orvan_LocalisedText::GetString(0)), u"again");

    // Starting again drops the table.
    Orvan_LocalisedText::Initialise(ORVAN_LANGUAGE_FRENCH);
    EXPECT_EQ(Orvan_LocalisedText::GetMaxStrings(), 0u);
    EXPECT_EQ(Orvan_LocalisedText::GetString(0), nullptr);
}

TEST_F(LocalisedText, PlainTextPagesAreSkipped)
{
    ChunkFileWriter xFile;
    // A page follows in the same file, so the unused chunk must be passed over by its exact size
    // for the next one to be read.
    xFile.AddChunk(Orvan_ChunkID("PTXT"), 0, 0, {1, 2}, {1, 2, 3, 4});
    LocalisedTextWriter_AddPage(xFile, 1, 3, {{1, u"after"}});
    ASSERT_TRUE(Load(xFile));
    EXPECT_EQ(Text(Orvan_HashedLocalisedText::GetString(3, 1)), u"after");
}

// A level's language file loads the texts again on the loading thread while
// the main thread draws the load page from the old ones: a string taken
// before stays readable until the main thread's frame ends, then the old
// texts are freed. Both stores: the pages by hash and the table by index.
TEST_F(LocalisedText, AStringTakenBeforeItsTextsLoadAgainOnTheLoadingThreadStaysReadable)
{
    // Plain function pointers let the same steps run on both stores; the lambdas in the table
    // capture nothing and so convert to them.
    struct Case
    {
        const char* szWhat;
        void (*pfnAdd)(ChunkFileWriter&, const char16_t*);
        const Orvan_WChar* (*pfnGet)();
    };
    const Case axCases[] = {
        {"page", [](ChunkFileWriter& x, const char16_t* pwsz) { LocalisedTextWriter_AddPage(x, 1, 0x33, {{1, pwsz}}); },
         [] { return Orvan_HashedLocalisedText::GetString(0x33, 1); }},
        {"table", [](ChunkFileWriter& x, const char16_t* pwsz) { LocalisedTextWriter_AddTable(x, 3, 0, {{0, pwsz}}); },
         [] { return Orvan_LocalisedText::GetString(0); }},
    };
    for (const Case& c : axCases)
    {
        ChunkFileWriter xFirst;
        c.pfnAdd(xFirst, u"Loading");
        ASSERT_TRUE(Load(xFirst)) << c.szWhat;
        // Holds the store's own pointer, not a copy. Whether its memory survives the second load
        // is what is tested.
        const Orvan_WChar* pwszHeld = c.pfnGet();
        ASSERT_NE(pwszHeld, nullptr) << c.szWhat;

        ChunkFileWriter xAgain;
        c.pfnAdd(xAgain, u"Chargement");
        m_xDisc.Write("text/again.orvBE", xAgain.FinishPlainFile());
        // Static because the thread function is a lambda without captures, which can still use
        // static variables. It keeps its value between cases and is therefore cleared before the
        // thread starts.
        static std::atomic<bool> s_bLoaded;
        s_bLoaded = false;
        ASSERT_TRUE(Orvan_Thread_System::Platform_CreateThread(
            "loading thread", [](const void*) { s_bLoaded = LoadOrvanFile("text/again.orvBE"); }, nullptr));
        // After the join the load is complete, so the checks below do not race with it.
        Orvan_Thread_System::Platform_JoinThread();
        ASSERT_TRUE(s_bLoaded) << c.szWhat;

        // The old text is still readable although the store already answers with the new one; it
        // waits in the deferred list.
        EXPECT_EQ(Text(pwszHeld), u"Loading") << c.szWhat;
        EXPECT_EQ(Text(c.pfnGet()), u"Chargement") << c.szWhat;
        EXPECT_NE(Orvan_DeferredFree::Waiting(), 0u) << c.szWhat;
        // Ends the frame on the main thread and frees the old text. The held pointer must not be
        // read from here on.
        Orvan_DeferredFree::FrameEnded();
        EXPECT_EQ(Orvan_DeferredFree::Waiting(), 0u) << c.szWhat;
        EXPECT_EQ(Text(c.pfnGet()), u"Chargement") << c.szWhat;
    }
}

#include "tools/DemoDisc.h"
#include "tools/DemoDiscSaveAssets.h"

TEST_F(LocalisedText, DemoDiscTextsLoadInEitherLanguage)
{
    ASSERT_TRUE(DemoDisc_WriteWithLevelFirst(m_xDisc.Root()));
    for (const auto& [uLanguage, xComment] :
         {std::pair{ORVAN_LANGUAGE_FRENCH, u"Partie sauvegard\u00e9e"}, std::pair{ORVAN_LANGUAGE_ENGLISH, u"Saved game"}})
    {
        Orvan_LocalisedText::Initialise(uLanguage);
        char acName[64];
        ASSERT_TRUE(Orvan_LocalisedText::MakeLanguageFilename(DEMO_DISC_TEXT_FILE, acName, sizeof acName, false));
        ASSERT_TRUE(LoadOrvanFile(acName));
        EXPECT_EQ(Text(Orvan_HashedLocalisedText::GetString(DEMO_DISC_BANNER_PAGE, DEMO_DISC_BANNER_COMMENT)), xComment);
        // The title is the same in both languages, so only the comment string tells which file was
        // loaded.
        EXPECT_EQ(Text(Orvan_HashedLocalisedText::GetString(DEMO_DISC_BANNER_PAGE, DEMO_DISC_BANNER_TITLE)), u"Dosk");
    }
    // No text for a language the disc does not have.
    Orvan_LocalisedText::Initialise(ORVAN_LANGUAGE_GERMAN);
    char acName[64];
    // Making the name does not look at the disc, so it succeeds for German too; the load is what
    // fails.
    ASSERT_TRUE(Orvan_LocalisedText::MakeLanguageFilename(DEMO_DISC_TEXT_FILE, acName, sizeof acName, false));
    EXPECT_FALSE(LoadOrvanFile(acName));
}
