// The console half of decals: each buffer's strip for every active camera,
// under a projection whose depth scale term is 0, which moves every depth
// toward the viewer by the same small amount.
#include "engine/effects/Orvan_Decal_System.h"

#include "console/gx/Console_GX.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/platform/Orvan_GX.h"
#include "engine/platform/Orvan_Render_States.h"
#include "engine/render/Orvan_Camera.h"
#include "engine/render/Orvan_Render.h"

#include <algorithm>
#include <cstring>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

namespace GX = Console::GX;

Orvan_GX_DecalBuffer* g_pxFirstDecalBuffer = nullptr;

namespace
{
constexpr u32 DECAL_VERTEX_FORMAT = 3;
// The triangle statistics entry that beams, coronas and decals share.
constexpr int DECAL_TRIANGLE_KIND = 10;
// Marks a buffer that asks for no texture of its own: with this index, or without a template, it
// draws with whatever texture was requested last.
constexpr int KEEP_TEXTURE = -2;

// The pointer is cleared so that a second call, as Shutdown after Reset, deletes null and does
// nothing.
void FreeChain()
{
    delete g_pxFirstDecalBuffer;
    g_pxFirstDecalBuffer = nullptr;
}
} // namespace

void Orvan_Decal_System::Platform_Initialise() { g_pxFirstDecalBuffer = nullptr; }
void Orvan_Decal_System::Platform_Reset() { FreeChain(); }
void Orvan_Decal_System::Platform_Shutdown() { FreeChain(); }

void Orvan_Decal_Handler::Platform_Render()
{
    if (!g_pxFirstDecalBuffer || !Orvan_GX::ReadyToDraw())
        return;
    GX::ClearVtxDesc();
    GX::SetVtxDesc(GX::VA_POS, GX::ATTR_DIRECT);
    GX::SetVtxDesc(GX::VA_TEX0, GX::ATTR_DIRECT);
    GX::SetNumChans(1);
    GX::SetNumTexGens(1);
    GX::SetTexCoordGen(0, GX::TG_MTX2x4, GX::TG_TEX0, GX::IDENTITY);
    GX::SetNumIndStages(0);
    GX::SetNumTevStages(1);
    GX::SetTevSwapMode(0, 0, 0);
    GX::SetTevDirect(0);
    GX::SetTevOrder(0, 0, 0, GX::CH_COLOR0A0);
    // Decal mode: the texture over the raster colour by the texture's alpha.
    GX::SetTevColorIn(0, GX::CC_RASC, GX::CC_TEXC, GX::CC_TEXA, GX::CC_ZERO);
    GX::SetTevColorOp(0, GX::TEV_ADD, GX::TB_ZERO, GX::CS_SCALE_1, true, GX::TEVPREV);
    GX::SetTevAlphaIn(0, GX::CA_ZERO, GX::CA_ZERO, GX::CA_ZERO, GX::CA_RASA);
    GX::SetTevAlphaOp(0, GX::TEV_ADD, GX::TB_ZERO, GX::CS_SCALE_1, true, GX::TEVPREV);
    Orvan_Render_States& rxStates = Orvan_Render::CurrentStates;
    rxStates.RequestTranslucencyMode(ORVAN_TRANSLUCENCY_MULTIPLY_2X);
    rxStates.RequestCullMode(ORVAN_CULLMODE_NONE);
    // Depth is tested, with equal depths passing, but not written, so decals leave the depth of
    // the surfaces below them as it was. Writing is turned on again after the last buffer.
    rxStates.RequestZBufferEnabled(true);
    rxStates.RequestZBufferWriteEnabled(false);
    rxStates.RequestZBufferCompareMode(ORVAN_ZBUFFERCMP_LESSEQUAL);
    g_pxFirstDecalBuffer->Render();
    rxStates.RequestZBufferWriteEnabled(true);
}

void Orvan_GX_DecalBuffer::Render()
{
    for (Orvan_GX_DecalBuffer* p = this; p; p = p->m_pxNext)
    {
        const int iTexture = p->m_pxTemplate ? p->m_pxTemplate->m_iTexture : KEEP_TEXTURE;
        if (iTexture != KEEP_TEXTURE)
            Orvan_Render::CurrentStates.RequestTextureIndex(0, iTexture);
        // A buffer holds at most its vertices: a larger count is cut there.
        const u32 uVertices = static_cast<u32>(std::min<u64>(u64{p->m_uTriangles} + 2, MAX_VERTICES));
        const int iCameras = std::min(Orvan_Camera::GetNumberOfCameras(), static_cast<int>(Orvan_Camera::MAX_CAMERAS));
        for (int i = 0; i < iCameras; ++i)
        {
            Orvan_Camera::SetCameraIndex(static_cast<unsigned int>(i));
            if (!Orvan_Camera::IsCameraActive())
                continue;
            Orvan_Render::Platform_ApplyCameraSettings();
            // Forced so that both matrices are rebuilt for this camera; the flag alone would look
            // unchanged from the second camera on.
            Orvan_GX::Set3DProjection(true, true);
            float afProjection[4][4];
            std::memcpy(afProjection, Orvan_GX::s_xProjMatrix, sizeof afProjection);
            // Depth is term [2][2] times z plus [2][3], over -z. With -0.000125 and -0.25, a point
            // 10 units away has depth -0.024875; without the first term it has -0.025, nearer by
            // 0.000125 as at any other distance. Only the copy is changed, so s_xProjMatrix still
            // holds the normal projection.
            afProjection[2][2] = 0.0f;
            GX::SetProjection(afProjection, GX::PROJECTION_PERSPECTIVE);
            // A strip takes two vertices more than it has triangles: 10 triangles send 12. The sum
            // above is made in 64 bits, since 0xFFFFFFFF + 2 would wrap to 1 in 32.
            GX::Begin(GX::PRIM_TRIANGLESTRIP, DECAL_VERTEX_FORMAT, static_cast<u16>(uVertices));
            for (u32 v = 0; v < uVertices; ++v)
            {
                const f32* f = p->m_aafVertices[v];
                GX::Position3f32(f[0], f[1], f[2]);
                GX::TexCoord2f32(f[3], f[4]);
            }
            GX::End();
            Orvan_Render::s_aiNumberOfTrianglesRendered[DECAL_TRIANGLE_KIND] += static_cast<int>(uVertices - 2);
            Orvan_Render::s_iNumTriPassesRendered += static_cast<int>(uVertices - 2);
            // Puts the unshifted projection back, so that what is drawn next for this camera is
            // not moved forward too.
            GX::SetProjection(Orvan_GX::s_xProjMatrix, GX::PROJECTION_PERSPECTIVE);
        }
    }
}
