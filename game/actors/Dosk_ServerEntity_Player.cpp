/*
 * Applies the client half's commands to a playable character on the server and keeps its power,
 * berserk and immunity. HandleMessage passes a command on, which sets place and heading first,
 * then deals with the use target, the character switch, the punch and berserk, in that order.
 * Update runs apart from that and works out which object or fallen character is the use target.
 * Damage is filtered here before the actor base class applies it, and then checked for a failed
 * game. The player list and the switch state are static, so a switch or its cancelling concerns
 * all players, not just one instance.
 */
#include "game/actors/Dosk_ServerEntity_Player.h"

#include "engine/core/Orvan_MemoryManagement_System.h"
#include "ai/core/Rulk_Project_Brain.h"
#include "engine/core/Orvan_CommandConsole.h"
#include "engine/core/Orvan_Endian.h"
#include "engine/core/Orvan_Timers.h"
#include "engine/entity/Orvan_EntityFactoryLog.h"
#include "engine/entity/Orvan_EntityRecord.h"
#include "engine/physics/Orvan_Physics_Object.h"
#include "game/actors/Dosk_ClientEntity_Actor.h"
#include "game/actors/Dosk_ClientEntity_Player.h"
#include "game/actors/Dosk_Movement_System.h"
#include "game/actors/Dosk_Moves.h"
#include "game/core/Dosk_Dialogue_Manager.h"
#include "game/core/Dosk_Game_Core.h"
#include "engine/core/Orvan_StringUtil.h"
#include "game/core/Dosk_Settings.h"
#include "game/frontend/Dosk_PlayerUpgrades.h"
#include "game/npc/Dosk_ServerActor_NPC.h"
#include "game/objects/Dosk_Damage_System.h"
#include "game/core/Dosk_Rumble_System.h"
#include "game/objects/Dosk_ClientEntity_UsableObject.h"
#include "game/objects/Dosk_ServerEntity_UsableObject.h"
#include <cfloat>
#include <cmath>
#include <cstring>
#include "engine/entity/Orvan_Message.h"
#include "engine/entity/Orvan_Network.h"
#include "game/actors/Dosk_Player_Message.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

// A player enters this list in its constructor and leaves it only in its destructor, so the list
// can still hold one already marked destroyed. That is why lookups here test IsDestroyed.
Orvan_Hashed_List<Dosk_ServerEntity_Player> Dosk_ServerEntity_Player::s_xList(4);
u32 Dosk_ServerEntity_Player::s_ePlayerSwitchState = 0;
u32 Dosk_ServerEntity_Player::s_uPlayer0LastCharacterType = 0;
u32 Dosk_ServerEntity_Player::s_uPlayer1LastCharacterType = 0;

float Dosk_ServerEntity_Player::s_fImmuneDuration = 30.0f;
bool Dosk_ServerEntity_Player::s_bImmuneToDamage = false;
float Dosk_ServerEntity_Player::s_fDialogueLowHealthWarning = 30.0f;
bool Dosk_ServerEntity_Player::s_bFullPower = false;
float Dosk_ServerEntity_Player::s_fBerserkMinPowerPercentage = 50.0f;
float Dosk_ServerEntity_Player::s_fBerserkPowerCountdownRate = 5.0f;
float Dosk_ServerEntity_Player::s_fImmunityEffectDisplayThreshold = 1.0f;
float Dosk_ServerEntity_Player::s_fImmunityRunningOutThreshold = 5.0f;

// The variables are registered by address, so a value set from the console is what the next read
// of the static sees; nothing here caches a copy.
void Dosk_ServerEntity_Player::AddConsoleCommands()
{
    typedef Orvan_CommandConsole OCC;
    OCC::AddVar(u"Player.ImmunityPowerupDuration", &s_fImmuneDuration, 0.1f, 600.0f, OCC::REMOVE_AT_RESET, 0);
    OCC::AddVar(u"Player.ImmuneToDamage", &s_bImmuneToDamage, OCC::REMOVE_AT_RESET, 0);
    OCC::AddVar(u"Dialogue.LowHealthWarning", &s_fDialogueLowHealthWarning, FLT_MIN, FLT_MAX, OCC::REMOVE_AT_RESET, 0);
    OCC::AddVar(u"Player.FullPower", &s_bFullPower, OCC::REMOVE_AT_RESET, 0);
    OCC::AddVar(u"Player.BerserkMinPowerPercent", &s_fBerserkMinPowerPercentage, 0.1f, 100.0f, OCC::REMOVE_AT_RESET, 0);
    OCC::AddVar(u"Player.BerserkDischargeRate", &s_fBerserkPowerCountdownRate, 0.1f, 25.0f, OCC::REMOVE_AT_RESET, 0);
}

// Orvan_Entity_Server and Orvan_ServerEntity_PhysicalObject are virtual bases, which C++ has the
// most derived class construct. A character class derived from this one must therefore name them
// in its own initialiser list too.
Dosk_ServerEntity_Player::Dosk_ServerEntity_Player(unsigned int uGUID, unsigned short uClassId)
    : Orvan_Entity_Server(uGUID), Orvan_ServerEntity_PhysicalObject(uGUID, 0), Dosk_ServerEntity_Actor(uGUID)
{
    // The general player class goes in first and the character's own class last, because
    // FindPlayerForMetaGUID compares GetClassification() with the character's class.
    SetClassification(CLASS_PLAYER);
    SetClassification(uClassId);
    // The client half owns the place: the server's body takes no part.
    SetPhysicsObjectType(ORVAN_PHYSICS_OBJECT_TYPE_EXTERNALLY_CONTROLLED, false);
    if (m_pxPhysicsObject != nullptr)
        m_pxPhysicsObject->SetIgnore(true);
    m_eAllegiance = 0;
    s_xList.Insert(this);
    // The flag starts set by its member initialiser and is only taken away here, once, from the
    // level current at construction.
    if (!IsLowHealthWarningLevel(Dosk_Dialogue_Manager::GetCurrentLevelFilename()))
        m_xPlayerFlags &= ~PLAYER_LOW_HEALTH_ENABLED;
}

// Takes the level code as the text before the first dot, or the whole name without one, and looks
// at its last letter. "11_02c.lev" has its dot at 6, so the character at 5, 'c', gives true;
// "11_02a.lev" gives false. A null name or another prefix gives true.
bool Dosk_ServerEntity_Player::IsLowHealthWarningLevel(const char* pszLevelFile)
{
    if (pszLevelFile == nullptr || !Orvan_StringUtil::StartsWith(pszLevelFile, EPISODE_11_PREFIX, true))
        return true;
    // Episode 11's part "c" keeps the warning: its level code ends in 'c'.
    const char* pszDot = std::strchr(pszLevelFile, '.');
    const size_t uCode = pszDot != nullptr ? static_cast<size_t>(pszDot - pszLevelFile) : std::strlen(pszLevelFile);
    // The code must be longer than the three-character prefix, so that the letter tested comes
    // after it; a bare "11_" gives false.
    return uCode > std::strlen(EPISODE_11_PREFIX) && (pszLevelFile[uCode - 1] == 'c' || pszLevelFile[uCode - 1] == 'C');
}

// Cancels any switch under way, even one this player has no part in, since the state is shared.
// The player leaves the list first, so CancelSwitch can no longer meet it there.
Dosk_ServerEntity_Player::~Dosk_ServerEntity_Player()
{
    s_xList.Remove(this);
    if (s_ePlayerSwitchState != SWITCH_IDLE)
        CancelSwitch();
}

// Needs s_pfnMakeCharacter to be installed. With no maker, or a maker that refuses the class, the
// call is recorded, the record skipped and null returned, so callers must expect null.
Dosk_ServerEntity_Player* Dosk_ServerEntity_Player::CreateFromChunkBuffer(unsigned int uGUID, unsigned short uClassId,
                                                                         Orvan_RecordCodec& rxRecord)
{
    Dosk_ServerEntity_Player* pxPlayer = s_pfnMakeCharacter != nullptr ? s_pfnMakeCharacter(uGUID, uClassId) : nullptr;
    if (pxPlayer == nullptr)
    {
        Orvan_EntityFactoryLog::RecordAndSkip("Dosk_ServerEntity_Player::CreateFromChunkBuffer", uGUID, rxRecord,
                                              uClassId);
        return nullptr;
    }
    // Fill may give back null, so its result replaces the pointer and is tested before use. The
    // client half is sent the state only when it comes from a checkpoint.
    pxPlayer = Orvan_EntityRecord::Fill(pxPlayer, rxRecord);
    if (pxPlayer != nullptr && Dosk_Game_Core::IsLoadingCheckpointData())
        pxPlayer->MakeClientUpdateMessage();
    return pxPlayer;
}

// The same description serves reading and writing, so the order of the calls is the record's
// format. Changing a field or its place calls for a new PLAYER_CHUNK_VERSION, as a differing
// version is refused before anything else is read.
void Dosk_ServerEntity_Player::DescribeRecord(Orvan_RecordCodec& rxRecord)
{
    const i32 iVersion = rxRecord.Version(PLAYER_CHUNK_VERSION);
    if (rxRecord.IsReading() && iVersion != PLAYER_CHUNK_VERSION)
    {
        rxRecord.Fail("unknown player version");
        return;
    }
    Dosk_ServerEntity_Actor::DescribeRecord(rxRecord);
    rxRecord.U32(m_uControllingPlayer).U32(m_uRespawnGuid).F32(m_fPower);
    // Only values just read, and read without failure, are corrected; writing leaves the power
    // alone. A maximum that is negative or not a number is not used as a cap.
    if (!rxRecord.IsReading() || !rxRecord.Ok())
        return;
    // A power that is not a number, or out of the meter, is brought back in.
    if (!(m_fPower >= 0.0f))
        m_fPower = 0.0f;
    else if (m_fPower > GetMaxHealth() && GetMaxHealth() >= 0.0f)
        m_fPower = GetMaxHealth();
}

// ForEach runs through the whole list without an early exit, so the test on pxFound is what keeps
// the first match from being replaced by a later one.
template <class P> static Dosk_ServerEntity_Player* FindFirst(P&& pred)
{
    Dosk_ServerEntity_Player* pxFound = nullptr;
    Dosk_ServerEntity_Player::s_xList.ForEach([&](Dosk_ServerEntity_Player* p) {
        if (!pxFound && !p->IsDestroyed() && pred(p))
            pxFound = p;
    });
    return pxFound;
}

// Both ranges come down to an index into the class table, with 4 standing for no character. For
// example 2021 gives 2021 - 2020 = 1, which is CLASS_PIMM.
Dosk_ServerEntity_Player* Dosk_ServerEntity_Player::FindPlayerForMetaGUID(unsigned int uMetaGUID)
{
    static const u16 s_auClassByCharacter[4] = {CLASS_DORB, CLASS_PIMM, CLASS_YELA, CLASS_TRUNE};
    u32 uCharacter = 4;
    if (uMetaGUID >= 2010 && uMetaGUID <= 2013)
        uCharacter = uMetaGUID - 2010;
    else if (uMetaGUID >= 2020 && uMetaGUID <= 2023)
        uCharacter = uMetaGUID - 2020;
    if (uCharacter >= 4)
        return nullptr;
    const u16 uClass = s_auClassByCharacter[uCharacter];
    return FindFirst([uClass](const Dosk_ServerEntity_Player* p) { return p->GetClassification() == uClass; });
}

// AI-controlled characters share the value 999, so passing that returns merely the first of them.
Dosk_ServerEntity_Player* Dosk_ServerEntity_Player::FindPlayerControlledBy(unsigned int uLocalPlayerGUID)
{
    return FindFirst(
        [uLocalPlayerGUID](const Dosk_ServerEntity_Player* p) { return p->m_uControllingPlayer == uLocalPlayerGUID; });
}

// The brain's code animation flags are reset only after the update has been filled in and written.
// If no message can be created, the early return leaves them set.
void Dosk_ServerEntity_Player::MakeClientUpdateMessage()
{
    Orvan_Message* pxMessage =
        Orvan_Network::CreateMessage(MSG_CLIENT_UPDATE, Dosk_Message_Player_ClientUpdate::SIZE, GetClassification(), nullptr);
    if (pxMessage == nullptr)
        return;
    Dosk_Message_Player_ClientUpdate xUpdate;
    xUpdate.FillIn_Player(this);
    xUpdate.Write(pxMessage->GetData());
    if (m_pxBrain != nullptr)
        m_pxBrain->ResetCodeAnimFlags();
    Send(pxMessage, Orvan_Message::TO_SENDERS_CLIENT);
}

// Bits 19 and 20 of the upgrade flags form a level from 0 to 3. With only bit 20 set, 0x100000 >>
// 19 is 2, so the third maximum in the metrics is returned.
float Dosk_ServerEntity_Player::GetMaxHealthPoints() const
{
    return Dosk_ClientEntity_Player::s_xDefaultPlayerMetrics[Dosk_ClientEntity_Player::METRIC_FIRST_MAX_HEALTH +
                                                             ((Dosk_PlayerUpgrades::GetAllFlags() >> 19) & 3)];
}

// Builds the attachment message by hand in big-endian words: the effect at 0, the kind of request
// at 32 and the ID at 36. It is addressed to this entity's own GUID.
void Dosk_ServerEntity_Player::SendEffectAttachment(unsigned int uEffect, u32 uID) const
{
    Orvan_Message* pxMessage = Orvan_Network::CreateMessage(MSG_PFX_ATTACH, PFX_WITH_ID_BYTES, GetClassification(), nullptr);
    if (pxMessage == nullptr)
        return;
    u8* p = pxMessage->GetData();
    Orvan_BE_WriteU32(p, uEffect);
    Orvan_BE_WriteU32(p + 4, 0);
    Orvan_BE_WriteU32(p + 32, PFX_ATTACH);
    Orvan_BE_WriteU32(p + 36, uID);
    Send(pxMessage, GetGUID());
}

// Keeps the share of health rather than the points: 60 of 100 with a new maximum of 150 becomes 60
// * 1.5 = 90. The old maximum has to be read before it is replaced.
void Dosk_ServerEntity_Player::RefreshFromUpgrades()
{
    const float fNewMax = GetMaxHealthPoints();
    Dosk_ServerEntity_PhysicalObject* pxTarget = this;
    // While this entity is inactive, the character's health is that of its AI buddy, so the buddy
    // is scaled instead. With no such buddy, neither maximum changes.
    if (!IsActive())
    {
        Dosk_ServerActor_NPC *pxSame = nullptr, *pxOther = nullptr;
        FindBuddyPointers(this, pxSame, pxOther);
        pxTarget = pxSame;
    }
    if (pxTarget != nullptr)
    {
        // Without a maximum to scale from, the health is left as it is.
        const float fOldMax = pxTarget->GetMaxHealth();
        if (fOldMax > 0.0f)
            pxTarget->SetHealth(pxTarget->GetHealth() * (fNewMax / fOldMax));
        pxTarget->SetMaxHealth(fNewMax);
    }
    SetHUDHealth(m_fHealth);
}

// GetPowerPickupPFX is virtual and returns 0 here; a character class overrides it to name its own
// effect.
void Dosk_ServerEntity_Player::PlayPowerPickupPFX() { SendEffectAttachment(GetPowerPickupPFX(), POWER_PICKUP_ID); }

// Power shares its upper limit with health. At 90 of 100, adding 25 gives 115 and is cut to 100.
// The pickup effect is sent even if the meter was already full.
void Dosk_ServerEntity_Player::AddPower(float fAmount)
{
    const float fMax = GetMaxHealth();
    m_fPower = m_fPower + fAmount >= fMax ? fMax : m_fPower + fAmount;
    PlayPowerPickupPFX();
}

void Dosk_ServerEntity_Player::TriggerPowerUp()
{
    SendEffectAttachment(POWER_UP_EFFECT, POWER_UP_ID);
    // The time is set, not added to, so a second power-up with 12 left brings it back to
    // s_fImmuneDuration instead of 42.
    m_fImmunityTime = s_fImmuneDuration;
}

// Turns berserk on only if it is off, the client half exists, no other move is in the way and
// there is enough power. A refused request is dropped, not kept for later.
void Dosk_ServerEntity_Player::RequestBerserk()
{
    if (IsBerserk())
        return;
    const Dosk_ClientEntity_Actor* pxClient = GetClientActor();
    if (pxClient == nullptr)
        return;
    // No current move, or the melee idle, lets berserk start; a different move blocks it.
    if (const Dosk_Movement_System* pxSystem = pxClient->GetMovementSystem())
        if (const Dosk_Move* pxMove = pxSystem->GetCurrentMove(); pxMove != nullptr && pxMove->GetHash() != MOVE_MELEE_IDLE)
            return;
    // The threshold is a percentage of the maximum health: with the default 50 and a maximum of
    // 100, at least 50 power is needed.
    if (m_fPower < 0.01f * s_fBerserkMinPowerPercentage * GetMaxHealth())
        return;
    m_xPlayerFlags |= PLAYER_BERSERK;
    SendForcedMoveStart(MOVE_BERSERK_START, Orvan_Vector_3(0.0f, 0.0f, 0.0f));
}

void Dosk_ServerEntity_Player::HandlePlayerCommandMessage(const u8* p, u32 uSize)
{
    // The reads below use fixed offsets into the payload, so a short one is refused whole before
    // the first of them.
    if (p == nullptr || uSize < Dosk_ClientEntity_Player_CommandMessage::SIZE)
        return;
    const float fHeading = Orvan_BE_ReadF32(p);
    const Orvan_Vector_3 xPosition(Orvan_BE_ReadF32(p + 4), Orvan_BE_ReadF32(p + 8), Orvan_BE_ReadF32(p + 12));
    // A place or heading that is not a number keeps the old one.
    if (std::isfinite(fHeading) && std::isfinite(xPosition.x) && std::isfinite(xPosition.y) && std::isfinite(xPosition.z))
    {
        // A turn about the vertical y axis; heading 0 gives cosine 1 and sine 0, which is the
        // identity matrix.
        const float c = std::cos(fHeading), s = std::sin(fHeading);
        SetOrientation(Orvan_Matrix_3x3(c, 0.0f, s, 0.0f, 1.0f, 0.0f, -s, 0.0f, c));
        SetPosition(xPosition);
    }
    const u32 uUse = Orvan_BE_ReadU32(p + Dosk_ClientEntity_Player_CommandMessage::OFFSET_USE_TARGET);
    if (uUse != NO_PARENT)
    {
        // Using something calls off a switch that is still fading out. Once control has been
        // handed over, the switch runs on.
        if (s_ePlayerSwitchState == SWITCH_FADING_OUT)
            CancelSwitch();
        if (!IsDowned())
        {
            // The client only names a GUID, so the target is looked up and tested again: it may
            // have gone or become unusable since it was offered. If it is no usable object, the
            // same GUID is tried as an actor to revive.
            Dosk_ServerEntity_UsableObject* pxUsable = Dosk_ServerEntity_UsableObject::s_xList.FindLive(uUse);
            if (pxUsable != nullptr && !pxUsable->IsDestroyed() && pxUsable->CanUse(this, nullptr))
            {
                const Dosk_ClientEntity_UsableObject* pxClientUsable = Dosk_ClientEntity_UsableObject::s_xList.FindLive(uUse);
                Dosk_ClientEntity_Actor* pxClient = GetClientActor();
                // An ID of 0 means the object has no use animation; Use still goes ahead without
                // one, or without client halves.
                if (pxClientUsable != nullptr && pxClient != nullptr)
                    if (const int iAnim = pxClientUsable->GetUseAnimID(pxClient); iAnim != 0)
                        pxClient->PlayAnim(static_cast<unsigned int>(iAnim), 0, 0.2f, false, 1, true, false, -1.0f, true,
                                           -1.0f, -1.0f, -1.0f, false);
                pxUsable->Use(this);
                Dosk_Rumble_System::PlayRumble(static_cast<DoskRumbleEffect>(0), GetGUID());
            }
            else if (Dosk_ServerEntity_Actor* pxActor = FindEntity(uUse); pxActor != nullptr && pxActor->CanBeRevived(this))
                pxActor->Revive(this);
        }
    }
    const u32 uRequests = Orvan_BE_ReadU32(p + Dosk_ClientEntity_Player_CommandMessage::OFFSET_REQUESTS);
    // A switch starts only from idle, so a held button cannot restart one under way, and not once
    // the game has been asked to fail.
    if ((uRequests & Dosk_ClientEntity_Player_CommandMessage::REQUEST_SWITCH) && s_ePlayerSwitchState == SWITCH_IDLE &&
        !Dosk_Game_Core::s_bRequestDeathFail)
    {
        // The two characters are 2000 and 2001, so each asks for the other.
        Dosk_ServerEntity_Player* pxTarget = s_xList.FindLive(GetGUID() == FIRST_CHARACTER_GUID ? FIRST_CHARACTER_GUID + 1
                                                                                               : FIRST_CHARACTER_GUID);
        // Only a character under AI control may be taken, which keeps one local player from taking
        // the other's.
        if (pxTarget != nullptr && !pxTarget->IsDestroyed() && pxTarget->m_uControllingPlayer == AI_CONTROL &&
            MayTakeOver(*pxTarget))
            BeginPlayerSwitch(this, pxTarget);
    }
    if (uRequests & Dosk_ClientEntity_Player_CommandMessage::REQUEST_PUNCH)
        RequestPunch(true);
    if (uRequests & Dosk_ClientEntity_Player_CommandMessage::REQUEST_BERSERK)
        RequestBerserk();
}

bool Dosk_ServerEntity_Player::HandleMessage(const Orvan_Message* pxMessage)
{
    if (pxMessage == nullptr)
        return false;
    switch (pxMessage->uType)
    {
    // These two concern the client half alone, so they are passed on and the actor base class does
    // not get them.
    case MSG_IMPULSE:
    case MSG_CAMERA_DETACH:
        Orvan_Network::Forward(pxMessage, Orvan_Message::TO_SENDERS_CLIENT, GetGUID(), false);
        return true;
    case MSG_ACTIVATE:
        Orvan_Network::Forward(pxMessage, Orvan_Message::TO_SENDERS_CLIENT, GetGUID(), false);
        return Dosk_ServerEntity_Actor::HandleMessage(pxMessage);
    case MSG_DEACTIVATE:
        Orvan_Network::Forward(pxMessage, Orvan_Message::TO_SENDERS_CLIENT, GetGUID(), false);
        // Berserk does not outlive deactivation, so a character handed back later starts without
        // it.
        m_xPlayerFlags &= ~PLAYER_BERSERK;
        return Dosk_ServerEntity_Actor::HandleMessage(pxMessage);
    case MSG_COMMAND:
        HandlePlayerCommandMessage(pxMessage->GetData(), pxMessage->uDataSize);
        return true;
    case MSG_CONTROL_CHANGE:
        HandleControlChange(pxMessage);
        return true;
    default:
        return Dosk_ServerEntity_Actor::HandleMessage(pxMessage);
    }
}

void Dosk_ServerEntity_Player::Update()
{
    Dosk_ServerEntity_Actor::Update();
    // This comes before the test for being active, so immunity runs out on an inactive character
    // too. It may end slightly below zero, which IsImmune counts as over.
    if (m_fImmunityTime > 0.0f)
        m_fImmunityTime -= Orvan_Timers::s_fGameTime;
    if (!IsActive())
        return;
    // The usable object of highest priority, else a revivable buddy, player
    // or mob member.
    m_uUseTargetGuid = 999;
    if (!IsDowned())
    {
        unsigned int uReason = 0;
        u32 uBest = 0;
        // Priorities must exceed the best so far, which starts at 0: an object of priority 0 is
        // not picked, and of two equals the first met stays.
        Dosk_ServerEntity_UsableObject::s_xList.ForEach([&](Dosk_ServerEntity_UsableObject* pxUsable) {
            if (!pxUsable->IsDestroyed() && pxUsable->CanUse(this, &uReason) && pxUsable->GetPriority() > uBest)
            {
                m_uUseTargetGuid = pxUsable->GetGUID();
                uBest = pxUsable->GetPriority();
            }
        });
        // Fallen characters are also considered when an object was found but CanUse left a reason.
        // One that can be revived then replaces the object and clears the reason.
        if (m_uUseTargetGuid == 999 || uReason != 0)
        {
            bool bFound = false;
            const auto Offer = [&](Dosk_ServerEntity_Actor* pxActor) {
                if (!bFound && !pxActor->IsDestroyed() && pxActor->CanBeRevived(this))
                {
                    m_uUseTargetGuid = pxActor->GetGUID();
                    uReason = 0;
                    bFound = true;
                }
            };
            Dosk_ServerActor_NPC::s_xBuddies.ForEach([&](Dosk_ServerActor_NPC* p) { Offer(p); });
            // Clearing the mark lets a revivable player replace a buddy found just before.
            bFound = false;
            s_xList.ForEach([&](Dosk_ServerEntity_Player* p) { Offer(p); });
            // Mob members come last: they are offered only while there is still no target at all,
            // so they replace neither an object nor a buddy or player.
            bFound = m_uUseTargetGuid != 999;
            Dosk_ServerActor_NPC::s_xMob.ForEach([&](Dosk_ServerActor_NPC* p) { Offer(p); });
        }
        // Only a change of reason is sent, not one message a frame. Byte 0 says whether to show
        // the bubble, and the word at 4 holds the reason plus 3, so reason 2 is sent as 5.
        if (uReason != m_uThoughtBubbleReason)
        {
            if (Orvan_Message* pxMessage = Orvan_Network::CreateMessage(MSG_THOUGHT_BUBBLE, 8, 0, nullptr))
            {
                if (u8* p = pxMessage->GetData())
                {
                    p[0] = uReason != 0 ? 1 : 0;
                    if (uReason != 0)
                        Orvan_BE_WriteU32(p + 4, uReason + 3);
                    Send(pxMessage, Orvan_Message::TO_SENDERS_CLIENT);
                }
                else
                    Orvan_Network::DestroyMessage(pxMessage);
            }
            m_uThoughtBubbleReason = uReason;
        }
    }
    if (IsBerserk())
    {
        // At the default rate of 5, 50 power lasts for 10 units of game time. Reaching zero ends
        // berserk.
        m_fPower -= s_fBerserkPowerCountdownRate * Orvan_Timers::s_fGameTime;
        if (m_fPower <= 0.0f)
        {
            m_fPower = 0.0f;
            m_xPlayerFlags &= ~PLAYER_BERSERK;
        }
    }
    // Comes after the drain so that it refills what berserk took in the same frame.
    if (s_bFullPower)
        m_fPower = GetMaxHealth();
}

// With the warning at 30: health 45 arms the line, 28 speaks it and disarms, 20 stays silent, and
// rising to 31 arms it again. It starts unarmed, so a character that begins at 20 says nothing
// until it has been above 30.
void Dosk_ServerEntity_Player::UpdateLowHealthLine(int iAction)
{
    if (!(m_xPlayerFlags & PLAYER_LOW_HEALTH_ENABLED))
        return;
    const bool bLow = m_fHealth <= s_fDialogueLowHealthWarning;
    if (!(m_xPlayerFlags & PLAYER_LOW_HEALTH_ARMED) && !bLow)
        m_xPlayerFlags |= PLAYER_LOW_HEALTH_ARMED;
    else if ((m_xPlayerFlags & PLAYER_LOW_HEALTH_ARMED) && bLow)
    {
        PlayAnnouncedDialogueEvent(iAction);
        m_xPlayerFlags &= ~PLAYER_LOW_HEALTH_ARMED;
    }
}

bool Dosk_ServerEntity_Player::MayTakeOver(const Dosk_ServerEntity_Player& rxCharacter)
{
    const Dosk_ServerActor_NPC* pxHalf = nullptr;
    // Later matches overwrite earlier ones, so the last buddy of the type decides.
    Dosk_ServerActor_NPC::s_xBuddies.ForEach([&](Dosk_ServerActor_NPC* p) {
        if (!p->IsDestroyed() && p->GetCharacterType() == rxCharacter.GetCharacterType())
            pxHalf = p;
    });
    return pxHalf == nullptr || (pxHalf->CanComeAlong() && pxHalf->CanSwitch());
}

void Dosk_ServerEntity_Player::TellBuddiesOfTheBlow(const Dosk_Msg_Damage& rxDamage) const
{
    const Dosk_ServerEntity_Actor* pxAttacker = FindEntity(rxDamage.uAttacker);
    if (pxAttacker == nullptr || pxAttacker == this)
        return;
    Dosk_ServerActor_NPC::s_xBuddies.ForEach([&](Dosk_ServerActor_NPC* pxBuddy) {
        Rulk_Project_Brain* pxBrain = pxBuddy->GetBrain();
        // The attacker may itself be a buddy and is left out, as are buddies that are not hostile
        // to its allegiance.
        if (pxBrain != nullptr && pxBuddy != pxAttacker && pxBuddy->IsInPlay() &&
            pxBuddy->IsHostileTowards(pxAttacker->GetAllegiance()))
            pxBrain->CreateTouchKnowledge(pxAttacker->GetGUID(), pxAttacker->GetClassification(), rxDamage.fDamage,
                                          pxAttacker->GetPosition(), rxDamage.xDirection, rxDamage.uType, true);
    });
}

void Dosk_ServerEntity_Player::TakeDamageByMessage(const Dosk_Msg_Damage* pxDamage)
{
    // The use move shields the character from every kind of damage, KILL included, because this
    // test comes before the flag is looked at.
    if (const Dosk_Movement_System* pxSystem = GetMovementSystem())
        if (const Dosk_Move* pxMove = pxSystem->GetCurrentMove(); pxMove != nullptr && pxMove->GetHash() == MOVE_USE)
            return;
    if (IsDowned())
        return;
    // KILL gets through immunity. A null message carries no flags and is stopped by it like
    // ordinary damage.
    if ((pxDamage == nullptr || !(pxDamage->uFlags & Dosk_Msg_Damage::KILL)) && IsImmune())
        return;
    Dosk_ServerEntity_Actor::TakeDamageByMessage(pxDamage);
    // Told only after the checks above, so a blow that was ignored does not rouse the buddies.
    if (pxDamage != nullptr)
        TellBuddiesOfTheBlow(*pxDamage);
    if (m_fHealth >= DOWNED_HEALTH)
        return;
    // With two local players the game fails when both characters are down, so the other's client
    // half is looked up by GUID. With one player, the buddies stand in for the partner.
    if (Dosk_Settings::s_uNumberOfLocalPlayers >= 2)
    {
        const Dosk_ClientEntity_Actor* pxOther =
            Dosk_ClientEntity_Actor::s_xList.FindLive(GetGUID() == 2000 ? 2001 : 2000);
        if (pxOther != nullptr && pxOther->GetHealth() < DOWNED_HEALTH)
            Dosk_Game_Core::RequestDeathFail();
        return;
    }
    // A buddy of the same character type is this character's own AI half and must not count as the
    // fallen partner.
    Dosk_ServerActor_NPC::s_xBuddies.ForEach([&](Dosk_ServerActor_NPC* pxBuddy) {
        if (!pxBuddy->IsDestroyed() && pxBuddy->GetHealth() < DOWNED_HEALTH &&
            pxBuddy->GetCharacterType() != GetCharacterType())
            Dosk_Game_Core::RequestDeathFail();
    });
}

void Dosk_ServerEntity_Player::MakeDeadByMessage(const Dosk_Msg_Damage* pxDamage)
{
    Dosk_ServerEntity_Actor::MakeDeadByMessage(pxDamage);
    Dosk_Game_Core::IncrementDeaths();
    m_xPlayerFlags &= ~PLAYER_BERSERK;
}

void Dosk_ServerEntity_Player::SetActive(bool bActive, bool bSendUpdate)
{
    Dosk_ServerEntity_Actor::SetActive(bActive, bSendUpdate);
    // Repeats the constructor's setting after the base class has run, so the server's body stays
    // out of the physics whatever activation did to it.
    if (m_pxPhysicsObject != nullptr)
        m_pxPhysicsObject->SetIgnore(true);
}
