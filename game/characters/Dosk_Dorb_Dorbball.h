#pragma once
// Dorb's ball drawn as a soft skin: 43 particles (a centre and 42 points of
// a geodesic sphere) tied to the 43 bones of the ball model. Each draw of
// the ball moves the particles most of the way toward where a rigid ball
// would hold them, pulls them along 120 springs, bulges the lower half over
// the floor, spreads it after a slam, keeps it out of the static world and
// writes the particles into the model's bones. Purely visual: it has no
// body and does not touch the ball's motion. Everything is sized at
// construction; a step allocates nothing.
#include "engine/core/Orvan_Matrix_3x3.h"
#include "engine/core/Orvan_Quat.h"
#include "engine/core/Orvan_Vector.h"
#include "engine/physics/Orvan_LOS.h"
#include "engine/physics/Orvan_Physics_EnvironmentCache.h"

class Orvan_Animation;

class Dosk_Dorb_Dorbball
{
public:
    static constexpr u32 PARTICLES = 43;
    static constexpr u32 SPRINGS = 120;
    static constexpr u32 ATTACHMENTS = 5;
    static constexpr float FLOOR_RAY_LENGTH = 1.3f;
    // The share of the way to the rigid shape a particle lags behind per step.
    static constexpr float FOLLOW = 0.75f;
    static constexpr float SPRING_STIFFNESS = 0.9f;
    static constexpr float BULGE = 0.2f;
    static constexpr float SQUASH_SPREAD = 0.5f;
    // The movement animation the head and arms play, from a standing start.
    static constexpr u32 ATTACHMENT_BASE_ANIM = 0x581FF49Au;
    static constexpr float ATTACHMENT_RUN_CYCLE = 1.2f;

    // The springs as pairs of particles.
    static const u8 s_aaucEdges[SPRINGS][2];

    static void AddConsoleCommands();
    static bool s_bRenderSprings;
    static bool s_bRenderRadials;
    static bool s_bRenderSkin;
    static bool s_bUseEnvCache;

    // For the ball model of the skin; one of the four costumes' ball skins
    // hangs that costume's head and limbs on it, any other skin none.
    explicit Dosk_Dorb_Dorbball(unsigned int uSkinHash);
    virtual ~Dosk_Dorb_Dorbball();
    Dosk_Dorb_Dorbball(const Dosk_Dorb_Dorbball&) = delete;
    Dosk_Dorb_Dorbball& operator=(const Dosk_Dorb_Dorbball&) = delete;

    // One step of the skin where the ball is, and its drawing; the squash is
    // 0 for a round ball. Nothing moves while the game's time stands still.
    virtual void Render(Orvan_Vector_3 xPosition, Orvan_Matrix_3x3 xOrientation, unsigned int uOwnerGUID,
                        float fSquash);
    // The next draw places the skin afresh where the ball is, in its last
    // shape and at rest.
    virtual void Reset() { m_bResetPending = true; }

    // The limbs' movement animations follow the ball's speed.
    void UpdateAttachmentAnimations(const Orvan_Vector_3& xVelocity, const Orvan_Vector_3& xAngularVelocity);
    // Below the centre where the last downward ray ended.
    Orvan_Vector_3 GetFloorPosition() const;
    // Whether a draw has placed the skin (and cast its downward ray).
    bool HasBeenDrawn() const { return m_bDrawn; }
    Orvan_Animation* GetBallModel() const { return m_pxBallModel; }

    // The particles: where they are, and relative to the centre in the ball's frame.
    const Orvan_Vector_3& GetParticle(u32 i) const { return m_axCurrent[i < PARTICLES ? i : 0]; }
    const Orvan_Vector_3& GetLocalParticle(u32 i) const { return m_axLocal[i < PARTICLES ? i : 0]; }
    const Orvan_Vector_3& GetRestParticle(u32 i) const { return m_axRest[i < PARTICLES ? i : 0]; }
    float GetSpringLength(u32 k) const { return m_afSpringLengths[k < SPRINGS ? k : 0]; }
    Orvan_Animation* GetAttachmentModel(u32 i) const { return i < ATTACHMENTS ? m_apxAttachments[i] : nullptr; }
    u32 GetAttachmentMovementController(u32 i) const { return i < ATTACHMENTS ? m_auMovementControllers[i] : 0; }

    // The steps of Render.
    void SetFrameTime(float fFrameTime) { m_fFrameTime = fFrameTime; }
    void SetPosition(const Orvan_Vector_3& xPosition) { m_xPosition = xPosition; }
    void ClearForces();
    void ApplyTransform();
    void SetDownwardLOS();
    void Velocity();
    void ApplyForces(float fSquash);
    void IntegrateVerlet();
    void Constrain(float fSquash);
    // Pulls each point that has gone behind a surface back onto the first
    // surface between the collision origin and it.
    void Collide(const Orvan_Vector_3& xCentre, Orvan_Vector_3* pxPoints, float fSquash);
    // The nearest front face of the cache along the ray within the
    // distance; the distance itself when none.
    float TestAgainstEnvCache(const Orvan_Vector_3& xOrigin, const Orvan_Vector_3& xDirection, float fMax) const;

private:
    void Create(const Orvan_Vector_3* pxPoints);
    void LinkAttachments(unsigned int uSkinHash);
    // The particles into the ball model's bones, relative to bone 0.
    void WriteBones();

    Orvan_Vector_3 m_axRest[PARTICLES];
    Orvan_Vector_3 m_axTarget[PARTICLES];
    Orvan_Vector_3 m_axLocal[PARTICLES];
    Orvan_Vector_3 m_axPrevious[PARTICLES];
    Orvan_Vector_3 m_axCurrent[PARTICLES];
    Orvan_Vector_3 m_axForces[PARTICLES];
    Orvan_Vector_3 m_axFrameStart[PARTICLES];
    f32 m_afSpringLengths[SPRINGS];
    Orvan_Vector_3 m_xCentre{0.0f, 0.0f, 0.0f};
    Orvan_Matrix_3x3 m_xOrientation{1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f};
    Orvan_LOS_OutputData m_xFloorRay;
    Orvan_Vector_3 m_xFloorRayStart{0.0f, 0.0f, 0.0f};
    u32 m_uOwnerGUID = 999;
    Orvan_Quat m_xRotation{0.0f, 0.0f, 0.0f, 1.0f};
    Orvan_Vector_3 m_xPosition{0.0f, 0.0f, 0.0f};
    f32 m_fFrameTime = 0.0f;
    Orvan_Animation* m_pxBallModel = nullptr;
    Orvan_Animation* m_apxAttachments[ATTACHMENTS] = {nullptr, nullptr, nullptr, nullptr, nullptr};
    u32 m_auAttachmentIDs[ATTACHMENTS] = {0, 0, 0, 0, 0};
    u32 m_auMovementControllers[ATTACHMENTS] = {0, 0, 0, 0, 0};
    Orvan_Physics_EnvironmentCache m_xEnvCache;
    bool m_bResetPending = true;
    bool m_bDrawn = false;
};
