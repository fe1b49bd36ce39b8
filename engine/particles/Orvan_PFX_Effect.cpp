/*
 * Registers effects under their ids, sorts them into render passes, works out which cameras can
 * see them and moves particles through time. Visibility hangs on the bounding box: a new box drops
 * the cached masks and the module list, and the next GetCameraFlags call works them out again.
 * That call makes two masks, one from the modules alone and a narrower one that also tests the
 * bounding sphere. UpdateParticles collects the plane, gravity point and clocks for the static
 * Integrate, which does the arithmetic.
 */
#include "engine/particles/Orvan_PFX_Effect.h"

#include "engine/core/Orvan_CommandConsole.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/core/Orvan_Timers.h"
#include "engine/effects/Orvan_PerlinNoise_System.h"
#include "engine/files/Orvan_Module_System.h"
#include "engine/particles/Orvan_PFX_System.h"
#include "engine/particles/Orvan_PFX_Templates.h"
#include "engine/render/Orvan_Camera.h"

#include <cmath>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_PFX_Effect::Orvan_PFX_Effect(unsigned short usFlags) : m_usFlags(usFlags)
{
    const unsigned int uID = Orvan_PFX_System::s_uNextEffectID;
    // Ids are never 0 nor above the last one; the registry refuses one
    // still held when they wrap.
    Orvan_PFX_System::s_uNextEffectID = uID >= ORVAN_PFX_LAST_ID ? 1 : uID + 1;
    Orvan_PFX_System::s_xHandler.RegisterEffect(this, uID);
}

bool Orvan_PFX_Effect::DiscardIfUnfiled(Orvan_PFX_Effect* pxEffect)
{
    if (!pxEffect)
        return true;
    if (pxEffect->m_uID != 0)
        return false;
    Orvan_CommandConsole::Printf("PFX: the registry refused a new effect (%u held); it is not made",
                                 Orvan_PFX_System::s_xHandler.GetEffectCount());
    delete pxEffect;
    return true;
}

bool Orvan_PFX_Effect::GetCollisionPlane(Orvan_Vector_3*, Orvan_Vector_3*) const { return false; }

bool Orvan_PFX_Effect::GetGravityPosition(Orvan_Vector_3*) const { return false; }

ORVAN_PFX_RENDER_TYPE Orvan_PFX_Effect::GetRenderType() const
{
    // The first matching flag decides: with both FLAG_RENDER_TYPE_1 and FLAG_SKYBOX set, the
    // effect goes to the template pass.
    if (m_usFlags & FLAG_RENDER_TYPE_1)
        return ORVAN_PFX_RENDER_TYPE_TEMPLATE;
    if (m_usFlags & FLAG_SKYBOX)
        return ORVAN_PFX_RENDER_TYPE_SKYBOX;
    if (m_usFlags & FLAG_PROJECT)
        return ORVAN_PFX_RENDER_TYPE_PROJECT;
    if (m_usFlags & FLAG_WATER_DISTORTER)
        return ORVAN_PFX_RENDER_TYPE_WATER_DISTORTER;
    return ORVAN_PFX_RENDER_TYPE_WORLD;
}

void Orvan_PFX_Effect::SetBoundingBox(const Orvan_Bounding_Box& b)
{
    const Orvan_Bounding_Box& o = m_xBoundingBox;
    // An unchanged box returns early and so keeps the cached camera masks and the module list.
    if ((m_uStatus & STATUS_BOX_VALID) && b.fMinX == o.fMinX && b.fMaxX == o.fMaxX && b.fMinY == o.fMinY &&
        b.fMaxY == o.fMaxY && b.fMinZ == o.fMinZ && b.fMaxZ == o.fMaxZ)
        return;
    m_xBoundingBox = b;
    const Orvan_Vector_3 xDiagonal(b.fMaxX - b.fMinX, b.fMaxY - b.fMinY, b.fMaxZ - b.fMinZ);
    m_fBoundingRadius = 0.5f * xDiagonal.Length();
    // Frame 0 stands for no answer yet, so a box changed in mid-frame is tested again on the next
    // call.
    m_uCameraFlagsFrame = 0;
    m_uStatus = (m_uStatus & ~STATUS_MODULE_LIST_VALID) | STATUS_BOX_VALID;
}

// Answers from the effect's module list when it has one, otherwise from a box test against the
// modules. ucPrevious is the last mask worked out, reused on frames when that box test is skipped.
bool Orvan_PFX_Effect::IsInVisibleModule(int iCamera, u8 ucPrevious, u32 uFrame)
{
    Orvan_Module_Handler& rxModules = Orvan_Module_System::s_xHandler;
    // A level without modules hides nothing.
    if ((m_usFlags & FLAG_IGNORE_MODULE_LINKING) || rxModules.GetModuleCount() <= 0)
        return true;
    const u8 ucBit = static_cast<u8>(1u << iCamera);
    if (m_uStatus & STATUS_MODULE_LIST_VALID)
    {
        const u8* pucVisible = rxModules.GetVisibleFlags();
        // The list ends at the first NO_MODULE or after 16 entries; with a null flag table the
        // effect counts as hidden.
        for (int i = 0; i < MODULE_LIST_LENGTH && m_ausModules[i] != NO_MODULE && pucVisible; ++i)
            if (m_ausModules[i] < rxModules.GetModuleCount() && (pucVisible[m_ausModules[i]] & ucBit))
                return true;
        return false;
    }
    // Without a list the test runs on the effect's own eighth of the frames.
    if (uFrame % 8 != m_uID % 8)
        return (ucPrevious & ucBit) != 0;
    // Effect 13 gets here on frames 5, 13, 21 and so on. Each camera keeps its own hint from one
    // test to the next.
    int iHint = m_aiModuleHints[iCamera];
    const bool bVisible = rxModules.DoesBBIntersectVisibleModule(m_xBoundingBox, &iHint);
    m_aiModuleHints[iCamera] = iHint;
    return bVisible;
}

u8 Orvan_PFX_Effect::GetCameraFlags(bool bRender)
{
    const u32 uFrame = Orvan_Timers::s_uFrameNumber;
    if (m_uCameraFlagsFrame == uFrame)
        return bRender ? m_ucVisibleCameras : m_ucPotentiallyVisibleCameras;
    // The frame is not stamped here, so a box set later in the same frame still gets its test.
    if (!(m_uStatus & STATUS_BOX_VALID))
        return 0;
    // Module linking.
    if (uFrame == m_uLinkingResumeFrame)
    {
        m_uLinkingResumeFrame = 0;
        m_uStatus &= ~STATUS_LINKING_SUSPENDED;
    }
    // While linking rests, no list is built and IsInVisibleModule falls back to its box test,
    // which spares an effect whose box keeps changing.
    if (m_uStatus & STATUS_LINKING_SUSPENDED)
        m_uStatus &= ~STATUS_MODULE_LIST_VALID;
    else if (!(m_usFlags & FLAG_IGNORE_MODULE_LINKING) && !(m_uStatus & STATUS_MODULE_LIST_VALID))
    {
        Orvan_Module_Handler& rxModules = Orvan_Module_System::s_xHandler;
        rxModules.SetLengthOfVariableLengthCullingList(MODULE_LIST_LENGTH);
        rxModules.TestModuleTree(m_xBoundingBox, &Orvan_Module_System::VariableLengthCullingListCallback);
        // Gives a short list its end mark, which the loop in IsInVisibleModule relies on.
        for (u16& ruModule : m_ausModules)
            ruModule = NO_MODULE;
        if (rxModules.FillVariableLengthModuleList(m_ausModules))
            m_uStatus |= STATUS_MODULE_LIST_VALID;
        else
            m_uStatus &= ~STATUS_MODULE_LIST_VALID;
        // Counts lists built exactly one frame after the last one. If frame 100 builds the first,
        // frames 101 to 130 bring the count to 30, and linking rests until frame 1330.
        if (uFrame == m_uModuleListFrame + 1 && ++m_uModuleListStreak >= MODULE_STREAK_LIMIT)
        {
            m_uModuleListStreak = 0;
            m_uLinkingResumeFrame = uFrame + MODULE_LINKING_REST_FRAMES;
            m_uStatus |= STATUS_LINKING_SUSPENDED;
        }
        m_uModuleListFrame = uFrame;
    }
    // Saved before the masks are cleared, because IsInVisibleModule repeats the old bit on frames
    // without a test.
    const u8 ucPrevious = m_ucPotentiallyVisibleCameras;
    m_ucVisibleCameras = m_ucPotentiallyVisibleCameras = 0;
    const int iCameras = Orvan_Camera::s_iNumberOfCameras < MAX_CAMERAS ? Orvan_Camera::s_iNumberOfCameras : MAX_CAMERAS;
    for (int i = 0; i < iCameras; ++i)
    {
        if (Orvan_Camera::GetCameraIndex() != static_cast<unsigned int>(i))
            Orvan_Camera::SetCameraIndex(static_cast<unsigned int>(i));
        if (!Orvan_Camera::IsCameraActive() || !(m_usFlags & (1u << i)))
            continue;
        if (!IsInVisibleModule(i, ucPrevious, uFrame))
            continue;
        // Set before the sphere test, so this mask also holds cameras that are turned away from
        // the effect.
        m_ucPotentiallyVisibleCameras |= static_cast<u8>(1u << i);
        // The bounding sphere against the camera's view.
        const Orvan_Bounding_Box& b = m_xBoundingBox;
        Orvan_Vector_3 c((b.fMinX + b.fMaxX) * 0.5f, (b.fMinY + b.fMaxY) * 0.5f, (b.fMinZ + b.fMaxZ) * 0.5f);
        const Orvan_Vector_3& xEye = Orvan_Camera::GetPosition();
        // A skybox effect's box is relative to the eye, so the eye's position cancels out of v
        // below.
        if (m_usFlags & FLAG_SKYBOX)
            c = c + xEye;
        const Orvan_Vector_3 v = c - xEye;
        const Orvan_Matrix_3x3& m = Orvan_Camera::GetOrientationMatrix();
        const float fDepth = v.Dot(m.GetForward());
        const float x = v.Dot(m.GetRight());
        const float y = v.Dot(m.GetUp());
        const float r = m_fBoundingRadius;
        // The tangents and secants of the half fields the camera keeps.
        const Orvan_CameraData& rxCamera = *Orvan_Camera::s_pxCurrentCamera;
        const float fTanH = rxCamera.m_fTanHalfHorizontalFOV;
        const float fTanV = rxCamera.m_fTanHalfVerticalFOV;
        const float fSecH = rxCamera.m_fSecHalfHorizontalFOV;
        const float fSecV = rxCamera.m_fSecHalfVerticalFOV;
        // A centre lies (|x| - depth * tan) * cos outside a side plane; dividing by cos turns the
        // radius into r * sec. With a 45 degree half field, r = 1 and depth 10, x = 11 passes (1
        // against 1.414) and x = 12 fails (2). The depth test drops spheres wholly behind the eye.
        if (fDepth + r >= 0.0f && std::fabs(x) - fDepth * fTanH <= r * fSecH && std::fabs(y) - fDepth * fTanV <= r * fSecV)
            m_ucVisibleCameras |= static_cast<u8>(1u << i);
    }
    m_uCameraFlagsFrame = uFrame;
    return bRender ? m_ucVisibleCameras : m_ucPotentiallyVisibleCameras;
}

void Orvan_PFX_Effect::RenderParticles(const Orvan_PFX_Particle* pxParticles, unsigned int uCount,
                                       const Orvan_PFX_Particle_Template* pxTemplate, const Orvan_RGBA& xColour, void*)
{
    if (pxTemplate && pxTemplate->m_iTexture != -1 && GetCameraFlags(true) != 0)
        Platform_RenderParticles(pxParticles, uCount, pxTemplate, xColour);
}

void Orvan_PFX_Effect::UpdateParticles(Orvan_PFX_Particle* pxParticles, unsigned int uCount,
                                       const Orvan_PFX_Source_Template* pxSourceTemplate,
                                       const Orvan_PFX_Particle_Template* pxParticleTemplate) const
{
    if (uCount == 0 || !pxSourceTemplate)
        return;
    Orvan_Vector_3 xPoint, xNormal, xGravity;
    // The hooks are asked only when the source template wants them, and their results count only
    // when they return true.
    const bool bPlane = (pxSourceTemplate->m_uFlags & Orvan_PFX_Source_Template::FLAG_COLLISION_PLANE) &&
                        GetCollisionPlane(&xPoint, &xNormal);
    const bool bGravity = (pxSourceTemplate->m_uFlags & Orvan_PFX_Source_Template::FLAG_GRAVITY_POINT) &&
                          GetGravityPosition(&xGravity);
    Integrate(pxParticles, uCount, *pxSourceTemplate, pxParticleTemplate, m_fScale, Orvan_Timers::s_fGameTime,
              Orvan_Timers::s_fLocalScaledTime, bPlane ? &xPoint : nullptr, bPlane ? &xNormal : nullptr,
              bGravity ? &xGravity : nullptr);
}

// Positions first move by the old velocity, then the plane corrects position and velocity, and
// last the pull, turbulence and drag change the velocity for the next step. A scaled step applies
// to all of this, while the noise clock stays as given.
void Orvan_PFX_Effect::Integrate(Orvan_PFX_Particle* pxParticles, unsigned int uCount,
                                 const Orvan_PFX_Source_Template& s, const Orvan_PFX_Particle_Template* pxParticleTemplate,
                                 float fScale, float dt, float fClock, const Orvan_Vector_3* pxPlanePoint,
                                 const Orvan_Vector_3* pxPlaneNormal, const Orvan_Vector_3* pxGravity)
{
    typedef Orvan_PFX_Source_Template S;
    if (pxParticleTemplate && (pxParticleTemplate->m_uFlags & Orvan_PFX_Particle_Template::FLAG_PERSISTENT))
        return;
    if (s.m_uFlags & S::FLAG_TIME_SCALED)
        dt *= s.m_fTimeScale;
    Orvan_PFX_Particle* const pEnd = pxParticles + uCount;
    for (Orvan_PFX_Particle* p = pxParticles; p != pEnd; ++p)
        p->xPosition = p->xPosition + p->xVelocity * dt;
    if (pxPlanePoint && pxPlaneNormal)
    {
        const Orvan_Vector_3& P = *pxPlanePoint;
        const Orvan_Vector_3& N = *pxPlaneNormal;
        for (Orvan_PFX_Particle* p = pxParticles; p != pEnd; ++p)
        {
            // Signed distance from the plane, negative behind it; this takes N to have unit
            // length.
            const float d = (p->xPosition - P).Dot(N);
            if (!(d < 0.0f))
                continue;
            // Mirrors the particle to the front: at d = -0.2 it moves 0.4 along N.
            p->xPosition = p->xPosition - N * (2.0f * d);
            const float v = p->xVelocity.Dot(N);
            // Only a particle heading into the plane bounces: with v = -4 and a restitution of
            // 0.5, 6 is added along N and it leaves at 2.
            if (v < 0.0f)
                p->xVelocity = p->xVelocity - N * ((1.0f + s.m_fRestitution) * v);
            const Orvan_Vector_3 W = p->xVelocity - N * v;
            p->xVelocity = p->xVelocity - W * (s.m_fFriction * dt);
        }
    }
    // A gravity point replaces the template's acceleration vector; the same curve sets the
    // strength of either.
    if (pxGravity)
    {
        for (Orvan_PFX_Particle* p = pxParticles; p != pEnd; ++p)
        {
            const Orvan_Vector_3 D = *pxGravity - p->xPosition;
            // Dividing D by this length leaves a pure direction, so the pull does not weaken with
            // distance.
            const float fDistance = D.Length();
            // A particle at the point itself feels no pull.
            if (fDistance > 0.0f)
                p->xVelocity = p->xVelocity + D * ((dt / fDistance) * s.m_xAcceleration.SampleAt(p->fAge));
        }
    }
    else if (s.m_uFlags & S::FLAG_ACCELERATION)
    {
        for (Orvan_PFX_Particle* p = pxParticles; p != pEnd; ++p)
            p->xVelocity = p->xVelocity + s.m_xAccelerationVector * (dt * s.m_xAcceleration.SampleAt(p->fAge));
    }
    if (s.m_uFlags & S::FLAG_TURBULENCE)
    {
        for (Orvan_PFX_Particle* p = pxParticles; p != pEnd; ++p)
        {
            const float a = dt * s.m_xTurbulence.SampleAt(p->fAge);
            const Orvan_Vector_3 Q = p->xPosition * s.m_fTurbulenceFrequency;
            // Each axis samples noise from the other two position coordinates and the clock, so
            // the push varies with place and time.
            p->xVelocity.x += a * Orvan_PerlinNoise_System::GetNoise(Orvan_Vector_3(Q.y, Q.z, fClock), nullptr);
            p->xVelocity.y += a * Orvan_PerlinNoise_System::GetNoise(Orvan_Vector_3(Q.z, Q.x, fClock), nullptr);
            p->xVelocity.z += a * Orvan_PerlinNoise_System::GetNoise(Orvan_Vector_3(Q.x, Q.y, fClock), nullptr);
        }
    }
    if (s.m_uFlags & S::FLAG_SIZE_DRAG)
    {
        if (!pxParticleTemplate)
            return;
        const bool bScaled = (pxParticleTemplate->m_uFlags & Orvan_PFX_Particle_Template::FLAG_SCALED) != 0;
        for (Orvan_PFX_Particle* p = pxParticles; p != pEnd; ++p)
        {
            float fSize = pxParticleTemplate->m_xSize.SampleAt(p->fAge);
            if (bScaled)
                fSize *= fScale;
            // Size 2, drag 3 and a step of 0.25 give -0.5; without the clamp below, the particle
            // would turn round.
            const float k = 1.0f - fSize * s.m_fDrag * dt;
            p->xVelocity = p->xVelocity * (k < 0.0f ? 0.0f : k);
        }
    }
    else if (s.m_uFlags & S::FLAG_DRAG)
    {
        const float k = 1.0f - s.m_fDrag * dt;
        for (Orvan_PFX_Particle* p = pxParticles; p != pEnd; ++p)
            p->xVelocity = p->xVelocity * (k < 0.0f ? 0.0f : k);
    }
}
