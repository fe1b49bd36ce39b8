/*
 * Turns a projectile's type and its updates into sounds, effects, rumble and camera shake, mostly
 * through tables searched by type. Create applies the first update, which sets m_uType, and then
 * sends one request to its own GUID for each launch effect of that type. Later updates carry two
 * volumes, for an environment impact and an actor hit, and a volume above zero plays a sound. The
 * destroy message plays the type's destruction row and then goes on to the physics object's
 * handler.
 */
#include "game/objects/Dosk_ClientEntity_Projectile.h"

#include "engine/core/Orvan_Endian.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/entity/Orvan_Message.h"
#include "engine/entity/Orvan_Network.h"
#include "engine/particles/Orvan_PFX_Entity_Effect.h"
#include "engine/sound/Orvan_Sound_Event_System.h"
#include "game/actors/Dosk_ClientEntity_Player.h"
#include "game/core/Dosk_Material_Sound_System.h"
#include "game/core/Dosk_Rumble_System.h"
#include "game/objects/Dosk_ServerEntity_PhysicalObject.h"

#include <iterator>
#include <new>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_Hashed_List<Dosk_ClientEntity_Projectile> Dosk_ClientEntity_Projectile::s_xList(4);

namespace
{
typedef Dosk_ServerEntity_PhysicalObject SPO;

constexpr u32 MSG_DESTROY = 2;
constexpr u32 FIRST_ALTERNATE_AMMO = 2;
// Both ends belong to the range. Types 2 to 14 take their impact sounds from the ammunition table
// instead of s_axImpactSounds.
constexpr u32 LAST_ALTERNATE_AMMO = 14;
// The tail of the update after the physics object's 80 bytes.
constexpr u32 ACTOR_HIT_VOLUME = 80;
constexpr u32 IMPACT_VOLUME = 84;
constexpr u32 IMPACT_MATERIAL = 88;
constexpr u32 TYPE = 92;
// The last word of the update: it ends at byte 100, which is UPDATE_SIZE, so the length check in
// HandleMessage covers every read of the tail.
constexpr u32 OWNER = 96;
// Rumble needs its own value for none, while a sound of 0 already means none in the destruction
// table.
constexpr u32 NO_RUMBLE = DOSK_RUMBLE_NONE;

const Orvan_Vector_3 DOWN_EFFECT(0.0f, -1.0f, 0.0f);
const Orvan_Vector_3 FORWARD_EFFECT(0.0f, 0.0f, 1.0f);

// The camera shake of a destruction. An amplitude of 0 means no shake, whatever the other values
// are.
struct Shake
{
    float fAmplitude, fFrequency, fDuration, fRange;
};
constexpr Shake NO_SHAKE = {0.0f, 0.0f, 0.0f, 0.0f};
constexpr Shake SMALL_SHAKE = {0.05f, 20.0f, 0.5f, 10.0f};
constexpr Shake BIG_SHAKE = {0.075f, 15.0f, 0.5f, 20.0f};

struct DestroyEffect
{
    u32 uType;
    u32 uEffect;
    bool bForward;
    u32 uSound;
    u32 uRumble;
    Shake xShake;
};
// One row for each type: the search stops at the first match, so a second row for the same type
// would never be played. Types without a row go silently.
const DestroyEffect s_axDestroyEffects[] = {
    {11, 0x084AD3A7u, false, 0x214CBEACu, 9, NO_SHAKE},
    {14, 0xFC832184u, false, 0, 12, NO_SHAKE},
    {15, 0xA3635D75u, false, 0, NO_RUMBLE, NO_SHAKE},
    {16, 0x8813AF9Cu, true, 0, NO_RUMBLE, SMALL_SHAKE},
    {17, 0x9830595Du, true, 0, NO_RUMBLE, BIG_SHAKE},
    {29, 0x3265221Eu, false, 0, NO_RUMBLE, NO_SHAKE},
    {31, 0x3265221Eu, false, 0, NO_RUMBLE, NO_SHAKE},
    {32, 0x3265221Eu, false, 0, NO_RUMBLE, NO_SHAKE},
    {36, 0x3265221Eu, false, 0, NO_RUMBLE, NO_SHAKE},
    {33, 0x3C0D4029u, true, 0, NO_RUMBLE, BIG_SHAKE},
    {35, 0x084AD3A7u, false, 0, NO_RUMBLE, NO_SHAKE},
    {37, 0xB93174B3u, false, 0, NO_RUMBLE, NO_SHAKE},
};

// Environment impact and actor hit; 0 plays the material's sound (or the
// plain actor-hit sound).
struct ImpactSound
{
    u32 uType;
    u32 uEnvironment;
    u32 uActor;
};
// Searched by type in any order, first match only. Types 18, 23, 25 and 28 share one pair of
// sounds, and a type with the same hash twice sounds alike on actors and surroundings.
const ImpactSound s_axImpactSounds[] = {
    {15, 0x882AA442u, 0x882AA442u}, {18, 0x51BF071Du, 0x52263209u}, {23, 0x51BF071Du, 0x52263209u},
    {25, 0x51BF071Du, 0x52263209u}, {28, 0x51BF071Du, 0x52263209u}, {20, 0x4A229057u, 0x4A229057u},
    {21, 0x28592B99u, 0x28592B99u}, {22, 0x0E1ECBCDu, 0x0E21F3B9u}, {24, 0xB8376AA9u, 0xB84599F1u},
    {26, 0x7016D5C3u, 0x7016D5C3u}, {27, 0x99CEF524u, 0x99CEF524u}, {29, 0x7CA83250u, 0x7CA83250u},
    {31, 0x7CA83250u, 0x7CA83250u}, {32, 0x7CA83250u, 0x7CA83250u}, {36, 0x7CA83250u, 0x7CA83250u},
    {30, 0x9CC1814Au, 0x9CC1814Au}, {34, 0xD83718D2u, 0xD83718D2u}, {35, 0xD84EE92Au, 0xD84EE92Au},
};

// Slingshot ammunition by type, from type 3; others play the plain sound.
const u32 s_auAlternateAmmoSounds[] = {0x2E48A14Bu, 0x2B48A35Bu, 0xAA309926u, 0x8A50AFA6u, 0x522EBB64u, 0x04CF8332u,
                                       0x8EDB32C7u, 0,           0xE5B18E5Bu, 0x5EE154C1u, 0x5231A24Fu, 0x56A88799u};
// The index is the type less 3, so the twelve entries cover types 3 to 14. Type 2 lies before the
// table and type 10 has a zero entry, and both play ALTERNATE_AMMO_SOUND.
constexpr u32 FIRST_AMMO_SOUND = 3;

// A type may have several rows here, unlike in the destruction table: types 16 and 17 each ask for
// two effects.
struct LaunchEffect
{
    u32 uType;
    u32 uEffect;
    u32 uMarker;
};
// In the order they are asked for.
const LaunchEffect s_axLaunchEffects[] = {
    {16, 0x77E18FCCu, 0xBF8C943Au}, {16, 0xF6663305u, 0xBF8C943Au}, {17, 0x77E18FCCu, 0xBF8C943Au},
    {17, 0xF6663305u, 0xBF8C943Au}, {21, 0x0F929DC0u, 0xBF8C943Au}, {29, 0x32B6B96Eu, 0},
    {31, 0x32B6B96Eu, 0xBF8C943Au}, {32, 0x3932104Cu, 0xBF8C943Au}, {33, 0xCDA9481Fu, 0x0001B142u},
    {36, 0x43EF5C29u, 0xBF8C943Au}, {37, 0x26D3CD96u, 0x0001A7D2u},
};
} // namespace

Dosk_ClientEntity_Projectile::Dosk_ClientEntity_Projectile()
{
    SetClassification(CLASS_ID);
    s_xList.Insert(this);
}

Dosk_ClientEntity_Projectile::~Dosk_ClientEntity_Projectile() { s_xList.Remove(this); }

Dosk_ClientEntity_Projectile* Dosk_ClientEntity_Projectile::Create(const Orvan_Message* pxMessage)
{
    Dosk_ClientEntity_Projectile* pxClient = new (std::nothrow) Dosk_ClientEntity_Projectile();
    if (!pxClient)
        return nullptr;
    // Must come before the launch effects, which are chosen by m_uType. If the first update is too
    // short the type stays 0, no row matches and nothing is requested.
    pxClient->HandleMessage(pxMessage);
    pxClient->RequestLaunchEffects();
    return pxClient;
}

void Dosk_ClientEntity_Projectile::RequestLaunchEffects() const
{
    for (const LaunchEffect& x : s_axLaunchEffects)
    {
        if (x.uType != m_uType)
            continue;
        // A fresh message for each matching row, with the loop running on to the end of the table.
        // If one cannot be made, the remaining rows are given up.
        Orvan_Message* pxRequest = Orvan_Network::CreateMessage(SPO::MSG_PFX, SPO::PFX_BYTES, GetClassification(), nullptr);
        if (!pxRequest)
            return;
        if (!pxRequest->HasData(SPO::PFX_BYTES))
        {
            // A message that is not sent still belongs to this method and has to be destroyed
            // here.
            Orvan_Network::DestroyMessage(pxRequest);
            return;
        }
        u8* p = pxRequest->GetData();
        // Only the effect, the marker and the attach word are filled in below, so the rest is
        // cleared to keep stray bytes from being read as a place or direction.
        for (u32 i = 0; i < SPO::PFX_BYTES; ++i)
            p[i] = 0;
        Orvan_BE_WriteU32(p, x.uEffect);
        Orvan_BE_WriteU32(p + 4, x.uMarker);
        Orvan_BE_WriteU32(p + 32, SPO::PFX_ATTACH);
        Send(pxRequest, m_uGUID);
    }
}

bool Dosk_ClientEntity_Projectile::HandleMessage(const Orvan_Message* pxMessage)
{
    // Not consumed here: after the effects the message falls through to the physics object's
    // handler, whereas an update returns at once.
    if (pxMessage && pxMessage->uType == MSG_DESTROY)
        PlayDestroyEffects();
    else if (pxMessage && pxMessage->uType == SPO::MSG_CLIENT_UPDATE)
    {
        // A short update is taken and ignored.
        if (pxMessage->HasData(UPDATE_SIZE))
            ProcessProjectileUpdate(pxMessage->GetData(), pxMessage->fTime);
        return true;
    }
    return Dosk_ClientEntity_PhysicsObject::HandleMessage(pxMessage);
}

// Uses the type from the last full update. Sound, rumble and shake are each optional, but a
// matching row always asks for its effect.
void Dosk_ClientEntity_Projectile::PlayDestroyEffects()
{
    for (const DestroyEffect& x : s_axDestroyEffects)
    {
        if (x.uType != m_uType)
            continue;
        const Orvan_Vector_3 xAt = GetCurrentPosition();
        CreateEffectHere(x.uEffect, x.bForward ? FORWARD_EFFECT : DOWN_EFFECT);
        if (x.uSound)
            PlaySoundHere(x.uSound, 1.0f);
        if (x.uRumble != NO_RUMBLE)
            Dosk_Rumble_System::PlayRumble(static_cast<DoskRumbleEffect>(x.uRumble), xAt);
        if (x.xShake.fAmplitude > 0.0f)
            Dosk_ClientEntity_Player::StartShakeForAllPlayers(x.xShake.fAmplitude, x.xShake.fFrequency,
                                                              x.xShake.fDuration, xAt, x.xShake.fRange);
        return;
    }
}

void Dosk_ClientEntity_Projectile::ProcessProjectileUpdate(const u8* p, float fTime)
{
    // Comes first so that the sounds and the effect below are placed at the position this update
    // leaves.
    ProcessPhysicsUpdate(p, fTime);
    const u32 uType = Orvan_BE_ReadU32(p + TYPE);
    const bool bAlternateAmmo = uType >= FIRST_ALTERNATE_AMMO && uType <= LAST_ALTERNATE_AMMO;
    bool bEffect = false;
    const float fImpact = Orvan_BE_ReadF32(p + IMPACT_VOLUME);
    if (fImpact > 0.0f)
    {
        if (bAlternateAmmo)
            PlayAlternateAmmoImpactSound(uType, fImpact);
        else
            PlayProjectileImpactSound(p, false);
        // The limit itself is not enough: a volume of 0.2 or 0.25 gives only the sound, 0.3 gives
        // the effect as well.
        bEffect = fImpact > IMPACT_EFFECT_VOLUME;
    }
    const float fActorHit = Orvan_BE_ReadF32(p + ACTOR_HIT_VOLUME);
    if (fActorHit > 0.0f)
    {
        if (bAlternateAmmo)
            PlayAlternateAmmoImpactSound(uType, fActorHit);
        else
            PlayProjectileImpactSound(p, true);
        // Both volumes can be set in one update. Each then plays its sound, but they share one
        // flag, so the effect is made once.
        bEffect = bEffect || fActorHit > IMPACT_EFFECT_VOLUME;
    }
    if (bEffect)
        CreateEffectHere(IMPACT_EFFECT, DOWN_EFFECT);
    // The sound helpers take the type from the payload or an argument, so they do not depend on
    // this field. It is kept for the destruction effects and the launch requests.
    m_uType = uType;
}

void Dosk_ClientEntity_Projectile::PlayProjectileImpactSound(const u8* p, bool bActorHit)
{
    const u32 uType = Orvan_BE_ReadU32(p + TYPE);
    const float fVolume = Orvan_BE_ReadF32(p + (bActorHit ? ACTOR_HIT_VOLUME : IMPACT_VOLUME));
    for (const ImpactSound& x : s_axImpactSounds)
        if (x.uType == uType)
        {
            PlaySoundHere(bActorHit ? x.uActor : x.uEnvironment, fVolume);
            return;
        }
    // Types without a row: an actor hit has one common sound, while an environment impact is left
    // to the material that was struck, with the owner's GUID passed along.
    if (bActorHit)
        PlaySoundHere(ACTOR_HIT_SOUND, fVolume);
    else
        PlayMaterialImpactHere(Orvan_BE_ReadU32(p + IMPACT_MATERIAL), Orvan_BE_ReadU32(p + OWNER), fVolume);
}

void Dosk_ClientEntity_Projectile::PlayAlternateAmmoImpactSound(u32 uType, float fVolume)
{
    u32 uSound = 0;
    // Type 5, for example, reads entry 2, 0xAA309926. A type outside the table leaves uSound at 0,
    // the same as an empty entry.
    if (uType >= FIRST_AMMO_SOUND && uType - FIRST_AMMO_SOUND < std::size(s_auAlternateAmmoSounds))
        uSound = s_auAlternateAmmoSounds[uType - FIRST_AMMO_SOUND];
    PlaySoundHere(uSound ? uSound : ALTERNATE_AMMO_SOUND, fVolume);
}

void Dosk_ClientEntity_Projectile::PlaySoundHere(u32 uHash, float fVolume)
{
    // A hash without an event plays nothing.
    if (const Orvan_Sound_Event* pxEvent = Orvan_Sound_Event_Lookup::FindEvent_CalledByMacro(uHash, false))
        Orvan_Sound_Event_System::PlayEvent(pxEvent, nullptr, &GetCurrentPosition(), fVolume);
}

void Dosk_ClientEntity_Projectile::PlayMaterialImpactHere(u32 uMaterial, u32 uOwnerGUID, float fVolume)
{
    Dosk_Material_Sound_System::PlayEvent(uMaterial, Dosk_Material_Sound_System::SOUNDEVENT_IMPACT,
                                          &GetCurrentPosition(), uOwnerGUID, fVolume);
}

void Dosk_ClientEntity_Projectile::CreateEffectHere(u32 uHash, const Orvan_Vector_3& xDirection)
{
    Orvan_PFX_Entity_Effect::Create(GetCurrentPosition(), xDirection, uHash, nullptr, EFFECT_FLAGS);
}
