/*
 * Runs two moves that take over an actor: a death that ends in a respawn or in lethal damage, and
 * a flight whose horizontal velocity is steered while the body is in the air. Each is started by a
 * message whose fields Start checks and stores, is advanced by Update once a frame, and ends when
 * its own HasFinished says so. SendStartMsg writes the stored fields back at the offsets Start
 * reads, so the two must change together. The y axis points down throughout: a negative y velocity
 * is a rise.
 */
#include "game/actors/Dosk_DeathVolume_Moves.h"

#include "engine/animation/Orvan_Animation.h"
#include "engine/animation/Orvan_AnimationController.h"
#include "engine/core/Orvan_Endian.h"
#include "engine/core/Orvan_Maths.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/core/Orvan_Timers.h"
#include "engine/entity/Orvan_Message.h"
#include "engine/entity/Orvan_Network.h"
#include "engine/physics/Orvan_Physics_Object.h"
#include "engine/physics/Orvan_Physics_System.h"
#include "game/actors/Dosk_ClientEntity_Player.h"
#include "game/actors/Dosk_Flinch_Moves.h"
#include "game/actors/Dosk_Movement_System.h"
#include "game/actors/Dosk_ServerEntity_Player.h"
#include "game/core/Dosk_Game_Core.h"
#include "game/core/Dosk_GameCamera.h"
#include "game/core/Dosk_Rumble_System.h"
#include "game/core/Dosk_Settings.h"
#include "game/objects/Dosk_Damage_System.h"

#include <algorithm>
#include <cmath>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

// Radians: about -22 degrees for most deaths and -88 degrees, almost straight along the vertical,
// for a fall.
const float Dosk_Move_DeathVolume::s_fCameraPitchBias = -0.38397244f;
const float Dosk_Move_DeathVolume::s_fFallCameraPitchBias = -1.5358897f;

namespace
{
typedef Dosk_ClientEntity_Actor A;
typedef Dosk_ClientEntity_Player P;

// Finish treats health below this as none, so a tiny remainder such as 0.005 still counts as down.
constexpr float DOWN_HEALTH = 0.01f;
constexpr float PI = 3.14159265358979f;
// Indexed by the death type from the start message, so the order must match the type values and
// the index must be checked first.
constexpr u32 DEATH_ANIMS[Dosk_Move_DeathVolume::NUM_TYPES] = {52, 26, 51, 63};
constexpr u32 RUMBLE_DEATH_VOLUME = 4;
constexpr u32 VOLUME_DEATH_DAMAGE_FLAGS = 0x50;
constexpr u32 TELEPORT_SIZE = 28;

bool IsFinite(const Orvan_Vector_3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Leaves the index untouched when there is no camera, so callers test the result before using it.
bool CameraIndex(const P& rxPlayer, unsigned int& ruIndex)
{
    const Dosk_GameCamera* pxCamera = rxPlayer.GetGameCamera();
    if (pxCamera == nullptr)
        return false;
    ruIndex = pxCamera->GetCameraIndex();
    return true;
}

// A start of the system's own, about to be sent: the common words and the
// message addressed from and to the owner, with guaranteed delivery.
Orvan_Message* MakeEchoStart(const Dosk_Move& rxMove, u32 uSize)
{
    // Returns null if the message can't be made or is too small, and then nothing is left for the
    // caller to free. The move must belong to a movement system, as its owner GUID is read without
    // a check.
    const A* pxOwner = rxMove.GetOwner();
    Orvan_Message* pxMessage = Orvan_Network::CreateMessage(Dosk_Msg_Move_Start::TYPE_START, uSize,
                                                            pxOwner != nullptr ? pxOwner->GetClassification() : 0,
                                                            nullptr);
    if (pxMessage == nullptr)
        return nullptr;
    if (!pxMessage->HasData(uSize))
    {
        Orvan_Network::DestroyMessage(pxMessage);
        return nullptr;
    }
    // Zeroed first, so that any word neither the common header nor the caller fills goes out as
    // zero.
    std::fill(pxMessage->GetData(), pxMessage->GetData() + uSize, 0);
    Dosk_Msg_Move_Start::Write(pxMessage->GetData(), rxMove.GetHash(), true, false, nullptr);
    pxMessage->uDestination = pxMessage->uSender = rxMove.GetMovementSystem()->GetOwnerGuid();
    pxMessage->UseGuaranteedDelivery();
    return pxMessage;
}

void WriteVector(u8* p, const Orvan_Vector_3& v)
{
    Orvan_BE_WriteF32(p, v.x);
    Orvan_BE_WriteF32(p + 4, v.y);
    Orvan_BE_WriteF32(p + 8, v.z);
}
} // namespace

// ---------------------------------------------------------------------------
// Death volume

Dosk_Move_DeathVolume::Dosk_Move_DeathVolume(Dosk_Movement_System* pxSystem) : Dosk_Move(pxSystem, HASH)
{
    m_uAnim = 51;
    m_uFlags = 0x51038000u;
}

// Null when the owner is not a live client player. Camera and fade work hangs on this result,
// while the rest of the move runs for other actors too.
P* Dosk_Move_DeathVolume::GetClientPlayer() const
{
    const A* pxOwner = GetOwner();
    return pxOwner != nullptr ? P::s_xList.FindLive(pxOwner->GetGUID()) : nullptr;
}

// The message is checked in full before any field changes, so a short one or one with a non-finite
// pose leaves the move as it was.
bool Dosk_Move_DeathVolume::Start(const Dosk_Msg_Move_Start* pxMsg)
{
    A* pxOwner = GetOwner();
    // Only a whole death-volume start with a usable respawn pose.
    if (pxOwner == nullptr || pxMsg == nullptr || !pxMsg->HasBytes(MESSAGE_SIZE))
        return false;
    const Orvan_Vector_3 xRespawn = pxMsg->GetVector(OFFSET_RESPAWN_POSITION);
    const float fHeading = pxMsg->GetFloat(OFFSET_RESPAWN_HEADING);
    if (!IsFinite(xRespawn) || !std::isfinite(fHeading))
        return false;
    m_eDeathVolumeType = pxMsg->GetWord(OFFSET_TYPE);
    // A type outside the table is still accepted, and keeps the animation and loop flag the move
    // already has.
    if (m_eDeathVolumeType < NUM_TYPES)
    {
        m_uAnim = DEATH_ANIMS[m_eDeathVolumeType];
        ClearFlags(FLAG_LOOP_ANIM);
    }
    m_xRespawnPosition = xRespawn;
    m_fRespawnHeading = fHeading;
    if (!Dosk_Move::Start(pxMsg))
        return false;
    // The dazed state, camera pitch and rumble wait for the base start to succeed, so a refused
    // start needs no undoing.
    pxOwner->SendDazedMessage(true, true);
    // Cleared because a rise or a teleport in an earlier run may have left it set, which would end
    // this run at once.
    m_bEndReached = false;
    if (P* pxPlayer = GetClientPlayer())
        pxPlayer->SetCameraPitchBias(m_eDeathVolumeType == TYPE_FALL ? s_fFallCameraPitchBias : s_fCameraPitchBias);
    Dosk_Rumble_System::PlayRumble(static_cast<DoskRumbleEffect>(RUMBLE_DEATH_VOLUME), pxOwner->GetGUID());
    return true;
}

Dosk_Move* Dosk_Move_DeathVolume::Update()
{
    const A* pxOwner = GetOwner();
    if (P* pxPlayer = GetClientPlayer())
    {
        // The view fades out just before the death ends.
        unsigned int c = 0;
        // CameraIndex has to come first, since it fills the index the fade calls use. The other
        // tests keep the fade from being issued again while one is running, or once a death fail
        // is requested.
        if (CameraIndex(*pxPlayer, c) && !Dosk_Game_Core::FadingOut(c) && Dosk_Game_Core::FadeFinished(static_cast<int>(c)) &&
            !Dosk_Game_Core::s_bRequestDeathFail)
        {
            bool bFade = false;
            // A fall ends on move time and switches to a looping animation, so its fade is timed
            // from the start. Other types count back from the end of their animation.
            if (m_eDeathVolumeType == TYPE_FALL)
                bFade = m_fTime >= FALL_FADE_TIME;
            else if (const Orvan_AnimationController_Animation* pxController = FindAnimController())
                bFade = pxController->GetTimeUntilFinished() < FADE_BEFORE_END;
            if (bFade)
                Dosk_Game_Core::FadeOut(c, Dosk_ServerEntity_Player::GetFadeOutTime());
        }
    }
    // With y pointing down, a start y larger than the current one means the actor has risen.
    if (m_eDeathVolumeType == TYPE_RISING && pxOwner != nullptr &&
        m_xStartPos.y > pxOwner->GetCurrentPosition().y + RISE_TO_END)
        m_bEndReached = true;
    // The base test is called by name because this class's own answers for the whole fall, not for
    // the first animation. The loop flag makes the switch happen once.
    if (m_eDeathVolumeType == TYPE_FALL && !HasFlag(FLAG_LOOP_ANIM) && Dosk_Move::HasFinished())
    {
        m_uAnim = ANIM_FALL_LOOP;
        SetFlags(FLAG_LOOP_ANIM);
        StartAnim();
    }
    return Dosk_Move::Update();
}

// A reached end wins over everything else. A fall then depends on time alone, as its looping
// animation gives no end to wait for.
bool Dosk_Move_DeathVolume::HasFinished() const
{
    if (m_bEndReached)
        return true;
    if (m_eDeathVolumeType == TYPE_FALL)
        return m_fTime >= FALL_TIME;
    return Dosk_Move::HasFinished();
}

// Player characters and actors that can't die are sent to the respawn pose; the rest are killed by
// damage. The view is then restored where allowed, and an actor that can't die but has no health
// is put into the knockdown move.
void Dosk_Move_DeathVolume::Finish()
{
    Dosk_Move::Finish();
    A* pxOwner = GetOwner();
    if (pxOwner == nullptr)
        return;
    P* pxPlayer = GetClientPlayer();
    const u32 uGUID = pxOwner->GetGUID();

    // The death animation's controller is removed before idle starts, and only if it still exists.
    if (FindAnimController() != nullptr)
    {
        pxOwner->GetAnimation()->DestroyController(m_uAnimControllerHash);
        pxOwner->PlayAnim(A::ANIM_IDLE, 8, 0.0f, false, 16, false, true, -1.0f, true, -1.0f, -1.0f, -1.0f, false);
    }
    const bool bCanDie = (pxOwner->GetActorFlags() & A::FLAG_CAN_DIE) != 0;
    if (A::IsPlayerCharacter(pxOwner->GetCharacterType()) || !bCanDie)
    {
        pxOwner->SendDazedMessage(false, true);
        if (Orvan_Message* pxTeleport =
                Orvan_Network::CreateMessage(P::MSG_TELEPORT, TELEPORT_SIZE, pxOwner->GetClassification(), nullptr))
        {
            if (pxTeleport->HasData(TELEPORT_SIZE))
            {
                // The payload is the position in 12 bytes and then a quaternion in 16, which makes
                // up TELEPORT_SIZE. A turn about y needs only the half angle: a heading of 1.57
                // gives (0, 0.707, 0, 0.707).
                const float h = m_fRespawnHeading;
                u8* p = pxTeleport->GetData();
                WriteVector(p, m_xRespawnPosition);
                Orvan_BE_WriteF32(p + 12, 0.0f);
                Orvan_BE_WriteF32(p + 16, std::sin(h * 0.5f));
                Orvan_BE_WriteF32(p + 20, 0.0f);
                Orvan_BE_WriteF32(p + 24, std::cos(h * 0.5f));
                pxTeleport->uDestination = uGUID;
                pxTeleport->uSender = 0;
                Orvan_Network::Send(pxTeleport, true, true);
            }
            else
                Orvan_Network::DestroyMessage(pxTeleport);
        }
        if (pxPlayer != nullptr)
        {
            pxPlayer->DetachCamera(false);
            pxPlayer->SetCameraPitchBias(0.0f);
        }
    }
    else
    {
        // Reached only by non-player characters that can die, so no teleport is sent and the dazed
        // state is left on.
        pxOwner->PlayHaloPFX();
        Dosk_Damage_System::DealDamage(A::NO_GUID, uGUID, Orvan_Maths::ZeroVector3, 1.0f,
                                       static_cast<DOSK_DAMAGETYPE>(0), 0, 0, Orvan_Maths::ZeroVector3,
                                       VOLUME_DEATH_DAMAGE_FLAGS);
    }
    // A lone player back without health stays faded out.
    unsigned int c = 0;
    // With one local player, health of 0.005 keeps the screen dark, while 0.5 fades it in. With
    // two local players it fades in whatever the health.
    if (pxPlayer != nullptr && CameraIndex(*pxPlayer, c) &&
        (pxPlayer->GetHealth() >= DOWN_HEALTH || Dosk_Settings::s_uNumberOfLocalPlayers == 2))
        Dosk_Game_Core::FadeIn(c, Dosk_ServerEntity_Player::GetFadeInTime());
    if (bCanDie || pxOwner->GetHealth() >= DOWN_HEALTH)
        return;

    // Back without health: down at the respawn point, and someone else carries on.
    pxOwner->SendDazedMessage(true, true);
    if (Orvan_Message* pxStart = Orvan_Network::CreateMessage(Dosk_Msg_Move_Start::TYPE_START, Dosk_Msg_Move_Start::SIZE,
                                                              pxOwner->GetClassification(), nullptr))
    {
        if (pxStart->HasData(Dosk_Msg_Move_Start::SIZE))
        {
            Dosk_Msg_Move_Start::Write(pxStart->GetData(), Dosk_Move_KnockdownDazed::HASH, false, false, nullptr);
            pxStart->uDestination = pxStart->uSender = uGUID;
            pxStart->UseGuaranteedDelivery();
            Orvan_Network::Send(pxStart, true, true);
        }
        else
            Orvan_Network::DestroyMessage(pxStart);
    }
    if (pxPlayer != nullptr)
    {
        Dosk_TestDownedPlayerForDeathFail(*pxPlayer);
        pxPlayer->SetActorFlags(A::FLAG_SWITCH_REQUESTED, true);
    }
}

// Undoes what Start and Update did to the actor and the view, but sends no teleport, so the
// respawn pose goes unused. Non-player characters that can die get only the base abort.
void Dosk_Move_DeathVolume::Abort()
{
    Dosk_Move::Abort();
    A* pxOwner = GetOwner();
    if (pxOwner == nullptr ||
        (!A::IsPlayerCharacter(pxOwner->GetCharacterType()) && (pxOwner->GetActorFlags() & A::FLAG_CAN_DIE)))
        return;
    pxOwner->SendDazedMessage(false, true);
    const u32 uGUID = pxOwner->GetGUID();
    P* pxPlayer = GetClientPlayer();
    if (uGUID < 2000 || uGUID > 2003 || pxPlayer == nullptr)
        return;
    pxPlayer->DetachCamera(false);
    pxPlayer->SetCameraPitchBias(0.0f);
    unsigned int c = 0;
    // Update may already have begun the fade out, so the view is brought back with a fade time of
    // zero.
    if (CameraIndex(*pxPlayer, c))
        Dosk_Game_Core::FadeIn(c, 0.0f);
}

// Sends the stored type and respawn pose to the owner itself, in the layout Start accepts.
void Dosk_Move_DeathVolume::SendStartMsg()
{
    Orvan_Message* pxMessage = MakeEchoStart(*this, MESSAGE_SIZE);
    if (pxMessage == nullptr)
        return;
    u8* p = pxMessage->GetData();
    Orvan_BE_WriteU32(p + OFFSET_TYPE, m_eDeathVolumeType);
    WriteVector(p + OFFSET_RESPAWN_POSITION, m_xRespawnPosition);
    Orvan_BE_WriteF32(p + OFFSET_RESPAWN_HEADING, m_fRespawnHeading);
    Orvan_Network::Send(pxMessage, true, true);
}

// A teleport that arrives during the death replaces the respawn pose and ends the move, so Finish
// sends the actor to the new place. After the move has finished it is ignored.
void Dosk_Move_DeathVolume::TakeTeleport(const Orvan_Vector_3& xPosition, const Orvan_Matrix_3x3& xOrientation)
{
    if (HasFlag(FLAG_FINISHED))
        return;
    m_xRespawnPosition = xPosition;
    // Elements 2 and 8 serve as the sine and cosine of the heading: 1 and 0 give about 1.57. If
    // both are zero there is no heading to take, and zero is used.
    m_fRespawnHeading = (xOrientation[2] == 0.0f && xOrientation[8] == 0.0f) ? 0.0f
                                                                          : std::atan2(xOrientation[2], xOrientation[8]);
    m_bEndReached = true;
}

// ---------------------------------------------------------------------------
// Flung

Dosk_Move_Flung::Dosk_Move_Flung(Dosk_Movement_System* pxSystem) : Dosk_Move(pxSystem, HASH)
{
    m_uAnim = ANIM_LAUNCH;
    m_uFlags = 0x71018020u;
}

float Dosk_Move_Flung::GetLaunchTime(float fUpwardVelocity, float fGravity)
{
    return std::clamp(2.0f * (-fUpwardVelocity / fGravity), MIN_LAUNCH_TIME, MAX_LAUNCH_TIME);
}

bool Dosk_Move_Flung::Start(const Dosk_Msg_Move_Start* pxMsg)
{
    if (pxMsg == nullptr || !pxMsg->HasBytes(MESSAGE_SIZE))
        return false;
    const u32 uFlight = pxMsg->GetWord(OFFSET_FLIGHT_FLAGS);
    const Orvan_Vector_3 xTarget = pxMsg->GetVector(OFFSET_TARGET);
    // A non-finite target turns steering off and is stored as zero, so the flight goes on and
    // SendStartMsg has finite values to write.
    m_bSteerOntoTarget = (uFlight & FLIGHT_STEER_ONTO_TARGET) != 0 && IsFinite(xTarget);
    m_xSteerTarget = IsFinite(xTarget) ? xTarget : Orvan_Vector_3(0.0f, 0.0f, 0.0f);
    m_uAnim = ANIM_LAUNCH;
    // Both cases write the flag, so a choice made by an earlier start does not linger.
    if (uFlight & FLIGHT_OWN_ORIENTATION_OFF)
        ClearFlags(FLAG_USE_OWNER_ORI);
    else
        SetFlags(FLAG_USE_OWNER_ORI);
    // Stays at -1 when there is no body, no gravity or no finite velocity to work a launch time
    // from. The loop flag is cleared because Update sets it on going over to the falling
    // animation.
    m_fAnimDuration = -1.0f;
    ClearFlags(FLAG_LOOP_ANIM);
    if (GetOwner() != nullptr)
        if (const Orvan_Physics_Object* pxBody = Dosk_GetMoveOwnerBody(*this))
        {
            Orvan_Vector_3 v;
            pxBody->GetActorJumpVelocity(v);
            const float g = pxBody->GetGravityScale() * Orvan_Physics_System::GetGravityScalar();
            if (g != 0.0f && std::isfinite(v.y))
                m_fAnimDuration = GetLaunchTime(v.y, g);
        }
    return Dosk_Move::Start(pxMsg);
}

// Changes only the horizontal part of the jump velocity, either toward the target or by the
// player's stick, and leaves the vertical part as read. A steered flight ignores the stick.
Dosk_Move* Dosk_Move_Flung::Update()
{
    A* pxOwner = GetOwner();
    P* pxPlayer = nullptr;
    float R = DEFAULT_TURN_RATE;
    if (pxOwner != nullptr && pxOwner->GetPhysicsObject() != nullptr)
        if ((pxPlayer = P::s_xList.FindLive(pxOwner->GetGUID())) != nullptr)
            R = pxPlayer->GetMetrics()[P::METRIC_AIR_TURN_RATE];
    Orvan_Physics_Object* pxBody = pxOwner != nullptr ? Dosk_GetMoveOwnerBody(*this) : nullptr;
    if (pxBody != nullptr)
    {
        Orvan_Vector_3 v;
        pxBody->GetActorJumpVelocity(v);
        const float dt = Orvan_Timers::s_fGameTime;
        if (m_bSteerOntoTarget)
        {
            // Pulled a little each frame toward the velocity that reaches the
            // target when the body falls to its height.
            const float g = pxBody->GetGravityScale() * Orvan_Physics_System::GetGravityScalar();
            const Orvan_Vector_3& p = pxOwner->GetCurrentPosition();
            // Solves the fall for the time T at which the body reaches the target's height. With
            // v.y = -5, gravity 10 and equal heights, D is 25 and T is (5 + 5) / 10 = 1 second. A
            // negative D means the height is out of reach, and the velocity is left alone.
            const float D = v.y * v.y + 2.0f * g * (m_xSteerTarget.y - p.y);
            if (g != 0.0f && D >= 0.0f)
            {
                const float T = (std::sqrt(D) - v.y) / g;
                // Within the last frame the division by T would give huge speeds, so steering
                // stops there.
                if (T > dt)
                {
                    // Closes a share dt of the gap: 10 units away with T = 1, v.x = 4 and dt =
                    // 0.02 gives 4 + 6 * 0.02 = 4.12.
                    v.x += ((m_xSteerTarget.x - p.x) / T - v.x) * dt;
                    v.z += ((m_xSteerTarget.z - p.z) / T - v.z) * dt;
                }
            }
        }
        else if (pxPlayer != nullptr)
        {
            float s = std::sqrt(v.x * v.x + v.z * v.z);
            // Without horizontal speed there is no flight direction, so the player's facing is
            // used.
            float h = s != 0.0f ? std::atan2(v.x, v.z) : pxPlayer->GetYOrientation();
            // The stick weakens with the rising speed.
            float a = pxPlayer->GetMovementSpeed();
            // A rise of 3 units a second divides the stick by 4; at the top or in a fall it has
            // full strength.
            if (v.y < 0.0f)
                a /= 1.0f - v.y;
            if (a != 0.0f)
            {
                float d = 0.0f;
                pxPlayer->ClampRotationSpeed(h, pxPlayer->m_fAirControlHeading, a * R * (PI / 180.0f), &d);
                // The cosine is capped at zero, so a positive stick value can slow the flight but
                // not speed it up. With d at half a turn, a = 1 and dt = 0.02, s drops by 0.01.
                s += a * std::min(std::cos(d), 0.0f) * 0.5f * dt;
                v.x = std::sin(h) * s;
                v.z = std::cos(h) * s;
            }
        }
        pxBody->SetActorJumpVelocity(v);
    }
    // The base test asks whether the launch animation is over, while this class's own asks whether
    // the flight is. The duration is reset so that the launch's length is not carried into the
    // loop.
    if (!HasFlag(FLAG_LOOP_ANIM) && Dosk_Move::HasFinished())
    {
        m_uAnim = ANIM_FALLING;
        SetFlags(FLAG_LOOP_ANIM);
        m_fAnimDuration = -1.0f;
        StartAnim();
    }
    return Dosk_Move::Update();
}

// Faces the actor along its horizontal flight, keeping it upright. When the velocity is purely
// vertical or not finite, the base orientation stands.
void Dosk_Move_Flung::GetOrient(Orvan_Matrix_3x3& rxOut) const
{
    Dosk_Move::GetOrient(rxOut);
    if (GetOwner() == nullptr)
        return;
    if (const Orvan_Physics_Object* pxBody = Dosk_GetMoveOwnerBody(*this))
    {
        Orvan_Vector_3 v;
        pxBody->GetActorJumpVelocity(v);
        const float fLength = std::sqrt(v.x * v.x + v.z * v.z);
        if (fLength != 0.0f && std::isfinite(fLength))
            Orvan_Maths::OrientationFromDirection(rxOut, Orvan_Vector_3(v.x / fLength, 0.0f, v.z / fLength));
    }
}

// Ends on landing or, for a player, on the stick. Both wait for SETTLE_TIME, so floor contact at
// the moment of launch does not end the flight at once.
bool Dosk_Move_Flung::HasFinished() const
{
    const A* pxOwner = GetOwner();
    if (pxOwner == nullptr)
        return false;
    // Pulling the stick back against the flight ends it once it stops rising.
    if (pxOwner->GetPhysicsObject() != nullptr && m_fTime > SETTLE_TIME)
        if (const P* pxPlayer = P::s_xList.FindLive(pxOwner->GetGUID()); pxPlayer != nullptr && pxPlayer->GetMovementSpeed() != 0.0f)
        {
            Orvan_Vector_3 v;
            pxOwner->GetPhysicsObject()->GetActorJumpVelocity(v);
            if (v.y >= 0.0f)
            {
                const float fLength = std::sqrt(v.x * v.x + v.z * v.z);
                if (fLength != 0.0f)
                    v = Orvan_Vector_3(v.x / fLength, 0.0f, v.z / fLength);
                const Orvan_Vector_3& w = pxPlayer->m_xWorldInputDirection;
                // Flying along +z with the stick at (0.6, 0, -0.8) gives -0.8 and ends the move.
                // Without horizontal speed the product is zero, so the flight continues.
                if (v.x * w.x + v.z * w.z < 0.0f)
                    return true;
            }
        }
    const Orvan_Physics_Object* pxBody = Dosk_GetMoveOwnerBody(*this);
    return pxBody != nullptr && IsConsideredOnFloorForJump(pxBody) && m_fTime > SETTLE_TIME;
}

void Dosk_Move_Flung::SendStartMsg()
{
    Orvan_Message* pxMessage = MakeEchoStart(*this, MESSAGE_SIZE);
    if (pxMessage == nullptr)
        return;
    u8* p = pxMessage->GetData();
    // The flags are rebuilt from the move's present state, not kept from the message, so steering
    // that Start turned off goes out as off.
    Orvan_BE_WriteU32(p + OFFSET_FLIGHT_FLAGS, (m_bSteerOntoTarget ? FLIGHT_STEER_ONTO_TARGET : 0u) |
                                                   (GetUseOwnerOri() ? 0u : FLIGHT_OWN_ORIENTATION_OFF));
    WriteVector(p + OFFSET_TARGET, m_xSteerTarget);
    Orvan_Network::Send(pxMessage, true, true);
}
