/*
 * Runs the client side of a player-steered hand whose visible model is a separate physical object,
 * looked up by GUID. HandleMessage stores who is in control and starts a delay, after which Update
 * calls Activate. From then on Update drives gestures, turns controls into requests and strikes,
 * and sends the hand's state off through SendHandUpdate. Render copies the model's position into
 * m_xPosition and finds the ground below it, and the strikes and sounds in Update work from those
 * stored positions. m_uFlags ties the steps together: allowed flags arrive by message, request
 * flags come from input, and FLAG_BUSY blocks new actions during a grab or release.
 */
#include "game/characters/Dosk_ClientEntity_HandOfOshan.h"

#include "engine/animation/Orvan_Animation.h"
#include "engine/animation/Orvan_AnimationAttachment_PFX.h"
#include "engine/animation/Orvan_AnimationBlend.h"
#include "engine/animation/Orvan_AnimationController.h"
#include "engine/core/Orvan_Endian.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/core/Orvan_Timers.h"
#include "engine/core/Orvan_Viewport.h"
#include "engine/entity/Orvan_ClientEntity_PhysicalObject.h"
#include "engine/entity/Orvan_Entity_System.h"
#include "engine/entity/Orvan_Message.h"
#include "engine/entity/Orvan_Network.h"
#include "engine/particles/Orvan_PFX_Entity_Effect.h"
#include "engine/particles/Orvan_PFX_System.h"
#include "engine/physics/Orvan_LOS.h"
#include "engine/render/Orvan_Camera.h"
#include "engine/render/Orvan_Overlay_Quad.h"
#include "engine/sound/Orvan_Sound_Event_System.h"
#include "engine/sound/Orvan_Sound_System.h"
#include "game/actors/Dosk_ClientEntity_Player.h"
#include "game/actors/Dosk_Player.h"
#include "game/characters/Dosk_HandOfOshan_Message.h"
#include "game/core/Dosk_ClientEntity_CameraVolume.h"
#include "game/core/Dosk_GameCamera.h"
#include "game/core/Dosk_LOS.h"
#include "game/core/Dosk_Rumble_System.h"
#include "game/frontend/Dosk_PlayerUpgrades.h"
#include "game/npc/Dosk_ClientActor_NPC.h"
#include "game/objects/Dosk_ClientEntity_PhysicsObject.h"
#include "game/objects/Dosk_Damage_System.h"
#include "game/objects/Dosk_ServerEntity_PhysicalObject.h"
#include "game/render/Dosk_Material_System.h"
#include "game/render/Dosk_PFX_Effect.h"
#include "game/render/Dosk_SpecialFX.h"

#include <cmath>
#include <new>

// Statics in one source file are constructed from top to bottom, so this object must stay above
// s_xList to be constructed before it and destroyed after it.
static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_Hashed_List<Dosk_ClientEntity_HandOfOshan> Dosk_ClientEntity_HandOfOshan::s_xList(4);
f32 Dosk_ClientEntity_HandOfOshan::s_fScreenScrollRate = 0.01f;
bool Dosk_ClientEntity_HandOfOshan::s_bRenderTargetSquare = false;
// Horizontal distance from m_xPosition; StrikeNPCs ignores height and leaves out an NPC at exactly
// this range.
f32 Dosk_ClientEntity_HandOfOshan::s_fFlickRange = 1.2f;
f32 Dosk_ClientEntity_HandOfOshan::s_fFlickDamage = 200.0f;
f32 Dosk_ClientEntity_HandOfOshan::s_fLightningRange = 4.0f;
f32 Dosk_ClientEntity_HandOfOshan::s_fLightningDamage = 100.0f;
f32 Dosk_ClientEntity_HandOfOshan::s_fMovementAnimBlendSpeed = 0.02f;
// Share of the gap between the wanted and current yaw rate that is closed per unit of fStep.
f32 Dosk_ClientEntity_HandOfOshan::s_fRotationAcceleration = 0.05f;
f32 Dosk_ClientEntity_HandOfOshan::s_fActivationDelay = 0.5f;

// Update passes this table with a literal count of 10, so the array size and that count must
// change together.
const Orvan_Vector_3 Dosk_ClientEntity_HandOfOshan::axHOO_BRACELET_PFX_POSITIONS[10] = {
    {0.316683f, 1.45163f, 0.780795f},     {1.00517f, 1.52218f, 0.020185f},     {0.773424f, 1.49481f, 0.543384f},
    {-0.578036f, 1.42012f, -0.518654f},   {-0.136815f, 1.42679f, -0.821365f},  {-0.784013f, 1.45227f, -0.0624222f},
    {0.773424f, 1.49481f, -0.503016f},    {0.390108f, 1.45162f, -0.826371f},   {-0.650903f, 1.42013f, 0.479546f},
    {-0.190929f, 1.42679f, 0.810039f}};

namespace
{
typedef Orvan_CommandConsole OCC;
// The smallest positive normal float, used as a lower bound that leaves out zero and negative
// values.
constexpr float TUNING_MIN = 1.1754944e-38f;
constexpr float TUNING_MAX = 3.4028235e+38f;
// The animation hash doubles as the wanted controller ID, but a free one may be given instead, so
// StartGesture stores what GetID returns.
constexpr u32 GESTURE_FLAGS = Orvan_AnimationController::FLAG_ACTIVE | Orvan_AnimationController::FLAG_FIND_FREE_ID;
constexpr float GESTURE_TWEEN = 0.1f;
constexpr u32 BRACELET_EFFECT = 0xA955D068u;
constexpr u32 BRACELET_MARKER = 0x95F96E00u;
constexpr u32 HAND_MARKER = 0x00346332u;
constexpr u32 GLOW_EFFECT = 0xA287BAE8u;
constexpr u32 GROUND_EFFECT = 0x650A0312u;
constexpr u32 LIGHTNING_EFFECT = 0x3103462Cu;
constexpr u32 LIGHTNING_NPC_EFFECT = 0x1B1F5B00u;
constexpr u32 SOUND_EXIT = 0x6EFDA3E8u;
constexpr u32 SOUND_PICK_UP = 0xA06544E2u;
constexpr u32 SOUND_ACTIVATION = 0x70B6A53Cu;
constexpr u32 FLICK_ENTITY_EFFECT = 0x8980112Du;
constexpr int CHARACTER_YELA = 3;
constexpr u32 DEFAULT_EFFECT_FLAGS = 15;
constexpr int RUMBLE_FLICK = 12;
constexpr int RUMBLE_LIGHTNING = 13;
constexpr int RUMBLE_HIGHLIGHT = 1;
constexpr u32 DAMAGE_FLICK = 6;
constexpr u32 DAMAGE_LIGHTNING = 7;
const Orvan_Vector_3 ZERO(0.0f, 0.0f, 0.0f);
const Orvan_Matrix_3x3 IDENTITY(1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f);

// A hash with no matching event plays nothing.
void PlaySound(u32 uHash, const Orvan_Vector_3& xAt)
{
    if (const Orvan_Sound_Event* pxEvent = Orvan_Sound_Event_Lookup::FindEvent_CalledByMacro(uHash, false))
        Orvan_Sound_Event_System::PlayEvent(pxEvent, nullptr, &xAt, 1.0f);
}

// Idles differ from other gestures in two ways: they are looped when requested, and
// CanStartGesture lets them be interrupted before they finish.
bool IsIdle(u32 uHash)
{
    return uHash == Dosk_ClientEntity_HandOfOshan::ANIM_IDLE_OPEN || uHash == Dosk_ClientEntity_HandOfOshan::ANIM_IDLE_HOLD ||
           uHash == Dosk_ClientEntity_HandOfOshan::ANIM_IDLE_HOVER;
}

// The hashed list returns the address of its stored pointer, so a missing group has to be caught
// before the second dereference.
Orvan_AnimationController_Group* FindGroup(Orvan_Animation* pxModel, u32 uId)
{
    Orvan_AnimationController_Group** ppxGroup = pxModel->m_xGroupControllers.GetDataByHash(uId, true);
    return ppxGroup ? *ppxGroup : nullptr;
}

// The effect, made when there is none yet, else moved there.
void PlaceEffect(u32& ruEffect, u32 uHash, const Orvan_Vector_3& xAt, u16 usFlags)
{
    if (ruEffect == ORVAN_PFX_ID_NONE)
    {
        // The flags and hash count at creation alone; later calls just move the effect.
        const u32 uID = Orvan_PFX_Entity_Effect::Create(xAt, Orvan_Vector_3(0.0f, 0.0f, 1.0f), uHash, nullptr, usFlags);
        // Create reports failure as 0. Mapping that to ORVAN_PFX_ID_NONE makes the next call try
        // again.
        ruEffect = uID ? uID : ORVAN_PFX_ID_NONE;
        return;
    }
    if (Orvan_PFX_Entity_Effect* pxEffect = Orvan_PFX_System::s_xHandler.GetEntityEffect(ruEffect))
        pxEffect->SetPosition(xAt, false);
}

// IDs above ORVAN_PFX_LAST_ID are markers, not effects, and are kept from the handler. The field
// is reset in either case, so PlaceEffect can create a new effect later.
void DestroyEffect(u32& ruEffect)
{
    if (ruEffect <= ORVAN_PFX_LAST_ID)
        Orvan_PFX_System::s_xHandler.DestroyEffect(ruEffect);
    ruEffect = ORVAN_PFX_ID_NONE;
}
} // namespace

// Registers the addresses of the tuning statics, so the code that reads them needs no notice of a
// change.
void Dosk_ClientEntity_HandOfOshan::AddConsoleCommands()
{
    const OCC::REMOVE r = OCC::REMOVE_AT_RESET;
    OCC::AddVar(u"HandOfOshan.ScreenScrollRate", &s_fScreenScrollRate, 0.0f, 1.0f, r, 0);
    OCC::AddVar(u"HandOfOshan.RenderTargetingSquare", &s_bRenderTargetSquare, r, 0);
    OCC::AddVar(u"HandOfOshan.FlickDamageRadius", &s_fFlickRange, TUNING_MIN, TUNING_MAX, r, 0);
    OCC::AddVar(u"HandOfOshan.FlickDamage", &s_fFlickDamage, TUNING_MIN, TUNING_MAX, r, 0);
    OCC::AddVar(u"HandOfOshan.LightningDamageRadius", &s_fLightningRange, TUNING_MIN, TUNING_MAX, r, 0);
    OCC::AddVar(u"HandOfOshan.LightningDamage", &s_fLightningDamage, TUNING_MIN, TUNING_MAX, r, 0);
    OCC::AddVar(u"HandOfOshan.MovementAnimBlendSpeed", &s_fMovementAnimBlendSpeed, 0.0f, 1.0f, r, 0);
    OCC::AddVar(u"HandOfOshan.RotationAcceleration", &s_fRotationAcceleration, TUNING_MIN, TUNING_MAX, r, 0);
    OCC::AddVar(u"HandOfOshan.ActivationDelay", &s_fActivationDelay, TUNING_MIN, TUNING_MAX, r, 0);
}

Dosk_ClientEntity_HandOfOshan::Dosk_ClientEntity_HandOfOshan()
{
    SetClassification(CLASS_ID);
    // A starting value near the screen centre, for example 630 on a 1280 wide viewport.
    // UpdatePosition replaces it with the projected ground point.
    m_afScreenPosition[0] = static_cast<float>(Orvan_Viewport::Width) * 0.5f - 10.0f;
    m_afScreenPosition[1] = static_cast<float>(Orvan_Viewport::Height) * 0.5f - 10.0f;
    AddToUpdateableList();
    s_xList.Insert(this);
}

Dosk_ClientEntity_HandOfOshan::~Dosk_ClientEntity_HandOfOshan()
{
    s_xList.Remove(this);
    RemoveFromUpdateableList(false);
}

// The creation message goes through the normal HandleMessage path, and its result is not checked,
// so a hand is returned even if the message was not handled. The result is null when allocation
// fails.
Dosk_ClientEntity_HandOfOshan* Dosk_ClientEntity_HandOfOshan::Create(const Orvan_Message* pxMessage)
{
    Dosk_ClientEntity_HandOfOshan* pxHand = new (std::nothrow) Dosk_ClientEntity_HandOfOshan();
    if (pxHand && pxMessage)
        pxHand->HandleMessage(pxMessage);
    return pxHand;
}

// Other objects are held by GUID and looked up at each use, so one that has gone shows up as null
// instead of a dangling pointer.
const Dosk_Player* Dosk_ClientEntity_HandOfOshan::GetControllingPlayer() const
{
    return m_uControllingPlayer == NO_GUID ? nullptr : Dosk_Player::s_xList.FindLive(m_uControllingPlayer);
}

Orvan_ClientEntity_PhysicalObject* Dosk_ClientEntity_HandOfOshan::FindDisplayHand() const
{
    return m_uDisplayHandGuid == NO_GUID ? nullptr : Orvan_ClientEntity_PhysicalObject::s_xList.FindLive(m_uDisplayHandGuid);
}

Dosk_ClientEntity_CameraVolume* Dosk_ClientEntity_HandOfOshan::FindCameraVolume() const
{
    return Dosk_ClientEntity_CameraVolume::FindEntity(m_uCameraVolumeGuid);
}

// The visible model's position takes precedence; the entity's own position is the fallback while
// no display hand can be found.
const Orvan_Vector_3& Dosk_ClientEntity_HandOfOshan::GetCurrentPosition() const
{
    if (const Orvan_ClientEntity_PhysicalObject* pxHand = FindDisplayHand())
        return pxHand->GetCurrentPosition();
    return Orvan_Entity_Renderable::GetCurrentPosition();
}

// Returns true for the hand's own message types even when the payload is too short or names a
// missing player; such a message then changes nothing. Other types go to the base class.
bool Dosk_ClientEntity_HandOfOshan::HandleMessage(const Orvan_Message* pxMessage)
{
    if (!pxMessage)
        return false;
    switch (pxMessage->uType)
    {
    case MSG_CLIENT_UPDATE:
        // A short update is taken and ignored.
        if (pxMessage->HasData(Dosk_HandOfOshan_ServerToClient_Message::SIZE))
        {
            Dosk_HandOfOshan_ServerToClient_Message xUpdate;
            xUpdate.Read(pxMessage->GetData());
            xUpdate.Extract_Oshan(this, pxMessage->fTime);
        }
        return true;
    case MSG_ACTIVATE:
    {
        // The payload is two big-endian 32-bit GUIDs: the player entity at byte 0 and the camera
        // volume at byte 4.
        if (!pxMessage->HasData(8))
            return true;
        const u32 uPlayer = Orvan_BE_ReadU32(pxMessage->GetData());
        const Dosk_ClientEntity_Player* pxPlayer = Dosk_ClientEntity_Player::s_xList.FindLive(uPlayer);
        if (!pxPlayer)
            return true;
        // Forces Update to run SetupHandAnimations again for this activation.
        SetFlag(FLAG_ANIMS_SET_UP, false);
        m_fTiltWeight = 0.0f;
        m_uHeldGuid = NO_GUID;
        m_uHandControllerId = 0;
        m_uPickupGuid = NO_GUID;
        m_uHighlightedGuid = NO_GUID;
        m_uFlags &= ~(FLAG_DROP_REQUESTED | FLAG_PICK_UP_REQUESTED | FLAG_EXIT_REQUESTED);
        // Two different GUIDs are in play: uPlayer names the player's entity, while the controls
        // belong to its owner, a Dosk_Player. If that owner is not live, NO_GUID is stored and
        // Activate will not switch the hand on.
        m_uControllingPlayer = Dosk_Player::s_xList.FindLive(pxPlayer->GetOwnerGuid()) ? pxPlayer->GetOwnerGuid() : NO_GUID;
        m_uCameraVolumeGuid = Orvan_BE_ReadU32(pxMessage->GetData() + 4);
        // The volume gets the entity's GUID, not the owner's, because Render looks it up in the
        // Dosk_ClientEntity_Player list to find the camera.
        if (Dosk_ClientEntity_CameraVolume* pxVolume = FindCameraVolume())
            pxVolume->SetOwnerGuid(uPlayer);
        // Nothing is switched on yet. Update compares the time stored here with s_fActivationDelay
        // and then calls Activate.
        SetFlag(FLAG_ACTIVATION_PENDING, true);
        m_fActivationTime = Orvan_Timers::s_fLocalScaledTime;
        return true;
    }
    // This flag and the pick-up one below are gates: UpdateInput raises a request only while the
    // matching flag is set.
    case MSG_DROP_ALLOWED:
        if (pxMessage->HasData(1))
            SetFlag(FLAG_DROP_ALLOWED, pxMessage->GetData()[0] != 0);
        return true;
    case MSG_PICK_UP_ALLOWED:
        if (pxMessage->HasData(1))
            SetFlag(FLAG_PICK_UP_ALLOWED, pxMessage->GetData()[0] != 0);
        return true;
    default:
        return Orvan_Entity_Renderable::HandleMessage(pxMessage);
    }
}

// Does nothing for NO_GUID, for an object that has gone or for one without an animation, so
// callers can pass a stale GUID.
void Dosk_ClientEntity_HandOfOshan::Highlight(u32 uGUID, bool bOn) const
{
    if (uGUID == NO_GUID)
        return;
    if (Orvan_ClientEntity_PhysicalObject* pxObject = Orvan_ClientEntity_PhysicalObject::s_xList.FindLive(uGUID))
        if (Orvan_Animation* pxModel = pxObject->GetShapeInstance().GetAnimation())
            Dosk_SpecialFX::SetAnimationProjectFlag(pxModel, HIGHLIGHT, bOn);
}

// An ID of 0 means no gesture controller. Null is also returned if the model no longer has the
// stored one.
Orvan_AnimationController_Animation* Dosk_ClientEntity_HandOfOshan::HandController(Orvan_Animation* pxModel) const
{
    return pxModel && m_uHandControllerId ? pxModel->GetControllerAnimationFromHash(m_uHandControllerId) : nullptr;
}

// A gesture may start when none is running, when the last one has finished, or when an idle is
// playing. With no model the answer is true as well, and StartGesture then returns without doing
// anything.
bool Dosk_ClientEntity_HandOfOshan::CanStartGesture(Orvan_Animation* pxModel) const
{
    const Orvan_AnimationController_Animation* pxController = HandController(pxModel);
    return !pxController || pxController->IsFinished() || IsIdle(m_uCurrentAnimation);
}

// Tweens a new gesture in within GROUP_HAND. The stored controller ID and current animation change
// only on success, so after a failure the earlier gesture still counts as current and the request
// can be tried again.
void Dosk_ClientEntity_HandOfOshan::StartGesture(Orvan_Animation* pxModel, u32 uHash, u32 uExtraFlags)
{
    if (!pxModel)
        return;
    Orvan_AnimationBlend* pxBlend = new (std::nothrow) Orvan_AnimationBlend_Tween(GESTURE_TWEEN, false);
    if (!pxBlend)
        return;
    Orvan_AnimationController_Animation* pxController = pxModel->CreateControllerAnimation(
        uHash, GESTURE_FLAGS | uExtraFlags, 1, uHash, pxBlend, FindGroup(pxModel, GROUP_HAND));
    if (!pxController)
    {
        // The blend passes to the controller only if one was created; otherwise it is still owned
        // here.
        delete pxBlend;
        return;
    }
    pxController->ChangeState(Orvan_AnimationController_Animation::STATE_PLAYING);
    m_uHandControllerId = pxController->GetID();
    m_uCurrentAnimation = uHash;
}

// Builds the hand and tilt groups and the paused tilt controller. Existing groups and an existing
// tilt are left alone, so a repeat activation on the same model adds no duplicates.
void Dosk_ClientEntity_HandOfOshan::SetupHandAnimations(Orvan_Animation* pxModel)
{
    if (m_uHeldGuid == NO_GUID && !FindGroup(pxModel, GROUP_HAND))
    {
        Orvan_AnimationBlend* pxBlend = new (std::nothrow) Orvan_AnimationBlend(1.0f);
        // As in StartGesture, a blend that was not taken over must be freed here.
        if (pxBlend && !pxModel->CreateControllerGroup(GROUP_HAND, Orvan_AnimationController::FLAG_ACTIVE, 1, pxBlend,
                                                       nullptr))
            delete pxBlend;
        StartGesture(pxModel, ANIM_IDLE_OPEN, 0);
    }
    if (!FindGroup(pxModel, GROUP_TILT))
    {
        Orvan_AnimationBlend* pxBlend = new (std::nothrow) Orvan_AnimationBlend(1.0f);
        if (pxBlend &&
            !pxModel->CreateControllerGroup(GROUP_TILT, Orvan_AnimationController::FLAG_ACTIVE, 2, pxBlend, nullptr))
            delete pxBlend;
    }
    // The tilt sits in a group of its own, so hand gestures can be swapped without touching it.
    if (!pxModel->GetControllerAnimationFromHash(ANIM_TILT))
    {
        Orvan_AnimationBlend* pxBlend = new (std::nothrow) Orvan_AnimationBlend(1.0f);
        Orvan_AnimationController_Animation* pxTilt =
            pxBlend ? pxModel->CreateControllerAnimation(ANIM_TILT, Orvan_AnimationController::FLAG_ACTIVE, 1, ANIM_TILT,
                                                         pxBlend, FindGroup(pxModel, GROUP_TILT))
                    : nullptr;
        if (!pxTilt)
            delete pxBlend;
        else
        {
            // Held at its end: the tilt's weight stays 0.
            pxTilt->ChangeState(Orvan_AnimationController_Animation::STATE_PLAYING);
            pxTilt->SetParametricTimer(pxTilt->GetParametricEndTime(), false);
            pxTilt->ChangeState(Orvan_AnimationController_Animation::STATE_PAUSED);
        }
    }
    // With the ID at 0, HandController finds nothing, so later in the same Update FLAG_BUSY is
    // cleared and a requested animation other than the current one can start at once.
    m_uHandControllerId = 0;
    SetFlag(FLAG_ANIMS_SET_UP, true);
}

// The order matters. Stale references are dropped and gestures advanced before input is read,
// strikes follow input so they can see a gesture begun in this call, and the state is sent after
// both. Without a display hand the call ends early and nothing is sent.
void Dosk_ClientEntity_HandOfOshan::Update()
{
    const float fNow = Orvan_Timers::s_fLocalScaledTime;
    if (!(m_uFlags & FLAG_ACTIVE) && (m_uFlags & FLAG_ACTIVATION_PENDING))
    {
        // With a delay of 0.5 and a message handled at time 12.0, activation comes in the first
        // Update at 12.5 or later.
        if (fNow - s_fActivationDelay >= m_fActivationTime)
            Activate();
        else
        {
            // No object stays lit while the hand waits to start.
            Highlight(m_uHighlightedGuid, false);
            m_uHighlightedGuid = NO_GUID;
            return;
        }
    }
    Orvan_ClientEntity_PhysicalObject* pxDisplayHand = FindDisplayHand();
    if (!pxDisplayHand)
        return;
    // Scales time so that 0.02 gives a step of 2; the turning rates in UpdateInput are tuned to
    // this unit.
    const float fStep = 100.0f * Orvan_Timers::s_fGameTime;
    const Dosk_ClientEntity_PhysicsObject* pxHeld =
        m_uHeldGuid == NO_GUID ? nullptr : Dosk_ClientEntity_PhysicsObject::s_xList.FindLive(m_uHeldGuid);
    // The held object has gone. Both the GUID and FLAG_BUSY must be cleared, or the hand would
    // count as occupied and refuse new gestures and pick-ups.
    if (m_uHeldGuid != NO_GUID && !pxHeld)
    {
        m_uHeldGuid = NO_GUID;
        SetFlag(FLAG_BUSY, false);
    }
    Orvan_Animation* pxModel = pxDisplayHand->GetShapeInstance().GetAnimation();
    if ((m_uFlags & FLAG_ACTIVE) && pxModel)
    {
        pxDisplayHand->SetRenderFlags(pxDisplayHand->GetRenderFlags() | FLAG_ALWAYS_MOVING);
        if (!(m_uFlags & FLAG_ANIMS_SET_UP))
            SetupHandAnimations(pxModel);
        const Orvan_AnimationController_Animation* pxController = HandController(pxModel);
        // PickupObject and DropObject set FLAG_BUSY, and this is where it normally ends: when the
        // grab or release has played out, or when there is no controller left to wait for.
        if (!pxController ||
            (pxController->IsFinished() && (m_uCurrentAnimation == ANIM_GRAB || m_uCurrentAnimation == ANIM_RELEASE)))
            SetFlag(FLAG_BUSY, false);
        // A request equal to the current animation is skipped; otherwise an idle would restart on
        // every call.
        if (CanStartGesture(pxModel) && m_uRequestedAnimation != 0 && m_uRequestedAnimation != m_uCurrentAnimation)
        {
            // The old idle plays out under the tween instead of looping on.
            if (Orvan_AnimationController_Animation* pxOld = HandController(pxModel))
                pxOld->m_uFlags &= ~Orvan_AnimationController::FLAG_LOOP;
            StartGesture(pxModel, m_uRequestedAnimation,
                         IsIdle(m_uRequestedAnimation) ? Orvan_AnimationController::FLAG_LOOP : 0);
        }
    }
    m_uSquareColour =
        Orvan_ClientEntity_PhysicalObject::s_xList.FindLive(m_uPickupGuid) ? SQUARE_CAN_PICK_UP : SQUARE_NOTHING;
    UpdateInput(fStep, pxModel);
    UpdateSoundCentre();
    // ORVAN_PFX_ID_NONE means not tried yet. A failure is stored as ORVAN_PFX_ID_FAILED, which
    // stops a new attempt on each Update until Activate resets the field.
    if (m_uBraceletEffect == ORVAN_PFX_ID_NONE && pxModel)
    {
        m_uBraceletEffect = Dosk_PFX_ParticleObject::Create(axHOO_BRACELET_PFX_POSITIONS, 10, BRACELET_EFFECT, 0x20F);
        Orvan_AnimationAttachment_PFX* pxAttachment =
            m_uBraceletEffect != ORVAN_PFX_ID_NONE
                ? new (std::nothrow) Orvan_AnimationAttachment_PFX(m_uBraceletEffect, true)
                : nullptr;
        // Ties the effect's lifetime to the attachment, which is why ExitHandOfOshan does not
        // destroy the bracelet itself.
        if (pxAttachment)
            pxAttachment->m_uFlags |= Orvan_AnimationAttachment::FLAG_DESTROY_PAYLOAD;
        // An owned attachment that fails to link is deleted by the link.
        if (!pxAttachment || !pxAttachment->LinkAttachment(pxModel, BRACELET_MARKER, true))
            m_uBraceletEffect = ORVAN_PFX_ID_FAILED;
    }
    // UpdateInput tests the same upgrade bits before it starts the gestures, and these calls carry
    // out their strikes.
    const u32 uUpgrades = Dosk_PlayerUpgrades::GetAllFlags();
    if (uUpgrades & UPGRADE_FLICK)
        UpdateFlick();
    if (uUpgrades & UPGRADE_LIGHTNING)
        UpdateLightning();
    // Sent before the inactive check below, so a hand that has been switched off still reports
    // that state.
    SendHandUpdate();
    if (!(m_uFlags & FLAG_ACTIVE))
    {
        Highlight(m_uHighlightedGuid, false);
        m_uHighlightedGuid = NO_GUID;
        return;
    }
    const bool bHolding = m_uHeldGuid != NO_GUID;
    // A held object takes precedence over one that could be picked up.
    const u32 uTarget = bHolding ? m_uHeldGuid : m_uPickupGuid;
    // Acting on a change alone keeps the rumble to one pulse per new target. A target without an
    // animation is not recorded, so it is tried again on the next call.
    if (uTarget != m_uHighlightedGuid)
    {
        Highlight(m_uHighlightedGuid, false);
        m_uHighlightedGuid = NO_GUID;
        if (Orvan_ClientEntity_PhysicalObject* pxObject = Orvan_ClientEntity_PhysicalObject::s_xList.FindLive(uTarget))
            if (pxObject->GetShapeInstance().GetAnimation())
            {
                Highlight(uTarget, true);
                m_uHighlightedGuid = uTarget;
                Dosk_Rumble_System::PlayRumble(static_cast<DoskRumbleEffect>(RUMBLE_HIGHLIGHT), m_uGUID);
            }
    }
    // The glow colour is one shared value, set to red while holding and green for an object within
    // reach.
    if (m_uHighlightedGuid != NO_GUID)
        Dosk_SpecialFX::s_xGlowColour = bHolding ? Orvan_RGBA(1.0f, 0.0f, 0.0f, 1.0f) : Orvan_RGBA(0.0f, 1.0f, 0.0f, 1.0f);
}

// Packs the hand's state into a network message addressed to its own GUID. A message whose payload
// is too small is destroyed instead of sent.
void Dosk_ClientEntity_HandOfOshan::SendHandUpdate()
{
    Orvan_Message* pxMessage =
        Orvan_Network::CreateMessage(MSG_HAND_UPDATE, Dosk_HandOfOshan_ClientToServer_Message::SIZE, 0, nullptr);
    if (!pxMessage)
        return;
    if (!pxMessage->HasData(Dosk_HandOfOshan_ClientToServer_Message::SIZE))
    {
        Orvan_Network::DestroyMessage(pxMessage);
        return;
    }
    Dosk_HandOfOshan_ClientToServer_Message xUpdate;
    xUpdate.FillIn_Oshan(this);
    xUpdate.Write(pxMessage->GetData());
    pxMessage->uDestination = m_uGUID;
    pxMessage->uSender = m_uGUID;
    // While active, a lost update is made good by the next one. The inactive state is sent with
    // guaranteed delivery so that the change is not missed.
    if (!(m_uFlags & FLAG_ACTIVE))
        pxMessage->UseGuaranteedDelivery();
    Orvan_Network::Send(pxMessage, true, true);
}

void Dosk_ClientEntity_HandOfOshan::Activate()
{
    if (!GetControllingPlayer())
    {
        // FLAG_ACTIVATION_PENDING stays set, so later calls to Update try again until the player
        // can be found.
        SetFlag(FLAG_ACTIVE, false);
        return;
    }
    if (Dosk_ClientEntity_CameraVolume* pxVolume = FindCameraVolume())
    {
        // The volume is told directly through HandleMessage, without the network. ExitHandOfOshan
        // sends the matching type 4.
        Orvan_Message xActivate = {};
        xActivate.uType = 3;
        xActivate.uDestination = pxVolume->GetGUID();
        xActivate.uSender = m_uGUID;
        pxVolume->HandleMessage(&xActivate);
        const Dosk_CameraVolumeData& rxData = pxVolume->GetProperty();
        if (rxData.m_xShared.iType == Dosk_CameraVolumeData::TYPE_HAND_OF_OSHAN)
        {
            // Only the yaw is replaced; pitch and roll survive the round trip through Euler
            // angles. UpdateInput takes its steering axes from this matrix, so the stick follows
            // the volume's fixed angle.
            Orvan_Euler_3 xAngles;
            xAngles.FromMatrix(m_xOrientation);
            xAngles.y = rxData.m_xFixedAngle.fYaw;
            xAngles.ToMatrix(m_xOrientation);
            Orvan_Sound_System::SetUseAutomaticSoundCentre(false);
            UpdateSoundCentre();
        }
    }
    // Makes Update create the bracelet effect, and Render the other two, for this activation.
    m_uBraceletEffect = m_uGlowEffect = m_uGroundEffect = ORVAN_PFX_ID_NONE;
    // The sound is left to Render through a flag, because the display hand's position is read
    // there.
    m_uFlags = (m_uFlags | FLAG_ACTIVE | FLAG_ACTIVATION_SOUND) & ~FLAG_ACTIVATION_PENDING;
}

// Undoes Activate: sound centre, highlight, camera volume, flags and the two placed effects. The
// highlight is removed while its GUID is still known.
void Dosk_ClientEntity_HandOfOshan::ExitHandOfOshan()
{
    PlaySound(SOUND_EXIT, m_xHandPosition);
    Orvan_Sound_System::SetUseAutomaticSoundCentre(true);
    Highlight(m_uHighlightedGuid, false);
    m_uHighlightedGuid = NO_GUID;
    if (Dosk_ClientEntity_CameraVolume* pxVolume = FindCameraVolume())
    {
        Orvan_Message xDeactivate = {};
        xDeactivate.uType = 4;
        xDeactivate.uDestination = pxVolume->GetGUID();
        xDeactivate.uSender = m_uGUID;
        pxVolume->HandleMessage(&xDeactivate);
    }
    m_uHeldGuid = NO_GUID;
    m_uPickupGuid = NO_GUID;
    m_uFlags &= ~(FLAG_ACTIVE | FLAG_ACTIVATION_PENDING);
    DestroyEffect(m_uGlowEffect);
    DestroyEffect(m_uGroundEffect);
}

// Turns the controls into a movement direction, a yaw change, gestures and request flags. It does
// not move the hand, pick up or drop anything itself.
void Dosk_ClientEntity_HandOfOshan::UpdateInput(float fStep, Orvan_Animation* pxModel)
{
    const Dosk_Player* pxPlayer = GetControllingPlayer();
    if (!pxPlayer)
        return;
    const Dosk_Player_ControlData& c = *pxPlayer->GetControlData();
    const bool bHolding = Dosk_ClientEntity_PhysicsObject::s_xList.FindLive(m_uHeldGuid) != nullptr;
    // Leaving is refused while an object is held. Unlike the pick-up and drop requests, this flag
    // is not cleared on the next call; MSG_ACTIVATE clears it.
    if ((c.m_uButtons & BUTTON_EXIT) && !bHolding)
        SetFlag(FLAG_EXIT_REQUESTED, true);
    // Steering along the hand's own axes, level.
    const Orvan_Matrix_3x3& M = m_xOrientation;
    // With an identity orientation the side axis is (-1, 0, 0) and the forward axis (0, 0, -1), so
    // pushing the stick fully up gives a direction of -m_fMovementSpeed along z.
    const Orvan_Vector_3 xSide(-M[0], 0.0f, -M[6]);
    Orvan_Vector_3 xForward(-M[2], 0.0f, -M[8]);
    const float fLength = std::sqrt(xForward.LengthSquared());
    // Dropping y shortens the forward axis when the hand is pitched: at 60 degrees its length is
    // 0.5, which would halve the speed. A zero length is left alone to avoid dividing by it.
    if (fLength > 0.0f)
        xForward = xForward * (1.0f / fLength);
    const float fStickX = std::isfinite(c.m_fStickX) ? c.m_fStickX : 0.0f;
    const float fStickY = std::isfinite(c.m_fStickY) ? c.m_fStickY : 0.0f;
    m_xHandDirection = xSide * (fStickX * m_fMovementSpeed) + xForward * (fStickY * m_fMovementSpeed);
    m_xHandDirection.y = 0.0f;
    m_fTiltWeight = 0.0f;
    if (m_uFlags & FLAG_ROTATION_ALLOWED)
    {
        Orvan_Euler_3 xAngles;
        xAngles.FromMatrix(m_xOrientation);
        // m_fYawRate carries over from call to call, so a single NaN let in here would stay in it
        // for good.
        const float fTurn = std::isfinite(c.m_fDPadX) ? c.m_fDPadX : 0.0f;
        // Eases the rate towards the input. With acceleration 0.05, a step of 2 and full input, it
        // goes from 0 to 0.1 and then 0.19, and the first call adds 0.02 * 0.1 * 2 = 0.004 to the
        // yaw. Releasing the input slows the turn in the same way.
        m_fYawRate += s_fRotationAcceleration * (fTurn - m_fYawRate) * fStep;
        xAngles.y += 0.02f * m_fYawRate * fStep;
        xAngles.ToMatrix(m_xOrientation);
    }
    const u32 uUpgrades = Dosk_PlayerUpgrades::GetAllFlags();
    const bool bFree = !(m_uFlags & FLAG_BUSY) && m_uHeldGuid == NO_GUID;
    // The test against the current animation stops a held button from repeating the strike until
    // another animation has taken over. If both strike buttons are down, lightning is tried first,
    // and once started it blocks the flick.
    if ((uUpgrades & UPGRADE_LIGHTNING) && (c.m_uButtons & BUTTON_LIGHTNING) && bFree && CanStartGesture(pxModel) &&
        m_uCurrentAnimation != ANIM_LIGHTNING)
    {
        // Rearms the one-shot strike in UpdateLightning for the new gesture.
        SetFlag(FLAG_LIGHTNING_DONE, false);
        StartGesture(pxModel, ANIM_LIGHTNING, 0);
    }
    if ((uUpgrades & UPGRADE_FLICK) && (c.m_uButtons & BUTTON_FLICK) && bFree && CanStartGesture(pxModel) &&
        m_uCurrentAnimation != ANIM_FLICK)
    {
        SetFlag(FLAG_FLICK_DONE, false);
        StartGesture(pxModel, ANIM_FLICK, 0);
    }
    // Both requests are rebuilt on each call and so last only as long as the button is held. They
    // are cleared before the busy check, so none survives into a grab or release.
    m_uFlags &= ~(FLAG_PICK_UP_REQUESTED | FLAG_DROP_REQUESTED);
    if (m_uFlags & FLAG_BUSY)
        return;
    if (m_uHeldGuid == NO_GUID)
    {
        if ((m_uFlags & FLAG_PICK_UP_ALLOWED) && (c.m_uButtons & BUTTON_PICK_UP) && CanStartGesture(pxModel) &&
            m_uCurrentAnimation != ANIM_GRAB)
            SetFlag(FLAG_PICK_UP_REQUESTED, true);
    }
    else if ((m_uFlags & FLAG_DROP_ALLOWED) && (c.m_uButtons & BUTTON_DROP))
        SetFlag(FLAG_DROP_REQUESTED, true);
}

// Takes hold of the current pick-up candidate. If that object has gone, nothing changes. FLAG_BUSY
// stays on until Update sees the grab finish or finds no controller.
void Dosk_ClientEntity_HandOfOshan::PickupObject()
{
    Dosk_ClientEntity_PhysicsObject* pxObject = Dosk_ClientEntity_PhysicsObject::s_xList.FindLive(m_uPickupGuid);
    if (!pxObject)
        return;
    m_uHeldGuid = m_uPickupGuid;
    pxObject->SetRenderFlags(pxObject->GetRenderFlags() | FLAG_ALWAYS_MOVING);
    m_uFlags = (m_uFlags | FLAG_BUSY) & ~FLAG_PICK_UP_REQUESTED;
    PlaySound(SOUND_PICK_UP, m_xHandPosition);
}

// The reverse of PickupObject: the object loses its always-moving flag, and FLAG_BUSY now covers
// the release animation.
void Dosk_ClientEntity_HandOfOshan::DropObject()
{
    Dosk_ClientEntity_PhysicsObject* pxObject = Dosk_ClientEntity_PhysicsObject::s_xList.FindLive(m_uHeldGuid);
    if (!pxObject)
        return;
    pxObject->SetRenderFlags(pxObject->GetRenderFlags() & ~FLAG_ALWAYS_MOVING);
    m_uHeldGuid = NO_GUID;
    m_uFlags = (m_uFlags | FLAG_BUSY) & ~FLAG_DROP_REQUESTED;
}

// Damages live NPCs inside a vertical cylinder around m_xPosition. An NPC offset by (0.6, 3, 0.8)
// is at distance 1.0 and is hit at range 1.2, whatever its height. A return inside the lambda
// skips one NPC, not the whole loop.
void Dosk_ClientEntity_HandOfOshan::StrikeNPCs(float fRange, float fDamage, u32 uType, bool bUnitDirection,
                                               bool bEffect) const
{
    Dosk_ClientActor_NPC::s_xList.ForEach([&](Dosk_ClientActor_NPC* pxNPC) {
        if (pxNPC->IsDestroyed())
            return;
        Orvan_Vector_3 d = pxNPC->GetCurrentPosition() - m_xPosition;
        d.y = 0.0f;
        const float fDistance = std::sqrt(d.LengthSquared());
        // Written as a negated less-than so that a NaN distance is rejected too.
        if (!(fDistance < fRange))
            return;
        // Without bUnitDirection the damage direction keeps the length of the offset. An NPC
        // exactly at the centre gets a zero vector in both modes.
        if (bUnitDirection && fDistance > 0.0f)
            d = d * (1.0f / fDistance);
        Dosk_Damage_System::DealDamage(m_uGUID, pxNPC->GetGUID(), d, fDamage, static_cast<DOSK_DAMAGETYPE>(uType), 0, 0,
                                       ZERO, 1);
        if (!bEffect)
            return;
        Orvan_Message* pxMessage = Orvan_Network::CreateMessage(MSG_PFX, Dosk_ServerEntity_PhysicalObject::PFX_BYTES,
                                                                pxNPC->GetClassification(), nullptr);
        // Damage has been dealt by now, so a failed message costs only the visual effect.
        if (!pxMessage || !pxMessage->HasData(Dosk_ServerEntity_PhysicalObject::PFX_BYTES))
        {
            if (pxMessage)
                Orvan_Network::DestroyMessage(pxMessage);
            return;
        }
        u8* p = pxMessage->GetData();
        // Just two fields are filled in below, the effect hash at byte 0 and the attach flag at
        // byte 32, so the rest must be zeroed first.
        for (u32 i = 0; i < Dosk_ServerEntity_PhysicalObject::PFX_BYTES; ++i)
            p[i] = 0;
        Orvan_BE_WriteU32(p, LIGHTNING_NPC_EFFECT);
        Orvan_BE_WriteU32(p + 32, Dosk_ServerEntity_PhysicalObject::PFX_ATTACH);
        pxMessage->uDestination = pxNPC->GetGUID();
        pxMessage->uSender = m_uGUID;
        Orvan_Network::Send(pxMessage, true, true);
    });
}

// Waits for the flick animation to reach its midpoint, then strikes once. FLAG_FLICK_DONE blocks
// further strikes until UpdateInput starts a new flick.
void Dosk_ClientEntity_HandOfOshan::UpdateFlick()
{
    Orvan_ClientEntity_PhysicalObject* pxDisplayHand = FindDisplayHand();
    Orvan_Animation* pxModel = pxDisplayHand ? pxDisplayHand->GetShapeInstance().GetAnimation() : nullptr;
    const Orvan_AnimationController_Animation* pxController = HandController(pxModel);
    if (!pxController || pxController->GetAnimationHash() != ANIM_FLICK || (m_uFlags & FLAG_FLICK_DONE))
        return;
    // Half the length of the animation: a start of 0 and an end of 1.2 give a strike once the
    // timer reaches 0.6.
    const float fHalf = (pxController->GetParametricEndTime() - pxController->GetParametricStartTime()) * 0.5f;
    if (pxController->GetTimer() < fHalf)
        return;
    SetFlag(FLAG_FLICK_DONE, true);
    StrikeNPCs(s_fFlickRange, s_fFlickDamage, DAMAGE_FLICK, true, false);
    // Positive y points down, so the ray starts 0.5 above the hand and, at 2.5 long, ends 2.0
    // below it.
    const Orvan_Vector_3 xStart = m_xPosition + Orvan_Vector_3(0.0f, -0.5f, 0.0f);
    const Orvan_LOS_InputData xInput(xStart, Orvan_Vector_3(0.0f, 1.0f, 0.0f), m_uGUID, 2.5f);
    Orvan_LOS_OutputData xOutput = *Orvan_LOS::TestAgainstEnvironment(&xInput);
    // The environment's result is handed on, so the entity search starts from that hit and can
    // replace it.
    Orvan_Entity_System::FindEntityInLOS(&xInput, &xOutput);
    u32 uEffect = FLICK_ENTITY_EFFECT;
    // A GUID of 0 means no entity was hit, so the ground material picks the effect. Entities and
    // materials not listed keep the default.
    if (xOutput.m_uGUID == 0)
        switch (Dosk_Material_System::GetMaterialTypeFromMaterialID(static_cast<short>(xOutput.m_uMaterial)))
        {
        case 10: uEffect = 0x157F4BF5u; break;
        case 14: uEffect = 0x28FD1201u; break;
        case 15: uEffect = 0xC34827FCu; break;
        case 16: uEffect = 0x4542C7A5u; break;
        case 17: uEffect = 0x0AD10115u; break;
        default: break;
        }
    // The material effects point up, away from the ground; the default one points along x.
    const Orvan_Vector_3 xDirection =
        uEffect == FLICK_ENTITY_EFFECT ? Orvan_Vector_3(1.0f, 0.0f, 0.0f) : Orvan_Vector_3(0.0f, -1.0f, 0.0f);
    Orvan_PFX_Entity_Effect::Create(m_xPosition, xDirection, uEffect, nullptr, DEFAULT_EFFECT_FLAGS);
    Dosk_Rumble_System::PlayRumble(static_cast<DoskRumbleEffect>(RUMBLE_FLICK), m_xPosition);
}

// Works like UpdateFlick, with its own done flag, but puts its effect at the hand marker, and
// StrikeNPCs also sends an effect to each NPC it hits.
void Dosk_ClientEntity_HandOfOshan::UpdateLightning()
{
    Orvan_ClientEntity_PhysicalObject* pxDisplayHand = FindDisplayHand();
    Orvan_Animation* pxModel = pxDisplayHand ? pxDisplayHand->GetShapeInstance().GetAnimation() : nullptr;
    const Orvan_AnimationController_Animation* pxController = HandController(pxModel);
    if (!pxController || pxController->GetAnimationHash() != ANIM_LIGHTNING || (m_uFlags & FLAG_LIGHTNING_DONE))
        return;
    const float fHalf = (pxController->GetParametricEndTime() - pxController->GetParametricStartTime()) * 0.5f;
    if (pxController->GetTimer() < fHalf)
        return;
    SetFlag(FLAG_LIGHTNING_DONE, true);
    Orvan_Vector_3 xAt(0.0f, 0.0f, 0.0f);
    if (!pxModel->GetMarkerLocationFromHash(HAND_MARKER, &xAt, nullptr, true, -1))
        xAt = ZERO;
    Orvan_PFX_Entity_Effect::Create(xAt, Orvan_Vector_3(0.0f, 0.0f, 1.0f), LIGHTNING_EFFECT, nullptr,
                                    DEFAULT_EFFECT_FLAGS);
    Dosk_Rumble_System::PlayRumble(static_cast<DoskRumbleEffect>(RUMBLE_LIGHTNING), m_xPosition);
    StrikeNPCs(s_fLightningRange, s_fLightningDamage, DAMAGE_LIGHTNING, false, true);
}

// Casts a ray down from the hand to find the ground, then stores both the hover point above it and
// its place on the screen.
void Dosk_ClientEntity_HandOfOshan::UpdatePosition(const Orvan_Vector_3& xPosition)
{
    const Dosk_ClientEntity_PhysicsObject* pxHeld = Dosk_ClientEntity_PhysicsObject::s_xList.FindLive(m_uHeldGuid);
    const Orvan_Vector_3 xStart(m_xPosition.x, xPosition.y, m_xPosition.z);
    // The held object hangs below the hand, so it is left out of the test; otherwise the ray would
    // stop on it.
    const Orvan_LOS_InputData xInput(xStart, Orvan_Vector_3(0.0f, 1.0f, 0.0f), pxHeld ? m_uHeldGuid : NO_GUID,
                                     GROUND_RAY);
    const Orvan_LOS_OutputData* pxOutput = Dosk_LOS::TestAgainstEverythingExceptActorsAndAwakeHooObjects(&xInput);
    const bool bHit = pxOutput && pxOutput->m_fFraction < GROUND_RAY;
    m_xHandPosition = xPosition;
    // m_fFraction is a distance along the ray, not a 0 to 1 share: from y = -3, a value of 2 puts
    // the ground at y = -1. With no hit, the end of the ray is used.
    m_xHandPosition.y = xStart.y + (bHit ? pxOutput->m_fFraction : GROUND_RAY);
    Orvan_Vector_3 xScreen = m_xHandPosition;
    Orvan_Camera::ProjectWorldCoordsToScreenSpace(xScreen, true);
    m_afScreenPosition[0] = xScreen.x;
    m_afScreenPosition[1] = xScreen.y;
    // Lifted after the projection, so the screen position marks the ground itself while
    // m_xHandPosition floats above it.
    m_xHandPosition.y -= HOVER_HEIGHT;
}

void Dosk_ClientEntity_HandOfOshan::Render()
{
    Orvan_ClientEntity_PhysicalObject* pxDisplayHand = FindDisplayHand();
    if (!(m_uFlags & FLAG_ACTIVE) || !pxDisplayHand)
        return;
    // Refreshes the centre that StrikeNPCs and the flick's ray use, so the strikes in Update
    // depend on a Render having run.
    m_xPosition = pxDisplayHand->GetCurrentPosition();
    UpdatePosition(m_xPosition);
    if (m_uFlags & FLAG_ACTIVATION_SOUND)
    {
        PlaySound(SOUND_ACTIVATION, pxDisplayHand->GetCurrentPosition());
        SetFlag(FLAG_ACTIVATION_SOUND, false);
    }
    if (Orvan_Animation* pxModel = pxDisplayHand->GetShapeInstance().GetAnimation())
    {
        Orvan_Vector_3 xMarker(0.0f, 0.0f, 0.0f);
        // If the marker is not found, the glow stays where it was last placed.
        if (pxModel->GetMarkerLocationFromHash(HAND_MARKER, &xMarker, nullptr, true, -1))
            PlaceEffect(m_uGlowEffect, GLOW_EFFECT, xMarker, DEFAULT_EFFECT_FLAGS);
        // The ground effect shows only in the camera of the volume's owner.
        u16 usFlags = DEFAULT_EFFECT_FLAGS;
        // A camera index of 2 gives the mask 1 << 2 = 4. If any lookup fails, the default of 15
        // stands. PlaceEffect uses the mask at creation alone, so the choice holds until the
        // effect is destroyed and made again.
        if (Dosk_ClientEntity_CameraVolume* pxVolume = FindCameraVolume())
            if (const Dosk_ClientEntity_Player* pxOwner = Dosk_ClientEntity_Player::s_xList.FindLive(pxVolume->GetOwnerGuid()))
                if (const Dosk_GameCamera* pxCamera = pxOwner->GetGameCamera())
                    if (pxCamera->GetCameraIndex() < 32)
                        usFlags = static_cast<u16>(1u << pxCamera->GetCameraIndex());
        PlaceEffect(m_uGroundEffect, GROUND_EFFECT, m_xHandPosition, usFlags);
    }
    if (s_bRenderTargetSquare)
    {
        Orvan_Overlay_Quad xSquare;
        // Centres a 20 by 20 square on the projected point.
        xSquare.SetRectXY(m_afScreenPosition[0] - 10.0f, m_afScreenPosition[1] - 10.0f, 20.0f, 20.0f);
        xSquare.SetColour(m_uSquareColour);
        xSquare.Render(true);
    }
}

// Sets a listener position for each active camera that has a player. The loop switches the global
// camera index, so the current one is saved first and put back at the end.
void Dosk_ClientEntity_HandOfOshan::UpdateSoundCentre()
{
    Orvan_Sound_System::SetUseAutomaticSoundCentre(false);
    const unsigned int uCurrent = Orvan_Camera::GetCameraIndex();
    int iListener = 0;
    for (unsigned int uCamera = 0; uCamera < static_cast<unsigned int>(Orvan_Camera::MAX_CAMERAS); ++uCamera)
    {
        if (!Orvan_Camera::IsCameraActive(uCamera))
            continue;
        // Must come before GetPosition and GetOrientation below, which report on the selected
        // camera.
        Orvan_Camera::SetCameraIndex(uCamera);
        const Dosk_ClientEntity_Player* pxFound = nullptr;
        // ForEach cannot be stopped early, so the !pxFound test keeps the first match.
        Dosk_ClientEntity_Player::s_xList.ForEach([&](Dosk_ClientEntity_Player* p) {
            if (!pxFound && !p->IsDestroyed() && p->IsActive() && p->GetGameCamera() &&
                p->GetGameCamera()->GetCameraIndex() == uCamera)
                pxFound = p;
        });
        // A player of type CHARACTER_YELA hears from the hand's position, others from their
        // camera. The orientation is the camera's in both cases.
        if (pxFound)
            Orvan_Sound_System::SetSoundCentre(iListener,
                                               pxFound->GetCharacterType() == CHARACTER_YELA ? m_xHandPosition
                                                                                             : Orvan_Camera::GetPosition(),
                                               Orvan_Camera::GetOrientation());
        // Counts active cameras, with or without a player, so listener numbers have no gaps: with
        // cameras 0 and 2 active, camera 2 is listener 1.
        ++iListener;
    }
    if (uCurrent < static_cast<unsigned int>(Orvan_Camera::MAX_CAMERAS))
        Orvan_Camera::SetCameraIndex(uCurrent);
}
