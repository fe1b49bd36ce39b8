// The console parts of the game's top level: the level extension, the
// language choice, the start-up resets and the disc-error texts.
#include "console/sc/Console_SC.h"
#include "engine/core/Orvan_CommandConsole.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/core/Orvan_PrintfToBfr.h"
#include "engine/core/Orvan_Random.h"
#include "engine/files/Orvan_FileAccess.h"
#include "engine/files/Orvan_FileProblem.h"
#include "engine/files/Orvan_LocalisedText.h"
#include "engine/platform/Orvan_PlatformFileAccessUtils.h"
#include "engine/platform/Orvan_Vela_Input.h"
#include "engine/render/Orvan_Texture_Management.h"
#include "game/actors/Dosk_ClientEntity_StandInPlayer.h"
#include "game/core/Dosk_Core.h"
#include "game/core/Dosk_Episodes.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

// 0 when the strap-reminder screen lacks the console's language. Platform_GetLanguage sets it and
// registers its address as a console variable, so it has to stay a global.
u32 g_uStrapLanguage = 0;

namespace
{
// A language the disc has texts in has the front end's texts, or those of
// episode 1's level on a disc without a front end of its own: one level's
// file missing is named when that level loads, not taken for a language
// the disc lacks.

const char* LanguageCode(unsigned int uLanguage)
{
    // The result can be null. Callers either test it or ask only about a language that
    // DiscHasLanguage has accepted.
    return Orvan_LocalisedText::GetTwoCharCodeForLang(static_cast<Orvan_LocalisedText_Language>(uLanguage));
}

// The language's file of the front end's texts.
void LanguageProbe(unsigned int uLanguage, char (&szProbe)[32])
{
    const char* pszCode = LanguageCode(uLanguage);
    // A code of xx gives "envs/Frontend.xxBE". A null code leaves that part out, which still gives
    // ReportLanguageMissing a name to show.
    Orvan_PrintfToBfr(szProbe, "envs/Frontend.%sBE", sizeof(szProbe), true, pszCode ? pszCode : "");
}

bool DiscHasLanguage(unsigned int uLanguage)
{
    const char* pszCode = LanguageCode(uLanguage);
    if (!pszCode)
    {
        // Without a code there is no file name to look for.
        return false;
    }
    char szProbe[32];
    LanguageProbe(uLanguage, szProbe);
    char szLevel[32];
    // Episodes count from 0, so index 0 is episode 1.
    Orvan_PrintfToBfr(szLevel, "envs/%s.%sBE", sizeof(szLevel), true, Dosk_Episodes::GetCode(0), pszCode);
    return Orvan_FileAccess::Platform_FileExists(szProbe) || Orvan_FileAccess::Platform_FileExists(szLevel);
}

// The console's language file is missing: named, with the language shown.
void ReportLanguageMissing(unsigned int uLanguage, const char* pszShown)
{
    char szProbe[32];
    LanguageProbe(uLanguage, szProbe);
    // An empty reason is replaced by the general wording below, so a full report could read:
    // Language: envs/Frontend.xxBE is not on the disc; it has texts in no language.
    const char* pszWhyNot = Orvan_FileProblem::WhyNotThere(szProbe);
    Orvan_FileProblem::Report(szProbe, "Language: %s %s; %s", szProbe, *pszWhyNot ? pszWhyNot : "is not on the disc",
                              pszShown);
}

// The texts by console language; column 0 is never chosen. Windows-1252
// bytes, as the console's own font draws them (0x99 is the trade mark sign).
const char* const s_aaszDiscErrorText[3][6] = {
    {
        "",
        "An error has occurred. Press the Eject Button,\nremove the Game Disc, and turn the power off.\n"
        "Please read the Vela Operations Manual for more information.",
        "Ein Fehler ist aufgetreten. Dr\xFC"
        "cke den Ausgabeknopf,\nentnimm die Disc und schalte die Vela-Konsole aus.\n"
        "Bitte lies die Vela-Bedienungsanleitung, um weitere Informationen zu erhalten.",
        "Une erreur est survenue. Appuyez sur le bouton EJECT,\nretirez le disque et \xE9"
        "teignez la console.\nVeuillez vous r\xE9"
        "f\xE9"
        "rer au mode d'emploi Vela pour plus de d\xE9"
        "tails.",
        "Se ha producido un error. Pulsa el Bot\xF3"
        "n EJECT,\nextrae el disco y apaga la consola.\n"
        "Consulta el manual de instrucciones de la consola Vela para obtener m\xE1"
        "s informaci\xF3"
        "n.",
        "Si \xE8 verificato un errore. Premi il pulsante EJECT,\nestrai il disco e spegni la console.\n"
        "Per maggiori informazioni,\nconsulta il manuale di istruzioni della console Vela.",
    },
    {
        "",
        "Please insert The Doskins\x99 Game Disc.",
        "Bitte schiebe die\nDie Doskins\x99 - Das Spiel-Disc ein.",
        "Veuillez ins\xE9rer le disque\nLes Doskin\x99 Le Jeu.",
        "Inserta el disco de\nLos Doskin\x99 El Videojuego.",
        "Inserisci il disco de\nI Doskin\x99 Il Videogioco.",
    },
    {
        "",
        "The Game Disc could not be read.\nPlease read the Vela Operations Manual\nfor more information.",
        "Diese Disc kann nicht gelesen werden.\nBitte lies die Vela-Bedienungsanleitung,\n"
        "um weitere Informationen zu erhalten.",
        "Impossible de lire le disque.\nVeuillez vous r\xE9"
        "f\xE9"
        "rer au mode d'emploi Vela\npour plus de d\xE9"
        "tails.",
        "No se puede leer el disco.\nConsulta el manual de instrucciones de la\nconsola Vela para obtener m\xE1"
        "s informaci\xF3"
        "n.",
        "Impossibile leggere il disco.\nPer maggiori informazioni, consulta il\n"
        "manuale di istruzioni della console Vela.",
    },
};
} // namespace

const char* Dosk_Core::Platform_GetLevelExtension() { return ".vela"; }

// Translates by name because the console and the engine number their languages separately. A
// language without a case becomes English. The disc-error texts do not go through this mapping:
// they use the console's number directly.
unsigned int Dosk_Core::Platform_MapSystemLanguage(unsigned int uSystemLanguage)
{
    switch (uSystemLanguage)
    {
    case Console::SC::LANGUAGE_JAPANESE: return ORVAN_LANGUAGE_JAPANESE;
    case Console::SC::LANGUAGE_ENGLISH: return ORVAN_LANGUAGE_ENGLISH;
    case Console::SC::LANGUAGE_GERMAN: return ORVAN_LANGUAGE_GERMAN;
    case Console::SC::LANGUAGE_FRENCH: return ORVAN_LANGUAGE_FRENCH;
    case Console::SC::LANGUAGE_SPANISH: return ORVAN_LANGUAGE_SPANISH;
    case Console::SC::LANGUAGE_ITALIAN: return ORVAN_LANGUAGE_ITALIAN;
    case Console::SC::LANGUAGE_DUTCH: return ORVAN_LANGUAGE_DUTCH;
    default: return ORVAN_LANGUAGE_ENGLISH;
    }
}

// Settles the strap screen's language first, then the language of the texts. The console's
// language wins if the disc has it; otherwise the first one found in the engine's order is used
// and the gap reported. The strap language follows the console's setting even when the texts fall
// back to another language.
unsigned int Dosk_Core::Platform_GetLanguage()
{
    const unsigned int uLanguage = Platform_MapSystemLanguage(Console::SC::GetLanguage());

    // The strap-reminder screen has English, French and Spanish only.
    const bool bStrapHasLanguage = uLanguage == ORVAN_LANGUAGE_ENGLISH || uLanguage == ORVAN_LANGUAGE_FRENCH ||
                                   uLanguage == ORVAN_LANGUAGE_SPANISH;
    g_uStrapLanguage = bStrapHasLanguage ? uLanguage : 0u;
    Orvan_CommandConsole::AddVar(u"Menu.Vela.StrapLang", &g_uStrapLanguage, 0, 0x7FFFFFFF,
                                 Orvan_CommandConsole::REMOVE_AT_SHUTDOWN, 0);
    // The variable is found by its name, so this has to come after AddVar. The console can then
    // show the value, and only the code changes it.
    Orvan_CommandConsole::MakeVarReadOnly(u"Menu.Vela.StrapLang");

    if (DiscHasLanguage(uLanguage))
    {
        return uLanguage;
    }
    // The console's language comes up again in this loop and fails as before, so what is returned
    // here is a different one.
    for (unsigned int uOther = 0; uOther < ORVAN_LANGUAGE_COUNT; ++uOther)
    {
        if (DiscHasLanguage(uOther))
        {
            char szShown[64];
            // The code cannot be null here, because DiscHasLanguage returns false for a language
            // without one.
            Orvan_PrintfToBfr(szShown, "the texts are in \"%s\" instead", sizeof(szShown), true, LanguageCode(uOther));
            ReportLanguageMissing(uLanguage, szShown);
            return uOther;
        }
    }
    // With no texts at all the console's language is still returned, so the caller gets a real
    // language number either way.
    ReportLanguageMissing(uLanguage, "it has texts in no language");
    return uLanguage;
}

void Dosk_Core::Platform_EarlyInitialise()
{
    Orvan_Random::s_xSeededGenerator.Reset();
    Orvan_Texture_Management::LoadOrvanFileUsingResetGroup("graphics/doskfont.orvBE", 1);
}

void Dosk_Core::Platform_LateInitialise()
{
    // The generator was already reset in Platform_EarlyInitialise; doing it again keeps numbers
    // drawn between the two stages from affecting what comes after.
    Orvan_Random::s_xSeededGenerator.Reset();
    // Two controllers match the two users that Dosk_Rumble_System::IsRumbleActive accepts and the
    // two player profiles.
    Orvan_Vela_Input::s_uMaxAllowedControllers = 2;
    Dosk_ClientEntity_StandInPlayer::AddConsoleVariable();
}

const char* Dosk_Core::PlatformProject_GetDiscErrorString(unsigned int uCode)
{
    // Codes 0 to 3 have texts; a higher one gives an empty string, never null, and does not index
    // past the table below.
    if (uCode > 3)
    {
        return "";
    }
    // No disc and the wrong disc ask alike for the game's disc.
    static const unsigned int s_auTextForCode[4] = {0, 1, 1, 2};
    // This is the console's own number, not the engine's, because the table's columns follow the
    // console's order.
    const unsigned int uLanguage = Console::SC::GetLanguage();
    // A language outside 1 to 5 has no column of its own and takes column 1, the English text.
    // This also keeps the empty column 0 from being shown.
    const unsigned int uColumn = uLanguage >= 1 && uLanguage <= 5 ? uLanguage : 1;
    // Code 3 with language 2 gives row 2, column 2: the German text for an unreadable disc. When
    // editing the table, keep a literal split wherever a hex escape is followed by a letter from a
    // to f or a digit, since the compiler would otherwise take that character into the escape. The
    // strings are static, so the caller must not free them.
    return s_aaszDiscErrorText[s_auTextForCode[uCode]][uColumn];
}
