// The modal movie player: takes the main thread over, draws every frame of a
// movie itself, and returns when the movie ends or is skipped.
#include "engine/platform/Orvan_Vela_Reel.h"

#include "console/ax/Console_AX.h"
#include "console/gx/Console_GX.h"
#include "console/movie/Console_Movie.h"
#include "console/os/Console_OS.h"
#include "console/sc/Console_SC.h"
#include "console/tpl/Console_TPL.h"
#include "engine/core/Orvan_PrintfToBfr.h"
#include "engine/input/Orvan_ControlManager.h"
#include "engine/input/Orvan_Input.h"
#include "engine/platform/Orvan_GX.h"
#include "engine/platform/Orvan_PlatformFileAccessUtils.h"
#include "engine/platform/Orvan_Render_States.h"
#include "engine/platform/Orvan_Vela_HomeButtonMenu.h"
#include "engine/platform/Orvan_Vela_Video.h"
#include "engine/render/Orvan_Overlay_Quad.h"
#include "engine/render/Orvan_Render.h"
#include "engine/sound/Orvan_Sound_System.h"

#include <chrono>
#include <cmath>
#include <optional>
#include <thread>
#include <vector>

namespace GX = Console::GX;
namespace Movie = Console::Movie;

namespace
{
constexpr u32 PATH_ROOM = 64;

float ScreenWidth() { return static_cast<float>(Orvan_GX::GetScreenWidth()); }
float ScreenHeight() { return static_cast<float>(Orvan_GX::GetScreenHeight()); }

// A frame of the warm-up and the black frames, or a waiting turn of the
// movie loop: with manual time (headless) each is a retrace long.
void PassTime()
{
    if (Console::OS::IsManualTime())
        Console::OS::AdvanceTime(Console::OS::TIMER_CLOCK / 60);
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

class Picture
{
public:
    // The movie's picture as texture map 0.
    bool Load(const Movie::Movie& rxMovie)
    {
        const u8* pucRGBA = Movie::GetPicture(&rxMovie);
        if (!pucRGBA)
            return false;
        const u32 uBytes = Console::TPL::CopyByteSize(Console::TPL::CopyFormat_RGBA8, rxMovie.uWidth, rxMovie.uHeight, false);
        // The graphics worker reads the tiles when it draws: the picture
        // before is drawn before they take the next one.
        GX::DrawDone();
        m_aucTiles.resize(uBytes);
        if (!Console::TPL::EncodeCopy(Console::TPL::CopyFormat_RGBA8, pucRGBA, rxMovie.uWidth, rxMovie.uHeight, false,
                                      m_aucTiles.data()))
            return false;
        GX::TexObj xTexture{};
        GX::InitTexObj(xTexture, m_aucTiles.data(), static_cast<u16>(rxMovie.uWidth), static_cast<u16>(rxMovie.uHeight),
                       GX::TF_RGBA8, GX::CLAMP, GX::CLAMP, false);
        GX::InvalidateTexAll();
        GX::LoadTexObj(xTexture, 0);
        return true;
    }

private:
    std::vector<u8> m_aucTiles;
};

void ShowFrame(const Movie::Movie& rxMovie, Picture& rxPicture, const Orvan_Vela_Reel::Movie_Render_Params& rxParams)
{
    if (!rxPicture.Load(rxMovie))
        return;
    float x, y, w, h;
    Orvan_Vela_Reel::GetPictureRect(rxParams, x, y, w, h);
    Orvan_Overlay_Quad& rxQuad = Orvan_Render::Overlay;
    rxQuad.SetColour(0xFFFFFFFFu);
    rxQuad.SetTexture(Orvan_Overlay_Quad::TEXTURE_CALLERS_OWN);
    rxQuad.SetTranslucencyMode(0);
    rxQuad.SetRectXY(x, y, w, h);
    rxQuad.SetRectUV(0.0f, 0.0f, 1.0f, 1.0f);
    rxQuad.Render(true);
}

// The movie's sound at the first sound group's volume, never quite silent.
void SetMovieVolume(Movie::Movie* pxMovie)
{
    const long n = std::lround(32768.0f * Orvan_Sound_System::GetSoundGroupVolume(Orvan_Sound_System::SoundGroup(0)));
    Movie::SetVolume(pxMovie, static_cast<u32>(n < 100 ? 100 : n));
}

// The render-state cache told what the hardware holds after the movie's own
// drawing, so that a frame callback's drawing starts from known states.
void ForceKnownStates()
{
    Orvan_Render_States& rxStates = Orvan_Render::CurrentStates;
    rxStates.RequestTextureIndex(0, Orvan_Render_States::STALE_TEXTURE);
    rxStates.RequestTranslucencyMode(ORVAN_TRANSLUCENCY_ALPHA);
    rxStates.RequestTranslucencyMode(ORVAN_TRANSLUCENCY_NONE);
    rxStates.RequestCullMode(ORVAN_CULLMODE_BACK);
    rxStates.RequestCullMode(ORVAN_CULLMODE_NONE);
    rxStates.RequestAlphaTest(true, 10);
    rxStates.RequestAlphaTest(false, 10);
    Orvan_GX::InitVertexFormats();
}
} // namespace

void Orvan_Vela_Reel::GetPictureRect(const Movie_Render_Params& p, float& x, float& y, float& w, float& h)
{
    const float W = p.fScreenWidth, H = p.fScreenHeight;
    x = p.afMovieRect[0];
    y = p.afMovieRect[1];
    w = p.fMovieWidth * p.afMovieRect[2] / W;
    h = p.fMovieHeight * p.afMovieRect[3] / H;
    // A screen rectangle of another size scales the whole screen into it.
    if (p.afScreenRect[2] != p.afMovieRect[2] || p.afScreenRect[3] != p.afMovieRect[3])
    {
        const float sx = p.afScreenRect[2] / W, sy = p.afScreenRect[3] / H;
        x = p.afScreenRect[0] + x * sx;
        y = p.afScreenRect[1] + y * sy;
        w *= sx;
        h *= sy;
    }
}

int Orvan_Vela_Reel::PlayFMV(const char* pszName, unsigned int uTrack, bool bSkippable, void (*pfnSize)(Movie_Render_Params&),
                            void (*pfnFrame)(float))
{
    // The game's own frame follows the movie's: none of these is the last
    // shown, but for the movie's last picture when nothing follows.
    std::optional<Orvan_Vela_Video::PassingFrames> xPassing;
    xPassing.emplace();
    // A stop asked for (a signal, Quit) ends the wait and the movie at once.
    while (!Orvan_GX::ReadyToDraw())
    {
        if (Console::OS::IsStopRequested())
            return 0;
        Orvan_Input::Update();
        Orvan_Render::BeginFrame();
        Orvan_Render::EndFrame();
        PassTime();
    }
    GX::SetCopyClear(GX::Color{17, 16, 16, 0}, 0xFFFFFF);
    Initialise();
    char acPath[PATH_ROOM];
    Orvan_PrintfToBfr(acPath, "FMV/%s.bik", PATH_ROOM, true, pszName ? pszName : "");

    Orvan_Sound_System::PauseAllSystems(false);
    Orvan_Vela_HomeButtonMenu::Allow(false);
    const bool bScreenClear = Orvan_Render::s_bEnableScreenClear;
    Orvan_Render::s_bEnableScreenClear = true;
    for (int i = 0; i < 2; ++i)
    {
        Orvan_GX::BeginFrame();
        Orvan_Overlay_Quad& rxQuad = Orvan_Render::Overlay;
        rxQuad.SetColour(0);
        rxQuad.SetTexture(-1);
        rxQuad.SetTranslucencyMode(0);
        rxQuad.SetRectXY(0.0f, 0.0f, 640.0f, 528.0f);
        rxQuad.Render(true);
        Orvan_GX::EndFrame();
        PassTime();
    }

    Orvan_PlatformFileAccessUtils::CheckDiscStatus(nullptr);
    Movie::Movie* pxMovie = Movie::Open(acPath, 0, uTrack);
    if (pxMovie)
    {
        SetMovieVolume(pxMovie);
        Movie_Render_Params xParams;
        xParams.bWidescreen = Console::SC::GetAspectRatio() == 1;
        xParams.fMovieWidth = static_cast<float>(pxMovie->uWidth);
        xParams.fMovieHeight = static_cast<float>(pxMovie->uHeight);
        xParams.fScreenWidth = ScreenWidth();
        xParams.fScreenHeight = ScreenHeight();
        const float afMovie[4] = {(ScreenWidth() - xParams.fMovieWidth) * 0.5f,
                                  (ScreenHeight() - xParams.fMovieHeight) * 0.5f, ScreenWidth(), ScreenHeight()};
        const float afScreen[4] = {0.0f, 0.0f, ScreenWidth(), ScreenHeight()};
        for (int i = 0; i < 4; ++i)
            xParams.afMovieRect[i] = afMovie[i], xParams.afScreenRect[i] = afScreen[i];
        if (pfnSize)
            pfnSize(xParams);

        Picture xPicture;
        for (;;)
        {
            if (!Movie::Wait(pxMovie))
            {
                Movie::DoFrame(pxMovie);
                // Late frames are dropped.
                while (Movie::ShouldSkip(pxMovie))
                {
                    Movie::NextFrame(pxMovie);
                    Movie::DoFrame(pxMovie);
                }
                if (pxMovie->uFrameNum >= pxMovie->uFrames)
                    xPassing.reset();
                Orvan_Input::Update();
                Orvan_GX::BeginFrame();
                ShowFrame(*pxMovie, xPicture, xParams);
                if (pfnFrame)
                {
                    ForceKnownStates();
                    pfnFrame(static_cast<float>(Movie::GetTime(pxMovie)));
                }
                Orvan_GX::EndFrame();
                if (pxMovie->uFrameNum >= pxMovie->uFrames)
                    break;
                Movie::NextFrame(pxMovie);
            }
            else
                PassTime();
            // The sound systems are paused: the movie's sound is mixed here.
            Console::AX::Pump();
            if ((bSkippable && Orvan_Input::IsDebouncedKeyPressed(0, 0)) || Console::OS::IsStopRequested())
                break;
            if (Orvan_PlatformFileAccessUtils::CheckDiscStatus(pxMovie))
            {
                // After a disc error the movie starts again; one that cannot
                // be opened again ends.
                Movie::Close(pxMovie);
                pxMovie = Movie::Open(acPath, 0, uTrack);
                if (!pxMovie)
                    break;
                SetMovieVolume(pxMovie);
            }
        }
        // The graphics worker may still be drawing the last picture shown.
        GX::DrawDone();
        Movie::Close(pxMovie);
    }

    Orvan_Render::s_bEnableScreenClear = bScreenClear;
    // While the movie played its input was the movie's alone: the game's
    // controls start again from the buttons as they are held now, so that a
    // press that skipped the movie (or any made during it) is no press to
    // the game, which sees only its release.
    Orvan_ControlManager::ResetAllControlMapValues();
    Orvan_Sound_System::UnpauseAllSystems();
    Orvan_Vela_HomeButtonMenu::Allow(true);
    Orvan_GX::InitVertexFormats();
    GX::SetCopyClear(GX::Color{0, 0, 0, 0}, 0xFFFFFF);
    return 0;
}
