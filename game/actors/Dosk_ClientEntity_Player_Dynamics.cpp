// After the moves of a frame: the character's heading, its motion handed to
// the body, its locomotion or idle animation and the renderer's pose; the
// debug fly modes; the common move graph.
#include "game/actors/Dosk_ClientEntity_Player.h"

#include "engine/animation/Orvan_Animation.h"
#include "engine/animation/Orvan_AnimationController.h"
#include "engine/core/Orvan_Maths.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/core/Orvan_Quat.h"
#include "engine/core/Orvan_Timers.h"
#include "engine/physics/Orvan_Physics_Object.h"
#include "engine/render/Orvan_Camera.h"
#include "engine/render/Orvan_Render.h"
#include "game/actors/Dosk_Movement_System.h"
#include "game/actors/Dosk_Moves.h"
#include "game/actors/Dosk_Player.h"
#include "game/actors/Dosk_Melee_Moves.h"
#include "game/actors/Dosk_Player_Jump_Moves.h"
#include "game/actors/Dosk_Player_Ladder_Moves.h"
#include "game/actors/Dosk_Player_Ledge_Moves.h"
#include "game/actors/Dosk_Player_Pole_Moves.h"
#include "game/actors/Dosk_Reaction_Graph.h"
#include "game/core/Dosk_GameCamera.h"

#include <algorithm>
#include <cmath>

// Carries the outcome of the current move into the physics body, the animation and the drawn pose.
// What matters throughout is who owns the position: a velocity-based move, or no move, leaves it
// to the simulated body, while other moves place the body themselves. UpdateDynamics settles
// heading and velocity, and the animation and rendering methods work from the m_fYOrientation it
// leaves. The camera accessors supply the frame for fly mode, input and targeting, with fallbacks
// for a character that has no camera. SetupDefaultMoves builds the moves and links which may
// follow which.
static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

namespace
{
constexpr float PI = 3.14159265358979f;
constexpr float TWO_PI = 2.0f * PI;
constexpr u32 MOVE_JUMP_ATTACK = 0x7B7DE75E;
// The strafe sectors' bounds, rounded once from the exact angles.
constexpr float SIXTH_PI = static_cast<float>(3.14159265358979 / 6.0);
constexpr float HALF_PI = static_cast<float>(3.14159265358979 / 2.0);
constexpr float FIVE_SIXTHS_PI = static_cast<float>(5.0 * 3.14159265358979 / 6.0);

// Folds an angle into -pi up to pi, so a difference of two headings gives the short way round.
// Turning from 6.2 to 0.1 gives -6.1, which becomes about 0.18 instead of nearly a full turn back.
// One correction is enough because fmod already leaves less than a turn either way.
float Centred(float a)
{
    a = std::fmod(a, TWO_PI);
    if (a < -PI)
        a += TWO_PI;
    else if (a >= PI)
        a -= TWO_PI;
    return a;
}

float Wrapped(float a)
{
    a = std::fmod(a, TWO_PI);
    if (a < 0.0f)
        a += TWO_PI;
    return a;
}

Orvan_Matrix_3x3 YawMatrix(float fYaw)
{
    Orvan_Matrix_3x3 M;
    Orvan_Euler_3(0.0f, fYaw, 0.0f).ToMatrix(M);
    return M;
}

Orvan_Quat QuatOf(const Orvan_Matrix_3x3& M)
{
    Orvan_Quat q;
    q.FromMatrix(M);
    return q;
}
} // namespace

// Without a camera this gives the identity, so the stick's x and y then map straight onto world x
// and z.
void Dosk_ClientEntity_Player::GetFlatCameraOri(Orvan_Matrix_3x3& rxOut) const
{
    if (m_pxGameCamera != nullptr)
        m_pxGameCamera->GetFlatCameraOri(rxOut);
    else
        rxOut = Orvan_Matrix_3x3(1, 0, 0, 0, 1, 0, 0, 0, 1);
}

void Dosk_ClientEntity_Player::GetFinalCameraOri(Orvan_Matrix_3x3& rxOut) const
{
    rxOut = m_pxGameCamera != nullptr ? m_pxGameCamera->GetFinalCameraOri() : Orvan_Matrix_3x3(1, 0, 0, 0, 1, 0, 0, 0, 1);
}

void Dosk_ClientEntity_Player::SetDefaultCameraOrient(float fPitch, float fYaw, bool bCut)
{
    if (m_pxGameCamera == nullptr)
        return;
    m_pxGameCamera->SetDefaultCameraOrient(fPitch, fYaw);
    if (bCut)
        m_pxGameCamera->SetSnap(true);
}

bool Dosk_ClientEntity_Player::GetCameraOrientation(Orvan_Matrix_3x3& rxOut) const
{
    if (m_pxGameCamera == nullptr)
        return false;
    rxOut = m_pxGameCamera->GetOrientation();
    return true;
}

Orvan_Vector_3 Dosk_ClientEntity_Player::GetCameraPosition() const
{
    return m_pxGameCamera != nullptr ? m_pxGameCamera->GetPosition() : GetCurrentPosition();
}

// Fly mode comes first and returns early, so no move steers the character while it is on. The
// body's type is settled before heading and velocity, because an animation-driven move places the
// body and a velocity-based one pushes it. Without a body nothing is updated, the heading
// included.
void Dosk_ClientEntity_Player::UpdateDynamics()
{
    Orvan_Physics_Object* pxBody = m_pxPhysicsObject;
    if (pxBody == nullptr)
        return;
    const float dt = Orvan_Timers::s_fGameTime;
    const Orvan_Physics_Object::COLLISION_PROXY eProxy =
        dbg_bUseSphereStack ? Orvan_Physics_Object::COLLISION_PROXY_SPHERE_STACK : Orvan_Physics_Object::COLLISION_PROXY_BOX;
    if (pxBody->GetCollisionProxy() != eProxy)
        pxBody->SetCollisionProxy(eProxy);
    // -1 stands for no ignored body yet. The first other live player character with a body, of a
    // type other than WIBB_CHARACTER_TYPE, is taken; until one exists the search runs again on the
    // next update.
    if (pxBody->GetHandleToIgnore() == -1)
    {
        int iHandle = -1;
        s_xList.ForEach([&](Dosk_ClientEntity_Player* p) {
            if (iHandle == -1 && !p->IsDestroyed() && p->GetGUID() != GetGUID() &&
                p->GetCharacterType() != WIBB_CHARACTER_TYPE && p->m_pxPhysicsObject != nullptr)
                iHandle = p->m_pxPhysicsObject->GetHandle();
        });
        if (iHandle != -1)
            pxBody->SetHandleToIgnore(iHandle);
    }

    if (s_bFlyPlayer || s_bFlyPlayerWithoutCollisions)
    {
        Orvan_Matrix_3x3 M;
        GetFinalCameraOri(M);
        // A character without a controlling player flies nowhere.
        const Dosk_Player_ControlData* pxData = GetControlData();
        Orvan_Vector_3 v(0.0f, 0.0f, 0.0f);
        if (pxData != nullptr && std::isfinite(pxData->m_fMoveCopyX) && std::isfinite(pxData->m_fMoveCopyY))
            v = M * Orvan_Vector_3(pxData->m_fMoveCopyX, 0.0f, pxData->m_fMoveCopyY) * s_fFlySpeed;
        pxBody->SetFeelsGravity(false);
        Orvan_Vector_3 p = pxBody->GetPosition();
        // With collisions off, the position is integrated by hand and the body teleported to it.
        // With them on, the body gets the velocity, and p stays where the body was before that
        // velocity has acted.
        if (s_bFlyPlayerWithoutCollisions)
        {
            pxBody->SetIgnore(true);
            p = p + v * dt;
            pxBody->TeleportTo(p);
        }
        else
        {
            pxBody->SetIgnore(false);
            pxBody->SetLinVelocity(v);
        }
        ProcessNewPositionAndOrientationData(p, QuatOf(M), Orvan_Timers::GetServerAbsoluteTime());
        m_xShapeInstance.SetNewPosAndOri(p, M);
        m_uRequestFlags |= REQUEST_FLY_MODE_RAN;
        return;
    }
    // The first ordinary update after flying gives gravity and collisions back; without this the
    // body would go on floating or passing through things.
    if (m_uRequestFlags & REQUEST_FLY_MODE_RAN)
    {
        m_uRequestFlags &= ~REQUEST_FLY_MODE_RAN;
        pxBody->SetFeelsGravity(true);
        pxBody->SetIgnore(false);
    }

    const Dosk_Move* pxMove = m_pxMovementSystem != nullptr ? m_pxMovementSystem->GetCurrentMove() : nullptr;
    const bool bAnimDriven = pxMove != nullptr && !pxMove->IsVelocityBased();
    if (bAnimDriven && pxBody->GetType() != ORVAN_PHYSICS_OBJECT_TYPE_EXTERNALLY_CONTROLLED)
        UseExternalControlObject(true);
    else if (!bAnimDriven && pxBody->GetType() == ORVAN_PHYSICS_OBJECT_TYPE_EXTERNALLY_CONTROLLED)
        UseExternalControlObject(false);
    // Switching the control mode may put another object into m_pxPhysicsObject, so the local
    // pointer is read again before further use.
    pxBody = m_pxPhysicsObject;
    if ((m_uRequestFlags & REQUEST_AIRBORNE_OVERRIDE) && bAnimDriven && pxBody->IsInContactWithFloor())
        m_uRequestFlags &= ~REQUEST_AIRBORNE_OVERRIDE;

    // Heading.
    const bool bStrafing = IsStrafing();
    const bool bMeleeing = IsMeleeing();
    // Each update closes a fraction of the remaining angle, 20 * dt and at most 1. At 1/60 s that
    // is a third, and from 0.05 s upward the heading lands on its goal in one step instead of
    // overshooting.
    if (!bStrafing)
        m_fYOrientation =
            Wrapped(m_fYOrientation + Centred(m_fMovementHeading - m_fYOrientation) * std::min(20.0f * dt, 1.0f));
    else if (bMeleeing)
    {
        const float fRate = pxMove != nullptr && pxMove->GetHash() == MOVE_JUMP_ATTACK ? 2.5f : 20.0f;
        m_fYOrientation =
            Wrapped(m_fYOrientation + Centred(m_fMeleeTargetYaw - m_fYOrientation) * std::min(fRate * dt, 1.0f));
        // The movement heading follows along, since the branch above would otherwise turn the
        // character back to its old heading once strafing ends.
        m_fMovementHeading = m_fYOrientation;
    }
    else if (pxMove == nullptr || pxMove->IsVelocityBased())
        m_fYOrientation = Wrapped(m_fYOrientation + Centred(m_fTargetYaw - m_fYOrientation) * std::min(20.0f * dt, 1.0f));

    // Velocity.
    Orvan_Vector_3 v(0.0f, 0.0f, 0.0f);
    if (!Orvan_Render::GetCutsceneHasCameraControl())
    {
        if (pxMove != nullptr)
        {
            v = m_pxMovementSystem->m_xOutputVelocity;
            // The move dictates the facing here. Its yaw overwrites the eased heading, so code
            // that reads m_fYOrientation agrees with the pose being drawn.
            if (!pxMove->GetUseOwnerOri())
            {
                Orvan_Euler_3 xAngles(0.0f, 0.0f, 0.0f);
                xAngles.FromMatrix(m_pxMovementSystem->m_xOutputOrientation);
                m_fYOrientation = xAngles.y;
            }
        }
        else if (const Orvan_Animation* pxAnimation = GetAnimation())
        {
            pxAnimation->GetVelocity(&v);
            const float fLength = v.Length();
            if (fLength > 0.0f && std::isfinite(fLength))
            {
                // The animation's root speed along the heading the input asks for.
                Orvan_Matrix_3x3 R;
                Orvan_Maths::OrientationFromDirection(R, v * (1.0f / fLength));
                // The transpose takes the velocity into the frame of its own direction, and the
                // yaw matrix turns it to the wanted heading. Rotations keep length, so a root
                // velocity of (3, 0, 4) still moves the body at 5.
                v = YawMatrix(m_fMovementHeading) * R.ApplyTranspose(v);
            }
            else
                v = Orvan_Vector_3(0.0f, 0.0f, 0.0f);
        }
    }
    // The move has already worked out the position, so the body is set there and its velocity
    // zeroed to keep the simulation from adding motion of its own.
    if (bAnimDriven)
    {
        pxBody->SetPosition(m_pxMovementSystem->m_xOutputPosition);
        pxBody->SetLinVelocity(Orvan_Vector_3(0.0f, 0.0f, 0.0f));
    }
    else
        pxBody->SetLinVelocity(v);
}

// While strafing, the column depends on where the movement points relative to the facing, in six
// sectors of 60 degrees. Moving at 1.5 while facing 0.5 gives d = 1.0, which lies between pi/6 and
// pi/2 on the positive side, so column 55 is chosen.
u32 Dosk_ClientEntity_Player::ChooseMotionColumn() const
{
    if (IsStrafing())
    {
        if (m_fMovementSpeed <= 0.9f)
            return ANIM_IDLE;
        const float d = Centred(m_fMovementHeading - m_fYOrientation);
        const float a = std::fabs(d);
        if (a < SIXTH_PI)
            return 53;
        if (a < HALF_PI)
            return d > 0.0f ? 55 : 54;
        if (a < FIVE_SIXTHS_PI)
            return d > 0.0f ? 58 : 57;
        return 56;
    }
    if (m_fMovementSpeed > 0.9f)
        return ANIM_RUN;
    return m_fMovementSpeed > 0.0f ? ANIM_WALK : ANIM_IDLE;
}

void Dosk_ClientEntity_Player::UpdateMotionAnims()
{
    const float dt = Orvan_Timers::s_fGameTime;
    const auto Play = [this](u32 uColumn, u32 uFlags, float fBlend) {
        PlayAnim(uColumn, uFlags, fBlend, false, 16, false, true, -1.0f, true, -1.0f, -1.0f, -1.0f, false);
    };
    const auto FidgetRunning = [this]() {
        const Orvan_Animation* pxAnimation = GetAnimation();
        const Orvan_AnimationController_Animation* pxFidget =
            pxAnimation != nullptr ? pxAnimation->GetControllerAnimationFromHash(m_uIdleFidgetAnimHash) : nullptr;
        return pxFidget != nullptr && !pxFidget->IsFinished();
    };
    const Dosk_Move* pxMove = m_pxMovementSystem != nullptr ? m_pxMovementSystem->GetCurrentMove() : nullptr;
    // A move without a clip of its own, or with a layered one, falls through to the locomotion
    // choice below, so the character still walks, runs or idles under it.
    if (pxMove != nullptr && pxMove->HasAnim() && !pxMove->HasFlag(Dosk_Move::FLAG_LAYERED_ANIM))
    {
        // A whole-body move: only its own fidget while it stands still.
        if (m_uIdleFidgetAnimHash != 0)
        {
            if (!FidgetRunning())
                m_uIdleFidgetAnimHash = 0;
            return;
        }
        Orvan_Vector_3 v;
        GetCurrentVelocity(v);
        if (v.LengthSquared() >= 0.1f)
        {
            m_fIdleFidgetTimer = 0.0f;
            return;
        }
        m_fIdleFidgetTimer += dt;
        if (!IsFidgetDue())
            return;
        const unsigned int uColumn = pxMove->GetFidgetAnim();
        if (uColumn == 0 || m_pxAnimTable == nullptr)
            return;
        u8 ucFlags = 0;
        // Zero is the mark for no fidget. LookUpAnim writes straight into the member, so NO_ANIM
        // has to be turned into 0, or the next call would treat it as a fidget in progress.
        LookUpAnim(uColumn, m_uIdleFidgetAnimHash, ucFlags);
        if (m_uIdleFidgetAnimHash == NO_ANIM)
        {
            m_uIdleFidgetAnimHash = 0;
            return;
        }
        PlayAnim(uColumn, 0, 0.2f, false, 16, false, true, -1.0f, true, -1.0f, -1.0f, -1.0f, false);
        m_fIdleFidgetTimer = 0.0f;
        return;
    }
    const u32 uColumn = ChooseMotionColumn();
    if (uColumn != ANIM_IDLE)
    {
        m_uIdleFidgetAnimHash = 0;
        m_fIdleFidgetTimer = 0.0f;
        Play(uColumn, 0x410000, 0.1f);
        return;
    }
    m_fIdleFidgetTimer += dt;
    if (IsFidgetDue())
    {
        m_fIdleFidgetTimer = 0.0f;
        Play(PickIdleFidgetColumn(), 0x400000, 0.1f);
        return;
    }
    if (m_uIdleFidgetAnimHash != 0)
    {
        // Asking for the idle while a fidget runs would blend the fidget out. Once it has ended,
        // the idle is requested in the same call.
        if (FidgetRunning())
            return;
        m_uIdleFidgetAnimHash = 0;
    }
    Play(ANIM_IDLE, 0x410000, 0.1f);
}

void Dosk_ClientEntity_Player::UpdateRenderingPosition()
{
    const Dosk_Move* pxMove = m_pxMovementSystem != nullptr ? m_pxMovementSystem->GetCurrentMove() : nullptr;
    Orvan_Vector_3 xPosition = Orvan_Entity_Renderable::GetCurrentPosition();
    if (pxMove != nullptr && !pxMove->IsVelocityBased())
        xPosition = m_pxMovementSystem->m_xOutputPosition;
    else if (m_pxPhysicsObject != nullptr)
        xPosition = m_pxPhysicsObject->GetPosition();
    // A move with its own orientation is drawn with its full matrix, pitch and roll included, of
    // which m_fYOrientation has just the yaw.
    const Orvan_Matrix_3x3 xOrientation = pxMove != nullptr && !pxMove->GetUseOwnerOri()
                                              ? m_pxMovementSystem->m_xOutputOrientation
                                              : YawMatrix(m_fYOrientation);
    ProcessNewPositionAndOrientationData(xPosition, QuatOf(xOrientation), Orvan_Timers::s_fServerAbsoluteTime);
    m_xShapeInstance.SetNewPosAndOri(xPosition, xOrientation);
}

void Dosk_ClientEntity_Player::SetupDefaultMoves()
{
    Dosk_Movement_System* S = m_pxMovementSystem;
    if (S == nullptr)
        return;
    Dosk_Move* pxStartJump = new Dosk_Move_StartJump(S);
    Dosk_Move* pxLand = new Dosk_Move_Land(S);
    Dosk_Move* pxSmallFall = new Dosk_Move_SmallFall(S);
    Dosk_Move* pxFalling = new Dosk_Move_Falling(S);
    Dosk_Move* pxInAirJump = new Dosk_Move_InAirJump(S);
    Dosk_Move* pxExitJump = new Dosk_Move_Attractor_ExitJump(S);
    Dosk_Move* pxJumpAttack = new Dosk_Move_JumpAttack(S);
    Dosk_Move* pxPunch = new Dosk_Move_Punch(S);
    Dosk_Move* pxPunchRunExit = new Dosk_Move_Punch_RunExit(S);
    Dosk_Move* pxCombo2 = new Dosk_Move_Punch_Combo_2(S);
    Dosk_Move* pxCombo2RunExit = new Dosk_Move_Punch_Combo_2_RunExit(S);
    Dosk_Move* pxCombo3 = new Dosk_Move_Punch_Combo_3(S);
    Dosk_Move* pxComboJump = new Dosk_Move_Punch_Combo_Jump(S);
    Dosk_Move* pxRadial = new Dosk_Move_Radial_Attack(S);
    Dosk_Move* pxMeleeIdle = new Dosk_Move_Melee_Idle(S);
    // A punch leads to the second hit, and that to the third or to the combo jump. The run-exit
    // variants offer the same follow-ups except for a further run exit, and each hit of the chain
    // can drop back into the melee idle.
    pxPunch->SetNextMoves({pxMeleeIdle, pxCombo2, pxRadial, pxPunchRunExit});
    pxPunchRunExit->SetNextMoves({pxMeleeIdle, pxCombo2, pxRadial});
    pxCombo2->SetNextMoves({pxMeleeIdle, pxCombo3, pxComboJump, pxRadial, pxCombo2RunExit});
    pxCombo2RunExit->SetNextMoves({pxMeleeIdle, pxCombo3, pxComboJump, pxRadial});
    pxCombo3->SetNextMoves({pxMeleeIdle});
    pxComboJump->SetNextMoves({pxMeleeIdle});
    pxRadial->SetNextMoves({pxMeleeIdle});
    pxMeleeIdle->SetNextMoves({pxPunch, pxStartJump, pxFalling, pxRadial});
    pxJumpAttack->SetNextMoves({pxLand});
    // These come before the lookups by hash below, as a move can be found there once it has been
    // built.
    Dosk_SetupLadderMoves(S);
    Dosk_SetupLedgeMoves(S);
    Dosk_SetupPoleMoves(S);
    // Initial moves, each tried before the ones added earlier; moves not
    // built yet are looked up and skipped.
    const u32 auInitial[] = {Dosk_Move_StartJump::HASH, Dosk_Move_SmallFall::HASH, 0x21B9C33D, 0x71E69907,
                             0x2E920065, 0x8DE3D23E, 0xD12205E3, 0xE3F7C0C6, 0x3BC33800};
    for (u32 uHash : auInitial)
        if (Dosk_Move* pxMove = S->GetMove(uHash))
            S->AddInitialMove(pxMove);
    const auto M = [S](u32 uHash) { return S->GetMove(uHash); };
    const u32 LEDGE_ENTER_JUMP = 0x2E920065, LADDER_ENTER_JUMP = 0xCAE812BC, JUMP_ATTACK = MOVE_JUMP_ATTACK,
              POLE_ENTER_JUMP = 0x1EDDEDE6, LEDGE_ENTER_TOP = 0x8DE3D23E, LADDER_ENTER = 0x21B9C33D,
              POLE_ENTER_BOTTOM = 0xD12205E3;
    // Of the lists set here, the start jump's alone offers the in-air jump, and neither the in-air
    // jump nor the fall offers another one, so a take-off gives one extra jump.
    pxStartJump->SetNextMoves({pxLand, M(LEDGE_ENTER_JUMP), M(LADDER_ENTER_JUMP), M(JUMP_ATTACK), pxFalling, pxInAirJump,
                               M(POLE_ENTER_JUMP)});
    pxSmallFall->SetNextMoves({pxStartJump, M(LEDGE_ENTER_JUMP), M(LADDER_ENTER_JUMP), pxFalling, M(POLE_ENTER_JUMP),
                               M(LEDGE_ENTER_TOP)});
    pxFalling->SetNextMoves({pxLand, M(LEDGE_ENTER_JUMP), M(LADDER_ENTER_JUMP), M(POLE_ENTER_JUMP)});
    pxInAirJump->SetNextMoves({pxLand, M(LEDGE_ENTER_JUMP), M(LADDER_ENTER_JUMP), M(POLE_ENTER_JUMP), M(JUMP_ATTACK),
                               pxFalling});
    pxLand->SetNextMoves({pxStartJump, M(LADDER_ENTER), M(POLE_ENTER_BOTTOM), M(LEDGE_ENTER_TOP)});
    pxExitJump->SetNextMoves({pxStartJump});
    Dosk_AddPlayerReactionMoves(*S);
}
