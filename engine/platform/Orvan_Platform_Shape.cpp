/*
 * Draws one shape instance once for each active camera that the mask selects. For each it applies
 * the camera's viewing area and the lights, joins the instance's orientation and position to the
 * view matrix, derives the normal matrix from the result, loads both into GX and hands the shape's
 * hash and opacity to the shape renderer.
 */
#include "console/gx/Console_GX.h"
#include "engine/core/Orvan_Bounding_Box.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/platform/Orvan_GX.h"
#include "engine/platform/Orvan_GX_ShapeRenderer.h"
#include "engine/render/Orvan_Camera.h"
#include "engine/render/Orvan_Render.h"
#include "engine/render/Orvan_Shape_Instance.h"
#include "engine/render/Orvan_Shape_System.h"

#include <cmath>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

namespace GX = Console::GX;

namespace
{
// The inverse transpose of the upper 3 x 3 of a 3 x 4 matrix (the normal
// matrix); the identity for a singular one.
void NormalMatrix(const float (&m)[3][4], float (&n)[3][4])
{
    const float c00 = m[1][1] * m[2][2] - m[1][2] * m[2][1];
    const float c01 = m[1][2] * m[2][0] - m[1][0] * m[2][2];
    const float c02 = m[1][0] * m[2][1] - m[1][1] * m[2][0];
    const float fDet = m[0][0] * c00 + m[0][1] * c01 + m[0][2] * c02;
    for (auto& row : n)
        for (float& f : row)
            f = 0.0f;
    // Negated so that a NaN determinant, which fails the comparison, also takes the identity.
    if (!(std::fabs(fDet) > 0.0f))
    {
        n[0][0] = n[1][1] = n[2][2] = 1.0f;
        return;
    }
    const float k = 1.0f / fDet;
    // Cofactors over the determinant, left untransposed, give the inverse transpose. A scale of 2
    // in x alone has determinant 2, so n[0][0] is 0.5 and n[1][1] stays 1.
    n[0][0] = c00 * k;
    n[0][1] = c01 * k;
    n[0][2] = c02 * k;
    n[1][0] = (m[0][2] * m[2][1] - m[0][1] * m[2][2]) * k;
    n[1][1] = (m[0][0] * m[2][2] - m[0][2] * m[2][0]) * k;
    n[1][2] = (m[0][1] * m[2][0] - m[0][0] * m[2][1]) * k;
    n[2][0] = (m[0][1] * m[1][2] - m[0][2] * m[1][1]) * k;
    n[2][1] = (m[0][2] * m[1][0] - m[0][0] * m[1][2]) * k;
    n[2][2] = (m[0][0] * m[1][1] - m[0][1] * m[1][0]) * k;
}
} // namespace

void Orvan_Shape::Platform_Render(const Orvan_Shape_Instance* pxInstance, unsigned int,
                                  unsigned int uCameraMask) const
{
    Orvan_GX::Set3DProjection(true, false);
    const Orvan_Vector_3& p = pxInstance->GetPosition();
    const Orvan_Matrix_3x3& e = pxInstance->GetOrientation();
    const Orvan_Bounding_Box xBox(p.x, p.x, p.y, p.y, p.z, p.z);
    for (int n = Orvan_Camera::GetNumberOfCameras() - 1; n >= 0; --n)
    {
        // Selected before the test because IsCameraActive takes no index. Counting down leaves
        // camera 0 selected after the loop, even if it was skipped.
        Orvan_Camera::SetCameraIndex(static_cast<unsigned int>(n));
        if (!Orvan_Camera::IsCameraActive() || (uCameraMask & (1u << n)) == 0)
            continue;
        Orvan_Render::Platform_ApplyCameraSettings();
        Orvan_GX::SetUpEntityLights(xBox, nullptr, nullptr);
        // With the light mask at zero the channel is ambient times material: the vertex alpha
        // scaled by the register's.
        GX::SetChanCtrl(GX::CH_ALPHA0, true, GX::SRC_VTX, GX::SRC_REG, 0, GX::DF_NONE, GX::AF_NONE);
        const float W[3][4] = {{e[0], e[1], e[2], p.x}, {e[3], e[4], e[5], p.y}, {e[6], e[7], e[8], p.z}};
        const float(&V)[3][4] = Orvan_GX::s_xViewMatrix;
        float M[3][4];
        // Both matrices have an implied last row of 0, 0, 0, 1, so the view's translation is added
        // in the fourth column only.
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 4; ++c)
                M[r][c] = V[r][0] * W[0][c] + V[r][1] * W[1][c] + V[r][2] * W[2][c] + (c == 3 ? V[r][3] : 0.0f);
        float N[3][4];
        NormalMatrix(M, N);
        GX::LoadPosMtxImm(M, GX::PNMTX0);
        GX::LoadNrmMtxImm(N, GX::PNMTX0);
        Orvan_GX_ShapeRenderer::RenderShape(m_uHash, uCameraMask, pxInstance->m_fOpacity);
    }
}
