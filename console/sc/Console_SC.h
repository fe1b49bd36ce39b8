#pragma once
// System settings: the console's language, aspect ratio and sound mode.
// On the host they come from the command line; nothing is stored.
#include <cstdint>

namespace Console::SC
{
// The console's own language numbering (not the engine's).
enum Language : uint8_t
{
    Language_Japanese = 0,
    Language_English = 1,
    Language_German = 2,
    Language_French = 3,
    Language_Spanish = 4,
    Language_Italian = 5,
    Language_Dutch = 6,
};

enum AspectRatio : uint8_t
{
    AspectRatio_4x3 = 0,
    AspectRatio_16x9 = 1,
};

enum SoundMode : uint8_t
{
    SoundMode_Mono = 0,
    SoundMode_Stereo = 1,
    SoundMode_Surround = 2,
};

uint8_t GetLanguage();
uint8_t GetAspectRatio();
uint8_t GetSoundMode();
uint8_t GetProgressiveMode();

void SetLanguage(Language language);
void SetAspectRatio(AspectRatio ratio);
void SetSoundMode(SoundMode mode);
void SetProgressiveMode(bool on);

// Reads a language code as given to --language ("en", "fr", "ge" or "de",
// "it", "sp" or "es", "jp" or "ja", "du" or "nl"; any case). Unknown codes
// are refused and leave the setting as it was.
bool SetLanguageFromCode(const char* code);

// Back to English, 4:3, stereo, interlaced.
void ResetToDefaults();
} // namespace Console::SC
