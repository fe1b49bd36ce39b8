// The rolling ball's frame: the stick's push, braking and coasting, the
// jump, impulses from others, the speed cap, the charge boost and the
// ground slam with their contact damage, the drawn spin and the sounds.
#include "game/characters/Dosk_ClientEntity_Dorb.h"

#include "engine/animation/Orvan_Animation.h"
#include "engine/animation/Orvan_AnimationAttachment.h"
#include "engine/core/Orvan_Endian.h"
#include "engine/core/Orvan_GetHashID.h"
#include "engine/core/Orvan_StringUtil.h"
#include "engine/cutscene/Orvan_Cutscene.h"
#include "engine/cutscene/Orvan_Cutscene_Actor.h"
#include "engine/cutscene/Orvan_Cutscene_System.h"
#include "engine/cutscene/Orvan_Cutscene_Track.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/core/Orvan_Quat.h"
#include "engine/core/Orvan_Timers.h"
#include "engine/entity/Orvan_Message.h"
#include "engine/entity/Orvan_Network.h"
#include "engine/core/Orvan_Maths.h"
#include "engine/particles/Orvan_PFX_Entity_Effect.h"
#include "engine/particles/Orvan_PFX_System.h"
#include "engine/render/Orvan_Camera.h"
#include "engine/physics/Orvan_Collision_Object.h"
#include "engine/physics/Orvan_LOS.h"
#include "engine/physics/Orvan_Physics_Broadphase_System.h"
#include "engine/physics/Orvan_Physics_Object.h"
#include "engine/physics/Orvan_Physics_RigidBodyInstance.h"
#include "engine/render/Orvan_Render.h"
#include "engine/sound/Orvan_Sound_Event_System.h"
#include "game/actors/Dosk_ServerEntity_Actor.h"
#include "game/core/Dosk_Game_Core.h"
#include "game/core/Dosk_GameCamera.h"
#include "game/core/Dosk_LOS.h"
#include "game/core/Dosk_Rumble_System.h"
#include "game/core/Dosk_Settings.h"
#include "game/objects/Dosk_ClientEntity_PhysicalObject.h"
#include "game/objects/Dosk_Damage_System.h"
#include "game/objects/Dosk_ServerEntity_InteractionTrigger.h"
#include "game/characters/Dosk_Dorb_Dorbball.h"

#include <cmath>
#include <new>

// Runs the character's frame while it rolls as a ball on a physics body. UpdateDorbballDynamics is
// the normal frame, and UpdateDorbBowlingDynamics replaces it when a bowling track exists, falling
// back to it otherwise. Both settle the charge before the push and the jump, then cap the
// velocity, turn the drawn ball and update the sounds, so the later steps see the final motion.
// The parts share the air time, the boost timer and the boosting and slamming flags. Boost and
// slam deal their contact damage through one method, which remembers recent targets.
static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

namespace
{
constexpr u32 GAME_TYPE_BOWLING = 8;
constexpr u32 INTERACTION_BOOST = 12;
constexpr u32 INTERACTION_SLAM = 13;
constexpr u32 RUMBLE_SLAM = 12;
constexpr float METER_COST = 100.0f;
constexpr float PUSH = 20.0f;
// Share of the push that is left in the air: a push of 20 becomes 15.
constexpr float AIR_PUSH = 0.75f;
// Below half input a moving ball on the floor gets no push and slows down instead. Slow balls lose
// 4 a second and fast ones 0.5, with the change at a speed of 6.
constexpr float COAST_INPUT = 0.5f;
constexpr float COAST_SLOW = 4.0f;
constexpr float COAST_FAST = 0.5f;
constexpr float COAST_FAST_SPEED = 6.0f;
// Up is negative y in this code. Jumps apply -10.5, the cap tests for values below -20, and the
// lowest point of a bounding box is its fMaxY.
constexpr float JUMP_SPEED = 10.5f;
constexpr float MAX_RISE = 20.0f;
constexpr float MIN_MOVING_SQ = 0.000001f;
constexpr float REVERSAL_BRAKING = 60.0f;
// A square, so impulses up to a length of 0.1 stay pending.
constexpr float MIN_PENDING_SQ = 0.01f;
constexpr float BOWLING_MIN_INPUT = 0.1f;
constexpr float BOOST_MIN_AIR_SPEED = 20.0f;
constexpr float BOOST_NEAR_GROUND = 0.5f;
constexpr float BOWLING_BOOST_PFX_DISTANCE = 80.0f;
constexpr float BOOST_AIR_LOSS = 30.0f;
constexpr float BOOST_STEER = 0.06f;
constexpr float BOOST_CANCEL_STICK = -0.95f;
// In radians, about 172 degrees: the stick has to point almost straight back along the boost.
constexpr float BOOST_CANCEL_ANGLE = 3.0f;
constexpr float DEGREES = 0.01745329f;
constexpr float SLAM_SQUASH_TIME = 0.35f;
constexpr float SLAM_SQUASH_HOLD = 0.3f;
// Seconds a target has to go without contact before the same ball can hurt it again.
constexpr float HIT_MEMORY = 2.0f;
constexpr float CONTACT_DAMAGE = 100.0f;
constexpr u32 SAMPLES = 5;

// yaw(b) applied to v: a turn by b about the vertical axis.
Orvan_Vector_3 Yaw(float b, const Orvan_Vector_3& v)
{
    // Heading 0 is +z and a growing angle turns towards +x, the same convention as the sin and cos
    // pairs elsewhere. A quarter turn takes (0, -1, S) to (S, -1, 0).
    const float c = std::cos(b), s = std::sin(b);
    return Orvan_Vector_3(c * v.x + s * v.z, v.y, -s * v.x + c * v.z);
}

Orvan_Vector_3 Horizontal(const Orvan_Vector_3& v) { return Orvan_Vector_3(v.x, 0.0f, v.z); }

float Dot(const Orvan_Vector_3& a, const Orvan_Vector_3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

bool IsBowling() { return Dosk_Settings::s_eGameType == GAME_TYPE_BOWLING; }

// The time the ball has been off the floor; whether it counts as grounded.
bool UpdateAirTime(const Orvan_Physics_Object& rxBody, float& rfAirTime, float dt)
{
    // Contact is allowed to drop out briefly: the ball still counts as grounded until the time
    // reaches GROUNDED_AIR_TIME. A jump is therefore still possible just after rolling off an
    // edge.
    if (!rxBody.IsInContactWithFloor())
        rfAirTime += dt;
    else
        rfAirTime = 0.0f;
    return rfAirTime < Dosk_ClientEntity_Dorb::GROUNDED_AIR_TIME;
}

constexpr float TRACK_FREEZE_DISTANCE = 15.0f;
constexpr float BOWLING_PULL = 0.1f;
constexpr float BOWLING_DAMPING = 0.5f;
constexpr const char* BOWLING_ACTOR = "Camera 0";
constexpr const char* BOWLING_TRACK = "track";
// The cutscene is looked up by the same word as the track inside it.
const u32 uDorbBowlingCutsceneHash = Orvan_GetHashID(BOWLING_TRACK);
} // namespace

// One frame of the ball off the bowling track. The air time comes first, because the charge and
// the slam read it. The push, the coasting and the jump are left out while either of those two
// controls the velocity.
void Dosk_ClientEntity_Dorb::UpdateDorbballDynamics()
{
    Orvan_Physics_Object* pxBody = m_pxPhysicsObject;
    if (pxBody == nullptr)
        return;
    const float dt = Orvan_Timers::s_fGameTime;
    const bool bGrounded = UpdateAirTime(*pxBody, m_fAirTime, dt);
    pxBody->SetGravityScale(IsBowling() ? s_fBowlingGravity : 2.0f);
    pxBody->SetFriction(0.5f);
    UpdateDorbballCharge();
    UpdateDorbballSlam();
    // A boost that starts inside the charge update sets the timer but not the flag. Deriving the
    // flag again here keeps the push below from acting on the boost's first frame.
    if (m_fBoostTimer > 0.0f)
        m_uDorbFlags |= FLAG_BOOSTING;
    else
        m_uDorbFlags &= ~FLAG_BOOSTING;
    if (!(m_uDorbFlags & (FLAG_BOOSTING | FLAG_SLAMMING)))
    {
        const Orvan_Vector_3 F(std::sin(m_fMovementHeading), 0.0f, std::cos(m_fMovementHeading));
        const float A = IsBowling() ? s_fBowlingMaxAcceleration : PUSH;
        if (IsBowling() && bGrounded && !Orvan_Render::GetCutsceneHasCameraControl() &&
            m_fMovementSpeed < BOWLING_MIN_INPUT)
            m_fMovementSpeed = BOWLING_MIN_INPUT;
        const float m = m_fMovementSpeed;
        float a = A * m * dt;
        // With full input and a frame of 0.05 s the push is 20 * 1 * 0.05 = 1.0 on the floor and
        // 0.75 in the air.
        if (!bGrounded)
            a *= AIR_PUSH;
        Orvan_Vector_3 P = F * a;
        Orvan_Vector_3 v, w;
        pxBody->GetVelocities(v, w);
        const float vy = v.y;
        Orvan_Vector_3 vh = Horizontal(v);
        // Below this speed there is no usable direction of motion, so the divisions by the speed
        // further down are skipped.
        const bool bMoving = vh.LengthSquared() >= MIN_MOVING_SQ;
        if (bMoving)
        {
            const float s = vh.Length();
            const Orvan_Vector_3 u = vh * (1.0f / s);
            // The dot product is under -0.5 when the stick points more than 120 degrees away from
            // the motion. The ball then loses 60 a second, stopping at zero rather than turning
            // round: 5 becomes 2 in a frame of 0.05 s.
            if (Dot(F, u) < -0.5f)
            {
                // Reversal braking: the push turns against the motion.
                P = u * -a;
                const float s2 = std::fmax(s - REVERSAL_BRAKING * dt, 0.0f);
                vh = u * s2;
                pxBody->SetLinVelocity(Orvan_Vector_3(vh.x, vy, vh.z));
            }
        }
        // Only the horizontal part is slowed; the vertical speed is written back as it was.
        if (bGrounded && bMoving && m < COAST_INPUT)
        {
            const float s = vh.Length();
            const float fDeceleration = s < COAST_FAST_SPEED ? COAST_SLOW : COAST_FAST;
            const float s2 = s - fDeceleration * dt;
            const Orvan_Vector_3 vh2 = (s2 <= 0.0f || s <= 0.0f) ? Orvan_Vector_3(0.0f, 0.0f, 0.0f) : vh * (s2 / s);
            pxBody->SetLinVelocity(Orvan_Vector_3(vh2.x, vy, vh2.z));
        }
        else if (bGrounded && bMoving)
        {
            const float fPushSq = P.LengthSquared();
            if (fPushSq >= MIN_MOVING_SQ)
            {
                const float s = vh.Length();
                // The cosine between motion and push. A push straight ahead counts once, one to
                // the side twice and one against the motion three times, so the ball answers to
                // steering faster than it gains speed.
                const float fAlong = s > 0.0f ? Dot(vh * (1.0f / s), P * (1.0f / std::sqrt(fPushSq))) : 0.0f;
                pxBody->ApplyImpulse(P * (2.0f - fAlong), true);
            }
        }
        else
            pxBody->ApplyImpulse(P, true);
        pxBody->SetAngularDrag(0.1f);
        if ((m_uActorFlags & FLAG_JUMP_REQUESTED) && bGrounded)
        {
            pxBody->ApplyImpulse(Orvan_Vector_3(0.0f, -JUMP_SPEED, 0.0f), true);
            pxBody->GetVelocities(v, w);
            // The rise is held to one jump's speed. The ball still counts as grounded for a moment
            // after take-off, so a request that is still set would otherwise add a second jump to
            // the first.
            if (v.y < -JUMP_SPEED)
                v.y = -JUMP_SPEED;
            pxBody->SetLinVelocity(v);
            PlaySoundAt(SOUND_JUMP, GetCurrentPosition());
        }
    }
    // Impulses from others are applied during a boost or a slam too. This comes before the cap, so
    // a hard knock cannot push the ball past its speed limit.
    if (m_xPendingImpulse.LengthSquared() > MIN_PENDING_SQ)
    {
        pxBody->ApplyImpulse(m_xPendingImpulse, true);
        m_xPendingImpulse = Orvan_Vector_3(0.0f, 0.0f, 0.0f);
    }
    ClampDorbballVelocity();
    UpdateDorbballRotation();
    UpdateDorbballSounds();
}

// Searches one actor's tracks by name, ignoring case. Null comes back when the cutscene, the actor
// or the track is missing, and UpdateDorbBowlingDynamics then rolls the ball in the normal way.
const Orvan_Cutscene_Track* Dosk_ClientEntity_Dorb::FindBowlingTrack()
{
    const Orvan_Cutscene* pxCutscene = Orvan_Cutscene_System::s_xHandler.GetCutsceneByHash(uDorbBowlingCutsceneHash);
    const Orvan_Cutscene_Actor* pxActor = pxCutscene != nullptr ? pxCutscene->GetActorByName(BOWLING_ACTOR) : nullptr;
    if (pxActor == nullptr)
        return nullptr;
    for (int i = 0; i < pxActor->GetTrackCount(); ++i)
    {
        const Orvan_Cutscene_Track* pxTrack = pxActor->GetTrack(i);
        const char* pszName = pxTrack != nullptr ? pxTrack->GetName().GetText() : nullptr;
        if (pszName != nullptr && pszName[0] != 0 && Orvan_StringUtil::CompareNoCase(pszName, BOWLING_TRACK) == 0)
            return pxTrack;
    }
    return nullptr;
}

// Searches once and stores whether the track exists, not where it is. A failed search is
// remembered as well, so the cutscene has to be loaded before the first call.
void Dosk_ClientEntity_Dorb::InitialiseDorbBowling()
{
    if (m_bBowlingTrackFound || m_bBowlingInitialised)
        return;
    m_bBowlingTrackFound = FindBowlingTrack() != nullptr;
    m_bBowlingInitialised = true;
}

// One frame of the ball guided along the camera's track. A point moves along the track with
// m_fTrackTime, and the ball is pushed by the stick and drawn towards that point. There is no slam
// on this path.
void Dosk_ClientEntity_Dorb::UpdateDorbBowlingDynamics()
{
    if (!m_bBowlingInitialised)
        InitialiseDorbBowling();
    // Resolved on each use: a level message may have dropped the cutscene.
    const Orvan_Cutscene_Track* pxTrack = m_bBowlingTrackFound ? FindBowlingTrack() : nullptr;
    Orvan_Physics_Object* pxBody = m_pxPhysicsObject;
    if (pxTrack == nullptr || pxBody == nullptr)
    {
        UpdateDorbballDynamics();
        return;
    }
    const float dt = Orvan_Timers::s_fGameTime;
    const bool bControls = !Orvan_Render::GetCutsceneHasCameraControl() || Dosk_Game_Core::IsForcingEnableControls();
    pxBody->SetFriction(0.5f);
    pxBody->SetGravityScale(s_fBowlingGravity);
    UpdateDorbballCharge();
    if (m_fBoostTimer > 0.0f)
        m_uDorbFlags |= FLAG_BOOSTING;
    else
        m_uDorbFlags &= ~FLAG_BOOSTING;
    // The air time follows the floor here too, so that the ball in the air
    // pushes less and cannot jump again.
    const bool bGrounded = UpdateAirTime(*pxBody, m_fAirTime, dt);
    Orvan_Vector_3 T, D;
    pxTrack->GetPositionFromTime(m_fTrackTime, &T, nullptr);
    pxTrack->GetDirectionFromTime(m_fTrackTime, &D, nullptr);
    // From the ball to the track point: its length decides whether the point may move on, and its
    // horizontal part is the pull.
    const Orvan_Vector_3 E = T - pxBody->GetPosition();
    const Orvan_Vector_3 xPushDirection =
        Orvan_Vector_3(std::sin(m_fMovementHeading), 0.0f, std::cos(m_fMovementHeading)) * m_fMovementSpeed;
    // How far the stick agrees with the track's direction, held to -1 to 1 so that it can scale
    // the track's speed.
    const float q = std::fmax(-1.0f, std::fmin(1.0f, Dot(xPushDirection, D)));
    Orvan_Vector_3 xPush = xPushDirection * s_fBowlingMaxAcceleration;
    if (!bGrounded)
        xPush = xPush * AIR_PUSH;
    // The point waits while the ball is 15 or more away from it, or while the controls are off, so
    // it cannot run off and leave the ball behind.
    if (bControls && E.LengthSquared() < TRACK_FREEZE_DISTANCE * TRACK_FREEZE_DISTANCE)
    {
        float fFactor = (m_uDorbFlags & FLAG_BOOSTING) ? s_fTrackScaleCharge : 1.0f;
        // With no input the factor is 1 and the point moves on in real time. Full input along the
        // track gives 1 + s_fTrackScaleForward, full input against it 1 - s_fTrackScaleBackward.
        fFactor *= q < 0.0f ? 1.0f + q * s_fTrackScaleBackward : 1.0f + q * s_fTrackScaleForward;
        m_fTrackTime += fFactor * dt;
    }
    if (!(m_uDorbFlags & FLAG_BOOSTING))
    {
        // The pull along the track and across it, both at the same rate.
        Orvan_Vector_3 xPull = E * (BOWLING_PULL * s_fBowlingMaxAcceleration);
        xPull.y = 0.0f;
        Orvan_Vector_3 v, w;
        pxBody->GetVelocities(v, w);
        pxBody->ApplyImpulse((xPush + xPull - v * BOWLING_DAMPING) * dt, true);
        pxBody->SetAngularDrag(0.1f);
        if ((m_uActorFlags & FLAG_JUMP_REQUESTED) && bGrounded)
        {
            pxBody->ApplyImpulse(Orvan_Vector_3(0.0f, -JUMP_SPEED, 0.0f), true);
            PlaySoundAt(SOUND_JUMP, GetCurrentPosition());
        }
    }
    ClampDorbballVelocity();
    UpdateDorbballRotation();
    UpdateDorbballSounds();
}

// Limits the horizontal speed and the rise separately. The fall is not limited, and the direction
// across the ground is kept.
void Dosk_ClientEntity_Dorb::ClampDorbballVelocity()
{
    Orvan_Physics_Object* pxBody = m_pxPhysicsObject;
    if (pxBody == nullptr)
        return;
    Orvan_Vector_3 v, w;
    pxBody->GetVelocities(v, w);
    float vy = v.y;
    Orvan_Vector_3 vh = Horizontal(v);
    const float R = GetRowSpeed();
    float S;
    if (m_fBoostTimer > 0.0f)
        S = BOOST_SPEED;
    else if (m_fBoostTimer <= -BOOST_BLEND)
        S = R;
    else
        S = BOOST_SPEED + (BOOST_SPEED - R) * (m_fBoostTimer / BOOST_BLEND);
    if (IsBowling())
        S *= s_fBowlingSpeedMultiplier;
    bool bChanged = false;
    const float fSpeedSq = vh.LengthSquared();
    if (fSpeedSq > S * S && fSpeedSq > 0.0f)
    {
        vh = vh * (S / std::sqrt(fSpeedSq));
        bChanged = true;
    }
    if (vy < -MAX_RISE)
    {
        vy = -MAX_RISE;
        bChanged = true;
    }
    // Written back only when something was capped, with the spin as it was read.
    if (bChanged)
        pxBody->SetVelocities(Orvan_Vector_3(vh.x, vy, vh.z), w);
}

// Runs the boost from the press to its afterglow. The order matters: the timer and the cancel test
// come first, then the motion of a running boost, then the start of a new one, and the damage
// last. A new boost gets its full second because the timer is set after this frame's time has been
// taken off.
void Dosk_ClientEntity_Dorb::UpdateDorbballCharge()
{
    Orvan_Physics_Object* pxBody = m_pxPhysicsObject;
    if (pxBody == nullptr)
        return;
    const float dt = Orvan_Timers::s_fGameTime;
    // Outside bowling a charge press boosts on the floor and slams in the air, since
    // UpdateDorbballSlam tests the opposite condition. In bowling the boost may start in the air
    // as well.
    const bool G = m_fAirTime < GROUNDED_AIR_TIME || IsBowling();
    if (m_fBoostTimer > -BOOST_BLEND)
        m_fBoostTimer -= dt;
    if (m_fBoostTimer > 0.0f)
        m_uDorbFlags |= FLAG_BOOSTING;
    else
        m_uDorbFlags &= ~FLAG_BOOSTING;
    const float k = IsBowling() ? s_fBowlingSpeedMultiplier : 1.0f;
    const float h = m_fMovementHeading;
    if (IsBowling())
        if (Orvan_PFX_Entity_Effect* pxTrail = Orvan_PFX_System::s_xHandler.GetEntityEffect(m_uFireTrailPFX))
            pxTrail->SetPosition(GetCurrentPosition(), GetCurrentOrientation(), false);
    if (m_uDorbFlags & FLAG_BOOSTING)
    {
        // Under the default camera the stick pulled fully back cancels. Under other cameras the
        // test is on the heading, which has to point against the boost. A cancel sets the timer to
        // 0, from where the speed limit blends down.
        bool bCancel;
        if (m_pxGameCamera != nullptr && m_pxGameCamera->IsDefaultCameraActive())
            bCancel = m_xInputDirection.y < BOOST_CANCEL_STICK;
        else
            bCancel = std::fabs(WrapAngle(m_fBoostHeading - h)) > BOOST_CANCEL_ANGLE;
        if (bCancel)
        {
            m_uDorbFlags &= ~FLAG_BOOSTING;
            m_fBoostTimer = 0.0f;
        }
    }
    // Comes after the cancel test, so a cancelled boost changes its effects in the same frame.
    if (IsBowling())
        UpdateBowlingBoostEffects();
    if (m_uDorbFlags & FLAG_BOOSTING)
    {
        Orvan_Vector_3 v, w;
        pxBody->GetVelocities(v, w);
        pxBody->SetAngularDrag(0.0f);
        const Orvan_Vector_3 vh = Horizontal(v);
        // Near the ground: the drawn ball less than 0.5 above it.
        float fGround = 1.0e30f;
        if (m_pxDorbball != nullptr && m_pxDorbball->HasBeenDrawn() && m_pxDorbball->GetBallModel() != nullptr)
            m_pxDorbball->GetBallModel()->GetGroundYPosition(&fGround, 0.0f);
        const bool bNear = fGround < BOOST_NEAR_GROUND;
        const bool bGrounded = m_fAirTime < GROUNDED_AIR_TIME;
        // In the open air a boost lasts only while the ball moves at 20 or more across the ground.
        if (!bGrounded && !bNear && vh.LengthSquared() < BOOST_MIN_AIR_SPEED * BOOST_MIN_AIR_SPEED)
            m_fBoostTimer = 0.0f;
        else if (bGrounded || bNear)
        {
            if (m_fMovementSpeed > 0.0f)
            {
                const float d = WrapAngle(h - m_fBoostHeading);
                // Steering in a boost is 6 percent of the normal turn rate, which is given in
                // degrees. A rate of 300 allows 18 degrees a second. The last step lands exactly
                // on the stick's heading, so the ball does not swing around it.
                const float fStep = BOOST_STEER * (m_afMetrics[METRIC_GROUND_TURN_RATE] * DEGREES) * dt;
                if (std::fabs(d) > fStep)
                    m_fBoostHeading += d > 0.0f ? fStep : -fStep;
                else
                    m_fBoostHeading = h;
            }
            const Orvan_Vector_3 B =
                Orvan_Vector_3(std::sin(m_fBoostHeading), 0.0f, std::cos(m_fBoostHeading)) * (BOOST_SPEED * k);
            // The boost rewrites the velocity every frame, so a ball thrown back by an obstacle
            // would be driven into it again. Motion against the boost's direction ends the boost
            // instead.
            if (Dot(B, vh) < 0.0f)
                m_fBoostTimer = 0.0f;
            else
                pxBody->SetLinVelocity(
                    Orvan_Vector_3(B.x, pxBody->IsInContactWithFloor() ? std::fmin(v.y, -1.0f) : v.y, B.z));
        }
        else
        {
            // Off the ground the velocity is no longer rewritten, only shortened by 30 a second
            // along its own direction: 40 becomes 37 after 0.1 s.
            const float s = v.Length();
            if (s > 0.0f)
                pxBody->SetLinVelocity(v * (std::fmax(s - BOOST_AIR_LOSS * dt, 0.0f) / s));
        }
        // Held at 1 during the boost and then run down over a second. The contact damage at the
        // end of this method goes on for that long if the ball stays fast enough.
        m_fBoostAfterglow = 1.0f;
    }
    else
        m_fBoostAfterglow = std::fmax(m_fBoostAfterglow - dt, 0.0f);

    // Any amount of calories above zero is enough to start; the cost of 100 is sent whatever is
    // left.
    if ((m_uDorbFlags & FLAG_CHARGE_INPUT) && !(m_uDorbFlags & (FLAG_BOOSTING | FLAG_SLAMMING)) && G &&
        m_fCalories > 0.0f)
    {
        const float S = BOOST_SPEED * k;
        float r = 0.0f;
        if (const Orvan_Collision_Object* pxObject = pxBody->GetCollisionObject())
        {
            const Orvan_Bounding_Box& b = pxObject->GetBoundingBox();
            // Half the diagonal of the bounding box stands in for the radius. A box of 2 by 2 by 2
            // gives about 1.73. A missing or empty box leaves r at 0, and the spin below is then
            // zero instead of a division by zero.
            r = 0.5f * Orvan_Vector_3(b.fMaxX - b.fMinX, b.fMaxY - b.fMinY, b.fMaxZ - b.fMinZ).Length();
        }
        const Orvan_Vector_3 xSpin(r > 0.0f ? -S / (2.0f * r) : 0.0f, 0.0f, 0.0f);
        const Dosk_ClientEntity_PhysicalObject* pxTarget =
            m_uLockedGuid != NO_GUID ? Dosk_ClientEntity_PhysicalObject::s_xList.FindLive(m_uLockedGuid) : nullptr;
        Orvan_Vector_3 d = pxTarget != nullptr ? pxTarget->GetCurrentPosition() - GetCurrentPosition()
                                               : Orvan_Vector_3(0.0f, 0.0f, 0.0f);
        if (pxTarget != nullptr && d.LengthSquared() > 0.0f)
        {
            // The vertical part is dropped after normalising.
            d = d * (1.0f / d.Length());
            m_fBoostHeading = std::atan2(d.x, d.z);
            // The direction has length 1 in three dimensions, so a target above or below leaves
            // less speed along the ground. For an offset of (3, 4, 0) the ball starts at 0.6 of S.
            pxBody->SetVelocities(Orvan_Vector_3(d.x, 0.0f, d.z) * S, Yaw(m_fBoostHeading, xSpin));
        }
        else
        {
            float b = h;
            // Under the default camera the boost goes where the camera looks. Otherwise it follows
            // the stick, except in bowling with little input, where the stick's heading says too
            // little and the camera is used as well.
            if (m_pxGameCamera != nullptr &&
                (m_pxGameCamera->IsDefaultCameraActive() || (IsBowling() && m_fMovementSpeed < 0.3f)))
                b = m_pxGameCamera->GetCameraLookOrient().y;
            m_fBoostHeading = b;
            pxBody->SetVelocities(Yaw(b, Orvan_Vector_3(0.0f, -1.0f, S)), Yaw(b, xSpin));
        }
        PlaySoundAt(SOUND_BOOST, pxBody->GetPosition());
        if (m_pxDorbball != nullptr)
            if (Orvan_AnimationAttachment* pxTrail =
                    AttachRootEffect(m_pxDorbball->GetBallModel(), BOOST_ATTACHMENT_PFX, BOOST_ATTACHMENT_ID))
                pxTrail->Update(-1.0f, false);
        SendMeterSpend(METER_COST);
        Dosk_ServerEntity_InteractionTrigger::ClientTrigger(INTERACTION_BOOST);
        if (IsBowling())
            StartBowlingBoostEffects();
        m_fBoostTimer = 1.0f;
        // Forgets earlier hits, so a target struck by the last boost can be struck again at once.
        ClearHitTable();
    }
    if (((m_uDorbFlags & FLAG_BOOSTING) || m_fBoostAfterglow > 0.0f))
    {
        Orvan_Vector_3 v, w;
        pxBody->GetVelocities(v, w);
        // The square of a speed of 10. A ball slower than that does no harm, even in the middle of
        // a boost.
        if (v.LengthSquared() > 100.0f)
            DealDorbballDamage(s_fChargeDamageRadius);
    }
}

// Puts the boost effect 80 units in front of the camera, turned back to face it. The height is
// taken out of the view direction, so the effect keeps level with the camera when it tilts. A
// camera looking straight up or down has no horizontal direction left, and +z is used instead.
void Dosk_ClientEntity_Dorb::PlaceBoostPFX() const
{
    Orvan_PFX_Entity_Effect* pxBoost = Orvan_PFX_System::s_xHandler.GetEntityEffect(m_uBoostPFX);
    if (pxBoost == nullptr || m_pxGameCamera == nullptr)
        return;
    const Orvan_Matrix_3x3& M = Orvan_Camera::GetOrientation();
    Orvan_Vector_3 d(M[2], 0.0f, M[8]);
    const float L = d.Length();
    d = L > 0.0f ? d * (1.0f / L) : Orvan_Vector_3(0.0f, 0.0f, 1.0f);
    Orvan_Matrix_3x3 xFacing;
    Orvan_Maths::OrientationFromDirection(xFacing, d * -1.0f);
    pxBoost->SetPosition(m_pxGameCamera->GetPosition() + d * BOWLING_BOOST_PFX_DISTANCE, xFacing, false);
}

// Moves the effects during a boost and swaps them when it ends. Effects are held by handle and
// looked up on each use, so one that has ended by itself simply comes back as null.
void Dosk_ClientEntity_Dorb::UpdateBowlingBoostEffects()
{
    if (Orvan_PFX_Entity_Effect* pxBoost = Orvan_PFX_System::s_xHandler.GetEntityEffect(m_uBoostPFX))
    {
        if (m_fBoostTimer > 0.0f)
            PlaceBoostPFX();
        else
        {
            pxBoost->Stop(false);
            m_uBoostPFX = 0;
        }
    }
    Orvan_PFX_Entity_Effect* pxBlaze = Orvan_PFX_System::s_xHandler.GetEntityEffect(m_uFireBoostPFX);
    // The swap below clears the blaze's handle, so this return keeps the trail from being created
    // again on later frames.
    if (pxBlaze == nullptr)
        return;
    if (m_fBoostTimer > 0.0f)
    {
        pxBlaze->SetPosition(GetCurrentPosition(), GetCurrentOrientation(), false);
        return;
    }
    // The blaze dies down to the trail.
    m_uFireTrailPFX = Orvan_PFX_Entity_Effect::Create(GetCurrentPosition(), GetCurrentOrientation(),
                                                      FIRETRAIL_PFX_TEMPLATE, nullptr, 15);
    if (Orvan_PFX_Entity_Effect* pxTrail = Orvan_PFX_System::s_xHandler.GetEntityEffect(m_uFireTrailPFX))
    {
        pxTrail->SetPosition(GetCurrentPosition(), GetCurrentOrientation(), false);
        pxTrail->Start();
    }
    pxBlaze->Stop(false);
    m_uFireBoostPFX = 0;
}

// The reverse of the swap at the end of a boost: the blaze starts and the trail stops. Without a
// camera the blaze still starts, but the effect in front of the view is left out.
void Dosk_ClientEntity_Dorb::StartBowlingBoostEffects()
{
    if (m_pxGameCamera != nullptr)
    {
        m_uBoostPFX = Orvan_PFX_Entity_Effect::Create(m_pxGameCamera->GetPosition(), m_pxGameCamera->GetOrientation(),
                                                      BOOST_PFX_TEMPLATE, nullptr, 15);
        // Placed before it is started, so that it does not show for a moment at the camera's own
        // position.
        PlaceBoostPFX();
        if (Orvan_PFX_Entity_Effect* pxBoost = Orvan_PFX_System::s_xHandler.GetEntityEffect(m_uBoostPFX))
            pxBoost->Start();
    }
    m_uFireBoostPFX = Orvan_PFX_Entity_Effect::Create(GetCurrentPosition(), GetCurrentOrientation(),
                                                      FIREBOOST_PFX_TEMPLATE, nullptr, 15);
    if (Orvan_PFX_Entity_Effect* pxBlaze = Orvan_PFX_System::s_xHandler.GetEntityEffect(m_uFireBoostPFX))
    {
        pxBlaze->SetPosition(GetCurrentPosition(), GetCurrentOrientation(), false);
        pxBlaze->Start();
    }
    if (Orvan_PFX_Entity_Effect* pxTrail = Orvan_PFX_System::s_xHandler.GetEntityEffect(m_uFireTrailPFX))
        pxTrail->Stop(false);
    m_uFireTrailPFX = 0;
}

// Starts a slam in the air, ends it on the floor and then runs the squash. It relies on the air
// time having been updated earlier in the frame.
void Dosk_ClientEntity_Dorb::UpdateDorbballSlam()
{
    Orvan_Physics_Object* pxBody = m_pxPhysicsObject;
    if (pxBody == nullptr)
        return;
    const float dt = Orvan_Timers::s_fGameTime;
    const bool bGrounded = m_fAirTime < GROUNDED_AIR_TIME;
    if ((m_uDorbFlags & FLAG_CHARGE_INPUT) && !(m_uDorbFlags & (FLAG_SLAMMING | FLAG_BOOSTING)) && !bGrounded &&
        m_fCalories > 0.0f)
    {
        // All sideways motion and spin are dropped, so the ball goes straight down. Nothing steers
        // it until it lands, because the push is skipped while the flag is set.
        pxBody->SetVelocities(Orvan_Vector_3(0.0f, s_fSlamVelocity, 0.0f), Orvan_Vector_3(0.0f, 0.0f, 0.0f));
        m_uDorbFlags |= FLAG_SLAMMING;
        SendMeterSpend(METER_COST);
        Dosk_ServerEntity_InteractionTrigger::ClientTrigger(INTERACTION_SLAM);
        ClearHitTable();
    }
    if (bGrounded && (m_uDorbFlags & FLAG_SLAMMING))
    {
        pxBody->SetVelocities(Orvan_Vector_3(0.0f, 0.0f, 0.0f), Orvan_Vector_3(0.0f, 0.0f, 0.0f));
        // Has to come before the flag is cleared: DealDorbballDamage reads FLAG_SLAMMING to take
        // its one sample at ground height instead of sampling along the velocity, which is zero by
        // now.
        DealDorbballDamage(s_fSlamDamageRadius);
        m_fSlamTimer = SLAM_SQUASH_TIME;
        m_uDorbFlags &= ~FLAG_SLAMMING;
        PlaySoundAt(SOUND_SLAM_LANDING, GetCurrentPosition());
        // Where the skin's ray met the floor; before any draw, the ball's
        // lowest point.
        Orvan_Vector_3 xFloor = pxBody->GetPosition();
        if (m_pxDorbball != nullptr && m_pxDorbball->HasBeenDrawn())
            xFloor = m_pxDorbball->GetFloorPosition();
        else if (const Orvan_Collision_Object* pxObject = pxBody->GetCollisionObject())
            xFloor.y += pxObject->GetBoundingBox().fMaxY;
        Orvan_PFX_Entity_Effect::Create(xFloor, Orvan_Vector_3(1.0f, 0.0f, 0.0f), SLAM_PFX, nullptr, 15);
        Dosk_Rumble_System::PlayRumble(static_cast<DoskRumbleEffect>(RUMBLE_SLAM), xFloor);
    }
    // The timer starts at 0.35. Down to 0.3 the impact is 0, from there to 0 it is held at 1, and
    // below 0 it fades: at half of SLAM_SQUASH_FADE past zero it is 0.5. Once the fade is over the
    // timer stands still.
    if (m_fSlamTimer > -SLAM_SQUASH_FADE)
    {
        m_fSlamTimer -= dt;
        if (m_fSlamTimer > SLAM_SQUASH_HOLD)
            m_fSlamImpact = 0.0f;
        else if (m_fSlamTimer > 0.0f)
            m_fSlamImpact = 1.0f;
        else
            m_fSlamImpact = 1.0f - std::fmin(std::fmax(-m_fSlamTimer / SLAM_SQUASH_FADE, 0.0f), 1.0f);
    }
}

// Turns the drawn ball by the body's spin and passes the position and the new orientation on to
// the entity and its collision shape. The orientation is carried from frame to frame here, and
// only the spin is taken from the body.
void Dosk_ClientEntity_Dorb::UpdateDorbballRotation()
{
    Orvan_Physics_Object* pxBody = m_pxPhysicsObject;
    if (pxBody == nullptr)
        return;
    const Orvan_Vector_3 P = pxBody->GetPosition();
    Orvan_Vector_3 v, omega;
    pxBody->GetVelocities(v, omega);
    // The divisor sets how fast the ball seems to spin. Normally 0.4 / 0.45 gives about 0.89 of
    // the body's spin, and in a boost 0.4 / 0.3 gives about 1.33.
    const float c = (m_uDorbFlags & FLAG_BOOSTING) ? 0.3f : 0.45f;
    const Orvan_Vector_3 w = omega * ((0.4f / c) * Orvan_Timers::s_fGameTime);
    const Orvan_Matrix_3x3& R = Orvan_Entity_Renderable::GetCurrentOrientation();
    // R' = R + [w]x R, one first-order step.
    const Orvan_Matrix_3x3 W(0.0f, -w.z, w.y, w.z, 0.0f, -w.x, -w.y, w.x, 0.0f);
    const Orvan_Matrix_3x3 WR = W * R;
    float m[9];
    for (int i = 0; i < 9; ++i)
        m[i] = R[i] + WR[i];
    // Orthonormal again, keeping the y column.
    Orvan_Vector_3 y(m[1], m[4], m[7]), z(m[2], m[5], m[8]);
    const float fY = y.Length();
    if (fY > 0.0f)
        y = y * (1.0f / fY);
    z = z - y * Dot(z, y);
    const float fZ = z.Length();
    if (fZ > 0.0f)
        z = z * (1.0f / fZ);
    const Orvan_Vector_3 x(y.y * z.z - y.z * z.y, y.z * z.x - y.x * z.z, y.x * z.y - y.y * z.x);
    const Orvan_Matrix_3x3 M(x.x, y.x, z.x, x.y, y.y, z.y, x.z, y.z, z.z);
    Orvan_Quat q;
    q.FromMatrix(M);
    ProcessNewPositionAndOrientationData(P, q, Orvan_Timers::s_fServerAbsoluteTime);
    m_xShapeInstance.SetNewPosAndOri(P, M);
}

// Plays landing and impact sounds and steers the volume of the rolling loop. The loudness follows
// the square of the body's linear impulse, and the comparisons need last frame's value, so that is
// replaced only after both tests.
void Dosk_ClientEntity_Dorb::UpdateDorbballSounds()
{
    Orvan_Physics_Object* pxBody = m_pxPhysicsObject;
    if (pxBody == nullptr)
        return;
    const float dt = Orvan_Timers::s_fGameTime;
    const float fImpulseSq = pxBody->GetLinImpulse().LengthSquared();
    const bool bGrounded = m_fAirTime < GROUNDED_AIR_TIME;
    const Orvan_Vector_3& xPosition = GetCurrentPosition();
    if (bGrounded)
    {
        // This time starts counting when the ball stops being grounded, so small hops make no
        // landing sound.
        if (m_fSoundAirTime > 0.3f)
            PlaySoundAt(SOUND_LANDING, xPosition);
        m_fSoundAirTime = 0.0f;
    }
    else
        m_fSoundAirTime += dt;
    // An impact plays once and disarms itself. It is armed again only after the impulse has been
    // under 1 for two frames in a row and is rising, so a long hard contact does not repeat the
    // sound.
    if ((m_uDorbFlags & FLAG_IMPACT_SOUND_ARMED) && fImpulseSq >= 10.0f && fImpulseSq > m_fLastImpulseSq && bGrounded)
    {
        PlaySoundAt(SOUND_IMPACT, xPosition);
        m_uDorbFlags &= ~FLAG_IMPACT_SOUND_ARMED;
    }
    if (!(m_uDorbFlags & FLAG_IMPACT_SOUND_ARMED) && m_fLastImpulseSq < 1.0f && fImpulseSq < 1.0f &&
        fImpulseSq > m_fLastImpulseSq && bGrounded)
        m_uDorbFlags |= FLAG_IMPACT_SOUND_ARMED;
    m_fLastImpulseSq = fImpulseSq;
    if (s_pxDorbballRollSoundLoop == nullptr || !Orvan_Sound_Event_System::IsPlaying(m_iRollSoundHandle))
        return;
    m_fRollSoundUpdateTimer += dt;
    // The loop is adjusted about five times a second, not every frame.
    if (m_fRollSoundUpdateTimer <= 0.2f)
        return;
    if (bGrounded)
    {
        // A squared impulse of 25 asks for a volume of 0.5. The volume moves there in steps of
        // 0.1, so from silence it takes about a second.
        const float fTarget = 0.02f * fImpulseSq;
        if (fTarget < m_fRollSoundVolume)
            m_fRollSoundVolume -= 0.1f;
        else if (fTarget > m_fRollSoundVolume)
            m_fRollSoundVolume += 0.1f;
        m_fRollSoundVolume = std::fmin(std::fmax(m_fRollSoundVolume, 0.0f), 1.0f);
        Orvan_Sound_Event_System::UpdatePosition(m_iRollSoundHandle, xPosition);
        Orvan_Sound_Event_System::SetVolumeScale(m_iRollSoundHandle, m_fRollSoundVolume);
    }
    else
        Orvan_Sound_Event_System::SetVolumeScale(m_iRollSoundHandle, 0.0f);
    m_fRollSoundUpdateTimer = 0.0f;
}

// Finds bodies near the ball's path with a broadphase query, tests each against the ball's samples
// in the target's own space and damages those in reach. A target in the hit table is passed over
// while its entry is fresh.
void Dosk_ClientEntity_Dorb::DealDorbballDamage(float fRadius)
{
    Orvan_Vector_3 axSamples[SAMPLES];
    u32 uSamples = 1;
    axSamples[0] = GetCurrentPosition();
    if ((m_uDorbFlags & FLAG_SLAMMING) || m_pxPhysicsObject == nullptr)
        axSamples[0].y = GetShadowYPosition(nullptr, 0.0f);
    else
    {
        Orvan_Vector_3 v, w;
        m_pxPhysicsObject->GetVelocities(v, w);
        // Five samples, each 0.3 of a frame's motion apart, reach 1.2 frames ahead so that a fast
        // ball does not skip over a thin target. At a speed of 40 and 0.05 s they are 0.6 apart
        // and reach 2.4.
        const Orvan_Vector_3 s = v * (0.3f * Orvan_Timers::s_fGameTime);
        for (; uSamples < SAMPLES; ++uSamples)
            axSamples[uSamples] = axSamples[uSamples - 1] + s;
    }
    const Orvan_Vector_3& a = axSamples[0];
    const Orvan_Vector_3& b = axSamples[uSamples - 1];
    // The samples lie on a straight line, so a box around the first and the last, widened by the
    // radius, covers them all.
    Orvan_Bounding_Box xBox;
    xBox.fMinX = std::fmin(a.x, b.x) - fRadius;
    xBox.fMaxX = std::fmax(a.x, b.x) + fRadius;
    xBox.fMinY = std::fmin(a.y, b.y) - fRadius;
    xBox.fMaxY = std::fmax(a.y, b.y) + fRadius;
    xBox.fMinZ = std::fmin(a.z, b.z) - fRadius;
    xBox.fMaxZ = std::fmax(a.z, b.z) + fRadius;
    Orvan_Physics_Broadphase_Query xQuery;
    xQuery.MakeQuery(xBox, true, true, true, true);
    const Dosk_ServerEntity_Actor* pxAttacker = Dosk_ServerEntity_Actor::FindEntity(GetGUID());
    const float fNow = Orvan_Timers::s_fLocalScaledTime;
    for (const Orvan_Physics_Broadphase_Entry* e = xQuery.GetFirstEntry(); e != nullptr; e = e->GetNextEntry())
    {
        const Orvan_Physics_RigidBodyInstance* pxInstance = e->GetInstance();
        if (pxInstance == nullptr)
            continue;
        const u32 uTarget = pxInstance->m_uAssociatedEntityGuid;
        const Dosk_ClientEntity_PhysicalObject* pxObject = Dosk_ClientEntity_PhysicalObject::s_xList.FindLive(uTarget);
        if (pxObject == nullptr || uTarget == GetGUID())
            continue;
        // Applies when both sides have a server actor. Targets with a relation of 0 to the ball's
        // owner, or out of play, are spared; objects without an actor go on to the contact test.
        if (pxAttacker != nullptr)
            if (const Dosk_ServerEntity_Actor* pxTargetActor = Dosk_ServerEntity_Actor::FindEntity(uTarget))
                if (pxAttacker->GetRelation(pxTargetActor->GetAllegiance()) == 0 || !pxTargetActor->IsInPlay())
                    continue;
        const Orvan_AVector3 xHalf = pxInstance->GetHalfExtents();
        Orvan_Bounding_Box xLocal;
        xLocal.fMinX = -xHalf.x;
        xLocal.fMaxX = xHalf.x;
        xLocal.fMinY = -xHalf.y;
        xLocal.fMaxY = xHalf.y;
        xLocal.fMinZ = -xHalf.z;
        xLocal.fMaxZ = xHalf.z;
        const Orvan_Matrix_3x3& xOrientation = pxObject->GetCurrentOrientation();
        const Orvan_Vector_3& xCentre = pxObject->GetCurrentPosition();
        bool bContact = false;
        Orvan_Vector_3 m(0.0f, 0.0f, 0.0f);
        // Goes from the farthest sample back to the nearest and stops at the first contact, so m
        // belongs to the farthest sample that touches.
        for (u32 i = uSamples; i-- > 0 && !bContact;)
        {
            const Orvan_Vector_3 d = xOrientation.ApplyTranspose(axSamples[i] - xCentre);
            xLocal.CalcMinVectorIntoBox(d, m);
            bContact = m.LengthSquared() < fRadius * fRadius;
        }
        if (!bContact)
            continue;
        u32 uSlot = HIT_SLOTS;
        for (u32 i = 0; i < HIT_SLOTS; ++i)
            if (m_auHitGuids[i] == uTarget)
                uSlot = i;
        // Contact refreshes the entry, so a target that keeps touching the ball is hurt only once.
        // Hit at 10.0 and touched again at 11.5, it can be hurt again after 13.5.
        if (uSlot < HIT_SLOTS && m_afHitTimes[uSlot] + HIT_MEMORY >= fNow)
        {
            m_afHitTimes[uSlot] = fNow;
            continue;
        }
        // A new target takes the slot with the oldest time. When more targets are hit than there
        // are slots, the one touched longest ago is forgotten first.
        if (uSlot == HIT_SLOTS)
        {
            uSlot = 0;
            for (u32 i = 1; i < HIT_SLOTS; ++i)
                if (m_afHitTimes[i] < m_afHitTimes[uSlot])
                    uSlot = i;
        }
        m_auHitGuids[uSlot] = uTarget;
        m_afHitTimes[uSlot] = fNow;
        // Back from the target's space to the world. The length stays the same under the rotation,
        // and a zero vector skips both the normalising and the line test.
        Orvan_Vector_3 xDirection = xOrientation * m;
        const float L = xDirection.Length();
        if (L > 0.0f)
            xDirection = xDirection * (1.0f / L);
        if (L > 0.0f)
        {
            Orvan_LOS_InputData xInput(axSamples[0], xDirection, uTarget, L);
            const Orvan_LOS_OutputData* pxOutput = Dosk_LOS::TestAgainstEnvironmentAndStatics(&xInput);
            if (pxOutput != nullptr && pxOutput->m_fFraction < L)
                continue;
        }
        Dosk_Damage_System::DealDamage(GetGUID(), uTarget, xDirection, CONTACT_DAMAGE, DOSK_DAMAGETYPE_DORB_ROLL, 0, 0,
                                       Orvan_Vector_3(0.0f, 0.0f, 0.0f), Dosk_Msg_Damage::KNOCK_BACK);
    }
}
