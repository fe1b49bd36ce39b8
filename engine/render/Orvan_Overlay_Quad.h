#pragma once
// A textured, coloured four-cornered shape in screen pixels (the 640 by 480
// screen), drawn over the scene with depth testing off: the 2D primitive of
// the console, fades, glyphs, GUI images and the HUD. Corners run top-left,
// top-right, lower-right, lower-left.
#include "engine/core/Orvan_Types.h"

class Orvan_Overlay_Quad
{
public:
    // The caller has loaded texture map 0 itself: the quad draws with it.
    static constexpr int TEXTURE_CALLERS_OWN = -2;

    void SetColour(u32 uColour) { m_uColour = uColour; }
    void SetTexture(int iTexture) { m_iTexture = iTexture; }
    void SetTranslucencyMode(int iMode) { m_iTranslucencyMode = iMode; }
    // Pixels; the quad becomes an axis-aligned rectangle.
    void SetRectXY(float fX, float fY, float fWidth, float fHeight);
    // Texture rectangle from (u, v) to (u + width, v + height).
    void SetRectUV(float fU, float fV, float fWidth, float fHeight);
    // A rectangle of that size about the centre, turned by fAngle radians.
    void SetRotatedRectXY(float fCentreX, float fCentreY, float fWidth, float fHeight, float fAngle);
    // Draws; with bResetOptions the per-draw option bytes are cleared after.
    void Render(bool bResetOptions);
    // The console's drawing.
    void Platform_Render();

    float m_afX[4] = {};
    float m_afY[4] = {};
    float m_afU[4] = {0.0f, 1.0f, 1.0f, 0.0f};
    float m_afV[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    u32 m_uColour = 0xFFFFFFFF; // 0xAARRGGBB
    // Texture-table slot; -1 the white texture, -2 the caller's own.
    int m_iTexture = -1;
    int m_iTranslucencyMode = 0;
    // Options some callers set; this console's drawing does not read them.
    u8 m_aucOptions[6] = {};
    u32 m_uRenderCount = 0;
    // Told of every draw, before the settings are cleared (tests).
    static void (*s_pfnRenderObserver)(const Orvan_Overlay_Quad&);
};
