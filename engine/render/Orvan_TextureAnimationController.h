#pragma once
// A model's or material's texture animation state.
#include "engine/core/Orvan_Types.h"

class Orvan_TextureAnimationController
{
public:
    f32 m_fTime = 0.0f;
    i32 m_iIndex = -1;
    u32 m_uSequence = 0;
    f32 m_fSpeed = 1.0f;
};

// The texture offset a texture animation gives a surface's first texture.
class Orvan_TextureAnimationOutput
{
public:
    f32 m_fU = 0.0f;
    f32 m_fV = 0.0f;
};
