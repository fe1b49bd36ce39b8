/*
 * Runs the game's layer over the engine's physical object: its record, its messages, damage and
 * death, the link to a parent, impact sounds and the requests sent to the client halves. Damage
 * comes in as a message, may send the object an impulse message of its own, then changes the
 * health and fires the events set up for it. A parent read from a record is only noted; Update
 * makes the link later. Sounds, effects and updates are packed big-endian into a local array and
 * leave through SendToClientHalves.
 */
#include "game/objects/Dosk_ServerEntity_PhysicalObject.h"

#include "ai/core/navigation/Rulk_Project_Route_Manager.h"
#include "engine/animation/Orvan_AnimationAttachment_Animation.h"
#include "engine/core/Orvan_CommandConsole.h"
#include "engine/core/Orvan_Endian.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/core/Orvan_Timers.h"
#include "engine/entity/Orvan_Entity_Client.h"
#include "engine/entity/Orvan_Message.h"
#include "engine/entity/Orvan_Network.h"
#include "engine/entity/Orvan_StaticMessage_System.h"
#include "engine/files/Orvan_RecordCodec.h"
#include "engine/physics/Orvan_Collision_Object.h"
#include "engine/physics/Orvan_Physics_Object.h"
#include "game/actors/Dosk_ClientEntity_Actor.h"
#include "game/actors/Dosk_ServerEntity_Actor.h"
#include "game/objects/Dosk_ClientEntity_PhysicalObject.h"
#include "game/objects/Dosk_Damage_System.h"
#include "game/objects/Dosk_Message_PhysicalObject_ClientUpdate.h"
#include "game/objects/Dosk_ServerEntity_Projectile.h"

// Comes before s_xList in this file so that it is constructed first and destroyed last.
static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_Hashed_List<Dosk_ServerEntity_PhysicalObject> Dosk_ServerEntity_PhysicalObject::s_xList(32);
f32 Dosk_ServerEntity_PhysicalObject::s_fHoOFlickImpulseStrength = 0.6f;
f32 Dosk_ServerEntity_PhysicalObject::s_fSoundHoOImpactRepeatDelay = 1.0f;

namespace
{
// The range given to the console for both tuning values. Its lower end is above zero, so neither
// zero nor a negative value lies within it.
constexpr float TUNING_MIN = 1.1754944e-38f;
constexpr float TUNING_MAX = 3.4028235e+38f;
constexpr float KNOCK_BACK_SCALE_ABOVE = 10.0f;
constexpr float KNOCK_BACK_UP = -4.0f;
constexpr float IMPULSE_LIMIT = 100.0f;
} // namespace

void Dosk_ServerEntity_PhysicalObject::AddConsoleCommands()
{
    typedef Orvan_CommandConsole OCC;
    // The console is given the address of a static, which stays valid however many objects come
    // and go.
    OCC::AddVar(u"HandOfOshan.FlickActorDeathImpulseStrength", &s_fHoOFlickImpulseStrength, TUNING_MIN, TUNING_MAX,
                OCC::REMOVE_AT_RESET, 0);
    OCC::AddVar(u"HandOfOshan.PhysicalObjectImpactSoundRepeatDelay", &s_fSoundHoOImpactRepeatDelay, TUNING_MIN,
                TUNING_MAX, OCC::REMOVE_AT_RESET, 0);
}

Dosk_ServerEntity_PhysicalObject::Dosk_ServerEntity_PhysicalObject(unsigned int uGUID)
    : Orvan_Entity_Server(uGUID), Orvan_ServerEntity_PhysicalObject(uGUID, 0),
      m_fLastImpactSoundTime(Orvan_Timers::GetLocalScaledTime())
{
    // The engine's constructor has run by now, so the starting health also becomes the maximum
    // until a record or a caller changes it.
    m_xGame.fMaxHealth = m_fHealth;
    s_xList.Insert(this);
}

Dosk_ServerEntity_PhysicalObject::~Dosk_ServerEntity_PhysicalObject()
{
    // The links are released before their waypoints go to the route manager, and both happen while
    // the link list still exists.
    BlockLinks(false);
    for (u32 i = 0; i < m_axLinks.Size(); ++i)
        Rulk_Project_Route_Manager::MarkWaypointAsBlocked(m_axLinks[i].uWaypoint);
    s_xList.Remove(this);
}

Dosk_ServerEntity_PhysicalObject* Dosk_ServerEntity_PhysicalObject::FindEntity(unsigned int uGUID)
{
    return uGUID == NO_PARENT ? nullptr : s_xList.FindLive(uGUID);
}

// --- Record --------------------------------------------------------------------

void Dosk_ServerEntity_PhysicalObject::DescribeGamePart(Orvan_RecordCodec& rxRecord, i32 iVersion, GamePart& p,
                                                        f32 fHealthRead)
{
    // The order of these calls is the record's layout, for reading and writing alike, so a new
    // field belongs at the end under a new version. Before version 17 no maximum was stored: a
    // version 16 record with health 40 gives a maximum of 40.
    rxRecord.U32(p.uObjectFlags);
    if (iVersion >= 1)
        rxRecord.U32(p.uDamageImmunityMask);
    if (iVersion >= 17)
        rxRecord.F32(p.fMaxHealth);
    else if (rxRecord.IsReading())
        p.fMaxHealth = fHealthRead;
    if (iVersion >= 18)
        rxRecord.U32(p.uImpactSoundEvent);
    if (iVersion >= 19)
        rxRecord.U32(p.uParentGUID).U32(p.uParentAttachID).U32(p.uSavedPhysicsType);
}

void Dosk_ServerEntity_PhysicalObject::DescribeGamePhysicalObject(Orvan_RecordCodec& rxRecord, Record& r)
{
    r.iVersion = rxRecord.Version(r.iVersion);
    Orvan_ServerEntity_PhysicalObject::DescribePhysicalObject(rxRecord, r.xEngine);
    DescribeGamePart(rxRecord, r.iVersion, r.xGame, r.xEngine.fHealth);
}

void Dosk_ServerEntity_PhysicalObject::DescribeRecord(Orvan_RecordCodec& rxRecord)
{
    const i32 iVersion = rxRecord.Version(CHUNK_VERSION);
    Orvan_ServerEntity_PhysicalObject::DescribeRecord(rxRecord);
    // Worked on as a copy and stored only after a good read, so a failed record leaves m_xGame
    // untouched, though the engine's part has already been through its own read.
    GamePart xPart = m_xGame;
    // The link written is the engine's own; one read is pending until Update makes it.
    xPart.uParentGUID = m_uParentGUID;
    xPart.uParentAttachID = m_uParentAttachID;
    xPart.uSavedPhysicsType = m_uSavedPhysicsType;
    if (rxRecord.IsReading())
    {
        // Fields an older record lacks keep their values.
        xPart.uParentGUID = m_xGame.uParentGUID;
        xPart.uParentAttachID = m_xGame.uParentAttachID;
        // Records before version 19 hold no body type, so dynamic is assumed for them.
        xPart.uSavedPhysicsType = ORVAN_PHYSICS_OBJECT_TYPE_DYNAMIC;
    }
    DescribeGamePart(rxRecord, iVersion, xPart, m_fHealth);
    if (!rxRecord.IsReading() || !rxRecord.Ok())
        return;
    m_xGame = xPart;
    // A type from the record outside the physics types leaves the body as it is.
    if (m_pxPhysicsObject && m_xGame.uParentGUID != NO_PARENT &&
        m_xGame.uSavedPhysicsType <= ORVAN_PHYSICS_OBJECT_TYPE_EXTERNALLY_CONTROLLED)
        m_pxPhysicsObject->ChangeType(static_cast<ORVAN_PHYSICS_OBJECT_TYPE>(m_xGame.uSavedPhysicsType));
    // While this flag is off, Update takes no position from the client's attachment.
    SetAttachedWithPhysicsFlag(false);
    if (m_pxPhysicsObject)
    {
        // Only this one bit follows the object flag; the other polygon flags of the body are
        // carried over.
        const u16 uPolyFlags = static_cast<u16>(m_pxPhysicsObject->GetFlagsOfPolysToIgnore() & ~POLY_FLAG_0x8000);
        m_pxPhysicsObject->SetFlagsOfPolysToIgnore(
            (m_xGame.uObjectFlags & FLAG_IGNORES_POLY_0x8000) ? (uPolyFlags | POLY_FLAG_0x8000) : uPolyFlags);
    }
}

// --- Messages ------------------------------------------------------------------

bool Dosk_ServerEntity_PhysicalObject::HandleMessage(const Orvan_Message* pxMessage)
{
    if (!pxMessage)
        return Orvan_ServerEntity_PhysicalObject::HandleMessage(pxMessage);
    const u8* p = pxMessage->GetData();
    switch (pxMessage->uType)
    {
    case MSG_HIDE:
        Orvan_ServerEntity_PhysicalObject::HandleMessage(pxMessage);
        // Noted before collisions are switched off, because afterwards the body could no longer
        // tell whether it had them. MSG_SHOW gives collisions back only if this flag is set, so an
        // object that was already without them stays so.
        SetObjectFlag(FLAG_WAS_COLLIDABLE_WHEN_HIDDEN, m_pxPhysicsObject && !m_pxPhysicsObject->IsIgnore());
        SetNoCollisionsFlag(true);
        return true;
    case MSG_SHOW:
        Orvan_ServerEntity_PhysicalObject::HandleMessage(pxMessage);
        if (m_xGame.uObjectFlags & FLAG_WAS_COLLIDABLE_WHEN_HIDDEN)
            SetNoCollisionsFlag(false);
        return true;
    case MSG_BLOCK_LINKS:
        BlockLinksByMessage();
        return true;
    case MSG_UNBLOCK_LINKS:
        SetBlockWaypointLinksFlag(false);
        BlockLinks(false);
        return true;
    case MSG_LINK_TO_PARENT:
        // The parent's GUID comes first and the attach id at offset 4. A short message or an
        // attach id of 0 makes no link, but still counts as handled.
        if (pxMessage->HasData(LINK_TO_PARENT_BYTES) && Orvan_BE_ReadU32(p + 4) != 0)
            LinkToParent(Orvan_BE_ReadU32(p), Orvan_BE_ReadU32(p + 4), true);
        return true;
    case MSG_UNLINK_FROM_PARENT:
        UnlinkFromParent();
        return true;
    case MSG_HEALTH_RESET:
        SetHealth(m_xGame.fMaxHealth);
        return true;
    case MSG_PFX:
    case MSG_DIALOGUE:
    case MSG_PFX_WITH_ID:
        Orvan_Network::Forward(pxMessage, Orvan_Message::TO_SENDERS_CLIENT, m_uGUID, false);
        return true;
    case MSG_DAMAGE_REQUEST:
        HandleDamageRequest(*pxMessage);
        return true;
    case MSG_DAMAGE:
        if (pxMessage->HasData(Dosk_Msg_Damage::SIZE))
        {
            Dosk_Msg_Damage xDamage;
            xDamage.Read(p);
            TakeDamageByMessage(&xDamage);
        }
        return true;
    case MSG_IMPULSE:
        // A short impulse is returned as unhandled, whereas a short damage or link message is
        // swallowed.
        if (!pxMessage->HasData(IMPULSE_BYTES))
            return false;
        HandleImpulse(p);
        return true;
    case MSG_PROJECTILE_REQUEST:
        Dosk_ServerEntity_Projectile::CreateFromMessage(pxMessage, this);
        return true;
    default:
        return Orvan_ServerEntity_PhysicalObject::HandleMessage(pxMessage);
    }
}

void Dosk_ServerEntity_PhysicalObject::BlockLinksByMessage()
{
    SetBlockWaypointLinksFlag(true);
    // The links are worked out only while the list is empty; otherwise the stored ones are blocked
    // again without a new calculation.
    if (m_axLinks.Size() == 0)
    {
        // The shared scratch arrays are made only when nobody holds them.
        const bool bOwnScratch = s_pxLinksToBlock == nullptr;
        if (bOwnScratch)
            InitialiseWaypointLinkBlockCalculations(MAX_LINKS);
        CalculateWaypointLinkBlocks(true);
        if (bOwnScratch)
            ShutdownWaypointLinkBlockCalculations();
    }
    BlockLinks(true);
}

void Dosk_ServerEntity_PhysicalObject::HandleImpulse(const u8* p)
{
    Orvan_Physics_Object* pxBody = m_pxPhysicsObject;
    if (!pxBody || (pxBody->GetType() != ORVAN_PHYSICS_OBJECT_TYPE_ACTOR &&
                    pxBody->GetType() != ORVAN_PHYSICS_OBJECT_TYPE_DYNAMIC))
        return;
    const u32 uFlags = Orvan_BE_ReadU32(p + 12);
    // Old momentum is cleared before the new impulse is applied; the other way round the impulse
    // would be lost too.
    if (uFlags & IMPULSE_ZERO_MOMENTUM)
        pxBody->ZeroMomentum();
    Orvan_Vector_3 v(Orvan_BE_ReadF32(p), Orvan_BE_ReadF32(p + 4), Orvan_BE_ReadF32(p + 8));
    // Mass is taken into account before the limit is tested, so the limit holds for the vector
    // that is really applied. With the limit flag, (300, 0, 400) has length 500, is scaled by 0.2
    // and becomes (60, 0, 80).
    if (uFlags & IMPULSE_SCALE_BY_INVERSE_MASS)
        v *= pxBody->GetInvMass(true);
    if (v.LengthSquared() > IMPULSE_LIMIT * IMPULSE_LIMIT && (uFlags & IMPULSE_LIMIT_LENGTH))
        v *= IMPULSE_LIMIT / v.Length();
    pxBody->ApplyImpulse(v, true);
}

void Dosk_ServerEntity_PhysicalObject::HandleDamageRequest(const Orvan_Message& rxMessage)
{
    if (!rxMessage.HasData(DAMAGE_REQUEST_BYTES))
        return;
    const u8* p = rxMessage.GetData();
    Dosk_Msg_Damage xDamage;
    // The world's y points down: this is straight up.
    xDamage.xDirection = Orvan_Vector_3(0.0f, -1.0f, 0.0f);
    xDamage.fDamage = Orvan_BE_ReadF32(p);
    xDamage.uType = Orvan_BE_ReadU32(p + 4);
    // Only the kill bit is carried over. The knock-back flag is never set, so damage asked for
    // this way sends no impulse.
    xDamage.uFlags = (Orvan_BE_ReadU32(p + 8) & DAMAGE_REQUEST_KILL) ? Dosk_Msg_Damage::KILL : 0;
    xDamage.uAttacker = rxMessage.uSender;
    xDamage.xPosition = GetPosition();
    TakeDamageByMessage(&xDamage);
}

// --- Damage ----------------------------------------------------------------------

void Dosk_ServerEntity_PhysicalObject::TakeDamageByMessage(const Dosk_Msg_Damage* pxDamage)
{
    if (!pxDamage)
        return;
    const Dosk_Msg_Damage& d = *pxDamage;
    const f32 fOld = m_fHealth;
    // Immunity stops the knock-back and the loss of health, but neither a KILL nor the events at
    // the end.
    const bool bImmune = Dosk_Msg_Damage::IsImmune(m_xGame.uDamageImmunityMask, d.uType);
    if (!bImmune && (d.uFlags & Dosk_Msg_Damage::KNOCK_BACK) && CanKnockBack(pxDamage))
    {
        // The hit gives only the horizontal push, since y is overwritten with a fixed upward
        // value. Along (1, 0, 0), damage 8 gives (1, -4, 0) and damage 25 gives (10, -4, 0): above
        // 10 the push is ten times as strong, not proportional.
        Orvan_Vector_3 v = d.xDirection;
        v.Normalise();
        if (d.fDamage > KNOCK_BACK_SCALE_ABOVE)
            v *= KNOCK_BACK_SCALE_ABOVE;
        v.y = KNOCK_BACK_UP;
        u32 uFlags = IMPULSE_ZERO_MOMENTUM;
        // A hand flick is the one type whose impulse may exceed the length limit.
        if (d.uType != DOSK_DAMAGETYPE_HAND_FLICK)
            uFlags |= IMPULSE_LIMIT_LENGTH;
        // An object that is also a live actor gets the vector as it stands; for others
        // HandleImpulse scales it by the inverse mass.
        if (!Dosk_ServerEntity_Actor::FindEntity(m_uGUID))
            uFlags |= IMPULSE_SCALE_BY_INVERSE_MASS;
        // The push goes out as a message to this object's own GUID and ends up in HandleImpulse,
        // which reads the same 16 bytes. If no message can be made, the damage below still counts.
        if (Orvan_Message* pxImpulse = Orvan_Network::CreateMessage(MSG_IMPULSE, IMPULSE_BYTES, GetClassification(), nullptr))
        {
            u8* p = pxImpulse->GetData();
            Orvan_BE_WriteF32(p, v.x);
            Orvan_BE_WriteF32(p + 4, v.y);
            Orvan_BE_WriteF32(p + 8, v.z);
            Orvan_BE_WriteU32(p + 12, uFlags);
            Send(pxImpulse, m_uGUID);
        }
    }
    if (d.uType != DOSK_DAMAGETYPE_KNOCK_BACK_ONLY)
    {
        // KILL passes over immunity and TakesDamage. Ordinary damage needs both checks and some
        // health left, and a result of 0 or less goes through MakeDeadByMessage so that the
        // destruction messages are sent.
        if (d.uFlags & Dosk_Msg_Damage::KILL)
            MakeDeadByMessage(pxDamage);
        else if (!bImmune && TakesDamage() && m_fHealth > 0.0f)
        {
            const f32 fNew = m_fHealth - d.fDamage;
            if (fNew <= 0.0f)
                MakeDeadByMessage(pxDamage);
            else
                SetHealth(fNew);
        }
    }
    // Called even when the health did not change, since some events answer to the hit itself; the
    // old health lets it see which thresholds were crossed.
    FireDamageEvents(d, fOld);
}

void Dosk_ServerEntity_PhysicalObject::FireDamageEvents(const Dosk_Msg_Damage& rxDamage, f32 fOld)
{
    const f32 fNew = m_fHealth;
    bool bByPlayerCharacter = false;
    // Only an attack by a live actor can count as a player's; for other damage types the attacker
    // is not looked up.
    if (rxDamage.uType == DOSK_DAMAGETYPE_ACTOR_ATTACK)
        if (const Dosk_ServerEntity_Actor* pxAttacker = Dosk_ServerEntity_Actor::FindEntity(rxDamage.uAttacker))
            bByPlayerCharacter = Dosk_ClientEntity_Actor::IsPlayerCharacter(pxAttacker->GetCharacterType());
    // Count and table are read again at every turn: a block may change them.
    for (u32 i = 0; i < m_axEvents.Size(); ++i)
    {
        const int iEvent = m_axEvents[i].uEventId;
        const u16 uBlock = m_axEvents[i].uBlock;
        if (uBlock == NO_BLOCK)
            continue;
        bool bFire = false;
        if (iEvent == EVENT_DAMAGED)
            bFire = true;
        else if (iEvent == EVENT_HEALTH_DECREASED)
            bFire = fNew < fOld;
        else if (iEvent >= EVENT_HEALTH_AT_PERCENT && iEvent < EVENT_HEALTH_AT_PERCENT + 100)
        {
            // The event id carries a percentage from 0 to 99, and the event fires only on the hit
            // that crosses it. With a maximum of 200 and 25 percent, t is 50: a fall from 60 to 45
            // fires, a further one from 45 to 30 does not.
            const f32 t = 0.01f * (m_xGame.fMaxHealth * static_cast<f32>(iEvent - EVENT_HEALTH_AT_PERCENT));
            bFire = fOld > t && fNew <= t;
        }
        else if (iEvent == EVENT_HIT_BY_PLAYER_CHARACTER)
            bFire = bByPlayerCharacter;
        if (bFire)
            Orvan_StaticMessage_System::s_xHandler.SendMessages(uBlock, m_uGUID, 0.0f);
    }
}

void Dosk_ServerEntity_PhysicalObject::MakeDeadByMessage(const Dosk_Msg_Damage*)
{
    // An object already at zero health stops here, so a second killing blow sends no more
    // destruction messages.
    if (m_fHealth <= 0.0f)
        return;
    if (m_uPhysicalFlags & FLAG_ATTACHED_WITH_PHYSICS)
        UnlinkFromParent();
    // Sent while the object still has its health; SetHealth(0) comes last.
    SendOnDestructionMessages();
    SetHealth(0.0f);
}

// --- Update ------------------------------------------------------------------------

void Dosk_ServerEntity_PhysicalObject::Update()
{
    const u32 uPending = m_xGame.uParentGUID;
    // A parent noted from the record counts as pending while it differs from the engine's link, so
    // an attempt that made no link is repeated at the next update.
    if (uPending != NO_PARENT && uPending != m_uParentGUID)
    {
        // The parent's client half must exist before the link can hang on its model.
        if (!Orvan_Entity_Client::s_xList.FindLive(uPending))
            if (Orvan_Entity_Server* pxParent = Orvan_Entity_Server::s_xList.FindLive(uPending))
                pxParent->MakeClientUpdateMessage();
        LinkToParent(uPending, m_xGame.uParentAttachID, true);
    }
    if (m_uPhysicalFlags & FLAG_ATTACHED_WITH_PHYSICS)
    {
        // A physically attached object follows the animated model of its client half. Without a
        // client half, a live attachment or a valid position, it stays where it was.
        if (Dosk_ClientEntity_PhysicalObject* pxClient = Dosk_ClientEntity_PhysicalObject::s_xList.FindLive(m_uGUID))
        {
            Orvan_Vector_3 xPosition;
            Orvan_Matrix_3x3 xOrientation;
            if (const Orvan_AnimationAttachment_Animation* pxAttachment = pxClient->GetLiveAttachment())
                if (pxAttachment->GetWorldRelativePosition(&xPosition, &xOrientation))
                {
                    SetPosition(xPosition);
                    SetOrientation(xOrientation);
                }
        }
    }
    // Switching the sound off also disarms it, so after switching on again the body must first be
    // seen clear of contact.
    if (!(m_xGame.uObjectFlags & FLAG_IMPACT_SOUND_ENABLED))
        SetObjectFlag(FLAG_IMPACT_SOUND_ARMED, false);
    else if (m_pxPhysicsObject)
    {
        {
            const f32 fNow = Orvan_Timers::GetLocalScaledTime();
            const bool bHit = m_pxPhysicsObject->HasHitSomething();
            // One sound per contact: playing it disarms, and arming again takes an update without
            // a hit more than the delay after the last sound. With a delay of 1, a sound at 5.0
            // allows arming only after 6.0, and a body resting on the ground stays silent. The
            // time starts at construction, so a new object is not armed at once either.
            if ((m_xGame.uObjectFlags & FLAG_IMPACT_SOUND_ARMED) && bHit)
            {
                SetObjectFlag(FLAG_IMPACT_SOUND_ARMED, false);
                PlaySoundEventOnClients(m_xGame.uImpactSoundEvent, nullptr);
                m_fLastImpactSoundTime = fNow;
            }
            else if (!(m_xGame.uObjectFlags & FLAG_IMPACT_SOUND_ARMED) && !bHit &&
                     m_fLastImpactSoundTime < fNow - s_fSoundHoOImpactRepeatDelay)
                SetObjectFlag(FLAG_IMPACT_SOUND_ARMED, true);
        }
    }
    // Comes last, so the engine's update already sees the position taken from the parent.
    Orvan_ServerEntity_PhysicalObject::Update();
}

void Dosk_ServerEntity_PhysicalObject::UpdateWaypointLinkBlocks(bool bUnblock)
{
    // The engine's part goes first because it works on the links; the loop then hands over the
    // waypoints of whatever the list holds afterwards.
    Orvan_ServerEntity_PhysicalObject::UpdateWaypointLinkBlocks(bUnblock);
    for (u32 i = 0; i < m_axLinks.Size(); ++i)
        Rulk_Project_Route_Manager::MarkWaypointAsBlocked(m_axLinks[i].uWaypoint);
}

// --- Body ----------------------------------------------------------------------------

void Dosk_ServerEntity_PhysicalObject::ApplyImpulse(const Orvan_Vector_3& xImpulse)
{
    if (m_pxPhysicsObject)
        m_pxPhysicsObject->ApplyImpulse(xImpulse, true);
}

void Dosk_ServerEntity_PhysicalObject::WakePhysicsObject()
{
    if (m_pxPhysicsObject)
        m_pxPhysicsObject->WakeUp();
}

void Dosk_ServerEntity_PhysicalObject::GetTargetPoint(Orvan_Vector_3& rxOut) const
{
    const Orvan_Collision_Object* pxShape = m_pxPhysicsObject ? m_pxPhysicsObject->GetCollisionObject() : nullptr;
    if (!pxShape)
    {
        rxOut = GetPosition();
        return;
    }
    const Orvan_Bounding_Box& b = pxShape->GetBoundingBox();
    // The centre of the shape's box in the body's own space, which is then turned and moved into
    // the world. A box from (-1, -2, 0) to (3, 0, 0) has its centre at (1, -1, 0); unrotated at
    // (10, 0, 5), the target is (11, -1, 5).
    const Orvan_Vector_3 c((b.fMinX + b.fMaxX) * 0.5f, (b.fMinY + b.fMaxY) * 0.5f, (b.fMinZ + b.fMaxZ) * 0.5f);
    rxOut = GetOrientation() * c + GetPosition();
}

// --- Requests to the client halves -------------------------------------------------------

void Dosk_ServerEntity_PhysicalObject::SendToClientHalves(u16 uType, const u8* pucPayload, u32 uBytes) const
{
    Orvan_Message* pxMessage = Orvan_Network::CreateMessage(uType, uBytes, GetClassification(), nullptr);
    if (!pxMessage)
        return;
    // A message without room for the payload is destroyed here, because it will not be sent. The
    // bytes are copied in, so callers may pass an array from their stack.
    if (!pxMessage->HasData(uBytes))
    {
        Orvan_Network::DestroyMessage(pxMessage);
        return;
    }
    for (u32 i = 0; i < uBytes; ++i)
        pxMessage->GetData()[i] = pucPayload[i];
    SendToClients(pxMessage);
}

void Dosk_ServerEntity_PhysicalObject::PlaySoundEventOnClients(unsigned int uHash, const Orvan_Vector_3* pxPosition) const
{
    if (!uHash)
        return;
    // Hash at 0, position at 4, flags at 16. The zeroed array leaves the flag clear when no
    // position is given, which tells that case from a real position at the origin.
    u8 a[SOUND_BYTES] = {};
    Orvan_BE_WriteU32(a, uHash);
    if (pxPosition)
    {
        Orvan_BE_WriteF32(a + 4, pxPosition->x);
        Orvan_BE_WriteF32(a + 8, pxPosition->y);
        Orvan_BE_WriteF32(a + 12, pxPosition->z);
        Orvan_BE_WriteU32(a + 16, SOUND_POSITION_GIVEN);
    }
    SendToClientHalves(MSG_SOUND, a, SOUND_BYTES);
}

void Dosk_ServerEntity_PhysicalObject::PlayPFXOnClients(unsigned int uEffectHash, unsigned int uMarkerHash, bool bAttach,
                                                        const Orvan_Vector_3* pxPosition,
                                                        const Orvan_Vector_3* pxDirection) const
{
    if (!uEffectHash)
        return;
    // Effect at 0, marker at 4, position at 8, direction at 20 and flags at 32. The flags are
    // gathered along the way and written last; parts not given stay zero with their flag clear.
    u8 a[PFX_BYTES] = {};
    Orvan_BE_WriteU32(a, uEffectHash);
    Orvan_BE_WriteU32(a + 4, uMarkerHash);
    u32 uFlags = bAttach ? PFX_ATTACH : 0;
    if (pxPosition)
    {
        Orvan_BE_WriteF32(a + 8, pxPosition->x);
        Orvan_BE_WriteF32(a + 12, pxPosition->y);
        Orvan_BE_WriteF32(a + 16, pxPosition->z);
        uFlags |= PFX_POSITION_GIVEN;
    }
    if (pxDirection)
    {
        Orvan_BE_WriteF32(a + 20, pxDirection->x);
        Orvan_BE_WriteF32(a + 24, pxDirection->y);
        Orvan_BE_WriteF32(a + 28, pxDirection->z);
        uFlags |= PFX_DIRECTION_GIVEN;
    }
    Orvan_BE_WriteU32(a + 32, uFlags);
    SendToClientHalves(MSG_PFX, a, PFX_BYTES);
}

void Dosk_ServerEntity_PhysicalObject::MakeClientUpdateMessage()
{
    Dosk_Message_PhysicalObject_ClientUpdate xUpdate;
    xUpdate.FillIn_PhysicalObject(this);
    u8 a[Dosk_Message_PhysicalObject_ClientUpdate::SIZE];
    xUpdate.Write(a);
    SendToClientHalves(MSG_CLIENT_UPDATE, a, sizeof(a));
}

bool Dosk_ServerEntity_PhysicalObject::HandleSwitchMessage(const Orvan_Message* pxMessage, u32& ruFlags, u32 uActiveBit)
{
    if (!pxMessage || (pxMessage->uType != 3 && pxMessage->uType != 4))
        return false;
    const bool bOn = pxMessage->uType == 3;
    // Event 0 for on or 1 for off is sent only when the state really changes, and before the
    // caller's flags are altered. A repeated 3 on an active object sends nothing.
    if (((ruFlags & uActiveBit) != 0) != bOn)
        SendMessagesForEvent(bOn ? 0 : 1);
    ruFlags = bOn ? (ruFlags | uActiveBit) : (ruFlags & ~uActiveBit);
    // Visibility and updating are set even without a change, which brings them into line with the
    // bit. Switched off, the object is invisible and no longer updates.
    SetFlag(FLAG_INVISIBLE, !bOn);
    SetNeverUpdates(!bOn);
    return true;
}
