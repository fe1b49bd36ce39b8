/*
 * Runs the client side of a playable character who carries a saxophone and can channel a hand
 * power. Server updates arrive through HandleMessage, while input arrives through
 * UpdateCommandData, which passes the sax button to HandleSax and from there to AttachSax or Blow.
 * Those set m_eSaxState and usually start an animation; UpdateMotionAnims later sees its
 * controller finish and moves the state on, so the sax makes no progress unless that method runs.
 * The sax model belongs to this class, which unlinks and deletes it itself.
 */
#include "game/characters/Dosk_ClientEntity_Yela.h"

#include "ai/core/Rulk_Project_System.h"
#include "engine/animation/Orvan_Animation.h"
#include "engine/animation/Orvan_AnimationAttachment_PFX.h"
#include "engine/animation/Orvan_AnimationController.h"
#include "engine/core/Orvan_Endian.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/core/Orvan_Timers.h"
#include "engine/entity/Orvan_EntityFactoryLog.h"
#include "engine/entity/Orvan_Message.h"
#include "engine/particles/Orvan_PFX_Entity_Effect.h"
#include "engine/physics/Orvan_Physics_Object.h"
#include "engine/sound/Orvan_Sound_Event_System.h"
#include "game/actors/Dosk_Flinch_Moves.h"
#include "game/actors/Dosk_Movement_System.h"
#include "game/actors/Dosk_Player.h"
#include "game/actors/Dosk_Player_Jump_Moves.h"
#include "game/characters/Dosk_ServerEntity_HandOfOshan.h"
#include "game/characters/Dosk_Yela_Message.h"
#include "game/core/Dosk_AnimationAttachment_PFX.h"
#include "game/core/Dosk_Dialogue_Manager.h"
#include "game/core/Dosk_OnModelAnimation_System.h"
#include "game/core/Dosk_Rumble_System.h"
#include "game/frontend/Dosk_HUD_System.h"
#include "game/frontend/Dosk_PlayerUpgrades.h"
#include "game/npc/Dosk_ClientActor_Buddy.h"
#include "game/objects/Dosk_Damage_System.h"
#include "game/render/Dosk_PFX_Effect.h"

#include <new>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_Hashed_List<Dosk_ClientEntity_Yela> Dosk_ClientEntity_Yela::s_xList(4);

namespace
{
constexpr u32 FLAG_MOVE_BLOCKS_SAX = 0x8000u;
constexpr u32 MOVE_MELEE_IDLE_HASH = 0x6BF41327u;
constexpr u32 FLAG_MOVE_PUTS_SAX_AWAY = 0x10000u;
constexpr u32 FLAG_MOVE_NO_OWN_ANIM = 0x200000u;
// Part of the 0x420000 passed for a hand pose's release (0x400000 plus 0x20000), which is how
// UpdateMotionAnims tells a release from a held pose.
constexpr u32 CONTROLLER_BACKWARDS = 0x20000u;
constexpr u32 MOVE_REQUESTS = 0x00800000u | 0x00400000u | 0x00200000u | 0x00010000u;
// Up to this speed, raising and putting away play their own animation; above it the state changes
// without one.
constexpr float RAISE_SPEED_LIMIT = 0.9f;
constexpr u32 SOUND_JUMP = 0xC10E7F90u;
constexpr u32 SOUND_IN_AIR_JUMP = 0xBCAAD23Bu;
constexpr u32 SOUND_FLINCH = 0xC110EE38u;
constexpr u32 RADIAL_EFFECT = 0x311ED29Au;
constexpr u32 RADIAL_MARKERS[4] = {0x24FF5BF4u, 0x24FF5BF5u, 0x24FF5BF6u, 0x24FF5BF7u};
constexpr int RADIAL_ATTACHMENTS[4] = {50062, 50063, 50064, 50065};
constexpr int RUMBLE_SAX = 7;
// Subtracted from y, since y grows downwards: a blow by a character at y 2.0 starts from 1.25.
constexpr float BLOW_RISE = 0.75f;
constexpr float FAN_RANGE = 5.0f;
constexpr float FAN_HEIGHT = 3.0f;
// Half a turn to either side, so the fan covers the full circle whatever her heading.
constexpr float FAN_HALF_ANGLE = 3.14159265f;

const Orvan_Sound_Event* Event(u32 uHash) { return Orvan_Sound_Event_Lookup::FindEvent_CalledByMacro(uHash, false); }

// The pose of a shown level: 139, 141 or 143 (143 for any other level).
u32 PoseOf(i16 iLevel)
{
    return iLevel == 1 ? Dosk_ClientEntity_Yela::ANIM_HAND_POSE_1
                       : (iLevel == 2 ? Dosk_ClientEntity_Yela::ANIM_HAND_POSE_2 : Dosk_ClientEntity_Yela::ANIM_HAND_POSE_3);
}
} // namespace

Dosk_ClientEntity_Yela::Dosk_ClientEntity_Yela()
{
    SetClassification(CLASS_ID);
    m_uActorFlags |= 0x80u;
    m_pxMovementSystem = new (std::nothrow) Dosk_Movement_System(this);
    SetupDefaultMoves();
    SetMoveSounds(SOUND_JUMP, SOUND_IN_AIR_JUMP, SOUND_FLINCH);
    s_xList.Insert(this);
    RegisterHUD();
}

Dosk_ClientEntity_Yela::~Dosk_ClientEntity_Yela()
{
    s_xList.Remove(this);
    if (m_pxSaxModel)
    {
        // Unlinked before the delete, or her model would keep a link to freed memory.
        if (Orvan_Animation* pxModel = GetAnimation())
            pxModel->UnlinkAnimation(m_pxSaxModel);
        delete m_pxSaxModel;
        m_pxSaxModel = nullptr;
    }
    Orvan_Sound_Event_System::Stop(m_iSaxSound);
}

Dosk_ClientEntity_Yela* Dosk_ClientEntity_Yela::Create(const Orvan_Message* pxMessage)
{
    Orvan_EntityFactoryLog::Record("Dosk_ClientEntity_Yela::Create", pxMessage ? pxMessage->uSender : 999,
                                   pxMessage ? pxMessage->uClassification : 0);
    Dosk_ClientEntity_Yela* pxYela = new (std::nothrow) Dosk_ClientEntity_Yela();
    if (pxYela)
        pxYela->InitialiseFromUpdateMsg(pxMessage);
    return pxYela;
}

Orvan_AnimationController_Animation* Dosk_ClientEntity_Yela::Play(u32 uColumn, u32 uFlags, float fBlend, u32 uPriority,
                                                                  bool bRestart, bool bMain)
{
    return PlayAnim(uColumn, uFlags, fBlend, false, uPriority, bRestart, bMain, -1.0f, true, -1.0f, -1.0f, -1.0f, false);
}

bool Dosk_ClientEntity_Yela::HasController(u32 uId) const
{
    const Orvan_Animation* pxModel = GetAnimation();
    return uId != 0 && pxModel && pxModel->GetControllerAnimationFromHash(uId);
}

// Called on the first applied update. The effect's id is kept because OnVisibilityChanged looks
// the effect up by it to switch it on and off.
void Dosk_ClientEntity_Yela::MakeNecklace()
{
    // The beads sit where the saxophone buddy's do.
    m_uNecklaceEffect = Dosk_AnimationAttachment_PFX::AttachParticleObject(
        GetAnimation(), Dosk_ClientActor_BuddyYela::axYELA_NECKLACE_PFX_POSITIONS, 13, NECKLACE_EFFECT, NECKLACE_MARKER,
        NECKLACE_ATTACHMENT);
}

bool Dosk_ClientEntity_Yela::HandleMessage(const Orvan_Message* pxMessage)
{
    if (!pxMessage)
        return false;
    switch (pxMessage->uType)
    {
    case MSG_CLIENT_UPDATE:
    {
        // A short update is taken and changes nothing.
        if (!pxMessage->HasData(Dosk_Message_Yela_ClientUpdate::SIZE))
            return true;
        // This flag and the allegiance are read before the update is written into the entity: one
        // tells whether the necklace still has to be made, the other is the old value that
        // ApplyClientUpdate is given.
        const bool bFirst = (m_uRequestFlags & REQUEST_FIRST_UPDATE_APPLIED) == 0;
        const u32 eOldAllegiance = m_eAllegiance;
        Dosk_Message_Yela_ClientUpdate xUpdate;
        xUpdate.Read(pxMessage->GetData());
        xUpdate.Extract_Yela(this, pxMessage->fTime);
        ApplyClientUpdate(xUpdate.xPlayer.xActor, pxMessage->fTime, eOldAllegiance);
        if (bFirst)
        {
            // The necklace comes first, because OnVisibilityChanged finds it through
            // m_uNecklaceEffect. The other way round, a character who starts out invisible would
            // keep her necklace showing.
            MakeNecklace();
            OnVisibilityChanged();
        }
        return true;
    }
    case MSG_DIALOGUE_REQUEST:
    {
        if (!pxMessage->HasData(12))
            return true;
        // The dialogue event's hash is at byte 0 and the flags at 8; the word at 4 is not read
        // here.
        const u8* p = pxMessage->GetData();
        const u32 uFlags = Orvan_BE_ReadU32(p + 8);
        if ((uFlags & 1) && Rulk_Project_System::IsEngagedInPlayerCombat())
            return true;
        // Without the hand power the common player code answers. With it the line is played
        // directly below, and bit 1 of the flags limits it to the player who was taunted.
        if (!IsUsingHOO())
        {
            Dosk_ClientEntity_Player::HandleMessage(pxMessage);
            return true;
        }
        if ((uFlags & 2) && GetGUID() != Dosk_Dialogue_Manager::s_uTauntedPlayerGuid)
            return true;
        Dosk_Dialogue_Manager::PlayDialogueEvent(Orvan_BE_ReadU32(p), NO_GUID, false, true);
        return true;
    }
    default:
        return Dosk_ClientEntity_Player::HandleMessage(pxMessage);
    }
}

void Dosk_ClientEntity_Yela::FireRadialPFX()
{
    Orvan_Animation* pxModel = GetAnimation();
    if (!pxModel)
        return;
    for (u32 i = 0; i < 4; ++i)
    {
        Orvan_AnimationAttachment_PFX* pxAttachment = new (std::nothrow) Orvan_AnimationAttachment_PFX(RADIAL_EFFECT, static_cast<unsigned short>(15));
        if (pxAttachment && pxAttachment->LinkAttachment(pxModel, RADIAL_MARKERS[i], true))
            pxAttachment->SetID(RADIAL_ATTACHMENTS[i]);
    }
}

// The necklace is switched with her visibility, but the sax is taken away at once and nothing here
// brings it back: she has to raise it again.
void Dosk_ClientEntity_Yela::OnVisibilityChanged()
{
    const bool bVisible = GetInvisibility() == 0;
    if (Dosk_PFX_Effect* pxEffect = Dosk_PFX_Effect::Find(m_uNecklaceEffect))
        pxEffect->m_uEnabled = bVisible ? 1 : 0;
    if (!bVisible)
        DetachSax(true);
    Dosk_ClientEntity_Player::OnVisibilityChanged();
}

bool Dosk_ClientEntity_Yela::CanSwitch() const
{
    return !Dosk_ServerEntity_HandOfOshan::s_bAnyHoOActive && Dosk_ClientEntity_Player::CanSwitch();
}

void Dosk_ClientEntity_Yela::UpdateCommandData()
{
    if (IsUsingHOO())
    {
        // The controller steers the hand, not Yela.
        m_fMovementSpeed = 0.0f;
        // Requests left from an earlier frame are cleared too, otherwise a move asked for just
        // before would still be pending.
        m_uRequestFlags &= ~MOVE_REQUESTS;
        UpdateThoughtBubble();
        // Returns before the sax button and the move commands are read, so neither works while the
        // hand is steered.
        return;
    }
    const Dosk_Player* pxPlayer = m_uOwnerGuid == NO_GUID ? nullptr : Dosk_Player::s_xList.FindLive(m_uOwnerGuid);
    if (!pxPlayer)
        return;
    HandleSax((pxPlayer->GetControlData()->m_uButtons & BUTTON_SAX) != 0);
    UpdatePlayerCommandData(false);
}

// The first press takes the sax out and a press in SAX_READY blows it. While it is being raised,
// blown or put away, a press restarts the 20 seconds and does nothing else.
void Dosk_ClientEntity_Yela::HandleSax(bool bPressed)
{
    const Dosk_Move* pxMove = m_pxMovementSystem ? m_pxMovementSystem->GetCurrentMove() : nullptr;
    if (pxMove && pxMove->HasFlag(FLAG_MOVE_BLOCKS_SAX))
        bPressed = false;
    if (!bPressed)
        return;
    m_fSaxReadyTime = 0.0f;
    if (m_eSaxState == SAX_NONE && !m_pxSaxModel)
        AttachSax(false);
    else if (m_eSaxState == SAX_READY)
        Blow();
}

void Dosk_ClientEntity_Yela::Blow()
{
    // The upgrade level picks the sound and the strength: 1 plays the first sound, 2 the second,
    // other levels play none, and above 1 the fan gets the stun values.
    const u32 uLevel = Dosk_PlayerUpgrades::GetYelaSaxaphoneStunLevel();
    // The last blow's sound and rumble are stopped before their handles are overwritten;
    // afterwards they could no longer be reached.
    Orvan_Sound_Event_System::Stop(m_iSaxSound);
    Orvan_Sound_Event_System::Stop(m_iSaxRumble);
    const Orvan_Vector_3 xAt = GetCurrentPosition();
    if (uLevel == 1 || uLevel == 2)
        if (const Orvan_Sound_Event* pxEvent = Event(uLevel == 1 ? SOUND_BLOW_1 : SOUND_BLOW_2))
            Orvan_Sound_Event_System::PlayEvent(pxEvent, &m_iSaxSound, &xAt, 1.0f);
    const Orvan_Vector_3 xOrigin(xAt.x, xAt.y - BLOW_RISE, xAt.z);
    const bool bStun = uLevel > 1;
    Dosk_Damage_System::Fan(GetGUID(), xOrigin, FAN_RANGE, FAN_HEIGHT, m_fYOrientation, FAN_HALF_ANGLE,
                            bStun ? 0.1f : 2.0f, static_cast<DOSK_DAMAGETYPE>(3), bStun ? 0x22u : 0x2u, true, nullptr,
                            nullptr, 0, false, 0.0f);
    // The state changes only if the animation started. With no controller to wait for it stays
    // SAX_READY, and the next press can blow again.
    if (Orvan_AnimationController_Animation* pxBlow = Play(ANIM_SAX_BLOW, 0x400000, 0.1f, 1, false, false))
    {
        m_uSaxControllerId = pxBlow->GetID();
        m_eSaxState = SAX_BLOWING;
    }
    Orvan_Vector_3 xMarker(0.0f, 0.0f, 0.0f);
    Orvan_Matrix_3x3 xMarkerOrientation(1, 0, 0, 0, 1, 0, 0, 0, 1);
    if (m_pxSaxModel && m_pxSaxModel->GetMarkerLocationFromHash(SAX_EFFECT_MARKER, &xMarker, &xMarkerOrientation, true, -1))
    {
        const unsigned int uEffect =
            Orvan_PFX_Entity_Effect::Create(xMarker, xMarkerOrientation, SAX_BLOW_EFFECT, nullptr, 0x20F);
        Orvan_AnimationAttachment_PFX* pxAttachment = uEffect ? new (std::nothrow) Orvan_AnimationAttachment_PFX(uEffect, true) : nullptr;
        if (pxAttachment && pxAttachment->LinkAttachment(m_pxSaxModel, SAX_EFFECT_MARKER, true))
            pxAttachment->SetID(SAX_EFFECT_ATTACHMENT);
    }
    m_iSaxRumble = Dosk_Rumble_System::PlayRumble(static_cast<DoskRumbleEffect>(RUMBLE_SAX), xAt);
}

// With bImmediate, or above the speed limit, no raise is played. The state is still SAX_RAISING,
// and UpdateMotionAnims makes it SAX_READY on its next pass when it finds no running sax
// controller.
void Dosk_ClientEntity_Yela::AttachSax(bool bImmediate)
{
    if (m_pxSaxModel)
        return;
    m_eSaxState = SAX_RAISING;
    m_pxSaxModel = new (std::nothrow) Orvan_Animation(SAX_SKIN);
    if (m_pxSaxModel)
        if (Orvan_Animation* pxModel = GetAnimation())
            pxModel->LinkAnimation(m_pxSaxModel, SAX_MARKER, false, SAX_ATTACHMENT);
    // The id is stored twice: as the sax controller it ends SAX_RAISING when it finishes, and as
    // the current animation it keeps the standing idle from replacing the raise.
    if (!bImmediate && m_fMovementSpeed <= RAISE_SPEED_LIMIT)
        if (Orvan_AnimationController_Animation* pxRaise = Play(ANIM_SAX_RAISE, 0x400000, 0.1f, 16, false, true))
            m_uCurrentAnimControllerHash = m_uSaxControllerId = pxRaise->GetID();
}

// Immediate removal frees the model here. Otherwise the model stays in SAX_PUTTING_AWAY until
// UpdateMotionAnims finds the animation finished, or none running, and calls back with bImmediate
// set. A second slow request in that state changes nothing.
void Dosk_ClientEntity_Yela::DetachSax(bool bImmediate)
{
    if (m_eSaxState == SAX_NONE)
        return;
    Orvan_Animation* pxModel = GetAnimation();
    if (m_eSaxState != SAX_PUTTING_AWAY && pxModel)
        for (u32 uColumn : {ANIM_SAX_CARRY, ANIM_SAX_BLOW})
        {
            // A column may resolve to no animation, given as 0 or NO_ANIM, and neither may be
            // looked up as a controller.
            const u32 uHash = ResolveAnimHash(uColumn, false, nullptr);
            if (uHash != 0 && uHash != NO_ANIM && pxModel->GetControllerAnimationFromHash(uHash))
                pxModel->DestroyController(uHash);
        }
    if (bImmediate)
    {
        m_eSaxState = SAX_NONE;
        if (m_pxSaxModel)
        {
            if (pxModel)
                pxModel->UnlinkAnimation(m_pxSaxModel);
            delete m_pxSaxModel;
            m_pxSaxModel = nullptr;
        }
        return;
    }
    if (m_pxSaxModel && m_eSaxState != SAX_PUTTING_AWAY)
    {
        m_eSaxState = SAX_PUTTING_AWAY;
        if (m_fMovementSpeed <= RAISE_SPEED_LIMIT)
            if (Orvan_AnimationController_Animation* pxAway = Play(ANIM_SAX_PUT_AWAY, 0x400000, 0.1f, 16, false, true))
                m_uCurrentAnimControllerHash = m_uSaxControllerId = pxAway->GetID();
    }
}

// Works in three stages: hand pose, body motion, sax state. A held pose returns early, so the sax
// state and its timer stand still meanwhile.
void Dosk_ClientEntity_Yela::UpdateMotionAnims()
{
    // The hand power's pose.
    if (m_iHandLevel > 0)
        m_iShownHandLevel = m_iHandLevel;
    // The shown level outlives the power, so that the pose to be released is still known: level 2
    // holds column 141 and is released with 142.
    const u32 uPose = PoseOf(m_iShownHandLevel);
    const u32 uPoseHash = ResolveAnimHash(uPose, false, nullptr);
    if (Orvan_AnimationController_Animation* pxCurrent = GetCurrentAnimationController();
        pxCurrent && uPoseHash != 0 && uPoseHash != NO_ANIM)
    {
        const bool bPlaysPose = pxCurrent->GetAnimationHash() == uPoseHash;
        if (m_iHandLevel > 0)
        {
            if (!bPlaysPose)
            {
                DetachSax(true);
                Play(uPose, 0x400000, 0.2f, 16, false, true);
            }
            else if (pxCurrent->IsFinished() && !(pxCurrent->GetFlags() & CONTROLLER_BACKWARDS))
            {
                // Held on its last frame.
                pxCurrent->ChangeState(Orvan_AnimationController_Animation::STATE_PLAYING);
                pxCurrent->ChangeState(Orvan_AnimationController_Animation::STATE_PAUSED);
            }
            return;
        }
        if (bPlaysPose && !(pxCurrent->GetFlags() & CONTROLLER_BACKWARDS))
        {
            // Setting the shown level to 0 afterwards closes the hand stage, and the return keeps
            // the motion code from replacing the release in the same pass.
            Play(uPose + 1, 0x420000, 0.2f, 16, true, true);
            m_iShownHandLevel = 0;
            const Orvan_AnimationController_Animation* pxEnd = GetCurrentAnimationController();
            if (pxEnd && !pxEnd->IsFinished())
                return;
        }
    }
    // Motion.
    const Dosk_Move* pxMove = m_pxMovementSystem ? m_pxMovementSystem->GetCurrentMove() : nullptr;
    const bool bMoveAnimates = pxMove && pxMove->HasAnim() && !pxMove->HasFlag(FLAG_MOVE_NO_OWN_ANIM);
    // The sax idle is for standing with the sax out; a move with its own animation, or any speed,
    // goes to the common code.
    if (bMoveAnimates || m_eSaxState == SAX_NONE || m_fMovementSpeed > 0.0f)
        Dosk_ClientEntity_Player::UpdateMotionAnims();
    else
    {
        // A vanished controller's id is cleared first, so the idle starts once the raise is gone
        // and is not started again while it runs.
        if (!HasController(m_uCurrentAnimControllerHash))
            m_uCurrentAnimControllerHash = 0;
        if (m_uCurrentAnimControllerHash == 0)
            Play(ANIM_SAX_IDLE, 0x410000, 0.1f, 16, false, true);
    }
    if (bMoveAnimates && pxMove->HasFlag(FLAG_MOVE_PUTS_SAX_AWAY))
        DetachSax(true);
    // The sax's own animations.
    Orvan_Animation* pxModel = GetAnimation();
    if (m_pxSaxModel && pxModel)
    {
        const Orvan_AnimationController_Animation* pxSax =
            m_uSaxControllerId ? pxModel->GetControllerAnimationFromHash(m_uSaxControllerId) : nullptr;
        // A missing controller counts as finished. Without that, a raise skipped because she was
        // running would leave the state at SAX_RAISING.
        if (!pxSax || pxSax->IsFinished())
        {
            if (m_eSaxState == SAX_NONE || m_eSaxState == SAX_PUTTING_AWAY)
                DetachSax(true);
            else
            {
                // The count starts when the raise or the blow ends. Once in SAX_READY this branch
                // can run on each pass and must leave the time alone.
                if (m_eSaxState != SAX_READY)
                    m_fSaxReadyTime = 0.0f;
                m_eSaxState = SAX_READY;
                const bool bMeleeStance = pxMove && pxMove->GetHash() == MOVE_MELEE_IDLE_HASH;
                const u32 uCarry = ResolveAnimHash(ANIM_SAX_CARRY, false, nullptr);
                // Carrying is for moving or for the melee stance, and the look-up keeps it from
                // being started again while its controller exists.
                if ((m_fMovementSpeed > 0.0f || bMeleeStance) &&
                    !(uCarry != 0 && uCarry != NO_ANIM && pxModel->GetControllerAnimationFromHash(uCarry)))
                    Play(ANIM_SAX_CARRY, 0x410000, 0.1f, 16, false, false);
            }
        }
    }
    if (m_pxSaxModel && m_eSaxState == SAX_READY)
    {
        // Counted in game time: at 0.05 seconds a frame the sax goes after about 400 frames
        // without an accepted press.
        m_fSaxReadyTime += Orvan_Timers::s_fGameTime;
        if (m_fSaxReadyTime > SAX_READY_SECONDS)
            DetachSax(false);
    }
}
