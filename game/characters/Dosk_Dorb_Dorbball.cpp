/*
 * Simulates and draws a ball with a soft skin whose particles stand for the bones of its model. On
 * each Render the rest shape is placed rigidly at the given position, the particles move part of
 * the way towards it, floor and squash push them about, and rays from the centre stop them at
 * walls. The result is kept in the ball's own frame in m_axLocal, which WriteBones copies into the
 * model before it is drawn. Limbs are separate models linked to the ball, and
 * UpdateAttachmentAnimations blends their movement by speed.
 */
#include "game/characters/Dosk_Dorb_Dorbball.h"

#include "engine/animation/Orvan_Animation.h"
#include "engine/animation/Orvan_AnimationAttachment.h"
#include "engine/animation/Orvan_AnimationBlend.h"
#include "engine/animation/Orvan_AnimationController.h"
#include "engine/animation/Orvan_Hierarchy_Skin.h"
#include "engine/core/Orvan_CommandConsole.h"
#include "engine/core/Orvan_Maths.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/core/Orvan_Timers.h"
#include "engine/physics/Orvan_Collision_Object.h"
#include "engine/physics/Orvan_Dynamic_Extents.h"
#include "engine/physics/Orvan_Physics_Environment.h"
#include "engine/render/Orvan_Render.h"
#include "game/core/Dosk_Physics.h"

#include <cmath>
#include <new>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

bool Dosk_Dorb_Dorbball::s_bRenderSprings = false;
bool Dosk_Dorb_Dorbball::s_bRenderRadials = false;
bool Dosk_Dorb_Dorbball::s_bRenderSkin = true;
// When true, Collide tests the particles against triangles gathered once around the ball; when
// false it casts a world ray for each particle.
bool Dosk_Dorb_Dorbball::s_bUseEnvCache = true;

// An icosahedron divided once: points 1 to 42, the first twelve with five
// neighbours and the others with six.
const u8 Dosk_Dorb_Dorbball::s_aaucEdges[SPRINGS][2] = {
    {41, 42}, {40, 42}, {39, 42}, {38, 42}, {37, 42}, {40, 41}, {37, 41}, {36, 41}, {35, 41}, {34, 41}, {39, 40},
    {36, 40}, {28, 40}, {27, 40}, {38, 39}, {30, 39}, {29, 39}, {28, 39}, {37, 38}, {32, 38}, {31, 38}, {30, 38},
    {34, 37}, {33, 37}, {32, 37}, {35, 36}, {27, 36}, {26, 36}, {17, 36}, {34, 35}, {26, 35}, {25, 35}, {33, 34},
    {25, 34}, {24, 34}, {32, 33}, {24, 33}, {23, 33}, {31, 32}, {23, 32}, {22, 32}, {30, 31}, {22, 31}, {21, 31},
    {29, 30}, {21, 30}, {20, 30}, {28, 29}, {20, 29}, {19, 29}, {27, 28}, {19, 28}, {18, 28}, {18, 27}, {17, 27},
    {25, 26}, {17, 26}, {16, 26}, {15, 26}, {24, 25}, {15, 25}, {14, 25}, {23, 24}, {14, 24}, {13, 24}, {22, 23},
    {13, 23}, {12, 23}, {21, 22}, {12, 22}, {11, 22}, {20, 21}, {11, 21}, {10, 21}, {19, 20}, {10, 20}, {9, 20},
    {18, 19}, {9, 19}, {8, 19}, {17, 18}, {8, 18}, {7, 18}, {16, 17}, {7, 17}, {15, 16}, {7, 16}, {6, 16},
    {14, 15}, {6, 15}, {5, 15}, {13, 14}, {5, 14}, {12, 13}, {5, 13}, {4, 13}, {11, 12}, {4, 12}, {10, 11},
    {4, 11}, {3, 11}, {9, 10}, {3, 10}, {8, 9}, {3, 9}, {2, 9}, {7, 8}, {2, 8}, {6, 7}, {2, 7}, {5, 6}, {2, 6},
    {1, 6}, {4, 5}, {1, 5}, {3, 4}, {1, 4}, {2, 3}, {1, 3}, {1, 2}
};

namespace
{
// A floor ray that reports this GUID hit no entity, the same as one that reports 0.
constexpr u32 NO_GUID = 999;
constexpr u32 SPRING_COLOUR = 0xFF0000FFu;
constexpr u32 RADIAL_COLOUR = 0xFF00FF00u;
constexpr u32 ATTACHMENT_CONTROLLER_FLAGS = 0x10005;
constexpr float CACHE_HALF_SIZE = 1.0f;
constexpr float CACHE_MARGIN = 1.0f;
// Added to y, which grows downwards, so a squash of 0.5 starts the collision rays 0.05 below the
// centre.
constexpr float SQUASH_LIFT = 0.1f;
constexpr float DRAW_RAISE = 0.05f;
constexpr u32 WORLD_RAY_FLAGS_TO_IGNORE = 4;

// The head, arms and legs of each costume, by the ball skin.
struct Costume
{
    u32 uBallSkin;
    u32 auSkins[Dosk_Dorb_Dorbball::ATTACHMENTS];
    // Limb k is linked under uFirstID + k, so the first row uses 50035 to 50039. The ranges of the
    // rows must not overlap.
    u32 uFirstID;
};
const Costume s_axCostumes[] = {
    {0x7F44BBF2u, {0x27D8720Du, 0x27D575BDu, 0x27D575C3u, 0xD3D26454u, 0xD3D2645Au}, 50035},
    {0x5FACD84Fu, {0xAED487D0u, 0xAED18B80u, 0xAED18B86u, 0x2C5906F1u, 0x2C5906F7u}, 50040},
    {0x27DA5427u, {0x4F72B2F8u, 0x4F6FB6A8u, 0x4F6FB6AEu, 0x9F8040C9u, 0x9F8040CFu}, 50045},
    {0xD3506579u, {0xEC0CA4E6u, 0xEC09A896u, 0xEC09A89Cu, 0x96248C9Bu, 0x96248CA1u}, 50054},
};
const u32 s_auMarkers[Dosk_Dorb_Dorbball::ATTACHMENTS] = {0x0030CDE0u, 0x002DD190u, 0x002DD196u, 0x0032A01Eu,
                                                         0x0032A024u};
// The legs have none.
const u32 s_auMovementAnims[Dosk_Dorb_Dorbball::ATTACHMENTS] = {0x76CA199Bu, 0xFBC493EBu, 0x46F74DA5u, 0, 0};

// Zero stays zero.
Orvan_Vector_3 Unit(const Orvan_Vector_3& v)
{
    // A particle straight above or below the centre has no horizontal part. It gets a zero
    // direction here, and so no sideways push, where a division would give a value that is not a
    // number.
    const float L = v.Length();
    return L > 0.0f ? v * (1.0f / L) : v;
}

Orvan_Vector_3 Horizontal(const Orvan_Vector_3& v) { return Orvan_Vector_3(v.x, 0.0f, v.z); }

bool IsFinite(const Orvan_Vector_3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

bool IsFinite(const Orvan_Matrix_3x3& M)
{
    for (float f : M.m)
        if (!std::isfinite(f))
            return false;
    return true;
}
} // namespace

// The console is given the addresses of the flags, so a change shows at the next Render. Switching
// the skin off stops just the drawing; the simulation goes on.
void Dosk_Dorb_Dorbball::AddConsoleCommands()
{
    typedef Orvan_CommandConsole OCC;
    OCC::AddVar(u"DorbBall.RenderSprings", &s_bRenderSprings, OCC::REMOVE_AT_RESET, 0);
    OCC::AddVar(u"DorbBall.RenderRadials", &s_bRenderRadials, OCC::REMOVE_AT_RESET, 0);
    OCC::AddVar(u"DorbBall.RenderSkin", &s_bRenderSkin, OCC::REMOVE_AT_RESET, 0);
    OCC::AddVar(u"DorbBall.UseEnvCache", &s_bUseEnvCache, OCC::REMOVE_AT_RESET, 0);
}

Dosk_Dorb_Dorbball::Dosk_Dorb_Dorbball(unsigned int uSkinHash)
{
    m_xEnvCache.Reset();
    m_pxBallModel = new (std::nothrow) Orvan_Animation(uSkinHash);
    // The bones' rest places (position, then rotation, each bone's frame);
    // a skin short of bones leaves the rest at the centre.
    Orvan_Vector_3 axPoints[PARTICLES];
    const Orvan_Hierarchy_Skin* pxSkin = m_pxBallModel != nullptr ? m_pxBallModel->GetSkin() : nullptr;
    for (u32 i = 0; i < PARTICLES; ++i)
    {
        axPoints[i] = Orvan_Vector_3(0.0f, 0.0f, 0.0f);
        if (pxSkin != nullptr && pxSkin->m_pxRestFrames != nullptr && i < pxSkin->m_uNumBones &&
            IsFinite(pxSkin->m_pxRestFrames[i].m_xPosition))
            axPoints[i] = pxSkin->m_pxRestFrames[i].m_xPosition;
    }
    Create(axPoints);
    if (m_pxBallModel != nullptr)
    {
        Orvan_Hierarchy_Tween& rxTween = m_pxBallModel->GetTweenStore();
        // Sized before any pose is written, since WriteBones fills no more bones than the store
        // holds.
        rxTween.SetNumberOfBones(PARTICLES);
        // The ball's own box around the bones, so that the model is not
        // culled while its skin bulges.
        if (const Orvan_Collision_Object* pxBox = Orvan_Dynamic_Extents::GetCollisionObject(1, 0, NO_GUID))
        {
            const Orvan_Bounding_Box& b = pxBox->GetBoundingBox();
            Orvan_Bounding_Box& t = rxTween.m_xBoundingBox;
            // Added, not assigned, so the box grows on both sides: -0.4 to 0.4 with extents of
            // -0.5 to 0.5 becomes -0.9 to 0.9.
            t.fMinX += b.fMinX;
            t.fMaxX += b.fMaxX;
            t.fMinY += b.fMinY;
            t.fMaxY += b.fMaxY;
            t.fMinZ += b.fMinZ;
            t.fMaxZ += b.fMaxZ;
        }
        LinkAttachments(uSkinHash);
    }
    m_xEnvCache.Reset();
    m_xEnvCache.SetFlagsOfPolysToIgnore(Dosk_Physics::GetDefaultFlagsOfPolysToIgnore());
    // TestAgainstEnvCache walks the face list and nothing else, so the cache need not gather more.
    m_xEnvCache.m_uOptions |= Orvan_Physics_EnvironmentCache::OPTION_FACES_ONLY;
}

Dosk_Dorb_Dorbball::~Dosk_Dorb_Dorbball()
{
    // The model's attachments go with it.
    delete m_pxBallModel;
    m_pxBallModel = nullptr;
    m_xEnvCache.Reset();
}

void Dosk_Dorb_Dorbball::Create(const Orvan_Vector_3* pxPoints)
{
    for (u32 i = 0; i < PARTICLES; ++i)
    {
        // The rest shape stays fixed from here on, while the local shape is rewritten after each
        // step. World places start as if the ball stood unturned at the origin.
        m_axRest[i] = m_axLocal[i] = m_axTarget[i] = pxPoints[i];
        m_axCurrent[i] = m_axPrevious[i] = m_axFrameStart[i] = pxPoints[i];
        m_axForces[i] = Orvan_Vector_3(0.0f, 0.0f, 0.0f);
    }
    // Natural lengths are taken from the undeformed shape, so this has to follow the loop above.
    for (u32 k = 0; k < SPRINGS; ++k)
        m_afSpringLengths[k] = (m_axLocal[s_aaucEdges[k][0]] - m_axLocal[s_aaucEdges[k][1]]).Length();
}

void Dosk_Dorb_Dorbball::LinkAttachments(unsigned int uSkinHash)
{
    const Costume* pxCostume = nullptr;
    for (const Costume& c : s_axCostumes)
        if (c.uBallSkin == uSkinHash)
            pxCostume = &c;
    // An unknown ball skin gets no limbs; the ball itself still works.
    if (pxCostume == nullptr)
        return;
    for (u32 k = 0; k < ATTACHMENTS; ++k)
    {
        Orvan_Animation* pxModel = new (std::nothrow) Orvan_Animation(pxCostume->auSkins[k]);
        if (pxModel == nullptr)
            continue;
        const u32 uID = pxCostume->uFirstID + k;
        // Once linked, the limb belongs to the ball's model and is deleted with it, and
        // m_apxAttachments merely points to it. A limb that could not be linked has no owner and
        // is deleted here.
        if (!m_pxBallModel->LinkAnimation(pxModel, s_auMarkers[k], true, static_cast<int>(uID)))
        {
            delete pxModel;
            continue;
        }
        m_apxAttachments[k] = pxModel;
        m_auAttachmentIDs[k] = uID;
        m_auMovementControllers[k] = 0;
        if (s_auMovementAnims[k] == 0)
            continue;
        // Standing under, the movement on top at a weight the speed sets.
        pxModel->CreateControllerAnimation(ATTACHMENT_BASE_ANIM, ATTACHMENT_CONTROLLER_FLAGS, 0, ATTACHMENT_BASE_ANIM,
                                           nullptr, nullptr);
        // Weight 0 shows just the standing pose until UpdateAttachmentAnimations raises it. The
        // controller takes the blend over when it is created; if it is not, the blend is deleted
        // below.
        Orvan_AnimationBlend* pxBlend = new (std::nothrow) Orvan_AnimationBlend(0.0f);
        if (Orvan_AnimationController_Animation* pxMovement = pxModel->CreateControllerAnimation(
                s_auMovementAnims[k], ATTACHMENT_CONTROLLER_FLAGS, 0, s_auMovementAnims[k], pxBlend, nullptr))
            m_auMovementControllers[k] = pxMovement->GetID();
        else
            delete pxBlend;
    }
}

// ---------------------------------------------------------------------------
// A step

void Dosk_Dorb_Dorbball::ClearForces()
{
    for (Orvan_Vector_3& f : m_axForces)
        f = Orvan_Vector_3(0.0f, 0.0f, 0.0f);
}

// Starts from the rest shape and not from the deformed one, so dents do not build up in the
// targets from frame to frame.
void Dosk_Dorb_Dorbball::ApplyTransform()
{
    for (u32 i = 0; i < PARTICLES; ++i)
        m_axTarget[i] = m_xOrientation * m_axRest[i] + m_xPosition;
}

void Dosk_Dorb_Dorbball::SetDownwardLOS()
{
    // Straight down, as y grows downwards. The result is copied together with its start, because
    // ApplyForces and GetFloorPosition read both later.
    const Orvan_LOS_InputData xInput(m_xCentre, Orvan_Vector_3(0.0f, 1.0f, 0.0f), m_uOwnerGUID, FLOOR_RAY_LENGTH);
    m_xFloorRay = *Orvan_LOS::TestAgainstEverything(&xInput);
    m_xFloorRayStart = m_xCentre;
}

// Prepares the Verlet step: the previous place becomes where the skin was and the current one the
// rigid target, so their difference is the way still to go.
void Dosk_Dorb_Dorbball::Velocity()
{
    for (u32 i = 0; i < PARTICLES; ++i)
    {
        m_axPrevious[i] = m_axCurrent[i];
        m_axCurrent[i] = m_axTarget[i];
    }
}

void Dosk_Dorb_Dorbball::ApplyForces(float fSquash)
{
    // Springs, measured on the rigid shape the particles now hold.
    const float fScale = SPRING_STIFFNESS * m_fFrameTime * m_fFrameTime;
    for (u32 k = 0; k < SPRINGS; ++k)
    {
        const u32 a = s_aaucEdges[k][0], b = s_aaucEdges[k][1];
        const Orvan_Vector_3 d = m_axCurrent[b] - m_axCurrent[a];
        const float L = d.Length();
        // Particles on the same spot, such as two bones the skin did not supply, give no direction
        // and would divide by zero.
        if (L == 0.0f)
            continue;
        const Orvan_Vector_3 f = d * (fScale * (L - m_afSpringLengths[k]) / L);
        m_axForces[a] = m_axForces[a] + f;
        m_axForces[b] = m_axForces[b] - f;
    }
    // Either the world or an entity can be the floor. With neither below, the ball gets no bulge
    // and no squash.
    const bool bFloor = m_xFloorRay.m_ucEnvironmentHit != 0 || (m_xFloorRay.m_uGUID != 0 && m_xFloorRay.m_uGUID != NO_GUID);
    if (!bFloor)
        return;
    const Orvan_Vector_3 n = Unit(m_xFloorRay.m_xNormal);
    for (u32 i = 0; i < PARTICLES; ++i)
    {
        const Orvan_Vector_3 d = m_axCurrent[i] - m_xFloorRayStart;
        const Orvan_Vector_3 u = Unit(Horizontal(d));
        // The lower half bulges out over the floor, most at the bottom.
        const float h = n.Dot(d);
        if (h <= 0.5f)
        {
            // Here h is the height above the centre along the floor's normal. At 0.5, r is 1 and
            // the bulge is zero; at -0.25, r is 0.5 and gives 0.75 of BULGE; at -1 it is the full
            // BULGE.
            const float r = (1.0f + h) / 1.5f;
            m_axForces[i] = m_axForces[i] + u * (BULGE * (1.0f - r * r));
        }
        // A squash spreads the skin out and draws it toward the centre's height.
        m_axForces[i] = m_axForces[i] + u * (SQUASH_SPREAD * fSquash * u.Dot(d));
        // Both squash pushes grow with the distance from the centre. If SQUASH_SPREAD times
        // fSquash were 0.2, a particle 0.5 out and 0.5 below would go 0.1 further out and 0.1 up.
        m_axForces[i].y -= SQUASH_SPREAD * fSquash * d.y;
    }
}

void Dosk_Dorb_Dorbball::IntegrateVerlet()
{
    for (u32 i = 0; i < PARTICLES; ++i)
    {
        // Goes the share FOLLOW of the way to the rigid target and adds the force as a plain
        // offset. If FOLLOW were 0.5, a particle at 0 with target 1 and force 0.1 would land at
        // 0.6. Any share below 1 makes the skin trail behind a moving ball.
        const Orvan_Vector_3 xNew =
            m_axPrevious[i] + (m_axCurrent[i] - m_axPrevious[i]) * FOLLOW + m_axForces[i];
        m_axPrevious[i] = m_axCurrent[i];
        m_axCurrent[i] = xNew;
    }
}

void Dosk_Dorb_Dorbball::Constrain(float fSquash)
{
    Collide(m_xCentre, m_axCurrent, fSquash);
    Collide(m_xCentre, m_axCurrent, fSquash);
}

float Dosk_Dorb_Dorbball::TestAgainstEnvCache(const Orvan_Vector_3& xOrigin, const Orvan_Vector_3& xDirection,
                                              float fMax) const
{
    // Starting at fMax means that a miss returns the full length, which leaves the particle where
    // it is.
    float fBest = fMax;
    for (const Orvan_Physics_EnvironmentCache_Face* pxFace = m_xEnvCache.GetFaceList(); pxFace != nullptr;
         pxFace = pxFace->m_pxNext)
    {
        const Orvan_Physics_Environment_Vertex* a = Orvan_Physics_Environment::GetFaceVertex(pxFace->m_uFaceID, 0);
        const Orvan_Physics_Environment_Vertex* b = Orvan_Physics_Environment::GetFaceVertex(pxFace->m_uFaceID, 1);
        const Orvan_Physics_Environment_Vertex* c = Orvan_Physics_Environment::GetFaceVertex(pxFace->m_uFaceID, 2);
        if (a == nullptr || b == nullptr || c == nullptr)
            continue;
        bool bFront = false;
        const float t = Orvan_Maths::RayIntersectsTri(xOrigin, xDirection, *a, *b, *c, bFront);
        // Keeps the nearest front face within reach: with fMax 0.5, hits at 0.45 and 0.3 give 0.3.
        // Faces seen from behind or lying behind the origin do not stop a particle.
        if (bFront && t > 0.0f && t <= fMax && t < fBest)
            fBest = t;
    }
    return fBest;
}

void Dosk_Dorb_Dorbball::Collide(const Orvan_Vector_3& xCentre, Orvan_Vector_3* pxPoints, float fSquash)
{
    if (s_bUseEnvCache)
    {
        const Orvan_Bounding_Box xBox(xCentre.x - CACHE_HALF_SIZE, xCentre.x + CACHE_HALF_SIZE,
                                      xCentre.y - CACHE_HALF_SIZE, xCentre.y + CACHE_HALF_SIZE,
                                      xCentre.z - CACHE_HALF_SIZE, xCentre.z + CACHE_HALF_SIZE);
        // Must come before the loop, which reads the cached faces for each particle. The box
        // reaches one unit from the centre on each axis.
        m_xEnvCache.Update(xBox, CACHE_MARGIN);
    }
    // The rays start a little nearer to the floor the more the ball is squashed. A particle is
    // moved along its own ray, so it is pulled in to the surface and not pushed out beyond its
    // place.
    const Orvan_Vector_3 o(xCentre.x, xCentre.y + SQUASH_LIFT * fSquash, xCentre.z);
    for (u32 i = 0; i < PARTICLES; ++i)
    {
        const Orvan_Vector_3 d = pxPoints[i] - o;
        const float L = d.Length();
        // A particle on the origin has no direction to test and stays there.
        if (L == 0.0f)
            continue;
        const Orvan_Vector_3 u = d * (1.0f / L);
        float t = L;
        if (s_bUseEnvCache)
            t = TestAgainstEnvCache(o, u, L);
        else
        {
            const Orvan_LOS_InputData xInput(o, u, m_uOwnerGUID, L);
            Orvan_LOS_InputData xRay = xInput;
            xRay.m_uPolyFlagsToIgnore = WORLD_RAY_FLAGS_TO_IGNORE;
            const Orvan_LOS_OutputData* pxHit = Orvan_LOS::TestAgainstEnvironment(&xRay);
            // The fraction is used as a distance along the unit direction, not as a share of L. A
            // negative one would put the particle on the far side of the origin, so it becomes 0.
            if (pxHit->m_ucEnvironmentHit)
                t = pxHit->m_fFraction < 0.0f ? 0.0f : pxHit->m_fFraction;
        }
        pxPoints[i] = o + u * t;
    }
}

// ---------------------------------------------------------------------------
// The draw

void Dosk_Dorb_Dorbball::Render(Orvan_Vector_3 xPosition, Orvan_Matrix_3x3 xOrientation, unsigned int uOwnerGUID,
                                float fSquash)
{
    if (m_pxBallModel == nullptr)
        return;
    for (Orvan_AnimationAttachment *pxAttachment = m_pxBallModel->GetFirstAttachment(), *pxNext = nullptr;
         pxAttachment != nullptr; pxAttachment = pxNext)
    {
        // The next one is taken before the update, because an attachment that is done is unlinked
        // below and its link can no longer be followed.
        pxNext = pxAttachment->m_pxNext;
        pxAttachment->Update(-1.0f, false);
        if (pxAttachment->NeedsDeleting())
            pxAttachment->UnlinkAttachment(true);
    }
    // A place that is not a number leaves the skin as it was.
    if (!IsFinite(xPosition) || !IsFinite(xOrientation))
        return;
    // A bad squash is treated as none, since it would otherwise spread through the forces into
    // particle places that are kept for the next frame.
    if (!std::isfinite(fSquash))
        fSquash = 0.0f;
    m_uOwnerGUID = uOwnerGUID;
    m_xPosition = xPosition;
    const Orvan_Matrix_3x3& R = xOrientation;
    if (m_bResetPending)
    {
        m_bResetPending = false;
        // After a jump to another place the skin is set down there in its last shape. Without this
        // the particles would go only part of the way from the old place and be drawn out between
        // the two.
        for (u32 i = 0; i < PARTICLES; ++i)
            m_axCurrent[i] = m_axPrevious[i] = R * m_axLocal[i] + xPosition;
    }
    for (u32 i = 0; i < PARTICLES; ++i)
        m_axFrameStart[i] = m_axCurrent[i];
    m_xCentre = xPosition;
    m_xOrientation = R;
    m_bDrawn = true;
    // With no game time passing the step is skipped, and the last local shape is drawn at the new
    // position and orientation.
    if (Orvan_Timers::s_fGameTime != 0.0f)
    {
        // The order matters: ApplyTransform makes the targets that Velocity takes over, the floor
        // ray has to be cast before ApplyForces reads it, and Constrain comes last so that no
        // force moves a particle through a wall afterwards.
        SetFrameTime(Orvan_Timers::s_fGameTime);
        ClearForces();
        m_xRotation.FromMatrix(R);
        ApplyTransform();
        SetDownwardLOS();
        Velocity();
        ApplyForces(fSquash);
        IntegrateVerlet();
        m_xCentre = m_xPosition;
        Constrain(fSquash);
        for (u32 i = 0; i < PARTICLES; ++i)
        {
            // The transpose undoes the rotation, giving the shape in the ball's own frame. The
            // bones, the debug lines and a pending reset all start from it.
            m_axLocal[i] = R.ApplyTranspose(m_axCurrent[i] - m_xCentre);
            // IntegrateVerlet left the rigid target here; the place at the start of the frame is
            // put back as the true previous one.
            m_axPrevious[i] = m_axFrameStart[i];
        }
    }
    if (s_bRenderSprings)
        for (const u8* e : s_aaucEdges)
            Orvan_Render::RenderLine(R * m_axLocal[e[0]] + m_xCentre, R * m_axLocal[e[1]] + m_xCentre, SPRING_COLOUR);
    if (s_bRenderRadials)
        for (const Orvan_Vector_3& xLocal : m_axLocal)
            Orvan_Render::RenderLine(m_xPosition, R * xLocal + m_xCentre, RADIAL_COLOUR);
    WriteBones();
    const Orvan_Vector_3 xRest0 = m_axRest[0];
    Orvan_Vector_3 xDraw = xPosition - xRest0 * 2.0f;
    // Less y is higher, so the skin is drawn 0.05 above the simulated ball. The debug lines are
    // not raised with it.
    xDraw.y -= DRAW_RAISE;
    if (s_bRenderSkin)
    {
        m_pxBallModel->UpdateAttachmentLocations();
        m_pxBallModel->Render(xDraw, R, 0);
    }
}

void Dosk_Dorb_Dorbball::WriteBones()
{
    Orvan_Hierarchy_Tween& rxTween = m_pxBallModel->GetTweenStore();
    const Orvan_Hierarchy_Skin* pxSkin = m_pxBallModel->GetSkin();
    if (pxSkin == nullptr || pxSkin->m_pxRestFrames == nullptr || rxTween.m_pxBones == nullptr)
        return;
    // The smallest of the model's bones, the skin's bones and the particles, so that none of the
    // three arrays is read or written past its end.
    u32 uBones = rxTween.GetNumberOfBones();
    uBones = uBones < pxSkin->m_uNumBones ? uBones : pxSkin->m_uNumBones;
    uBones = uBones < PARTICLES ? uBones : PARTICLES;
    if (uBones == 0)
        return;
    // Each bone where its particle is, relative to its parent: the renderer
    // composes them into the model's frame.
    rxTween.m_pxBones[0].m_xPosition = pxSkin->m_pxRestFrames[0].m_xPosition;
    rxTween.m_pxBones[0].m_xOrientation = pxSkin->m_pxRestFrames[0].m_xOrientation;
    // Bone 0 keeps its rest place, so particle 0 does not move the model. The others take their
    // particle's place but keep the rest orientation, as particles do not turn.
    for (u32 b = 1; b < uBones; ++b)
    {
        rxTween.m_pxBones[b].m_xPosition = m_axLocal[b];
        rxTween.m_pxBones[b].m_xOrientation = pxSkin->m_pxRestFrames[b].m_xOrientation;
    }
    rxTween.SetPositionDataValid(true);
    rxTween.SetPositionDataInWorldspace(false);
    // The pose of this frame is made: no controller blend is to replace it.
    m_pxBallModel->m_uBoneDataStamp = m_pxBallModel->m_uUpdateTimerFrameStamp;
}

// ---------------------------------------------------------------------------
// The limbs and the floor

void Dosk_Dorb_Dorbball::UpdateAttachmentAnimations(const Orvan_Vector_3& xVelocity, const Orvan_Vector_3&)
{
    const float fSpeedSq = xVelocity.LengthSquared();
    // A tenth of the speed, at most 1: speed 4 gives 0.4, and 10 or more shows the movement fully.
    // Below a speed of 0.001 it is exactly 0.
    const float fWeight = fSpeedSq < 0.000001f ? 0.0f : std::fmin(0.1f * std::sqrt(fSpeedSq), 1.0f);
    for (u32 k = 0; k < ATTACHMENTS; ++k)
    {
        Orvan_Animation* pxModel = m_apxAttachments[k];
        // Limbs without a movement animation, and those that were not linked, have no controller
        // id and are passed over.
        if (pxModel == nullptr || m_auMovementControllers[k] == 0)
            continue;
        Orvan_AnimationController_Animation* pxController =
            pxModel->GetControllerAnimationFromHash(m_auMovementControllers[k]);
        if (pxController == nullptr)
            continue;
        if (fWeight <= 0.001f)
        {
            // Paused when nothing of it shows, so it goes on from the same place later. The state
            // is checked first so that the message is sent on a change and not on each call.
            if (pxController->GetState() != Orvan_AnimationController_Animation::STATE_PAUSED)
                pxController->HandleMessage(Orvan_AnimationController::MESSAGE_PAUSE, nullptr);
        }
        else if (pxController->GetState() != Orvan_AnimationController_Animation::STATE_PLAYING)
            pxController->HandleMessage(Orvan_AnimationController::MESSAGE_PLAY, nullptr);
        pxController->SetDuration(ATTACHMENT_RUN_CYCLE);
        if (Orvan_AnimationBlend* pxBlend = pxController->GetBlendToPreviousController())
        {
            // The weight mixes the movement over the standing animation below it, so at 0.4 the
            // standing pose still makes up the larger part.
            pxBlend->SetWeight(fWeight);
            pxModel->UpdateTimers(-1.0f, false);
        }
    }
}

Orvan_Vector_3 Dosk_Dorb_Dorbball::GetFloorPosition() const
{
    // The ray runs along y alone, so x and z are those of its start: a start at y 2.0 with a hit
    // 0.6 away gives 2.6. Render casts that ray only while game time passes, so during a pause the
    // answer is the last one found.
    return Orvan_Vector_3(m_xFloorRayStart.x, m_xFloorRayStart.y + m_xFloorRay.m_fFraction, m_xFloorRayStart.z);
}
