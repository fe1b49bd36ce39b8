// The console half of beam drawing: every live beam of the frame with one
// render-state set-up, a camera-facing strip (or two fans seen end-on) for
// each camera.
#include "engine/effects/Orvan_Beam_System.h"

#include "console/gx/Console_GX.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/platform/Orvan_GX.h"
#include "engine/platform/Orvan_Render_States.h"
#include "engine/render/Orvan_Camera.h"
#include "engine/render/Orvan_Render.h"
#include "engine/render/Orvan_Texture_Management.h"
#include "engine/render/Orvan_TiledTextureManagement.h"

#include <algorithm>
#include <cmath>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

namespace GX = Console::GX;

namespace
{
constexpr u32 BEAM_VERTEX_FORMAT = 3;
// The triangle statistics entry that beams, coronas and decals share.
constexpr int BEAM_TRIANGLE_KIND = 10;
// Beyond this |cos| between the beam and the line to the camera the beam is
// seen end-on.
constexpr float END_ON = 0.9998f;

// The beams' texture slot, taken at the first render (0 until then).
int s_iBeamTexture = 0;

u32 ColourByte(float f)
{
    // Rounded before it is clamped: 0.5 gives 127.5 and so 128, while 1.2 gives 306 and is held at
    // 255. The limits are long to match what lround returns.
    return static_cast<u32>(std::clamp(std::lround(f * 255.0f), 0l, 255l));
}

u32 ColourWord(const Orvan_RGBA& c)
{
    // Red takes the top byte and alpha the lowest, so opaque red is 0xFF0000FF.
    return ColourByte(c.r) << 24 | ColourByte(c.g) << 16 | ColourByte(c.b) << 8 | ColourByte(c.a);
}

struct BeamVertex
{
    Orvan_Vector_3 xPosition;
    u32 uColour;
    float s, t;
};

// Begin promises uCount vertices, and each must arrive as position, colour and texture coordinate,
// the attributes that Platform_RenderStart describes. A change to one side needs the same change
// to the other, or the stream is misread.
void Send(GX::Primitive ePrimitive, const BeamVertex* pxVertices, u16 uCount)
{
    GX::Begin(ePrimitive, BEAM_VERTEX_FORMAT, uCount);
    for (u16 i = 0; i < uCount; ++i)
    {
        const BeamVertex& v = pxVertices[i];
        GX::Position3f32(v.xPosition.x, v.xPosition.y, v.xPosition.z);
        GX::Color1u32(v.uColour);
        GX::TexCoord2f32(v.s, v.t);
    }
    GX::End();
}
} // namespace

void Orvan_Beam_System::Platform_RenderStart()
{
    if (s_iBeamTexture == 0)
    {
        s_iBeamTexture = Orvan_Texture_Management::AddTextureWithResetGroup(
            "beams.tpl", Orvan_Texture_Management::PERMANENT_RESET_GROUP, nullptr);
        Orvan_Texture_Management::LoadTextures();
    }
    Orvan_Render_States& rxStates = Orvan_Render::CurrentStates;
    // Beams are tested against depth but leave none behind, so they do not cut into one another.
    // Platform_RenderEnd turns the writes back on.
    rxStates.RequestZBufferWriteEnabled(false);
    // The first beam's mode serves for the whole batch, so at least one beam must be active when
    // this runs.
    rxStates.RequestTranslucencyMode(static_cast<ORVAN_TRANSLUCENCY_MODE>(s_apxBeamPtrs[0]->m_uTranslucencyMode));
    rxStates.RequestCullMode(ORVAN_CULLMODE_NONE);
    rxStates.RequestTextureIndex(0, s_iBeamTexture);
    // Lighting is off and the material colour comes from the vertex, so the beam's own colours
    // reach the texture stages unchanged.
    GX::SetChanCtrl(GX::CH_COLOR0A0, false, GX::SRC_REG, GX::SRC_VTX, 0, GX::DF_NONE, GX::AF_NONE);
    GX::ClearVtxDesc();
    GX::SetVtxDesc(GX::VA_POS, GX::ATTR_DIRECT);
    GX::SetVtxDesc(GX::VA_CLR0, GX::ATTR_DIRECT);
    GX::SetVtxDesc(GX::VA_TEX0, GX::ATTR_DIRECT);
    Orvan_GX::SetupTextureTimesVertexColourStages(Orvan_GX::IsAlphaTextureLoaded() ? 2 : 1);
}

void Orvan_Beam_System::Platform_Render()
{
    if (!Orvan_GX::ReadyToDraw())
        return;
    const int iCameras = std::min(Orvan_Camera::GetNumberOfCameras(), static_cast<int>(Orvan_Camera::MAX_CAMERAS));
    for (int i = 0; i < iCameras; ++i)
    {
        if (Orvan_Camera::GetCameraIndex() != static_cast<unsigned int>(i))
            Orvan_Camera::SetCameraIndex(static_cast<unsigned int>(i));
        Orvan_Render::Platform_ApplyCameraSettings();
        Orvan_GX::Set3DProjection(true, true);
        // The vertices are built anew for each camera, since the strip is turned to face it.
        for (unsigned int b = 0; b < s_uNumActiveBeams; ++b)
        {
            RenderBeam(s_apxBeamPtrs[b]);
            // Cleared once the beam has been handed to RenderBeam; a frame that returns early
            // above leaves the flag set.
            s_apxBeamPtrs[b]->m_uFlags &= ~Orvan_Beam::FLAG_HOLD;
        }
    }
}

// Zero makes the next Platform_RenderStart add the texture again.
void Orvan_Beam_System::Platform_Shutdown() { s_iBeamTexture = 0; }

void Orvan_Beam_System::Platform_RenderEnd()
{
    Orvan_Render::CurrentStates.RequestZBufferWriteEnabled(true);
}

void Orvan_Beam_System::RenderBeam(const Orvan_Beam* pxBeam)
{
    if (!pxBeam || !pxBeam->m_pxTemplate)
        return;
    const Orvan_Vector_3& P = Orvan_Camera::GetPosition();
    const Orvan_Matrix_3x3& m = Orvan_Camera::GetOrientation();
    const Orvan_Vector_3 R = m.GetRight();
    const Orvan_Vector_3 F = m.GetForward();
    const Orvan_Vector_3& S = pxBeam->m_xStart;
    const InternalTiledTextureInfo* pxTile = Orvan_TiledTextureManagement::GetTileInfo(pxBeam->m_pxTemplate->m_iTileHandle);
    if (!pxTile)
        return;
    const float ul = pxTile->m_fLeftU, vt = pxTile->m_fTopV, ur = pxTile->m_fRightU, vb = pxTile->m_fLowerV;
    const float um = (ul + ur) * 0.5f, vm = (vt + vb) * 0.5f;

    Orvan_Vector_3 c = P - S;
    c.Normalise();
    Orvan_RGBA xNear, xFar;
    pxBeam->CalcCurColours(&xNear, &xFar);
    const u32 uNear = ColourWord(xNear), uFar = ColourWord(xFar);
    float rn, rf;
    pxBeam->CalcCurRadii(&rn, &rf);
    // The size of the cosine between beam and line of sight, given a unit m_xDirection; fabs
    // treats beams pointing towards and away alike. The END_ON limit is an angle of about 1.1
    // degrees.
    const float d = std::fabs(c.Dot(pxBeam->m_xDirection));
    const Orvan_Vector_3 E = pxBeam->CalcCurFarPos();
    Orvan_Vector_3 s = pxBeam->m_xDirection.Cross(c);
    s.Normalise();
    // Pointing straight at the camera the side vector vanishes: any vector
    // across the view serves.
    if (s.LengthSquared() == 0.0f)
        s = R;

    if (d <= END_ON)
    {
        // w and z both lie across the view: z runs along the beam's side vector and w along the
        // beam as seen on screen. z needs no Normalise, as w has unit length and is square to F.
        Orvan_Vector_3 w = F.Cross(s);
        w.Normalise();
        const Orvan_Vector_3 z = F.Cross(w);
        // Six strip vertices make four triangles: a pointed cap at the start, two for the body and
        // a cap at the end. The beam follows the tile's diagonal, from the top left corner at the
        // start tip to the bottom right at the end tip, with the sides at the midpoints of the
        // tile's edges.
        const BeamVertex axStrip[6] = {
            {S + w * rn, uNear, ul, vt}, {S - z * rn, uNear, ul, vm}, {S + z * rn, uNear, um, vt},
            {E - z * rf, uFar, um, vb},  {E + z * rf, uFar, ur, vm},  {E - w * rf, uFar, ur, vb},
        };
        Send(GX::PRIM_TRIANGLESTRIP, axStrip, 6);
    }
    else
    {
        // Seen end-on the strip would shrink to almost nothing, so each end gets a flat square of
        // its own radius, facing the camera.
        Orvan_Vector_3 u = F.Cross(s);
        u.Normalise();
        const Orvan_Vector_3 v = F.Cross(u);
        // Both triangles of a fan use the same corner of the tile, mirrored about the line from -v
        // to +v; the far fan does so with the opposite corner.
        const BeamVertex axNear[4] = {
            {S - v * rn, uNear, ul, vm}, {S + u * rn, uNear, ul, vt}, {S + v * rn, uNear, um, vt}, {S - u * rn, uNear, ul, vt}};
        const BeamVertex axFar[4] = {
            {E - v * rf, uFar, ur, vm}, {E + u * rf, uFar, ur, vb}, {E + v * rf, uFar, um, vb}, {E - u * rf, uFar, ur, vb}};
        Send(GX::PRIM_TRIANGLEFAN, axNear, 4);
        Send(GX::PRIM_TRIANGLEFAN, axFar, 4);
    }
    // Either branch draws four: six strip vertices give 6 - 2, and two fans of four give 2 each.
    Orvan_Render::s_aiNumberOfTrianglesRendered[BEAM_TRIANGLE_KIND] += 4;
    Orvan_Render::s_iNumTriPassesRendered += 4;
}
