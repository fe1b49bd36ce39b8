/*
 * Turns the collision reports of a physics body into damage. Update collects the touched GUIDs,
 * calls Touch for each, puts the body back at the entity's position and then runs the base update.
 * Touch works out the amount, deals it through the damage system and may hand the actor to a
 * linked death volume. NoteContact keeps a small table of recent touches so that contact damage is
 * not repeated while a touch lasts; the table is saved in the record with the other fields.
 */
#include "game/objects/Dosk_ServerEntity_DamagerObject.h"

#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/core/Orvan_Timers.h"
#include "engine/entity/Orvan_EntityRecord.h"
#include "engine/files/Orvan_RecordCodec.h"
#include "engine/physics/Orvan_Physics_Object.h"
#include "engine/physics/Orvan_Physics_RigidBodyInstance.h"
#include "game/actors/Dosk_Movement_System.h"
#include "game/actors/Dosk_Moves.h"
#include "game/actors/Dosk_ServerEntity_Actor.h"
#include "game/objects/Dosk_Damage_System.h"
#include "game/objects/Dosk_ServerEntity_DeathVolume.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_Hashed_List<Dosk_ServerEntity_DamagerObject> Dosk_ServerEntity_DamagerObject::s_xList(32);

// The indirect bases are virtual, so this most derived class has to initialise them itself; what
// the direct base passes to them is ignored.
Dosk_ServerEntity_DamagerObject::Dosk_ServerEntity_DamagerObject(unsigned int uGUID)
    : Orvan_Entity_Server(uGUID), Orvan_ServerEntity_PhysicalObject(uGUID, -1), Orvan_ServerEntity_PhysicsObject(uGUID),
      Dosk_ServerEntity_PhysicsObject(uGUID)
{
    SetClassification(CLASS_ID);
    s_xList.Insert(this);
}

Dosk_ServerEntity_DamagerObject::~Dosk_ServerEntity_DamagerObject() { s_xList.Remove(this); }

Dosk_ServerEntity_DamagerObject* Dosk_ServerEntity_DamagerObject::CreateFromChunkBuffer(unsigned int uGUID,
                                                                                        Orvan_RecordCodec& rxRecord)
{
    Dosk_ServerEntity_DamagerObject* pxDamager = Orvan_EntityRecord::Create<Dosk_ServerEntity_DamagerObject>(uGUID, rxRecord);
    // Update works from the body's collision reports, so reporting is switched on as soon as the
    // record has produced a body. Without a body the object still exists but hurts nothing.
    if (pxDamager && pxDamager->m_pxPhysicsObject)
        pxDamager->m_pxPhysicsObject->SetReportObjectCollisions(true);
    return pxDamager;
}

void Dosk_ServerEntity_DamagerObject::DescribeOwn(Orvan_RecordCodec& c, i32 iVersion, Own& o)
{
    c.U32(o.uDamageType).F32(o.fDamageRate).F32(o.fContactDamage).U32(o.uModeFlags);
    // Each GUID is followed by its time, so the table is stored as pairs and not as two arrays.
    // Changing RECENT would change the record's layout.
    for (u32 i = 0; i < RECENT; ++i)
        c.U32(o.auRecentGuids[i]).F32(o.afRecentTimes[i]);
    if (iVersion >= 1)
        c.U32(o.uLinkedDeathVolume);
}

// This fills a plain Record in the same order as DescribeRecord does for a live object, so a
// change to the layout has to be made in both.
void Dosk_ServerEntity_DamagerObject::DescribeDamager(Orvan_RecordCodec& c, Record& r)
{
    r.iVersion = c.Version(r.iVersion);
    Dosk_ServerEntity_PhysicsObject::DescribeGamePhysicsObject(c, r.xPhysicsObject);
    DescribeOwn(c, r.iVersion, r.xOwn);
}

void Dosk_ServerEntity_DamagerObject::DescribeRecord(Orvan_RecordCodec& c)
{
    const i32 iVersion = c.Version(CHUNK_VERSION);
    Dosk_ServerEntity_PhysicsObject::DescribeRecord(c);
    // The own fields are read into a copy and taken over only if the codec is still good, so a
    // failed read does not leave them half filled.
    Own xOwn = m_xOwn;
    DescribeOwn(c, iVersion, xOwn);
    if (c.IsReading() && c.Ok())
        m_xOwn = xOwn;
}

bool Dosk_ServerEntity_DamagerObject::NoteContact(u32 uGuid, float fNow)
{
    Own& o = m_xOwn;
    for (u32 i = 0; i < RECENT; ++i)
        if (o.auRecentGuids[i] == uGuid)
        {
            // The time is refreshed on every touch, so a lasting contact never grows old. After a
            // touch at 10.0, one at 10.4 goes on because 10.5 is not below 10.4, while the next at
            // 11.0 is new because 10.9 is.
            const bool bNew = o.afRecentTimes[i] + CONTACT_GAP < fNow;
            o.afRecentTimes[i] = fNow;
            return bNew;
        }
    u32 uOldest = 0;
    float fOldest = 1.0e30f;
    // An unknown GUID replaces the entry touched longest ago. Unused entries start at time 0, so
    // they are normally filled first, and ties go to the lowest index.
    for (u32 i = 0; i < RECENT; ++i)
        if (o.afRecentTimes[i] < fOldest)
        {
            fOldest = o.afRecentTimes[i];
            uOldest = i;
        }
    o.auRecentGuids[uOldest] = uGuid;
    o.afRecentTimes[uOldest] = fNow;
    return true;
}

void Dosk_ServerEntity_DamagerObject::Touch(u32 uGuid)
{
    const bool bLethal = (m_xOwn.uModeFlags & MODE_LETHAL) != 0;
    Dosk_ServerEntity_Actor* pxActor = Dosk_ServerEntity_Actor::FindEntity(uGuid);
    if (pxActor && pxActor->IsDowned())
    {
        // A downed actor takes nothing more from an ordinary damager. A lethal one goes on, unless
        // the actor is already in the death volume move.
        if (!bLethal)
            return;
        const Dosk_Movement_System* pxSystem = pxActor->GetMovementSystem();
        const Dosk_Move* pxMove = pxSystem ? pxSystem->GetCurrentMove() : nullptr;
        if (pxMove && pxMove->GetHash() == MOVE_DEATH_VOLUME)
            return;
    }
    float d = m_xOwn.fDamageRate * Orvan_Timers::s_fGameTime;
    // Order matters here: NoteContact is reached only when there is contact damage to add, so
    // other damagers leave the table alone. With the default rate of 40, a frame of 0.05 seconds
    // gives 2, and a new touch adds the contact damage to that.
    if (!bLethal && m_xOwn.fContactDamage > 0.0f && NoteContact(uGuid, Orvan_Timers::s_fLocalScaledTime))
        d += m_xOwn.fContactDamage;
    // A lethal damager goes on even with no damage, because the kill flag does the work.
    if (!(d > 0.0f) && !bLethal)
        return;
    u32 uFlags = bLethal ? Dosk_Msg_Damage::KILL : 0;
    Orvan_Vector_3 xDirection(0.0f, 0.0f, 0.0f);
    const Dosk_ServerEntity_PhysicalObject* pxVictim = Dosk_ServerEntity_PhysicalObject::FindEntity(uGuid);
    if ((m_xOwn.uModeFlags & MODE_KNOCK_BACK) && pxVictim)
    {
        Orvan_Vector_3 v = pxVictim->Orvan_ServerEntity_PhysicalObject::GetPosition() - GetPosition();
        // With y pointing down, this gives every push an upward part. It also keeps the length at
        // 1 or more, so the division never meets zero: an offset of (3, 0, 0) becomes (3, -1, 0)
        // and then about (0.95, -0.32, 0).
        if (v.y > -1.0f)
            v.y = -1.0f;
        xDirection = v * (1.0f / v.Length());
        uFlags |= Dosk_Msg_Damage::KNOCK_BACK;
    }
    Dosk_Damage_System::DealDamage(m_uGUID, uGuid, xDirection, d, static_cast<DOSK_DAMAGETYPE>(m_xOwn.uDamageType), 0,
                                   0, Orvan_Vector_3(0.0f, 0.0f, 0.0f), uFlags);
    // The message may have removed the victim: look everything up again.
    if (m_xOwn.uLinkedDeathVolume == 999 || !Dosk_ServerEntity_PhysicalObject::FindEntity(uGuid))
        return;
    pxActor = Dosk_ServerEntity_Actor::FindEntity(uGuid);
    // An ordinary damager passes on only an actor whose health is now below 0.01. A lethal one
    // passes on whatever actor it touched.
    if (!pxActor || (!bLethal && !(pxActor->GetHealth() < 0.01f)))
        return;
    if (const Dosk_ServerEntity_DeathVolume* pxVolume =
            Dosk_ServerEntity_DeathVolume::s_xList.FindLive(m_xOwn.uLinkedDeathVolume))
        pxVolume->RespawnActor(pxActor, pxVolume->ChooseRespawnPoint(pxActor));
}

void Dosk_ServerEntity_DamagerObject::Update()
{
    if (m_pxPhysicsObject)
    {
        // The GUIDs first: a victim that dies may take its reports with it.
        u32 auTouched[MAX_REPORTS];
        u32 uTouched = 0;
        for (const Orvan_Physics_ObjectCollisionReport* pxReport = m_pxPhysicsObject->GetObjectCollisionReportList();
             pxReport && uTouched < MAX_REPORTS; pxReport = pxReport->GetNextReport())
            auTouched[uTouched++] = pxReport->GetEntityGuid();
        for (u32 i = 0; i < uTouched; ++i)
            Touch(auTouched[i]);
        // The body is tested again because Touch runs other code in between. It is put back at the
        // entity's position before the base update reads it.
        if (m_pxPhysicsObject)
            m_pxPhysicsObject->SetPosition(GetPosition());
    }
    Dosk_ServerEntity_PhysicsObject::Update();
}
