/*
 * Drives Wibb as a crawling player character whose physics body is steered directly from the stick
 * and the direction of her head. Each Update turns the controls into head angles and a jump
 * request, blends the animation layers, then sets the body's velocity and heading and builds the
 * command message for the server. The smoothed input written by the dynamics step is what the
 * animation step reads, so the layers follow the movement one update later. Her camera sits on a
 * marker of her own model, and the model is drawn for that camera alone.
 */
#include "game/characters/Dosk_ClientEntity_Wibb.h"

#include "engine/animation/Orvan_Animation.h"
#include "engine/animation/Orvan_AnimationBlend.h"
#include "engine/animation/Orvan_AnimationController.h"
#include "engine/animation/Orvan_Hierarchy_Anim.h"
#include "engine/animation/Orvan_Hierarchy_System.h"
#include "engine/core/Orvan_Endian.h"
#include "engine/core/Orvan_GetHashID.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/core/Orvan_Timers.h"
#include "engine/core/Orvan_Viewport.h"
#include "engine/entity/Orvan_EntityFactoryLog.h"
#include "engine/entity/Orvan_Message.h"
#include "engine/entity/Orvan_Network.h"
#include "engine/physics/Orvan_Physics_Object.h"
#include "engine/render/Orvan_Camera.h"
#include "game/actors/Dosk_Movement_System.h"
#include "game/actors/Dosk_Player.h"
#include "game/actors/Dosk_ServerEntity_Actor.h"
#include "game/core/Dosk_GameCamera.h"

#include <algorithm>
#include <cmath>
#include <new>

// Statics in one source file are constructed from top to bottom, so this object has to stay above
// s_xList to be there first.
static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_Hashed_List<Dosk_ClientEntity_Wibb> Dosk_ClientEntity_Wibb::s_xList(4);

namespace
{
constexpr float HALF_PI = 1.5707963705062866f;
constexpr u32 LAYER_FLAGS = 0x410000u;
constexpr u32 CONTROLLER_BACKWARDS = 0x20000u;
// Floor for the division that stretches a layer's duration: at share 0 a one-second animation
// lasts about 100000 seconds, practically standing still, instead of dividing by zero.
constexpr float LEAST_SHARE = 0.00001f;
constexpr u16 MSG_TRIGGER = 5;

Orvan_Matrix_3x3 RotationX(float a)
{
    const float c = std::cos(a), s = std::sin(a);
    return {1.0f, 0.0f, 0.0f, 0.0f, c, -s, 0.0f, s, c};
}
} // namespace

Dosk_ClientEntity_Wibb::Dosk_ClientEntity_Wibb()
{
    SetSkin(SKIN);
    SetClassification(CLASS_ID);
    // The allocation may give null, which is why Update tests the pointer before using it.
    m_pxMovementSystem = new (std::nothrow) Dosk_Movement_System(this);
    SetupDefaultMoves();
    s_xList.Insert(this);
}

Dosk_ClientEntity_Wibb::~Dosk_ClientEntity_Wibb() { s_xList.Remove(this); }

Dosk_ClientEntity_Wibb* Dosk_ClientEntity_Wibb::Create(const Orvan_Message* pxMessage)
{
    // Without a message the log entry carries sender 999 and classification 0.
    Orvan_EntityFactoryLog::Record("Dosk_ClientEntity_Wibb::Create", pxMessage ? pxMessage->uSender : 999,
                                   pxMessage ? pxMessage->uClassification : 0);
    Dosk_ClientEntity_Wibb* pxWibb = new (std::nothrow) Dosk_ClientEntity_Wibb();
    if (pxWibb)
        pxWibb->InitialiseFromUpdateMsg(pxMessage);
    return pxWibb;
}

// Turns the start of MOVE_USE into a trigger message for the object being used and reports it as
// handled, so the common player code does not see that move start. Other messages go on to the
// base class.
bool Dosk_ClientEntity_Wibb::HandleMessage(const Orvan_Message* pxMessage)
{
    // The move id fills bytes 4 to 7, so at least 8 bytes must be there before it is read.
    if (pxMessage && pxMessage->uType == Dosk_ServerEntity_Actor::MSG_MOVE_START && pxMessage->HasData(8) &&
        Orvan_BE_ReadU32(pxMessage->GetData() + 4) == MOVE_USE)
    {
        // A short start names no object: taken, nothing triggered.
        if (!pxMessage->HasData(40))
            return true;
        Orvan_Message* pxTrigger = Orvan_Network::CreateMessage(MSG_TRIGGER, 0, 0, nullptr);
        if (pxTrigger)
        {
            // The used object's id fills bytes 36 to 39, covered by the check for 40 bytes above.
            pxTrigger->uDestination = Orvan_BE_ReadU32(pxMessage->GetData() + 36);
            pxTrigger->uSender = GetGUID();
            pxTrigger->UseGuaranteedDelivery();
            Orvan_Network::Send(pxTrigger, true, true);
        }
        return true;
    }
    return Dosk_ClientEntity_Player::HandleMessage(pxMessage);
}

void Dosk_ClientEntity_Wibb::Update()
{
    m_uRequestFlags |= REQUEST_UPDATED;
    // In dance mode only its own command data is updated; movement, animation, dynamics and the
    // server message are all skipped.
    if (m_uRequestFlags & REQUEST_DANCE_MODE)
    {
        UpdateZUDCommandData();
        return;
    }
    // Has to come before the dynamics step, which steers by the head yaw and the jump flag set
    // from the controls.
    UpdateCommandData();
    if (m_pxMovementSystem)
        m_pxMovementSystem->Update();
    UpdateMotionAnims();
    UpdateAnimFlagEvents();
    // As for every character until models are drawn, the model's timers run here.
    if (Orvan_Animation* pxAnimation = GetAnimation())
        pxAnimation->UpdateTimers(-1.0f, false);
    UpdateWibbDynamics();
    MakeCommandMessageForServer();
    UpdateThoughtBubble();
    UpdatePosing();
    if (m_uDialogueAnimControllerHash != 0)
        UpdateDialogue();
}

void Dosk_ClientEntity_Wibb::UpdateCommandData()
{
    // Without a live owning player there are no controls to read, and the head keeps its last
    // angles.
    const Dosk_Player* pxPlayer = m_uOwnerGuid == NO_GUID ? nullptr : Dosk_Player::s_xList.FindLive(m_uOwnerGuid);
    if (!pxPlayer)
        return;
    UpdatePlayerCommandData(false);
    const float dt = Orvan_Timers::s_fGameTime;
    // The head angles feed back into themselves on each update, so a single NaN let in here would
    // never leave them.
    const float fLookX = std::isfinite(m_fControlLookHorizontal) ? m_fControlLookHorizontal : 0.0f;
    const float fLookY = std::isfinite(m_fControlLookVertical) ? m_fControlLookVertical : 0.0f;
    // Moves the yaw a fraction HEAD_RATE * dt of the way to its target. A look value of 1 aims at
    // pi/8 (22.5 degrees) of yaw, and on the next line at pi/4 (45 degrees) of pitch.
    m_fHeadYaw += HEAD_RATE * (HALF_PI * 0.25f * fLookX - m_fHeadYaw) * dt;
    m_fHeadPitch += HEAD_RATE * (HALF_PI * 0.5f * fLookY - m_fHeadPitch) * dt;
}

void Dosk_ClientEntity_Wibb::UpdateJumpRequest(const Dosk_Player_ControlData* pxData)
{
    // Both flags are dropped on each call, so a request lasts only as long as the data shows
    // BUTTON_JUMP; null data clears it.
    m_uActorFlags &= ~(FLAG_JUMP_REQUESTED | FLAG_JUMP_REQUESTED_2);
    if (pxData && (pxData->m_uButtons & BUTTON_JUMP))
        m_uActorFlags |= FLAG_JUMP_REQUESTED;
}

// Splits the stick into a forward and a turning part, measured from where her head points. With
// the head straight, stick (0, 1) crawls ahead, (1, 0) turns on the spot and (0, -1) crawls
// backwards.
void Dosk_ClientEntity_Wibb::UpdateWibbDynamics()
{
    Orvan_Physics_Object* pxBody = m_pxPhysicsObject;
    if (!pxBody)
        return;
    const float dt = Orvan_Timers::s_fGameTime;
    const float sx = std::isfinite(m_xRawStick.x) ? m_xRawStick.x : 0.0f;
    const float sy = std::isfinite(m_xRawStick.y) ? m_xRawStick.y : 0.0f;
    const float m = std::sqrt(sx * sx + sy * sy);
    float a = m != 0.0f ? std::atan2(sx, sy) : 0.0f;
    // Looking aside bends the crawl: with the stick fully forward and the head at pi/8, about 0.92
    // goes into speed and 0.38 into turning.
    a += m_fHeadYaw;
    const Orvan_Matrix_3x3 R = pxBody->GetOrientation();
    // The velocity is built along her own z axis and turned into the world by R, so she cannot
    // move sideways.
    pxBody->SetLinVelocity(R * Orvan_Vector_3(0.0f, 0.0f, CRAWL_SPEED * m * std::cos(a)));
    Orvan_Euler_3 xAngles;
    xAngles.FromMatrix(R);
    xAngles.y += TURN_RATE * m * std::sin(a) * dt;
    Orvan_Matrix_3x3 xTurned;
    xAngles.ToMatrix(xTurned);
    pxBody->SetOrientation(xTurned);
    // Capped at 1 so that a long frame lands on the target instead of overshooting it.
    const float k = std::min(1.0f, INPUT_SMOOTHING * dt);
    m_xSmoothedInput.x += (m * std::sin(a) - m_xSmoothedInput.x) * k;
    m_xSmoothedInput.y += (m * std::cos(a) - m_xSmoothedInput.y) * k;
    m_fYOrientation = xTurned.Heading();
    // Floor contact is required, so a jump request in mid-air does nothing.
    if (pxBody->IsInContactWithFloor() && (m_uActorFlags & FLAG_JUMP_REQUESTED))
        pxBody->ApplyImpulse(Orvan_Vector_3(0.0f, HOP_IMPULSE, 0.0f), true);
}

void Dosk_ClientEntity_Wibb::UpdateMotionAnims()
{
    if (Orvan_Animation* pxModel = GetAnimation())
    {
        // The four layers are started once and then only reweighted. Idle is missing from the
        // table below, so its weight is not touched here.
        if (!m_bLayersStarted)
        {
            for (u32 uHash : {ANIM_IDLE, ANIM_CRAWL, ANIM_TURN_NEGATIVE, ANIM_TURN_POSITIVE})
                PlayAnim(uHash, LAYER_FLAGS, 0.0f, true, 16, true, false, -1.0f, true, -1.0f, -1.0f, -1.0f, false);
            m_bLayersStarted = true;
        }
        const float fForward = m_xSmoothedInput.y, fTurn = m_xSmoothedInput.x;
        struct Layer
        {
            u32 uHash;
            float fShare;
        };
        // Smoothed input of -0.3 turn and 0.8 forward gives crawl 0.8, negative turn 0.3 and
        // positive turn 0; at most one turn layer has a share above zero.
        const Layer axLayers[] = {{ANIM_CRAWL, std::fabs(fForward)},
                                  {ANIM_TURN_NEGATIVE, std::max(-fTurn, 0.0f)},
                                  {ANIM_TURN_POSITIVE, std::max(fTurn, 0.0f)}};
        for (const Layer& l : axLayers)
        {
            Orvan_AnimationController_Animation* pxLayer = pxModel->GetControllerAnimationFromHash(l.uHash);
            if (!pxLayer)
                continue;
            // The crawl plays backwards while she crawls back: its controller is
            // made again when the direction turns.
            const bool bBackwards = l.uHash == ANIM_CRAWL && fForward < 0.0f;
            if (((pxLayer->GetFlags() & CONTROLLER_BACKWARDS) != 0) != bBackwards)
            {
                pxModel->DestroyController(l.uHash);
                pxLayer = PlayAnim(l.uHash, LAYER_FLAGS | (bBackwards ? CONTROLLER_BACKWARDS : 0), 0.0f, true, 16,
                                   true, false, -1.0f, true, -1.0f, -1.0f, -1.0f, false);
                if (!pxLayer)
                    continue;
            }
            if (Orvan_AnimationBlend* pxBlend = pxLayer->GetBlendToPreviousController())
                pxBlend->SetWeight(l.fShare);
            // A smaller share also plays slower: at 0.5 an animation of 1.2 seconds is stretched
            // to 2.4, so the limbs keep pace with the speed.
            if (const Orvan_Hierarchy_Anim* pxAnim = pxLayer->GetAnimation())
                pxLayer->SetDuration(pxAnim->m_fDuration / std::max(l.fShare, LEAST_SHARE));
        }
    }
    if (m_uRequestedUseGuid != NO_GUID)
        PlayAnim(ANIM_REACH, 0, 0.2f, true, 1, true, false, -1.0f, true, -1.0f, -1.0f, -1.0f, false);
}

bool Dosk_ClientEntity_Wibb::GetHeadEuler(Orvan_Euler_3& rxHead) const
{
    // Only pitch and yaw are written; z keeps whatever the caller put there.
    rxHead.x = m_fHeadPitch;
    rxHead.y = m_fHeadYaw;
    return true;
}

void Dosk_ClientEntity_Wibb::UpdateCamera()
{
    // The base camera comes first and remains in force when there is no owner, model or marker.
    Dosk_ClientEntity_Player::UpdateCamera();
    Orvan_Animation* pxModel = GetAnimation();
    if (m_uOwnerGuid == NO_GUID || !pxModel)
        return;
    // Poses the model at her current position before the marker is read, which would otherwise
    // still be where the last pose left it.
    pxModel->Update(GetCurrentPosition(), GetCurrentOrientation(), -1.0f, 0x03000000u);
    Orvan_Vector_3 xMarker(0.0f, 0.0f, 0.0f);
    Orvan_Matrix_3x3 xMarkerOrientation(1, 0, 0, 0, 1, 0, 0, 0, 1);
    if (!pxModel->GetMarkerLocationFromHash(Orvan_GetHashID(CAMERA_MARKER), &xMarker, &xMarkerOrientation, true, -1))
        return;
    // The setters below act on the selected camera, so her own has to be selected first.
    if (m_pxGameCamera && m_pxGameCamera->GetCameraIndex() < static_cast<unsigned int>(Orvan_Camera::MAX_CAMERAS))
        Orvan_Camera::SetCameraIndex(m_pxGameCamera->GetCameraIndex());
    Orvan_Camera::SetPosition(xMarker + Orvan_Vector_3(0.0f, CAMERA_DROP, 0.0f));
    // Multiplied on the right, the pitch turns about the marker's own x axis rather than the
    // world's.
    Orvan_Camera::SetOrientation(xMarkerOrientation * RotationX(CAMERA_PITCH));
}

void Dosk_ClientEntity_Wibb::UseExternalControlObject(bool bExternal)
{
    SetBBType(BB_TYPE);
    if (bExternal)
    {
        Dosk_ClientEntity_Player::UseExternalControlObject(true);
        return;
    }
    // The base call may leave her without a body, hence the test before the settings that make it
    // move like a vehicle.
    Dosk_ClientEntity_Player::UseExternalControlObject(false);
    if (!m_pxPhysicsObject)
        return;
    m_pxPhysicsObject->SetCollisionProxy(Orvan_Physics_Object::COLLISION_PROXY_BOX);
    m_pxPhysicsObject->SetActorMoveAsVehicle(true);
    SetPhysicsObjectAxisConstraint(Orvan_Physics_Object::AXIS_CONSTRAINT_LIMITED_TILT);
    // UpdateWibbDynamics sets the speed itself on each update; with zero friction the floor does
    // not brake it in between.
    m_pxPhysicsObject->SetFriction(0.0f);
}

void Dosk_ClientEntity_Wibb::UpdateRenderingPosition()
{
    if (!m_pxPhysicsObject)
        return;
    // Position and orientation come straight from the physics body, and the shape instance gets
    // the same pair so that both stay together.
    const Orvan_Vector_3 xPosition = m_pxPhysicsObject->GetPosition();
    const Orvan_Matrix_3x3 xOrientation = m_pxPhysicsObject->GetOrientation();
    ProcessNewPositionAndOrientationData(xPosition, MatrixToQuat(xOrientation), Orvan_Timers::s_fServerAbsoluteTime);
    m_xShapeInstance.SetNewPosAndOri(xPosition, xOrientation);
}

void Dosk_ClientEntity_Wibb::Render()
{
    if (!m_pxGameCamera)
    {
        Dosk_ClientEntity_Player::Render();
        return;
    }
    // Her model is drawn only into her own player's view.
    Orvan_Hierarchy_System::s_bJustRenderForCurCam = true;
    if (m_pxGameCamera->GetCameraIndex() < static_cast<unsigned int>(Orvan_Camera::MAX_CAMERAS))
        Orvan_Camera::SetCameraIndex(m_pxGameCamera->GetCameraIndex());
    Dosk_ClientEntity_Player::Render();
    // The flag is static and shared by all models, so it must be cleared again or later ones would
    // be held to a single camera too.
    Orvan_Hierarchy_System::s_bJustRenderForCurCam = false;
}

bool Dosk_ClientEntity_Wibb::GetThoughtBubbleSourceScreenPosition(Orvan_Vector_2& rxPosition, float& rfScale)
{
    // Her camera rides on her own model, so the bubble gets a fixed place on screen: at 1280 by
    // 720 that is (640, 216).
    rxPosition = Orvan_Vector_2(0.5f * static_cast<float>(Orvan_Viewport::Width),
                                0.3f * static_cast<float>(Orvan_Viewport::Height));
    rfScale = 3.0f;
    return true;
}
