/*
 * Pulls Pimm to a grapple point in two steps: a throw that turns him towards it on the spot, and a
 * flight that carries him there. The entity holds the target and its node, and the shared base
 * turns them into a world position, which both moves ask for in Start. The flight fixes that
 * position in Start together with the beam, the sounds and the first distance. Update then
 * measures his progress, HasFinished judges it, and Finish and Abort both clean up through
 * EndFlight.
 */
#include "game/characters/Dosk_Pimm_Grapple_Moves.h"

#include "engine/core/Orvan_Maths.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/core/Orvan_Timers.h"
#include "engine/entity/Orvan_Attractor_System.h"
#include "engine/particles/Orvan_PFX_Entity_Effect.h"
#include "engine/physics/Orvan_Physics_Object.h"
#include "engine/sound/Orvan_Sound_Event_System.h"
#include "game/actors/Dosk_Move_Attractor.h"
#include "game/characters/Dosk_ClientEntity_Pimm.h"
#include "game/characters/Dosk_Pimm_Moves.h"
#include "game/core/Dosk_Rumble_System.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

using namespace Dosk_Pimm_MoveSupport;

namespace
{
constexpr u32 NO_USE_TARGET = 999;
constexpr u32 RUMBLE_HOOKED = 2;
constexpr unsigned short EFFECT_FLAGS = 15;
const Orvan_Matrix_3x3 IDENTITY(1, 0, 0, 0, 1, 0, 0, 0, 1);

// The grapple upgrade, a target, and no use or revive claiming the button.
bool CanGrapple(const Dosk_ClientEntity_Pimm* pxPimm)
{
    // The null test stands before the getters, so callers may pass the result of GetPimm
    // unchecked.
    return HasUpgrade(UPGRADE_GRAPPLE) && pxPimm != nullptr && pxPimm->GetGrappleTarget() != 0 &&
           pxPimm->GetUseTargetGuid() == NO_USE_TARGET;
}
} // namespace

Dosk_Pimm_Move_Grapple::Dosk_Pimm_Move_Grapple(Dosk_Movement_System* pxSystem, unsigned int uHash, u32 uAnim,
                                               u32 uSetFlags)
    : Dosk_Move(pxSystem, uHash)
{
    m_uAnim = uAnim;
    SetFlags(uSetFlags);
}

Dosk_Move* Dosk_Pimm_Move_Grapple::Update()
{
    // An owner that is not a Pimm skips the request, yet the base update still runs.
    if (Dosk_ClientEntity_Pimm* pxPimm = GetPimm(*this))
        pxPimm->RequestVigilo();
    return Dosk_Move::Update();
}

bool Dosk_Pimm_Move_Grapple::GetGrapplePoint(Orvan_Vector_3& rxOut) const
{
    // rxOut is written on success alone, so a caller must test the result before it uses the
    // point.
    const Dosk_ClientEntity_Pimm* pxPimm = GetPimm(*this);
    if (pxPimm == nullptr || pxPimm->GetGrappleTarget() == 0)
        return false;
    const Orvan_Attractor_Compiled* pxPoint = Dosk_Move_Attractor::Find(pxPimm->GetGrappleTarget());
    // The attractor has two nodes.
    const u32 uNode = pxPimm->GetGrappleTargetIndex();
    if (pxPoint == nullptr || uNode >= 2)
        return false;
    rxOut = pxPoint->m_axNodes[uNode].m_xPosition;
    return true;
}

// ---------------------------------------------------------------------------
// The throws

Dosk_Pimm_Move_GrappleThrow::Dosk_Pimm_Move_GrappleThrow(Dosk_Movement_System* pxSystem, unsigned int uHash, u32 uAnim)
    : Dosk_Pimm_Move_Grapple(pxSystem, uHash, uAnim, FLAG_NO_GRAVITY | FLAG_FOLLOW_ANIM_TIME)
{
}

bool Dosk_Pimm_Move_GrappleThrow::ShouldStart(const Dosk_Msg_Move_Start* pxMsg)
{
    if (!Dosk_Move::ShouldStart(pxMsg))
        return false;
    const Dosk_ClientEntity_Pimm* pxPimm = GetPimm(*this);
    // CanGrapple has to come first: it is also the null test for the flag read after it.
    return CanGrapple(pxPimm) && (pxPimm->GetActorFlags() & Dosk_ClientEntity_Pimm::ACTOR_FLAG_GRAPPLE_REQUESTED) != 0;
}

bool Dosk_Pimm_Move_GrappleThrow::Start(const Dosk_Msg_Move_Start* pxMsg)
{
    Dosk_ClientEntity_Pimm* pxPimm = GetPimm(*this);
    if (pxPimm == nullptr)
        return false;
    pxPimm->RequestVigilo();
    if (!Dosk_Move::Start(pxMsg))
        return false;
    // He turns to face the point, where he stands.
    Orvan_Vector_3 g;
    // Without a point the throw still starts, but he keeps his facing.
    if (GetGrapplePoint(g))
    {
        Orvan_Vector_3 d = g - pxPimm->GetCurrentPosition();
        // The height is dropped so that he turns without leaning: a point at offset (3, 4, 0)
        // gives the direction (3, 0, 0).
        d.y = 0.0f;
        Orvan_Matrix_3x3 R;
        Orvan_Maths::OrientationFromDirection(R, d);
        SetTargetPosAndOri(pxPimm->GetCurrentPosition(), R);
    }
    return true;
}

// ---------------------------------------------------------------------------
// The flight

Dosk_Pimm_Move_GrappleFly::Dosk_Pimm_Move_GrappleFly(Dosk_Movement_System* pxSystem)
    : Dosk_Pimm_Move_Grapple(pxSystem, HASH, 186, FLAG_NO_GRAVITY)
{
    // The flight computes no velocity of its own; it gives the base move this speed here and the
    // target in Start.
    m_fApproachSpeed = FLY_SPEED;
}

Dosk_Pimm_Move_GrappleFly::~Dosk_Pimm_Move_GrappleFly()
{
    // Covers a move destroyed in mid-flight. EndFlight sets the handle to -1, so a sound it has
    // stopped is not stopped again here.
    if (m_iFlySound != -1)
        Orvan_Sound_Event_System::Stop(m_iFlySound);
}

bool Dosk_Pimm_Move_GrappleFly::ShouldStart(const Dosk_Msg_Move_Start* pxMsg)
{
    // The request flag is not tested here, unlike in the throw: the upgrade, a target and a free
    // button are enough once the base agrees.
    return Dosk_Move::ShouldStart(pxMsg) && CanGrapple(GetPimm(*this));
}

bool Dosk_Pimm_Move_GrappleFly::Start(const Dosk_Msg_Move_Start* pxMsg)
{
    Dosk_ClientEntity_Pimm* pxPimm = GetPimm(*this);
    if (pxPimm == nullptr)
        return false;
    pxPimm->RequestVigilo();
    Orvan_Vector_3 g;
    // If the point has gone, Start fails here, before an effect, a beam or a sound exists that
    // would need undoing.
    if (!Dosk_Move::Start(pxMsg) || !GetGrapplePoint(g))
        return false;
    Orvan_PFX_Entity_Effect::Create(g, IDENTITY, ARRIVAL_PFX, nullptr, EFFECT_FLAGS);
    Dosk_Rumble_System::PlayRumble(static_cast<DoskRumbleEffect>(RUMBLE_HOOKED), pxPimm->GetGUID());
    pxPimm->CreateGrappleBeam(g);
    // The point is fixed from here on; Update and HasFinished measure against it and do not look
    // the attractor up again.
    SetTargetPosAndOri(g, pxPimm->GetCurrentOrientation());
    m_fSlowTime = 0.0f;
    const Orvan_Vector_3 p = pxPimm->GetCurrentPosition();
    // The starting distance is the baseline for the first Update. Left at 0, it would make that
    // update count him as pushed away and end the flight.
    m_fLastDistanceSq = (g - p).LengthSquared();
    PlaySoundOnce(SOUND_HOOKED, g);
    if (const Orvan_Sound_Event* pxEvent = Orvan_Sound_Event_Lookup::FindEvent_CalledByMacro(SOUND_FLY, false))
        Orvan_Sound_Event_System::PlayEvent(pxEvent, &m_iFlySound, &p, 1.0f);
    return true;
}

Dosk_Move* Dosk_Pimm_Move_GrappleFly::Update()
{
    // Neither the stuck rule nor the time-out ends the flight.
    m_fStuckTime = 1.0e30f;
    m_fTimeOut = 1.0e30f;
    const Dosk_ClientEntity_Actor* pxOwner = GetOwner();
    const Orvan_Physics_Object* pxBody = pxOwner != nullptr ? pxOwner->GetPhysicsObject() : nullptr;
    if (pxBody == nullptr)
        return nullptr;
    Orvan_Vector_3 v, w;
    pxBody->GetVelocities(v, w);
    const Orvan_Vector_3 d = m_xTargetPos - pxOwner->GetCurrentPosition();
    const float fLength = d.Length();
    // At zero distance there is no direction to normalise, and the guard avoids the division.
    const Orvan_Vector_3 u = fLength > 0.0f ? d * (1.0f / fLength) : d;
    // The part of his velocity along the line to the point. With u = (1, 0, 0) and v = (3, 0, 4)
    // it is (3, 0, 0): 9 is under 25, so he counts as slow although his full speed is 5. The sign
    // is lost in the squared length, so moving away fast is left to the distance test.
    const Orvan_Vector_3 xTowards = u * u.Dot(v);
    if (xTowards.LengthSquared() < SLOW_SPEED * SLOW_SPEED)
        m_fSlowTime += Orvan_Timers::s_fGameTime;
    else
        m_fSlowTime = 0.0f;
    // Pushed further away: the flight ends at the next test.
    if (d.LengthSquared() > m_fLastDistanceSq)
        m_fSlowTime = SLOW_TIME;
    else
        m_fLastDistanceSq = d.LengthSquared();
    return Dosk_Pimm_Move_Grapple::Update();
}

bool Dosk_Pimm_Move_GrappleFly::HasFinished() const
{
    const Dosk_ClientEntity_Actor* pxOwner = GetOwner();
    // The owner is tested before his position is read. Arrival compares squares: 0.4 away gives
    // 0.16, under 0.25, and ends the flight.
    return m_fSlowTime >= SLOW_TIME || pxOwner == nullptr ||
           (pxOwner->GetCurrentPosition() - m_xTargetPos).LengthSquared() < ARRIVED * ARRIVED;
}

void Dosk_Pimm_Move_GrappleFly::EndFlight()
{
    if (m_iFlySound != -1)
        Orvan_Sound_Event_System::Stop(m_iFlySound);
    // Forgetting the handle lets the destructor run later without stopping the same sound twice.
    m_iFlySound = -1;
    if (Dosk_ClientEntity_Pimm* pxPimm = GetPimm(*this))
    {
        PlaySoundOnce(SOUND_END, pxPimm->GetCurrentPosition());
        pxPimm->DestroyGrappleBeam();
    }
}

void Dosk_Pimm_Move_GrappleFly::Finish()
{
    EndFlight();
    Dosk_Move::Finish();
}

void Dosk_Pimm_Move_GrappleFly::Abort()
{
    EndFlight();
    Dosk_Move::Abort();
}
