// The console half of shards: alpha-blended textured triangles, one per
// shard, for each camera that sees the effect.
#include "engine/effects/Orvan_Shard_System.h"

#include "console/gx/Console_GX.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/platform/Orvan_GX.h"
#include "engine/platform/Orvan_Render_States.h"
#include "engine/render/Orvan_Camera.h"
#include "engine/render/Orvan_Render.h"

#include <algorithm>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

namespace GX = Console::GX;

namespace
{
constexpr u32 SHARD_VERTEX_FORMAT = 3;
// The same number as Orvan_Render_States::STALE_TEXTURE, so it must not be passed to
// RequestTextureIndex, which would mark the stage stale.
constexpr int KEEP_TEXTURE = -2;
} // namespace

void Orvan_Shard_System::Platform_BeginRender()
{
    Orvan_Render_States& rxStates = Orvan_Render::CurrentStates;
    rxStates.RequestTranslucencyMode(ORVAN_TRANSLUCENCY_ALPHA);
    rxStates.RequestZBufferEnabled(true);
    // Shards are tested against the depth buffer but do not write to it, so one translucent shard
    // does not hide another drawn after it.
    rxStates.RequestZBufferWriteEnabled(false);
    // A shard is a single flat triangle and has to show from both sides.
    rxStates.RequestCullMode(ORVAN_CULLMODE_NONE);
    // Lighting is off and the material comes from the vertex, so the colour sent with each vertex
    // reaches the texture stage unchanged.
    GX::SetChanCtrl(GX::CH_COLOR0A0, false, GX::SRC_REG, GX::SRC_VTX, 0, GX::DF_NONE, GX::AF_NONE);
    // Cleared first, so that a vertex consists of exactly the three attributes named below, which
    // Platform_Render must send.
    GX::ClearVtxDesc();
    GX::SetVtxDesc(GX::VA_POS, GX::ATTR_DIRECT);
    GX::SetVtxDesc(GX::VA_CLR0, GX::ATTR_DIRECT);
    GX::SetVtxDesc(GX::VA_TEX0, GX::ATTR_DIRECT);
    GX::SetTevOrder(0, 0, 0, GX::CH_COLOR0A0);
    GX::SetTexCoordGen(0, GX::TG_MTX2x4, GX::TG_TEX0, GX::IDENTITY);
    GX::SetNumTexGens(1);
    GX::SetNumChans(1);
    GX::SetNumIndStages(0);
    GX::SetNumTevStages(1);
    GX::SetTevSwapMode(0, 0, 0);
    GX::SetTevDirect(0);
}

void Orvan_Shard_System::Platform_EndRender()
{
    // Puts back depth writing alone. The other states stay as they are, and the cache knows them,
    // so the next request changes what differs.
    Orvan_Render::CurrentStates.RequestZBufferWriteEnabled(true);
}

void Orvan_Shard_Effect::Platform_Render(unsigned int uCameraMask)
{
    if (!Orvan_GX::ReadyToDraw())
        return;
    // Requested before s_cTexturesLoaded is read, so that the choice below follows a bind made
    // here.
    if (m_iTexture != KEEP_TEXTURE)
        Orvan_Render::CurrentStates.RequestTextureIndex(0, m_iTexture);
    // Modulate with a texture, else the vertex colour alone.
    const bool bTexture = Orvan_GX::s_cTexturesLoaded != 0;
    // The stage computes a(1 - c) + bc + d. With a and d zero this is b times the vertex colour: a
    // texel of 0.5 and a vertex of 0.8 give 0.4, and b = one leaves 0.8.
    GX::SetTevColorIn(0, GX::CC_ZERO, bTexture ? GX::CC_TEXC : GX::CC_ONE, GX::CC_RASC, GX::CC_ZERO);
    GX::SetTevColorOp(0, GX::TEV_ADD, GX::TB_ZERO, GX::CS_SCALE_1, true, GX::TEVPREV);
    if (bTexture)
        GX::SetTevAlphaIn(0, GX::CA_ZERO, GX::CA_TEXA, GX::CA_RASA, GX::CA_ZERO);
    else
        GX::SetTevAlphaIn(0, GX::CA_ZERO, GX::CA_ZERO, GX::CA_ZERO, GX::CA_RASA);
    GX::SetTevAlphaOp(0, GX::TEV_ADD, GX::TB_ZERO, GX::CS_SCALE_1, true, GX::TEVPREV);
    // One colour serves all shards and cameras of this call.
    const u32 uColour = VertexColour();
    // The cap also bounds the bit shift in the loop.
    const int iCameras = std::min(Orvan_Camera::GetNumberOfCameras(), static_cast<int>(Orvan_Camera::MAX_CAMERAS));
    for (int i = 0; i < iCameras; ++i)
    {
        // Bit i stands for camera i: a mask of 5 draws for cameras 0 and 2.
        if (!(uCameraMask & (1u << i)))
            continue;
        // Selected before the settings are applied, since they belong to the current camera. The
        // last camera drawn stays selected on return.
        Orvan_Camera::SetCameraIndex(static_cast<unsigned int>(i));
        Orvan_Render::Platform_ApplyCameraSettings();
        Orvan_GX::Set3DProjection(true, true);
        for (int s = 0; s < m_iShardCount; ++s)
        {
            const Orvan_Shard& x = *m_apxShards[s];
            // Announces three vertices, so exactly three must follow, each as position, colour and
            // texture coordinate.
            GX::Begin(GX::PRIM_TRIANGLES, SHARD_VERTEX_FORMAT, 3);
            for (int k = 0; k < 3; ++k)
            {
                GX::Position3f32(x.m_axPositions[k].x, x.m_axPositions[k].y, x.m_axPositions[k].z);
                GX::Color1u32(uColour);
                GX::TexCoord2f32(x.m_afU[k], x.m_afV[k]);
            }
            GX::End();
        }
    }
}
