#pragma once
// Everything shot or thrown: slingshot shots and ammunition, Dorb's gummi
// shot, the bosses' lasers, barrels and shots, and the NPCs' weapons. A
// shooter sends the request 0x8052 to itself; the projectile flies on a
// dynamic body, damages what it touches (actors with a brain may block it)
// or explodes, and ages and goes by the rules of its type.
#include "engine/core/Orvan_Vector.h"
#include "game/objects/Dosk_ServerEntity_PhysicsObject.h"

class Dosk_ServerEntity_Actor;

// The payload of the projectile request 0x8052, 40 big-endian bytes.
struct Dosk_Msg_ProjectileRequest
{
    static constexpr u16 TYPE = 0x8052;
    static constexpr u32 SIZE = 40;

    u32 uType = 0;
    u32 uTarget = 999;
    Orvan_Vector_3 xStart = {0.0f, 0.0f, 0.0f};
    Orvan_Vector_3 xDirection = {0.0f, 0.0f, 0.0f};
    // For the barrel: at or below 0 grabs, above 0 launches.
    f32 fSpeed = 0.0f;
    f32 fDamage = 0.0f;

    void Write(u8* pucTo) const;
    void Read(const u8* pucFrom);
};

class Dosk_ServerEntity_Projectile : public Dosk_ServerEntity_PhysicsObject
{
public:
    static constexpr u16 CLASS_ID = 0x800F;
    static constexpr i32 CHUNK_VERSION = 2;
    static constexpr u32 UPDATE_SIZE = 100;
    static constexpr u32 NUM_TYPES = 38;

    // Flags of the type table.
    static constexpr u32 TYPE_DESTROYED_BY_ENVIRONMENT = 0x1;
    static constexpr u32 TYPE_DESTROYED_BY_OBJECT = 0x2;
    static constexpr u32 TYPE_DESTROYED_ASLEEP = 0x4;
    static constexpr u32 TYPE_ORIENTED = 0x8;
    static constexpr u32 TYPE_PROXY_SPHERE = 0x10;
    static constexpr u32 TYPE_PROXY_SPHERE_STACK = 0x20;
    static constexpr u32 TYPE_ROLLS = 0x40;
    static constexpr u32 TYPE_ORIENTED_UNTIL_IMPACT = 0x80;

    // Flags of the projectile.
    static constexpr u32 FLAG_ACTOR_HIT = 0x80000000u;
    static constexpr u32 FLAG_IMPACT = 0x40000000u;
    static constexpr u32 FLAG_HAS_IMPACTED = 0x20000000u;

    // Types with rules of their own.
    enum : u32
    {
        TYPE_COIN = 6,
        TYPE_CONSTANT_SPEED = 10,
        TYPE_M80 = 11,
        TYPE_HALO = 13,
        TYPE_GUMMI = 14,
        TYPE_BARREL = 15,
        TYPE_LASER = 16,
        TYPE_BIG_LASER = 17,
        TYPE_BEVVY = 33,
        TYPE_QUILLON = 35,
    };

    struct TypeInfo
    {
        u32 uSkin;
        f32 fGravityScale;
        f32 fElasticity;
        f32 fMass;
        u32 uFlags;
    };
    static const TypeInfo axDOSK_PROJECTILES[NUM_TYPES];

    static constexpr float CONSTANT_SPEED = 60.0f;
    static constexpr float DAMAGING_SPEED = 1.0f;
    static constexpr float STOP_COLLIDING_SPEED = 0.5f;
    static constexpr float FULL_VOLUME_SPEED = 20.0f;
    static constexpr float ENVIRONMENT_IMPACT_INTERVAL = 0.2f;
    static constexpr float LIFETIME = 6.0f;
    static constexpr float LONG_LIFETIME = 8.0f;
    static constexpr float FUSE = 4.0f;
    static constexpr float GUMMI_FUSE = 20.0f;
    static constexpr float M80_AGE_ON_ACTOR = 3.6f;
    static constexpr float M80_AGE_WHEN_DAMAGED = 3.9f;
    static constexpr u32 MATERIAL_OBJECT = 6;
    static constexpr u32 M80_EXPLOSION_SOUND = 0x214CBEACu;
    static constexpr u32 BARREL_MARKER = 0xACC75FA6u;
    static constexpr u16 POLY_FLAG_0x1000 = 0x1000;
    static constexpr u32 OWN_GROUPS = 4;
    static constexpr u32 LASER_GROUPS_TO_COLLIDE_WITH = 0xB;
    static constexpr u32 GROUPS_TO_COLLIDE_WITH = 0x1B;
    static constexpr u32 BRAIN_BLOCKED = 0x200;

    // The gummi shot's tuning, registered per level.
    static f32 dbg_fDosk_Dorb_GummiShotRadius;
    static f32 dbg_fDosk_Dorb_GummiShotDamage;
    static f32 dbg_fDosk_Dorb_GummiShotBaseSpeed;
    static f32 dbg_fDosk_Dorb_GummiShotVerticalScale;
    static f32 dbg_fDosk_Dorb_GummiShotGravityScale;
    static f32 dbg_fDosk_Dorb_GummiShotBoostScale;
    static f32 dbg_fDosk_Dorb_GummiShotHomeScale;
    static void AddConsoleCommands();

    explicit Dosk_ServerEntity_Projectile(unsigned int uGUID);
    ~Dosk_ServerEntity_Projectile() override;

    // The projectile of a request (0x8052) on behalf of the owner, which
    // received it. Null (and nothing made) for a short payload, a type
    // outside the table, a barrel request or when memory runs out.
    static Dosk_ServerEntity_Projectile* CreateFromMessage(const Orvan_Message* pxRequest,
                                                          Dosk_ServerEntity_PhysicalObject* pxOwner);
    // The barrel: a speed at or below 0 makes one held at the ape's hand
    // (its GUID goes to ruHeldBarrel), above 0 throws the held one. Null
    // when nothing was made.
    static Dosk_ServerEntity_Projectile* CreateBarrelFromMessage(const Orvan_Message* pxRequest,
                                                                 Dosk_ServerEntity_PhysicalObject& rxApe,
                                                                 u32& ruHeldBarrel);

    // Shots in flight stay out of checkpoints: their own fields are not
    // saved and no factory makes one from an entity chunk.
    bool CanBeSavedToChunk() const override { return false; }
    // The version word, then the physics object's record; the projectile's
    // own fields are not saved.
    void DescribeRecord(Orvan_RecordCodec& rxRecord) override;
    // Impulses are taken and ignored; the rest as a physics object.
    bool HandleMessage(const Orvan_Message* pxMessage) override;
    // The physical object's damage; a damaged M80 goes off soon after.
    void TakeDamageByMessage(const Dosk_Msg_Damage* pxDamage) override;
    // Hits, impacts, lifetimes, orientation and fuses, then the physics object's update.
    void Update() override;
    // The 100-byte update; the hit and impact flags are reported once.
    void MakeClientUpdateMessage() override;

    u32 GetType() const { return m_uType; }
    u32 GetOwnerGuid() const { return m_uOwnerGUID; }
    u32 GetTargetGuid() const { return m_uTargetGUID; }
    u32 GetLastHitGuid() const { return m_uLastHitGUID; }
    u32 GetFlags() const { return m_uFlags; }
    f32 GetAge() const { return m_fAge; }
    void SetAge(f32 fAge) { m_fAge = fAge; }
    f32 GetDamage() const { return m_fDamage; }
    const Orvan_Vector_3& GetStoredVelocity() const { return m_xVelocity; }
    f32 GetImpactVolume() const { return m_fImpactVolume; }
    f32 GetActorHitVolume() const { return m_fActorHitVolume; }
    u32 GetImpactMaterial() const { return m_uImpactMaterial; }

    static Orvan_Hashed_List<Dosk_ServerEntity_Projectile> s_xList;

private:
    // Sets the body up from the type's row and the owner.
    void SetUpBody(const Dosk_ServerEntity_PhysicalObject& rxOwner);
    // Aims at the target, leading it, or flies along the direction.
    void Launch(const Dosk_Msg_ProjectileRequest& rxRequest, float fSpeed);
    // The damage and reports of the body's object contacts; true when any.
    bool HandleObjectHits(float fSpeed);
    // Whether the touched actor blocks the shot (and starts blocking).
    bool Blocks(Dosk_ServerEntity_Actor& rxTouched, const Dosk_ServerEntity_Actor* pxOwner) const;
    void EnvironmentImpact(float fSpeed);
    void Orient(bool bImpacted);
    void Explode(float fRadius, float fDamage, u32 uDamageType, u32 uFlags);

    f32 m_fAge = 0.0f;
    f32 m_fDamage = 1.0f;
    f32 m_fLastEnvironmentImpactTime = -1.0f;
    f32 m_fActorHitVolume = 0.0f;
    f32 m_fImpactVolume = 0.0f;
    u32 m_uLastHitGUID = NO_PARENT;
    Orvan_Vector_3 m_xVelocity = {0.0f, 0.0f, 0.0f};
    u32 m_uType = 0;
    u32 m_uOwnerGUID = NO_PARENT;
    u32 m_uTargetGUID = NO_PARENT;
    u32 m_uFlags = 0;
    u32 m_uImpactMaterial = 0;
};
