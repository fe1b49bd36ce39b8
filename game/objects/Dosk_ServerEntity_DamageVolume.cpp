/*
 * Damages the actors inside a box by sending each a damage message per update. Update clears the
 * current occupant list, lets ApplyDamageToActor fill it, and copies it to the previous list at
 * the end; comparing the two tells a new contact from a lasting one. Downed players go to
 * HandleDownedPlayer instead, which moves them out by way of a linked death volume or their stored
 * respawn location. Updating is switched together with the active state, both after loading and on
 * messages 3 and 4.
 */
#include "game/objects/Dosk_ServerEntity_DamageVolume.h"

#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/core/Orvan_Timers.h"
#include "engine/entity/Orvan_EntityRecord.h"
#include "engine/entity/Orvan_Message.h"
#include "engine/entity/Orvan_Network.h"
#include "engine/files/Orvan_RecordCodec.h"
#include "game/actors/Dosk_ClientEntity_Actor.h"
#include "game/actors/Dosk_Movement_System.h"
#include "game/actors/Dosk_Moves.h"
#include "game/actors/Dosk_ServerEntity_Player.h"
#include "game/characters/Dosk_ServerEntity_Dorb.h"
#include "game/npc/Dosk_ServerActor_NPC.h"
#include "game/objects/Dosk_Damage_System.h"
#include "game/objects/Dosk_ServerEntity_DeathVolume.h"

#include <cmath>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_Hashed_List<Dosk_ServerEntity_DamageVolume> Dosk_ServerEntity_DamageVolume::s_xList(4);
const Orvan_Vector_3 Dosk_ServerEntity_DamageVolume::xENTITY_OFFSET(0.0f, -0.1f, 0.0f);

namespace
{
constexpr u32 DORB = 1;
constexpr u32 FIRST_BALL_STATE = 1;
constexpr u32 LAST_BALL_STATE = 4;
} // namespace

Dosk_ServerEntity_DamageVolume::Dosk_ServerEntity_DamageVolume(unsigned int uGUID)
    : Orvan_ServerEntity_DamageVolume(uGUID)
{
    // Inserted here and removed in the destructor, so IsPositionInAnyDamageVolume sees the volume
    // for its whole life, even while it does not update.
    s_xList.Insert(this);
}

Dosk_ServerEntity_DamageVolume::~Dosk_ServerEntity_DamageVolume() { s_xList.Remove(this); }

Dosk_ServerEntity_DamageVolume* Dosk_ServerEntity_DamageVolume::CreateFromChunkBuffer(unsigned int uGUID,
                                                                                      Orvan_RecordCodec& rxRecord)
{
    Dosk_ServerEntity_DamageVolume* pxVolume = Orvan_EntityRecord::Create<Dosk_ServerEntity_DamageVolume>(uGUID, rxRecord);
    // The switch can be set only now that the record has been read. HandleMessage keeps it in step
    // with the active state from here on.
    if (pxVolume)
        pxVolume->SetNeverUpdates(!pxVolume->IsActive());
    return pxVolume;
}

void Dosk_ServerEntity_DamageVolume::DescribeOwn(Orvan_RecordCodec& c, i32 iGameVersion, Own& o)
{
    c.U32(o.uGameFlags);
    // Fields an older record lacks are not touched, so a fresh volume keeps its defaults: no
    // contact damage before version 1, and 999, meaning no link, before version 2.
    if (iGameVersion >= 1)
        c.F32(o.fContactDamage);
    if (iGameVersion >= 2)
        c.U32(o.uLinkedDeathVolume);
}

void Dosk_ServerEntity_DamageVolume::DescribeRecord(Orvan_RecordCodec& c)
{
    // The game's version stands before the engine's part but governs the fields after it, so it is
    // kept until DescribeOwn needs it.
    const i32 iGameVersion = c.Version(GAME_VERSION);
    Orvan_ServerEntity_DamageVolume::DescribeRecord(c);
    DescribeOwn(c, iGameVersion, m_xOwn);
}

bool Dosk_ServerEntity_DamageVolume::HandleMessage(const Orvan_Message* pxMessage)
{
    // The base runs first, because IsActive is read below and has to show the state the message
    // leaves behind. Types 3 and 4 are then reported as taken, whatever the base answered.
    const bool bTaken = Orvan_ServerEntity_DamageVolume::HandleMessage(pxMessage);
    if (pxMessage && (pxMessage->uType == 3 || pxMessage->uType == 4))
    {
        SetNeverUpdates(!IsActive());
        return true;
    }
    return bTaken;
}

bool Dosk_ServerEntity_DamageVolume::Contains(const Orvan_Vector_3& p) const
{
    // The box is aligned to the axes and its faces belong to it. Callers add xENTITY_OFFSET
    // themselves when they test an actor.
    const Orvan_Bounding_Box& b = m_xBox;
    return p.x >= b.fMinX && p.x <= b.fMaxX && p.y >= b.fMinY && p.y <= b.fMaxY && p.z >= b.fMinZ && p.z <= b.fMaxZ;
}

bool Dosk_ServerEntity_DamageVolume::IsPositionInAnyDamageVolume(const Orvan_Vector_3& xPoint)
{
    bool bInside = false;
    s_xList.ForEach([&](const Dosk_ServerEntity_DamageVolume* pxVolume) {
        if (!bInside && pxVolume->Contains(xPoint))
            bInside = true;
    });
    return bInside;
}

u32 Dosk_ServerEntity_DamageVolume::PickDamageType(u32 uMask)
{
    // Bits are tried from the lowest up, so mask 0x28 (bits 3 and 5) gives 3. A result of 0 can
    // mean bit 0 or no usable bit, so callers check for an empty mask first.
    for (u32 i = 0; i <= LAST_PICKED_TYPE; ++i)
        if (uMask & (1u << i))
            return i;
    return 0;
}

void Dosk_ServerEntity_DamageVolume::Update()
{
    if (IsDestroyed())
        return;
    // 999 marks a free slot. The list is rebuilt from nothing each frame, so an actor that has
    // left drops out without further work.
    for (u32& ruGuid : m_auCurrent)
        ruGuid = 999;
    if (m_uTarget & TARGET_PLAYERS)
        Dosk_ServerEntity_Player::s_xList.ForEach([this](Dosk_ServerEntity_Player* pxPlayer) {
            if (pxPlayer->IsDestroyed() ||
                !Contains(pxPlayer->Orvan_ServerEntity_PhysicalObject::GetPosition() + xENTITY_OFFSET))
                return;
            // A downed player takes no occupant slot, so once back up inside the box it counts as
            // a new contact and takes the contact damage again.
            if (!pxPlayer->IsDowned())
                ApplyDamageToActor(pxPlayer);
            else
                HandleDownedPlayer(*pxPlayer);
        });
    if (m_uTarget & TARGET_NPCS)
        Dosk_ServerActor_NPC::s_xList.ForEach([this](Dosk_ServerActor_NPC* pxNPC) {
            if (pxNPC->IsDestroyed() || !(pxNPC->GetHealth() > 0.0f) || !pxNPC->IsActive() ||
                !Contains(pxNPC->Orvan_ServerEntity_PhysicalObject::GetPosition() + xENTITY_OFFSET))
                return;
            // Such an NPC is sent message 4 and takes no damage. NPCs whose type is a player
            // character, such as buddies, are exempt and are hurt as usual.
            if ((m_xOwn.uGameFlags & GAME_DEACTIVATE_NPCS) &&
                !Dosk_ClientEntity_Actor::IsPlayerCharacter(pxNPC->GetCharacterType()))
                SendToActor(4, pxNPC->GetGUID());
            else
                ApplyDamageToActor(pxNPC);
        });
    // This has to come after both walks, since ApplyDamageToActor compares against the previous
    // frame while it fills the current one.
    for (u32 i = 0; i < OCCUPANTS; ++i)
        m_auPrevious[i] = m_auCurrent[i];
}

void Dosk_ServerEntity_DamageVolume::SendToActor(u16 uType, u32 uGUID) const
{
    if (Orvan_Message* pxMessage = Orvan_Network::CreateMessage(uType, 0, GetClassification(), nullptr))
    {
        pxMessage->UseGuaranteedDelivery();
        Send(pxMessage, uGUID);
    }
}

void Dosk_ServerEntity_DamageVolume::HandleDownedPlayer(Dosk_ServerEntity_Actor& rxPlayer) const
{
    // The notice goes out before any of the early returns below, so the player gets it even when
    // nothing moves it this frame.
    if (m_xOwn.uGameFlags & GAME_DEATH_NOTICE)
        SendToActor(Dosk_ServerEntity_DeathVolume::MSG_DEATH_NOTICE, rxPlayer.GetGUID());
    const u32 uLinked = m_xOwn.uLinkedDeathVolume;
    // A GUID of 999 means no link. A link whose volume is no longer live also gives null, and the
    // player then falls back to its stored location.
    if (const Dosk_ServerEntity_DeathVolume* pxDeath =
            uLinked == 999 ? nullptr : Dosk_ServerEntity_DeathVolume::s_xList.FindLive(uLinked))
    {
        // This may run on every frame the player lies here; RespawnActor ignores an actor that is
        // already in the death volume move.
        pxDeath->RespawnActor(&rxPlayer, pxDeath->ChooseRespawnPoint(&rxPlayer));
        return;
    }
    if (!rxPlayer.GetClientActor())
        return;
    if (rxPlayer.GetCharacterType() == DORB)
        if (const Dosk_ServerEntity_Dorb* pxDorb = dynamic_cast<const Dosk_ServerEntity_Dorb*>(&rxPlayer))
        {
            const u32 uState = static_cast<u32>(pxDorb->GetBallState());
            // A Dorb in ball states 1 to 4 is left where it is. The unsigned cast makes a negative
            // state a large number, which falls outside the range.
            if (uState >= FIRST_BALL_STATE && uState <= LAST_BALL_STATE)
                return;
        }
    const Dosk_Movement_System* pxSystem = rxPlayer.GetMovementSystem();
    if (!pxSystem)
        return;
    // While a move is playing, only the dazed knockdown lets the teleport happen, so the moves
    // leading up to it are not cut off. Having no current move does not hold it back.
    if (const Dosk_Move* pxMove = pxSystem->GetCurrentMove())
        if (pxMove->GetHash() != MOVE_KNOCKDOWN_DAZED)
            return;
    if (!rxPlayer.IsRespawnLocationStored())
        return;
    const float h = rxPlayer.GetRespawnOri();
    // Builds a turn about the y axis from the stored heading. Heading 0 gives the identity, and a
    // quarter turn gives the values 0, 0, 1, then 0, 1, 0, then -1, 0, 0.
    const float c = std::cos(h), s = std::sin(h);
    rxPlayer.TeleportTo(rxPlayer.GetRespawnPosition(), Orvan_Matrix_3x3(c, 0.0f, s, 0.0f, 1.0f, 0.0f, -s, 0.0f, c), true);
}

void Dosk_ServerEntity_DamageVolume::ApplyDamageToActor(const Dosk_ServerEntity_Actor* pxActor)
{
    if (!pxActor)
        return;
    const bool bUnblockable = (m_uFlags32 & FLAG_UNBLOCKABLE) != 0;
    // A volume with nothing to deal stops before it takes an occupant slot.
    if (!bUnblockable && m_fDamage == 0.0f && m_xOwn.fContactDamage == 0.0f)
        return;
    const u32 uGUID = pxActor->GetGUID();
    bool bNew = true;
    for (const u32 uPrevious : m_auPrevious)
        if (uPrevious == uGUID)
            bNew = false;
    // The slot is taken before the exits below, so an actor that is immune now is still a lasting
    // contact on the next frame.
    for (u32& ruSlot : m_auCurrent)
        if (ruSlot == 999)
        {
            ruSlot = uGUID;
            break;
        }
    // With contact damage alone, only the first frame has something to send.
    if (!bUnblockable && m_fDamage == 0.0f && !bNew)
        return;
    Orvan_Message* pxMessage = Orvan_Network::CreateMessage(Dosk_Msg_Damage::TYPE, Dosk_Msg_Damage::SIZE,
                                                            GetClassification(), nullptr);
    if (!pxMessage)
        return;
    Dosk_Msg_Damage xDamage;
    if (!bUnblockable)
    {
        // Immunities are taken out before a type is picked: types 0x06 against immunity 0x02 leave
        // 0x04, so type 2 is used. If no bit is left, the unsent message has to be destroyed here.
        // Unblockable volumes skip this, so immunity does not stop them.
        const u32 uMask = m_uDamageTypes & ~pxActor->GetDamageImmunityMask();
        if (!uMask || !pxMessage->HasData(Dosk_Msg_Damage::SIZE))
        {
            Orvan_Network::DestroyMessage(pxMessage);
            return;
        }
        xDamage.uType = PickDamageType(uMask);
    }
    const Orvan_Vector_3& xPosition = pxActor->Orvan_ServerEntity_PhysicalObject::GetPosition();
    const Orvan_Vector_3 xCentre((m_xBox.fMinX + m_xBox.fMaxX) * 0.5f, (m_xBox.fMinY + m_xBox.fMaxY) * 0.5f,
                                 (m_xBox.fMinZ + m_xBox.fMaxZ) * 0.5f);
    // The direction points from the box's centre to the actor. An actor exactly at the centre has
    // no direction, so the message's default stays and a division by zero is avoided.
    const Orvan_Vector_3 xOffset = xPosition - xCentre;
    const float fLength = xOffset.Length();
    if (fLength > 0.0f)
        xDamage.xDirection = xOffset * (1.0f / fLength);
    if (bUnblockable)
        xDamage.uFlags = Dosk_Msg_Damage::KILL;
    if (m_xOwn.uGameFlags & GAME_KNOCK_BACK)
        xDamage.uFlags |= Dosk_Msg_Damage::KNOCK_BACK;
    // With 10 contact damage, 30 per second and a frame of 0.02 seconds, the first frame deals
    // 10.6 and each later one 0.6.
    xDamage.fDamage = (bNew ? m_xOwn.fContactDamage : 0.0f) + m_fDamage * Orvan_Timers::s_fGameTime;
    xDamage.uAttacker = m_uGUID;
    if (!pxMessage->HasData(Dosk_Msg_Damage::SIZE))
    {
        Orvan_Network::DestroyMessage(pxMessage);
        return;
    }
    xDamage.Write(pxMessage->GetData());
    pxMessage->uDestination = uGUID;
    pxMessage->uSender = m_uGUID;
    pxMessage->UseGuaranteedDelivery();
    // A death notice accompanies the damage only when the volume kills outright and the actor is a
    // player character. It is sent ahead of the damage message.
    if (bUnblockable && Dosk_ClientEntity_Actor::IsPlayerCharacter(pxActor->GetCharacterType()) &&
        (m_xOwn.uGameFlags & GAME_DEATH_NOTICE))
        SendToActor(Dosk_ServerEntity_DeathVolume::MSG_DEATH_NOTICE, uGUID);
    Orvan_Network::Send(pxMessage, true, true);
}
