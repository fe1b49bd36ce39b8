// The console half of the full-screen fade: the white overlay quad over the
// whole screen, alpha blended.
#include "engine/effects/Orvan_FullScreenSFX_System.h"

#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/core/Orvan_Viewport.h"
#include "engine/platform/Orvan_GX.h"
#include "engine/render/Orvan_Overlay_Quad.h"
#include "engine/render/Orvan_Render.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

void Orvan_FullScreenSFX_System::Platform_RenderFade(unsigned int uColour)
{
    Orvan_Overlay_Quad& rxQuad = Orvan_Render::Overlay;
    rxQuad.SetColour(uColour);
    rxQuad.SetTranslucencyMode(1);
    rxQuad.SetTexture(Orvan_GX::s_iWhiteTextureIndex);
    rxQuad.SetRectXY(0.0f, 0.0f, static_cast<float>(Orvan_Viewport::Width), static_cast<float>(Orvan_Viewport::Height));
    rxQuad.Render(true);
}
