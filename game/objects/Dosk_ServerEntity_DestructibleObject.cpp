/*
 * Runs a breakable physics object: its record, the damage and burning that wear it down, its
 * death, and the slots at which mob members gather around it. Messages and the per-frame Update
 * both lead to MakeDeadByMessage, which activates the linked entities and then either resets the
 * object or destroys it. Slots are matched to NPCs by GUID, and the assigned and arrived counts
 * are derived from them by RecountSlots. Update turns changes of those counts into message blocks.
 * The list of objects and the number of running self-destruct timers are shared by the whole
 * class.
 */
#include "game/objects/Dosk_ServerEntity_DestructibleObject.h"

#include "engine/core/Orvan_Endian.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/core/Orvan_Timers.h"
#include "engine/entity/Orvan_EntityRecord.h"
#include "engine/entity/Orvan_Message.h"
#include "engine/entity/Orvan_Network.h"
#include "engine/entity/Orvan_StaticMessage_System.h"
#include "engine/files/Orvan_RecordCodec.h"
#include "engine/physics/Orvan_Physics_Object.h"
#include "engine/physics/Orvan_Physics_RigidBodyInstance.h"
#include "game/npc/Dosk_ServerActor_NPC.h"
#include "game/objects/Dosk_Damage_System.h"
#include "game/objects/Dosk_ServerEntity_PickupObject.h"

#include <cmath>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_Hashed_List<Dosk_ServerEntity_DestructibleObject> Dosk_ServerEntity_DestructibleObject::s_xList(32);
// Goes up in UpdateSelfDestruct and down in StopSelfDestructTimer, so a timer must be ended
// through that method or its place stays taken.
u32 Dosk_ServerEntity_DestructibleObject::s_uNumSelfDestructTiming = 0;

namespace
{
constexpr float TWO_PI = 6.2831855f;
constexpr int EXPLOSION_ATTACK_INDEX = 3;
constexpr u32 EXPLOSION_FLAGS = 1;
} // namespace

Dosk_ServerEntity_DestructibleObject::Dosk_ServerEntity_DestructibleObject(unsigned int uGUID)
    : Orvan_Entity_Server(uGUID), Orvan_ServerEntity_PhysicalObject(uGUID, -1), Orvan_ServerEntity_PhysicsObject(uGUID),
      Dosk_ServerEntity_PhysicsObject(uGUID)
{
    SetTakesDamage(true);
    SetClassification(CLASS_ID);
    // Starting from the present position keeps the first Update from seeing a move and shifting
    // the slots.
    m_xPreviousPosition = GetPosition();
    s_xList.Insert(this);
}

Dosk_ServerEntity_DestructibleObject::~Dosk_ServerEntity_DestructibleObject()
{
    s_xList.Remove(this);
    // An object deleted while its timer runs must give its place back to the shared count.
    StopSelfDestructTimer();
}

Dosk_ServerEntity_DestructibleObject* Dosk_ServerEntity_DestructibleObject::CreateFromChunkBuffer(
    unsigned int uGUID, Orvan_RecordCodec& rxRecord)
{
    return Orvan_EntityRecord::Create<Dosk_ServerEntity_DestructibleObject>(uGUID, rxRecord);
}

Dosk_ServerEntity_DestructibleObject* Dosk_ServerEntity_DestructibleObject::FindEntity(unsigned int uGUID)
{
    // NO_MEMBER stands for no entity, so it is answered without a search.
    return uGUID == NO_MEMBER ? nullptr : s_xList.FindLive(uGUID);
}

// --- Record --------------------------------------------------------------------

void Dosk_ServerEntity_DestructibleObject::DescribeOwn(Orvan_RecordCodec& c, i32 iVersion, Own& o)
{
    // A field that the version lacks is left as it was in the passed structure, so the caller
    // decides the defaults. The order of these steps is the order in the record and must not
    // change.
    if (iVersion >= 1)
        c.U32(o.uHitSound);
    if (iVersion >= 5)
        c.U32(o.uDestructionSound).U32(o.uDestructionEffect);
    if (iVersion >= 8)
        c.U32(o.uDestructionEffectMarker);
    if (iVersion >= 6)
        c.F32(o.fExplosionRadius).F32(o.fExplosionDamage);
    c.Array(o.auLinked, 4, [](Orvan_RecordCodec& rc, u32& ru) { rc.U32(ru); });
    if (iVersion >= 2)
        c.U32(o.uSettings);
    if (iVersion >= 4)
        c.U32(o.uMobTask);
    // Records before version 3 end here and carry no slots.
    if (iVersion < 3)
        return;
    // When writing, this is the number of slots stored; when reading, the next line replaces it
    // with the record's own number.
    u32 uCount = o.axSlots.Size();
    c.U32(uCount).U32(o.uSpare);
    // Bytes of one slot: position 12, orientation 12 from version 7, member GUID 4, status 4 from
    // version 12. That makes 16 for version 3, 28 for version 7 and 32 for version 12. It must
    // match what the function below reads for each slot.
    const u32 uSlotBytes = 12 + (iVersion >= 7 ? 12 : 0) + 4 + (iVersion >= 12 ? 4 : 0);
    c.Elements(o.axSlots, uCount, uSlotBytes, [iVersion](Orvan_RecordCodec& rc, MobAttractor& s) {
        rc.Vector(s.xPosition);
        if (iVersion >= 7)
            rc.Euler(s.xOrientation);
        rc.U32(s.uMemberGuid);
        if (iVersion >= 12)
            rc.U32(s.uStatus);
    });
}

void Dosk_ServerEntity_DestructibleObject::DescribeRecord(Orvan_RecordCodec& c)
{
    const i32 iVersion = c.Version(CHUNK_VERSION);
    Dosk_ServerEntity_PhysicsObject::DescribeRecord(c);
    if (!c.IsReading())
    {
        DescribeOwn(c, iVersion, m_xOwn);
        return;
    }
    // Reading goes into a separate structure, so a refused record leaves the object's own fields
    // untouched, although the physics object's part has been read by then. The single values are
    // copied in first, because a field missing from an old version must keep its present value.
    Own xRead;
    xRead.uHitSound = m_xOwn.uHitSound;
    xRead.uDestructionSound = m_xOwn.uDestructionSound;
    xRead.uDestructionEffect = m_xOwn.uDestructionEffect;
    xRead.uDestructionEffectMarker = m_xOwn.uDestructionEffectMarker;
    xRead.fExplosionRadius = m_xOwn.fExplosionRadius;
    xRead.fExplosionDamage = m_xOwn.fExplosionDamage;
    xRead.uSettings = m_xOwn.uSettings;
    xRead.uMobTask = m_xOwn.uMobTask;
    DescribeOwn(c, iVersion, xRead);
    if (!c.Ok())
        return;
    // Versions before 13 get this bit whatever their settings hold, so old objects die in death
    // volumes.
    if (iVersion < 13)
        xRead.uSettings |= SETTING_DIES_IN_DEATH_VOLUMES;
    // Likewise, build targets from records before version 9 get their health bar switched on.
    if (iVersion < 9 && xRead.uMobTask == TASK_BUILD_BY_DAMAGE)
        xRead.uSettings |= SETTING_HEALTH_BAR;
    m_xOwn.uHitSound = xRead.uHitSound;
    m_xOwn.uDestructionSound = xRead.uDestructionSound;
    m_xOwn.uDestructionEffect = xRead.uDestructionEffect;
    m_xOwn.uDestructionEffectMarker = xRead.uDestructionEffectMarker;
    m_xOwn.fExplosionRadius = xRead.fExplosionRadius;
    m_xOwn.fExplosionDamage = xRead.fExplosionDamage;
    // The lists were not copied into xRead beforehand, so the old contents are replaced and never
    // merged with the record's.
    m_xOwn.auLinked.Swap(xRead.auLinked);
    m_xOwn.uSettings = xRead.uSettings;
    m_xOwn.uMobTask = xRead.uMobTask;
    m_xOwn.uSpare = xRead.uSpare;
    m_xOwn.axSlots.Swap(xRead.axSlots);
    const Orvan_Vector_3 xPosition = GetPosition();
    // The physics object's record may have moved the object. Without this the next Update would
    // take that as movement and shift the slots just read.
    m_xPreviousPosition = xPosition;
    for (MobAttractor& s : m_xOwn.axSlots)
    {
        if (iVersion < 7)
        {
            // Facing the object, taken at the object's height.
            Orvan_Vector_3 d(xPosition.x - s.xPosition.x, 0.0f, xPosition.z - s.xPosition.z);
            // A slot at the object's own x and z has length 0 and is not divided. Its direction
            // stays zero, and the angle comes out as acos(0), about 1.571.
            const float fLength = d.Length();
            if (fLength != 0.0f)
                d = d * (1.0f / fLength);
            // Rounding can leave a normalised z slightly beyond 1, for which acos gives no number.
            const float fCos = d.z < -1.0f ? -1.0f : (d.z > 1.0f ? 1.0f : d.z);
            const float fAngle = std::acos(fCos);
            // acos covers only half a turn, so a negative x takes the other half. Direction (0.6,
            // 0.8) in x and z gives 0.644, and (-0.6, 0.8) gives 6.283 - 0.644 = 5.640.
            s.xOrientation = Orvan_Euler_3(0.0f, d.x < 0.0f ? TWO_PI - fAngle : fAngle, 0.0f);
        }
        // Arrival is not carried over from a record: stored members keep their slots but must
        // report their arrival again.
        s.uStatus &= ~SLOT_ARRIVED;
    }
    RecountSlots();
}

// --- Messages and damage -------------------------------------------------------------

bool Dosk_ServerEntity_DestructibleObject::IsImmuneTo(u32 uType) const
{
    return Dosk_Msg_Damage::IsImmune(GetDamageImmunityMask(), uType);
}

bool Dosk_ServerEntity_DestructibleObject::HandleMessage(const Orvan_Message* pxMessage)
{
    if (!pxMessage)
        return Dosk_ServerEntity_PhysicsObject::HandleMessage(pxMessage);
    switch (pxMessage->uType)
    {
    case 2:
        // Kills at once with no damage message, whatever the health or immunity.
        MakeDeadByMessage(nullptr);
        return true;
    case MSG_SET_TARGETABLE:
        // A message without its byte is taken and changes nothing.
        if (pxMessage->HasData(1))
            m_xOwn.uSettings = (pxMessage->GetData()[0] & 1) ? (m_xOwn.uSettings | SETTING_TARGETABLE)
                                                              : (m_xOwn.uSettings & ~SETTING_TARGETABLE);
        return true;
    case MSG_DAMAGE:
    {
        // A message too short to hold the damage is left to the physics object's handler, as is
        // each case below that breaks.
        if (!pxMessage->HasData(Dosk_Msg_Damage::SIZE))
            break;
        Dosk_Msg_Damage xDamage;
        xDamage.Read(pxMessage->GetData());
        // 999 marks damage without an attacker; an attacker that is no longer live is treated the
        // same way.
        const Dosk_ServerActor_NPC* pxAttacker =
            xDamage.uAttacker == 999 ? nullptr : Dosk_ServerActor_NPC::s_xList.FindLive(xDamage.uAttacker);
        if (pxAttacker && pxAttacker->GetClassification() == CLASS_GORGAN)
            break;
        // Only this damage type sets the object alight, and only when the object is not immune to
        // it.
        if (xDamage.uType != DOSK_DAMAGETYPE_GORGAN || IsImmuneTo(xDamage.uType))
            break;
        float fBurn = BURN_DAMAGE;
        if (pxAttacker && pxAttacker->GetClassification() == CLASS_BEVVY)
        {
            // While this attacker is targeting an actor its message is used up here: the object
            // neither catches fire nor takes damage.
            if (pxAttacker->IsTargettingAnActor())
                return true;
            fBurn = pxAttacker->GetFireDamageRate();
        }
        // Only the first hit sets the rate and starts the timer. Later hits on a burning object
        // are used up without adding to the rate or delaying the next burn.
        if (!(m_xOwn.uSettings & SETTING_BURNING))
        {
            m_xOwn.uSettings |= SETTING_BURNING;
            m_fBurnTimer = 0.0f;
            m_fBurnDamage = fBurn;
        }
        return true;
    }
    default:
        break;
    }
    return Dosk_ServerEntity_PhysicsObject::HandleMessage(pxMessage);
}

void Dosk_ServerEntity_DestructibleObject::TakeDamageByMessage(const Dosk_Msg_Damage* pxDamage)
{
    if (!pxDamage)
        return;
    // A build target gains health from damage it is not immune to. With a maximum of 100 and
    // health 80, a hit of 10 gives 90; a hit of 30 would give 110, so health is set to 100 and any
    // fire goes out.
    const u32 uSettings = m_xOwn.uSettings;
    if (!IsImmuneTo(pxDamage->uType) && (uSettings & SETTING_MOB_TARGET) && m_xOwn.uMobTask == TASK_BUILD_BY_DAMAGE)
    {
        const float h = m_fHealth + pxDamage->fDamage;
        if (h >= GetMaxHealth())
        {
            m_xOwn.uSettings &= ~SETTING_BURNING;
            SetHealth(GetMaxHealth());
        }
        else
            SetHealth(h);
    }
    else if ((uSettings & SETTING_ONE_BLOW) && pxDamage->fDamage < m_fHealth)
    {
        // A one-blow object ignores hits below its present health: at health 50 a hit of 49 is
        // passed on as 0, while a hit of 50 goes through whole. The copy keeps the other fields of
        // the message.
        Dosk_Msg_Damage xNone = *pxDamage;
        xNone.fDamage = 0.0f;
        Dosk_ServerEntity_PhysicalObject::TakeDamageByMessage(&xNone);
    }
    else
        Dosk_ServerEntity_PhysicalObject::TakeDamageByMessage(pxDamage);
    PlaySoundEventOnClients(m_xOwn.uHitSound, nullptr);
}

void Dosk_ServerEntity_DestructibleObject::StopSelfDestructTimer()
{
    // A negative timer is not running. Returning here lets death and then the destructor both call
    // this while the shared count drops only once.
    if (m_fSelfDestructTimer < 0.0f)
        return;
    m_fSelfDestructTimer = -1.0f;
    if (s_uNumSelfDestructTiming > 0)
        --s_uNumSelfDestructTiming;
}

void Dosk_ServerEntity_DestructibleObject::MakeDeadByMessage(const Dosk_Msg_Damage* pxDamage)
{
    // Comes first so that the place in the shared count is free again on both ways out, reset or
    // destruction.
    StopSelfDestructTimer();
    if (m_xOwn.auLinked.Size() > 0)
        if (Orvan_Message* pxActivate = Orvan_Network::CreateMessage(3, 0, GetClassification(), nullptr))
        {
            // One message serves all linked entities: only its destination changes in the loop,
            // and it is destroyed once after the last send.
            pxActivate->uSender = m_uGUID;
            // Read again at every turn: an activation may change the list.
            for (u32 i = 0; i < m_xOwn.auLinked.Size(); ++i)
            {
                const u32 uLinked = m_xOwn.auLinked[i];
                // The linked pickup is put at the object's position before its activation is sent.
                if (m_xOwn.uSettings & SETTING_PICKUPS_AT_POSITION)
                    Dosk_ServerEntity_PickupObject::PlaceWithoutArc(uLinked, GetPosition());
                pxActivate->uDestination = uLinked;
                Orvan_Network::Send(pxActivate, false, true);
            }
            Orvan_Network::DestroyMessage(pxActivate);
        }
    PlaySoundEventOnClients(m_xOwn.uDestructionSound, nullptr);
    PlayPFXOnClients(m_xOwn.uDestructionEffect, m_xOwn.uDestructionEffectMarker, false, nullptr, nullptr);
    // A respawning object is never marked destroyed. It sends itself a health reset and its
    // destruction messages, then leaves before the base class's death, so callers must check
    // IsDestroyed and not assume it is gone.
    if (m_xOwn.uSettings & SETTING_RESPAWN)
    {
        if (Orvan_Message* pxReset = Orvan_Network::CreateMessage(MSG_HEALTH_RESET, 0, GetClassification(), nullptr))
            Send(pxReset, m_uGUID);
        SendOnDestructionMessages();
        return;
    }
    SetThisAndClientsAsDestroyed();
    Dosk_ServerEntity_PhysicsObject::MakeDeadByMessage(pxDamage);
}

bool Dosk_ServerEntity_DestructibleObject::GetIsTargetable() const
{
    const bool bTargetable = (m_xOwn.uSettings & SETTING_TARGETABLE) != 0;
    // A finished build target stops being targetable: with a maximum of 100 it can be targeted at
    // 99 but not at 100.
    if (m_xOwn.uMobTask == TASK_BUILD_BY_DAMAGE)
        return bTargetable && m_fHealth < GetMaxHealth();
    return bTargetable;
}

void Dosk_ServerEntity_DestructibleObject::MakeClientUpdateMessage()
{
    u8 a[UPDATE_SIZE] = {};
    // The physics part is filled in first, then this class's fields from byte 80 on. Bytes 81 to
    // 83 are skipped so that the next word starts at 84. The offsets are the layout the clients
    // receive.
    FillPhysicsUpdate(a);
    a[80] = GetIsTargetable() ? 1 : 0;
    Orvan_BE_WriteU32(a + 84, m_xOwn.uMobTask);
    Orvan_BE_WriteF32(a + 88, GetMaxHealth());
    a[92] = (m_xOwn.uSettings & SETTING_BURNING) ? 1 : 0;
    a[93] = (m_xOwn.uSettings & SETTING_HEALTH_BAR) ? 1 : 0;
    a[94] = (m_xOwn.uSettings & SETTING_SHOWN_WHILE_HIDDEN) ? 1 : 0;
    SendToClientHalves(MSG_CLIENT_UPDATE, a, UPDATE_SIZE);
}

// --- Update -----------------------------------------------------------------------

void Dosk_ServerEntity_DestructibleObject::Update()
{
    if (m_xOwn.uSettings & SETTING_SELF_DESTRUCT)
    {
        // May kill the object, so the rest of the update is skipped once it is destroyed.
        UpdateSelfDestruct();
        if (IsDestroyed())
            return;
    }
    Dosk_ServerEntity_PhysicsObject::Update();
    const Orvan_Vector_3 xPosition = GetPosition();
    if (xPosition.x != m_xPreviousPosition.x || xPosition.y != m_xPreviousPosition.y ||
        xPosition.z != m_xPreviousPosition.z)
    {
        // Slots hold world positions, so they are carried along by the same offset: if the object
        // goes from x 10 to 12, a slot at x 15 goes to 17. Turning the object does not move them.
        const Orvan_Vector_3 xMoved = xPosition - m_xPreviousPosition;
        for (MobAttractor& s : m_xOwn.axSlots)
            s.xPosition = s.xPosition + xMoved;
        m_xPreviousPosition = xPosition;
    }
    UpdateImpactExplosion();
    if (IsDestroyed())
        return;
    if (m_xOwn.uSettings & SETTING_BURNING)
    {
        m_fBurnTimer += Orvan_Timers::s_fGameTime;
        if (m_fBurnTimer > BURN_INTERVAL)
        {
            // Calls the base version directly, so a burn bypasses this class's build and one-blow
            // rules and plays no hit sound. The timer then restarts from zero, dropping any time
            // beyond the interval.
            Dosk_Msg_Damage xBurn;
            xBurn.fDamage = m_fBurnDamage;
            xBurn.uType = DOSK_DAMAGETYPE_GORGAN;
            Dosk_ServerEntity_PhysicalObject::TakeDamageByMessage(&xBurn);
            m_fBurnTimer = 0.0f;
        }
    }
    UpdateMobEvents();
}

void Dosk_ServerEntity_DestructibleObject::UpdateSelfDestruct()
{
    // Once started, the timer runs until the time limit passes or the physics body falls asleep,
    // whichever comes first.
    if (m_fSelfDestructTimer >= 0.0f)
    {
        m_fSelfDestructTimer += Orvan_Timers::s_fGameTime;
        if (m_fSelfDestructTimer > SELF_DESTRUCT_SECONDS || (m_pxPhysicsObject && m_pxPhysicsObject->IsAsleep()))
            MakeDeadByMessage(nullptr);
        return;
    }
    if (!m_pxPhysicsObject)
        return;
    Orvan_Vector_3 xLinear, xAngular;
    m_pxPhysicsObject->GetVelocities(xLinear, xAngular);
    // Either fast movement or fast spin starts the timer. Lengths are compared squared, which
    // spares the square roots.
    if (!(xLinear.LengthSquared() > SELF_DESTRUCT_START_SPEED_SQUARED) &&
        !(xAngular.LengthSquared() > SELF_DESTRUCT_START_SPEED_SQUARED))
        return;
    if (s_uNumSelfDestructTiming >= MAX_SELF_DESTRUCT_TIMERS)
    {
        // At the limit, the object whose timer has run longest is killed to make room. The search
        // only remembers it, and the kill waits until the walk over the list is done.
        Dosk_ServerEntity_DestructibleObject* pxLongest = nullptr;
        s_xList.ForEach([&pxLongest](Dosk_ServerEntity_DestructibleObject* p) {
            if (!p->IsDestroyed() && (p->m_xOwn.uSettings & SETTING_SELF_DESTRUCT) && p->m_fSelfDestructTimer > -1.0f &&
                (!pxLongest || p->m_fSelfDestructTimer > pxLongest->m_fSelfDestructTimer))
                pxLongest = p;
        });
        // Its death lowers the shared count by one through StopSelfDestructTimer, and the
        // increment below brings it back to the limit.
        if (pxLongest)
            pxLongest->MakeDeadByMessage(nullptr);
    }
    ++s_uNumSelfDestructTiming;
    m_fSelfDestructTimer = 0.0f;
}

void Dosk_ServerEntity_DestructibleObject::UpdateImpactExplosion()
{
    if (!(m_xOwn.uSettings & SETTING_EXPLODE_ON_IMPACT) || !m_pxPhysicsObject || !m_pxPhysicsObject->HasHitSomething())
        return;
    // Touching another object is enough. Touching the environment counts only on a surface facing
    // up far enough, so brushing a wall does not set it off.
    bool bImpact = m_pxPhysicsObject->GetObjectCollisionReportList() != nullptr;
    for (const Orvan_Physics_EnvironmentCollisionReport* pxReport =
             m_pxPhysicsObject->GetEnvironmentCollisionReportList();
         pxReport && !bImpact; pxReport = pxReport->GetNextReport())
        // The world's y points down: a floor's normal points up.
        bImpact = -pxReport->GetNormal().y > FLOOR_CONTACT;
    if (!bImpact)
        return;
    Dosk_Damage_System::Explode(m_uGUID, GetPosition(), m_xOwn.fExplosionRadius, m_xOwn.fExplosionDamage,
                                DOSK_DAMAGETYPE_DESTRUCTIBLE, true, true, EXPLOSION_ATTACK_INDEX, EXPLOSION_FLAGS);
    // The explosion goes off first, while the object is still in place.
    MakeDeadByMessage(nullptr);
    // A respawning object survives the call above, so the setting is cleared to keep it from
    // exploding again at the next Update.
    m_xOwn.uSettings &= ~SETTING_EXPLODE_ON_IMPACT;
}

void Dosk_ServerEntity_DestructibleObject::UpdateMobEvents()
{
    // Count and table are read again at every turn: a block may change them.
    for (u32 i = 0; i < m_axEvents.Size(); ++i)
    {
        // The event number carries the count it waits for: EVENT_ARRIVED_COUNT + 3 fires when
        // three members have arrived. Assigned counts work the same way from their own base.
        const int iEvent = m_axEvents[i].uEventId;
        const u16 uBlock = m_axEvents[i].uBlock;
        if (uBlock == NO_BLOCK)
            continue;
        bool bFire = false;
        if (iEvent >= EVENT_ARRIVED_COUNT && iEvent <= EVENT_ARRIVED_COUNT + static_cast<int>(MAX_ANNOUNCED_COUNT) &&
            static_cast<u32>(iEvent - EVENT_ARRIVED_COUNT) == m_uArrivedCount && m_uArrivedCount != m_uLastArrivedAnnounced)
        {
            // Remembering the announced count makes the event fire once and not every frame. If
            // the count goes from 3 to 2 and back to 3 with no event for 2, the event for 3 stays
            // silent, as 3 is still the last one announced.
            m_uLastArrivedAnnounced = m_uArrivedCount;
            bFire = true;
        }
        else if (iEvent >= EVENT_ASSIGNED_COUNT &&
                 iEvent <= EVENT_ASSIGNED_COUNT + static_cast<int>(MAX_ANNOUNCED_COUNT) &&
                 static_cast<u32>(iEvent - EVENT_ASSIGNED_COUNT) == m_uAssignedCount &&
                 m_uAssignedCount != m_uLastAssignedAnnounced)
        {
            // Kept apart from the arrived count, so announcing one never silences the other.
            m_uLastAssignedAnnounced = m_uAssignedCount;
            bFire = true;
        }
        if (bFire)
            Orvan_StaticMessage_System::s_xHandler.SendMessages(uBlock, m_uGUID, 0.0f);
    }
}

// --- Mob slots ----------------------------------------------------------------------

Dosk_ServerEntity_DestructibleObject::MobAttractor* Dosk_ServerEntity_DestructibleObject::FindSlot(u32 uNpcGuid) const
{
    // Searching for NO_MEMBER would find the first free slot, so callers should pass a real NPC's
    // GUID. The pointer leads into the slot array and lasts only as long as the array is
    // unchanged.
    for (u32 i = 0; i < m_xOwn.axSlots.Size(); ++i)
        if (m_xOwn.axSlots[i].uMemberGuid == uNpcGuid)
            return const_cast<MobAttractor*>(&m_xOwn.axSlots[i]);
    return nullptr;
}

void Dosk_ServerEntity_DestructibleObject::RecountSlots()
{
    // Counted afresh from the slots, so whoever changes a member or an arrival must call this
    // afterwards. An arrived bit on a slot without a member is not counted.
    m_uAssignedCount = 0;
    m_uArrivedCount = 0;
    for (const MobAttractor& s : m_xOwn.axSlots)
        if (s.uMemberGuid != NO_MEMBER)
        {
            ++m_uAssignedCount;
            if (s.uStatus & SLOT_ARRIVED)
                ++m_uArrivedCount;
        }
}

void Dosk_ServerEntity_DestructibleObject::SetHoldFlag(u32 uNpcGuid, bool bHold)
{
    Dosk_ServerActor_NPC* pxNPC = uNpcGuid == NO_MEMBER ? nullptr : Dosk_ServerActor_NPC::s_xList.FindLive(uNpcGuid);
    if (pxNPC)
        pxNPC->SetNPCFlag(Dosk_ServerActor_NPC::NPC_HOLD, bHold);
}

void Dosk_ServerEntity_DestructibleObject::AddMobMember(unsigned int uNpcGuid)
{
    const Dosk_ServerActor_NPC* pxNPC = uNpcGuid == NO_MEMBER ? nullptr : Dosk_ServerActor_NPC::s_xList.FindLive(uNpcGuid);
    if (pxNPC && m_xOwn.axSlots.Size() > 0)
    {
        // The NPC gets the nearest free slot, measured by squared distance; of two equally near,
        // the earlier one wins. When every slot is taken it gets none, and the caller is not told.
        const Orvan_Vector_3& p = pxNPC->Orvan_ServerEntity_PhysicalObject::GetPosition();
        MobAttractor* pxBest = nullptr;
        float fBest = 1e30f;
        for (MobAttractor& s : m_xOwn.axSlots)
        {
            if (s.uMemberGuid != NO_MEMBER)
                continue;
            const float d = (s.xPosition - p).LengthSquared();
            if (d < fBest)
            {
                fBest = d;
                pxBest = &s;
            }
        }
        if (pxBest)
            pxBest->uMemberGuid = uNpcGuid;
    }
    RecountSlots();
}

bool Dosk_ServerEntity_DestructibleObject::UpdateMobMemberStatus(unsigned int uNpcGuid, bool bArrived)
{
    MobAttractor* pxSlot = FindSlot(uNpcGuid);
    if (pxSlot)
    {
        // Only the arrived bit changes; the slot's other status bits stay. Clearing it does not
        // touch the NPC's hold flag, which RemoveMobMember releases itself.
        pxSlot->uStatus = bArrived ? (pxSlot->uStatus | SLOT_ARRIVED) : (pxSlot->uStatus & ~SLOT_ARRIVED);
        // An arrived member holds when its slot says so.
        if (bArrived)
            SetHoldFlag(uNpcGuid, (pxSlot->uStatus & SLOT_HOLD) != 0);
    }
    RecountSlots();
    return pxSlot != nullptr;
}

bool Dosk_ServerEntity_DestructibleObject::RemoveMobMember(unsigned int uNpcGuid)
{
    // Must come before the GUID is cleared, since the slot is found by it. Otherwise the next NPC
    // to take the slot would count as arrived at once.
    UpdateMobMemberStatus(uNpcGuid, false);
    MobAttractor* pxSlot = FindSlot(uNpcGuid);
    if (pxSlot)
    {
        SetHoldFlag(uNpcGuid, false);
        pxSlot->uMemberGuid = NO_MEMBER;
    }
    RecountSlots();
    return pxSlot != nullptr;
}

const Orvan_Vector_3* Dosk_ServerEntity_DestructibleObject::GetMyAttractorPosition(unsigned int uNpcGuid) const
{
    const MobAttractor* pxSlot = FindSlot(uNpcGuid);
    // Points into the slot itself, so the value follows the object's movement. Null when the NPC
    // has no slot here.
    return pxSlot ? &pxSlot->xPosition : nullptr;
}

const Orvan_Euler_3* Dosk_ServerEntity_DestructibleObject::GetMyAttractorOrientation(unsigned int uNpcGuid) const
{
    const MobAttractor* pxSlot = FindSlot(uNpcGuid);
    return pxSlot ? &pxSlot->xOrientation : nullptr;
}

void Dosk_ServerEntity_DestructibleObject::RecallMobMembers()
{
    for (u32 i = 0; i < m_xOwn.axSlots.Size(); ++i)
    {
        const u32 uMember = m_xOwn.axSlots[i].uMemberGuid;
        // Looked up in the mob list, unlike the other methods here: a member not found there is
        // not recalled, but its slot is emptied all the same.
        if (Dosk_ServerActor_NPC* pxNPC = uMember == NO_MEMBER ? nullptr : Dosk_ServerActor_NPC::s_xMob.FindLive(uMember))
        {
            // Released before the recall, so the NPC is no longer held when it is called back.
            SetHoldFlag(uMember, false);
            pxNPC->RecallToMob();
        }
        // The call may have changed the slots.
        if (i < m_xOwn.axSlots.Size())
            m_xOwn.axSlots[i].uMemberGuid = NO_MEMBER;
    }
    m_uArrivedCount = 0;
    // Being part of the settings word, this mark is also written to the record.
    m_xOwn.uSettings |= SETTING_RECALLED;
}
