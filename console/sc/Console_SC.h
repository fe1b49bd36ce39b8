#pragma once
// System settings: the console's language, aspect ratio and sound mode.
// On the host they come from the command line; nothing is stored.

namespace Console::SC
{
// The console's own language numbering (not the engine's).
enum : unsigned char
{
    LANGUAGE_JAPANESE = 0,
    LANGUAGE_ENGLISH = 1,
    LANGUAGE_GERMAN = 2,
    LANGUAGE_FRENCH = 3,
    LANGUAGE_SPANISH = 4,
    LANGUAGE_ITALIAN = 5,
    LANGUAGE_DUTCH = 6,
};

enum : unsigned char
{
    ASPECT_RATIO_4_3 = 0,
    ASPECT_RATIO_16_9 = 1,
};

enum : unsigned char
{
    SOUND_MODE_MONO = 0,
    SOUND_MODE_STEREO = 1,
    SOUND_MODE_SURROUND = 2,
};

unsigned char GetLanguage();
unsigned char GetAspectRatio();
unsigned char GetSoundMode();
unsigned char GetProgressiveMode();

void SetLanguage(unsigned char ucLanguage);
void SetAspectRatio(unsigned char ucAspectRatio);
void SetSoundMode(unsigned char ucSoundMode);
void SetProgressiveMode(bool bOn);

// Reads a language code as given to --language ("en", "fr", "ge" or "de",
// "it", "sp" or "es", "jp" or "ja", "du" or "nl"; any case). Unknown codes
// are refused and leave the setting as it was.
bool SetLanguageFromCode(const char* szCode);
// Reads an aspect ratio as given to --aspect ("4:3" or "16:9"). Anything else
// is refused and leaves the setting as it was.
bool SetAspectRatioFromText(const char* szText);

// Back to English, 4:3, stereo, interlaced.
void ResetToDefaults();
} // namespace Console::SC
