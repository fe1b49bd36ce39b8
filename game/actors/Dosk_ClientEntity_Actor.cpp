/*
 * Runs the client half of an actor: it turns messages into state, plays animations and keeps
 * speech, physics and targeting in step. Messages enter through HandleMessage, while Update
 * advances the current move before the gamescene sequence, animation events, posing and dialogue.
 * Animation requests go through PlayAnim, which resolves a table column or takes a hash directly,
 * to StartAnimation, and the ID of the main controller is remembered for later requests. SetSkin
 * must supply a model before anything can play, and an animation table is needed too unless the
 * caller passes a hash.
 */
#include "game/actors/Dosk_ClientEntity_Actor.h"
#include "game/core/Dosk_OnModelAnimation_System.h"

#include "ai/core/Rulk_Project_System.h"
#include "engine/animation/Orvan_AnimTable.h"
#include "engine/animation/Orvan_Animation.h"
#include "engine/animation/Orvan_AnimationAttachment.h"
#include "engine/animation/Orvan_AnimationBlend.h"
#include "engine/animation/Orvan_Animation_System.h"
#include "engine/animation/Orvan_Hierarchy_Anim.h"
#include "engine/core/Orvan_Endian.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/entity/Orvan_Blueprint_System.h"
#include "engine/entity/Orvan_Message.h"
#include "engine/entity/Orvan_Network.h"
#include "engine/particles/Orvan_PFX_Entity_Effect.h"
#include "engine/particles/Orvan_PFX_System.h"
#include "engine/physics/Orvan_Dynamic_Extents.h"
#include "engine/physics/Orvan_LOS.h"
#include "engine/physics/Orvan_Physics_Object.h"
#include "engine/render/Orvan_Texture_Management.h"
#include "engine/sound/Orvan_Sound_Event_System.h"
#include "game/actors/Dosk_Actor_Message.h"
#include "game/actors/Dosk_ClientEntity_Player.h"
#include "game/actors/Dosk_DeathVolume_Moves.h"
#include "game/actors/Dosk_Flinch_Moves.h"
#include "game/actors/Dosk_Movement_System.h"
#include "game/actors/Dosk_Moves.h"
#include "game/actors/Dosk_ServerEntity_Actor.h"
#include "game/core/Dosk_Animation_Posable.h"
#include "game/core/Dosk_Dialogue_Manager.h"
#include "game/core/Dosk_Dynamic_Extents.h"
#include "game/npc/Dosk_ServerActor_NPC.h"

#include <new>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_Hashed_List<Dosk_ClientEntity_Actor> Dosk_ClientEntity_Actor::s_xList(32);
float Dosk_ClientEntity_Actor::s_fMinFidgetTime = 12.0f;

namespace
{
// Line tests whose options carry this pass through actors.
constexpr u32 LOS_IGNORE_ACTORS = 0x80;
// Option bits of the play-animation message.
constexpr u32 PLAY_OPTION_LOOP = 0x1;
// These message bits do not share the numbering of the controller flags they switch on, so
// HandleMessage translates them one by one.
constexpr u32 PLAY_OPTION_20000 = 0x4;
constexpr u32 PLAY_OPTION_40000 = 0x400;
constexpr u32 PLAY_ANIM_BYTES = 16;
// Dialogue event options.
constexpr u32 DIALOGUE_EVENT_BYTES = 12;
// Both bits may be set together, and the line then has to pass both tests.
constexpr u32 DIALOGUE_UNLESS_IN_COMBAT = 0x1;
constexpr u32 DIALOGUE_ONLY_TAUNTED = 0x2;
// Table flag bytes.
constexpr u8 TABLE_FLAG_40000 = 0x40;
constexpr u8 TABLE_FLAG_20000 = 0x20;
} // namespace

Dosk_ClientEntity_Actor::Dosk_ClientEntity_Actor()
{
    SetClassification(CLASSIFICATION);
    s_xList.Insert(this);
}

Dosk_ClientEntity_Actor::~Dosk_ClientEntity_Actor()
{
    s_xList.Remove(this);
    // Effects are held by ID, so one that has already gone is not found and is skipped. A live one
    // is marked finished and not deleted here.
    const u32 auEffects[] = {m_uShadowPFX, m_uGroundRingPFX};
    for (u32 uID : auEffects)
        if (Orvan_PFX_Effect* pxEffect = Orvan_PFX_System::s_xHandler.GetEffect(uID))
            pxEffect->m_iState = Orvan_PFX_Effect::STATE_FINISHED;
    delete m_pxMovementSystem;
    m_pxMovementSystem = nullptr;
    delete m_pxOnModelAnimation;
    m_pxOnModelAnimation = nullptr;
}

// The returned actor has already handled its creating message, including a deactivation if that
// message says it is inactive. Returns null when the allocation fails.
Orvan_Entity_Client* Dosk_ClientEntity_Actor::Create(const Orvan_Message* pxMessage)
{
    Dosk_ClientEntity_Actor* pxActor = new (std::nothrow) Dosk_ClientEntity_Actor();
    if (pxActor != nullptr)
        pxActor->InitialiseFromUpdateMsg(pxMessage);
    return pxActor;
}

// ---------------------------------------------------------------------------
// Animation

void Dosk_ClientEntity_Actor::LookUpAnim(unsigned int uAnim, u32& ruHash, u8& rucFlags) const
{
    // Both outputs get defaults first, so the early return leaves them defined. Page and column
    // count from 0: a table of 3 rows accepts pages 0 to 2, and page 3 yields NO_ANIM.
    ruHash = NO_ANIM;
    rucFlags = Orvan_AnimTable::s_xDefaultAnimFlags;
    const Orvan_AnimTable* pxTable = m_pxAnimTable;
    const u32 uPage = GetCurrentAnimTablePage();
    if (pxTable == nullptr || pxTable->m_appuStates[0] == nullptr || uPage >= pxTable->m_uRows ||
        uAnim >= pxTable->m_uColumns)
        return;
    ruHash = pxTable->GetAnimHash(0, uPage, uAnim);
    rucFlags = pxTable->GetAnimFlags(0, uPage, uAnim);
}

u32 Dosk_ClientEntity_Actor::ResolveAnimHash(unsigned int uAnim, bool bActualHash, u8* pucFlags) const
{
    // A direct hash returns before pucFlags is written, so a caller must initialise that byte
    // itself or ignore it, as PlayAnim does.
    if (bActualHash)
        return uAnim;
    u32 uHash = NO_ANIM;
    u8 ucFlags = 0;
    LookUpAnim(uAnim, uHash, ucFlags);
    if (pucFlags != nullptr)
        *pucFlags = ucFlags;
    return uHash;
}

// Returns the controller now playing, or null if nothing could start. Only a successful main
// animation replaces the remembered ID, so an overlay such as talking leaves the main one tracked,
// and so does a failed request.
Orvan_AnimationController_Animation* Dosk_ClientEntity_Actor::PlayAnim(unsigned int uAnim, unsigned int uFlags,
                                                                      float fBlendIn, bool bActualHash,
                                                                      unsigned int uPriority, bool bRestart, bool bMain,
                                                                      float fBlendOut, bool bAnimatedTween,
                                                                      float fStartTime, float fEndTime, float fDuration,
                                                                      bool bForceNew)
{
    Orvan_Animation* pxAnimation = GetAnimation();
    if (pxAnimation == nullptr || (m_pxAnimTable == nullptr && !bActualHash))
        return nullptr;
    // This records the kind of the latest request and is set even if the animation then fails to
    // start.
    SetActorFlags(FLAG_ACTUAL_HASH, bActualHash);
    u8 ucTableFlags = 0;
    const u32 uHash = ResolveAnimHash(uAnim, bActualHash, &ucTableFlags);
    if (!bActualHash)
        uFlags = WithTableFlags(uFlags, ucTableFlags);
    Orvan_AnimationController_Animation* pxController =
        StartAnimation(pxAnimation, uHash, uFlags, fBlendIn, uPriority, bRestart, bMain, fBlendOut, bAnimatedTween,
                       fStartTime, fEndTime, fDuration, bForceNew, m_uCurrentAnimControllerHash, true);
    if (pxController != nullptr && bMain)
        m_uCurrentAnimControllerHash = pxController->GetID();
    return pxController;
}

// Only adds flags: one the caller has already set stays set when the table byte lacks it. A byte
// of 0x60 adds both flags, 0x20 only PLAY_FLAG_20000.
u32 Dosk_ClientEntity_Actor::WithTableFlags(u32 uFlags, u8 ucTableFlags)
{
    if (ucTableFlags & TABLE_FLAG_40000)
        uFlags |= PLAY_FLAG_40000;
    if (ucTableFlags & TABLE_FLAG_20000)
        uFlags |= PLAY_FLAG_20000;
    return uFlags;
}

// Shared by body and non-body models: uCurrentID names the controller that may be reused, and
// bBody says whether the actor's cut flag applies. Returns null for an empty hash, an animation
// that is not loaded or a refused controller.
Orvan_AnimationController_Animation*
Dosk_ClientEntity_Actor::StartAnimation(Orvan_Animation* pxModel, u32 uHash, u32 uFlags, float fBlendIn,
                                        unsigned int uPriority, bool bRestart, bool bMain, float fBlendOut,
                                        bool bAnimatedTween, float fStartTime, float fEndTime, float fDuration,
                                        bool bForceNew, u32 uCurrentID, bool bBody)
{
    if (pxModel == nullptr || uHash == 0 || uHash == NO_ANIM)
        return nullptr;
    if (Orvan_Animation_System::s_xHandler.GetAnimationByHash(uHash) == nullptr)
        return nullptr;
    // A controller counts as the same request if its hash and matched flags agree and it has not
    // ended or finished. With bForceNew the search is skipped, and the old controller is left
    // alone.
    if (!bForceNew)
        if (Orvan_AnimationController_Animation* pxCurrent =
                uCurrentID != 0 ? pxModel->GetControllerAnimationFromHash(uCurrentID) : nullptr)
            if (pxCurrent->GetAnimationHash() == uHash &&
                pxCurrent->GetState() != Orvan_AnimationController_Animation::STATE_ENDED && !pxCurrent->IsFinished() &&
                (pxCurrent->GetFlags() & PLAY_FLAGS_MATCHED) == (uFlags & PLAY_FLAGS_MATCHED))
            {
                // Without a restart the running controller is returned as it stands, so the new
                // blend, times and duration are ignored. With one it is destroyed and the code
                // below builds its replacement.
                if (!bRestart)
                    return pxCurrent;
                pxModel->DestroyController(pxCurrent->GetID());
            }
    // Only the body's main animations take the cut the previous one asked for.
    if (bMain && bBody)
    {
        // The flag is used for this animation before it is rewritten for the next, so the order
        // matters. A blend-out of -2 makes the following main animation start with no blend-in,
        // while the usual -1 clears the flag. This must also come before negative blend-outs are
        // replaced below, or the -2 would be lost.
        if (m_uActorFlags & FLAG_CUT_NEXT_MAIN)
            fBlendIn = 0.0f;
        SetActorFlags(FLAG_CUT_NEXT_MAIN, fBlendOut <= -2.0f);
    }
    // A negative blend-out means none was given: a main animation gets 0, an overlay copies its
    // blend-in. StartTalking passes 0.2 in and -1 out as an overlay, so it blends for 0.2 both
    // ways.
    if (fBlendOut < 0.0f)
        fBlendOut = bMain ? 0.0f : fBlendIn;

    // With both times zero, as in the MSG_TO_IDLE request, a plain blend is enough. Any other pair
    // takes a tween and marks the controller as blended.
    Orvan_AnimationBlend* pxBlend = nullptr;
    if (fBlendIn == 0.0f && fBlendOut == 0.0f)
        pxBlend = new (std::nothrow) Orvan_AnimationBlend(1.0f);
    else
    {
        if (bAnimatedTween)
            pxBlend = new (std::nothrow) Orvan_AnimationBlend_AnimatedTween(fBlendIn, fBlendOut, false);
        else
            pxBlend = new (std::nothrow) Orvan_AnimationBlend_Tween(fBlendIn, fBlendOut, false);
        uFlags |= PLAY_FLAG_BLENDED;
    }
    // Main animations are placed under the movement group, which lets ClearAnimations destroy them
    // together. Overlays get no group, and neither does a main animation when the group is not
    // found.
    Orvan_AnimationController_Group* pxGroup = nullptr;
    if (bMain)
        if (Orvan_AnimationController_Group** ppxGroup =
                pxModel->m_xGroupControllers.GetDataByHash(GetMovementAnimationGroup(), true))
            pxGroup = *ppxGroup;
    Orvan_AnimationController_Animation* pxController =
        pxModel->CreateControllerAnimation(uHash, uFlags | PLAY_FLAGS_CREATE, uPriority, uHash, pxBlend, pxGroup);
    if (pxController == nullptr)
    {
        // A refused controller leaves the blend with its maker.
        delete pxBlend;
        return nullptr;
    }
    // Zero is a real value for these three, so only a negative number leaves the controller's own
    // setting. They are applied before the controller is put into the playing state.
    if (fStartTime >= 0.0f)
        pxController->SetParametricStartTime(fStartTime);
    if (fEndTime >= 0.0f)
        pxController->SetParametricEndTime(fEndTime);
    if (fDuration >= 0.0f)
        pxController->SetDuration(fDuration);
    pxController->ChangeState(Orvan_AnimationController_Animation::STATE_PLAYING);
    return pxController;
}

u32 Dosk_ClientEntity_Actor::GetAnimFlagsLastFrame() const
{
    const Orvan_Animation* pxAnimation = GetAnimation();
    return pxAnimation != nullptr ? pxAnimation->GetFlagsForAllAnimsLastFrame() : 0;
}

Orvan_AnimationController_Animation* Dosk_ClientEntity_Actor::GetCurrentAnimationController() const
{
    // The controller is looked up by ID at each call, so no pointer is held that could outlive it.
    Orvan_Animation* pxAnimation = GetAnimation();
    if (pxAnimation == nullptr || m_uCurrentAnimControllerHash == 0)
        return nullptr;
    return pxAnimation->GetControllerAnimationFromHash(m_uCurrentAnimControllerHash);
}

bool Dosk_ClientEntity_Actor::GetAverageAnimSpeed(unsigned int uAnim, float& rfSpeed, bool bActualHash) const
{
    // The speed is written only on success, so callers must test the result. It comes from the
    // loaded animation itself, and nothing needs to be playing.
    const u32 uHash = ResolveAnimHash(uAnim, bActualHash, nullptr);
    if (uHash == 0 || uHash == NO_ANIM)
        return false;
    const Orvan_Hierarchy_Anim* pxAnim = Orvan_Animation_System::s_xHandler.GetAnimationByHash(uHash);
    if (pxAnim == nullptr)
        return false;
    rfSpeed = pxAnim->m_fMovementSpeed;
    return true;
}

Orvan_Animation* Dosk_ClientEntity_Actor::AllocateAnim(unsigned int uSkinHash) const
{
    return new (std::nothrow) Dosk_Animation_Posable(uSkinHash);
}

void Dosk_ClientEntity_Actor::ClearAnimations()
{
    // The move is aborted and the system reset while the controllers still exist; only then are
    // the group's children destroyed. Overlays started without a group are not touched here.
    if (m_pxMovementSystem != nullptr)
    {
        m_pxMovementSystem->AbortCurrentMove(true);
        m_pxMovementSystem->Reset();
    }
    if (Orvan_Animation* pxAnimation = GetAnimation())
        if (Orvan_AnimationController_Group** ppxGroup =
                pxAnimation->m_xGroupControllers.GetDataByHash(GetMovementAnimationGroup(), true))
            (*ppxGroup)->DestroyAllChildControllers();
    delete m_pxOnModelAnimation;
    m_pxOnModelAnimation = nullptr;
    // Clearing the ready flag goes with deleting the on-model system, which InitOnModelAnim has to
    // set up again.
    m_uActorFlags &= ~FLAG_ON_MODEL_ANIM_READY;
}

void Dosk_ClientEntity_Actor::CreateMovementGroup()
{
    Orvan_Animation* pxAnimation = GetAnimation();
    if (pxAnimation == nullptr)
        return;
    // The blend passes to the group only if the group is created; otherwise it still belongs to
    // this method and is deleted. Deleting null after a failed allocation does nothing.
    Orvan_AnimationBlend* pxBlend = new (std::nothrow) Orvan_AnimationBlend(1.0f);
    if (pxAnimation->CreateControllerGroup(GetMovementAnimationGroup(), MOVEMENT_GROUP_FLAGS, MOVEMENT_GROUP_ORDER,
                                           pxBlend, nullptr) == nullptr)
        delete pxBlend;
}

void Dosk_ClientEntity_Actor::SetSkin(unsigned int uSkinHash)
{
    // The skin can be set once: with a model already present the call does nothing, so this cannot
    // swap one skin for another.
    if (uSkinHash == 0 || GetAnimation() != nullptr)
        return;
    Orvan_Animation* pxAnimation = AllocateAnim(uSkinHash);
    if (pxAnimation == nullptr)
        return;
    // The model has to be attached first, because the calls after it fetch it through
    // GetAnimation.
    m_xShapeInstance.SetAnimation(pxAnimation, uSkinHash);
    ClearAnimations();
    CreateMovementGroup();
    InitOnModelAnim();
}

void Dosk_ClientEntity_Actor::RemoveAllAnimations() { ClearAnimations(); }

void Dosk_ClientEntity_Actor::ResetAnimations(bool bUpdateMotionAnims)
{
    // Moves are reset even when there is no model; the group and the on-model animation are
    // rebuilt only when there is one.
    ClearAnimations();
    if (GetAnimation() == nullptr)
        return;
    CreateMovementGroup();
    InitOnModelAnim();
    if (bUpdateMotionAnims)
        UpdateMotionAnims();
}

void Dosk_ClientEntity_Actor::ResetIdleFidgetVars()
{
    m_fIdleFidgetTimer = 0.0f;
    m_uIdleFidgetAnimHash = 0;
}

void Dosk_ClientEntity_Actor::SetAnimTable(unsigned int uTableHash)
{
    // A zero hash keeps the table already in use, but the on-model hash is still cleared and the
    // rest of the setup still runs.
    if (uTableHash != 0)
        m_pxAnimTable = Orvan_AnimTable_System::s_xHandler.GetTableByHash(uTableHash);
    // Only the playable characters' tables carry an on-model animation.
    m_uOnModelAnimHash = 0;
    if (uTableHash == 0x002E06C1 || uTableHash == 0x05EDA773 || uTableHash == 0x0032B08B || uTableHash == 0x062DD2BC)
    {
        u32 uHash = NO_ANIM;
        u8 ucFlags = 0;
        // The column is read from the page current at this moment. NO_ANIM is stored as 0, which
        // is how this field says there is none.
        LookUpAnim(ON_MODEL_ANIM_COLUMN, uHash, ucFlags);
        m_uOnModelAnimHash = uHash == NO_ANIM ? 0 : uHash;
    }
    if (Orvan_Animation* pxAnimation = GetAnimation())
        pxAnimation->m_uEntityGUID = GetGUID();
    InitOnModelAnim();
}

// The hash is stored even if no blueprint is found. Each parameter is optional, and the linked
// models and the texture need a model, so SetSkin has to come before this call for them to take
// effect.
void Dosk_ClientEntity_Actor::InitialiseFromBlueprint(unsigned int uBlueprintHash)
{
    m_uBlueprintHash = uBlueprintHash;
    Orvan_Blueprint* pxBlueprint = nullptr;
    if (!Orvan_Blueprint_System::GetBlueprint(BLUEPRINT_GROUP, uBlueprintHash, pxBlueprint) || pxBlueprint == nullptr)
        return;
    Orvan_Value xValue;
    if (pxBlueprint->GetParameterValue(PARAM_ANIM_TABLE, xValue))
        SetAnimTable(xValue.GetHash());
    Orvan_Animation* pxAnimation = GetAnimation();
    // Builds a child model and hangs it on a bone, with an alpha of 1 when the blueprint gives
    // none. Once linked, the child is left to the parent; if the link is refused it is deleted
    // here.
    const auto LinkAtBone = [&](u32 uSkinParam, u32 uAlphaParam, u32 uBone, int iID) {
        Orvan_Value xSkin;
        if (pxAnimation == nullptr || pxAnimation->GetSkin() == nullptr ||
            !pxBlueprint->GetParameterValue(uSkinParam, xSkin) || xSkin.GetHash() == 0)
            return;
        Orvan_Animation* pxChild = new (std::nothrow) Orvan_Animation(xSkin.GetHash());
        if (pxChild == nullptr)
            return;
        Orvan_Value xAlpha;
        pxChild->SetAlpha(pxBlueprint->GetParameterValue(uAlphaParam, xAlpha) ? xAlpha.GetFloat() : 1.0f, false);
        if (!pxAnimation->LinkAnimation(pxChild, uBone, true, iID))
            delete pxChild;
    };
    LinkAtBone(PARAM_ACCESSORY_SKIN, PARAM_ACCESSORY_ALPHA, ACCESSORY_BONE, ATTACH_ACCESSORY);
    LinkAtBone(PARAM_HALO_SKIN, PARAM_HALO_ALPHA, HALO_BONE, ATTACH_HALO);
    if (pxBlueprint->GetParameterValue(PARAM_FADE_AFTER_DEATH, xValue))
        SetActorFlags(FLAG_FADE_AFTER_DEATH, xValue.GetBool());
    Orvan_Value xLeft, xRight;
    // Eyelids come as a pair: if either hash is absent or zero, neither is attached. The flag
    // takes the result of the attachment, so Update runs the eyelids only after a success.
    if (pxBlueprint->GetParameterValue(PARAM_LEFT_EYELID, xLeft) && xLeft.GetHash() != 0 &&
        pxBlueprint->GetParameterValue(PARAM_RIGHT_EYELID, xRight) && xRight.GetHash() != 0)
        SetActorFlags(FLAG_EYELIDS, Dosk_OnModelAnimation_System::AttachEyelids(
                                        pxAnimation, xLeft.GetHash(), xRight.GetHash(), ATTACH_LEFT_EYELID,
                                        ATTACH_RIGHT_EYELID));
    // A texture the level has not loaded draws the material's own (-1).
    if (pxAnimation != nullptr && pxBlueprint->GetParameterValue(PARAM_TEXTURE, xValue))
        pxAnimation->m_iTextureOverride = Orvan_Texture_Management::GetIndexFromHashID(xValue.GetHash());
}

void Dosk_ClientEntity_Actor::SetCollisionObject(int iIndex)
{
    if (m_pxPhysicsObject == nullptr)
        return;
    // An index with no collision object leaves the present shape in place.
    if (const Orvan_Collision_Object* pxObject = Orvan_Dynamic_Extents::GetCollisionObject(iIndex, 0, NO_GUID))
        m_pxPhysicsObject->SetCollisionObject(pxObject);
}

void Dosk_ClientEntity_Actor::SetBBType(u32 eType)
{
    // The type is recorded even without a physics object; in that case no shape is chosen for it
    // here.
    m_eBBType = eType;
    if (m_pxPhysicsObject != nullptr)
        SetCollisionObject(Dosk_Dynamic_Extents::GetCollisionBoxFromBBType(static_cast<DOSK_BB_TYPE>(eType)));
}

// ---------------------------------------------------------------------------
// Pose

const Orvan_Vector_3& Dosk_ClientEntity_Actor::GetCurrentPosition() const
{
    // A move that is not velocity based dictates the position itself, so the movement system's
    // output is returned while it is current. Otherwise the entity's own position holds.
    if (m_pxMovementSystem != nullptr)
        if (const Dosk_Move* pxMove = m_pxMovementSystem->GetCurrentMove())
            if (!pxMove->IsVelocityBased())
                return m_pxMovementSystem->m_xOutputPosition;
    return Orvan_Entity_Renderable::GetCurrentPosition();
}

const Orvan_Matrix_3x3& Dosk_ClientEntity_Actor::GetCurrentOrientation() const
{
    // Orientation is decided by a different property of the move than position, so one may come
    // from the movement system and the other from the entity.
    if (m_pxMovementSystem != nullptr)
        if (const Dosk_Move* pxMove = m_pxMovementSystem->GetCurrentMove())
            if (!pxMove->GetUseOwnerOri())
                return m_pxMovementSystem->m_xOutputOrientation;
    return Orvan_Entity_Renderable::GetCurrentOrientation();
}

void Dosk_ClientEntity_Actor::GetCurrentVelocity(Orvan_Vector_3& rxVelocity) const
{
    if (m_pxPhysicsObject != nullptr)
    {
        // The physics object reports both velocities in one call; the angular one is dropped.
        Orvan_Vector_3 xAngular;
        m_pxPhysicsObject->GetVelocities(rxVelocity, xAngular);
        return;
    }
    Orvan_Entity_Renderable::GetCurrentVelocity(rxVelocity);
}

void Dosk_ClientEntity_Actor::TeleportTo(const Orvan_Vector_3& xPosition, const Orvan_Matrix_3x3& xOrientation)
{
    Orvan_Entity_Renderable::TeleportTo(xPosition, xOrientation);
    // The physics object is moved as well and its momentum cleared, so that the old motion does
    // not carry on from the new place.
    if (m_pxPhysicsObject != nullptr)
    {
        m_pxPhysicsObject->TeleportTo(xPosition);
        m_pxPhysicsObject->SetOrientation(xOrientation);
        m_pxPhysicsObject->ZeroMomentum();
    }
    // An unfinished death-volume move respawns there instead, at once.
    if (m_pxMovementSystem != nullptr)
        if (Dosk_Move* pxMove = m_pxMovementSystem->GetCurrentMove(); pxMove != nullptr && pxMove->GetHash() == MOVE_DEATH_VOLUME)
            static_cast<Dosk_Move_DeathVolume*>(pxMove)->TakeTeleport(xPosition, xOrientation);
}

bool Dosk_ClientEntity_Actor::LOSTest(const Orvan_LOS_InputData* pxInput, Orvan_LOS_OutputData* pxOutput)
{
    // With the pass-through option the actor reports no hit without its shape being tested. A null
    // input goes on to the base test.
    if (pxInput != nullptr && (pxInput->m_uOptions & LOS_IGNORE_ACTORS) != 0)
        return false;
    return Orvan_ClientEntity_PhysicalObject::LOSTest(pxInput, pxOutput);
}

void Dosk_ClientEntity_Actor::SetTargetable(bool bTargetable)
{
    // Targeting is recorded twice, in the actor's flag and in the base. MSG_DEACTIVATE switches
    // off only the base, so this flag keeps its value while the actor is inactive.
    SetActorFlags(FLAG_TARGETABLE, bTargetable);
    Dosk_ClientEntity_PhysicalObject::SetTargetable(bTargetable);
}

void Dosk_ClientEntity_Actor::RequestPunch(bool bPunch) { SetActorFlags(FLAG_PUNCH_REQUESTED, bPunch); }

// ---------------------------------------------------------------------------
// Frame and messages

void Dosk_ClientEntity_Actor::Update()
{
    Orvan_Entity::Update();
    // The move goes first, so that the sequence, events and posing after it work with the move as
    // it stands this frame.
    if (m_pxMovementSystem != nullptr)
        m_pxMovementSystem->Update();
    UpdateGamesceneAnimSequence();
    UpdateAnimFlagEvents();
    UpdateCodeAnimFlagEvents();
    UpdatePosing();
    if (m_uActorFlags & FLAG_EYELIDS)
        UpdateEyelids();
    // The ID is non-zero only while a talk animation is being tracked, so silent actors skip the
    // dialogue queries.
    if (m_uDialogueAnimControllerHash != 0)
        UpdateDialogue();
}

void Dosk_ClientEntity_Actor::InitialiseFromUpdateMsg(const Orvan_Message* pxMessage)
{
    // The message must be handled first: the next call takes no arguments and depends on state
    // already stored in the actor.
    HandleMessage(pxMessage);
    InitialiseShapePositionAndOrientation();
    if (pxMessage == nullptr || !pxMessage->HasData(Dosk_Message_Actor_ClientUpdate::SIZE))
        return;
    // Waiting additions are filed before the search, so that an actor still waiting is not taken
    // for an absent one.
    Orvan_Entity_Client::s_xUpdateableList.FilePending();
    const u32 uPacked = Orvan_BE_ReadU32(pxMessage->GetData() + Dosk_Message_Actor_ClientUpdate::OFFSET_PACKED);
    if (Orvan_Entity_Client::s_xUpdateableList.FindByGuid(GetGUID()) == nullptr)
    {
        // The server half was woken before this half existed (in the level's
        // chunk, or by a spawner): the activation that puts a client half in
        // the list never reached it, so its first update does.
        if (!(uPacked & Dosk_Message_Actor_ClientUpdate::BIT_ACTIVE))
            return;
        AddToUpdateableList();
        Orvan_Entity_Client::s_xUpdateableList.FilePending();
    }
    if (uPacked & Dosk_Message_Actor_ClientUpdate::BIT_ACTIVE)
    {
        // Code animation flags that are already set after the first message are dealt with now and
        // do not wait for the next Update.
        if (m_uCodeAnimFlags != 0)
            UpdateCodeAnimFlagEvents();
        return;
    }
    // The actor is listed but its server half is inactive, so it sends itself a deactivation and
    // leaves by the same path as any other. The message needs no data because that case reads
    // none.
    Orvan_Message xDeactivate{};
    xDeactivate.uType = MSG_DEACTIVATE;
    xDeactivate.uDestination = GetGUID();
    xDeactivate.uSender = GetGUID();
    xDeactivate.uDataSize = 0;
    xDeactivate.pData = nullptr;
    HandleMessage(&xDeactivate);
}

// Returns true when the message is used up. Types with a case here go no further; others are
// offered to the movement system, then to the base. Data too short for its type is dropped but
// still counts as handled.
bool Dosk_ClientEntity_Actor::HandleMessage(const Orvan_Message* pxMessage)
{
    if (pxMessage == nullptr)
        return false;
    const u8* pucData = pxMessage->GetData();
    switch (pxMessage->uType)
    {
    case MSG_TO_IDLE:
    {
        if (Orvan_Entity_Client::s_xUpdateableList.FindByGuid(GetGUID()) == nullptr)
            AddToUpdateableList();
        m_uActorFlags &= ~FLAG_HIT_REACTION;
        // No restart is asked for, so an idle already running with the same matched flags carries
        // on undisturbed.
        PlayAnim(ANIM_IDLE, 0x410008, 0.0f, false, 16, false, true, -1.0f, true, -1.0f, -1.0f, -1.0f, false);
        // A default-constructed sequence takes the place of whatever the actor was last given.
        HandleGamesceneAnimSequenceData(Rulk_Gamescene_AnimSequenceData());
        return true;
    }
    case MSG_ACTIVATE:
        if (Orvan_Entity_Client::s_xUpdateableList.FindByGuid(GetGUID()) == nullptr)
            AddToUpdateableList();
        // Deactivation switched the base's targeting off, so it is switched on again here if the
        // actor still counts as targetable.
        if (GetIsTargetable())
            Dosk_ClientEntity_PhysicalObject::SetTargetable(true);
        // A buddy that wakes in the middle of a line joins the talking.
        if (IsBuddy(false))
            SyncToPlayer();
        return true;
    case MSG_DEACTIVATE:
        RemoveFromUpdateableList(true);
        Dosk_ClientEntity_PhysicalObject::SetTargetable(false);
        // Player characters keep their linked effects while inactive; other actors lose them.
        if (!IsPlayerCharacter(m_eCharacterType))
            UnlinkAllPFX(GetAnimation());
        return true;
    case MSG_CLIENT_UPDATE:
    {
        // An update shorter than its layout is ignored.
        if (!pxMessage->HasData(Dosk_Message_Actor_ClientUpdate::SIZE))
            return true;
        // The old value has to be saved before the update is extracted, which overwrites it.
        const u32 eOldAllegiance = m_eAllegiance;
        Dosk_Message_Actor_ClientUpdate xUpdate;
        xUpdate.Read(pucData);
        xUpdate.Extract_Actor(this, pxMessage->fTime);
        ProcessClientUpdate(xUpdate.xPhysicalObject, pxMessage->fTime, true);
        // On a change of allegiance this overrides the update's targetable bit: going from 1 to 3
        // makes the actor targetable even if the bit was clear. With no change the bit stands.
        if (m_eAllegiance != eOldAllegiance)
            SetTargetable(m_eAllegiance == 3 || m_eAllegiance == 4);
        return true;
    }
    case MSG_ANIM_SEQUENCE:
        if (pxMessage->HasData(Rulk_Gamescene_AnimSequenceData::BYTES))
        {
            Rulk_Gamescene_AnimSequenceData xData;
            xData.Read(pucData);
            ReceiveGamesceneAnimSequence(xData);
        }
        return true;
    case MSG_PLAY_ANIM:
        if (pxMessage->HasData(PLAY_ANIM_BYTES))
        {
            // The animation hash is at byte 0, the options at 8 and the blend-in time at 12; the
            // word at 4 is not read. Options of 0x401 give looping and PLAY_FLAG_40000. The hash
            // is used directly, so no animation table is needed.
            const u32 uOptions = Orvan_BE_ReadU32(pucData + 8);
            u32 uFlags = 0;
            if (uOptions & PLAY_OPTION_LOOP)
                uFlags |= PLAY_FLAG_LOOP;
            if (uOptions & PLAY_OPTION_20000)
                uFlags |= PLAY_FLAG_20000;
            if (uOptions & PLAY_OPTION_40000)
                uFlags |= PLAY_FLAG_40000;
            PlayAnim(Orvan_BE_ReadU32(pucData), uFlags, Orvan_BE_ReadF32(pucData + 12), true, 16, false, true, -1.0f,
                     true, -1.0f, -1.0f, -1.0f, false);
        }
        return true;
    case MSG_DIALOGUE_EVENT:
        if (pxMessage->HasData(DIALOGUE_EVENT_BYTES))
        {
            // A line held back by its options still counts as handled, so it is not passed on to
            // the movement system. The talk animation starts only if the dialogue manager accepts
            // the event.
            const u32 uOptions = Orvan_BE_ReadU32(pucData + 8);
            if ((uOptions & DIALOGUE_UNLESS_IN_COMBAT) && Rulk_Project_System::IsEngagedInPlayerCombat())
                return true;
            if ((uOptions & DIALOGUE_ONLY_TAUNTED) && GetGUID() != Dosk_Dialogue_Manager::s_uTauntedPlayerGuid)
                return true;
            if (Dosk_Dialogue_Manager::PlayDialogueEvent(Orvan_BE_ReadU32(pucData), GetGUID(), pucData[4] != 0,
                                                         (m_uActorFlags & FLAG_ANNOUNCER) != 0))
                StartTalking();
        }
        return true;
    default:
        break;
    }
    if (m_pxMovementSystem != nullptr && m_pxMovementSystem->HandleMessage(pxMessage))
        return true;
    return Dosk_ClientEntity_PhysicalObject::HandleMessage(pxMessage);
}

// ---------------------------------------------------------------------------
// Dialogue and buddies

void Dosk_ClientEntity_Actor::SetCurrentDialogueNameIndex(int iIndex)
{
    // The index follows each call, but announcer status is settled by the first one and later
    // indices do not alter it.
    m_iDialogueNameIndex = iIndex;
    if (m_uActorFlags & FLAG_DIALOGUE_NAME_SEEN)
        return;
    m_uActorFlags |= FLAG_DIALOGUE_NAME_SEEN;
    if (Dosk_Dialogue_Manager::IsAnnouncer(Dosk_Dialogue_Manager::GetDialogueQVCharacterName(iIndex)))
        m_uActorFlags |= FLAG_ANNOUNCER;
    else
        m_uActorFlags &= ~FLAG_ANNOUNCER;
}

void Dosk_ClientEntity_Actor::SetFlinchSounds(u32 uFlinch)
{
    Dosk_Movement_System* S = m_pxMovementSystem;
    if (S == nullptr)
        return;
    const Orvan_Sound_Event* pxFlinch = Orvan_Sound_Event_Lookup::FindEvent_CalledByMacro(uFlinch, false);
    // A cast of a null pointer gives null, so a move that is absent or of another type is skipped.
    // The moves must therefore be set up before this call for the sound to reach them.
    if (auto* pxLight = dynamic_cast<Dosk_Move_LightFlinch*>(S->GetMove(Dosk_Move_LightFlinch::HASH)))
        pxLight->m_pxFlinchSoundEvent = pxFlinch;
    if (auto* pxMedium = dynamic_cast<Dosk_Move_MediumFlinch*>(S->GetMove(Dosk_Move_MediumFlinch::HASH)))
        pxMedium->m_pxFlinchSoundEvent = pxFlinch;
    if (auto* pxHeavy = dynamic_cast<Dosk_Move_HeavyFlinch*>(S->GetMove(Dosk_Move_HeavyFlinch::HASH)))
        pxHeavy->m_pxFlinchSoundEvent = pxFlinch;
}

void Dosk_ClientEntity_Actor::StartTalking()
{
    // Played as an overlay, so the main animation keeps its place. If nothing starts, the previous
    // dialogue ID is kept.
    if (Orvan_AnimationController_Animation* pxController =
            PlayAnim(ANIM_TALK, 0x10008, 0.2f, false, 16, true, false, -1.0f, true, -1.0f, -1.0f, -1.0f, false))
        m_uDialogueAnimControllerHash = pxController->GetID();
}

void Dosk_ClientEntity_Actor::UpdateDialogue()
{
    // An announcer's speech is tracked under the detached GUID, so asking with its own would look
    // for the wrong speaker.
    const unsigned int uSpeaker = (m_uActorFlags & FLAG_ANNOUNCER) ? Dosk_Dialogue_Manager::DETACHED_GUID : GetGUID();
    if (Dosk_Dialogue_Manager::IsDialogueEventStillPlaying(uSpeaker))
        return;
    // A buddy also keeps talking while the idle player character it is paired with still has a
    // line playing.
    const unsigned int uSecondary = GetSecondaryDialogueGuid();
    if (uSecondary != NO_GUID && Dosk_Dialogue_Manager::IsDialogueEventStillPlaying(uSecondary))
        return;
    EndTalking();
}

void Dosk_ClientEntity_Actor::EndTalking()
{
    if (Orvan_Animation* pxAnimation = GetAnimation())
        if (Orvan_AnimationController_Animation* pxController =
                m_uDialogueAnimControllerHash != 0
                    ? pxAnimation->GetControllerAnimationFromHash(m_uDialogueAnimControllerHash)
                    : nullptr)
        {
            // The short fade must be in place before the end message, or the controller would end
            // with its earlier blend.
            pxController->ReplaceBlendToPreviousController(new (std::nothrow) Orvan_AnimationBlend_TweenOut(0.1f));
            pxController->HandleMessage(Orvan_AnimationController::MESSAGE_END, nullptr);
        }
    // Cleared even if the controller has already gone, which stops Update from polling the
    // dialogue.
    m_uDialogueAnimControllerHash = 0;
}

bool Dosk_ClientEntity_Actor::IsBuddy(bool bOnlyBuddyClass) const
{
    // The strict question is answered with false at this level; the looser one looks for the same
    // GUID in the server's list of buddies.
    if (bOnlyBuddyClass)
        return false;
    return Dosk_ServerActor_NPC::s_xBuddies.FindLive(GetGUID()) != nullptr;
}

unsigned int Dosk_ClientEntity_Actor::GetSecondaryDialogueGuid() const
{
    if (!IsBuddy(false))
        return NO_GUID;
    // The server half with the same GUID must exist and be active before an idle player is paired
    // with this buddy.
    const Dosk_ServerEntity_Actor* pxServer =
        dynamic_cast<const Dosk_ServerEntity_Actor*>(Orvan_ServerEntity_PhysicalObject::s_xList.FindLive(GetGUID()));
    if (pxServer == nullptr || !pxServer->IsActive())
        return NO_GUID;
    u32 uGuid = NO_GUID;
    Dosk_ClientEntity_Player::s_xList.ForEach([&](Dosk_ClientEntity_Player* pxPlayer) {
        // ForEach visits the whole list, so the NO_GUID test is what keeps the first match from
        // being overwritten.
        if (uGuid == NO_GUID && !pxPlayer->IsDestroyed() && !pxPlayer->IsActive())
            uGuid = pxPlayer->GetGUID();
    });
    return uGuid;
}

void Dosk_ClientEntity_Actor::SyncToPlayer()
{
    if (!IsBuddy(false))
        return;
    const Dosk_ClientEntity_Player* pxIdle = nullptr;
    Dosk_ClientEntity_Player::s_xList.ForEach([&](const Dosk_ClientEntity_Player* pxPlayer) {
        if (pxIdle == nullptr && !pxPlayer->IsDestroyed() && !pxPlayer->IsActive())
            pxIdle = pxPlayer;
    });
    // The idle player's dialogue ID shows whether a line is under way; if it is zero, the buddy
    // stays silent.
    if (pxIdle != nullptr && pxIdle->GetDialogueAnimControllerHash() != 0)
        StartTalking();
}

void Dosk_ClientEntity_Actor::SendDazedMessage(bool bDowned, bool bResetAccumulator) const
{
    Orvan_Message* pxMessage = Orvan_Network::CreateMessage(MSG_DAZED, 4, GetClassification(), nullptr);
    if (pxMessage == nullptr)
        return;
    // The two top bits carry the answers: downed alone sends 0x80000000, downed with a reset
    // 0xC0000000. Sender and destination are both this actor's GUID.
    Orvan_BE_WriteU32(pxMessage->GetData(), (bDowned ? 0x80000000u : 0u) | (bResetAccumulator ? 0x40000000u : 0u));
    pxMessage->uSender = GetGUID();
    pxMessage->uDestination = GetGUID();
    Orvan_Network::Send(pxMessage, true, true);
}

bool Dosk_ClientEntity_Actor::IsInHeavyFlinchOrDazedMove() const
{
    const Dosk_Move* pxMove = m_pxMovementSystem != nullptr ? m_pxMovementSystem->GetCurrentMove() : nullptr;
    if (pxMove == nullptr)
        return false;
    const u32 uHash = pxMove->GetHash();
    // Getting up is left out, so the answer turns false as soon as that move takes over from
    // dazed.
    return uHash == MOVE_HEAVY_FLINCH || uHash == MOVE_KNOCKDOWN_LAND || uHash == MOVE_KNOCKDOWN_DAZED;
}

void Dosk_ClientEntity_Actor::UnlinkAllPFX(Orvan_Animation* pxAnimation)
{
    if (pxAnimation == nullptr)
        return;
    Orvan_AnimationAttachment* pxAttachment = pxAnimation->GetFirstAttachment();
    while (pxAttachment != nullptr)
    {
        // The next pointer is read first, because unlinking may take the attachment out of the
        // chain.
        Orvan_AnimationAttachment* pxNext = pxAttachment->m_pxNext;
        // Attached models stay linked and are searched in turn, so effects on an accessory are
        // reached too. Attachments without a model are unlinked.
        if (Orvan_Animation* pxChild = pxAttachment->GetAttachedAnimation())
            UnlinkAllPFX(pxChild);
        else
            pxAttachment->UnlinkAttachment(true);
        pxAttachment = pxNext;
    }
}
