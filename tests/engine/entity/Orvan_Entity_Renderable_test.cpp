/*
 * Checks renderable entities from outside: the conversions between quaternions and matrices, the
 * velocities worked out from successive placements, and how reasons for invisibility take an
 * entity out of the render list and put it back. Shown overrides the virtual calls and counts or
 * records them, so a test can tell how often the base made them. The placement tests depend on the
 * order of their calls, because a placement is measured against the place and time stored before
 * it.
 */
#include "tests/engine/entity/EntityTestSupport.h"

#include <cmath>
#include <numbers>

using namespace EntityTest;

namespace
{
constexpr float PI = std::numbers::pi_v<float>;

class Shown : public Orvan_Entity_Renderable
{
public:
    explicit Shown(u16 uClassification = 4) { SetClassification(uClassification); }
    void Render() override { ++m_iRenders; }
    void OnVisibilityChanged() override { ++m_iVisibilityChanges; }
    void SetEntityCurrentlyMoving(bool bMoving) override { m_abMoving.push_back(bMoving); }

    int m_iRenders = 0;
    int m_iVisibilityChanges = 0;
    std::vector<bool> m_abMoving;
};

class Renderables : public Fixture
{
};

// Unit quaternion for a turn of fAngle radians about an axis that must have length 1. It is built
// from the half angle: a turn of PI about z gives (0, 0, 1) with w about 0.
Orvan_Quat AxisAngle(float x, float y, float z, float fAngle)
{
    const float s = std::sin(fAngle / 2.0f);
    return Orvan_Quat(x * s, y * s, z * s, std::cos(fAngle / 2.0f));
}
} // namespace

TEST_F(Renderables, MatrixToQuaternionCoversEveryBranch)
{
    // Small angles take the trace branch; half turns take each diagonal.
    const Orvan_Quat axCases[] = {AxisAngle(0, 0, 1, 0.3f), AxisAngle(1, 0, 0, PI), AxisAngle(0, 1, 0, PI),
                                  AxisAngle(0, 0, 1, PI), AxisAngle(0.6f, 0.0f, 0.8f, 2.5f)};
    for (const Orvan_Quat& q : axCases)
    {
        const Orvan_Quat c = Orvan_Entity_Renderable::MatrixToQuat(Orvan_Entity_Renderable::QuatToMatrix(q));
        // q and -q are the same rotation, so the round trip may return either sign. For unit
        // quaternions the dot product is 1 or -1 just when they agree up to sign, hence the fabs.
        const float fDot = q.x * c.x + q.y * c.y + q.z * c.z + q.w * c.w;
        EXPECT_NEAR(std::fabs(fDot), 1.0f, 1e-5f) << q.x << " " << q.y << " " << q.z << " " << q.w;
    }
}

TEST_F(Renderables, PlacementDerivesVelocities)
{
    Shown xShown;
    // A new entity is measured from the origin at time 0, so this is a displacement of (1, 2, 3)
    // over one second.
    xShown.ProcessNewPositionAndOrientationData({1, 2, 3}, Orvan_Quat(0, 0, 0, 1), 1.0f);
    Orvan_Vector_3 xVelocity;
    xShown.GetCurrentVelocity(xVelocity);
    EXPECT_EQ(xVelocity, Orvan_Vector_3(1, 2, 3));
    // Moving, as the flag already says: not told.
    EXPECT_TRUE(xShown.m_abMoving.empty());

    // Same place, the negated quaternion: unchanged, at rest.
    xShown.ProcessNewPositionAndOrientationData({1, 2, 3}, Orvan_Quat(0, 0, 0, -1), 2.0f);
    xShown.GetCurrentVelocity(xVelocity);
    EXPECT_EQ(xVelocity, Orvan_Vector_3(0, 0, 0));
    EXPECT_EQ(xShown.GetAngularVelocity(), Orvan_Vector_3(0, 0, 0));
    EXPECT_EQ(xShown.m_abMoving, std::vector<bool>{false});
    // The base never stores bit 6: told again at the next placement at rest.
    xShown.ProcessNewPositionAndOrientationData({1, 2, 3}, Orvan_Quat(0, 0, 0, 1), 3.0f);
    EXPECT_EQ(xShown.m_abMoving, (std::vector<bool>{false, false}));

    // A time not later than the last: placement stored, no velocities.
    xShown.ProcessNewPositionAndOrientationData({5, 5, 5}, Orvan_Quat(0, 0, 0, 1), 3.0f);
    xShown.GetCurrentVelocity(xVelocity);
    EXPECT_EQ(xVelocity, Orvan_Vector_3(0, 0, 0));
    EXPECT_EQ(xShown.GetCurrentPosition(), Orvan_Vector_3(5, 5, 5));
    EXPECT_EQ(xShown.GetTimeOfLastPlacement(), 3.0f);

    // The displacement is divided by the time step (not multiplied by its inverse).
    Shown xOther;
    xOther.ProcessNewPositionAndOrientationData({0, 0, 0}, Orvan_Quat(0, 0, 0, 1), 0.0f);
    xOther.ProcessNewPositionAndOrientationData({0.1f, 0, 0}, Orvan_Quat(0, 0, 0, 1), 0.03f);
    xOther.GetCurrentVelocity(xVelocity);
    // volatile has the division done at run time instead of folded by the compiler. The comparison
    // is exact, and multiplying by the inverse could differ in the last bit.
    const volatile float fStep = 0.03f;
    EXPECT_EQ(xVelocity.x, 0.1f / fStep);
}

TEST_F(Renderables, AngleDifferencesWrapOnce)
{
    Shown xShown;
    const float fDegree = PI / 180.0f;
    xShown.ProcessNewPositionAndOrientationData({0, 0, 0}, AxisAngle(0, 1, 0, 179.0f * fDegree), 1.0f);
    xShown.ProcessNewPositionAndOrientationData({0, 0, 0}, AxisAngle(0, 1, 0, -179.0f * fDegree), 1.5f);
    // From 179 to -179 degrees the plain difference is -358; one full turn added gives 2 degrees,
    // over 0.5 s. Unwrapped, the rate would be -716 degrees per second.
    EXPECT_NEAR(xShown.GetAngularVelocity().y, 2.0f * fDegree / 0.5f, 1e-3f);
    EXPECT_NEAR(xShown.GetAngularVelocity().x, 0.0f, 1e-3f);
}

TEST_F(Renderables, TeleportKeepsTheTimeOfTheLastPlacement)
{
    Shown xShown;
    xShown.ProcessNewPositionAndOrientationData({0, 0, 0}, Orvan_Quat(0, 0, 0, 1), 1.0f);
    const Orvan_Matrix_3x3 xIdentity(1, 0, 0, 0, 1, 0, 0, 0, 1);
    xShown.TeleportTo({10, 0, 0}, xIdentity);
    EXPECT_EQ(xShown.GetTimeOfLastPlacement(), 1.0f);
    // Measured from the teleported place but the time before the teleport: 12 - 10 = 2 over 2 - 1
    // = 1 second.
    xShown.ProcessNewPositionAndOrientationData({12, 0, 0}, Orvan_Quat(0, 0, 0, 1), 2.0f);
    Orvan_Vector_3 xVelocity;
    xShown.GetCurrentVelocity(xVelocity);
    EXPECT_EQ(xVelocity, Orvan_Vector_3(2, 0, 0));
}

TEST_F(Renderables, InvisibilityReasonsLeaveAndRejoinTheRenderableList)
{
    Shown* pxShown = new Shown;
    auto Draw = [] { Orvan_Entity_System::Render(Orvan_Entity_Renderable::GetRenderableList()); };
    Draw();
    EXPECT_EQ(pxShown->m_iRenders, 1);

    pxShown->SetInvisibleByCutscene(true);
    pxShown->SetInvisibleByPhysicalFlag(true);
    // A reason is a flag, not a count: set twice here, it is cleared by a single false below.
    pxShown->SetInvisibleByPhysicalFlag(true);
    EXPECT_EQ(pxShown->m_iVisibilityChanges, 1);
    Draw();
    EXPECT_EQ(pxShown->m_iRenders, 1);
    // The physical flag still hides the entity, so clearing one of two reasons must not bring it
    // back.
    pxShown->SetInvisibleByCutscene(false);
    Draw();
    EXPECT_EQ(pxShown->m_iRenders, 1);
    pxShown->SetInvisibleByPhysicalFlag(false);
    EXPECT_EQ(pxShown->m_iVisibilityChanges, 2);
    Draw();
    EXPECT_EQ(pxShown->m_iRenders, 2);

    // Hidden during a render walk and shown again in it: drawn once per walk.
    Shown* pxOther = new Shown(9);
    struct Toggler : Shown
    {
        Shown* pxTarget = nullptr;
        void Render() override
        {
            Shown::Render();
            pxTarget->SetInvisibleByCutscene(true);
            pxTarget->SetInvisibleByCutscene(false);
        }
    };
    Toggler* pxToggler = new Toggler;
    // Class 2 is below the target's 9, so in an ascending walk the target is toggled before its
    // own turn comes.
    pxToggler->SetClassification(2);
    pxToggler->pxTarget = pxOther;
    Draw();
    Draw();
    EXPECT_EQ(pxOther->m_iRenders, 2);

    // Without visibility by list the renderable stays and draws.
    pxShown->SetRenderFlags(pxShown->GetRenderFlags() & ~Orvan_Entity_Renderable::FLAG_VISIBILITY_BY_LIST);
    pxShown->SetInvisibleByCutscene(true);
    EXPECT_EQ(pxShown->m_iVisibilityChanges, 2);
    Draw();
    // Two draws before the toggler came, two during its walks and this one make 5.
    EXPECT_EQ(pxShown->m_iRenders, 5);
}
