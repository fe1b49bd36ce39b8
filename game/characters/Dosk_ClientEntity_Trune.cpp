/*
 * Runs the client side of the player character Trune: mob commands, the horn, the sparkles on hair
 * and necklace, and a debug drawing of the recruit arc. UpdateCommandData turns buttons into
 * recruit and order messages, and the horn comes out when such a message arrives in HandleMessage.
 * From then on m_uHornState drives it: UpdateMotionAnims calls UpdateHorn, which moves the horn
 * from raising to blown, held, put away and gone. DetachHorn(true) is the step that frees the horn
 * model, and hiding Trune or parting from Wibb takes it at once.
 */
#include "game/characters/Dosk_ClientEntity_Trune.h"

#include "engine/animation/Orvan_Animation.h"
#include "engine/animation/Orvan_AnimationBlend.h"
#include "engine/animation/Orvan_AnimationController.h"
#include "engine/animation/Orvan_Hierarchy_Skin.h"
#include "engine/core/Orvan_CommandConsole.h"
#include "engine/core/Orvan_Endian.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/core/Orvan_Timers.h"
#include "engine/entity/Orvan_EntityFactoryLog.h"
#include "engine/entity/Orvan_Message.h"
#include "engine/entity/Orvan_Network.h"
#include "engine/particles/Orvan_PFX_Entity_Effect.h"
#include "engine/particles/Orvan_PFX_System.h"
#include "engine/physics/Orvan_Physics_Object.h"
#include "engine/render/Orvan_Render.h"
#include "engine/sound/Orvan_Sound_Event_System.h"
#include "game/actors/Dosk_Movement_System.h"
#include "game/actors/Dosk_Moves.h"
#include "game/actors/Dosk_Player.h"
#include "game/characters/Dosk_ServerEntity_Trune.h"
#include "game/characters/Dosk_Trune_Message.h"
#include "game/core/Dosk_AnimationAttachment_PFX.h"
#include "game/core/Dosk_OnModelAnimation_System.h"
#include "game/frontend/Dosk_PlayerUpgrades.h"
#include "game/npc/Dosk_ClientActor_Buddy.h"
#include "game/objects/Dosk_ClientEntity_DestructibleObject.h"
#include "game/objects/Dosk_ServerEntity_DestructibleObject.h"
#include "game/render/Dosk_PFX_Effect.h"
#include "game/render/Dosk_SpecialFX.h"

#include <cfloat>
#include <cmath>
#include <new>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

f32 Dosk_ClientEntity_Trune::s_fMobRecruitAngleInDegrees = 135.0f;
// This starting value lasts until the first Trune is built: the constructor and each recruit
// command overwrite it with the radius for the current mob level.
f32 Dosk_ClientEntity_Trune::s_fMobRecruitRadius = 10.0f;
u32 Dosk_ClientEntity_Trune::s_uMobRecruitNumberOfSegments = 10;
f32 Dosk_ClientEntity_Trune::s_fMobRecruitRangeHeight = 1.0f;
bool Dosk_ClientEntity_Trune::s_bMobRecruitShowRange = false;
Orvan_Hashed_List<Dosk_ClientEntity_Trune> Dosk_ClientEntity_Trune::s_xList(4);

namespace
{
typedef Dosk_Trune_Messages M;
constexpr float PI = 3.14159265358979f;
// PlayTruneAnim treats this result of ResolveAnimHash like zero: there is nothing to play.
constexpr u32 NO_ANIMATION = 0xDB3;
constexpr u32 MOVE_MELEE_IDLE = 0x6BF41327u;
// Move flags that put the horn away: a move with an animation that lacks
// the first and has the second.
constexpr u32 MOVE_KEEPS_PROP = 0x200000u;
constexpr u32 MOVE_HIDES_PROP = 0x10000u;

// The sparkles' points relative to their markers are the buddy Trune's.
typedef Dosk_ClientActor_BuddyTrune Sparkles;
constexpr u32 HAIR_PFX = 0x69F8CE38;
constexpr u32 NECKLACE_PFX = 0xEEE0A84F;
constexpr u32 HAIR_MARKERS[3] = {0x05E73C8F, 0x05E73C90, 0x05E73C91};
constexpr u32 NECKLACE_MARKER = 0x309CD176;
constexpr u32 HAIRBAND_SKIN = 0x0E7FD626;
constexpr int HAIR_ATTACHMENT_ID = 50018;
constexpr int NECKLACE_ATTACHMENT_ID = 50019;
constexpr u32 EYELASH_SKIN = 0xC0DF1866;
constexpr u32 PFX_FLAGS = 15;
constexpr u32 OUTLINE_TAG = 0x5D;

void PlaySoundAt(u32 uHash, const Orvan_Vector_3& xPosition)
{
    if (const Orvan_Sound_Event* pxEvent = Orvan_Sound_Event_Lookup::FindEvent_CalledByMacro(uHash, false))
        Orvan_Sound_Event_System::PlayEvent(pxEvent, nullptr, &xPosition, 1.0f);
}

// A missing model, a zero hash and a controller that no longer exists all count as finished. The
// horn therefore moves on to its next state even when no raise or put-away animation was played.
bool IsFinished(const Orvan_Animation* pxModel, u32 uHash)
{
    const Orvan_AnimationController_Animation* pxController =
        pxModel != nullptr && uHash != 0 ? pxModel->GetControllerAnimationFromHash(uHash) : nullptr;
    return pxController == nullptr || pxController->IsFinished();
}
} // namespace

void Dosk_ClientEntity_Trune::AddConsoleCommands()
{
    typedef Orvan_CommandConsole OCC;
    OCC::AddVar(u"Trune.MobRecruitArc.Show", &s_bMobRecruitShowRange, OCC::REMOVE_AT_RESET, 0);
    OCC::AddVar(u"Trune.MobRecruitArc.Height", &s_fMobRecruitRangeHeight, 0.0f, 2.0f, OCC::REMOVE_AT_RESET, 0);
}

Dosk_ClientEntity_Trune::Dosk_ClientEntity_Trune()
{
    SetClassification(CLASS_ID);
    // The allocation can fail and leave null, which is why the mob commands and the horn code test
    // m_pxMovementSystem before they ask for the current move.
    m_pxMovementSystem = new (std::nothrow) Dosk_Movement_System(this);
    SetupDefaultMoves();
    SetMoveSounds(SOUND_JUMP, SOUND_IN_AIR_JUMP, SOUND_FLINCH);
    s_xList.Insert(this);
    s_fMobRecruitRadius = Dosk_ServerEntity_Trune::RecruitRadiusForMobLevel();
    RegisterHUD();
}

Dosk_ClientEntity_Trune::~Dosk_ClientEntity_Trune()
{
    s_xList.Remove(this);
    // The horn model is owned here. It is unlinked before the delete so that the body model is not
    // left linked to freed memory.
    if (m_pxHornModel != nullptr)
    {
        if (Orvan_Animation* pxModel = GetAnimation())
            pxModel->UnlinkAnimation(m_pxHornModel);
        delete m_pxHornModel;
        m_pxHornModel = nullptr;
    }
}

// A null message is logged as sender 999 with classification 0. The result is null when the
// allocation fails, so callers have to test it.
Dosk_ClientEntity_Trune* Dosk_ClientEntity_Trune::Create(const Orvan_Message* pxMessage)
{
    Orvan_EntityFactoryLog::Record("Dosk_ClientEntity_Trune::Create", pxMessage ? pxMessage->uSender : 999,
                                   pxMessage ? pxMessage->uClassification : 0);
    Dosk_ClientEntity_Trune* pxTrune = new (std::nothrow) Dosk_ClientEntity_Trune();
    if (pxTrune != nullptr)
        pxTrune->InitialiseFromUpdateMsg(pxMessage);
    return pxTrune;
}

u32 Dosk_ClientEntity_Trune::GetTargettingDamageTypes() const
{
    // Mob level 2 adds the bit 0x200 to the usual 0x5, giving 0x205; any other level gets 0x5
    // alone.
    return Dosk_PlayerUpgrades::GetTruneMobLevel() == 2 ? 0x205u : 0x5u;
}

void Dosk_ClientEntity_Trune::UpdateCamera()
{
    // While Wibb is out her own camera runs.
    if (m_uWibbState != DOSK_WIBB_OUT)
        Dosk_ClientEntity_Player::UpdateCamera();
}

void Dosk_ClientEntity_Trune::SetThoughtBubbleAllowed(bool bAllowed)
{
    SetRequestFlags(REQUEST_THOUGHT_BUBBLE_ENABLED, bAllowed);
}

// ---------------------------------------------------------------------------
// Commands and the mob

void Dosk_ClientEntity_Trune::UpdateCommandData()
{
    // Unless Wibb is being carried, the buttons are not read at all. The speed is zeroed so that
    // the value from the last command does not linger.
    if (m_uWibbState != DOSK_WIBB_CARRIED)
    {
        m_fMovementSpeed = 0.0f;
        return;
    }
    // Without an owner, a live player or control data the function leaves before
    // UpdatePlayerCommandData, and the speed keeps its last value.
    const Dosk_Player* pxPlayer = m_uOwnerGuid == NO_GUID ? nullptr : Dosk_Player::s_xList.FindLive(m_uOwnerGuid);
    const Dosk_Player_ControlData* pxData = pxPlayer != nullptr ? pxPlayer->GetControlData() : nullptr;
    if (pxData == nullptr)
        return;
    UpdatePlayerCommandData(false);
    const u32 b = pxData->m_uButtons;
    // A mob button cuts the melee idle short because the test below lets no mob command out while
    // a move is running. Other moves are not interrupted, and the button does nothing until they
    // end.
    if ((b & (ACTION_MOB_RECRUIT | ACTION_MOB_ORDER)) && m_pxMovementSystem != nullptr &&
        GetCurrentMoveHash() == MOVE_MELEE_IDLE)
        m_pxMovementSystem->AbortCurrentMove(true);
    if (m_pxMovementSystem != nullptr && m_pxMovementSystem->GetCurrentMove() != nullptr)
        return;
    // The recruit needs no locked target, the order needs one: one at most.
    if ((b & ACTION_MOB_RECRUIT) && m_uLockedGuid == NO_GUID)
    {
        // The mob level may have changed since construction, so the radius is fetched again before
        // the recruit goes out.
        s_fMobRecruitRadius = Dosk_ServerEntity_Trune::RecruitRadiusForMobLevel();
        if (Orvan_Message* pxMessage = Orvan_Network::CreateMessage(M::MOB_RECRUIT, 0, GetClassification(), nullptr))
            Send(pxMessage, GetGUID());
    }
    else if ((b & ACTION_MOB_ORDER) && m_uLockedGuid != NO_GUID)
        IssueMobOrder();
}

// Sends the target's GUID as the order, then plays a sound that fits the target's task. The
// sending comes first, so an order for something that is not a live destructible object still goes
// out, just silently.
void Dosk_ClientEntity_Trune::IssueMobOrder()
{
    Orvan_Message* pxMessage = Orvan_Network::CreateMessage(M::MOB_ORDER, M::MOB_ORDER_SIZE, GetClassification(), nullptr);
    if (pxMessage == nullptr)
        return;
    // Until it is sent the message is this function's to clean up, so one without a buffer is
    // destroyed here.
    if (pxMessage->GetData() == nullptr)
    {
        Orvan_Network::DestroyMessage(pxMessage);
        return;
    }
    // Big-endian keeps the byte order the same whatever machine writes it.
    Orvan_BE_WriteU32(pxMessage->GetData(), m_uTargetGuid);
    Send(pxMessage, GetGUID());
    const Dosk_ClientEntity_DestructibleObject* pxObject =
        m_uTargetGuid == NO_GUID ? nullptr : Dosk_ClientEntity_DestructibleObject::s_xList.FindLive(m_uTargetGuid);
    if (pxObject == nullptr)
        return;
    typedef Dosk_ServerEntity_DestructibleObject D;
    // Both build tasks share one sound, and a task not listed here makes none.
    switch (pxObject->GetMobTask())
    {
    case D::TASK_DESTROY: PlaySoundAt(SOUND_ORDER_DESTROY, GetCurrentPosition()); break;
    case D::TASK_BUILD:
    case D::TASK_BUILD_BY_DAMAGE: PlaySoundAt(SOUND_ORDER_BUILD, GetCurrentPosition()); break;
    case D::TASK_WAIT: PlaySoundAt(SOUND_ORDER_WAIT, GetCurrentPosition()); break;
    default: break;
    }
}

void Dosk_ClientEntity_Trune::MakeCommandMessageForServer()
{
    Orvan_Message* pxMessage = Orvan_Network::CreateMessage(MSG_COMMAND, Dosk_ClientEntity_Trune_CommandMessage::SIZE,
                                                            GetClassification(), nullptr);
    if (pxMessage == nullptr)
        return;
    if (pxMessage->GetData() == nullptr)
    {
        Orvan_Network::DestroyMessage(pxMessage);
        return;
    }
    // FillIn_TruneCommand is given no length, so the SIZE asked for above has to cover all that it
    // writes.
    Dosk_ClientEntity_Trune_CommandMessage::FillIn_TruneCommand(pxMessage->GetData(), this);
    Send(pxMessage, GetGUID());
}

// ---------------------------------------------------------------------------
// Messages

bool Dosk_ClientEntity_Trune::HandleMessage(const Orvan_Message* pxMessage)
{
    if (pxMessage == nullptr)
        return false;
    switch (pxMessage->uType)
    {
    // These are the same message types the buttons send. The horn starts here, on arrival, and not
    // when the button is pressed.
    case M::MOB_RECRUIT:
    case M::MOB_ORDER:
        HornPassedBack();
        return true;
    case MSG_CLIENT_UPDATE:
    {
        // An update that fails the size check is dropped but still reported as handled, so it does
        // not go on to the base class.
        if (!pxMessage->HasData(Dosk_Message_Trune_ClientUpdate::SIZE))
            return true;
        // Both values are read before the update is extracted and applied: ApplyClientUpdate needs
        // the allegiance from before, and the flag must still tell whether an earlier update went
        // in.
        const bool bFirst = (m_uRequestFlags & REQUEST_FIRST_UPDATE_APPLIED) == 0;
        const u32 eOldAllegiance = m_eAllegiance;
        Dosk_Message_Trune_ClientUpdate xUpdate;
        xUpdate.Read(pxMessage->GetData());
        xUpdate.Extract_Trune(this, pxMessage->fTime);
        ApplyClientUpdate(xUpdate.xActor, pxMessage->fTime, eOldAllegiance);
        if (bFirst)
        {
            // The effects must exist before OnVisibilityChanged runs, because it finds them by ID
            // and switches them on or off to match the present visibility.
            MakeHairAndNecklacePFX();
            OnVisibilityChanged();
        }
        return true;
    }
    case M::WIBB_DROP_OFF:
        HandOverWibb();
        return true;
    case M::WIBB_FETCH:
        FetchWibb();
        return true;
    default:
        return Dosk_ClientEntity_Player::HandleMessage(pxMessage);
    }
}

// ---------------------------------------------------------------------------
// The horn

u32 Dosk_ClientEntity_Trune::PlayTruneAnim(u32 uAnim)
{
    // The test depends on the order of the ANIM_ constants. An animation inside this range must
    // resolve to a hash first; one outside it goes to PlayAnim unchecked.
    const bool bResolved = uAnim >= ANIM_HORN_HELD && uAnim <= ANIM_HORN_RAISE;
    u32 uHash = 0;
    if (bResolved)
    {
        uHash = ResolveAnimHash(uAnim, false, nullptr);
        if (uHash == 0 || uHash == NO_ANIMATION)
            return 0;
    }
    u32 uFlags = 0;
    float fBlend = 0.2f;
    u32 uPriority = 16;
    bool bRestart = false, bMain = true;
    switch (uAnim)
    {
    case ANIM_HAND_WIBB_OVER:
    case ANIM_TAKE_WIBB_BACK: bRestart = true; break;
    case ANIM_HORN_HELD: uFlags = 0x410000u; break;
    case ANIM_HORN_AWAY:
    case ANIM_HORN_RAISE: uFlags = 0x400000u; break;
    case ANIM_HORN_BLOW:
        uFlags = 0x400000u;
        uPriority = 1;
        bMain = false;
        break;
    default:
        // ANIM_HORN_ARM ends up here, with no blend time and, like the blow, priority 1 and bMain
        // false.
        uFlags = 0x410000u;
        fBlend = 0.0f;
        uPriority = 1;
        bMain = false;
        break;
    }
    Orvan_AnimationController_Animation* pxController =
        PlayAnim(uAnim, uFlags, fBlend, false, uPriority, bRestart, bMain, -1.0f, true, -1.0f, -1.0f, -1.0f, false);
    if (pxController == nullptr)
        return 0;
    // The hand-over's controller, or the horn's raise or put-away, becomes
    // the current animation; the horn's also the one the horn waits for.
    if (uAnim == ANIM_HAND_WIBB_OVER || uAnim == ANIM_TAKE_WIBB_BACK)
        m_uCurrentAnimControllerHash = pxController->GetID();
    else if (uAnim == ANIM_HORN_AWAY || uAnim == ANIM_HORN_RAISE)
        m_uCurrentAnimControllerHash = m_uHornAnimHash = uHash;
    return bResolved ? uHash : pxController->GetID();
}

// Works only from HORN_NONE. For an attack the horn is held at once, with no raise and no blow;
// otherwise it starts in HORN_RAISING, and UpdateHorn blows it when the raise has finished.
void Dosk_ClientEntity_Trune::AttachHorn(bool bForAttack)
{
    if (m_uHornState != HORN_NONE)
        return;
    m_uHornState = bForAttack ? HORN_HELD : HORN_RAISING;
    m_fHornTimer = 0.0f;
    if (m_pxHornModel == nullptr)
    {
        // Kept (and owned) even where the model has no horn marker.
        m_pxHornModel = new (std::nothrow) Orvan_Animation(HORN_SKIN);
        if (m_pxHornModel != nullptr)
            if (Orvan_Animation* pxModel = GetAnimation())
                pxModel->LinkAnimation(m_pxHornModel, HORN_MARKER, false, HORN_ATTACHMENT_ID);
    }
    // Above walking pace no raise is played. m_uHornAnimHash then keeps its last value, and
    // UpdateHorn blows the horn as soon as that animation counts as finished.
    if (!bForAttack && m_fMovementSpeed <= WALK_SPEED_FACTOR && GetAnimation() != nullptr)
        PlayTruneAnim(ANIM_HORN_RAISE);
}

// Putting the horn away takes two calls. With false it stops the blast, the arm and the blow and
// enters HORN_PUTTING_AWAY; UpdateHorn later calls again with true, which unlinks and deletes the
// model. A direct call with true does it all at once.
void Dosk_ClientEntity_Trune::DetachHorn(bool bImmediately)
{
    if (m_uHornState == HORN_NONE)
        return;
    if (m_uHornBlastEffect != 0)
    {
        Orvan_PFX_System::s_xHandler.StopEntityEffect(m_uHornBlastEffect, false);
        m_uHornBlastEffect = 0;
    }
    Orvan_Animation* pxModel = GetAnimation();
    // In HORN_PUTTING_AWAY the earlier call has already destroyed these two controllers.
    if (m_uHornState != HORN_PUTTING_AWAY && pxModel != nullptr)
    {
        pxModel->DestroyController(ResolveAnimHash(ANIM_HORN_ARM, false, nullptr));
        pxModel->DestroyController(ResolveAnimHash(ANIM_HORN_BLOW, false, nullptr));
    }
    if (bImmediately)
    {
        m_uHornState = HORN_NONE;
        if (m_pxHornModel != nullptr)
        {
            if (pxModel != nullptr)
                pxModel->UnlinkAnimation(m_pxHornModel);
            delete m_pxHornModel;
            m_pxHornModel = nullptr;
        }
        return;
    }
    m_uHornState = HORN_PUTTING_AWAY;
    if (m_fMovementSpeed <= WALK_SPEED_FACTOR && pxModel != nullptr)
        PlayTruneAnim(ANIM_HORN_AWAY);
}

// With the horn still out, even while it is being put away, it is blown again without a new raise
// once the animation in m_uHornAnimHash has finished. With no horn out, the full raise begins.
void Dosk_ClientEntity_Trune::HornPassedBack()
{
    if (m_pxHornModel != nullptr)
    {
        m_uHornState = HORN_BLOW_AGAIN;
        return;
    }
    if (m_uHornState == HORN_NONE)
        AttachHorn(false);
}

// Needs a body model: the pointer is not tested here, and UpdateHorn calls this only after
// checking it.
void Dosk_ClientEntity_Trune::BlowHorn()
{
    Orvan_Animation* pxModel = GetAnimation();
    // When the horn is blown again the arm controller may still exist, and it is then left to play
    // on.
    if (pxModel->GetControllerAnimationFromHash(ResolveAnimHash(ANIM_HORN_ARM, false, nullptr)) == nullptr)
        PlayTruneAnim(ANIM_HORN_ARM);
    PlayTruneAnim(ANIM_HORN_BLOW);
    Orvan_Vector_3 xAt;
    if (pxModel->GetMarkerLocationFromHash(HORN_BLAST_MARKER, &xAt, nullptr, true, -1))
    {
        // The old blast is stopped before its ID is overwritten, as it could not be reached
        // afterwards. Where no effect can be created the ID becomes 0, which means no blast.
        if (m_uHornBlastEffect != 0)
            Orvan_PFX_System::s_xHandler.StopEntityEffect(m_uHornBlastEffect, true);
        m_uHornBlastEffect = Orvan_PFX_System::CanCreateEffect()
                                 ? Orvan_PFX_Entity_Effect::Create(xAt, GetCurrentOrientation(), HORN_BLAST_PFX, nullptr,
                                                                   static_cast<unsigned short>(PFX_FLAGS))
                                 : 0;
    }
    // Two separate clocks restart here: one ends the blast effect, the other decides how long the
    // horn stays held.
    m_fHornBlastTimer = 0.0f;
    m_fHornTimer = 0.0f;
    m_uHornState = HORN_HELD;
}

// Takes the horn one step further on each call. After a recruit: HORN_RAISING until the raise
// ends, BlowHorn sets HORN_HELD, more than HORN_HOLD_TIME later DetachHorn(false) sets
// HORN_PUTTING_AWAY, and when that animation ends DetachHorn(true) returns to HORN_NONE. Forced
// removal is checked first, so a horn that must go is not blown in the same call.
void Dosk_ClientEntity_Trune::UpdateHorn()
{
    const float dt = Orvan_Timers::GetGameTimeSlice();
    if (m_pxHornModel != nullptr)
    {
        const u32 uFlags = GetCurrentMoveFlags();
        const Dosk_Move* pxMove = m_pxMovementSystem != nullptr ? m_pxMovementSystem->GetCurrentMove() : nullptr;
        // Flags of 0x10000 remove the horn, while 0x210000 keep it because the keep bit wins. A
        // move without an animation leaves it alone.
        const bool bMoveHidesHorn = pxMove != nullptr && pxMove->HasAnim() && !(uFlags & MOVE_KEEPS_PROP) &&
                                    (uFlags & MOVE_HIDES_PROP);
        if (bMoveHidesHorn || m_uWibbState != DOSK_WIBB_CARRIED)
            DetachHorn(true);
    }
    Orvan_Animation* pxModel = GetAnimation();
    // m_pxHornModel is tested again because the forced removal above may just have cleared it.
    if (m_pxHornModel != nullptr && pxModel != nullptr && IsFinished(pxModel, m_uHornAnimHash))
    {
        if (m_uHornState == HORN_RAISING || m_uHornState == HORN_BLOW_AGAIN)
            BlowHorn();
        else if (m_uHornState == HORN_PUTTING_AWAY)
            DetachHorn(true);
    }
    if (m_uHornState == HORN_HELD)
    {
        m_fHornTimer += dt;
        if (m_fHornTimer > HORN_HOLD_TIME)
            DetachHorn(false);
    }
    // The step that carries the timer past HORN_BLAST_TIME is the one that stops the blast. After
    // it this block is skipped until BlowHorn sets the timer back to zero.
    if (m_fHornBlastTimer <= HORN_BLAST_TIME)
    {
        m_fHornBlastTimer += dt;
        if (m_fHornBlastTimer > HORN_BLAST_TIME && m_uHornBlastEffect != 0)
        {
            Orvan_PFX_System::s_xHandler.StopEntityEffect(m_uHornBlastEffect, false);
            m_uHornBlastEffect = 0;
        }
    }
}

void Dosk_ClientEntity_Trune::OnRadialAttackStart()
{
    // A horn that is already out keeps its state, so an attack does not cut short a raise or a
    // put-away.
    if (m_pxHornModel == nullptr)
        AttachHorn(true);
    // The horn arm gives way to the blast.
    const u32 uArm = ResolveAnimHash(ANIM_HORN_ARM, false, nullptr);
    if (Orvan_Animation* pxModel = GetAnimation(); pxModel != nullptr && pxModel->GetControllerAnimationFromHash(uArm))
        pxModel->DestroyController(uArm);
}

void Dosk_ClientEntity_Trune::UpdateMotionAnims()
{
    // Standing still with the horn held, the held pose plays on.
    bool bPlayer = true;
    if (m_pxHornModel != nullptr && m_uHornState == HORN_HELD)
    {
        const u32 uHeld = ResolveAnimHash(ANIM_HORN_HELD, false, nullptr);
        const Dosk_Move* pxMove = m_pxMovementSystem != nullptr ? m_pxMovementSystem->GetCurrentMove() : nullptr;
        if (!(m_fMovementSpeed > 0.0f) && pxMove == nullptr)
        {
            bPlayer = false;
            // The pose is started again only when its controller has finished or is gone;
            // otherwise every update would restart it.
            if (IsFinished(GetAnimation(), uHeld))
                PlayTruneAnim(ANIM_HORN_HELD);
        }
    }
    if (bPlayer)
        Dosk_ClientEntity_Player::UpdateMotionAnims();
    // The horn is updated last, so a change of state made there affects the choice of pose from
    // the next call on.
    UpdateCarriedWibb();
    UpdateHorn();
}

// ---------------------------------------------------------------------------
// Effects, visibility and drawing

void Dosk_ClientEntity_Trune::MakeHairAndNecklacePFX()
{
    Orvan_Animation* pxModel = GetAnimation();
    // The first hair ID stands for the whole set: once it is valid, nothing is attached a second
    // time.
    if (pxModel == nullptr || m_auHairEffects[0] != ORVAN_PFX_ID_NONE)
        return;
    // The line ID sits above the low byte that holds OUTLINE_TAG: a line ID of 3 gives 0x35D.
    const u32 uTag = (Dosk_SpecialFX::GetLineID(pxModel) << 8) | OUTLINE_TAG;
    const struct
    {
        const Orvan_Vector_3* pxPoints;
        u32 uCount;
    } axHair[3] = {{Sparkles::axTRUNE_HAIR1_PFX_POSITIONS, 2},
                   {Sparkles::axTRUNE_HAIR2_PFX_POSITIONS, 3},
                   {Sparkles::axTRUNE_HAIR3_PFX_POSITIONS, 1}};
    bool bAll = true;
    for (u32 i = 0; i < 3; ++i)
    {
        m_auHairEffects[i] = Dosk_AnimationAttachment_PFX::AttachParticleObject(
            pxModel, axHair[i].pxPoints, axHair[i].uCount, HAIR_PFX, HAIR_MARKERS[i], HAIR_ATTACHMENT_ID, uTag);
        bAll = bAll && m_auHairEffects[i] != ORVAN_PFX_ID_NONE;
    }
    // One failure clears all three IDs, so that the first can go on speaking for the others here
    // and in OnVisibilityChanged.
    if (!bAll)
        for (u32& ruEffect : m_auHairEffects)
            ruEffect = ORVAN_PFX_ID_NONE;
    // The hairband skin carries its 13 points on the first hair marker. Any other body, or one
    // without a skin, gets the 12 necklace points on the necklace marker. The counts must match
    // the point arrays.
    const bool bHairband = pxModel->GetSkin() != nullptr && pxModel->GetSkin()->GetNameHash() == HAIRBAND_SKIN;
    m_uNecklaceEffect =
        bHairband ? Dosk_AnimationAttachment_PFX::AttachParticleObject(pxModel, Sparkles::axTRUNE_HAIRBAND_PFX_POSITIONS,
                                                                       13, NECKLACE_PFX, HAIR_MARKERS[0],
                                                                       NECKLACE_ATTACHMENT_ID, uTag)
                  : Dosk_AnimationAttachment_PFX::AttachParticleObject(pxModel, Sparkles::axTRUNE_NECKLACE_PFX_POSITIONS,
                                                                       12, NECKLACE_PFX, NECKLACE_MARKER,
                                                                       NECKLACE_ATTACHMENT_ID, uTag);
}

void Dosk_ClientEntity_Trune::OnVisibilityChanged()
{
    const bool bHidden = GetInvisibility() != 0;
    if (m_auHairEffects[0] != ORVAN_PFX_ID_NONE)
        for (u32 uEffect : m_auHairEffects)
            if (Dosk_PFX_Effect* pxEffect = Dosk_PFX_Effect::Find(uEffect))
                pxEffect->m_uEnabled = bHidden ? 0 : 1;
    if (Dosk_PFX_Effect* pxEffect = Dosk_PFX_Effect::Find(m_uNecklaceEffect))
        pxEffect->m_uEnabled = bHidden ? 0 : 1;
    // The sparkles are merely switched off, but the horn is removed outright, and becoming visible
    // again does not bring it back.
    if (bHidden && m_pxHornModel != nullptr)
        DetachHorn(true);
    Dosk_ClientEntity_Player::OnVisibilityChanged();
}

void Dosk_ClientEntity_Trune::UpdateOnModelAnim()
{
    Dosk_ClientEntity_Player::UpdateOnModelAnim();
    if (m_pxWibbModel == nullptr)
        return;
    // The animation to copy is whatever hangs at ID_WIBB on m_pxOnModelAnimation; without that
    // attachment, null is passed on.
    const Orvan_AnimationAttachment* pxCopied =
        m_pxOnModelAnimation != nullptr ? m_pxOnModelAnimation->GetAttachmentByID(Dosk_OnModelAnimation_System::ID_WIBB)
                                        : nullptr;
    Dosk_OnModelAnimation_System::UpdateOnModelAnim(m_pxWibbModel, 0,
                                                    pxCopied != nullptr ? pxCopied->GetAttachedAnimation() : nullptr,
                                                    Dosk_OnModelAnimation_System::ID_WIBB_HAIR, nullptr);
}

bool Dosk_ClientEntity_Trune::GetLedgeHandOffset(Orvan_Vector_3& rxOffset, bool bFirst) const
{
    // The offset is given in Trune's own axes and turned into the world's. With an identity
    // orientation the first hand gets (-0.15, -0.633, 0.292), and the other differs only in the
    // sign of x.
    rxOffset = GetCurrentOrientation() * Orvan_Vector_3(bFirst ? -0.15f : 0.15f, -0.633f, 0.292f);
    return true;
}

void Dosk_ClientEntity_Trune::InitOnModelAnim()
{
    Dosk_ClientEntity_Player::InitOnModelAnim();
    Dosk_OnModelAnimation_System::AttachEyelashes(GetAnimation(), EYELASH_SKIN,
                                                  Dosk_OnModelAnimation_System::ID_EYELASHES);
}

void Dosk_ClientEntity_Trune::FireRadialPFX()
{
    Orvan_Animation* pxModel = GetAnimation();
    if (pxModel == nullptr)
        return;
    // Unlike the blast of a blown horn, which Render moves along itself, this effect is linked to
    // the marker as an attachment.
    Dosk_AnimationAttachment_PFX* pxAttachment =
        new (std::nothrow) Dosk_AnimationAttachment_PFX(RADIAL_PFX, static_cast<unsigned short>(0x80));
    if (pxAttachment == nullptr)
        return;
    if (pxAttachment->LinkAttachment(pxModel, HORN_BLAST_MARKER, true))
        pxAttachment->SetID(RADIAL_ATTACHMENT_ID);
}

void Dosk_ClientEntity_Trune::Render()
{
    Dosk_ClientEntity_Player::Render();
    if (s_bMobRecruitShowRange)
    {
        // The arc is drawn twice, at the entity's position and H below it, with uprights between.
        // At y = 5 and a height of 1 the two outlines lie at 5 and 4.
        const Orvan_Vector_3 H(0.0f, s_fMobRecruitRangeHeight, 0.0f);
        const Orvan_Vector_3 C = GetCurrentPosition() - H;
        const Orvan_Matrix_3x3& O = GetCurrentOrientation();
        // Turns a vector about the y axis; a positive angle takes (0, 0, 1) towards positive x.
        const auto Turn = [](const Orvan_Vector_3& v, float t) {
            const float c = std::cos(t), s = std::sin(t);
            return Orvan_Vector_3(v.x * c + v.z * s, v.y, v.z * c - v.x * s);
        };
        const float fAngle = s_fMobRecruitAngleInDegrees * (PI / 180.0f);
        // Zero segments would mean a division by zero below, so at least one is used.
        const u32 uSegments = s_uMobRecruitNumberOfSegments != 0 ? s_uMobRecruitNumberOfSegments : 1;
        const float fStep = fAngle / static_cast<float>(uSegments);
        // The first spoke is the facing direction turned back by half the angle. With 135 degrees
        // and 10 segments it starts at -67.5 and moves on by 13.5 degrees a step.
        Orvan_Vector_3 V = Turn(Orvan_Vector_3(O[2], O[5], O[8]) * s_fMobRecruitRadius, -fAngle * 0.5f);
        Orvan_Vector_3 xPrevious = C;
        Orvan_Vector_3 Q = C + V;
        constexpr u32 RED = 0xFFFF0000u;
        // Since xPrevious starts at the centre, the first pass draws the straight side and the
        // others the arc: 10 segments take 11 passes. The two lines after the loop close the far
        // side.
        for (u32 i = 0; i <= uSegments; ++i)
        {
            Orvan_Render::RenderLine(xPrevious, Q, RED);
            Orvan_Render::RenderLine(xPrevious + H, Q + H, RED);
            Orvan_Render::RenderLine(Q, Q + H, RED);
            xPrevious = Q;
            V = Turn(V, fStep);
            Q = C + V;
        }
        Orvan_Render::RenderLine(xPrevious, C, RED);
        Orvan_Render::RenderLine(xPrevious + H, C + H, RED);
    }
    if (m_uHornBlastEffect != 0)
    {
        // The blast was created at a fixed place, so it is moved to the horn's marker on each
        // render. If the handler no longer knows the ID it is cleared, and nothing tries to stop
        // that effect later.
        Orvan_PFX_Entity_Effect* pxBlast = Orvan_PFX_System::s_xHandler.GetEntityEffect(m_uHornBlastEffect);
        Orvan_Vector_3 xAt;
        if (pxBlast == nullptr)
            m_uHornBlastEffect = 0;
        else if (GetAnimation() != nullptr &&
                 GetAnimation()->GetMarkerLocationFromHash(HORN_BLAST_MARKER, &xAt, nullptr, true, -1))
            pxBlast->SetPosition(xAt, GetCurrentOrientation(), true);
    }
}
