/*
 * Implements pickups on the server: who may take one, what taking it does, and how it hides,
 * returns and flies in along an arc. CanUse tests activity, arrival, range and character; Use
 * applies the effect, marks the pickup as used and restarts its respawn timer. Update then carries
 * the state on: the arc while active, and the hide delay, hiding and respawn wait while inactive.
 * These steps share the tail m_xTail and m_fHideDelay, and the tail is also what the record
 * stores. Power orbs made at run time are also queued by GUID in s_xLimitedPickups, which SetType
 * and the destructor keep up to date.
 */
#include "game/objects/Dosk_ServerEntity_PickupObject.h"

#include "engine/core/Orvan_CommandConsole.h"
#include "engine/core/Orvan_Endian.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/core/Orvan_Timers.h"
#include "engine/entity/Orvan_EntityRecord.h"
#include "engine/entity/Orvan_Message.h"
#include "engine/entity/Orvan_Network.h"
#include "engine/files/Orvan_RecordCodec.h"
#include "engine/particles/Orvan_PFX_Entity_Effect.h"
#include "game/actors/Dosk_ServerEntity_Player.h"
#include "game/characters/Dosk_ServerEntity_Dorb.h"
#include "game/characters/Dosk_ServerEntity_Pimm.h"
#include "game/core/Dosk_Settings.h"
#include "game/frontend/Dosk_PlayerProfile.h"
#include "game/objects/Dosk_ServerEntity_InteractionTrigger.h"

#include <algorithm>
#include <cmath>
#include <new>

// Statics of one source file are constructed in the order they are defined, so this object exists
// before the list and the deque below are built. Keep it first.
static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_Hashed_List<Dosk_ServerEntity_PickupObject> Dosk_ServerEntity_PickupObject::s_xList(32);
std::deque<u32> Dosk_ServerEntity_PickupObject::s_xLimitedPickups;
f32 Dosk_ServerEntity_PickupObject::s_fDialogueFoodPickupRange = 5.0f;
f32 Dosk_ServerEntity_PickupObject::s_fSmallPowerPickup = 20.0f;
f32 Dosk_ServerEntity_PickupObject::s_fLargePowerPickup = 100.0f;
u32 Dosk_ServerEntity_PickupObject::g_uMaxLimitedPickups = 12;

namespace
{
typedef Dosk_ServerEntity_PickupObject P;
// The smallest positive normal float. As the lower bound of the tuning values it leaves out zero
// and negative numbers.
constexpr float TUNING_MIN = 1.1754944e-38f;
constexpr float TUNING_MAX = 3.4028235e+38f;
// Floor for the arc length, which Update divides by. An arc whose ends coincide and whose height
// is zero would otherwise divide by zero.
constexpr float MIN_ARC_LENGTH = 0.01f;
// A reach of 2 units, squared because it is compared with a squared distance.
constexpr float DORB_BALL_REACH_SQUARED = 4.0f;
// Added to the vertical offset in IsInUseArea, so an orb whose y is 0.8 less than the actor's
// counts as level with the actor.
constexpr float ORB_LIFT = 0.8f;
constexpr u32 EFFECT_FOOD = 0x9C663D38u;
constexpr u32 EFFECT_OTHER = 0x97467446u;
constexpr u32 INTERACTION_ATE = 9;
// Characters by the classification of their entity.
constexpr u16 CLASS_NPC = 0x8003;
constexpr u16 CLASS_PIMM = 0x8009;
constexpr u16 CLASS_DORB = 0x800A;
constexpr u16 CLASS_YELA = 0x800B;
constexpr u16 CLASS_WIBB = 0x800C;
constexpr u16 CLASS_TRUNE = 0x800D;
constexpr u32 PIMM_COLLECTABLES = 80;
constexpr u32 DORB_COLLECTABLES = 72;
constexpr u32 YELA_COLLECTABLES = 56;
constexpr u32 TRUNE_COLLECTABLES = 32;

// Relies on the classifications from Pimm to Trune being consecutive, 0x8009 to 0x800D. The NPC
// class 0x8003 lies outside the range.
bool IsPlayableClass(u16 uClass) { return uClass >= CLASS_PIMM && uClass <= CLASS_TRUNE; }
bool IsOrb(u32 uType) { return uType == DOSK_PICKUP_POWER_SMALL || uType == DOSK_PICKUP_POWER_LARGE; }

struct FoodLine
{
    u32 uSkin;
    int iAction;
};
// Maps a food's skin hash to the dialogue event Dorb plays after eating it. Several skins may
// share an event, as 0x9DF9F579 and 0x281F6D78 share 55. The table is searched from the top, so
// the first match wins, and a skin without a row gets DIALOGUE_EAT, 53.
const FoodLine FOOD_LINES[] = {
    {0xADE10C75u, 54}, {0x9DF9F579u, 55}, {0x281F6D78u, 55}, {0x116D0297u, 56}, {0x116D0298u, 56},
    {0xA0EE2588u, 57}, {0x7DADF553u, 57}, {0x81E00F0Au, 58}, {0xC15F308Du, 58}, {0xBF01DCD8u, 59},
    {0xD4612D5Fu, 59}, {0x1F2840B0u, 59}, {0xC258A00Eu, 60}, {0x539085E3u, 60}, {0x517795E5u, 61},
    {0x79463ED0u, 61}, {0x69AFEF9Eu, 62}, {0xB6FF4A83u, 63}, {0xB7CA71CFu, 64}, {0xC5CC3C4Au, 65},
    {0xE90C6C7Fu, 65}, {0xC13A913Cu, 66}, {0x5CDB1524u, 66}, {0x63C34AB1u, 66}, {0xD1CBA073u, 67},
    {0x065BDC88u, 67}, {0x9B96AFFBu, 68}, {0xED083AD0u, 68}, {0x7318CB50u, 69}, {0xE1854895u, 70},
    {0xB466ADE6u, 70}, {0xCE2A5269u, 71}, {0x5118C64Eu, 72},
};
} // namespace

// The console gets the addresses of the statics, and the code reads them at the moment of use, so
// a changed value applies from the next pickup taken or orb made.
void Dosk_ServerEntity_PickupObject::AddConsoleCommands()
{
    typedef Orvan_CommandConsole OCC;
    OCC::AddVar(u"Dialogue.FoodPickupRange", &s_fDialogueFoodPickupRange, TUNING_MIN, TUNING_MAX,
                OCC::REMOVE_AT_RESET, 0);
    OCC::AddVar(u"Player.SmallPowerGain", &s_fSmallPowerPickup, TUNING_MIN, TUNING_MAX, OCC::REMOVE_AT_RESET, 0);
    OCC::AddVar(u"Player.LargePowerGain", &s_fLargePowerPickup, TUNING_MIN, TUNING_MAX, OCC::REMOVE_AT_RESET, 0);
    OCC::AddVar(u"Player.MaxPowerPickups", &g_uMaxLimitedPickups, 0u, 0x7FFFFFFFu, OCC::REMOVE_AT_RESET, 0);
}

// The first three initialisers are for virtual bases. The most derived class constructs those, so
// their arguments have to be given here and not left to the usable object's constructor.
Dosk_ServerEntity_PickupObject::Dosk_ServerEntity_PickupObject(unsigned int uGUID)
    : Orvan_Entity_Server(uGUID), Orvan_ServerEntity_PhysicalObject(uGUID, -1), Orvan_ServerEntity_PhysicsObject(uGUID),
      Dosk_ServerEntity_UsableObject(uGUID)
{
    m_uUsableFlags |= FLAG_AUTO_USE;
    SetClassification(CLASS_ID);
    s_xList.Insert(this);
}

// Leaves both lists. A dead orb's GUID left in the limited queue would still count towards the
// limit. An orb that SetType has already pushed out of the queue is simply not found.
Dosk_ServerEntity_PickupObject::~Dosk_ServerEntity_PickupObject()
{
    s_xList.Remove(this);
    if ((m_xTail.uFlags & FLAG_RUN_TIME) && IsOrb(m_xTail.uType))
        ForgetLimited(m_uGUID);
}

void Dosk_ServerEntity_PickupObject::ForgetLimited(u32 uGUID)
{
    // Searched from the newest.
    const auto it = std::find(s_xLimitedPickups.rbegin(), s_xLimitedPickups.rend(), uGUID);
    // The base() of a reverse iterator points one element past the one it refers to, hence the
    // step forward first. In {7, 8, 9} with 8 found, it.base() is at 9 and next(it).base() is at
    // 8, the element to erase.
    if (it != s_xLimitedPickups.rend())
        s_xLimitedPickups.erase(std::next(it).base());
}

Dosk_ServerEntity_PickupObject* Dosk_ServerEntity_PickupObject::CreateFromChunkBuffer(unsigned int uGUID,
                                                                                      Orvan_RecordCodec& rxRecord)
{
    P* pxPickup = Orvan_EntityRecord::Create<P>(uGUID, rxRecord);
    if (!pxPickup)
        return nullptr;
    pxPickup->SetAlwaysUpdateClient(false);
    const u32 uFlags = pxPickup->GetPhysicalObjectFlags();
    // Taken from the activity after the record is read, because reading can switch a collected
    // collectable off. Update treats an inactive pickup that is still visible as one waiting to be
    // hidden, so the bit lets a pickup loaded inactive go straight to its respawn wait.
    pxPickup->SetPhysicalObjectFlags(pxPickup->IsActive() ? (uFlags & ~FLAG_INVISIBLE) : (uFlags | FLAG_INVISIBLE));
    return pxPickup;
}

Dosk_ServerEntity_PickupObject* Dosk_ServerEntity_PickupObject::Create()
{
    P* pxPickup = new (std::nothrow) P(NO_PARENT);
    if (!pxPickup)
        return nullptr;
    pxPickup->SetAlwaysUpdateClient(false);
    // A new tail has no flags, so this passes false. Setting FLAG_RESPAWNS later through GetTail()
    // does not by itself make the pickup update while inactive.
    pxPickup->SetUpdateWhileInactive((pxPickup->m_xTail.uFlags & FLAG_RESPAWNS) != 0);
    // Set before the caller can reach SetType, which counts only run-time orbs. The flag also
    // keeps the pickup out of saved chunks and makes Use destroy it unless it respawns.
    pxPickup->m_xTail.uFlags |= FLAG_RUN_TIME;
    return pxPickup;
}

// --- Record -----------------------------------------------------------------------

void Dosk_ServerEntity_PickupObject::DescribeTail(Orvan_RecordCodec& c, i32 iVersion, Tail& t)
{
    // An unknown version neither reads nor writes anything. The order of the calls below is the
    // record's layout, so moving or inserting a field would shift everything after it in existing
    // records.
    if (iVersion < 5 || iVersion > 8)
        return;
    c.U32(t.uUseSound).U32(t.uLandingSound).U32(t.uFlags).F32(t.fUseRadius).Vector(t.xArcStart).Vector(t.xArcEnd);
    c.F32(t.fArcHeight).F32(t.fArcSpeed).F32(t.fArcProgress).F32(t.fArcLength).F32(t.fRespawnTime);
    c.F32(t.fRespawnTimer).U32(t.uType).I32(t.iAmount);
    // Version 5 ends before these fields, so reading it leaves the position and orientation
    // already in the tail.
    if (iVersion >= 6)
        c.Vector(t.xPosition).Matrix(t.xOrientation);
}

void Dosk_ServerEntity_PickupObject::DescribeRecord(Orvan_RecordCodec& c)
{
    const i32 iVersion = c.Version(CHUNK_VERSION);
    Dosk_ServerEntity_UsableObject::DescribeRecord(c);
    if (!c.IsReading())
    {
        DescribeTail(c, iVersion, m_xTail);
        return;
    }
    // Read into a copy, so a record that fails half way leaves the pickup's own tail untouched.
    // The copy is taken after the base record has been read, so fields that version 5 lacks keep
    // their current values.
    Tail xTail = m_xTail;
    DescribeTail(c, iVersion, xTail);
    if (!c.Ok())
        return;
    // Set again after the base record, so the pickup is used automatically whatever flags the
    // record brought.
    m_uUsableFlags |= FLAG_AUTO_USE;
    // A pickup has no body.
    SetPhysicsObject(nullptr);
    m_xTail = xTail;
    if (iVersion == 6)
        m_xTail.xPosition = m_xTail.xArcEnd;
    m_xTail.fArcLength = std::max(m_xTail.fArcLength, MIN_ARC_LENGTH);
    SetUpdateWhileInactive((m_xTail.uFlags & FLAG_RESPAWNS) != 0);
    // Has to follow the assignment of the tail, because the test uses the type and amount just
    // read.
    if (IsActive() && IsCollectedCollectable())
        SetActive(false);
}

// For a collectable, iAmount is no quantity but the number of its bit in the character's field of
// the first player profile. Each call also passes the number of bits in that field. A negative
// amount turns into a huge bit number: -1 becomes 4294967295.
bool Dosk_ServerEntity_PickupObject::IsCollectedCollectable() const
{
    const Dosk_PlayerProfile& rxProfile = Dosk_Settings::s_axPlayerProfile[0];
    const u32 n = static_cast<u32>(m_xTail.iAmount);
    switch (m_xTail.uType)
    {
    case DOSK_PICKUP_COLLECTABLE_PIMM:
        return Dosk_PlayerProfile::IsBitSet(rxProfile.GetPimmCollectedBitField(), n, PIMM_COLLECTABLES);
    case DOSK_PICKUP_COLLECTABLE_DORB:
        return Dosk_PlayerProfile::IsBitSet(rxProfile.GetDorbCollectedBitField(), n, DORB_COLLECTABLES);
    case DOSK_PICKUP_COLLECTABLE_YELA:
        return Dosk_PlayerProfile::IsBitSet(rxProfile.GetYelaCollectedBitField(), n, YELA_COLLECTABLES);
    case DOSK_PICKUP_COLLECTABLE_TRUNE:
        return Dosk_PlayerProfile::IsBitSet(rxProfile.GetTruneCollectedBitField(), n, TRUNE_COLLECTABLES);
    default:
        return false;
    }
}

// --- Messages and use ---------------------------------------------------------------

bool Dosk_ServerEntity_PickupObject::HandleMessage(const Orvan_Message* pxMessage)
{
    // Returning true ends the handling here. Update sends this same message when the respawn time
    // is over, so a collected collectable does not come back that way either.
    if (pxMessage && pxMessage->uType == Orvan_ServerEntity_Activatable::MSG_ACTIVATE && IsCollectedCollectable())
        return true;
    return Dosk_ServerEntity_UsableObject::HandleMessage(pxMessage);
}

bool Dosk_ServerEntity_PickupObject::IsInUseArea(const Dosk_ServerEntity_Actor* pxActor) const
{
    if (!pxActor)
        return false;
    // The qualified call skips virtual dispatch and takes the position as
    // Orvan_ServerEntity_PhysicalObject gives it.
    Orvan_Vector_3 d = m_xTail.xPosition - pxActor->Orvan_ServerEntity_PhysicalObject::GetPosition();
    const u32 uType = m_xTail.uType;
    // Covers food and gummi but not helium. In the three ball states Dorb's reach is a fixed 2
    // units and the pickup's own radius is not used; with the default radius of 1 that doubles the
    // reach.
    if (uType <= DOSK_PICKUP_GUMMI && pxActor->GetClassification() == CLASS_DORB)
        if (const Dosk_ServerEntity_Dorb* pxDorb = Dosk_ServerEntity_Dorb::s_xList.FindLive(pxActor->GetGUID()))
        {
            const DOSK_DORB_STATE e = pxDorb->GetBallState();
            if (e == DOSK_DORB_BALL || e == DOSK_DORB_GUMMI || e == DOSK_DORB_BALL_INVULNERABLE)
                return d.LengthSquared() < DORB_BALL_REACH_SQUARED;
        }
    if (IsOrb(uType))
        d.y += ORB_LIFT;
    return d.LengthSquared() < m_xTail.fUseRadius * m_xTail.fUseRadius;
}

bool Dosk_ServerEntity_PickupObject::CanUse(const Dosk_ServerEntity_Actor* pxActor, unsigned int* puReason) const
{
    // A pickup still on its arc cannot be taken until its progress reaches 1. The null test has to
    // stand before the calls on the actor.
    if (!IsActive() || ((m_xTail.uFlags & FLAG_ARC_SPAWN) && m_xTail.fArcProgress < 1.0f) || !pxActor ||
        pxActor->IsDowned() || !IsInUseArea(pxActor))
        return false;
    const u16 uClass = pxActor->GetClassification();
    const Dosk_ServerEntity_Dorb* pxDorb =
        uClass == CLASS_DORB ? Dosk_ServerEntity_Dorb::s_xList.FindLive(pxActor->GetGUID()) : nullptr;
    // Returns false so that it can end an || expression. Refusals that do not go through it, such
    // as a Dorb who is already full, leave *puReason as the caller set it.
    auto Refuse = [puReason](u32 uReason) {
        if (puReason)
            *puReason = uReason;
        return false;
    };
    const u32 uType = m_xTail.uType;
    switch (uType)
    {
    case DOSK_PICKUP_FOOD:
        // A calorie control of 2 lets Dorb eat even when full; otherwise the limit is 1000
        // calories. Apart from Dorb, NPCs alone may take food.
        if (pxDorb)
            return pxDorb->m_iCalorieControl == 2 || pxDorb->GetCalories() < FULL;
        return uClass == CLASS_NPC;
    case DOSK_PICKUP_GUMMI:
        return pxDorb ? pxDorb->GetGummiCalories() < FULL : Refuse(REASON_DORB);
    case DOSK_PICKUP_HELIUM:
        return pxDorb && pxDorb->GetHelium() < FULL_HELIUM;
    case DOSK_PICKUP_COLLECTABLE_PIMM:
        return uClass == CLASS_PIMM || Refuse(REASON_PIMM);
    case DOSK_PICKUP_COLLECTABLE_DORB:
        return uClass == CLASS_DORB || Refuse(REASON_DORB);
    case DOSK_PICKUP_COLLECTABLE_YELA:
        return uClass == CLASS_YELA || Refuse(REASON_YELA);
    case DOSK_PICKUP_COLLECTABLE_TRUNE:
        return uClass == CLASS_TRUNE || uClass == CLASS_WIBB || Refuse(REASON_TRUNE);
    case DOSK_PICKUP_INVINCIBILITY:
        // Dorb has to be in his normal state for this; the ball states rule it out.
        return uClass != CLASS_NPC && !(pxDorb && pxDorb->GetBallState() != DOSK_DORB_NORMAL);
    case DOSK_PICKUP_POWER_SMALL:
    case DOSK_PICKUP_POWER_LARGE:
    {
        if (uClass == CLASS_NPC)
            return false;
        const Dosk_ServerEntity_Player* pxPlayer = Dosk_ServerEntity_Player::s_xList.FindLive(pxActor->GetGUID());
        return pxPlayer && pxPlayer->GetPower() < pxPlayer->GetMaxHealth();
    }
    default:
        break;
    }
    if (uType >= DOSK_PICKUP_FIRST_AMMO && uType <= DOSK_PICKUP_LAST_AMMO)
    {
        if (uClass != CLASS_PIMM)
            return Refuse(REASON_PIMM);
        const Dosk_ServerEntity_Pimm* pxPimm = Dosk_ServerEntity_Pimm::s_xList.FindLive(pxActor->GetGUID());
        // Ammunition types 3 to 14 stand for ammo indices 2 to 13, so type 3 is index 2. Use
        // applies the same offset, and the two have to stay in step.
        return pxPimm && pxPimm->GetAmmoCount(uType - 1) < Dosk_ServerEntity_Pimm::MAX_AMMO;
    }
    // Types without a rule, such as 15 to 18, can be taken by nobody.
    return false;
}

int Dosk_ServerEntity_PickupObject::FoodDialogueFor(u32 uSkinHash)
{
    for (const FoodLine& x : FOOD_LINES)
        if (x.uSkin == uSkinHash)
            return x.iAction;
    return DIALOGUE_EAT;
}

void Dosk_ServerEntity_PickupObject::Use(Dosk_ServerEntity_Actor* pxActor)
{
    if (!pxActor)
        return;
    const u32 uType = m_xTail.uType;
    // Set before the base class's Use. If that call deactivates the pickup, OnDeactivation finds
    // the delay running and leaves the hiding to Update, so the food stays in view for a moment.
    if (IsEdibleType(uType))
        m_fHideDelay = FOOD_HIDE_DELAY;
    Dosk_ServerEntity_UsableObject::Use(pxActor);
    const u16 uClass = pxActor->GetClassification();
    Dosk_ServerEntity_Player* pxPlayer =
        IsPlayableClass(uClass) ? Dosk_ServerEntity_Player::s_xList.FindLive(pxActor->GetGUID()) : nullptr;
    const Orvan_Vector_3 xUser = pxActor->Orvan_ServerEntity_PhysicalObject::GetPosition();
    if (IsEdibleType(uType))
    {
        // Another active pickup near the eater keeps the line for the last one.
        bool bOtherNear = false;
        const float fRange = s_fDialogueFoodPickupRange;
        // Pickups of every type count here, not just food. The default range of 5 is compared as
        // 25 against the squared distance.
        s_xList.ForEach([&](const P* p) {
            if (!bOtherNear && !p->IsDestroyed() && p->IsActive() &&
                (p->m_xTail.xPosition - xUser).LengthSquared() < fRange * fRange)
                bOtherNear = true;
        });
        if (Dosk_ServerEntity_Dorb* pxDorb =
                uClass == CLASS_DORB ? Dosk_ServerEntity_Dorb::s_xList.FindLive(pxActor->GetGUID()) : nullptr)
        {
            // An amount of zero or less adds no calories, but the interaction trigger and the
            // dialogue line still follow.
            if (m_xTail.iAmount > 0)
                pxDorb->AddCalories(static_cast<float>(m_xTail.iAmount), static_cast<int>(uType));
            Dosk_ServerEntity_InteractionTrigger::Trigger(INTERACTION_ATE);
            if (!bOtherNear)
                pxActor->PlayDialogueEvent(FoodDialogueFor(GetSkinHash()));
        }
        else if (!bOtherNear)
            pxActor->PlayDialogueEvent(DIALOGUE_EAT);
    }
    else if (uType >= DOSK_PICKUP_FIRST_AMMO && uType <= DOSK_PICKUP_LAST_AMMO)
    {
        Dosk_ServerEntity_Pimm* pxPimm =
            uClass == CLASS_PIMM ? Dosk_ServerEntity_Pimm::s_xList.FindLive(pxActor->GetGUID()) : nullptr;
        // The sign is tested before the cast, since a negative amount would become a huge unsigned
        // count.
        if (pxPimm && m_xTail.iAmount > 0)
            pxPimm->AddAmmo(static_cast<u32>(m_xTail.iAmount), uType - 1);
    }
    else if (uType >= DOSK_PICKUP_COLLECTABLE_PIMM && uType <= DOSK_PICKUP_COLLECTABLE_TRUNE)
    {
        // The profile is not changed here; the taker's own client is told which collectable it
        // was. The eight bytes are the type and then the amount, both big-endian. A message that
        // is created is either sent or destroyed, so none is left over.
        if (Orvan_Message* pxMessage = Orvan_Network::CreateMessage(MSG_COLLECTABLE, COLLECTABLE_BYTES, 0, nullptr))
        {
            if (pxMessage->HasData(COLLECTABLE_BYTES))
            {
                Orvan_BE_WriteU32(pxMessage->GetData(), uType);
                Orvan_BE_WriteU32(pxMessage->GetData() + 4, static_cast<u32>(m_xTail.iAmount));
                pxMessage->uDestination = Orvan_Message::TO_SENDERS_CLIENT;
                pxMessage->uSender = pxActor->GetGUID();
                pxMessage->UseGuaranteedDelivery();
                Orvan_Network::Send(pxMessage, true, true);
            }
            else
                Orvan_Network::DestroyMessage(pxMessage);
        }
    }
    else if (uType == DOSK_PICKUP_INVINCIBILITY)
    {
        if (pxPlayer)
            pxPlayer->TriggerPowerUp();
    }
    else if (IsOrb(uType) && pxPlayer)
        pxPlayer->AddPower(uType == DOSK_PICKUP_POWER_SMALL ? s_fSmallPowerPickup : s_fLargePowerPickup);
    // Created before the pickup can be moved back to its arc start below, so the effect appears
    // where the pickup was taken.
    Orvan_PFX_Entity_Effect::Create(m_xTail.xPosition, Orvan_Vector_3(1.0f, 0.0f, 0.0f),
                                    IsEdibleType(uType) ? EFFECT_FOOD : EFFECT_OTHER, nullptr, 15);
    m_xTail.uFlags |= FLAG_USED;
    m_xUserPosition = xUser;
    m_xTail.fRespawnTimer = 0.0f;
    // While a hide delay runs the pickup is still visible and has to stay where it is; Update
    // moves it once it is hidden.
    if ((m_xTail.uFlags & FLAG_ARC_SPAWN) && m_fHideDelay <= 0.0f)
        SetPosition(m_xTail.xArcStart);
    RequestClientUpdate();
    if ((m_xTail.uFlags & FLAG_RUN_TIME) && !(m_xTail.uFlags & FLAG_RESPAWNS))
        SetThisAndClientsAsDestroyed();
}

// --- Activity ----------------------------------------------------------------------------

void Dosk_ServerEntity_PickupObject::StartArc()
{
    // Takes the arc as two straight legs, from the start to the peak and on to the end. Ends 6
    // apart with a height of 4 give sqrt(36 + 64) = 10, two legs of 5. Update divides the speed by
    // this length, so a speed of 5 takes 2 time units.
    const Orvan_Vector_3 d = m_xTail.xArcStart - m_xTail.xArcEnd;
    const float h = m_xTail.fArcHeight;
    m_xTail.fArcLength = std::max(std::sqrt(d.LengthSquared() + 4.0f * h * h), MIN_ARC_LENGTH);
}

void Dosk_ServerEntity_PickupObject::OnActivation()
{
    SendMessagesForEvent(EVENT_ACTIVATED);
    Dosk_ServerEntity_UsableObject::OnActivation();
    if (m_xTail.uFlags & FLAG_ARC_SPAWN)
    {
        m_xTail.fArcProgress = 0.0f;
        StartArc();
        SetPosition(m_xTail.xArcStart);
        if (GetClientUpdateMode() != 0)
            SetAlwaysUpdateClient(true);
    }
    else
        RequestClientUpdate();
}

void Dosk_ServerEntity_PickupObject::OnDeactivation()
{
    // Puts the deactivation off while food is still being shown. Update later calls the base
    // version directly, so this test does not stop it a second time.
    if (m_fHideDelay > 0.0f)
        return;
    Dosk_ServerEntity_UsableObject::OnDeactivation();
}

void Dosk_ServerEntity_PickupObject::InstantRespawn()
{
    if (IsActive())
        return;
    OnActivation();
    m_uUsableFlags |= FLAG_ACTIVE;
    if (m_xTail.uFlags & FLAG_ARC_SPAWN)
    {
        // OnActivation has just set the progress to 0. Stopping short of 1 leaves the final step
        // to Update, which places the pickup at the arc end and sets FLAG_ARRIVED.
        m_xTail.fArcProgress = 0.99f;
        StartArc();
    }
}

void Dosk_ServerEntity_PickupObject::SetType(DOSK_PICKUPS eType)
{
    const u32 uOld = m_xTail.uType;
    // Orbs placed in the level do not count towards the limit. A change between the small and the
    // large orb takes neither branch, so the orb keeps its place in the queue.
    if ((m_xTail.uFlags & FLAG_RUN_TIME) && uOld != eType)
    {
        if (IsOrb(uOld) && !IsOrb(eType))
            ForgetLimited(m_uGUID);
        else if (IsOrb(eType) && !IsOrb(uOld))
        {
            // With the limit at 12 and 12 orbs queued, the thirteenth pushes out the front one and
            // the count stays 12. At most one goes per call. The test for an empty queue matters
            // when the limit is 0: front() would have nothing to return, and one orb is still
            // allowed.
            if (s_xLimitedPickups.size() >= g_uMaxLimitedPickups && !s_xLimitedPickups.empty())
            {
                const u32 uOldest = s_xLimitedPickups.front();
                s_xLimitedPickups.pop_front();
                if (Orvan_Message* pxDestroy = Orvan_Network::CreateMessage(2, 0, GetClassification(), nullptr))
                    Send(pxDestroy, uOldest);
            }
            s_xLimitedPickups.push_back(m_uGUID);
        }
    }
    m_xTail.uType = eType;
}

void Dosk_ServerEntity_PickupObject::TeleportTo(const Orvan_Vector_3& xPosition, const Orvan_Matrix_3x3& xOrientation,
                                                bool bTellClients)
{
    // The getters answer from the tail, so it is written first and the base class already sees the
    // new place.
    m_xTail.xPosition = xPosition;
    m_xTail.xOrientation = xOrientation;
    Orvan_ServerEntity_PhysicalObject::TeleportTo(xPosition, xOrientation, bTellClients);
}

void Dosk_ServerEntity_PickupObject::PlaceWithoutArc(unsigned int uGUID, const Orvan_Vector_3& xPosition)
{
    if (P* pxPickup = uGUID == NO_PARENT ? nullptr : s_xList.FindLive(uGUID))
    {
        // Clearing the flag also stops a later activation from sending the pickup back to its arc
        // start. The pickup is not activated here.
        pxPickup->m_xTail.uFlags &= ~FLAG_ARC_SPAWN;
        pxPickup->SetPosition(xPosition);
    }
}

// --- Update ----------------------------------------------------------------------------------

void Dosk_ServerEntity_PickupObject::Update()
{
    Tail& t = m_xTail;
    const float dt = Orvan_Timers::s_fGameTime;
    if (IsActive())
    {
        if ((t.uFlags & FLAG_ARC_SPAWN) && t.fArcProgress < 1.0f)
        {
            // Distance travelled as a fraction of the arc: with speed 5, length 10 and a step of
            // 0.1 the progress grows by 0.05. The floor covers a tail whose length was never
            // worked out.
            t.fArcProgress += t.fArcSpeed * dt / std::max(t.fArcLength, MIN_ARC_LENGTH);
            if (t.fArcProgress >= 1.0f)
            {
                t.fArcProgress = 1.0f;
                t.uFlags |= FLAG_ARRIVED;
            }
            const float u = t.fArcProgress;
            Orvan_Vector_3 p = t.xArcEnd * u + t.xArcStart * (1.0f - u);
            // k runs from -1 to 1, so 1 - k * k is 0 at both ends and 1 half way. With a height of
            // 2, y is lowered by 1.5 at a quarter of the way and by 2 in the middle. At progress 1
            // the position is exactly the arc end.
            const float k = 2.0f * (u - 0.5f);
            p.y -= t.fArcHeight * (1.0f - k * k);
            SetPosition(p);
        }
        Dosk_ServerEntity_PhysicsObject::Update();
        return;
    }
    // First stage while inactive. With a step of 0.05 the delay of 0.175 is used up in four
    // updates, and the fifth does the hiding.
    if (m_fHideDelay > 0.0f)
    {
        m_fHideDelay -= dt;
        return;
    }
    // Second stage, run once. It relies on the base OnDeactivation setting FLAG_INVISIBLE;
    // otherwise every later update would end here and the respawn timer would never run.
    if (!(GetPhysicalObjectFlags() & FLAG_INVISIBLE))
    {
        Dosk_ServerEntity_UsableObject::OnDeactivation();
        if (t.uFlags & FLAG_ARC_SPAWN)
            SetPosition(t.xArcStart);
        RequestClientUpdate();
        return;
    }
    if (t.uFlags & FLAG_ARC_SPAWN)
        SetPosition(t.xArcStart);
    // FLAG_RESPAWNS is not tested here. It decides through SetUpdateWhileInactive whether an
    // inactive pickup is updated at all.
    t.fRespawnTimer += dt;
    if (t.fRespawnTimer >= t.fRespawnTime)
        SendToSelf(Orvan_ServerEntity_Activatable::MSG_ACTIVATE);
}

void Dosk_ServerEntity_PickupObject::MakeClientUpdateMessage()
{
    // Starts as zeros, so the fields of an event that did not happen are sent as 0. The pickup's
    // own fields begin at byte 84.
    u8 a[UPDATE_SIZE] = {};
    FillUsableUpdate(a);
    const Tail& t = m_xTail;
    if (t.uFlags & FLAG_USED)
    {
        Orvan_BE_WriteU32(a + 84, t.uUseSound);
        Orvan_BE_WriteF32(a + 88, m_xUserPosition.x);
        Orvan_BE_WriteF32(a + 92, m_xUserPosition.y);
        Orvan_BE_WriteF32(a + 96, m_xUserPosition.z);
    }
    // Orbs share one fixed landing sound and ignore the one in their tail.
    if (t.uFlags & FLAG_ARRIVED)
        Orvan_BE_WriteU32(a + 100, IsOrb(t.uType) ? ORB_LANDING_SOUND : t.uLandingSound);
    Orvan_BE_WriteU32(a + 104, t.uType);
    m_xTail.uFlags &= ~(FLAG_USED | FLAG_ARRIVED);
    SendToClientHalves(MSG_CLIENT_UPDATE, a, UPDATE_SIZE);
}
