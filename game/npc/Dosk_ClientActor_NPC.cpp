/*
 * Runs the client side of a non-playable character. HandleMessage copies the server's update into
 * the weapon skins, the aim and m_uNPCFlags; Update acts on them each frame through the dizzy
 * effect, the weapon model and its delayed link to the hand, before the actor's own frame.
 * UpdateCodeAnimFlagEvents turns request bits into animations that suit the weapon. A table sorts
 * weapon skins into types, and the type picks the animation ids. AttachWeapon, DetachWeapon and
 * Update share the weapon model, its link timer and the id of its draw or put-away animation.
 */
#include "game/npc/Dosk_ClientActor_NPC.h"

#include "engine/animation/Orvan_Animation.h"
#include "engine/core/Orvan_Endian.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/core/Orvan_Random.h"
#include "engine/entity/Orvan_Entity_System.h"
#include "engine/entity/Orvan_Message.h"
#include "engine/entity/Orvan_Network.h"
#include "engine/animation/Orvan_AnimationAttachment_PFX.h"
#include "engine/animation/Orvan_AnimationController.h"
#include "engine/core/Orvan_Timers.h"
#include "game/core/Dosk_AnimationAttachment_PFX.h"
#include "engine/animation/Orvan_Hierarchy_Skin.h"
#include "engine/sound/Orvan_Sound_Event_System.h"
#include "game/actors/Dosk_Flinch_Moves.h"
#include "game/actors/Dosk_Movement_System.h"
#include "game/npc/Dosk_ClientActor_Buddy.h"
#include "game/npc/Dosk_ClientActor_Clunk.h"
#include "game/npc/Dosk_NPC_Message.h"
#include "game/npc/Dosk_NPC_Moves.h"
#include "game/npc/Dosk_ServerActor_NPC.h"
#include "game/objects/Dosk_ClientEntity_UsableObject.h"

#include <cmath>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_Hashed_List<Dosk_ClientActor_NPC> Dosk_ClientActor_NPC::s_xList(4);
float Dosk_ClientActor_NPC::s_fAlternateAnimChance = 0.5f;
// DetachWeapon clears this when it starts a put-away animation and sets it again when it deletes a
// model.
bool Dosk_ClientActor_NPC::bPlayConceal = true;

namespace
{
constexpr float PI = 3.14159265358979323846f;

struct SkinType
{
    u32 uSkin;
    u32 uType;
};
// GetWeaponType searches this from the top and takes the first match. Types 0 and 2 count as
// melee, 1 and 3 as ranged, 4 and 5 as the third slot; 0xA076BE63, for example, has type 3 and is
// also SKIN_RANGED_NO_MODEL.
constexpr SkinType WEAPON_SKINS[] = {
    {0x002EA4B6, 0}, {0x0661321F, 0}, {0x066F2705, 0}, {0x0696D3FC, 0}, {0x07A28332, 0}, {0x3DE5261C, 0},
    {0x4A51A7ED, 0}, {0x5AB9E8A1, 0}, {0x5ECF07D1, 0}, {0x6EBF492E, 0}, {0x889D1DDB, 0}, {0xD51E8E88, 0},
    {0xE3A99D9F, 0}, {0xEC3F81B6, 0}, {0x00019140, 1}, {0x0033375F, 1}, {0x05DE3A12, 1}, {0x1FAF6E11, 1},
    {0x4E7683AA, 1}, {0x70F84274, 1}, {0x7E8EFD8A, 1}, {0xA8B54753, 1}, {0xBEC14DAD, 1}, {0xC0D8483D, 1},
    {0xC817F0D6, 1}, {0xEF746526, 1}, {0x20783002, 2}, {0xCA2B18A3, 2}, {0x002E3AA2, 3}, {0x0686F75D, 3},
    {0x17862B6D, 3}, {0x24D4CEEA, 3}, {0x5A0C6269, 3}, {0x94DB87FB, 3}, {0xA076BE63, 3}, {0xBBEF4D4F, 3},
    {0xC97840A1, 3}, {0xDE15CB90, 3}, {0xB7021AC6, 4}, {0x0001BBE9, 5},
};

// WEAPON_NONE, 6, fails all three tests, so an empty hand belongs to no family.
bool IsMeleeType(u32 t) { return t == 0 || t == 2; }
bool IsRangedType(u32 t) { return t == 1 || t == 3; }
bool IsThirdType(u32 t) { return t == 4 || t == 5; }
} // namespace

Dosk_ClientActor_NPC::Dosk_ClientActor_NPC()
{
    SetClassification(CLASSIFICATION);
    m_pxMovementSystem = new (std::nothrow) Dosk_Movement_System(this);
    if (m_pxMovementSystem != nullptr)
    {
        // Each move registers itself; the system owns them. The dash moves
        // are started by the dash behaviour alone.
        Dosk_Move* pxPunch = new Dosk_NPC_Move_Punch(m_pxMovementSystem);
        // SetFlinchSoundEventHashID looks these moves up by hash later, so they have to be
        // registered before an update brings a flinch sound.
        Dosk_SetupFlinchAndKnockdownMoves(m_pxMovementSystem);
        Dosk_Move* pxPlayAnim = new Dosk_NPC_Move_Play_Anim(m_pxMovementSystem);
        Dosk_Move* pxMobAttack = new Dosk_NPC_Move_MobAttack(m_pxMovementSystem);
        Dosk_Move* pxMobBuild = new Dosk_NPC_Move_MobBuild(m_pxMovementSystem);
        Dosk_Move* pxJump = new Dosk_NPC_Move_Jump(m_pxMovementSystem);
        Dosk_Move* pxLand = new Dosk_NPC_Move_Land(m_pxMovementSystem);
        Dosk_Move* pxStunned = new Dosk_NPC_Move_Stunned(m_pxMovementSystem);
        // Tried newest first: mob build, mob attack, play animation, stunned,
        // punch.
        for (Dosk_Move* pxMove : {pxPunch, pxStunned, pxPlayAnim, pxMobAttack, pxMobBuild})
            m_pxMovementSystem->AddInitialMove(pxMove);
        // Neither move is in the initial list above; the landing follows as the jump's next move.
        pxJump->SetNextMoves({pxLand});
        new Dosk_NPC_Move_DashAttackCharge(m_pxMovementSystem);
        new Dosk_NPC_Move_DashAttackRun(m_pxMovementSystem);
        new Dosk_NPC_Move_DashAttackHit(m_pxMovementSystem);
        new Dosk_NPC_Move_DashAttackMiss(m_pxMovementSystem);
    }
    // The destructor's Remove undoes this, so the list is not left with a pointer to a destroyed
    // NPC.
    s_xList.Insert(this);
    m_uNPCFlags &= ~NPC_DIZZY;
}

Dosk_ClientActor_NPC::~Dosk_ClientActor_NPC()
{
    s_xList.Remove(this);
    // Out of the hand before it goes.
    if (Orvan_Animation* pxModel = GetAnimation(); pxModel != nullptr && m_pxWeaponModel != nullptr)
        pxModel->UnlinkAnimation(m_pxWeaponModel);
    delete m_pxWeaponModel;
    m_pxWeaponModel = nullptr;
}

Dosk_ClientEntity_Actor* Dosk_ClientActor_NPC::Create(const Orvan_Message* pxMessage)
{
    // The playable characters run by the AI have their buddy classes, the
    // robot guest its own.
    const u32 uType = pxMessage != nullptr && pxMessage->HasData(OFFSET_CHARACTER_TYPE + 4)
                          ? Orvan_BE_ReadU32(pxMessage->GetData() + OFFSET_CHARACTER_TYPE)
                          : 0;
    // A null message, or one without the four bytes at offset 124, gave type 0 and so ends as a
    // plain NPC. Types 1 to 4 go to the buddy factory and 7 to the robot guest.
    Dosk_ClientEntity_Actor* pxActor = nullptr;
    if (uType >= 1 && uType <= 4)
        pxActor = Dosk_CreateBuddyActor(uType);
    else if (uType == Dosk_ClientActor_Clunk::CHARACTER_TYPE)
        pxActor = new (std::nothrow) Dosk_ClientActor_Clunk();
    else
        pxActor = new (std::nothrow) Dosk_ClientActor_NPC();
    if (pxActor != nullptr)
        pxActor->InitialiseFromUpdateMsg(pxMessage);
    return pxActor;
}

bool Dosk_ClientActor_NPC::HandleMessage(const Orvan_Message* pxMessage)
{
    if (pxMessage == nullptr)
        return false;
    // An update too short for the NPC part applies only the actor's.
    if (pxMessage->uType == MSG_CLIENT_UPDATE && pxMessage->HasData(Dosk_Message_NPC_ClientUpdate::SIZE))
    {
        // The NPC fields are stored before the actor handles the same message, so they are already
        // new when its handler runs.
        Dosk_Message_NPC_ClientUpdate xUpdate;
        xUpdate.Read(pxMessage->GetData());
        ApplyNPCUpdate(xUpdate);
    }
    else if (pxMessage->uType == MSG_ACTIVATE)
    {
        ResetAnimations(true);
    }
    // Every message that is not null goes on to the actor, those dealt with above included, and
    // the actor's answer is returned.
    return Dosk_ClientEntity_Actor::HandleMessage(pxMessage);
}

// The hash is kept in any case, but the sound is set on all three flinch moves or on none: one
// missing move, or no movement system, ends the call before the lookup.
void Dosk_ClientActor_NPC::SetFlinchSoundEventHashID(u32 uHash)
{
    m_uFlinchSoundHash = uHash;
    Dosk_Movement_System* S = m_pxMovementSystem;
    auto* pxLight = S ? dynamic_cast<Dosk_Move_LightFlinch*>(S->GetMove(Dosk_Move_LightFlinch::HASH)) : nullptr;
    auto* pxMedium = S ? dynamic_cast<Dosk_Move_MediumFlinch*>(S->GetMove(Dosk_Move_MediumFlinch::HASH)) : nullptr;
    auto* pxHeavy = S ? dynamic_cast<Dosk_Move_HeavyFlinch*>(S->GetMove(Dosk_Move_HeavyFlinch::HASH)) : nullptr;
    if (pxLight == nullptr || pxMedium == nullptr || pxHeavy == nullptr)
        return;
    const Orvan_Sound_Event* pxSound = Orvan_Sound_Event_Lookup::FindEvent_CalledByMacro(uHash, false);
    pxLight->m_pxFlinchSoundEvent = pxMedium->m_pxFlinchSoundEvent = pxHeavy->m_pxFlinchSoundEvent = pxSound;
}

void Dosk_ClientActor_NPC::Update()
{
    UpdateDizzyEffect();
    UpdateWeapon();
    // The drawn weapon goes into the hand a moment after it was made.
    if (m_fWeaponLinkTimer >= 0.0f)
    {
        // AttachWeapon, reached through UpdateWeapon, sets the timer to 0, so the frame that makes
        // the model already counts. With frames of 0.0625 s the timer reads 0.1875 after three and
        // 0.25 after the fourth, which passes 0.2 and links the model.
        m_fWeaponLinkTimer += Orvan_Timers::s_fGameTime;
        if (m_fWeaponLinkTimer >= WEAPON_LINK_TIME)
        {
            // The weapon may have been put away during the wait, so its pointer is tested again.
            // The timer goes back to -1, its idle value, whether or not a link was made.
            if (Orvan_Animation* pxModel = GetAnimation(); pxModel != nullptr && m_pxWeaponModel != nullptr)
                pxModel->LinkAnimation(m_pxWeaponModel, MARKER_WEAPON_HAND, false, ATTACH_WEAPON);
            m_fWeaponLinkTimer = -1.0f;
        }
    }
    Dosk_ClientEntity_Actor::Update();
}

// The result is an index into the skin's bones. A hash not listed here, such as the 0 passed for a
// model without a skin, gives 19.
u32 Dosk_ClientActor_NPC::GetDizzyBone(u32 uSkinHash)
{
    switch (uSkinHash)
    {
    case 0xC97F0CB9:
    case 0xC97F0CBA:
        return 13;
    case 0x6BE58A8F:
    case 0x721367AB:
    case 0x250AE4ED:
        return 9;
    default:
        return 19;
    }
}

// The server half is read straight from its own list and not through a message. When no live one
// is found under this GUID, the effect and NPC_DIZZY stay as they are.
void Dosk_ClientActor_NPC::UpdateDizzyEffect()
{
    const Dosk_ServerActor_NPC* pxServer = Dosk_ServerActor_NPC::s_xList.FindLive(GetGUID());
    if (pxServer == nullptr)
        return;
    const bool bDizzy = pxServer->GetStunTime() > 0.0f || (pxServer->GetNPCFlags() & Dosk_ServerActor_NPC::NPC_HYPNOTISED);
    Orvan_Animation* pxModel = GetAnimation();
    if (pxModel == nullptr)
        return;
    if (bDizzy && !(m_uNPCFlags & NPC_DIZZY))
    {
        const Orvan_Hierarchy_Skin* pxSkin = pxModel->GetSkin();
        // An index needs a bone count above it: bone 19 is there only if the skin has at least 20
        // bones.
        const u32 uBone = GetDizzyBone(pxSkin != nullptr ? pxSkin->GetNameHash() : 0);
        // A skin without that bone gets no effect, and none is tried again
        // until the dizziness is over.
        if (pxSkin != nullptr && pxSkin->GetNumberOfBones() > uBone)
            if (auto* pxEffect = new (std::nothrow)
                    Orvan_AnimationAttachment_BoneRelativePFX(EFFECT_DIZZY, static_cast<unsigned short>(0x80)))
            {
                // The attachment is found again by this id when the dizziness ends; no pointer to
                // it is kept.
                pxEffect->SetID(ATTACH_DIZZY);
                pxEffect->LinkAttachment_BoneRelative(pxModel, Orvan_Vector_3(0.0f, 0.0f, 0.0f),
                                                      Orvan_Quat(0.0f, 0.0f, 0.0f, 1.0f), static_cast<int>(uBone), true);
            }
        m_uNPCFlags |= NPC_DIZZY;
    }
    else if (!bDizzy && (m_uNPCFlags & NPC_DIZZY))
    {
        // The flag may be set with no effect made, so a null result is expected here and just
        // clears the flag.
        if (Orvan_AnimationAttachment* pxEffect = pxModel->GetAttachmentByID(ATTACH_DIZZY))
            pxEffect->UnlinkAttachment();
        m_uNPCFlags &= ~NPC_DIZZY;
    }
}

void Dosk_ClientActor_NPC::ApplyNPCUpdate(const Dosk_Message_NPC_ClientUpdate& x)
{
    SetFlinchSoundEventHashID(x.uFlinchSoundHash);
    m_uMeleeSkin = x.uMeleeSkin;
    m_uRangedSkin = x.uRangedSkin;
    m_uThirdSkin = x.uThirdSkin;
    m_fKnockdownTime = x.fKnockdownTime;
    m_xAimAngles = Orvan_Euler_3(x.afAim[0], x.afAim[1], x.afAim[2]);
    // A zero does not cancel an earlier hash, which stays until another replaces it or
    // ClearPlayAnimHash is called.
    if (x.uPlayAnimHash != 0)
        m_uPlayAnimHash = x.uPlayAnimHash;
    // The update's bits 31 to 24 land where they are; its bit 22 is bit 23 here.
    u32 uFlags = x.uFlags & 0xFF000000u;
    if (x.uFlags & Dosk_Message_NPC_ClientUpdate::BIT_HEAD_AIM)
        uFlags |= NPC_HEAD_AIM;
    // Bits 31 to 23 are replaced as a whole, while the client's own NPC_DIZZY and
    // NPC_ARMED_NO_MODEL survive. Flags of 0x10400000 with an update word of 0x02400000 become
    // 0x02C00000: the ranged bit goes, the dizzy bit stays, strafe and head aim come in.
    m_uNPCFlags = (m_uNPCFlags & ~NPC_UPDATE_BITS) | uFlags;
    // Without its bit the heading in the message is ignored and the last one stays.
    if (x.uFlags & Dosk_Message_NPC_ClientUpdate::BIT_STRAFE)
        m_fStrafeHeading = x.fStrafeHeading;
}

bool Dosk_ClientActor_NPC::GetAimEuler(Orvan_Euler_3& rxAim) const
{
    if (!(m_uNPCFlags & NPC_AIM_VALID))
        return Dosk_ClientEntity_Actor::GetAimEuler(rxAim);
    rxAim = m_xAimAngles;
    return true;
}

// Skin 0 is not in the table, so an empty slot gives WEAPON_NONE like any unlisted skin.
u32 Dosk_ClientActor_NPC::GetWeaponType(u32 uSkinHash)
{
    for (const SkinType& x : WEAPON_SKINS)
        if (x.uSkin == uSkinHash)
            return x.uType;
    return WEAPON_NONE;
}

// The answer follows the model that exists, not the slots, so a new skin from the server changes
// nothing here until the weapon is drawn again. A weapon held without a model gives WEAPON_NONE,
// which is why callers test NPC_ARMED_NO_MODEL as well.
u32 Dosk_ClientActor_NPC::GetHeldWeaponType() const
{
    return m_pxWeaponModel != nullptr ? GetWeaponType(m_uWeaponModelSkin) : WEAPON_NONE;
}

// The slot's skin must belong to the slot's family: a type 1 skin in the melee slot gives 0 for
// DRAW_MELEE. READY_SECOND_RANGED has no case and gives 0 too.
u32 Dosk_ClientActor_NPC::GetSkinIDForWeapon(MobAnimType eType) const
{
    switch (eType)
    {
    case DRAW_MELEE:
    case PUT_AWAY_MELEE:
    case ATTACK_MELEE:
    case READY_MELEE:
    case MOB_ATTACK_MELEE:
        return IsMeleeType(GetWeaponType(m_uMeleeSkin)) ? m_uMeleeSkin : 0;
    case DRAW_RANGED:
    case PUT_AWAY_RANGED:
    case ATTACK_RANGED:
    case READY_RANGED:
    case MOB_ATTACK_RANGED:
        return IsRangedType(GetWeaponType(m_uRangedSkin)) ? m_uRangedSkin : 0;
    case DRAW_THIRD:
    case PUT_AWAY_THIRD:
    case MOB_BUILD:
        return IsThirdType(GetWeaponType(m_uThirdSkin)) ? m_uThirdSkin : 0;
    default:
        return 0;
    }
}

u32 Dosk_ClientActor_NPC::GetAnimIDForWeapon(MobAnimType eType) const
{
    const u32 uMelee = GetWeaponType(m_uMeleeSkin);
    const u32 uRanged = GetWeaponType(m_uRangedSkin);
    const u32 uThird = GetWeaponType(m_uThirdSkin);
    // Each call takes a number from the shared generator, so asking twice for the same attack can
    // give two different ids. Requests other than the attacks below leave the generator alone.
    auto Alternate = [] { return Orvan_Random::s_xSharedGenerator.GetFloat01() <= s_fAlternateAnimChance; };
    switch (eType)
    {
    case DRAW_MELEE:
        return uMelee == 2 ? 96 : 93;
    case DRAW_RANGED:
        return uRanged == 3 ? 97 : 95;
    case DRAW_THIRD:
        return uThird == 5 ? 88 : 87;
    case PUT_AWAY_MELEE:
        return uMelee == 2 ? 91 : 89;
    case PUT_AWAY_RANGED:
        return uRanged == 3 ? 92 : 90;
    case PUT_AWAY_THIRD:
        return uThird == 5 ? 86 : 85;
    case ATTACK_MELEE:
        // Type 0 gives 102 or 98 and type 2 gives 104 or 100; a skin that is not melee gets 98
        // with no random number taken.
        if (uMelee == 0)
            return Alternate() ? 102 : 98;
        if (uMelee == 2)
            return Alternate() ? 104 : 100;
        return 98;
    case ATTACK_RANGED:
        if (uRanged == 3)
            return Alternate() ? 105 : 101;
        if (uRanged == 1)
            return Alternate() ? 103 : 99;
        return 99;
    case READY_MELEE:
        return uMelee == 2 ? 108 : 106;
    case READY_RANGED:
        return uRanged == 3 ? 109 : uRanged == 1 ? 107 : 99;
    case READY_SECOND_RANGED:
        // This differs from READY_RANGED for every type but 3: type 1 gives 112 here and 107
        // there.
        return uRanged == 3 ? 109 : 112;
    case MOB_ATTACK_MELEE:
        if (uMelee == 0)
            return Alternate() ? 79 : 77;
        if (uMelee == 2)
            return Alternate() ? 80 : 78;
        return 77;
    case MOB_ATTACK_RANGED:
        return uRanged == 3 ? 110 : 111;
    case MOB_BUILD:
        return uThird == 5 ? 82 : 81;
    default:
        return 0;
    }
}

// Run and walk share the same strafe ids; the two bits only decide whether there is a strafe at
// all. On false ruAnimID is left untouched.
bool Dosk_ClientActor_NPC::GetStrafeAnimID(u32& ruAnimID, u32 uCodeFlags) const
{
    if (!(uCodeFlags & (0x4 | 0x8)))
        return false;
    const Orvan_Matrix_3x3& m = GetCurrentOrientation();
    // The heading less the actor's yaw is brought into the range from -PI up to PI, so angles
    // close together across the seam differ by little: 3.0 less -3.0 is 6.0, which becomes about
    // -0.28.
    float d = std::fmod(m_fStrafeHeading - std::atan2(m.m[2], m.m[8]), 2.0f * PI);
    if (d < -PI)
        d += 2.0f * PI;
    else if (d >= PI)
        d -= 2.0f * PI;
    const u32 uHeld = GetHeldWeaponType();
    // Only a ranged weapon changes the set of ids; a melee weapon strafes like an empty hand.
    const bool bArmed = IsRangedType(uHeld) || (m_uNPCFlags & NPC_ARMED_NO_MODEL);
    // The size of the angle picks a band: under 45 degrees, 45 to 90, 90 to 150, and 150 or more.
    // In the two middle bands the sign picks the side. A d of 1.0 gives 55, or 126 when armed;
    // -2.0 gives 57 or 122.
    const float a = std::fabs(d);
    u32 uAnim, uArmed;
    if (a < PI / 4)
        uAnim = 53, uArmed = 124;
    else if (a < PI / 2)
        d > 0.0f ? (uAnim = 55, uArmed = 126) : (uAnim = 54, uArmed = 125);
    else if (a >= 2.6179938f)
        uAnim = 56, uArmed = 121;
    else
        d > 0.0f ? (uAnim = 58, uArmed = 123) : (uAnim = 57, uArmed = 122);
    ruAnimID = bArmed ? uArmed : uAnim;
    return true;
}

bool Dosk_ClientActor_NPC::HasAnim(u32 uAnimID) const
{
    // Starting from 0 makes a lookup that fills in nothing count as a missing animation.
    u32 uHash = 0;
    u8 ucFlags = 0;
    LookUpAnim(uAnimID, uHash, ucFlags);
    return uHash != 0 && uHash != NO_ANIM;
}

void Dosk_ClientActor_NPC::SendStandStillMessage() const
{
    Orvan_Message* pxMessage = Orvan_Network::CreateMessage(MSG_STAND_STILL, 0, GetClassification(), nullptr);
    if (pxMessage == nullptr)
        return;
    // The server half goes by the same GUID, so the NPC is both sender and destination.
    pxMessage->uSender = GetGUID();
    pxMessage->uDestination = GetGUID();
    Orvan_Network::Send(pxMessage, true, true);
}

void Dosk_ClientActor_NPC::ReportWeaponType(u32 uType)
{
    // The last type starts as WEAPON_NONE, so a first report of 6 sends nothing.
    if (uType == m_uLastWeaponTypeSent)
        return;
    m_uLastWeaponTypeSent = uType;
    Orvan_Message* pxMessage = Orvan_Network::CreateMessage(MSG_WEAPON_TYPE, 4, GetClassification(), nullptr);
    if (pxMessage == nullptr)
        return;
    Orvan_BE_WriteU32(pxMessage->GetData(), uType);
    Send(pxMessage, GetGUID());
}

// ---------------------------------------------------------------------------
// The weapon in the hand

Orvan_AnimationController_Animation* Dosk_ClientActor_NPC::PlayNPCAnim(u32 uAnim, u32 uFlags)
{
    return PlayAnim(uAnim, uFlags, 0.2f, false, 16, false, true, -1.0f, true, -1.0f, -1.0f, -1.0f, false);
}

bool Dosk_ClientActor_NPC::IsControllerPlaying(u32 uID) const
{
    // Id 0 means that no animation was remembered and gives false without asking the model.
    const Orvan_Animation* pxModel = GetAnimation();
    const Orvan_AnimationController_Animation* pxController =
        pxModel != nullptr && uID != 0 ? pxModel->GetControllerAnimationFromHash(uID) : nullptr;
    return pxController != nullptr && pxController->GetState() == Orvan_AnimationController_Animation::STATE_PLAYING;
}

void Dosk_ClientActor_NPC::UpdateWeapon()
{
    if (m_uActorFlags & FLAG_SERVER_REQUEST_31)
    {
        // A use animation waits: it is played and the weapon waits a frame.
        m_uActorFlags &= ~FLAG_SERVER_REQUEST_31;
        if (m_uUseTargetGuid != NO_GUID)
            if (const Dosk_ClientEntity_UsableObject* pxUsable = Dosk_ClientEntity_UsableObject::s_xList.FindLive(m_uUseTargetGuid))
                if (const int iAnim = pxUsable->GetUseAnimID(this); iAnim != 0)
                    PlayAnim(static_cast<u32>(iAnim), 0, 0.2f, false, 1, true, false, -1.0f, true, -1.0f, -1.0f, -1.0f,
                             false);
        // The target is dropped even when it was not found or had no animation, so each request is
        // tried once.
        m_uUseTargetGuid = NO_GUID;
        return;
    }
    const u32 uHeld = GetHeldWeaponType();
    const bool bNoModel = m_pxWeaponModel == nullptr;
    const bool bRangedHeld = IsRangedType(uHeld) || (m_uNPCFlags & NPC_ARMED_NO_MODEL);
    if (!(m_uActorFlags & FLAG_MOBABLE))
    {
        // While this bit is set, an NPC that cannot join a mob neither changes its weapon nor
        // draws a first one.
        if (m_uNPCFlags & NPC_HOLD_WEAPON)
            return;
        const bool bWantsRanged = (m_uNPCFlags & (NPC_RANGED | NPC_RANGED_ONLY)) != 0;
        const bool bIdle = m_pxMovementSystem == nullptr || m_pxMovementSystem->GetCurrentMove() == nullptr;
        // A weapon of the wrong family is replaced at once, even during a move, but an empty hand
        // waits until no move runs. With type 0 in hand, a new NPC_RANGED bit leads to
        // AttachWeapon in the same frame.
        if ((IsMeleeType(uHeld) && bWantsRanged) || (bRangedHeld && !bWantsRanged) || (bNoModel && bIdle))
            AttachWeapon();
    }
    else if (!(m_uActorFlags & FLAG_IN_MOB))
    {
        // Outside its mob such an NPC goes empty-handed. The first call may just start the
        // put-away animation; calls in later frames find it over and delete the model.
        if (!bNoModel)
            DetachWeapon(true, true);
    }
    else
    {
        // In a mob the third weapon goes before ranged and ranged before melee, the same order as
        // in AttachWeapon. A mismatch with the hand, or an empty hand, draws again;
        // NPC_RANGED_ONLY has no say here.
        const bool bThird = (m_uNPCFlags & NPC_THIRD_WEAPON) != 0;
        const bool bRanged = (m_uNPCFlags & NPC_RANGED) != 0;
        if (((IsMeleeType(uHeld) || bRangedHeld) && bThird) || (IsThirdType(uHeld) && !bThird) ||
            (IsMeleeType(uHeld) && bRanged) || (bRangedHeld && !bRanged) || bNoModel)
            AttachWeapon();
    }
}

void Dosk_ClientActor_NPC::AttachWeapon()
{
    // Decided afresh on each call: the bit is set again below only for the ranged skin that has no
    // model.
    m_uNPCFlags &= ~NPC_ARMED_NO_MODEL;
    if (m_pxWeaponModel != nullptr)
        DetachWeapon(true, false);
    Orvan_AnimationController_Animation* pxDraw = nullptr;
    u32 uSkin = 0;
    if (m_uActorFlags & FLAG_IN_MOB)
    {
        const MobAnimType eType = (m_uNPCFlags & NPC_THIRD_WEAPON) ? DRAW_THIRD
                                  : (m_uNPCFlags & NPC_RANGED)     ? DRAW_RANGED
                                                                   : DRAW_MELEE;
        pxDraw = PlayNPCAnim(GetAnimIDForWeapon(eType), 0);
        uSkin = GetSkinIDForWeapon(eType);
    }
    else
    {
        const bool bRanged = (m_uNPCFlags & (NPC_RANGED | NPC_RANGED_ONLY)) != 0;
        // With no model to find, UpdateWeapon comes back here on each idle frame outside a mob;
        // ReportWeaponType compares with the last type, so the server is not told again.
        if (bRanged && m_uRangedSkin == SKIN_RANGED_NO_MODEL)
        {
            m_uNPCFlags |= NPC_ARMED_NO_MODEL;
            ReportWeaponType(GetWeaponType(m_uRangedSkin));
            return;
        }
        const MobAnimType eType = bRanged ? DRAW_RANGED : DRAW_MELEE;
        const u32 uAnim = GetAnimIDForWeapon(eType);
        // An NPC without the draw animation still gets its weapon, just without the gesture.
        if (HasAnim(uAnim))
            pxDraw = PlayNPCAnim(uAnim, 0);
        uSkin = GetSkinIDForWeapon(eType);
    }
    m_pxWeaponModel = new (std::nothrow) Orvan_Animation(uSkin);
    m_uWeaponModelSkin = uSkin;
    if (m_pxWeaponModel != nullptr)
    {
        // Two weapons carry an effect of their own.
        const u32 uEffect = uSkin == SKIN_TORCH ? EFFECT_TORCH : uSkin == SKIN_SPARKLER ? EFFECT_SPARKLER : 0;
        if (uEffect != 0)
            if (auto* pxAttachment = new (std::nothrow) Dosk_AnimationAttachment_PFX(uEffect, WEAPON_EFFECT_FLAGS))
            {
                // DetachWeapon finds the effect by this id and unlinks it before the weapon model
                // is deleted.
                pxAttachment->SetID(ATTACH_WEAPON_EFFECT);
                pxAttachment->LinkAttachment(m_pxWeaponModel, uSkin == SKIN_TORCH ? MARKER_TORCH : MARKER_SPARKLER, true);
            }
    }
    // Remembered so that a put-away waits for the draw to finish and the ready and attack requests
    // can tell that it is still playing.
    if (pxDraw != nullptr)
        m_uWeaponAnimController = pxDraw->GetID();
    if (m_pxWeaponModel != nullptr)
    {
        // Starts the delay counted in Update; until it ends the model exists but is not yet in the
        // hand.
        m_fWeaponLinkTimer = 0.0f;
        ReportWeaponType(GetWeaponType(uSkin));
    }
}

void Dosk_ClientActor_NPC::DetachWeapon(bool bAbortMove, bool bPlayPutAway)
{
    if (m_eCharacterType == CHARACTER_KEEPS_WEAPON || m_pxWeaponModel == nullptr)
        return;
    if (Orvan_AnimationAttachment* pxEffect = m_pxWeaponModel->GetAttachmentByID(ATTACH_WEAPON_EFFECT))
        pxEffect->UnlinkAttachment();
    if (bAbortMove && m_pxMovementSystem != nullptr)
        m_pxMovementSystem->AbortCurrentMove(false);
    if (m_uNPCFlags & NPC_RANGED)
    {
        // Controllers go by the animation's hash and not by its table id, so the ready id is
        // looked up before the comparison. The ready animation is stopped only if it is the
        // current one, and then the lowering plays.
        u32 uReady = 0;
        u8 ucFlags = 0;
        LookUpAnim(GetAnimIDForWeapon(READY_RANGED), uReady, ucFlags);
        if (Orvan_AnimationController_Animation* pxCurrent = GetCurrentAnimationController())
            if (uReady != 0 && pxCurrent->GetID() == uReady)
                pxCurrent->Deactivate();
        PlayNPCAnim(ANIM_LOWER_WEAPON, 0x400000);
    }
    if (bPlayPutAway)
    {
        MobAnimType eType = PUT_AWAY_MELEE;
        if (!(m_uActorFlags & FLAG_IN_MOB))
            eType = (m_uNPCFlags & (NPC_RANGED | NPC_RANGED_ONLY)) ? PUT_AWAY_RANGED : PUT_AWAY_MELEE;
        else
            eType = (m_uNPCFlags & NPC_THIRD_WEAPON) ? PUT_AWAY_THIRD
                    : (m_uNPCFlags & NPC_RANGED)     ? PUT_AWAY_RANGED
                                                     : PUT_AWAY_MELEE;
        // The weapon stays while its draw or put-away animation plays.
        if (IsControllerPlaying(m_uWeaponAnimController))
            return;
        const u32 uAnim = GetAnimIDForWeapon(eType);
        // Starting the animation ends this call with the model still in place; a later call sees
        // the flag cleared and goes on to the deletion. As the flag is shared, another NPC that
        // puts its weapon away in the meantime loses its model without an animation.
        if (bPlayConceal && HasAnim(uAnim))
        {
            if (Orvan_AnimationController_Animation* pxPutAway = PlayNPCAnim(uAnim, 0))
                m_uWeaponAnimController = pxPutAway->GetID();
            bPlayConceal = false;
            return;
        }
    }
    // The actor's model must let go of the weapon before it is deleted, or it would keep a link to
    // freed memory.
    if (Orvan_Animation* pxModel = GetAnimation())
        pxModel->UnlinkAnimation(m_pxWeaponModel);
    delete m_pxWeaponModel;
    m_pxWeaponModel = nullptr;
    m_uWeaponModelSkin = 0;
    m_uWeaponAnimController = 0;
    // The next put-away, by whichever NPC, may play its animation again.
    bPlayConceal = true;
}

void Dosk_ClientActor_NPC::UpdateCodeAnimFlagEvents()
{
    const u32 F = m_uCodeAnimFlags;
    // During a gamescene sequence, without a request or without a movement system, nothing is
    // played.
    if (PlayingGamesceneAnimSequence() || F == 0 || m_pxMovementSystem == nullptr)
        return;
    const bool bIdle = m_pxMovementSystem->GetCurrentMove() == nullptr;
    u32 uStrafe = 0;
    const bool bStrafe = (m_uNPCFlags & NPC_STRAFE) && GetStrafeAnimID(uStrafe, F);
    if (m_pxWeaponModel == nullptr && !(m_uNPCFlags & NPC_ARMED_NO_MODEL))
    {
        if (bStrafe && bIdle)
        {
            PlayNPCAnim(uStrafe, 0x410000);
            // A zero time counts as an attack long past, so a mob member that stops moving need
            // not wait out ATTACK_INTERVAL once the scaled clock has reached 3.0.
            m_fLastAttackTime = 0.0f;
        }
        else
            Dosk_ClientEntity_Actor::UpdateCodeAnimFlagEvents();
        return;
    }
    // The skin in hand decides the run and walk.
    u32 uSkin = m_uMeleeSkin;
    // The flags choose the slot, and a later test overrides an earlier one: ranged over melee, and
    // in a mob the third weapon over both.
    if (m_uNPCFlags & (NPC_RANGED | NPC_RANGED_ONLY))
        uSkin = m_uRangedSkin;
    if ((m_uActorFlags & FLAG_IN_MOB) && (m_uNPCFlags & NPC_THIRD_WEAPON))
        uSkin = m_uThirdSkin;
    u32 uMoving = 0;
    if (bStrafe)
        uMoving = uStrafe;
    else if (F & (0x4 | 0x8))
    {
        // With both bits set the run wins. Type 1, for example, gives 114 for a run and 118 for a
        // walk.
        const bool bRun = (F & 0x4) != 0;
        switch (GetWeaponType(uSkin))
        {
        case 0:
        case 4:
        case 5: uMoving = bRun ? 113 : 117; break;
        case 1: uMoving = bRun ? 114 : 118; break;
        case 2: uMoving = bRun ? 115 : 119; break;
        case 3: uMoving = bRun ? 116 : 120; break;
        default: break;
        }
    }
    // A movement request ends here even while a move is running; the move then keeps its own
    // animation. A skin of type 6 without a strafe leaves uMoving at 0, and the requests below are
    // tried instead.
    if (uMoving != 0 && (F & (0x4 | 0x8)))
    {
        if (bIdle)
            PlayNPCAnim(uMoving, 0x410000);
        m_fLastAttackTime = 0.0f;
        return;
    }
    if (!bIdle)
        return;
    const MobAnimType eReady = (m_uNPCFlags & NPC_RANGED_ONLY) ? READY_SECOND_RANGED
                               : (m_uNPCFlags & NPC_RANGED)    ? READY_RANGED
                                                               : READY_MELEE;
    const u32 uReady = GetAnimIDForWeapon(eReady);
    Orvan_Animation* pxModel = GetAnimation();
    // True while the model still has the controller, playing or not; IsControllerPlaying asks for
    // more.
    const auto Exists = [&](u32 uID) {
        return pxModel != nullptr && uID != 0 && pxModel->GetControllerAnimationFromHash(uID) != nullptr;
    };
    // One request is served per call, in the order of this chain: flags of 0x201 play animation
    // 74, and the ready request in bit 0x1 is passed over.
    if (F & 0x200)
    {
        if (auto* px = PlayAnim(74, 0x400000, 0.1f, false, 1, false, false, -1.0f, true, -1.0f, -1.0f, -1.0f, false))
            m_uAnim74Controller = px->GetID();
    }
    else if (F & 0x400)
    {
        // Animation 73 is held back until the controller of animation 74 has gone from the model.
        if (!Exists(m_uAnim74Controller))
            PlayNPCAnim(73, 0x410000);
    }
    else if (F & 0x2000)
    {
        // The ready animation would cut into a draw or put-away that is still playing, so it waits
        // for that to end.
        if (!IsControllerPlaying(m_uWeaponAnimController))
            PlayNPCAnim(uReady, 0x410000);
    }
    else if (F & 0x1)
        PlayNPCAnim(uReady, 0x410000);
    else if (F & 0x800)
        PlayNPCAnim(75, 0x400000);
    else if (F & 0x4000)
        PlayNPCAnim(130, 0x410000);
    else if (F & (0x10 | 0x2))
    {
        // The last attack is the one to wait for; once its controller has gone, the weapon's draw
        // or put-away takes its place.
        const u32 uController = Exists(m_uLastAnimController) ? m_uLastAnimController : m_uWeaponAnimController;
        const float fNow = Orvan_Timers::s_fLocalScaledTime;
        // An attack needs a mob, no playing controller and the full interval. After an attack at
        // 10.0, a call at 12.5 can only return to the ready animation, while one at 13.0 may
        // attack again.
        if ((m_uActorFlags & FLAG_IN_MOB) && !IsControllerPlaying(uController) &&
            fNow - m_fLastAttackTime >= ATTACK_INTERVAL)
        {
            Orvan_AnimationController_Animation* pxAttack =
                PlayNPCAnim(GetAnimIDForWeapon((m_uNPCFlags & NPC_RANGED) ? ATTACK_RANGED : ATTACK_MELEE), 0x400000);
            m_fLastAttackTime = fNow;
            m_uLastAnimController = pxAttack != nullptr ? pxAttack->GetID() : 0;
        }
        else
        {
            if (!IsControllerPlaying(uController))
                PlayNPCAnim(uReady, 0x410000);
            // This also takes over the draw animation's controller, so that later calls wait on it
            // as they would on an attack.
            if (Exists(uController))
                m_uLastAnimController = uController;
        }
    }
    else if (F & 0x1000)
        PlayNPCAnim(131, 0x410000);
}
