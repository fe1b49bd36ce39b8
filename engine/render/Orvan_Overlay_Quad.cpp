/*
 * Works out the corners of a 2D quad and passes it to the console's drawing. Each setter
 * overwrites all four corners, so the last one called before Render decides the shape.
 */
#include "engine/render/Orvan_Overlay_Quad.h"

#include "engine/core/Orvan_MemoryManagement_System.h"

#include <cmath>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

void Orvan_Overlay_Quad::SetRectXY(float fX, float fY, float fWidth, float fHeight)
{
    m_afX[0] = m_afX[3] = fX;
    m_afX[1] = m_afX[2] = fX + fWidth;
    m_afY[0] = m_afY[1] = fY;
    m_afY[2] = m_afY[3] = fY + fHeight;
}

void Orvan_Overlay_Quad::SetRectUV(float fU, float fV, float fWidth, float fHeight)
{
    m_afU[0] = m_afU[3] = fU;
    m_afU[1] = m_afU[2] = fU + fWidth;
    m_afV[0] = m_afV[1] = fV;
    m_afV[2] = m_afV[3] = fV + fHeight;
}

void Orvan_Overlay_Quad::SetRotatedRectXY(float fCentreX, float fCentreY, float fWidth, float fHeight, float fAngle)
{
    const float c = std::cos(fAngle), s = std::sin(fAngle);
    const float w = 0.5f * fWidth, h = 0.5f * fHeight;
    const float afPX[4] = {-w, w, w, -w};
    const float afPY[4] = {-h, -h, h, h};
    // Turns each corner about the origin, then moves it to the centre. As y grows downward, a
    // positive angle turns clockwise: a quarter turn takes the top-left offset (-w, -h) to (h,
    // -w), on the upper right.
    for (int i = 0; i < 4; ++i)
    {
        m_afX[i] = fCentreX + c * afPX[i] - s * afPY[i];
        m_afY[i] = fCentreY + s * afPX[i] + c * afPY[i];
    }
}

void (*Orvan_Overlay_Quad::s_pfnRenderObserver)(const Orvan_Overlay_Quad&) = nullptr;

void Orvan_Overlay_Quad::Render(bool bResetOptions)
{
    ++m_uRenderCount;
    if (s_pfnRenderObserver)
        s_pfnRenderObserver(*this);
    Platform_Render();
    // Clears the option bytes only; corners, colour and texture carry over to the next draw.
    if (bResetOptions)
    {
        for (u8& ruOption : m_aucOptions)
            ruOption = 0;
    }
}
