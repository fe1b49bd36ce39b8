#pragma once
// The game's movies: the movie's subtitle file, its path on the disc for the
// video standard and language, the picture fitted to the screen, and the
// subtitles drawn over each frame.
#include "engine/platform/Orvan_Vela_Reel.h"

#include <string>

class Dosk_FMV
{
public:
    static constexpr unsigned int PATH_ROOM = 32;

    static void PlayFMV(const char* pszName, const char* pszFolder, bool bLocalised, bool bSkippable);
    static int Platform_PlayFMV(const char* pszName, const char* pszFolder, bool bLocalised, bool bSkippable);
    // The movie's path below "FMV/" without ".bik"; false for a name or
    // folder that is not a plain name (letters, digits, '_', '-', '.', no
    // "..") or that does not fit.
    static bool BuildPath(const char* pszName, const char* pszFolder, bool bLocalised, std::string& rxPath);
    static void VideoSizeCallback(Orvan_Vela_Reel::Movie_Render_Params& rxParams);
    // Loads the movie's subtitles in the console's language when they are
    // there: missing they go unnamed, anything else in their place is named.
    static void LoadSubtitles(const char* pszName);

    // The movie playing, for the size callback.
    static inline const char* s_pszCurrentName = nullptr;
    static constexpr unsigned int EPISODE_14_CODE_LENGTH = 6;
};
