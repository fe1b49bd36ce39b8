/*
 * Checks the console settings' defaults and how two-letter language codes set the language.
 * Accepted codes are tried in mixed case and with aliases, and refused ones must leave the
 * language alone.
 */
#include "console/sc/Console_SC.h"

#include <gtest/gtest.h>

using namespace Console::SC;

namespace
{
// The settings are the console's, kept for the process: each test leaves them
// at their defaults.
class ConsoleSC : public ::testing::Test
{
protected:
    void TearDown() override { ResetToDefaults(); }
};
} // namespace

TEST_F(ConsoleSC, DefaultsAreEnglishFourByThreeStereo)
{
    EXPECT_EQ(GetLanguage(), LANGUAGE_ENGLISH);
    EXPECT_EQ(GetAspectRatio(), ASPECT_RATIO_4_3);
    EXPECT_EQ(GetSoundMode(), SOUND_MODE_STEREO);
    EXPECT_EQ(GetProgressiveMode(), 0);
}

TEST_F(ConsoleSC, LanguageCodesMapToConsoleLanguages)
{
    const struct
    {
        const char* code;
        unsigned char language;
    } cases[] = {
        {"en", LANGUAGE_ENGLISH}, {"FR", LANGUAGE_FRENCH},  {"ge", LANGUAGE_GERMAN},  {"de", LANGUAGE_GERMAN},
        {"it", LANGUAGE_ITALIAN}, {"sp", LANGUAGE_SPANISH}, {"Es", LANGUAGE_SPANISH}, {"jp", LANGUAGE_JAPANESE},
        {"ja", LANGUAGE_JAPANESE}, {"du", LANGUAGE_DUTCH},  {"nl", LANGUAGE_DUTCH},
    };
    for (const auto& c : cases)
    {
        // Without this, "de" could pass on the German left by "ge". For "en" only the return value
        // tells.
        SetLanguage(LANGUAGE_ENGLISH);
        ASSERT_TRUE(SetLanguageFromCode(c.code)) << c.code;
        EXPECT_EQ(GetLanguage(), c.language) << c.code;
    }
}

TEST_F(ConsoleSC, UnknownLanguageCodeKeepsTheSetting)
{
    // French differs from the default, so a refused code that reset the language would show.
    SetLanguage(LANGUAGE_FRENCH);
    // "eng" must not match by its first two letters.
    for (const char* code : {"", "e", "eng", "ru", "xx", "e\x01"})
    {
        EXPECT_FALSE(SetLanguageFromCode(code)) << code;
    }
    EXPECT_FALSE(SetLanguageFromCode(nullptr));
    EXPECT_EQ(GetLanguage(), LANGUAGE_FRENCH);
}
