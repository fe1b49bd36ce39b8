#include "console/sc/Console_SC.h"

#include <gtest/gtest.h>

using namespace Console::SC;

TEST(ConsoleSC, DefaultsAreEnglishFourByThreeStereo)
{
    EXPECT_EQ(GetLanguage(), Language_English);
    EXPECT_EQ(GetAspectRatio(), AspectRatio_4x3);
    EXPECT_EQ(GetSoundMode(), SoundMode_Stereo);
    EXPECT_EQ(GetProgressiveMode(), 0);
}

TEST(ConsoleSC, LanguageCodesMapToConsoleLanguages)
{
    const struct
    {
        const char* code;
        uint8_t language;
    } cases[] = {
        {"en", Language_English}, {"FR", Language_French},  {"ge", Language_German},  {"de", Language_German},
        {"it", Language_Italian}, {"sp", Language_Spanish}, {"Es", Language_Spanish}, {"jp", Language_Japanese},
        {"ja", Language_Japanese}, {"du", Language_Dutch},  {"nl", Language_Dutch},
    };
    for (const auto& c : cases)
    {
        SetLanguage(Language_English);
        ASSERT_TRUE(SetLanguageFromCode(c.code)) << c.code;
        EXPECT_EQ(GetLanguage(), c.language) << c.code;
    }
}

TEST(ConsoleSC, UnknownLanguageCodeKeepsTheSetting)
{
    SetLanguage(Language_French);
    for (const char* code : {"", "e", "eng", "ru", "xx", "e\x01"})
    {
        EXPECT_FALSE(SetLanguageFromCode(code)) << code;
    }
    EXPECT_FALSE(SetLanguageFromCode(nullptr));
    EXPECT_EQ(GetLanguage(), Language_French);
}
