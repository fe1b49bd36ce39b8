/*
 * Checks how the console's language picks the engine's language, the strap language and the disc
 * error texts. Each language case sets the console's language first and then asks Dosk_Core, which
 * also looks at the files on the disc and may print one console line. The console's language is
 * shared by the whole process, so the fixture puts it back after each test.
 */
#include "game/core/Dosk_Core.h"

#include "console/sc/Console_SC.h"
#include "engine/core/Orvan_CommandConsole_VarRepository.h"
#include "engine/files/Orvan_LocalisedText.h"
#include "engine/platform/Orvan_PlatformFileAccessUtils.h"
#include "tests/support/ConsoleCapture.h"
#include "tests/support/TestDisc.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// For tests that set the console's language: the tests after expect the one
// it had.
class ConsoleLanguage : public ::testing::Test
{
protected:
    // GoogleTest also runs this after a failed ASSERT, so the language is put back then too.
    void TearDown() override { Console::SC::SetLanguage(m_ucLanguage); }

private:
    // Read while the fixture is constructed, before the test body can change the language.
    // GoogleTest builds a new fixture for each test.
    const unsigned char m_ucLanguage = Console::SC::GetLanguage();
};
using DoskLanguage = ConsoleLanguage;
using DoskDiscErrors = ConsoleLanguage;
} // namespace

TEST_F(DoskLanguage, ConsoleLanguagesMapToTheEngines)
{
    TestDisc xDisc;
    const struct
    {
        // System codes 7, 9 and 255 have no language of their own here and give English.
        unsigned char ucSystem;
        unsigned int uEngine;
        // Numbered apart from the engine's languages: French is 1, Spanish is 4 and the other
        // cases are 0.
        u32 uStrap;
    } axCases[] = {
        {0, ORVAN_LANGUAGE_JAPANESE, 0}, {1, ORVAN_LANGUAGE_ENGLISH, 0}, {2, ORVAN_LANGUAGE_GERMAN, 0},
        {3, ORVAN_LANGUAGE_FRENCH, 1},   {4, ORVAN_LANGUAGE_SPANISH, 4}, {5, ORVAN_LANGUAGE_ITALIAN, 0},
        {6, ORVAN_LANGUAGE_DUTCH, 0},    {7, ORVAN_LANGUAGE_ENGLISH, 0}, {9, ORVAN_LANGUAGE_ENGLISH, 0},
        {255, ORVAN_LANGUAGE_ENGLISH, 0},
    };
    for (const auto& xCase : axCases)
    {
        Console::SC::SetLanguage(xCase.ucSystem);
        // No language file on the disc: the console's language stays.
        EXPECT_EQ(Dosk_Core::Platform_GetLanguage(), xCase.uEngine) << int(xCase.ucSystem);
        // Italian comes straight after Spanish, so this also shows the value going back from 4 to
        // 0.
        EXPECT_EQ(g_uStrapLanguage, xCase.uStrap) << int(xCase.ucSystem);
    }

    // The variable points at the global itself, so it shows the current value, and an attempt to
    // set it through the repository is refused.
    const Orvan_CommandConsole_VarRepository::Var* pxVar = Orvan_CommandConsole_VarRepository::Find("Menu.Vela.StrapLang");
    ASSERT_NE(pxVar, nullptr);
    EXPECT_EQ(pxVar->m_xData.pValue, &g_uStrapLanguage);
    EXPECT_TRUE(pxVar->m_bReadOnly);
    EXPECT_EQ(pxVar->m_eRemove, Orvan_CommandConsole::REMOVE_AT_SHUTDOWN);
    EXPECT_FALSE(Orvan_CommandConsole_VarRepository::SetIntValue("Menu.Vela.StrapLang", 1));
}

TEST_F(DoskLanguage, ADiscWithoutTheConsolesLanguageGivesTheFirstItHas)
{
    TestDisc xDisc;
    // The front end's texts (or episode 1's level's) tell the languages the
    // disc has; a language it lacks is said in one line naming the front
    // end's file. A level's texts missing in a language the front end has
    // change nothing here: that level names its file when it loads.
    const struct
    {
        // The order of the files here does not decide the fallback: with Italian written before
        // French, French is given. Names match in any case, as ENVS/frontend.DUBE shows. 01_FAR
        // can supply a language but 02_FAR cannot, and a .vela file says nothing about languages.
        std::vector<std::string> axFiles;
        unsigned char ucSystem;
        unsigned int uEngine;
        // Null means that nothing may be printed. If the disc has no texts at all, the console's
        // language is kept and the line says so.
        const char* pszLine;
    } axCases[] = {
        {{"envs/Frontend.geBE", "envs/Frontend.frBE"}, Console::SC::LANGUAGE_GERMAN, ORVAN_LANGUAGE_GERMAN, nullptr},
        {{"envs/Frontend.itBE", "envs/Frontend.frBE"}, Console::SC::LANGUAGE_GERMAN, ORVAN_LANGUAGE_FRENCH,
         "Language: envs/Frontend.geBE is not on the disc; the texts are in \"fr\" instead"},
        {{"ENVS/frontend.DUBE"}, Console::SC::LANGUAGE_JAPANESE, ORVAN_LANGUAGE_DUTCH,
         "Language: envs/Frontend.jpBE is not on the disc; the texts are in \"du\" instead"},
        {{"envs/Frontend.noBE", "envs/Frontend.poBE"}, Console::SC::LANGUAGE_ENGLISH, ORVAN_LANGUAGE_PORTUGUESE,
         "Language: envs/Frontend.enBE is not on the disc; the texts are in \"po\" instead"},
        {{"envs/Frontend.enBE", "envs/Frontend.frBE", "envs/01_FAR.frBE"}, Console::SC::LANGUAGE_ENGLISH,
         ORVAN_LANGUAGE_ENGLISH, nullptr},
        {{"envs/01_FAR.geBE"}, Console::SC::LANGUAGE_FRENCH, ORVAN_LANGUAGE_GERMAN,
         "Language: envs/Frontend.frBE is not on the disc; the texts are in \"ge\" instead"},
        {{"envs/02_FAR.frBE", "envs/frontend.vela"}, Console::SC::LANGUAGE_FRENCH, ORVAN_LANGUAGE_FRENCH,
         "Language: envs/Frontend.frBE is not on the disc; it has texts in no language"},
    };
    for (const auto& xCase : axCases)
    {
        // A new disc for each case, so that files from the case before cannot supply a language.
        TestDisc xCaseDisc;
        for (const std::string& szFile : xCase.axFiles)
        {
            // One byte is enough, as the cases differ only in the names of their files.
            xCaseDisc.Write(szFile, {0});
        }
        Console::SC::SetLanguage(xCase.ucSystem);
        // Drops the lines printed so far, so that the next call returns only what
        // Platform_GetLanguage prints.
        NewConsoleLines();
        EXPECT_EQ(Dosk_Core::Platform_GetLanguage(), xCase.uEngine) << xCase.axFiles.front();
        const std::vector<std::string> axLines = NewConsoleLines();
        // Compares the whole list, so a second line or a repeated one fails as well.
        EXPECT_EQ(axLines, xCase.pszLine ? std::vector<std::string>{xCase.pszLine} : std::vector<std::string>{})
            << xCase.axFiles.front();
    }
}

TEST_F(DoskDiscErrors, TextsByCodeAndConsoleLanguage)
{
    const struct
    {
        unsigned char ucLanguage;
        // Codes 0 to 3 have texts, and 1 and 2 share one in English. Any other code here gives an
        // empty string and not null, which EXPECT_STREQ would tell apart.
        u32 uCode;
        // The texts hold one byte per character, such as \xE9 for an accented e. The French
        // literal is split after its first \xE9 because the f that follows is a hex digit and
        // would be read as part of the escape. Japanese and Dutch get the English text.
        const char* pszText;
    } axCases[] = {
        {Console::SC::LANGUAGE_ENGLISH, 0,
         "An error has occurred. Press the Eject Button,\nremove the Game Disc, and turn the power off.\n"
         "Please read the Vela Operations Manual for more information."},
        {Console::SC::LANGUAGE_ENGLISH, 1, "Please insert The Doskins\x99 Game Disc."},
        {Console::SC::LANGUAGE_ENGLISH, 2, "Please insert The Doskins\x99 Game Disc."},
        {Console::SC::LANGUAGE_ENGLISH, 3,
         "The Game Disc could not be read.\nPlease read the Vela Operations Manual\nfor more information."},
        {Console::SC::LANGUAGE_JAPANESE, 1, "Please insert The Doskins\x99 Game Disc."},
        {Console::SC::LANGUAGE_DUTCH, 1, "Please insert The Doskins\x99 Game Disc."},
        {Console::SC::LANGUAGE_GERMAN, 2, "Bitte schiebe die\nDie Doskins\x99 - Das Spiel-Disc ein."},
        {Console::SC::LANGUAGE_FRENCH, 3,
         "Impossible de lire le disque.\nVeuillez vous r\xE9"
         "f\xE9"
         "rer au mode d'emploi Vela\npour plus de d\xE9"
         "tails."},
        {Console::SC::LANGUAGE_SPANISH, 1, "Inserta el disco de\nLos Doskin\x99 El Videojuego."},
        {Console::SC::LANGUAGE_ITALIAN, 0,
         "Si \xE8 verificato un errore. Premi il pulsante EJECT,\nestrai il disco e spegni la console.\n"
         "Per maggiori informazioni,\nconsulta il manuale di istruzioni della console Vela."},
        {Console::SC::LANGUAGE_ENGLISH, 4, ""},
        {Console::SC::LANGUAGE_GERMAN, 0xFFFFFFFFu, ""},
    };
    for (const auto& xCase : axCases)
    {
        Console::SC::SetLanguage(xCase.ucLanguage);
        // The cast makes a failure print the language as a number and not as a character.
        EXPECT_STREQ(Dosk_Core::PlatformProject_GetDiscErrorString(xCase.uCode), xCase.pszText)
            << int(xCase.ucLanguage) << " " << xCase.uCode;
    }
}

TEST(DoskLevelExtension, IsVela) { EXPECT_STREQ(Dosk_Core::Platform_GetLevelExtension(), ".vela"); }
