/*
 * Makes the client actors of the four buddy characters and runs what they wear or carry. The
 * constructors share one set-up for moves and sounds, then enter the actor in its class's list and
 * the updateable list; the destructors undo that. The slingshot character steps a state machine
 * from Update that draws, fires, holds and puts away a linked model, and tells the server actor of
 * the same GUID which skin is out. Two others hang particle objects on their model's markers once
 * Update finds a model, and show or hide them with the actor.
 */
#include "game/npc/Dosk_ClientActor_Buddy.h"

#include "engine/animation/Orvan_Animation.h"
#include "engine/animation/Orvan_AnimationAttachment.h"
#include "engine/animation/Orvan_AnimationBlend.h"
#include "engine/animation/Orvan_AnimationController.h"
#include "engine/animation/Orvan_Hierarchy_Skin.h"
#include "engine/core/Orvan_Endian.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/core/Orvan_Timers.h"
#include "engine/entity/Orvan_Message.h"
#include "engine/entity/Orvan_Network.h"
#include "engine/particles/Orvan_PFX_Entity_Effect.h"
#include "engine/sound/Orvan_Sound_Event_System.h"
#include "game/actors/Dosk_Flinch_Moves.h"
#include "game/actors/Dosk_Movement_System.h"
#include "game/core/Dosk_AnimationAttachment_PFX.h"
#include "game/core/Dosk_OnModelAnimation_System.h"
#include "game/frontend/Dosk_PlayerUpgrades.h"
#include "game/npc/Dosk_NPC_Moves.h"
#include "game/npc/Dosk_ServerActor_NPC.h"
#include "game/render/Dosk_PFX_Effect.h"
#include "game/render/Dosk_SpecialFX.h"

#include <new>

// Statics of one source file are constructed in the order they are defined, so this object exists
// before the lists below and is destroyed after them. Keep it first.
static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_Hashed_List<Dosk_ClientActor_BuddyDorb> Dosk_ClientActor_BuddyDorb::s_xList(4);
Orvan_Hashed_List<Dosk_ClientActor_BuddyPimm> Dosk_ClientActor_BuddyPimm::s_xList(4);
Orvan_Hashed_List<Dosk_ClientActor_BuddyYela> Dosk_ClientActor_BuddyYela::s_xList(4);
Orvan_Hashed_List<Dosk_ClientActor_BuddyTrune> Dosk_ClientActor_BuddyTrune::s_xList(4);

// Where the particles sit relative to their markers (cutscene actors and the
// playable characters wear the same lines).
const Orvan_Vector_3 Dosk_ClientActor_BuddyYela::axYELA_NECKLACE_PFX_POSITIONS[NECKLACE_BEADS] = {
    {0.0862914f, -0.122582f, -0.0184653f},  {0.0862914f, -0.119158f, 0.0206399f},  {0.0664842f, -0.107145f, 0.0537047f},
    {0.0355236f, -0.0999579f, 0.0810412f},  {0.000404387f, -0.0969452f, 0.082299f}, {0.0561822f, -0.125109f, -0.0537147f},
    {0.0165464f, -0.125109f, -0.0666945f},  {-0.0234828f, -0.125109f, -0.0666945f}, {-0.0654871f, -0.125109f, -0.0537147f},
    {-0.088689f, -0.119158f, 0.0206399f},   {-0.0882687f, -0.122582f, -0.0184652f}, {-0.068522f, -0.107145f, 0.0537047f},
    {-0.0367226f, -0.0999579f, 0.0810412f}};
// The sizes of these hair, necklace and hairband tables are written again as plain numbers in
// CreateHairAndNecklacePFX. Change a table and its count there together.
const Orvan_Vector_3 Dosk_ClientActor_BuddyTrune::axTRUNE_HAIR1_PFX_POSITIONS[2] = {{0.0f, -0.237978f, 0.0f},
                                                                                    {0.0f, -0.135324f, 0.0f}};
const Orvan_Vector_3 Dosk_ClientActor_BuddyTrune::axTRUNE_HAIR2_PFX_POSITIONS[3] = {
    {0.0f, -0.055447f, 0.0f}, {0.0f, -0.158579f, 0.0f}, {0.0f, -0.264975f, 0.0f}};
const Orvan_Vector_3 Dosk_ClientActor_BuddyTrune::axTRUNE_HAIR3_PFX_POSITIONS[1] = {{0.0f, -0.0810792f, 0.0f}};
const Orvan_Vector_3 Dosk_ClientActor_BuddyTrune::axTRUNE_NECKLACE_PFX_POSITIONS[12] = {
    {-0.0958976f, -0.260974f, -0.0521636f}, {-0.0670665f, -0.242969f, -0.0845886f},
    {-0.0252851f, -0.226716f, -0.102009f},  {-0.100458f, -0.278509f, -0.0009527f},
    {-0.0751371f, -0.284486f, 0.0505968f},  {-0.0260721f, -0.274959f, 0.0789197f},
    {0.0959f, -0.260974f, -0.0521636f},     {0.06707f, -0.242969f, -0.0845886f},
    {0.026285f, -0.226716f, -0.102009f},    {0.10046f, -0.278509f, -0.0009527f},
    {0.0727254f, -0.284486f, 0.0505968f},   {0.02607f, -0.274959f, 0.0789197f}};
const Orvan_Vector_3 Dosk_ClientActor_BuddyTrune::axTRUNE_HAIRBAND_PFX_POSITIONS[13] = {
    {0.0f, -0.173414f, 0.152207f},         {-0.0712561f, -0.173414f, 0.134638f}, {-0.127947f, -0.173414f, 0.0833406f},
    {-0.152496f, -0.173414f, 0.0145021f},  {-0.142113f, -0.173414f, -0.058545f}, {-0.0993864f, -0.173414f, -0.11779f},
    {-0.0351415f, -0.173414f, -0.150292f}, {0.121309f, -0.173414f, 0.0904446f},  {0.0657328f, -0.173414f, 0.136217f},
    {0.150036f, -0.173414f, 0.0232855f},   {0.0386225f, -0.173414f, -0.149711f}, {0.105165f, -0.173414f, -0.112061f},
    {0.144182f, -0.173414f, -0.0502632f}};

namespace
{
// The common set-up: the buddy move graph and the character's sounds on
// its flinch and jump moves.
void SetUpBuddy(Dosk_ClientEntity_Actor& rxActor, u32 uFlinchSound, u32 uJumpSound)
{
    // The classification is the same for all four characters, so it does not tell them apart; the
    // class lists do.
    rxActor.SetClassification(DOSK_BUDDY_CLASSIFICATION);
    // This comes before the jump move is looked up by its hash below, so that the move is there to
    // take its sound.
    rxActor.SetupBuddyMoves();
    Dosk_Movement_System* S = rxActor.GetMovementSystem();
    if (S == nullptr)
        return;
    rxActor.SetFlinchSounds(uFlinchSound);
    // The cast gives null when there is no jump move or it is of another type, and the sound is
    // then left unset.
    if (auto* p = dynamic_cast<Dosk_NPC_Move_Jump*>(S->GetMove(Dosk_NPC_Move_Jump::HASH)))
        p->m_pxJumpSound = Orvan_Sound_Event_Lookup::FindEvent_CalledByMacro(uJumpSound, false);
}

// Shows or hides a particle object that still exists.
void ShowEffect(u32 uEffect, bool bShow)
{
    // The effect is looked up by its ID on each call instead of through a kept pointer, so one
    // that has gone in the meantime is passed over.
    if (Dosk_PFX_Effect* pxEffect = Dosk_PFX_Effect::Find(uEffect))
        pxEffect->m_uEnabled = bShow ? 1 : 0;
}
} // namespace

// Types 1 to 4 give Dorb, Pimm, Yela and Trune in that order. Null stands both for any other type
// and for a failed allocation, so a caller has to check for it and cannot tell the two apart.
Dosk_ClientEntity_Actor* Dosk_CreateBuddyActor(u32 uCharacterType)
{
    switch (uCharacterType)
    {
    case 1:
        return new (std::nothrow) Dosk_ClientActor_BuddyDorb();
    case 2:
        return new (std::nothrow) Dosk_ClientActor_BuddyPimm();
    case 3:
        return new (std::nothrow) Dosk_ClientActor_BuddyYela();
    case 4:
        return new (std::nothrow) Dosk_ClientActor_BuddyTrune();
    default:
        return nullptr;
    }
}

// ---------------------------------------------------------------------------
// The ball character

Dosk_ClientActor_BuddyDorb::Dosk_ClientActor_BuddyDorb()
{
    SetUpBuddy(*this, SOUND_FLINCH, SOUND_JUMP);
    s_xList.Insert(this);
    AddToUpdateableList();
}

Dosk_ClientActor_BuddyDorb::~Dosk_ClientActor_BuddyDorb()
{
    // The actor leaves both lists before the base class destructors run, so neither list is left
    // holding a partly destroyed actor.
    s_xList.Remove(this);
    RemoveFromUpdateableList(false);
}

// ---------------------------------------------------------------------------
// The slingshot character

Dosk_ClientActor_BuddyPimm::Dosk_ClientActor_BuddyPimm()
{
    SetUpBuddy(*this, SOUND_FLINCH, SOUND_JUMP);
    s_xList.Insert(this);
    AddToUpdateableList();
}

Dosk_ClientActor_BuddyPimm::~Dosk_ClientActor_BuddyPimm()
{
    // This actor owns the slingshot model. It is unlinked before it is deleted, so that the
    // character's model keeps no link to freed memory.
    if (m_pxSlingshotModel != nullptr)
    {
        if (Orvan_Animation* pxModel = GetAnimation())
            pxModel->UnlinkAnimation(m_pxSlingshotModel);
        delete m_pxSlingshotModel;
        m_pxSlingshotModel = nullptr;
    }
    s_xList.Remove(this);
    RemoveFromUpdateableList(false);
}

void Dosk_ClientActor_BuddyPimm::PlayStandard(u32 uAnim, u32 uFlags)
{
    PlayAnim(uAnim, uFlags, 0.2f, false, 16, false, true, -1.0f, true, -1.0f, -1.0f, -1.0f, false);
}

void Dosk_ClientActor_BuddyPimm::Update()
{
    Dosk_ClientEntity_Actor::Update();
    PlaySlingshotFireSound(m_pxSlingshotModel, m_uSlingshotAnim, 0);
    // The slingshot is stepped only between moves: while a flinch or a jump is the current move,
    // its state stays where it was and goes on afterwards.
    if (m_pxMovementSystem != nullptr && m_pxMovementSystem->GetCurrentMove() == nullptr)
        UpdateSlingshotState();
}

void Dosk_ClientActor_BuddyPimm::OnVisibilityChanged()
{
    // Hiding the actor drops the slingshot at once, with no put-away animation. Showing it again
    // does not bring it back; a new CODE_SLINGSHOT has to draw it.
    if (GetInvisibility() != 0)
        DetachSlingshot(true);
    Dosk_ClientEntity_Actor::OnVisibilityChanged();
}

// Starts an animation on the slingshot model, not on the character. m_uSlingshotAnim changes only
// once the controller exists, because UpdateSlingshotState finds the controller to wait for by
// that hash.
void Dosk_ClientActor_BuddyPimm::StartSlingshotAnim(u32 uHash)
{
    if (m_pxSlingshotModel == nullptr)
        return;
    Orvan_AnimationController_Animation* pxController = m_pxSlingshotModel->CreateControllerAnimation(
        uHash, 9, 0x10, uHash, new (std::nothrow) Orvan_AnimationBlend_AnimatedTween(0.2f, false), nullptr);
    if (pxController == nullptr)
        return;
    pxController->ChangeState(Orvan_AnimationController_Animation::STATE_PLAYING);
    m_uSlingshotAnim = uHash;
}

void Dosk_ClientActor_BuddyPimm::AttachSlingshot()
{
    // A model already in hand is kept, with its state and skin, so a second call changes nothing.
    if (m_pxSlingshotModel != nullptr)
        return;
    m_uSlingshotState = SLINGSHOT_DRAWING;
    // Upgrade levels 0 and 1 both give the plain skin; the upgraded one starts at level 2.
    const u32 uSkin = Dosk_PlayerUpgrades::GetPimmSlingshotLevel() > 1 ? SKIN_SLINGSHOT_UPGRADED : SKIN_SLINGSHOT;
    if (Dosk_ServerActor_NPC* pxServer = Dosk_ServerActor_NPC::s_xList.FindLive(GetGUID()))
        pxServer->m_uRangedSkin = uSkin;
    m_pxSlingshotModel = new (std::nothrow) Orvan_Animation(uSkin);
    if (m_pxSlingshotModel == nullptr)
        return;
    if (Orvan_Animation* pxModel = GetAnimation())
        pxModel->LinkAnimation(m_pxSlingshotModel, MARKER_HAND, false, ATTACH_SLINGSHOT);
    StartSlingshotAnim(ANIM_SLINGSHOT_DRAW);
}

// Takes the slingshot away in one of two ways. At once, it unlinks and deletes the model;
// otherwise it only starts the put-away animation, and UpdateSlingshotState calls back with true
// when that has ended. The server actor's ranged skin is cleared in both cases, before the
// animation plays.
void Dosk_ClientActor_BuddyPimm::DetachSlingshot(bool bImmediately)
{
    if (Dosk_ServerActor_NPC* pxServer = Dosk_ServerActor_NPC::s_xList.FindLive(GetGUID()))
        pxServer->m_uRangedSkin = 0;
    if (bImmediately)
    {
        if (m_uSlingshotState == SLINGSHOT_NONE)
            return;
        m_uSlingshotState = SLINGSHOT_NONE;
        if (m_pxSlingshotModel != nullptr)
        {
            if (Orvan_Animation* pxModel = GetAnimation())
                pxModel->UnlinkAnimation(m_pxSlingshotModel);
            delete m_pxSlingshotModel;
            m_pxSlingshotModel = nullptr;
        }
        return;
    }
    // The state check keeps a repeated call from starting the put-away animation over again.
    if (m_pxSlingshotModel != nullptr && m_uSlingshotState != SLINGSHOT_PUTTING_AWAY)
    {
        m_uSlingshotState = SLINGSHOT_PUTTING_AWAY;
        StartSlingshotAnim(ANIM_SLINGSHOT_PUT_AWAY);
    }
}

// Tells of the shot in a message whose four bytes hold ANIM_FLAG_FIRE in big-endian order. A
// message that came without room for them is destroyed here instead of being sent.
void Dosk_ClientActor_BuddyPimm::SendFireMessage() const
{
    Orvan_Message* pxMessage = Orvan_Network::CreateMessage(MSG_ANIM_FLAGS, 4, GetClassification(), nullptr);
    if (pxMessage == nullptr)
        return;
    if (!pxMessage->HasData(4))
    {
        Orvan_Network::DestroyMessage(pxMessage);
        return;
    }
    Orvan_BE_WriteU32(pxMessage->GetData(), ANIM_FLAG_FIRE);
    // Sender and destination are both this actor's GUID: the message is addressed to the actor it
    // comes from.
    pxMessage->uSender = pxMessage->uDestination = GetGUID();
    Orvan_Network::Send(pxMessage, true, true);
}

// Moves the slingshot on by one step when its current animation has ended. A single shot runs
// through drawing, fired, holding, putting away and none. FLAG_SHOOT_AGAIN leads from holding back
// to fired, so further shots need no new draw.
void Dosk_ClientActor_BuddyPimm::UpdateSlingshotState()
{
    // Nothing moves on while the model's current animation runs. Without a model, or without a
    // controller for that hash, there is nothing to wait for and the step is taken.
    if (m_pxSlingshotModel != nullptr)
        if (const Orvan_AnimationController_Animation* pxController =
                m_pxSlingshotModel->GetControllerAnimationFromHash(m_uSlingshotAnim))
            if (!pxController->IsFinished())
                return;
    // This is tested before the switch, so the repeat shot goes out in this same call;
    // FIRING_AGAIN never lasts until the next update.
    if (m_uSlingshotState == SLINGSHOT_HOLDING && (m_uActorFlags & FLAG_SHOOT_AGAIN))
    {
        m_uSlingshotState = SLINGSHOT_FIRING_AGAIN;
        PlayStandard(175, 0);
    }
    switch (m_uSlingshotState)
    {
    case SLINGSHOT_DRAWING:
    case SLINGSHOT_FIRING_AGAIN:
    {
        // Each shot starts the holding time afresh, so MAX_HOLD_TIME counts from the last shot and
        // not from the draw.
        m_fHoldingTime = 0.0f;
        m_uSlingshotState = SLINGSHOT_FIRED;
        SendFireMessage();
        if (m_uSlingshotAnim != ANIM_SLINGSHOT_FIRE)
            StartSlingshotAnim(ANIM_SLINGSHOT_FIRE);
        Orvan_Vector_3 xAt;
        const Orvan_Animation* pxModel = GetAnimation();
        // Only the visible effect depends on the marker; the fire message has already gone out
        // when the marker is not found.
        if (pxModel != nullptr && pxModel->GetMarkerLocationFromHash(MARKER_SHOT, &xAt, nullptr, true, -1))
            Orvan_PFX_Entity_Effect::Create(xAt, GetCurrentOrientation(), EFFECT_SHOT, nullptr, 15);
        break;
    }
    case SLINGSHOT_FIRED:
        PlayStandard(173, 0);
        m_uSlingshotState = SLINGSHOT_HOLDING;
        break;
    case SLINGSHOT_HOLDING:
    {
        m_fHoldingTime += Orvan_Timers::s_fGameTime;
        const Dosk_ServerActor_NPC* pxServer = Dosk_ServerActor_NPC::s_xList.FindLive(GetGUID());
        // Without a live server actor the attack counts as no longer wanted, so the slingshot is
        // put away.
        const bool bStillWanted = pxServer != nullptr && (pxServer->GetNPCFlags() & Dosk_ServerActor_NPC::NPC_RANGED_ATTACK);
        if (m_fHoldingTime > MAX_HOLD_TIME || (m_uCodeAnimFlags & CODE_STOP) || !bStillWanted)
        {
            DetachSlingshot(false);
            PlayStandard(176, 0);
        }
        else if (m_uSlingshotAnim != ANIM_SLINGSHOT_HOLD)
            StartSlingshotAnim(ANIM_SLINGSHOT_HOLD);
        break;
    }
    case SLINGSHOT_PUTTING_AWAY:
        // The wait at the top has let the put-away animation end, so the model can now go without
        // a visible jump.
        DetachSlingshot(true);
        break;
    default:
        // With no slingshot out, CODE_SLINGSHOT is what begins a draw; the character's own
        // animation and the model's start together.
        if (m_uCodeAnimFlags & CODE_SLINGSHOT)
        {
            PlayStandard(174, 0);
            AttachSlingshot();
            m_uSlingshotState = SLINGSHOT_DRAWING;
        }
        break;
    }
}

// Picks the character's animation from the code flags, but leaves it alone during a gamescene
// sequence or while a move is current, since those play their own. The first matching branch wins:
// flags of 0xC hold both 0x4 and 0x8 and are handled as 0x4.
void Dosk_ClientActor_BuddyPimm::UpdateCodeAnimFlagEvents()
{
    if (PlayingGamesceneAnimSequence() || m_pxMovementSystem == nullptr || m_pxMovementSystem->GetCurrentMove() != nullptr)
        return;
    const u32 F = m_uCodeAnimFlags;
    if (F & 0x4)
    {
        ResetIdleFidgetVars();
        PlayStandard(m_pxSlingshotModel != nullptr ? 180 : 12, 0x410000);
    }
    else if (F & 0x8)
    {
        ResetIdleFidgetVars();
        PlayStandard(11, 0x410000);
    }
    else if (F & (CODE_STOP | CODE_SLINGSHOT))
    {
        ResetIdleFidgetVars();
        // With the slingshot out, UpdateSlingshotState chooses the character's animations, so the
        // stop animation must not play over them.
        if (m_pxSlingshotModel == nullptr)
            PlayStandard(29, 0x410000);
    }
    else if (((F & 0x2) || F == 0) && m_pxSlingshotModel == nullptr)
        UpdateIdleFidgets();
}

// ---------------------------------------------------------------------------
// The saxophone character

Dosk_ClientActor_BuddyYela::Dosk_ClientActor_BuddyYela()
{
    SetUpBuddy(*this, SOUND_FLINCH, SOUND_JUMP);
    // The face flag is set on this character alone of the four.
    SetActorFlags(FLAG_ON_MODEL_FACE, true);
    s_xList.Insert(this);
    AddToUpdateableList();
}

Dosk_ClientActor_BuddyYela::~Dosk_ClientActor_BuddyYela()
{
    s_xList.Remove(this);
    RemoveFromUpdateableList(false);
}

void Dosk_ClientActor_BuddyYela::Update()
{
    Dosk_ClientEntity_Actor::Update();
    // ORVAN_PFX_ID_NONE means not tried yet. While the actor has no model the ID stays so, and the
    // next update tries again.
    if (m_uNecklaceEffect == ORVAN_PFX_ID_NONE)
        if (Orvan_Animation* pxModel = GetAnimation())
        {
            const u32 uEffect = Dosk_AnimationAttachment_PFX::AttachParticleObject(
                pxModel, axYELA_NECKLACE_PFX_POSITIONS, NECKLACE_BEADS, EFFECT_NECKLACE, MARKER_NECKLACE, ATTACH_NECKLACE);
            // A failed attachment is kept as ORVAN_PFX_ID_FAILED, which differs from NONE, so it
            // is tried once and not on every update.
            m_uNecklaceEffect = uEffect != ORVAN_PFX_ID_NONE ? uEffect : ORVAN_PFX_ID_FAILED;
        }
}

void Dosk_ClientActor_BuddyYela::OnVisibilityChanged()
{
    ShowEffect(m_uNecklaceEffect, GetInvisibility() == 0);
    Dosk_ClientEntity_Actor::OnVisibilityChanged();
}

// ---------------------------------------------------------------------------
// The mob character

Dosk_ClientActor_BuddyTrune::Dosk_ClientActor_BuddyTrune()
{
    SetUpBuddy(*this, SOUND_FLINCH, SOUND_JUMP);
    s_xList.Insert(this);
    AddToUpdateableList();
}

Dosk_ClientActor_BuddyTrune::~Dosk_ClientActor_BuddyTrune()
{
    s_xList.Remove(this);
    RemoveFromUpdateableList(false);
}

void Dosk_ClientActor_BuddyTrune::Update()
{
    Dosk_ClientEntity_Actor::Update();
    // The baby model is asked for on each update until there is one, and its looping set-up is
    // done only in that branch.
    if (m_pxBabyModel == nullptr)
    {
        m_pxBabyModel = Dosk_OnModelAnimation_System::TruneAttachWibb(GetAnimation());
        Dosk_OnModelAnimation_System::StartWibbAnimation(m_pxBabyModel, ANIM_BABY, true);
    }
    // The first hair slot stands for the whole set: while it is NONE, neither hair nor necklace
    // has been made.
    if (m_auHairEffects[0] == ORVAN_PFX_ID_NONE && GetAnimation() != nullptr)
        CreateHairAndNecklacePFX();
}

void Dosk_ClientActor_BuddyTrune::InitOnModelAnim()
{
    Dosk_ClientEntity_Actor::InitOnModelAnim();
    Dosk_OnModelAnimation_System::AttachEyelashes(GetAnimation(), SKIN_EYELASHES,
                                                  Dosk_OnModelAnimation_System::ID_EYELASHES);
}

void Dosk_ClientActor_BuddyTrune::UpdateOnModelAnim()
{
    Dosk_ClientEntity_Actor::UpdateOnModelAnim();
    // The on-model animation may be absent or carry no Wibb attachment; the baby model is then
    // left as it is.
    const Orvan_AnimationAttachment* pxCopied =
        m_pxOnModelAnimation != nullptr ? m_pxOnModelAnimation->GetAttachmentByID(Dosk_OnModelAnimation_System::ID_WIBB)
                                        : nullptr;
    if (pxCopied != nullptr)
        Dosk_OnModelAnimation_System::UpdateOnModelAnim(m_pxBabyModel, 0, pxCopied->GetAttachedAnimation(),
                                                        Dosk_OnModelAnimation_System::ID_WIBB_HAIR, nullptr);
}

void Dosk_ClientActor_BuddyTrune::OnVisibilityChanged()
{
    const bool bShow = GetInvisibility() == 0;
    // The necklace ID below may belong to a hairband instead; both are kept in the same member, so
    // one call covers either.
    for (u32 uEffect : m_auHairEffects)
        ShowEffect(uEffect, bShow);
    ShowEffect(m_uNecklaceEffect, bShow);
    Dosk_ClientEntity_Actor::OnVisibilityChanged();
}

void Dosk_ClientActor_BuddyTrune::CreateHairAndNecklacePFX()
{
    Orvan_Animation* pxModel = GetAnimation();
    if (pxModel == nullptr)
        return;
    const struct
    {
        const Orvan_Vector_3* pxPoints;
        u32 uCount;
    } axHair[3] = {{axTRUNE_HAIR1_PFX_POSITIONS, 2}, {axTRUNE_HAIR2_PFX_POSITIONS, 3}, {axTRUNE_HAIR3_PFX_POSITIONS, 1}};
    // The hair sparkles take the model's outline line.
    const u32 uLineWord = (Dosk_SpecialFX::GetLineID(pxModel) << 8) | LINE_WORD_LOW;
    bool bAllHung = true;
    for (u32 i = 0; i < 3; ++i)
    {
        // Strand i hangs from MARKER_HAIR[i]. The line word carries the line ID above its low
        // eight bits: an ID of 3 gives 0x300, with LINE_WORD_LOW set into it.
        m_auHairEffects[i] = Dosk_AnimationAttachment_PFX::AttachParticleObject(
            pxModel, axHair[i].pxPoints, axHair[i].uCount, EFFECT_HAIR, MARKER_HAIR[i], ATTACH_HAIR, uLineWord);
        bAllHung = bAllHung && m_auHairEffects[i] != ORVAN_PFX_ID_NONE;
    }
    // One strand that fails marks all three as failed. Were the first slot left at NONE, Update
    // would come back here on every update and hang the other strands and the necklace again.
    if (!bAllHung)
        for (u32& ruEffect : m_auHairEffects)
            ruEffect = ORVAN_PFX_ID_FAILED;
    // A model with no skin counts as one without the hairband. The hairband's 13 points hang from
    // the first hair marker, the necklace's 12 from its own.
    const bool bHairband = pxModel->GetSkin() != nullptr && pxModel->GetSkin()->GetNameHash() == SKIN_WITH_HAIRBAND;
    m_uNecklaceEffect =
        bHairband ? Dosk_AnimationAttachment_PFX::AttachParticleObject(pxModel, axTRUNE_HAIRBAND_PFX_POSITIONS, 13,
                                                                       EFFECT_NECKLACE, MARKER_HAIR[0], ATTACH_NECKLACE)
                  : Dosk_AnimationAttachment_PFX::AttachParticleObject(pxModel, axTRUNE_NECKLACE_PFX_POSITIONS, 12,
                                                                       EFFECT_NECKLACE, MARKER_NECKLACE, ATTACH_NECKLACE);
}
