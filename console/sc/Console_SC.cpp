/*
 * Holds four console settings in process-wide atomics, starting as English, 4:3, stereo and
 * progressive off. The plain getters and setters load or store one value each; the text setters
 * match a string to one of the constants and store it through the plain setters, changing nothing
 * when they refuse it. Each setting is its own atomic, so two read in a row may come from
 * different moments.
 */
#include "console/sc/Console_SC.h"

#include <atomic>
#include <cctype>
#include <cstring>

namespace Console::SC
{
namespace
{
// Read from several threads (the warning screen, the movie player).
std::atomic<unsigned char> s_ucLanguage{LANGUAGE_ENGLISH};
std::atomic<unsigned char> s_ucAspectRatio{ASPECT_RATIO_4_3};
std::atomic<unsigned char> s_ucSoundMode{SOUND_MODE_STEREO};
std::atomic<unsigned char> s_ucProgressive{0};

// Codes here must be two lower-case letters, because the lookup lowers only the caller's text
// before comparing.
struct LanguageCode
{
    const char* szCode;
    unsigned char ucLanguage;
};

// The engine's own codes, then the usual ISO ones where they differ.
constexpr LanguageCode s_axCodes[] = {
    {"en", LANGUAGE_ENGLISH}, {"fr", LANGUAGE_FRENCH},  {"ge", LANGUAGE_GERMAN},   {"de", LANGUAGE_GERMAN},
    {"it", LANGUAGE_ITALIAN}, {"sp", LANGUAGE_SPANISH}, {"es", LANGUAGE_SPANISH},  {"jp", LANGUAGE_JAPANESE},
    {"ja", LANGUAGE_JAPANESE}, {"du", LANGUAGE_DUTCH},  {"nl", LANGUAGE_DUTCH},
};
} // namespace

unsigned char GetLanguage() { return s_ucLanguage.load(); }
unsigned char GetAspectRatio() { return s_ucAspectRatio.load(); }
unsigned char GetSoundMode() { return s_ucSoundMode.load(); }
unsigned char GetProgressiveMode() { return s_ucProgressive.load(); }

void SetLanguage(unsigned char ucLanguage) { s_ucLanguage.store(ucLanguage); }
void SetAspectRatio(unsigned char ucAspectRatio) { s_ucAspectRatio.store(ucAspectRatio); }
void SetSoundMode(unsigned char ucSoundMode) { s_ucSoundMode.store(ucSoundMode); }
void SetProgressiveMode(bool bOn) { s_ucProgressive.store(bOn ? 1 : 0); }

bool SetLanguageFromCode(const char* szCode)
{
    if (szCode == nullptr || std::strlen(szCode) != 2)
    {
        return false;
    }
    // tolower is undefined for most negative values, which a signed char can hold, hence the
    // casts. The final 0 ends the string for strcmp: "DE" becomes "de" and gives LANGUAGE_GERMAN.
    const char acLower[3] = {static_cast<char>(std::tolower(static_cast<unsigned char>(szCode[0]))),
                             static_cast<char>(std::tolower(static_cast<unsigned char>(szCode[1]))), 0};
    for (const LanguageCode& xEntry : s_axCodes)
    {
        if (std::strcmp(xEntry.szCode, acLower) == 0)
        {
            SetLanguage(xEntry.ucLanguage);
            return true;
        }
    }
    return false;
}

bool SetAspectRatioFromText(const char* szText)
{
    if (szText == nullptr)
    {
        return false;
    }
    if (std::strcmp(szText, "4:3") == 0)
    {
        SetAspectRatio(ASPECT_RATIO_4_3);
        return true;
    }
    if (std::strcmp(szText, "16:9") == 0)
    {
        SetAspectRatio(ASPECT_RATIO_16_9);
        return true;
    }
    return false;
}

void ResetToDefaults()
{
    // These are four separate stores, so another thread may briefly see only some of them done.
    SetLanguage(LANGUAGE_ENGLISH);
    SetAspectRatio(ASPECT_RATIO_4_3);
    SetSoundMode(SOUND_MODE_STEREO);
    SetProgressiveMode(false);
}
} // namespace Console::SC
