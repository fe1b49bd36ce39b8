#pragma once
// A screen-space quad drawn over the frame. Until the renderer exists it
// keeps its settings and counts its draws.
#include "engine/core/Orvan_Types.h"

class Orvan_Overlay_Quad
{
public:
    void SetColour(u32 uColour) { m_uColour = uColour; }
    void SetTexture(int iTexture) { m_iTexture = iTexture; }
    void SetTranslucencyMode(int iMode) { m_iTranslucencyMode = iMode; }
    // Pixels; the quad becomes an axis-aligned rectangle.
    void SetRectXY(float fX, float fY, float fWidth, float fHeight);
    // Texture rectangle from (u, v) to (u + width, v + height).
    void SetRectUV(float fU, float fV, float fWidth, float fHeight);
    // With bClear the per-draw settings are cleared afterwards.
    void Render(bool bClear);

    u32 m_uColour = 0xFFFFFFFF;
    int m_iTexture = -1;
    int m_iTranslucencyMode = 0;
    float m_afRectXY[4] = {};
    float m_afRectUV[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    u32 m_uRenderCount = 0;
    // Told of every draw, before the settings are cleared (tests).
    static void (*s_pfnRenderObserver)(const Orvan_Overlay_Quad&);
};
