#pragma once
// The render states the GX layer keeps and the count of textures it has
// bound are statics: a fixture that sets them holds one of these, which puts
// them back as it found them.
#include "engine/platform/Orvan_GX.h"
#include "engine/render/Orvan_Render.h"

class RenderStatesRestorer
{
public:
    RenderStatesRestorer() = default;
    ~RenderStatesRestorer()
    {
        Orvan_Render::CurrentStates = m_xStates;
        Orvan_GX::s_cTexturesLoaded = m_cTexturesLoaded;
    }
    RenderStatesRestorer(const RenderStatesRestorer&) = delete;
    RenderStatesRestorer& operator=(const RenderStatesRestorer&) = delete;

private:
    const Orvan_Render_States m_xStates = Orvan_Render::CurrentStates;
    const unsigned char m_cTexturesLoaded = Orvan_GX::s_cTexturesLoaded;
};
