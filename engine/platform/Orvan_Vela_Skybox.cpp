// The skybox cube on the console: six fans of four corners, each face with
// its own texture, at the far end of the depth range.
#include "console/gx/Console_GX.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/effects/Orvan_Skybox.h"
#include "engine/platform/Orvan_GX.h"
#include "engine/render/Orvan_Camera.h"
#include "engine/render/Orvan_Render.h"
#include "engine/render/Orvan_Texture_Management.h"

#include <cmath>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

namespace GX = Console::GX;

// Corners 0 to 3 are the top of the cube (y = 1) and 4 to 7 lie directly below them, so corner k +
// 4 is under corner k.
const float Orvan_Vela_Skybox::s_aafCorners[8][3] = {{-1, 1, -1}, {-1, 1, 1},   {1, 1, 1},   {1, 1, -1},
                                                    {-1, -1, -1}, {-1, -1, 1}, {1, -1, 1}, {1, -1, -1}};
// Corner indices in fan order, paired by position with FACE_TEXCOORDS. On the side faces 1 to 4
// the first and last entries are top corners and get t = 1; changing the order here turns the
// picture on that face.
const u8 Orvan_Vela_Skybox::s_aaucFaces[Orvan_Skybox::FACES][4] = {{1, 0, 3, 2}, {0, 4, 7, 3}, {2, 6, 5, 1},
                                                                  {3, 7, 6, 2}, {1, 5, 4, 0}, {4, 5, 6, 7}};
// The starting -1 is below the limit of 1 that Render checks, so nothing is drawn until
// DoRenderSetup has run.
int Orvan_Vela_Skybox::s_aiSkyBoxTextureIndex[Orvan_Skybox::FACES] = {-1, -1, -1, -1, -1, -1};
float Orvan_Vela_Skybox::s_aafVertices[8][3] = {};

namespace
{
constexpr u32 SKY_VERTEX_FORMAT = 3;
constexpr u32 SKY_MATRIX = 3;
constexpr float FACE_TEXCOORDS[4][2] = {{1, 1}, {1, 0}, {0, 0}, {0, 1}};

// Faces 2 and 4 may show faces 1 and 3 turned upside down.
bool IsMirrored(int iFace)
{
    return (iFace == 2 && Orvan_Skybox::s_bBackTextureIsFrontUpsideDown) ||
           (iFace == 4 && Orvan_Skybox::s_bRightTextureIsLeftUpsideDown);
}
} // namespace

void Orvan_Vela_Skybox::DoRenderSetup()
{
    for (int i = 0; i < Orvan_Skybox::FACES; ++i)
    {
        // A mirrored face borrows the texture name of its opposite: face 2 takes name 1 and face 4
        // takes name 3. Render then flips it through IsMirrored, so both places must test the same
        // flags.
        const int iSlot = i == 2 && Orvan_Skybox::s_bBackTextureIsFrontUpsideDown   ? 1
                          : i == 4 && Orvan_Skybox::s_bRightTextureIsLeftUpsideDown ? 3
                                                                                    : i;
        s_aiSkyBoxTextureIndex[i] = Orvan_Texture_Management::AddTextureWithResetGroup(
            Orvan_Skybox::s_axTextureName[iSlot].GetText(), Orvan_Texture_Management::s_uCurResetGroup, nullptr);
    }
    // The corners are turned around the y axis once here, not per frame, so a changed orientation
    // shows after the next setup. With a quarter turn (s = 1, c = 0) corner 0 goes from (-1, 1,
    // -1) to (-1, 1, 1).
    const float s = std::sin(Orvan_Skybox::s_fOrientationAroundYAxis);
    const float c = std::cos(Orvan_Skybox::s_fOrientationAroundYAxis);
    for (int k = 0; k < 8; ++k)
    {
        const float x = s_aafCorners[k][0], y = s_aafCorners[k][1], z = s_aafCorners[k][2];
        s_aafVertices[k][0] = x * c + z * s;
        s_aafVertices[k][1] = y;
        s_aafVertices[k][2] = z * c - x * s;
    }
}

void Orvan_Vela_Skybox::Render()
{
    Orvan_Render_States& rxStates = Orvan_Render::CurrentStates;
    // The camera sits inside the cube, so the faces are drawn whichever way they wind. Depth
    // writes stay off so that the sky cannot hide geometry drawn after it.
    rxStates.RequestCullMode(ORVAN_CULLMODE_NONE);
    rxStates.RequestZBufferEnabled(true);
    rxStates.RequestZBufferWriteEnabled(false);
    rxStates.RequestZBufferCompareMode(ORVAN_ZBUFFERCMP_LESSEQUAL);
    rxStates.RequestTranslucencyMode(ORVAN_TRANSLUCENCY_NONE);
    // The cube reaches just one unit from the camera along each axis; the offset moves its depth
    // to the far end so it does not cover the scene.
    GX::SetZScaleOffset(1.0f, 1.0f);

    GX::ClearVtxDesc();
    GX::SetVtxDesc(GX::VA_POS, GX::ATTR_INDEX8);
    GX::SetVtxDesc(GX::VA_CLR0, GX::ATTR_DIRECT);
    GX::SetVtxDesc(GX::VA_TEX0, GX::ATTR_DIRECT);
    // The stride of 12 is three floats per corner. The cache is invalidated next because it may
    // hold older data for this array.
    GX::SetArray(GX::VA_POS, s_aafVertices, sizeof s_aafVertices, 12, GX::ORDER_HOST);
    GX::InvalidateVtxCache();
    GX::SetNumChans(1);
    GX::SetChanCtrl(GX::CH_COLOR0A0, false, GX::SRC_REG, GX::SRC_VTX, 0, GX::DF_NONE, GX::AF_NONE);
    GX::SetNumTexGens(1);
    GX::SetTexCoordGen(0, GX::TG_MTX2x4, GX::TG_TEX0, GX::IDENTITY);
    GX::SetNumTevStages(1);
    GX::SetTevOrder(0, 0, 0, GX::CH_COLOR0A0);
    GX::SetTevSwapMode(0, 0, 0);
    // The stage multiplies texture by vertex colour, and the vertices are white, so the texture
    // comes through unchanged.
    GX::SetTevColorIn(0, GX::CC_ZERO, GX::CC_TEXC, GX::CC_RASC, GX::CC_ZERO);
    GX::SetTevColorOp(0, GX::TEV_ADD, GX::TB_ZERO, GX::CS_SCALE_1, true, GX::TEVPREV);
    GX::SetTevAlphaIn(0, GX::CA_ZERO, GX::CA_TEXA, GX::CA_RASA, GX::CA_ZERO);
    GX::SetTevAlphaOp(0, GX::TEV_ADD, GX::TB_ZERO, GX::CS_SCALE_1, true, GX::TEVPREV);
    GX::SetCurrentMtx(SKY_MATRIX);

    const int iCameras = Orvan_Camera::GetNumberOfCameras();
    for (int iCamera = 0; iCamera < iCameras && iCamera < Orvan_Camera::MAX_CAMERAS; ++iCamera)
    {
        if (!Orvan_Camera::IsCameraActive(static_cast<unsigned int>(iCamera)))
            continue;
        // The camera must be selected and its settings applied before the view matrix and position
        // are read below.
        Orvan_Camera::SetCameraIndex(static_cast<unsigned int>(iCamera));
        Orvan_Render::Platform_ApplyCameraSettings();
        for (int i = 0; i < Orvan_Skybox::FACES; ++i)
        {
            // Slot 0 is a valid texture, but faces below 1 are never drawn.
            if (s_aiSkyBoxTextureIndex[i] < 1)
                continue;
            rxStates.SetTextureIndex(0, s_aiSkyBoxTextureIndex[i]);
            if (Orvan_GX::s_cTexturesLoaded == 0)
                continue;
            const float(*V)[4] = Orvan_GX::s_xViewMatrix;
            const Orvan_Vector_3& p = Orvan_Camera::GetPosition();
            float M[3][4];
            for (int r = 0; r < 3; ++r)
            {
                for (int c = 0; c < 3; ++c)
                    M[r][c] = V[r][c];
                // Moves the cube to the camera, so that walking never brings a face nearer. With
                // no rotation, a camera at x = 10 and V[0][3] = -10, the sum is 10 - 10 = 0.
                M[r][3] = V[r][0] * p.x + V[r][1] * p.y + V[r][2] * p.z + V[r][3];
            }
            GX::LoadPosMtxImm(M, SKY_MATRIX);
            GX::Begin(GX::PRIM_TRIANGLEFAN, SKY_VERTEX_FORMAT, 4);
            for (int k = 0; k < 4; ++k)
            {
                // Each vertex must send position, colour and texture coordinate in this order, and
                // the count must match the 4 given to Begin.
                GX::Position1x8(s_aaucFaces[i][k]);
                GX::Color1u32(0xFFFFFFFFu);
                const float t = FACE_TEXCOORDS[k][1];
                GX::TexCoord2f32(FACE_TEXCOORDS[k][0], IsMirrored(i) ? 1.0f - t : t);
            }
            GX::End();
        }
    }
    // Puts back the matrix slot and a zero depth offset, or later drawing would use the sky's.
    GX::SetCurrentMtx(GX::PNMTX0);
    GX::SetZScaleOffset(1.0f, 0.0f);
}
