/*
 * Checks how the static camera turns screen shape, field of view, position and orientation into
 * derived angles, change flags and projected points. The tests call setters, then read the current
 * camera slot or project a point through it. That state outlives a test, so the fixture puts
 * camera 0 back at the origin, unrotated and at 4:3, before each one. Screen shape is set before
 * the field of view, since the expected angles depend on both.
 */
#include "engine/render/Orvan_Camera.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/Orvan_Viewport.h"
#include "engine/physics/Orvan_Frustum_Planes.h"

namespace
{
constexpr f32 DEGREES = 3.14159265f / 180.0f;

class Cameras : public testing::Test
{
protected:
    void SetUp() override
    {
        // Comes before SetToDefaults because the default zoom depends on the screen shape: 1.1610
        // at 4:3 but 1.5481 at 16:9.
        Orvan_Camera::SetPhysicalScreenAspectRatio(4.0f / 3.0f);
        Orvan_Camera::SetCameraIndex(0);
        Orvan_Camera::SetToDefaults();
        Orvan_Camera::SetPosition({0, 0, 0});
        Orvan_Camera::SetOrientation(Orvan_Euler_3(0, 0, 0));
    }
    void TearDown() override { Orvan_Camera::SetPhysicalScreenAspectRatio(4.0f / 3.0f); }
};
} // namespace

TEST_F(Cameras, FieldOfViewZoomAndAspect)
{
    struct Case
    {
        f32 fPhysical;
        f32 fFieldOfView; // 0: the defaults
        f32 fAspect;
        // Ratio of half-width tangents against the 75-degree view: the defaults at 4:3 give
        // tan(33.75) * 4/3 = 0.891, and 0.891 / tan(37.5) = 1.161.
        f32 fZoom;
        // In radians, from the horizontal angle and the aspect: 75 degrees at 4:3 gives
        // atan(tan(37.5) / (4/3)) = 0.5222, and at 16:9 the same width leaves only 0.4075.
        f32 fHalfVertical;
        bool bWidescreen;
    };
    // 75 degrees across at 4:3 is the standard view; the defaults keep 33.75
    // degrees of half vertical view at either aspect.
    for (const Case& c : {Case{4.0f / 3.0f, 75.0f * DEGREES, 4.0f / 3.0f, 1.0f, 0.5222f, false},
                          Case{4.0f / 3.0f, 0.0f, 4.0f / 3.0f, 1.1610f, 0.58904862f, false},
                          Case{16.0f / 9.0f, 0.0f, 16.0f / 9.0f, 1.5481f, 0.58904862f, true},
                          Case{16.0f / 9.0f, 75.0f * DEGREES, 16.0f / 9.0f, 1.0f, 0.4075f, true}})
    {
        SCOPED_TRACE(testing::Message() << c.fPhysical << " " << c.fFieldOfView);
        Orvan_Camera::SetPhysicalScreenAspectRatio(c.fPhysical);
        EXPECT_EQ(Orvan_Camera::s_bIsWidescreen, c.bWidescreen);
        if (c.fFieldOfView == 0.0f)
            Orvan_Camera::SetToDefaults();
        else
            Orvan_Camera::SetHorizontalFieldOfView(c.fFieldOfView, 1.0f);
        const Orvan_CameraData& d = *Orvan_Camera::s_pxCurrentCamera;
        EXPECT_FLOAT_EQ(d.m_fAspect, c.fAspect);
        EXPECT_NEAR(d.m_fZoomRatio, c.fZoom, 1e-4f);
        EXPECT_NEAR(d.m_fHalfVerticalFOV, c.fHalfVertical, 1e-4f);
        // Aspect scales the tangents, not the angles; scaling the angles themselves would fail
        // here.
        EXPECT_NEAR(std::tan(d.m_fHalfHorizontalFOV), d.m_fAspect * std::tan(d.m_fHalfVerticalFOV), 1e-5f);
    }
    // One float step below 16.0f / 9.0f, so a ratio worked out with fewer digits does not count as
    // widescreen.
    Orvan_Camera::SetPhysicalScreenAspectRatio(1.7777777f);
    EXPECT_FALSE(Orvan_Camera::s_bIsWidescreen) << "only exactly 16/9";
}

TEST_F(Cameras, SettersRaiseTheChangedFlagsAndTheSameIndexDoesNot)
{
    // Lowered by hand, since the fixture's own setters may have raised them.
    Orvan_Camera::s_bCameraHasChanged = false;
    Orvan_Camera::s_xFrustumPlanes.m_ucChanged = 0;
    Orvan_Camera::SetCameraIndex(0);
    Orvan_Camera::SetPhysicalScreenAspectRatio(4.0f / 3.0f);
    Orvan_Camera::SetEntityToIgnore(5);
    EXPECT_FALSE(Orvan_Camera::s_bCameraHasChanged);
    Orvan_Camera::SetViewingArea(0.5f, 1.0f, 0.5f, 0.0f);
    EXPECT_TRUE(Orvan_Camera::s_bCameraHasChanged);
    EXPECT_EQ(Orvan_Camera::s_xFrustumPlanes.m_ucChanged, 1);

    Orvan_Camera::SetCameraIndex(1);
    // One bit per camera index: 1 << 1 is 2.
    EXPECT_EQ(Orvan_Camera::s_ucCameraIndexBitFlag, 2);
    EXPECT_EQ(Orvan_Camera::s_pxCurrentCamera, &Orvan_Camera::s_axCameraStorage[1]);
    EXPECT_TRUE(Orvan_Camera::IsCameraActive(1));
    // MAX_CAMERAS is the first index past the valid ones and reads as inactive.
    EXPECT_FALSE(Orvan_Camera::IsCameraActive(Orvan_Camera::MAX_CAMERAS));
    Orvan_Camera::s_axCameraStorage[1].m_bActive = false;
    EXPECT_FALSE(Orvan_Camera::IsCameraActive()) << "the current slot's own flag";
    // The slots are static and the fixture resets only camera 0, so slot 1 is made active again
    // here.
    Orvan_Camera::s_axCameraStorage[1].m_bActive = true;
    Orvan_Camera::SetCameraIndex(0);
}

TEST_F(Cameras, EulerAnglesRoundTripThroughTheMatrix)
{
    // The last two look straight along the vertical, where turns about y and z share an axis and
    // only their combination survives in the matrix. Their z is 0 so that the angles can still
    // come back unchanged.
    for (const Orvan_Euler_3& a : {Orvan_Euler_3(0.3f, -1.2f, 0.4f), Orvan_Euler_3(-0.7f, 2.5f, -0.1f),
                                   Orvan_Euler_3(1.5707964f, 0.6f, 0.0f), Orvan_Euler_3(-1.5707964f, -0.6f, 0.0f)})
    {
        SCOPED_TRACE(testing::Message() << a.x << " " << a.y << " " << a.z);
        Orvan_Camera::SetOrientation(a);
        const Orvan_Matrix_3x3 m = Orvan_Camera::GetOrientation();
        Orvan_Camera::SetOrientation(m);
        const Orvan_Euler_3& b = Orvan_Camera::GetOrientationEuler();
        EXPECT_NEAR(b.x, a.x, 1e-3f);
        EXPECT_NEAR(b.y, a.y, 1e-3f);
        EXPECT_NEAR(b.z, a.z, 1e-3f);
    }
    // Looking straight up (e5 = -1): the pole's own branch, no rounding into asin.
    Orvan_Camera::SetOrientation(Orvan_Matrix_3x3(1, 0, 0, 0, 0, -1, 0, 1, 0));
    EXPECT_FLOAT_EQ(Orvan_Camera::GetOrientationEuler().x, 1.5707964f);
    EXPECT_FLOAT_EQ(Orvan_Camera::GetOrientationEuler().z, 0.0f);
}

TEST_F(Cameras, WorldPointsProjectIntoTheView)
{
    Orvan_Camera::SetHorizontalFieldOfView(90.0f * DEGREES, 1.0f);
    Orvan_Camera::SetPosition({1, 2, 3});
    // Projection overwrites its argument, so each check uses a fresh vector. This point is 10
    // straight ahead of the camera: x and y become the centre, 0.5, and z becomes the depth.
    Orvan_Vector_3 xAhead(1, 2, 13);
    EXPECT_TRUE(Orvan_Camera::ProjectWorldCoordsToScreenSpace(xAhead, false));
    EXPECT_FLOAT_EQ(xAhead.x, 0.5f);
    EXPECT_FLOAT_EQ(xAhead.y, 0.5f);
    EXPECT_FLOAT_EQ(xAhead.z, 10.0f);

    // At the edge of a 90-degree view: x = z.
    Orvan_Vector_3 xEdge(11, 2, 13);
    EXPECT_TRUE(Orvan_Camera::ProjectWorldCoordsToScreenSpace(xEdge, false));
    // Offset 10 at depth 10 gives (10 / 10 + 1) / 2 = 1, and the edge itself still counts as on
    // screen.
    EXPECT_NEAR(xEdge.x, 1.0f, 1e-5f);

    // In the camera's plane: the centre, on screen.
    Orvan_Vector_3 xBeside(5, 2, 3);
    EXPECT_TRUE(Orvan_Camera::ProjectWorldCoordsToScreenSpace(xBeside, false));
    // Depth is 0 here, so a plain perspective division of the offset 4 would have no finite
    // result.
    EXPECT_FLOAT_EQ(xBeside.x, 0.5f);
    EXPECT_FLOAT_EQ(xBeside.z, 0.0f);

    // Behind the camera counts too; the sign of z is left to the caller.
    Orvan_Vector_3 xBehind(1, 2, -7);
    EXPECT_TRUE(Orvan_Camera::ProjectWorldCoordsToScreenSpace(xBehind, false));
    EXPECT_FLOAT_EQ(xBehind.z, -10.0f);

    // Pixels follow the viewing area: the right half of the screen.
    Orvan_Viewport::Width = 640;
    Orvan_Viewport::Height = 480;
    Orvan_Camera::SetViewingArea(0.5f, 1.0f, 0.5f, 0.0f);
    Orvan_Vector_3 xPixels(1, 2, 13);
    EXPECT_TRUE(Orvan_Camera::ProjectWorldCoordsToScreenSpace(xPixels, true));
    // The centre of the right half is 0.5 + 0.5 * 0.5 = 0.75 of the width, and 0.75 * 640 = 480;
    // the height is not split, so y is 480 / 2.
    EXPECT_FLOAT_EQ(xPixels.x, 480.0f);
    EXPECT_FLOAT_EQ(xPixels.y, 240.0f);
    // 39 to the side at depth 10, far beyond the edge where x equals z.
    Orvan_Vector_3 xOff(40, 2, 13);
    EXPECT_FALSE(Orvan_Camera::ProjectWorldCoordsToScreenSpace(xOff, true));
}
