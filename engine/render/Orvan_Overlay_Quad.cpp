#include "engine/render/Orvan_Overlay_Quad.h"

#include "engine/core/Orvan_MemoryManagement_System.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

void Orvan_Overlay_Quad::SetRectXY(float fX, float fY, float fWidth, float fHeight)
{
    m_afRectXY[0] = fX;
    m_afRectXY[1] = fY;
    m_afRectXY[2] = fWidth;
    m_afRectXY[3] = fHeight;
}

void Orvan_Overlay_Quad::SetRectUV(float fU, float fV, float fWidth, float fHeight)
{
    m_afRectUV[0] = fU;
    m_afRectUV[1] = fV;
    m_afRectUV[2] = fWidth;
    m_afRectUV[3] = fHeight;
}

void (*Orvan_Overlay_Quad::s_pfnRenderObserver)(const Orvan_Overlay_Quad&) = nullptr;

void Orvan_Overlay_Quad::Render(bool bClear)
{
    ++m_uRenderCount;
    if (s_pfnRenderObserver)
        s_pfnRenderObserver(*this);
    if (bClear)
    {
        m_uColour = 0xFFFFFFFF;
        m_iTexture = -1;
        m_iTranslucencyMode = 0;
    }
}
