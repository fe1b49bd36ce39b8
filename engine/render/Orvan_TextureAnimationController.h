#pragma once
// A model's or material's texture animation playback: which sequence, how
// far into it (seconds) and at what speed.
#include "engine/core/Orvan_Types.h"

class Orvan_TextureAnimationController
{
public:
    // A new sequence restarts at time 0; the same one changes nothing.
    void SetSequence(unsigned int uSequence)
    {
        if (uSequence == m_uSequence)
            return;
        m_uSequence = uSequence;
        m_fTime = 0.0f;
    }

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

// The offset with the material-flag masks of the current frame.
class Orvan_TextureAnimationOutputComplete
{
public:
    f32 m_fU = 0.0f;
    f32 m_fV = 0.0f;
    u32 m_uSetMask = 0;
    u32 m_uClearMask = 0;
};
