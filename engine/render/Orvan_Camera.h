#pragma once
// The current camera. Only the start-up settings so far.
#include "engine/core/Orvan_Types.h"

// The part of the screen a camera draws to, as fractions of the screen.
struct Orvan_ViewingArea
{
    f32 m_fWidth;
    f32 m_fHeight;
    f32 m_fLeft;
    f32 m_fTop;
};

class Orvan_Camera
{
public:
    static void SetToDefaults();
    // x over y; also decides whether the screen is widescreen.
    static void SetPhysicalScreenAspectRatio(f32 fAspectRatio);
    static void SetViewingArea(const Orvan_ViewingArea& xArea);

    static f32 s_fPhysicalScreenAspectRatio;
    static bool s_bWidescreen;
    static Orvan_ViewingArea s_xViewingArea;
};
