/*
 * Runs one colour fade from file-level state and gates the glow and motion-blur passes. BeginFade
 * loads the state, Update turns the time left into the alpha byte of the current colour, and
 * Render2DEffects draws that colour for as long as a fade type is set. Setting the type to
 * FADE_NONE is therefore enough to end a fade; the other values are stale until the next
 * BeginFade.
 */
#include "engine/effects/Orvan_FullScreenSFX_System.h"

#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/core/Orvan_Timers.h"
#include "engine/effects/Orvan_Glow_System.h"

#include <cmath>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

namespace
{
typedef Orvan_FullScreenSFX_System FS;

FS::FADE g_eFadeType = FS::FADE_NONE;
float g_fFadeDuration = 0.0f;
float g_fRemainingFadeTime = 0.0f;
float g_fOriginalFadeAlpha = 0.0f;
u32 g_uCurFadeColour = 0;
// Nothing sets these on this console.
bool g_bGlowEnabled = false;
bool g_bMotionBlurEnabled = false;
u8 g_ucMotionBlurAlpha = 0;
} // namespace

void Orvan_FullScreenSFX_System::Initialise()
{
    g_eFadeType = FADE_NONE;
    Orvan_Glow_System::Reset();
    Orvan_Glow_System::Initialise();
    Platform_InitialiseMotionBlur();
}

void Orvan_FullScreenSFX_System::Reset()
{
    g_eFadeType = FADE_NONE;
    Orvan_Glow_System::Reset();
}

void Orvan_FullScreenSFX_System::Shutdown()
{
    g_eFadeType = FADE_NONE;
    Orvan_Glow_System::Reset();
    Orvan_Glow_System::Shutdown();
}

void Orvan_FullScreenSFX_System::BeginFade(FADE eFade, float fDuration, unsigned int uColour)
{
    g_eFadeType = eFade;
    g_fFadeDuration = fDuration;
    g_fRemainingFadeTime = fDuration;
    g_fOriginalFadeAlpha = static_cast<float>(uColour >> 24);
    g_uCurFadeColour = uColour;
    // A fade to colour starts clear, so a draw before the first Update shows no cover. The full
    // alpha is kept in g_fOriginalFadeAlpha.
    if (eFade == FADE_TO_COLOUR)
        g_uCurFadeColour &= 0x00FFFFFFu;
}

void Orvan_FullScreenSFX_System::CancelFade() { g_eFadeType = FADE_NONE; }

void Orvan_FullScreenSFX_System::Update()
{
    if (g_eFadeType == FADE_NONE)
        return;
    g_fRemainingFadeTime -= Orvan_Timers::s_fGameTime;
    if (g_fRemainingFadeTime <= 0.0f)
    {
        // Only the clearing fade ends by itself. The covering one is held at zero time left, which
        // gives full alpha on each later update.
        if (g_eFadeType == FADE_FROM_COLOUR)
        {
            g_eFadeType = FADE_NONE;
            return;
        }
        g_fRemainingFadeTime = 0.0f;
    }
    const bool bFrom = g_eFadeType == FADE_FROM_COLOUR;
    float t;
    // Keeps a zero duration out of the divisions below.
    if (g_fFadeDuration == 0.0f)
        t = bFrom ? 0.0f : 1.0f;
    else
        t = bFrom ? g_fRemainingFadeTime / g_fFadeDuration : 1.0f - g_fRemainingFadeTime / g_fFadeDuration;
    // Alpha 200 over 2 s, covering: after 0.5 s, t is 1 - 1.5 / 2 = 0.25 and the alpha 50. The
    // clamp keeps the value within the byte it is shifted into.
    const long lAlpha = std::lround(t * g_fOriginalFadeAlpha);
    const u32 uAlpha = static_cast<u32>(lAlpha < 0 ? 0 : (lAlpha > 255 ? 255 : lAlpha));
    g_uCurFadeColour = (g_uCurFadeColour & 0x00FFFFFFu) | (uAlpha << 24);
}

void Orvan_FullScreenSFX_System::Render_Early()
{
    if (g_bGlowEnabled)
        Orvan_Glow_System::Render();
}

void Orvan_FullScreenSFX_System::Render_Late()
{
    if (g_bMotionBlurEnabled)
        Platform_RenderMotionBlur(g_ucMotionBlurAlpha);
}

void Orvan_FullScreenSFX_System::Render2DEffects()
{
    if (g_eFadeType != FADE_NONE)
        Platform_RenderFade(g_uCurFadeColour);
}

Orvan_FullScreenSFX_System::FADE Orvan_FullScreenSFX_System::GetFadeType() { return g_eFadeType; }

u32 Orvan_FullScreenSFX_System::GetFadeColour() { return g_uCurFadeColour; }
