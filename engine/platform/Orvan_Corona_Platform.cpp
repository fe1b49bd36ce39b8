// The console half of corona drawing: additive, camera-facing squares.
#include "engine/effects/Orvan_Corona_System.h"

#include "console/gx/Console_GX.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/platform/Orvan_GX.h"
#include "engine/platform/Orvan_Render_States.h"
#include "engine/render/Orvan_Camera.h"
#include "engine/render/Orvan_Render.h"

#include <algorithm>
#include <cmath>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

namespace GX = Console::GX;

namespace
{
// Format 3 of Orvan_GX::InitVertexFormats: float position, RGBA8 colour, float texture
// coordinates. The calls between Begin and End must send those types in that order.
constexpr u32 CORONA_VERTEX_FORMAT = 3;
// The triangle statistics entry that beams, coronas and decals share.
constexpr int CORONA_TRIANGLE_KIND = 10;
constexpr int ALPHA_TEST_REFERENCE = 10;

// Rounds to the nearest whole and cuts to 0..255, so a bright channel cannot spill into its
// neighbour in the packed word: 382.5 rounds to 383 and gives 255.
u32 ColourByte(float f)
{
    return static_cast<u32>(std::clamp(std::lround(f), 0l, 255l));
}
} // namespace

// Sets the state that the Platform_RenderCorona calls after it rely on; they change only texture,
// camera and vertices. Depth is tested but not written, so solid geometry hides a corona while
// coronas do not hide each other.
void Orvan_Corona_System::Platform_RenderStart()
{
    Orvan_Render_States& rxStates = Orvan_Render::CurrentStates;
    rxStates.SetTextureOpMode(ORVAN_TEXTUREOP_MODULATE);
    rxStates.RequestCullMode(ORVAN_CULLMODE_NONE);
    rxStates.RequestZBufferEnabled(true);
    rxStates.RequestZBufferWriteEnabled(false);
    rxStates.RequestTranslucencyMode(ORVAN_TRANSLUCENCY_ADDITIVE);
    rxStates.RequestAlphaTest(false, ALPHA_TEST_REFERENCE);
    GX::SetChanCtrl(GX::CH_COLOR0A0, false, GX::SRC_REG, GX::SRC_VTX, 0, GX::DF_NONE, GX::AF_NONE);
    GX::ClearVtxDesc();
    GX::SetVtxDesc(GX::VA_POS, GX::ATTR_DIRECT);
    GX::SetVtxDesc(GX::VA_CLR0, GX::ATTR_DIRECT);
    GX::SetVtxDesc(GX::VA_TEX0, GX::ATTR_DIRECT);
    GX::SetNumChans(1);
    GX::SetNumTexGens(1);
    GX::SetTexCoordGen(0, GX::TG_MTX2x4, GX::TG_TEX0, GX::IDENTITY);
    GX::SetNumIndStages(0);
    GX::SetNumTevStages(1);
    GX::SetTevSwapMode(0, 0, 0);
    GX::SetTevDirect(0);
    GX::SetTevOrder(0, 0, 0, GX::CH_COLOR0A0);
    GX::SetTevColorIn(0, GX::CC_ZERO, GX::CC_TEXC, GX::CC_RASC, GX::CC_ZERO);
    GX::SetTevColorOp(0, GX::TEV_ADD, GX::TB_ZERO, GX::CS_SCALE_1, true, GX::TEVPREV);
    GX::SetTevAlphaIn(0, GX::CA_ZERO, GX::CA_TEXA, GX::CA_RASA, GX::CA_ZERO);
    GX::SetTevAlphaOp(0, GX::TEV_ADD, GX::TB_ZERO, GX::CS_SCALE_1, true, GX::TEVPREV);
}

void Orvan_Corona_System::Platform_RenderEnd()
{
    Orvan_Render::CurrentStates.RequestZBufferWriteEnabled(true);
}

u32 Orvan_Corona_System::ColourWord(const Orvan_Corona& rxCorona, const Orvan_Vector_3& xCamera)
{
    Orvan_Vector_3 t = xCamera - rxCorona.m_xPosition;
    const float fLength = std::sqrt(t.LengthSquared());
    // A camera exactly at the corona keeps a zero vector, which gives facing 0 and intensity 64
    // instead of a division by zero.
    if (fLength > 0.0f)
        t = t * (1.0f / fLength);
    const float fFacing = rxCorona.m_xDirection.Dot(t);
    const float fIntensity = fFacing >= 0.0f ? 64.0f + 191.0f * fFacing : 64.0f;
    const float* c = rxCorona.m_afColour;
    return ColourByte(c[0] * fIntensity) << 24 | ColourByte(c[1] * fIntensity) << 16 |
           ColourByte(c[2] * fIntensity) << 8 | 0xFFu;
}

void Orvan_Corona_System::Platform_RenderCorona(const Orvan_Corona* pxCorona, unsigned int uCameraMask)
{
    if (!pxCorona || !Orvan_GX::ReadyToDraw())
        return;
    Orvan_Render::CurrentStates.RequestTextureIndex(0, pxCorona->m_iTexture);
    if (Orvan_GX::s_cTexturesLoaded == 0)
        return;
    const Orvan_Vector_3& P = pxCorona->m_xPosition;
    const int iCameras = std::min(Orvan_Camera::GetNumberOfCameras(), static_cast<int>(Orvan_Camera::MAX_CAMERAS));
    for (int i = 0; i < iCameras; ++i)
    {
        if (!(uCameraMask & (1u << i)))
            continue;
        Orvan_Camera::SetCameraIndex(static_cast<unsigned int>(i));
        Orvan_Render::Platform_ApplyCameraSettings();
        // Forced, because the 3D flag is already set after the first camera and an unforced call
        // would return early, leaving that camera's matrices loaded.
        Orvan_GX::Set3DProjection(true, true);
        const Orvan_Matrix_3x3& m = Orvan_Camera::GetOrientation();
        const Orvan_Vector_3 R = m.GetRight() * pxCorona->m_fSize;
        const Orvan_Vector_3 U = m.GetUp() * pxCorona->m_fSize;
        const u32 uColour = ColourWord(*pxCorona, Orvan_Camera::GetPosition());
        // The corners run around the square, so the fan makes two triangles, 0-1-2 and 0-2-3. R
        // and U reach from the centre to an edge, so m_fSize is half a side, not a whole one.
        const struct
        {
            Orvan_Vector_3 xCorner;
            float s, t;
        } axCorners[4] = {{P - R + U, 0, 1}, {P + R + U, 1, 1}, {P + R - U, 1, 0}, {P - R - U, 0, 0}};
        GX::Begin(GX::PRIM_TRIANGLEFAN, CORONA_VERTEX_FORMAT, 4);
        for (const auto& v : axCorners)
        {
            GX::Position3f32(v.xCorner.x, v.xCorner.y, v.xCorner.z);
            GX::Color1u32(uColour);
            GX::TexCoord2f32(v.s, v.t);
        }
        GX::End();
        Orvan_Render::s_aiNumberOfTrianglesRendered[CORONA_TRIANGLE_KIND] += 2;
        Orvan_Render::s_iNumTriPassesRendered += 2;
    }
}
