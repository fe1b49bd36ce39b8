/*
 * Plays a movie and looks after what surrounds it. PlayFMV puts the cutscenes' text page aside,
 * loads the movie's subtitles, stops the rumble, calls Platform_PlayFMV and then undoes the text
 * changes in reverse. Platform_PlayFMV turns the name into a path with BuildPath and hands the
 * player two callbacks, one for the picture's size and one for the subtitles. s_pszCurrentName is
 * set only around the player's call, which is how VideoSizeCallback knows which movie it is
 * fitting.
 */
#include "game/cutscene/Dosk_FMV.h"

#include "engine/core/Orvan_CommandConsole.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/core/Orvan_PrintfToBfr.h"
#include "engine/cutscene/Orvan_FMVSubtitles.h"
#include "engine/files/Orvan_ChunkLoading_System.h"
#include "engine/files/Orvan_FileAccess.h"
#include "engine/files/Orvan_HashedLocalisedText.h"
#include "engine/files/Orvan_LocalisedText.h"
#include "engine/input/Orvan_Rumble_System.h"
#include "game/core/Dosk_Core.h"
#include "game/core/Dosk_Episodes.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

namespace
{
// The leading folders of the paths: a localised movie lies under "ntsc/en/", any other under
// "ntsc/".
constexpr const char* STANDARD = "ntsc";
constexpr const char* LANGUAGE_FOLDER = "en";
// Movies letterboxed on a 4:3 screen: the studio logo and three of the
// fourteenth episode's (its level code and these numbers).
constexpr const char* LETTERBOXED_LOGO = "lumbra";
// Counted from zero, so 13 is the fourteenth episode.
constexpr u32 LETTERBOXED_EPISODE = 13;
constexpr const char* LETTERBOXED_NUMBERS[] = {"01c", "01d", "01e"};

// Compares without regard to case. The episode's names are put together from its code, so a code
// of "abc" would match "abc_01c", "abc_01d" and "abc_01e".
bool IsLetterboxed(const char* pszName)
{
    if (!pszName)
        return false;
    if (strcasecmp(pszName, LETTERBOXED_LOGO) == 0)
        return true;
    for (const char* pszNumber : LETTERBOXED_NUMBERS)
    {
        char acName[32];
        std::snprintf(acName, sizeof(acName), "%s_%s", Dosk_Episodes::GetCode(LETTERBOXED_EPISODE), pszNumber);
        if (strcasecmp(pszName, acName) == 0)
            return true;
    }
    return false;
}

// Names from level data and tables make paths: only plain names pass.
bool IsPlainName(const char* psz)
{
    // Dots are allowed one at a time: "intro.v2" passes and "a..b" does not. Slashes fail the test
    // below, so a name cannot add a folder of its own.
    if (!psz || !*psz || std::strstr(psz, ".."))
        return false;
    for (const char* p = psz; *p; ++p)
    {
        const char c = *p;
        const bool bOk = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                         c == '-' || c == '.';
        if (!bOk)
            return false;
    }
    return true;
}
} // namespace

// A null folder means none, while an empty one is refused. rxPath is written only on success, so
// after a false it still holds what the caller put there.
bool Dosk_FMV::BuildPath(const char* pszName, const char* pszFolder, bool bLocalised, std::string& rxPath)
{
    if (!IsPlainName(pszName) || (pszFolder && !IsPlainName(pszFolder)))
        return false;
    char acPath[PATH_ROOM];
    // The check after printing also refuses a text that just fills the room, as it looks the same
    // as one cut short. The longest localised path is 30 characters, which leaves 22 after
    // "ntsc/en/"; the longest other path is 29, which leaves 24 after "ntsc/".
    const unsigned int uRoom = bLocalised ? PATH_ROOM : PATH_ROOM - 1;
    int iLength;
    if (bLocalised && pszFolder)
        iLength = Orvan_PrintfToBfr(acPath, "%s/%s/%s/%s", uRoom, true, STANDARD, LANGUAGE_FOLDER, pszFolder, pszName);
    else if (bLocalised)
        iLength = Orvan_PrintfToBfr(acPath, "%s/%s/%s", uRoom, true, STANDARD, LANGUAGE_FOLDER, pszName);
    else if (pszFolder)
        iLength = Orvan_PrintfToBfr(acPath, "%s/%s/%s", uRoom, true, STANDARD, pszFolder, pszName);
    else
        iLength = Orvan_PrintfToBfr(acPath, "%s/%s", uRoom, true, STANDARD, pszName);
    // A path cut short would name another file.
    if (iLength < 0 || std::strlen(acPath) + 1 >= uRoom)
        return false;
    rxPath = acPath;
    return true;
}

// Changes the rectangle only on a 4:3 screen. Its entries are left, top, width and height.
void Dosk_FMV::VideoSizeCallback(Orvan_Vela_Reel::Movie_Render_Params& p)
{
    if (p.bWidescreen)
        return;
    if (IsLetterboxed(s_pszCurrentName))
    {
        // Keeps the full width and centres a lower picture: on a height of 480 it is 360 high and
        // starts at 60.
        p.afScreenRect[3] = 0.75f * p.fScreenHeight;
        p.afScreenRect[1] = 0.5f * (p.fScreenHeight - p.afScreenRect[3]);
    }
    else
    {
        // Keeps the full height and lets the sides run off the screen: on a width of 640 the
        // picture is about 853 wide and starts near -107.
        p.afScreenRect[2] = 1.3333f * p.fScreenWidth;
        p.afScreenRect[0] = 0.5f * (p.fScreenWidth - p.afScreenRect[2]);
    }
}

// Returns 0 for a refused name without starting the player, otherwise the player's own result.
int Dosk_FMV::Platform_PlayFMV(const char* pszName, const char* pszFolder, bool bLocalised, bool bSkippable)
{
    std::string xPath;
    if (!BuildPath(pszName, pszFolder, bLocalised, xPath))
    {
        Orvan_CommandConsole::Printf("Movie \"%s\" not played: not a movie name", pszName ? pszName : "(null)");
        return 0;
    }
    // Keeps the caller's pointer and not a copy, so it is cleared as soon as the player returns.
    s_pszCurrentName = pszName;
    if (Dosk_Core::s_bShowWhatRuns)
        Orvan_CommandConsole::Printf("Game.Runs: movie %s", pszName);
    const int iResult = Orvan_Vela_Reel::PlayFMV(xPath.c_str(), 0, bSkippable, VideoSizeCallback,
                                                Orvan_FMVSubtitles::RenderSubtitleByTime);
    s_pszCurrentName = nullptr;
    if (Dosk_Core::s_bShowWhatRuns)
        Orvan_CommandConsole::Printf("Game.Runs: movie ended");
    return iResult;
}

void Dosk_FMV::LoadSubtitles(const char* pszName)
{
    // The whole path may have 30 characters at most; with a two-letter language code that leaves
    // 12 for the name. A longer or unsuitable name loads nothing and the movie plays on.
    char acFile[PATH_ROOM];
    if (IsPlainName(pszName) &&
        Orvan_PrintfToBfr(acFile, "subtitle\\%s\\%s.orvBE", PATH_ROOM, true,
                          Orvan_LocalisedText::GetTwoCharCodeForCurLang(), pszName) > 0 &&
        std::strlen(acFile) + 1 < PATH_ROOM)
        Orvan_ChunkLoading_System::LoadOrvanFileIfPresent(acFile);
}

void Dosk_FMV::PlayFMV(const char* pszName, const char* pszFolder, bool bLocalised, bool bSkippable)
{
    // The movie's subtitles come in a text page of the cutscenes' page's
    // name: the cutscenes' texts are kept aside while it plays and put back
    // after, so that a cutscene after a movie still has its subtitles.
    Orvan_HashedLocalisedText_Page* pxCutsceneTexts = nullptr;
    if (bLocalised)
    {
        // Must come before LoadSubtitles, because the movie's texts arrive under the same page
        // name.
        pxCutsceneTexts = Orvan_HashedLocalisedText::TakePage(Orvan_FMVSubtitles::TEXT_PAGE);
        Orvan_FMVSubtitles::Initialise();
        LoadSubtitles(pszName);
    }
    Orvan_Rumble_System::StopAllRumbling();
    Platform_PlayFMV(pszName, pszFolder, bLocalised, bSkippable);
    if (bLocalised)
    {
        // The movie's page has to go before the cutscenes' page can take back its name.
        Orvan_HashedLocalisedText::UnloadPage(Orvan_FMVSubtitles::TEXT_PAGE);
        Orvan_FMVSubtitles::Shutdown();
        // While the page is out of the table this function owns it; if it cannot be put back it is
        // deleted here, or it would leak.
        if (pxCutsceneTexts && !Orvan_HashedLocalisedText::InsertPage(Orvan_FMVSubtitles::TEXT_PAGE, pxCutsceneTexts))
            delete pxCutsceneTexts;
    }
}
