#include "console/sc/Console_SC.h"

#include <atomic>
#include <cctype>
#include <cstring>

namespace Console::SC
{
namespace
{
// Read from several threads (the warning screen, the movie player).
std::atomic<uint8_t> g_uLanguage{Language_English};
std::atomic<uint8_t> g_uAspectRatio{AspectRatio_4x3};
std::atomic<uint8_t> g_uSoundMode{SoundMode_Stereo};
std::atomic<uint8_t> g_uProgressive{0};

struct LanguageCode
{
    const char* code;
    Language language;
};

// The engine's own codes first, then the usual ISO ones where they differ.
constexpr LanguageCode s_axCodes[] = {
    {"en", Language_English}, {"fr", Language_French},  {"ge", Language_German},   {"de", Language_German},
    {"it", Language_Italian}, {"sp", Language_Spanish}, {"es", Language_Spanish},  {"jp", Language_Japanese},
    {"ja", Language_Japanese}, {"du", Language_Dutch},  {"nl", Language_Dutch},
};
} // namespace

uint8_t GetLanguage() { return g_uLanguage.load(); }
uint8_t GetAspectRatio() { return g_uAspectRatio.load(); }
uint8_t GetSoundMode() { return g_uSoundMode.load(); }
uint8_t GetProgressiveMode() { return g_uProgressive.load(); }

void SetLanguage(Language language) { g_uLanguage.store(language); }
void SetAspectRatio(AspectRatio ratio) { g_uAspectRatio.store(ratio); }
void SetSoundMode(SoundMode mode) { g_uSoundMode.store(mode); }
void SetProgressiveMode(bool on) { g_uProgressive.store(on ? 1 : 0); }

bool SetLanguageFromCode(const char* code)
{
    if (code == nullptr || std::strlen(code) != 2)
    {
        return false;
    }
    const char lower[3] = {static_cast<char>(std::tolower(static_cast<unsigned char>(code[0]))),
                           static_cast<char>(std::tolower(static_cast<unsigned char>(code[1]))), 0};
    for (const LanguageCode& entry : s_axCodes)
    {
        if (std::strcmp(entry.code, lower) == 0)
        {
            SetLanguage(entry.language);
            return true;
        }
    }
    return false;
}

void ResetToDefaults()
{
    SetLanguage(Language_English);
    SetAspectRatio(AspectRatio_4x3);
    SetSoundMode(SoundMode_Stereo);
    SetProgressiveMode(false);
}
} // namespace Console::SC
