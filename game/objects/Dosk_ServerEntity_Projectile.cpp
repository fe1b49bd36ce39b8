/*
 * Creates projectiles from 40-byte requests and runs them until they hit, explode or grow too old.
 * CreateFromMessage checks the request, sets up a body from the type's row in axDOSK_PROJECTILES
 * and lets Launch aim and push it; barrels take a path of their own, first held and later thrown.
 * Each Update then handles hits, tells the clients, decides on destruction, turns the body and
 * checks the fuses. m_xVelocity holds the velocity from before the latest physics step until
 * Update refreshes it, so damage and volume go by the speed before the collision. m_fAge drives
 * lifetimes, fuses and spin.
 */
#include "game/objects/Dosk_ServerEntity_Projectile.h"

#include "ai/core/Rulk_Project_Brain.h"
#include "engine/core/Orvan_CommandConsole.h"
#include "engine/core/Orvan_Endian.h"
#include "engine/core/Orvan_Maths.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/core/Orvan_Random.h"
#include "engine/core/Orvan_Timers.h"
#include "engine/entity/Orvan_Message.h"
#include "engine/files/Orvan_RecordCodec.h"
#include "engine/physics/Orvan_LOS.h"
#include "engine/physics/Orvan_Physics_Object.h"
#include "engine/physics/Orvan_Physics_RigidBodyInstance.h"
#include "engine/physics/Orvan_Physics_System.h"
#include "game/actors/Dosk_ClientEntity_Player.h"
#include "game/actors/Dosk_ServerEntity_Actor.h"
#include "game/npc/Dosk_ServerActor_NPC.h"
#include "game/npc/Dosk_ServerActor_StubbornApe.h"
#include "game/objects/Dosk_Damage_System.h"
#include "game/render/Dosk_Material_System.h"

#include <algorithm>
#include <new>

// Defined ahead of s_xList so that it is constructed first; statics in one source file are built
// in the order of their definitions.
static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_Hashed_List<Dosk_ServerEntity_Projectile> Dosk_ServerEntity_Projectile::s_xList(32);

f32 Dosk_ServerEntity_Projectile::dbg_fDosk_Dorb_GummiShotRadius = 3.0f;
f32 Dosk_ServerEntity_Projectile::dbg_fDosk_Dorb_GummiShotDamage = 140.0f;
f32 Dosk_ServerEntity_Projectile::dbg_fDosk_Dorb_GummiShotBaseSpeed = 30.0f;
f32 Dosk_ServerEntity_Projectile::dbg_fDosk_Dorb_GummiShotVerticalScale = 0.05f;
f32 Dosk_ServerEntity_Projectile::dbg_fDosk_Dorb_GummiShotGravityScale = 1.0f;
f32 Dosk_ServerEntity_Projectile::dbg_fDosk_Dorb_GummiShotBoostScale = 6.0f;
f32 Dosk_ServerEntity_Projectile::dbg_fDosk_Dorb_GummiShotHomeScale = 0.5f;

// The row number is the projectile type, so a new row in the middle would renumber every type
// after it. Code that indexes the table has to know that the type is below NUM_TYPES.
const Dosk_ServerEntity_Projectile::TypeInfo Dosk_ServerEntity_Projectile::axDOSK_PROJECTILES[NUM_TYPES] = {
    {0xAB35C863u, 1.0f, 0.05f, 0.0001f, 0x14}, {0xAB35C863u, 1.0f, 0.05f, 0.0001f, 0x14},
    {0xAB35C863u, 1.0f, 0.05f, 0.0001f, 0x17}, {0xE466CC37u, 0.0f, 0.05f, 0.0001f, 0x17},
    {0xE21D3FC1u, 1.0f, 0.0f, 0.0001f, 0x04},  {0xF507433Au, 1.0f, 0.05f, 0.0001f, 0xDC},
    {0x247F39FEu, 1.0f, 0.05f, 0.0001f, 0x14}, {0x42272107u, 1.0f, 0.05f, 0.0001f, 0x16},
    {0x65C0AB1Cu, 1.0f, 0.2f, 0.0001f, 0x04},  {0x1C792822u, 1.0f, 0.2f, 1.0f, 0x14},
    {0x247F39FEu, 0.0f, 1.0f, 0.0001f, 0x0E},  {0x4AE7D7B5u, 1.0f, 0.05f, 0.0001f, 0x10},
    {0x1ACF58FAu, 1.0f, 0.05f, 4.0f, 0x04},    {0x3067A41Cu, 0.0f, 1.0f, 1.0f, 0x14},
    {0xE2BE9E3Eu, 1.0f, 0.0f, 0.0001f, 0x1C},  {0x43FDA4CDu, 1.0f, 0.05f, 1.0f, 0x10},
    {0x77DF7743u, 0.0f, 0.05f, 0.0001f, 0x0F}, {0x77DF7743u, 0.0f, 0.05f, 0.0001f, 0x0F},
    {0xAB35C863u, 0.0f, 0.05f, 0.0001f, 0x17}, {0xAB35C863u, 0.0f, 0.05f, 0.0001f, 0x17},
    {0xC97840A1u, 1.0f, 0.05f, 1.0f, 0x17},    {0xA8B54753u, 0.0f, 1.0f, 0.0001f, 0x0F},
    {0x5B84FB1Du, 1.0f, 0.75f, 0.0001f, 0xEC}, {0xAB35C863u, 0.0f, 0.05f, 0.0001f, 0x17},
    {0x4E7683AAu, 1.0f, 0.05f, 2.0f, 0x0F},    {0x37720A91u, 0.0f, 0.05f, 0.0001f, 0x1F},
    {0x152C6063u, 0.0f, 0.05f, 0.0001f, 0x0F}, {0x8ACFBF72u, 0.0f, 0.05f, 0.0001f, 0x0F},
    {0xAB35C863u, 0.0f, 0.05f, 0.0001f, 0x17}, {0xA076BE63u, 0.0f, 0.05f, 0.0001f, 0x0F},
    {0xBEC14DADu, 0.0f, 0.05f, 0.0001f, 0x17}, {0xDE15CB90u, 0.0f, 0.05f, 0.0001f, 0x17},
    {0xBBEF4D4Fu, 0.0f, 0.05f, 0.0001f, 0x17}, {0xEA491ADDu, 0.0f, 0.05f, 0.0001f, 0x0F},
    {0x066F2705u, 0.0f, 0.05f, 0.0001f, 0x0F}, {0x0686F75Du, 1.0f, 0.2f, 0.0001f, 0x10},
    {0x94DB87FBu, 0.0f, 0.05f, 0.0001f, 0x17}, {0x24D4CEEAu, 1.0f, 0.75f, 0.0001f, 0x0F},
};

namespace
{
constexpr float TWO_PI = 6.2831855f;
constexpr float HALF_PI = 1.5707964f;
constexpr float FRICTION = 1000.0f;
constexpr float ANGULAR_DRAG = 0.1f;
constexpr float BARREL_ANGULAR_DRAG = 0.5f;
constexpr float BARREL_INV_MASS = 9999.0f;
constexpr float BARREL_ELASTICITY = 0.05f;
constexpr float M80_DAMAGE = 5.0f;
constexpr float M80_SPEED_DIVISOR = 3.0f;
constexpr float HALO_SPIN = 30.0f;
constexpr float GUMMI_SPIN = 6.0f;
constexpr float FACING_EACH_OTHER = -0.5f;
constexpr float BLOCK_ROLL = 100.0f;
// The gummi shot's aim never dips below this line over distance.
constexpr float GUMMI_AIM_FLOOR = -15.0f;
constexpr float GUMMI_AIM_FLOOR_SLOPE = 1.5f;
constexpr float FUSE_RADIUS = 10.0f;
constexpr float FUSE_DAMAGE = 80.0f;
constexpr int EXPLOSION_ATTACK = 3;

float Volume(float fSpeed)
{
    // Rises in proportion to the speed and stays at 1 from FULL_VOLUME_SPEED upwards; half that
    // speed gives 0.5.
    return std::clamp(fSpeed / Dosk_ServerEntity_Projectile::FULL_VOLUME_SPEED, 0.0f, 1.0f);
}

Orvan_Vector_3 BodyVelocity(const Orvan_Physics_Object& rxBody)
{
    Orvan_Vector_3 xLinear(0.0f, 0.0f, 0.0f), xAngular(0.0f, 0.0f, 0.0f);
    rxBody.GetVelocities(xLinear, xAngular);
    return xLinear;
}
} // namespace

// --- Request -------------------------------------------------------------------

void Dosk_Msg_ProjectileRequest::Write(u8* p) const
{
    Orvan_BE_WriteU32(p, uType);
    Orvan_BE_WriteU32(p + 4, uTarget);
    // The order of this array is the wire layout that Read expects: start at byte 8, direction at
    // 20, speed at 32, damage at 36. For example, fSpeed is element 6 and lands at 8 + 4 * 6 = 32.
    const float af[] = {xStart.x, xStart.y, xStart.z, xDirection.x, xDirection.y, xDirection.z, fSpeed, fDamage};
    for (u32 i = 0; i < 8; ++i)
        Orvan_BE_WriteF32(p + 8 + 4 * i, af[i]);
}

void Dosk_Msg_ProjectileRequest::Read(const u8* p)
{
    // Reads 40 bytes without checking the length. Callers have to test HasData(SIZE) first, as
    // both creation methods do.
    uType = Orvan_BE_ReadU32(p);
    uTarget = Orvan_BE_ReadU32(p + 4);
    xStart = Orvan_Vector_3(Orvan_BE_ReadF32(p + 8), Orvan_BE_ReadF32(p + 12), Orvan_BE_ReadF32(p + 16));
    xDirection = Orvan_Vector_3(Orvan_BE_ReadF32(p + 20), Orvan_BE_ReadF32(p + 24), Orvan_BE_ReadF32(p + 28));
    fSpeed = Orvan_BE_ReadF32(p + 32);
    fDamage = Orvan_BE_ReadF32(p + 36);
}

// --- Class ----------------------------------------------------------------------

void Dosk_ServerEntity_Projectile::AddConsoleCommands()
{
    typedef Orvan_CommandConsole OCC;
    // The variables share a lower bound of 0, so each row needs just its name, address and upper
    // bound. The values are read when a shot is launched or explodes, so a change also reaches
    // shots whose blast is still to come.
    const struct
    {
        const Orvan_WChar* pszName;
        f32* pfValue;
        float fMax;
    } axVars[] = {
        {u"DorbBall.Gummi.ShotRadius", &dbg_fDosk_Dorb_GummiShotRadius, 25.0f},
        {u"DorbBall.Gummi.ShotDamage", &dbg_fDosk_Dorb_GummiShotDamage, 1000.0f},
        {u"DorbBall.Gummi.ShotSpeed", &dbg_fDosk_Dorb_GummiShotBaseSpeed, 100.0f},
        {u"DorbBall.Gummi.ShotVerticalScale", &dbg_fDosk_Dorb_GummiShotVerticalScale, 10.0f},
        {u"DorbBall.Gummi.ShotGravityScale", &dbg_fDosk_Dorb_GummiShotGravityScale, 10.0f},
        {u"DorbBall.Gummi.ShotVerticalBoost", &dbg_fDosk_Dorb_GummiShotBoostScale, 50.0f},
        {u"DorbBall.Gummi.ShotHoming", &dbg_fDosk_Dorb_GummiShotHomeScale, 10.0f},
    };
    for (const auto& x : axVars)
        OCC::AddVar(x.pszName, x.pfValue, 0.0f, x.fMax, OCC::REMOVE_AT_RESET, 0);
}

Dosk_ServerEntity_Projectile::Dosk_ServerEntity_Projectile(unsigned int uGUID)
    : Orvan_Entity_Server(uGUID), Orvan_ServerEntity_PhysicalObject(uGUID, -1), Orvan_ServerEntity_PhysicsObject(uGUID),
      Dosk_ServerEntity_PhysicsObject(uGUID)
{
    SetClassification(CLASS_ID);
    s_xList.Insert(this);
}

Dosk_ServerEntity_Projectile::~Dosk_ServerEntity_Projectile() { s_xList.Remove(this); }

void Dosk_ServerEntity_Projectile::DescribeRecord(Orvan_RecordCodec& rxRecord)
{
    // Adds a version of its own and then the base record. The type, owner, damage and age of the
    // projectile are not written here.
    rxRecord.Version(CHUNK_VERSION);
    Dosk_ServerEntity_PhysicsObject::DescribeRecord(rxRecord);
}

// --- Creation ------------------------------------------------------------------------

void Dosk_ServerEntity_Projectile::SetUpBody(const Dosk_ServerEntity_PhysicalObject& rxOwner)
{
    // m_uType has to be set, and valid, before this call, since it picks the row.
    const TypeInfo& t = axDOSK_PROJECTILES[m_uType];
    SetupPhysicsObject(ORVAN_PHYSICS_OBJECT_TYPE_DYNAMIC, true);
    m_uSkinHash = t.uSkin;
    m_uAnimHash = 0;
    SetFlag(FLAG_HAS_SKIN, t.uSkin != 0);
    ResetCollisionObject();
    Orvan_Physics_Object* pxBody = m_pxPhysicsObject;
    // The entity can exist without a body. The callers test for that, and Update then does nothing
    // but the base class's work.
    if (!pxBody)
        return;
    pxBody->SetCollisionGroups(OWN_GROUPS);
    pxBody->SetCollisionGroupsToCollideWith(m_uType == TYPE_LASER ? LASER_GROUPS_TO_COLLIDE_WITH
                                                                  : GROUPS_TO_COLLIDE_WITH);
    // A type with both bits gets the plain sphere.
    if (t.uFlags & TYPE_PROXY_SPHERE)
        pxBody->SetCollisionProxy(Orvan_Physics_Object::COLLISION_PROXY_SPHERE);
    else if (t.uFlags & TYPE_PROXY_SPHERE_STACK)
        pxBody->SetCollisionProxy(Orvan_Physics_Object::COLLISION_PROXY_SPHERE_STACK);
    pxBody->SetReportObjectCollisions(true);
    pxBody->SetActorsShouldSlideOffMe(true);
    // A player's shot passes through the player's own body, which the client half holds.
    const Orvan_Physics_Object* pxOwnerBody = rxOwner.GetPhysicsObject();
    if (const Dosk_ClientEntity_Player* pxPlayer = Dosk_ClientEntity_Player::s_xList.FindLive(rxOwner.GetGUID()))
        pxOwnerBody = pxPlayer->GetPhysicsObject();
    // An owner without a body gives -1 in place of a handle.
    pxBody->SetHandleToIgnore(pxOwnerBody ? pxOwnerBody->GetHandle() : -1);
}

Dosk_ServerEntity_Projectile* Dosk_ServerEntity_Projectile::CreateFromMessage(const Orvan_Message* pxRequest,
                                                                            Dosk_ServerEntity_PhysicalObject* pxOwner)
{
    if (!pxRequest || !pxOwner || !pxRequest->HasData(Dosk_Msg_ProjectileRequest::SIZE))
        return nullptr;
    Dosk_Msg_ProjectileRequest xRequest;
    xRequest.Read(pxRequest->GetData());
    // Has to come before any table lookup, because the type arrives in the message and is used as
    // an index.
    if (xRequest.uType >= NUM_TYPES)
    {
        Orvan_CommandConsole::Printf("Projectile of type %u asked for by %u: no such type", xRequest.uType,
                                     pxOwner->GetGUID());
        return nullptr;
    }
    if (xRequest.uType == TYPE_BARREL)
    {
        // A barrel needs an owner with a slot for the barrel it holds. The slot is passed on by
        // reference, so that picking up and throwing can update it.
        u32* puHeld = Dosk_ServerActor_StubbornApe::FindHeldBarrelGuid(pxOwner->GetGUID());
        return puHeld ? CreateBarrelFromMessage(pxRequest, *pxOwner, *puHeld) : nullptr;
    }
    Dosk_ServerEntity_Projectile* pxShot = new (std::nothrow) Dosk_ServerEntity_Projectile(NO_PARENT);
    if (!pxShot)
        return nullptr;
    pxShot->m_uOwnerGUID = pxOwner->GetGUID();
    pxShot->m_uType = xRequest.uType;
    pxShot->SetUpBody(*pxOwner);
    const TypeInfo& t = axDOSK_PROJECTILES[pxShot->m_uType];
    pxShot->m_fDamage = xRequest.fDamage;
    float fSpeed = xRequest.fSpeed;
    // An M80 ignores the damage asked for and does 5 on a direct hit, its real damage coming from
    // the fuse. Its speed is cut to a third, so 30 becomes 10.
    if (pxShot->m_uType == TYPE_M80)
    {
        pxShot->m_fDamage = M80_DAMAGE;
        fSpeed /= M80_SPEED_DIVISOR;
    }
    else if (pxShot->m_uType == TYPE_GUMMI)
    {
        // With no damage, HandleObjectHits skips direct hits for a gummi shot; what hurts is the
        // explosion in Update. The requested speed gives way to the tuning value.
        pxShot->m_fDamage = 0.0f;
        fSpeed = dbg_fDosk_Dorb_GummiShotBaseSpeed;
    }
    if (Orvan_Physics_Object* pxBody = pxShot->m_pxPhysicsObject)
    {
        // Has to be set before Launch, which reads the scale back from the body to allow for the
        // drop in flight.
        pxBody->SetGravityScale(pxShot->m_uType == TYPE_GUMMI ? dbg_fDosk_Dorb_GummiShotGravityScale : t.fGravityScale);
        pxBody->SetElasticity(t.fElasticity);
        // The body takes the inverse, so a mass of 0.0001 becomes 10000. A row with a mass of 0
        // would divide by zero.
        pxBody->SetInvMass(1.0f / t.fMass);
        pxBody->SetFriction(FRICTION);
        pxBody->SetAngularDrag(ANGULAR_DRAG);
        if (pxShot->m_uType == TYPE_GUMMI)
            pxBody->SetDrag(0.0f);
    }
    pxShot->InitialisePosition(xRequest.xStart);
    // Launch looks the target up through this member, so it has to be set first.
    pxShot->m_uTargetGUID = xRequest.uTarget;
    pxShot->Launch(xRequest, fSpeed);
    if (Orvan_Physics_Object* pxBody = pxShot->m_pxPhysicsObject)
    {
        Orvan_Matrix_3x3 m;
        // Uses the direction from the request, not the velocity Launch aimed. A zero direction
        // gives nothing to turn towards, so the body keeps its orientation.
        if ((t.uFlags & TYPE_ORIENTED) && xRequest.xDirection.LengthSquared() > 0.0f)
        {
            Orvan_Maths::OrientationFromDirection(m, xRequest.xDirection);
            pxBody->SetOrientation(m);
        }
        if (pxShot->m_uType == TYPE_COIN)
        {
            Orvan_Euler_3(HALF_PI, 0.0f, 0.0f).ToMatrix(m);
            pxBody->SetOrientation(m);
        }
        else if (pxShot->m_uType == TYPE_HALO)
        {
            Orvan_Euler_3(0.0f, 0.0f, 0.0f).ToMatrix(m);
            pxBody->SetOrientation(m);
            pxBody->SetAngVelocity(Orvan_Vector_3(0.0f, HALO_SPIN, 0.0f));
            pxBody->SetFriction(FRICTION);
        }
        // Adds its bit to those already set, so the body goes on ignoring whatever polygons it
        // ignored before.
        pxBody->SetFlagsOfPolysToIgnore(static_cast<u16>(pxBody->GetFlagsOfPolysToIgnore() | POLY_FLAG_0x1000));
    }
    return pxShot;
}

void Dosk_ServerEntity_Projectile::Launch(const Dosk_Msg_ProjectileRequest& rxRequest, float fSpeed)
{
    // Used as it stands when there is no target. In that case there is no correction for gravity
    // either.
    Orvan_Vector_3 xVelocity = rxRequest.xDirection * fSpeed;
    const Dosk_ServerEntity_PhysicalObject* pxTarget =
        m_uTargetGUID != NO_PARENT ? Dosk_ServerEntity_PhysicalObject::FindEntity(m_uTargetGUID) : nullptr;
    // Without a speed there is no flight time to aim by.
    if (pxTarget && fSpeed > 0.0f)
    {
        Orvan_Vector_3 xPoint;
        pxTarget->GetTargetPoint(xPoint);
        Orvan_Vector_3 xAim = xPoint - rxRequest.xStart;
        // Aims ahead of a moving target by its velocity times the flight time. A target 20 away
        // and a speed of 10 give 2 time units, so one moving at 3 shifts the aim by 6. The time is
        // that to the target's present place, which makes the lead an estimate.
        if (const Orvan_Physics_Object* pxTargetBody = pxTarget->GetPhysicsObject())
            xAim += BodyVelocity(*pxTargetBody) * (xAim.Length() / fSpeed);
        // At a length of 8 the floor is -15 + 1.5 * 8 = -3, so an aim of -5 is raised to -3. From
        // a length of 10 onwards the floor stays at 0.
        if (m_uType == TYPE_GUMMI)
            xAim.y = std::max(xAim.y, std::min(0.0f, GUMMI_AIM_FLOOR + GUMMI_AIM_FLOOR_SLOPE * xAim.Length()));
        // Worked out again because the lead and the floor may have changed the length.
        const float t = xAim.Length() / fSpeed;
        xAim.Normalise();
        xVelocity = xAim * fSpeed;
        const float fGravityScale = m_pxPhysicsObject ? m_pxPhysicsObject->GetGravityScale() : 0.0f;
        // Gravity moves the shot by g * t * t / 2 during the flight, so a velocity of g * t / 2
        // against it cancels that. With t = 2, gravity 10 and scale 1, y loses 10, which makes 20
        // over the flight. The final speed may therefore differ from fSpeed.
        xVelocity.y -= t * Orvan_Physics_System::GetGravityScalar() * fGravityScale * 0.5f;
    }
    if (m_pxPhysicsObject)
        m_pxPhysicsObject->ApplyImpulse(xVelocity, true);
    // The first Update takes its speed from here before it asks the body for one.
    m_xVelocity = xVelocity;
}

Dosk_ServerEntity_Projectile* Dosk_ServerEntity_Projectile::CreateBarrelFromMessage(const Orvan_Message* pxRequest,
                                                                                   Dosk_ServerEntity_PhysicalObject& rxApe,
                                                                                   u32& ruHeldBarrel)
{
    if (!pxRequest || !pxRequest->HasData(Dosk_Msg_ProjectileRequest::SIZE))
        return nullptr;
    Dosk_Msg_ProjectileRequest xRequest;
    xRequest.Read(pxRequest->GetData());
    // The speed tells the two requests apart: above 0 throws the barrel already held, otherwise a
    // new one is made and put in the ape's hands.
    if (xRequest.fSpeed > 0.0f)
    {
        Dosk_ServerEntity_Projectile* pxBarrel = s_xList.FindLive(ruHeldBarrel);
        if (!pxBarrel)
            return nullptr;
        // Update keeps a barrel that hits something as long as it has a parent, so the link has to
        // go for the throw to end in its destruction.
        pxBarrel->UnlinkFromParent();
        pxBarrel->m_fAge = 0.0f;
        // Empties the ape's own slot through the reference, so the thrown barrel no longer counts
        // as held.
        ruHeldBarrel = NO_PARENT;
        if (pxBarrel->m_pxPhysicsObject)
            pxBarrel->m_pxPhysicsObject->ApplyImpulse(xRequest.xDirection * xRequest.fSpeed, true);
        pxBarrel->m_fDamage = xRequest.fDamage;
        return pxBarrel;
    }
    Dosk_ServerEntity_Projectile* pxBarrel = new (std::nothrow) Dosk_ServerEntity_Projectile(NO_PARENT);
    if (!pxBarrel)
        return nullptr;
    pxBarrel->m_uOwnerGUID = rxApe.GetGUID();
    pxBarrel->m_uType = TYPE_BARREL;
    pxBarrel->SetUpBody(rxApe);
    if (Orvan_Physics_Object* pxBody = pxBarrel->m_pxPhysicsObject)
    {
        pxBody->SetElasticity(BARREL_ELASTICITY);
        pxBody->SetInvMass(BARREL_INV_MASS);
        pxBody->SetFriction(FRICTION);
        pxBody->SetAngularDrag(BARREL_ANGULAR_DRAG);
        pxBody->SetFlagsOfPolysToIgnore(static_cast<u16>(pxBody->GetFlagsOfPolysToIgnore() | POLY_FLAG_0x1000));
    }
    pxBarrel->SetPosition(xRequest.xStart);
    pxBarrel->m_fDamage = xRequest.fDamage;
    pxBarrel->MakeClientUpdateMessage();
    pxBarrel->LinkToParent(rxApe.GetGUID(), BARREL_MARKER, false);
    // Fills the ape's slot; the later throw request finds the barrel by this GUID.
    ruHeldBarrel = pxBarrel->GetGUID();
    return pxBarrel;
}

// --- Messages ----------------------------------------------------------------------

bool Dosk_ServerEntity_Projectile::HandleMessage(const Orvan_Message* pxMessage)
{
    // Projectiles are not pushed.
    if (pxMessage && pxMessage->uType == MSG_IMPULSE)
        return true;
    return Dosk_ServerEntity_PhysicsObject::HandleMessage(pxMessage);
}

void Dosk_ServerEntity_Projectile::TakeDamageByMessage(const Dosk_Msg_Damage* pxDamage)
{
    Dosk_ServerEntity_PhysicalObject::TakeDamageByMessage(pxDamage);
    // A hit moves the M80's age forward and so brings the explosion nearer. The max keeps a fuse
    // that is already further along from being set back.
    if (m_uType == TYPE_M80)
        m_fAge = std::max(m_fAge, M80_AGE_WHEN_DAMAGED);
}

// --- Update ---------------------------------------------------------------------------

bool Dosk_ServerEntity_Projectile::Blocks(Dosk_ServerEntity_Actor& rxTouched, const Dosk_ServerEntity_Actor* pxOwner) const
{
    Rulk_Project_Brain* pxBrain = rxTouched.GetBrain();
    // Without the shooter there is no facing to test: no block.
    if (!pxBrain || rxTouched.GetDamageAccumulator() > 0.0f || !pxOwner)
        return false;
    // Drawn before the facing test, so the shared generator moves on even when the two do not face
    // each other. The roll lies between 0 and 100, like a percentage.
    const float fRoll = BLOCK_ROLL * Orvan_Random::s_xSeededGenerator.GetFloat01();
    const Orvan_Matrix_3x3& a = rxTouched.GetOrientation();
    const Orvan_Matrix_3x3& b = pxOwner->GetOrientation();
    // Dot product of the two facing directions without their vertical part, element 5. Exactly
    // opposite level facings give -1; below -0.5 means they are more than 120 degrees apart.
    const float fDot = a[2] * b[2] + a[8] * b[8];
    if (!(fDot < FACING_EACH_OTHER) || !(fRoll <= pxBrain->GetBlockChance()))
        return false;
    // A successful block changes the actor and its brain, so this method is more than a test and
    // should run once for each hit that counts.
    rxTouched.SetIsBlocking(true);
    pxBrain->AddBrainFlags(BRAIN_BLOCKED);
    return true;
}

bool Dosk_ServerEntity_Projectile::HandleObjectHits(float fSpeed)
{
    // The damage is cleared for good: a projectile that has once been this slow stays harmless
    // even if it speeds up again.
    if (fSpeed <= DAMAGING_SPEED)
        m_fDamage = 0.0f;
    bool bHit = false;
    for (const Orvan_Physics_ObjectCollisionReport* pxReport = m_pxPhysicsObject->GetObjectCollisionReportList(); pxReport;
         pxReport = pxReport->GetNextReport())
    {
        bHit = true;
        const u32 uTouched = pxReport->GetEntityGuid();
        // Looked up again for every report: a hit may remove either.
        const Dosk_ServerEntity_Actor* pxOwner = Dosk_ServerEntity_Actor::FindEntity(m_uOwnerGUID);
        Dosk_ServerEntity_Actor* pxTouched = Dosk_ServerEntity_Actor::FindEntity(uTouched);
        // Touching an actor shortens the M80's fuse, whether or not damage is dealt.
        if (pxTouched && m_uType == TYPE_M80)
            m_fAge = std::max(m_fAge, M80_AGE_ON_ACTOR);
        // Counts as hostile when the shooter is gone or the thing touched is no actor, so plain
        // objects can be damaged.
        const bool bHostile = pxOwner && pxTouched ? pxOwner->IsHostileTowards(pxTouched->GetAllegiance()) : true;
        // Leaves out other projectiles, the shooter, friends and slow or harmless shots. The last
        // GUID hit is left out too, so a projectile resting against something does not hurt it on
        // every update.
        const bool bSkip = s_xList.FindLive(uTouched) != nullptr || m_fDamage == 0.0f || uTouched == m_uOwnerGUID ||
                           uTouched == m_uLastHitGUID || !bHostile || fSpeed <= DAMAGING_SPEED;
        // Blocks has side effects and is therefore called last, for hits that would otherwise do
        // damage. A blocked hit does not set m_uLastHitGUID, so the next contact with the same
        // actor rolls again.
        if (!bSkip && !(pxTouched && Blocks(*pxTouched, pxOwner)))
        {
            m_uLastHitGUID = uTouched;
            const bool bNPCShot = m_uType >= 18 && m_uType <= 20;
            const Dosk_ServerActor_NPC* pxNPC = Dosk_ServerActor_NPC::s_xList.FindLive(m_uOwnerGUID);
            const u32 uFlags = pxNPC && (pxNPC->GetNPCFlags() & 0x80000000u) ? Dosk_Msg_Damage::HEAVY : 0;
            // m_xVelocity is still the velocity from before the collision, since Update refreshes
            // it after this method.
            Dosk_Damage_System::DealDamage(m_uOwnerGUID, uTouched, m_xVelocity, m_fDamage,
                                           bNPCShot ? DOSK_DAMAGETYPE_NPC : DOSK_DAMAGETYPE_ACTOR_ATTACK, 0, 0,
                                           Orvan_Vector_3(0.0f, 0.0f, 0.0f), uFlags);
            if (!pxTouched)
            {
                m_fImpactVolume = Volume(fSpeed);
                m_uImpactMaterial = MATERIAL_OBJECT;
                m_uFlags |= FLAG_IMPACT;
            }
        }
        // The damage may have removed the actor.
        pxTouched = Dosk_ServerEntity_Actor::FindEntity(uTouched);
        if (pxTouched && bHostile)
        {
            // Stands outside the damage test, so a blocked or repeated hit on a hostile actor is
            // heard as well.
            m_fActorHitVolume = Volume(fSpeed);
            m_uFlags |= FLAG_ACTOR_HIT;
            pxTouched->PlayDialogueEvent(Dosk_Damage_System::DIALOGUE_ATTACKED_PROJECTILE);
        }
    }
    // True for any contact with an object, even one that did no damage; Update uses it for
    // destruction and for turning the body.
    return bHit;
}

void Dosk_ServerEntity_Projectile::EnvironmentImpact(float fSpeed)
{
    // A projectile that rolls or slides touches the ground on every update. The interval limits
    // how often that gives a sound and a ray test.
    if (!(m_fAge - m_fLastEnvironmentImpactTime > ENVIRONMENT_IMPACT_INTERVAL))
        return;
    // Ahead of the projectile along its flight, twice this frame's travel.
    Orvan_Vector_3 xDirection = m_xVelocity;
    xDirection.Normalise();
    // At speed 30 and a frame time of 0.05 the projectile covers 1.5, so the ray is 3 long. The
    // projectile's own GUID is passed along with it.
    const Orvan_LOS_InputData xInput(GetPosition(), xDirection, m_uGUID,
                                     2.0f * fSpeed * Orvan_Timers::s_fGameTime);
    const Orvan_LOS_OutputData* pxOutput = Orvan_LOS::TestAgainstEnvironment(&xInput);
    m_fImpactVolume = Volume(fSpeed);
    // When the ray finds nothing, 0xFFFF stands in for the material and is looked up like any
    // other ID.
    m_uImpactMaterial =
        Dosk_Material_System::GetMaterialTypeFromMaterialID(static_cast<short>(pxOutput ? pxOutput->m_uMaterial : 0xFFFF));
    m_uFlags |= FLAG_IMPACT;
    m_fLastEnvironmentImpactTime = m_fAge;
}

void Dosk_ServerEntity_Projectile::Orient(bool bImpacted)
{
    const u32 uTypeFlags = axDOSK_PROJECTILES[m_uType].uFlags;
    // A body at rest has no flight direction to face.
    const bool bMoving = m_xVelocity.LengthSquared() > 0.0f;
    // Facing the flight, turned about it by the roll when one is given.
    auto Face = [this](bool bRoll, float fRoll) {
        Orvan_Matrix_3x3 m;
        Orvan_Maths::OrientationFromDirection(m, m_xVelocity);
        // The roll replaces the third Euler angle and leaves the other two as the flight direction
        // gave them.
        if (bRoll)
        {
            Orvan_Euler_3 e;
            e.FromMatrix(m);
            e.z = fRoll;
            e.ToMatrix(m);
        }
        m_pxPhysicsObject->SetOrientation(m);
    };
    // FLAG_HAS_IMPACTED covers earlier updates and bImpacted the present one. Together they stop
    // the turning from the very update in which the hit happens. The roll makes one full turn per
    // unit of age.
    if ((uTypeFlags & TYPE_ORIENTED) && bMoving &&
        (!(uTypeFlags & TYPE_ORIENTED_UNTIL_IMPACT) || (!(m_uFlags & FLAG_HAS_IMPACTED) && !bImpacted)))
        Face((uTypeFlags & TYPE_ROLLS) != 0, TWO_PI * m_fAge);
    if (m_uType == TYPE_CONSTANT_SPEED)
    {
        // Keeps the direction that physics gave and puts the speed back to the fixed value,
        // undoing what gravity or a bounce changed.
        m_xVelocity.Normalise();
        m_xVelocity *= CONSTANT_SPEED;
        m_pxPhysicsObject->SetLinVelocity(m_xVelocity);
    }
    // Replaces whatever was set above and goes on after an impact. At 6 radians per unit of age a
    // turn takes about 1.05.
    if (m_uType == TYPE_GUMMI && bMoving)
        Face(true, GUMMI_SPIN * m_fAge);
}

void Dosk_ServerEntity_Projectile::Explode(float fRadius, float fDamage, u32 uDamageType, u32 uFlags)
{
    // The blast is credited to the shooter's GUID, not the projectile's, just like a direct hit.
    Dosk_Damage_System::Explode(m_uOwnerGUID, GetPosition(), fRadius, fDamage, static_cast<DOSK_DAMAGETYPE>(uDamageType),
                                true, false, EXPLOSION_ATTACK, uFlags);
}

void Dosk_ServerEntity_Projectile::Update()
{
    Orvan_Physics_Object* pxBody = m_pxPhysicsObject;
    // Without a body or a valid type nothing below can run: the body is used unchecked from here
    // on, also in the methods called, and the type indexes the table.
    if (!pxBody || m_uType >= NUM_TYPES)
    {
        Dosk_ServerEntity_PhysicsObject::Update();
        return;
    }
    const u32 uTypeFlags = axDOSK_PROJECTILES[m_uType].uFlags;
    // The speed from before the collision. Read from the body at this point, it would already show
    // the bounce or the stop.
    const float fSpeed = m_xVelocity.Length();
    bool bImpacted = false;
    bool bHitObject = false;
    switch (m_uType)
    {
    // These types explode on any contact and skip the damage per object. bHitObject stays false
    // for them, so EnvironmentImpact runs as well, whatever they hit.
    case TYPE_BARREL:
    case TYPE_LASER:
    case TYPE_BEVVY:
        if (pxBody->HasHitSomething())
        {
            bImpacted = true;
            const bool bLaser = m_uType == TYPE_LASER;
            Explode(bLaser ? 1.0f : 2.5f, m_fDamage, DOSK_DAMAGETYPE_GORGAN, bLaser ? 0x1u : 0x201u);
        }
        break;
    case TYPE_BIG_LASER:
        if (pxBody->HasHitSomething())
        {
            bImpacted = true;
            Explode(5.0f, m_fDamage, DOSK_DAMAGETYPE_GORGAN, 0x1u);
        }
        break;
    default:
        bHitObject = HandleObjectHits(fSpeed);
        bImpacted = bHitObject;
        break;
    }
    if (!bHitObject && pxBody->HasHitSomething())
    {
        bImpacted = true;
        EnvironmentImpact(fSpeed);
    }
    // Sent in the same update, before the projectile can be destroyed below. The call clears both
    // bits, so each hit is reported once.
    if (m_uFlags & (FLAG_ACTOR_HIT | FLAG_IMPACT))
        MakeClientUpdateMessage();
    // Once slowed down, these two stop colliding, but they stay in place until their fuse runs
    // out.
    if ((m_uType == TYPE_M80 || m_uType == TYPE_QUILLON) && fSpeed < STOP_COLLIDING_SPEED)
        pxBody->SetIgnore(true);
    // Has to come after the hits and the impact, which need the old velocity, and before Orient,
    // which faces the new one.
    m_xVelocity = BodyVelocity(*pxBody);

    bool bDestroy = false;
    switch (m_uType)
    {
    case TYPE_BARREL:
        // While the ape holds the barrel it has a parent, and a contact does not destroy it here.
        bDestroy = bImpacted && GetParentGUID() == NO_PARENT;
        break;
    case TYPE_BIG_LASER:
    case TYPE_BEVVY:
        bDestroy = m_fAge > LONG_LIFETIME;
        break;
    // Age alone does not remove these here; their fuses at the end of the method do.
    case TYPE_M80:
    case TYPE_GUMMI:
    case TYPE_QUILLON:
        break;
    default:
        bDestroy = m_fAge > LIFETIME;
        break;
    }
    // An impact without an object counts as the environment. For the exploding types above that
    // includes hits on objects, since they leave bHitObject false.
    if (((uTypeFlags & TYPE_DESTROYED_ASLEEP) && pxBody->IsAsleep()) ||
        ((uTypeFlags & TYPE_DESTROYED_BY_OBJECT) && bHitObject) ||
        ((uTypeFlags & TYPE_DESTROYED_BY_ENVIRONMENT) && bImpacted && !bHitObject))
        bDestroy = true;
    // This does not end the method. The fuse checks below still run, so a gummi shot destroyed by
    // its flags explodes on the same update.
    if (bDestroy)
        SetThisAndClientsAsDestroyed();

    Orient(bImpacted);

    if (m_uType == TYPE_M80 && m_fAge > FUSE)
    {
        Explode(FUSE_RADIUS, FUSE_DAMAGE, DOSK_DAMAGETYPE_BERSERK, 0x300u);
        const Orvan_Vector_3 xAt = GetPosition();
        PlaySoundEventOnClients(M80_EXPLOSION_SOUND, &xAt);
        SetThisAndClientsAsDestroyed();
    }
    else if (m_uType == TYPE_QUILLON && m_fAge > FUSE)
    {
        Explode(FUSE_RADIUS, FUSE_DAMAGE, DOSK_DAMAGETYPE_BERSERK, 0x1u);
        SetThisAndClientsAsDestroyed();
    }
    else if (m_uType == TYPE_GUMMI && (bImpacted || m_fAge > GUMMI_FUSE))
    {
        Explode(dbg_fDosk_Dorb_GummiShotRadius, dbg_fDosk_Dorb_GummiShotDamage, DOSK_DAMAGETYPE_BALL_BLAST, 0x300u);
        SetThisAndClientsAsDestroyed();
    }

    Dosk_ServerEntity_PhysicsObject::Update();
    // Advanced last, so every test in this update saw the same age.
    m_fAge += Orvan_Timers::s_fGameTime;
    // Set after Orient, which has to tell this update's hit from earlier ones.
    if (bImpacted)
        m_uFlags |= FLAG_HAS_IMPACTED;
}

void Dosk_ServerEntity_Projectile::MakeClientUpdateMessage()
{
    u8 a[UPDATE_SIZE] = {};
    FillPhysicsUpdate(a);
    // The projectile's fields follow straight after the physics object's part: five values of 4
    // bytes, 20 in all.
    u8* p = a + Dosk_ServerEntity_PhysicsObject::UPDATE_SIZE;
    // A volume is sent just for a hit since the last message and is 0 otherwise, so a regular
    // update does not repeat an old sound. Type and owner go out every time.
    Orvan_BE_WriteF32(p, (m_uFlags & FLAG_ACTOR_HIT) ? m_fActorHitVolume : 0.0f);
    Orvan_BE_WriteF32(p + 4, (m_uFlags & FLAG_IMPACT) ? m_fImpactVolume : 0.0f);
    Orvan_BE_WriteU32(p + 8, m_uImpactMaterial);
    Orvan_BE_WriteU32(p + 12, m_uType);
    Orvan_BE_WriteU32(p + 16, m_uOwnerGUID);
    m_uFlags &= ~(FLAG_ACTOR_HIT | FLAG_IMPACT);
    SendPhysicsUpdate(a, UPDATE_SIZE);
}
