#pragma once
// How everything in the game deals damage: a direct hit, an explosion over a
// radius and a fan-shaped attack from a point. Each ends in the damage
// message 0x804F, delivered at once to the target's server half, whose
// TakeDamageByMessage applies the rules of its class.
#include "engine/core/Orvan_Types.h"
#include "engine/core/Orvan_Vector.h"

class Dosk_ServerEntity_Actor;
class Dosk_ServerEntity_PhysicalObject;
class Orvan_Bounding_Box;

// Damage types. Values are 32 bits wide and may come from data: only
// 0 to 31 can be named by an immunity mask.
enum DOSK_DAMAGETYPE : u32
{
    DOSK_DAMAGETYPE_DEATH_VOLUME = 0,
    DOSK_DAMAGETYPE_DORB_ROLL = 1,
    DOSK_DAMAGETYPE_NPC = 2,
    DOSK_DAMAGETYPE_SAXOPHONE = 3,
    DOSK_DAMAGETYPE_BERSERK = 5,
    DOSK_DAMAGETYPE_HAND_FLICK = 6,
    DOSK_DAMAGETYPE_HAND_LIGHTNING = 7,
    DOSK_DAMAGETYPE_DESTRUCTIBLE = 8,
    DOSK_DAMAGETYPE_ACTOR_ATTACK = 9,
    DOSK_DAMAGETYPE_GORGAN = 10,
    DOSK_DAMAGETYPE_BALL_BLAST = 11,
    DOSK_DAMAGETYPE_KNOCK_BACK_ONLY = 13,
};

// The payload of message 0x804F, 48 big-endian bytes.
struct Dosk_Msg_Damage
{
    static constexpr u16 TYPE = 0x804F;
    static constexpr u32 SIZE = 48;
    // Damage flags.
    static constexpr u32 KNOCK_BACK = 0x1;
    static constexpr u32 UNBLOCKABLE = 0x2;
    static constexpr u32 HITS_FRIENDS = 0x4;
    static constexpr u32 HITS_RELATION_1 = 0x8;
    static constexpr u32 KILL = 0x10;
    static constexpr u32 HIT_EFFECT = 0x80;
    static constexpr u32 HEAVY = 0x100;
    static constexpr u32 HITS_DOWNED = 0x200;
    static constexpr u32 SECOND_HIT_EFFECT = 0x400;

    Orvan_Vector_3 xDirection = {0.0f, 0.0f, 0.0f};
    u32 uFlags = 0;
    f32 fDamage = 0.0f;
    u32 uType = 0;
    u32 uAttacker = 999;
    i32 iExtra = 0;
    u32 uExtra = 0;
    Orvan_Vector_3 xPosition = {0.0f, 0.0f, 0.0f};

    void Write(u8* pucTo) const;
    void Read(const u8* pucFrom);
    // Whether damage of this type is ignored under the mask; types from 32
    // up are named by no mask.
    static bool IsImmune(u32 uMask, u32 uType) { return uType < 32 && ((uMask >> uType) & 1u) != 0; }
};

class Dosk_Damage_System
{
public:
    // Effects of fan attacks at the point hit.
    static constexpr u32 EFFECT_HIT = 0xB9AEEBBBu;
    static constexpr u32 EFFECT_HIT_SECOND = 0x49EEBC8Eu;
    static constexpr u32 EFFECT_BLOCKED = 0x89ADC744u;
    // The dialogue action of an actor caught by attack 3 of an explosion.
    static constexpr int DIALOGUE_ATTACKED_PROJECTILE = 6;

    // Sends 0x804F to the target; nothing when no message can be had, nor
    // when an actor strikes another actor that is not in play.
    static void DealDamage(unsigned int uAttacker, unsigned int uTarget, const Orvan_Vector_3& xDirection,
                           float fDamage, DOSK_DAMAGETYPE eType, int iExtra, unsigned int uExtra,
                           const Orvan_Vector_3& xPosition, unsigned int uFlags);
    // Every physical object (the attacker too) whose box lies within the
    // radius of the centre takes damage falling from full at the box to 0
    // at the radius, unless shielded by the world or a static object.
    static void Explode(unsigned int uAttacker, const Orvan_Vector_3& xCentre, float fRadius, float fDamage,
                        DOSK_DAMAGETYPE eType, bool bNoFriendlyFire, bool bSpareAllies, int iAttackIndex,
                        unsigned int uFlags);
    // A sector attack on every physical object; hits are counted through
    // piHitCount and, up to iMaxHits, recorded in puHitGuids, whose
    // recorded targets later calls of the same attack pass over.
    static void Fan(unsigned int uAttacker, const Orvan_Vector_3& xOrigin, float fRange, float fHeight, float fHeading,
                    float fHalfAngle, float fDamage, DOSK_DAMAGETYPE eType, unsigned int uFlags, bool bNoSelfDamage,
                    int* piHitCount, unsigned int* puHitGuids, int iMaxHits, bool bTestLineOfSight,
                    float fMinDistance);
    // The same attack on one target; true when it was hit or blocked.
    static bool FanSingleTarget(unsigned int uTarget, unsigned int uAttacker, const Orvan_Vector_3& xOrigin,
                                float fRange, float fHeight, float fHeading, float fHalfAngle, float fDamage,
                                DOSK_DAMAGETYPE eType, unsigned int uFlags, bool bNoSelfDamage, bool bTestLineOfSight,
                                float fMinDistance);
    static bool FanSingleTarget_Internal(const Dosk_ServerEntity_PhysicalObject* pxTarget,
                                         const Dosk_ServerEntity_Actor* pxAttackerActor, unsigned int uTargetGuid,
                                         unsigned int uAttackerGuid, const Orvan_Vector_3& xOrigin, float fRangeSquared,
                                         float fHalfHeight, const Orvan_Vector_2& xFacing, float fCosHalfAngle,
                                         float fDamage, DOSK_DAMAGETYPE eType, unsigned int uFlags, bool bNoSelfDamage,
                                         bool bTestLineOfSight, float fMinDistanceSquared);

    // The box damage is measured to: a client player's body box, else the
    // body's; null when the target has none.
    static const Orvan_Bounding_Box* GetTargetBox(const Dosk_ServerEntity_PhysicalObject& rxTarget);
    // The smallest world vector from the point into the target's box.
    static Orvan_Vector_3 NearestPointVector(const Dosk_ServerEntity_PhysicalObject& rxTarget,
                                            const Orvan_Bounding_Box& rxBox, const Orvan_Vector_3& xSource);
    // True when the world or a static object lies between the point and the
    // distance along the unit direction (the target itself left out).
    static bool IsShielded(const Orvan_Vector_3& xFrom, const Orvan_Vector_3& xUnitDirection, float fDistance,
                           unsigned int uTargetGuid);
};
