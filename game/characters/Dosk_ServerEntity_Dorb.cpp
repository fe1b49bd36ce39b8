/*
 * Runs the server side of a player character who changes between a normal shape, a rolling ball,
 * an invulnerable ball, a helium shape and a gummi shape. HandleCommand stores the client's
 * request bits, Update acts on them together with the toggle mode and the meters, and
 * ChangeBallState carries out or declines the change after checking meter, client and room. Shape
 * decides how damage is scaled and which reaction is sent back, while calories, helium and gummi
 * calories decide how long a shape can last. MakeClientUpdateMessage reports the result to the
 * client, and DescribeRecord saves and restores shape, meters and control modes.
 */
#include "game/characters/Dosk_ServerEntity_Dorb.h"

#include "ai/core/Rulk_Project_Brain.h"
#include "engine/core/Orvan_CommandConsole.h"
#include "engine/core/Orvan_Endian.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/files/Orvan_RecordCodec.h"
#include "engine/core/Orvan_Timers.h"
#include "engine/entity/Orvan_Message.h"
#include "engine/entity/Orvan_Network.h"
#include "engine/physics/Orvan_Collision_Object.h"
#include "engine/physics/Orvan_Dynamic_Extents.h"
#include "engine/physics/Orvan_LOS.h"
#include "engine/physics/Orvan_Physics_Object.h"
#include "engine/physics/Orvan_Physics_System.h"
#include "game/actors/Dosk_Movement_System.h"
#include "game/characters/Dosk_ClientEntity_Dorb.h"
#include "game/characters/Dosk_Dorb_Message.h"
#include "game/core/Dosk_Dynamic_Extents.h"
#include "game/core/Dosk_Settings.h"
#include "game/frontend/Dosk_PlayerUpgrades.h"
#include "game/npc/Dosk_ServerActor_NPC.h"
#include "game/objects/Dosk_Damage_System.h"
#include "game/objects/Dosk_ServerEntity_PickupObject.h"

#include <cfloat>
#include <cmath>

// Stands above s_xList on purpose of order: statics in one translation unit are constructed in the
// order of definition and destroyed in reverse, so this object is built before the list and
// outlives it.
static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_Hashed_List<Dosk_ServerEntity_Dorb> Dosk_ServerEntity_Dorb::s_xList(4);
bool Dosk_ServerEntity_Dorb::s_bUnlimitedCalories = false;
bool Dosk_ServerEntity_Dorb::s_bUnlimitedGummiCalories = false;
bool Dosk_ServerEntity_Dorb::s_bUnlimitedHelium = false;
float Dosk_ServerEntity_Dorb::s_fCaloriesLostPerHPDamageTaken = 0.5f;
float Dosk_ServerEntity_Dorb::s_fHeliumLostPerHPDamageTaken = 2.0f;
float Dosk_ServerEntity_Dorb::s_fGummiCaloriesLostPerHPDamageTaken = 0.25f;
float Dosk_ServerEntity_Dorb::s_fGummiBlastRadius = 5.0f;
float Dosk_ServerEntity_Dorb::s_fGummiBlastDamage = 150.0f;

namespace
{
// Indexed by DOSK_DORB_STATE, so the entries must keep the order of that enum. Two states share
// type 3; a change between them leaves the collision box alone, because ChangeBallState calls
// SetBBType only when the type differs.
constexpr int BB_TYPE_OF_STATE[Dosk_Dorb_Shape::COUNT] = {0, 3, 8, 6, 3};
constexpr int BB_TYPE_GUMMI = 8;
constexpr float FIT_PENETRATION = 0.01f;
constexpr float GUMMI_BLAST_COST = 100.0f;
constexpr float HELIUM_LOSS_PER_SECOND = 0.005f;
constexpr float LOW_CALORIES = 200.0f;
constexpr float LOW_CALORIES_REARM = 300.0f;
constexpr float KNOCK_BACK_BALL = 0.15f;
constexpr float GUMMI_HIT_REACTION_DAMAGE = 100.0f;

// The installed hook decides which polygons are ignored; without one the line-of-sight default
// applies. Placement tests and the ray in TestBBChange both use this value, so they agree on what
// counts as solid.
unsigned short DefaultIgnoredFlags()
{
    return Orvan_Physics_Object::s_pfnDefaultFlagsOfPolysToIgnore != nullptr
               ? Orvan_Physics_Object::s_pfnDefaultFlagsOfPolysToIgnore()
               : static_cast<unsigned short>(Orvan_LOS_InputData::DEFAULT_FLAGS_TO_IGNORE);
}

const Orvan_Collision_Object* CollisionObjectOfType(int eType, unsigned int uGUID)
{
    return Orvan_Dynamic_Extents::GetCollisionObject(Dosk_Dynamic_Extents::GetCollisionBoxFromBBType(eType), 0, uGUID);
}

// A zero vector comes back unchanged instead of being divided by its length, so damage without a
// direction gives a zero impulse.
Orvan_Vector_3 Unit(const Orvan_Vector_3& v)
{
    const float fLength = v.Length();
    return fLength > 0.0f ? v * (1.0f / fLength) : v;
}
} // namespace

const float Dosk_Dorb_Shape::s_afGummiTestOffsets[9][2] = {
    {0.0f, 0.0f},      {0.0f, 0.6f},      {0.0f, -0.6f},      {0.6f, 0.0f},       {-0.6f, 0.0f},
    {0.4242f, 0.4242f}, {-0.4242f, 0.4242f}, {0.4242f, -0.4242f}, {-0.4242f, -0.4242f},
};

// A state out of range gets the type of entry 0 rather than reading past the table.
int Dosk_Dorb_Shape::BBType(u32 eState) { return eState < COUNT ? BB_TYPE_OF_STATE[eState] : BB_TYPE_OF_STATE[0]; }

// Moves rxPosition to where the new shape would stand and, with bTest, reports whether it fits
// there. Equal types or a missing collision object count as fitting and leave the position alone.
// On failure rxPosition may already have been shifted, so callers pass a copy and discard it when
// the result is false.
bool Dosk_Dorb_Shape::TestBBChange(int eFrom, int eTo, Orvan_Vector_3& rxPosition, bool bTest, unsigned int uGUID,
                                   int iHandleToIgnore, const Orvan_Matrix_3x3& xOrientation)
{
    if (eFrom == eTo)
        return true;
    const Orvan_Collision_Object* pxOld = CollisionObjectOfType(eFrom, uGUID);
    const Orvan_Collision_Object* pxNew = CollisionObjectOfType(eTo, uGUID);
    if (pxOld == nullptr || pxNew == nullptr)
        return true;
    // The shift keeps the feet where they were. If the old box reaches down to 0.5 and the new one
    // to 1.0, y drops by 0.5, and the lowest point stays at the old y + 0.5.
    const Orvan_Bounding_Box& o = pxOld->GetBoundingBox();
    const Orvan_Bounding_Box& n = pxNew->GetBoundingBox();
    // y points down: the maxima are the lowest points.
    rxPosition.y -= n.fMaxY - o.fMaxY;
    if (!bTest)
        return true;
    const bool bGummi = eTo == BB_TYPE_GUMMI;
    const unsigned short uFlags = DefaultIgnoredFlags();
    if (Orvan_Physics_System::CanPlaceSphereStackAt(n, rxPosition, uFlags, FIT_PENETRATION, iHandleToIgnore, bGummi,
                                                    bGummi, bGummi ? &xOrientation : nullptr))
        return true;
    if (bGummi)
    {
        // The first candidate that passes both tests wins. Each is also lifted by 0.1, y being
        // down, so even the centre entry is a new place and not a repeat of the test above.
        // Offsets turn with the orientation, as the gummi box itself does.
        for (const auto& afOffset : s_afGummiTestOffsets)
        {
            const Orvan_Vector_3 xCandidate =
                rxPosition + xOrientation * Orvan_Vector_3(afOffset[0], -0.1f, afOffset[1]);
            if (!Orvan_Physics_System::CanPlaceSphereStackAt(n, xCandidate, uFlags, FIT_PENETRATION, iHandleToIgnore,
                                                             true, true, &xOrientation))
                continue;
            const Orvan_Vector_3 d = xCandidate - rxPosition;
            const float fDistance = d.Length();
            if (fDistance > 0.0f)
            {
                // Room at the candidate is not enough: the straight way to it must be free as
                // well, or he could be put on the far side of a thin wall. A hit short of the
                // candidate rejects it and the next offset is tried.
                Orvan_LOS_InputData xInput;
                xInput.Initialise(rxPosition, d * (1.0f / fDistance), uGUID, fDistance, false, uFlags);
                const Orvan_LOS_OutputData* pxOutput = Orvan_LOS::TestAgainstEnvironment(&xInput);
                if (pxOutput != nullptr && pxOutput->m_fFraction < fDistance)
                    continue;
            }
            rxPosition = xCandidate;
            return true;
        }
        return false;
    }
    // Keep the highest points level instead: only the minima's difference moves it.
    rxPosition.y -= (n.fMinY - o.fMinY) - (n.fMaxY - o.fMaxY);
    // Second try, for a low ceiling. Growing from a box of -0.5 to 0.5 into one of -1 to 1, the
    // first try used y - 0.5; this adds 1.0 and gives y + 0.5, where the top is again at the old y
    // - 0.5.
    return Orvan_Physics_System::CanPlaceSphereStackAt(n, rxPosition, uFlags, FIT_PENETRATION, -1, false, false,
                                                       nullptr);
}

// The variables are static members, so a changed value applies to all Dorbs at once and not to a
// single one.
void Dosk_ServerEntity_Dorb::AddConsoleCommands()
{
    typedef Orvan_CommandConsole OCC;
    OCC::AddVar(u"DorbBall.UnlimitedCalories", &s_bUnlimitedCalories, OCC::REMOVE_AT_RESET, 0);
    OCC::AddVar(u"DorbBall.Gummi.UnlimitedGummiCalories", &s_bUnlimitedGummiCalories, OCC::REMOVE_AT_RESET, 0);
    OCC::AddVar(u"DorbBall.UnlimitedHelium", &s_bUnlimitedHelium, OCC::REMOVE_AT_RESET, 0);
    OCC::AddVar(u"DorbBall.CaloriesLostPerHPDamageTaken", &s_fCaloriesLostPerHPDamageTaken, 0.0f, 100.0f,
                OCC::REMOVE_AT_RESET, 0);
    // The default lies above a range of 0 to 1, which could never give it
    // back once changed: the range is that of its siblings.
    OCC::AddVar(u"DorbBall.HeliumLostPerHPDamageTaken", &s_fHeliumLostPerHPDamageTaken, 0.0f, 100.0f,
                OCC::REMOVE_AT_RESET, 0);
    OCC::AddVar(u"DorbBall.Gummi.GummiCaloriesLostPerHPDamageTaken", &s_fGummiCaloriesLostPerHPDamageTaken, 0.0f,
                100.0f, OCC::REMOVE_AT_RESET, 0);
    OCC::AddVar(u"DorbBall.Gummi.BlastRadius", &s_fGummiBlastRadius, 0.0f, 25.0f, OCC::REMOVE_AT_RESET, 0);
    OCC::AddVar(u"DorbBall.Gummi.BlastDamage", &s_fGummiBlastDamage, 0.0f, 1000.0f, OCC::REMOVE_AT_RESET, 0);
}

Dosk_ServerEntity_Dorb::Dosk_ServerEntity_Dorb(unsigned int uGUID)
    : Orvan_Entity_Server(uGUID), Orvan_ServerEntity_PhysicalObject(uGUID, 0), Dosk_ServerEntity_Player(uGUID, CLASS_DORB)
{
    // These are modes of the switch in Update: 1 lets the player toggle the ball, 3 turns a ball
    // back to normal.
    m_iToggleControl = Dosk_PlayerUpgrades::IsDorbballPermitted() ? 1 : 3;
    s_xList.Insert(this);
}

Dosk_ServerEntity_Dorb::~Dosk_ServerEntity_Dorb() { s_xList.Remove(this); }

// Kind 0 fills the ball's meter and kind 1 the gummi's; another kind is ignored. The result is
// capped at MAX_CALORIES, so a surplus is lost.
void Dosk_ServerEntity_Dorb::AddCalories(f32 fAmount, int iKind)
{
    if (iKind == 0)
        m_fCalories = std::fmin(m_fCalories + fAmount, MAX_CALORIES);
    else if (iKind == 1)
        m_fGummiCalories = std::fmin(m_fGummiCalories + fAmount, MAX_CALORIES);
}

template <class F> static void ForEachLiveDorb(F&& f)
{
    Dosk_ServerEntity_Dorb::s_xList.ForEach([&](Dosk_ServerEntity_Dorb* p) {
        // An entity marked destroyed can still be in the list, as it is removed only by its
        // destructor.
        if (!p->IsDestroyed())
            f(p);
    });
}

// Zero means "leave as it is", here and in the two setters below. The values 1 to 3 are read by
// the switch in Update; another value matches no case there and leaves the ball to itself.
void Dosk_ServerEntity_Dorb::SetDorbballToggleControlForAllDorbs(int iValue)
{
    if (iValue != 0)
        ForEachLiveDorb([iValue](Dosk_ServerEntity_Dorb* p) { p->m_iToggleControl = iValue; });
}

void Dosk_ServerEntity_Dorb::SetDorbballSpeedControlForAllDorbs(int iValue)
{
    if (iValue != 0)
        ForEachLiveDorb([iValue](Dosk_ServerEntity_Dorb* p) { p->m_iSpeedControl = iValue; });
}

// The value 2 makes Update refill the calories to MAX_CALORIES each time.
void Dosk_ServerEntity_Dorb::SetDorbballCalorieControlForAllDorbs(int iValue)
{
    if (iValue != 0)
        ForEachLiveDorb([iValue](Dosk_ServerEntity_Dorb* p) { p->m_iCalorieControl = iValue; });
}

// Tries to change shape and returns silently when it can't, so a caller that needs to know must
// look at m_eBallState afterwards. Despite its name, bForce adds a condition: with it, an empty
// meter refuses the ball or the gummi, and without it these can be entered empty.
void Dosk_ServerEntity_Dorb::ChangeBallState(DOSK_DORB_STATE eState, bool bForce)
{
    if (static_cast<u32>(eState) >= Dosk_Dorb_Shape::COUNT)
        return;
    if (bForce && ((eState == DOSK_DORB_BALL && m_fCalories <= 0.0f) ||
                   (eState == DOSK_DORB_GUMMI && m_fGummiCalories <= 0.0f)))
        return;
    const Dosk_ClientEntity_Dorb* pxClient = Dosk_ClientEntity_Dorb::s_xList.FindLive(GetGUID());
    // The client has not caught up yet: the request comes again.
    if (pxClient != nullptr && pxClient->GetBallState() != m_eBallState)
        return;
    const int eOldType = Dosk_Dorb_Shape::BBType(m_eBallState);
    const int eNewType = Dosk_Dorb_Shape::BBType(eState);
    // Room is tested just for the ball returning to normal and for a change into gummi; the other
    // changes go ahead untested. This must come before the state is touched, so that a refusal
    // leaves the shape, the meters and the immunity as they were.
    if ((m_eBallState == DOSK_DORB_BALL && eState == DOSK_DORB_NORMAL) || eState == DOSK_DORB_GUMMI)
    {
        Orvan_Vector_3 xPosition = GetPosition();
        const int iHandle = pxClient != nullptr ? pxClient->GetPhysicsHandle() : -1;
        if (!Dosk_Dorb_Shape::TestBBChange(eOldType, eNewType, xPosition, true, GetGUID(), iHandle, GetOrientation()))
            return;
        // Holds the place found by the fit test, which may differ from GetPosition(). The entity
        // itself is not moved here.
        m_xUnballPosition = xPosition;
    }
    const DOSK_DORB_STATE eOld = m_eBallState;
    // Helium does not carry over: leaving the shape empties the meter, even when he lets go with
    // some left.
    if (eOld == DOSK_DORB_HELIUM && eState != DOSK_DORB_HELIUM)
        m_fHelium = 0.0f;
    if (eOld == DOSK_DORB_NORMAL && eState != DOSK_DORB_NORMAL)
        EndImmunity();
    m_eBallState = eState;
    if (eOldType != eNewType)
        SetBBType(static_cast<u32>(eNewType));
    // The flag is set by an active buddy of another character type giving his line. Until one has
    // done so, the announcement plays again at the next change into the ball.
    if (eState == DOSK_DORB_BALL && !(m_uServerDorbFlags & FIRST_BALL_SPOKEN))
    {
        PlayAnnouncedDialogueEvent(LINE_FIRST_BALL);
        Dosk_ServerActor_NPC::s_xBuddies.ForEach([&](Dosk_ServerActor_NPC* pxBuddy) {
            if (!pxBuddy->IsDestroyed() && pxBuddy->IsActive() && pxBuddy->GetCharacterType() != GetCharacterType())
            {
                pxBuddy->PlayDialogueEvent(LINE_FIRST_BALL);
                m_uServerDorbFlags |= FIRST_BALL_SPOKEN;
            }
        });
    }
    if (eState == DOSK_DORB_HELIUM && !(m_uServerDorbFlags & FIRST_HELIUM_SPOKEN))
    {
        PlayAnnouncedDialogueEvent(LINE_FIRST_HELIUM);
        m_uServerDorbFlags |= FIRST_HELIUM_SPOKEN;
    }
}

// Makes the same two attempts as TestBBChange, feet level and then tops level, on a copy of the
// position. Here a missing collision object means no, where TestBBChange says yes.
bool Dosk_ServerEntity_Dorb::FitsNormalShape()
{
    Orvan_Vector_3 xPosition = GetPosition();
    const int eFrom = Dosk_Dorb_Shape::BBType(m_eBallState);
    const Orvan_Collision_Object* pxOld = CollisionObjectOfType(eFrom, GetGUID());
    const Orvan_Collision_Object* pxNew = CollisionObjectOfType(0, GetGUID());
    if (pxOld == nullptr || pxNew == nullptr)
        return false;
    const Orvan_Bounding_Box& o = pxOld->GetBoundingBox();
    const Orvan_Bounding_Box& n = pxNew->GetBoundingBox();
    const unsigned short uFlags = DefaultIgnoredFlags();
    xPosition.y -= n.fMaxY - o.fMaxY;
    if (Orvan_Physics_System::CanPlaceSphereStackAt(n, xPosition, uFlags, FIT_PENETRATION, -1, false, false, nullptr))
        return true;
    xPosition.y -= (n.fMinY - o.fMinY) - (n.fMaxY - o.fMaxY);
    return Orvan_Physics_System::CanPlaceSphereStackAt(n, xPosition, uFlags, FIT_PENETRATION, -1, false, false,
                                                       nullptr);
}

// A location taken while floating on helium is refused outright. In the other special shapes a
// tested location must also have room for the normal shape; after that the player's own rules
// decide.
bool Dosk_ServerEntity_Dorb::CanStoreRespawnLocation(bool bTest)
{
    if (m_eBallState == DOSK_DORB_HELIUM)
        return false;
    if (bTest && m_eBallState != DOSK_DORB_NORMAL && !FitsNormalShape())
        return false;
    return Dosk_ServerEntity_Player::CanStoreRespawnLocation(bTest);
}

u32 Dosk_ServerEntity_Dorb::ChooseDamageFlinchMove(const Dosk_Msg_Damage* pxDamage)
{
    return m_eBallState != DOSK_DORB_NORMAL ? 0 : Dosk_ServerEntity_Player::ChooseDamageFlinchMove(pxDamage);
}

// Prefers the feet position of the live client entity, and falls back on the server's position
// when there is none.
Orvan_Vector_3 Dosk_ServerEntity_Dorb::GetVTPosition() const
{
    if (const Dosk_ClientEntity_Dorb* pxClient = Dosk_ClientEntity_Dorb::s_xList.FindLive(GetGUID()))
        return pxClient->GetFeetPos();
    return GetPosition();
}

// Showing him again does not bring the earlier shape back; he stays normal.
void Dosk_ServerEntity_Dorb::HandleHideForCutscene(bool bHide)
{
    if (bHide && m_eBallState != DOSK_DORB_NORMAL)
        ChangeBallState(DOSK_DORB_NORMAL, true);
}

void Dosk_ServerEntity_Dorb::Update()
{
    Dosk_ServerEntity_Player::Update();
    const Dosk_ClientEntity_Dorb* pxClient = Dosk_ClientEntity_Dorb::s_xList.FindLive(GetGUID());
    // Request bits are not cleared in this method; they stand until the next command message
    // replaces them. A change that ChangeBallState declined is therefore tried again on the next
    // Update while the bit is still set.
    switch (m_iToggleControl)
    {
    case 1:
        if (m_uServerDorbFlags & REQUEST_BALL)
        {
            // The request works as a toggle: ball to normal, normal or gummi to ball. In the
            // helium and invulnerable shapes it does nothing.
            if (m_eBallState == DOSK_DORB_BALL)
                ChangeBallState(DOSK_DORB_NORMAL, true);
            else if (m_eBallState == DOSK_DORB_NORMAL || m_eBallState == DOSK_DORB_GUMMI)
                ChangeBallState(DOSK_DORB_BALL, true);
        }
        // An empty ball unrolls, but a slam or boost still running on the client is allowed to
        // finish first. Without a client entity there is nothing to wait for.
        if (m_eBallState == DOSK_DORB_BALL && m_fCalories <= 0.0f &&
            !(pxClient != nullptr && (pxClient->GetDorbFlags() & (Dosk_ClientEntity_Dorb::FLAG_SLAMMING |
                                                                  Dosk_ClientEntity_Dorb::FLAG_BOOSTING))))
            ChangeBallState(DOSK_DORB_NORMAL, true);
        break;
    case 2:
        // Not forced, so the ball is entered even with no calories, and the check for an empty
        // ball in case 1 does not apply in this mode.
        if (!Dosk_Dorb_Shape::IsBall(m_eBallState))
            ChangeBallState(DOSK_DORB_BALL, false);
        break;
    case 3:
        if (m_eBallState == DOSK_DORB_BALL)
            ChangeBallState(DOSK_DORB_NORMAL, true);
        break;
    default:
        break;
    }
    if (m_eBallState == DOSK_DORB_HELIUM)
    {
        m_fHelium -= HELIUM_LOSS_PER_SECOND * Orvan_Timers::s_fGameTime;
        // The change can be put off while the client lags, and the meter may sink below zero
        // meanwhile; ChangeBallState resets it to zero once the change succeeds.
        if (m_fHelium <= 0.0f || (m_uServerDorbFlags & REQUEST_HELIUM_RELEASE))
            ChangeBallState(DOSK_DORB_NORMAL, true);
    }
    // One request bit both starts and ends the gummi shape. The else matters: without it, the
    // request that has just ended the shape could start it again in the same Update.
    if (m_eBallState == DOSK_DORB_GUMMI)
    {
        if (m_fGummiCalories <= 0.0f || (m_uServerDorbFlags & REQUEST_GUMMI))
            ChangeBallState(DOSK_DORB_NORMAL, true);
    }
    else if ((m_eBallState == DOSK_DORB_NORMAL || m_eBallState == DOSK_DORB_BALL) &&
             (m_uServerDorbFlags & REQUEST_GUMMI))
        ChangeBallState(DOSK_DORB_GUMMI, true);
    if (m_eBallState == DOSK_DORB_BALL && m_fCalories < 0.0f)
        m_fCalories = 0.0f;
    // The rolling ball and the gummi collect pickups by touch.
    if (Dosk_Dorb_Shape::IsBall(m_eBallState) || m_eBallState == DOSK_DORB_GUMMI)
        Dosk_ServerEntity_PickupObject::s_xList.ForEach([&](Dosk_ServerEntity_PickupObject* p) {
            if (!p->IsDestroyed() && p->CanUse(this, nullptr))
                p->Use(this);
        });
    // The refills come after the checks above, so an empty meter is acted on before it is filled.
    // fmax raises a low value and leaves a higher one alone.
    if (m_iCalorieControl == 2 || s_bUnlimitedCalories)
        m_fCalories = std::fmax(m_fCalories, MAX_CALORIES);
    if (s_bUnlimitedGummiCalories)
        m_fGummiCalories = std::fmax(m_fGummiCalories, MAX_CALORIES);
    if (s_bUnlimitedHelium)
        m_fHelium = std::fmax(m_fHelium, 100.0f);
    UpdateLowHealthLine(LINE_LOW_HEALTH);
    // Two thresholds keep the line from repeating around one value. It plays at 200 or less and is
    // armed again above 300: falling to 190 speaks, climbing to 250 and falling back is silent,
    // and after 310 the next fall to 200 speaks again.
    if (!(m_uServerDorbFlags & LOW_CALORIES_SPOKEN) && m_fCalories <= LOW_CALORIES)
    {
        m_uServerDorbFlags |= LOW_CALORIES_SPOKEN;
        PlayAnnouncedDialogueEvent(LINE_LOW_CALORIES);
    }
    else if (m_fCalories > LOW_CALORIES_REARM)
        m_uServerDorbFlags &= ~LOW_CALORIES_SPOKEN;
}

// The data is a big-endian float amount followed by the shape that spent it. The shape comes from
// the message and not from m_eBallState, so a spend arriving after a change is still charged to
// the right meter.
void Dosk_ServerEntity_Dorb::HandleMeterSpend(const u8* p)
{
    const float fAmount = Orvan_BE_ReadF32(p);
    const u32 uShape = Orvan_BE_ReadU32(p + 4);
    // A NaN in a meter would make the "<= 0" tests in Update false for good, and the shape would
    // never run out.
    if (!std::isfinite(fAmount))
        return;
    if (Dosk_Dorb_Shape::IsBall(uShape))
    {
        // In mode 2 the ball rolls for free, except in game type 8. Otherwise the meter is held
        // between 0 and MAX_CALORIES: spending 50 with 30 left gives 0.
        if (!(m_iToggleControl == 2 && Dosk_Settings::s_eGameType != 8))
            m_fCalories = std::fmin(std::fmax(m_fCalories - fAmount, 0.0f), MAX_CALORIES);
    }
    else if (uShape == DOSK_DORB_HELIUM)
        m_fHelium -= fAmount;
    else if (uShape == DOSK_DORB_GUMMI)
        m_fGummiCalories -= fAmount;
}

// The size is checked before anything is read. The part shared by all players is handled first,
// then Dorb's own word.
void Dosk_ServerEntity_Dorb::HandleCommand(const Orvan_Message* pxMessage)
{
    if (!pxMessage->HasData(Dosk_ClientEntity_Dorb_CommandMessage::SIZE))
        return;
    const u8* p = pxMessage->GetData();
    HandlePlayerCommandMessage(p, pxMessage->uDataSize);
    const u32 uWord = Orvan_BE_ReadU32(p + Dosk_ClientEntity_Dorb_CommandMessage::OFFSET_DORB);
    const u32 uRequests = REQUEST_BALL | REQUEST_HELIUM_RELEASE | REQUEST_GUMMI;
    // The bits are replaced, not added, so a request the client no longer sends goes away. They
    // are copied by mask, so the REQUEST_ values must be the same in the message word and in
    // m_uServerDorbFlags.
    m_uServerDorbFlags = (m_uServerDorbFlags & ~uRequests) | (uWord & uRequests);
    // The blast is carried out at once and is not stored as a request. It costs 100 gummi
    // calories, stopping at zero, so 60 become 0. With y pointing down, the offset of -1 puts the
    // centre above his position.
    if (uWord & Dosk_ClientEntity_Dorb_CommandMessage::REQUEST_GUMMI_BLAST)
    {
        m_fGummiCalories = std::fmax(0.0f, m_fGummiCalories - GUMMI_BLAST_COST);
        Dosk_Damage_System::Explode(GetGUID(), GetPosition() + Orvan_Vector_3(0.0f, -1.0f, 0.0f), s_fGummiBlastRadius,
                                    s_fGummiBlastDamage, static_cast<DOSK_DAMAGETYPE>(11), true, false, 3, 0x300);
    }
}

// Dorb's own two types end here and count as handled even when the data is too short. The others
// go on to the player class, some after a return to the normal shape.
bool Dosk_ServerEntity_Dorb::HandleMessage(const Orvan_Message* pxMessage)
{
    if (pxMessage == nullptr)
        return false;
    switch (pxMessage->uType)
    {
    case Dosk_Dorb_MeterSpend::TYPE:
        if (pxMessage->HasData(Dosk_Dorb_MeterSpend::SIZE))
            HandleMeterSpend(pxMessage->GetData());
        return true;
    case MSG_COMMAND:
        HandleCommand(pxMessage);
        return true;
    case MSG_MOVE_START:
        // The second word of the message names the move. For the death volume he goes back to
        // normal before the player class handles the move, and a message under 8 bytes skips this
        // check.
        if (m_eBallState != DOSK_DORB_NORMAL && pxMessage->HasData(8) &&
            Orvan_BE_ReadU32(pxMessage->GetData() + 4) == MOVE_DEATH_VOLUME)
            ChangeBallState(DOSK_DORB_NORMAL, true);
        return Dosk_ServerEntity_Player::HandleMessage(pxMessage);
    case MSG_DEACTIVATE:
    case MSG_HIDE:
        if (m_eBallState != DOSK_DORB_NORMAL)
            ChangeBallState(DOSK_DORB_NORMAL, true);
        return Dosk_ServerEntity_Player::HandleMessage(pxMessage);
    default:
        return Dosk_ServerEntity_Player::HandleMessage(pxMessage);
    }
}

// Sends the impulse as three big-endian floats and a flag word. A message without a data buffer is
// not sent, so it has to be destroyed here.
void Dosk_ServerEntity_Dorb::SendKnockBack(const Orvan_Vector_3& xImpulse) const
{
    Orvan_Message* pxMessage = Orvan_Network::CreateMessage(Dosk_ClientEntity_Player::MSG_IMPULSE, 16,
                                                            GetClassification(), nullptr);
    if (pxMessage == nullptr)
        return;
    if (u8* p = pxMessage->GetData())
    {
        Orvan_BE_WriteF32(p, xImpulse.x);
        Orvan_BE_WriteF32(p + 4, xImpulse.y);
        Orvan_BE_WriteF32(p + 8, xImpulse.z);
        Orvan_BE_WriteU32(p + 12, 0x40000000u);
        Send(pxMessage, GetGUID());
    }
    else
        Orvan_Network::DestroyMessage(pxMessage);
}

// In the normal shape damage goes straight to the player class. In the other vulnerable shapes it
// is scaled first and may cause a knock-back or a gummi hit reaction. Forced damage passes the
// immunity checks and is not scaled, but even that does nothing to the invulnerable ball.
void Dosk_ServerEntity_Dorb::TakeDamageByMessage(const Dosk_Msg_Damage* pxDamage)
{
    if (pxDamage == nullptr)
        return;
    const bool bForced = (pxDamage->uFlags & DAMAGE_FORCED) != 0;
    if (!bForced && IsImmune())
        return;
    switch (m_eBallState)
    {
    case DOSK_DORB_NORMAL:
        Dosk_ServerEntity_Player::TakeDamageByMessage(pxDamage);
        return;
    case DOSK_DORB_BALL_INVULNERABLE:
        return;
    default:
        break;
    }
    if (!bForced && Dosk_Msg_Damage::IsImmune(GetDamageImmunityMask(), pxDamage->uType))
        return;
    // With the default factors, 20 damage becomes 10 as a ball, 40 on helium and 5 as gummi.
    const float fScale = m_eBallState == DOSK_DORB_BALL     ? s_fCaloriesLostPerHPDamageTaken
                         : m_eBallState == DOSK_DORB_HELIUM ? s_fHeliumLostPerHPDamageTaken
                                                            : s_fGummiCaloriesLostPerHPDamageTaken;
    Dosk_Msg_Damage xScaled = *pxDamage;
    if (!bForced)
        xScaled.fDamage *= fScale;
    // Taken before the player class handles the damage, since that may alter the shape, as
    // MakeDeadByMessage does. The reaction below belongs to the shape that was hit.
    const DOSK_DORB_STATE eShape = m_eBallState;
    Dosk_ServerEntity_Player::TakeDamageByMessage(&xScaled);
    const bool bKnockBack = (pxDamage->uFlags & Dosk_Msg_Damage::KNOCK_BACK) != 0;
    // The push uses the unscaled damage: 40 damage gives the ball an impulse of 6 and the helium
    // shape one of 40. The gummi reaction below looks at the scaled damage instead, so by default
    // it takes 400 unforced damage to reach its limit of 100.
    if (eShape == DOSK_DORB_BALL && bKnockBack)
        SendKnockBack(Unit(pxDamage->xDirection) * (KNOCK_BACK_BALL * pxDamage->fDamage));
    else if (eShape == DOSK_DORB_HELIUM && bKnockBack)
        SendKnockBack(Unit(pxDamage->xDirection) * pxDamage->fDamage);
    else if (eShape == DOSK_DORB_GUMMI && xScaled.fDamage >= GUMMI_HIT_REACTION_DAMAGE)
    {
        const Orvan_Vector_3& d = pxDamage->xDirection;
        // The heading is an angle about the vertical, 0 along +z and a quarter turn along +x. A
        // blow straight up or down has none, so his own orientation supplies it, and 0 remains if
        // that is vertical too.
        float fHeading = 0.0f;
        if (d.x != 0.0f || d.z != 0.0f)
            fHeading = std::atan2(d.x, d.z);
        else
        {
            const Orvan_Matrix_3x3& M = GetOrientation();
            if (M[2] != 0.0f || M[8] != 0.0f)
                fHeading = std::atan2(M[2], M[8]);
        }
        Orvan_Message* pxMessage =
            Orvan_Network::CreateMessage(Dosk_Dorb_GummiHit::TYPE, Dosk_Dorb_GummiHit::SIZE, GetClassification(), nullptr);
        if (pxMessage == nullptr)
            return;
        if (u8* p = pxMessage->GetData())
        {
            Orvan_BE_WriteF32(p, fHeading);
            Orvan_BE_WriteF32(p + 4, xScaled.fDamage);
            Send(pxMessage, Orvan_Message::TO_SENDERS_CLIENT);
        }
        else
            Orvan_Network::DestroyMessage(pxMessage);
    }
}

void Dosk_ServerEntity_Dorb::MakeDeadByMessage(const Dosk_Msg_Damage* pxDamage)
{
    if (m_eBallState != DOSK_DORB_NORMAL)
    {
        // The change may still be declined, for want of room or because the client lags; death
        // goes ahead regardless. The update is sent first so that the new shape is reported before
        // the player class deals with the death.
        ChangeBallState(DOSK_DORB_NORMAL, false);
        MakeClientUpdateMessage();
    }
    Dosk_ServerEntity_Player::MakeDeadByMessage(pxDamage);
}

// One routine both reads and writes, so the order of the calls is the format. Version 0 ends after
// the shape; version 1 adds the gummi meter and the three controls. Values pass through locals, so
// a failed read leaves Dorb's own members untouched.
void Dosk_ServerEntity_Dorb::DescribeRecord(Orvan_RecordCodec& rxRecord)
{
    const i32 iVersion = rxRecord.Version(RECORD_VERSION);
    if (rxRecord.IsReading() && (iVersion < 0 || iVersion > RECORD_VERSION))
    {
        rxRecord.Fail("unknown Dorb version");
        return;
    }
    Dosk_ServerEntity_Player::DescribeRecord(rxRecord);
    u32 uFlags = m_uServerDorbFlags;
    f32 fCalories = m_fCalories, fHelium = m_fHelium, fGummi = m_fGummiCalories;
    u32 uState = m_eBallState;
    i32 iToggle = m_iToggleControl, iSpeed = m_iSpeedControl, iCalorieRule = m_iCalorieControl;
    rxRecord.U32(uFlags).F32(fCalories).F32(fHelium).U32(uState);
    if (!rxRecord.IsReading() || iVersion >= 1)
        rxRecord.F32(fGummi).I32(iToggle).I32(iSpeed).I32(iCalorieRule);
    if (!rxRecord.IsReading() || !rxRecord.Ok())
        return;
    // A meter that is not a number comes back empty.
    const auto Meter = [](f32 f) { return std::isfinite(f) ? f : 0.0f; };
    // Requests are momentary and belong to the last command, so they are not restored; the flags
    // for lines already spoken are.
    m_uServerDorbFlags = uFlags & ~(REQUEST_BALL | REQUEST_HELIUM_RELEASE | REQUEST_GUMMI);
    m_fCalories = Meter(fCalories);
    m_fHelium = Meter(fHelium);
    // Goes through ChangeBallState so that the collision box follows the shape, and unforced so
    // that an empty meter does not refuse it. A number out of range keeps the present shape.
    if (uState < Dosk_Dorb_Shape::COUNT)
        ChangeBallState(static_cast<DOSK_DORB_STATE>(uState), false);
    if (iVersion < 1)
        return;
    m_fGummiCalories = Meter(fGummi);
    m_iToggleControl = iToggle;
    // A speed control outside 0 to 3 is dropped and the present one kept.
    if (iSpeed >= 0 && iSpeed < 4)
        m_iSpeedControl = iSpeed;
    m_iCalorieControl = iCalorieRule;
}

void Dosk_ServerEntity_Dorb::MakeClientUpdateMessage()
{
    Orvan_Message* pxMessage =
        Orvan_Network::CreateMessage(MSG_CLIENT_UPDATE, Dosk_Message_Dorb_ClientUpdate::SIZE, GetClassification(), nullptr);
    if (pxMessage == nullptr)
        return;
    if (pxMessage->GetData() == nullptr)
    {
        Orvan_Network::DestroyMessage(pxMessage);
        return;
    }
    Dosk_Message_Dorb_ClientUpdate xUpdate;
    xUpdate.FillIn_Dorb(this);
    xUpdate.Write(pxMessage->GetData());
    // Reset only after the message has been filled in and written, so flags raised since the last
    // update are still present while it is built. When no message can be made, the early returns
    // leave them for the next one.
    if (m_pxBrain != nullptr)
        m_pxBrain->ResetCodeAnimFlags();
    Send(pxMessage, Orvan_Message::TO_SENDERS_CLIENT);
}
