/*
 * Picks spots around a target for a fighting NPC and sends it there through a movement child,
 * turning the NPC to face the target meanwhile. StrafeStartMoveMelee and StrafeStartMoveRanged
 * each choose a random distance and angle, then hand the point to CreateMovementBehaviour, which
 * builds the child. Later calls to the StrafeControl methods clear that child away once it has
 * finished or failed. The ranged one also paces new moves with m_fStrafeTimer, which aborting or
 * replacing a strafe sets back to zero.
 */
#include "ai/game/Rulk_Project_Behaviour_Strafe.h"

#include "ai/core/Rulk_Project_Actor.h"
#include "ai/core/Rulk_Project_Brain.h"
#include "ai/core/Rulk_Project_Tactical_System.h"
#include "ai/core/Rulk_Project_World.h"
#include "ai/game/Rulk_Project_Behaviour_Shared.h"
#include "engine/core/Orvan_Maths.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/core/Orvan_Random.h"
#include "engine/entity/Orvan_Network.h"

#include <cmath>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

using namespace Rulk_Project_Shared;

namespace
{
constexpr float QUARTER_PI = 0.78539816f;

// u turned about the vertical by theta, flattened.
Orvan_Vector_3 Turned(const Orvan_Vector_3& u, float fTheta)
{
    const float c = std::cos(fTheta);
    const float s = std::sin(fTheta);
    return {u.x * c - u.z * s, 0.0f, u.z * c + u.x * s};
}
} // namespace

// Gives up strafe control only: children and the strafe timer are left as they are.
void Rulk_Project_Behaviour_Strafe::Deactivate() { m_pxBrain->SetStrafeControl(false, {0.0f, 0.0f, 0.0f}); }

void Rulk_Project_Behaviour_Strafe::Pause() { m_pxBrain->SetStrafeControl(false, {0.0f, 0.0f, 0.0f}); }

void Rulk_Project_Behaviour_Strafe::WorkingBand(int iAttackType, float& rfMin, float& rfMax) const
{
    float fMin = 0.0f;
    float fMax = 0.0f;
    m_pxBrain->GetAttackRange(iAttackType, fMin, fMax);
    // Both ends move inwards by a fifth of the full width, so a range of 2 to 12 becomes 4 to 10.
    rfMin = fMin + 0.2f * (fMax - fMin);
    rfMax = fMax - 0.2f * (fMax - fMin);
}

void Rulk_Project_Behaviour_Strafe::StrafePerFrameUpdate(float fDt, u32 uTargetGUID, bool bForce)
{
    const Rulk_Project_Actor* pxActor = m_pxBrain->GetActor();
    if (!pxActor)
        return;
    const Rulk_Project_NPCState* pxNPC = pxActor->GetNPCState();
    // Without bForce the turn happens only while the actor's strafe control flag is set, so an NPC
    // that is not strafing keeps its own facing.
    const bool bStrafing = pxNPC && (pxNPC->uFlags & Rulk_Project_NPCState::FLAG_STRAFE_CONTROL);
    if (!bStrafing && !bForce)
        return;
    // 999 stands for no target, so it is never looked up.
    const Rulk_Project_Actor* pxTarget = uTargetGUID == 999 ? nullptr : Rulk_Project_World::Get().FindActor(uTargetGUID);
    if (!pxTarget)
        return;
    if (Rulk_Project_Tactical_System* pxTactical = m_pxBrain->GetTacticalSystem())
        pxTactical->RotateToDirection(FlatDirection(pxTarget->GetPosition() - pxActor->GetPosition()), fDt, 1.0f);
}

void Rulk_Project_Behaviour_Strafe::TidyFinishedChild()
{
    Rulk_Behaviour* pxChild = GetFirstChild();
    if (!pxChild || !pxChild->IsFinishedOrFailed())
        return;
    DestroyChildren(*this, *m_pxBrain, true);
    m_pxBrain->StandStill();
}

// Starts no move itself; melee moves begin with a call to StrafeStartMoveMelee.
void Rulk_Project_Behaviour_Strafe::StrafeControlMelee() { TidyFinishedChild(); }

void Rulk_Project_Behaviour_Strafe::StrafeControlRanged(const Orvan_Vector_3& xOwn, const Orvan_Vector_3& xTarget,
                                                        float fDt)
{
    // The timer stands still while a child exists, so the period measures the gap between moves
    // and not the time from one start to the next.
    if (GetFirstChild())
    {
        TidyFinishedChild();
        return;
    }
    m_fStrafeTimer += fDt;
    // The test is strict: with steps of 0.5 the eighth brings the timer to 4.0 and does nothing,
    // and the ninth starts the move.
    if (m_fStrafeTimer > RANGED_STRAFE_PERIOD)
    {
        StrafeStartMoveRanged(Rulk_Project_NPCState::WEAPON_RANGED, xOwn, xTarget, 3.0f, 5.0f);
        // Reset whatever the start returned, so a move that failed is tried again only after
        // another full period.
        m_fStrafeTimer = 0.0f;
    }
}

bool Rulk_Project_Behaviour_Strafe::StrafeStartMoveMelee(int iAttackType, const Orvan_Vector_3& xOwn,
                                                         const Orvan_Vector_3& xTarget, float fNear, float fFar)
{
    float fMin = 0.0f;
    float fMax = 0.0f;
    WorkingBand(iAttackType, fMin, fMax);
    // With a band of 4 to 10, a request for 3 to 5 becomes 4 to 5. A request wholly outside the
    // band collapses to its nearer end.
    fNear = Orvan_Maths::ClampToRange(fNear, fMin, fMax);
    fFar = Orvan_Maths::ClampToRange(fFar, fMin, fMax);
    const float u1 = Unit01();
    const float u2 = Unit01();
    const float r = fNear + (fFar - fNear) * u1;
    // Spreads the angle evenly over 45 degrees either side of the line from target to NPC: u2 of 0
    // gives -45, 0.5 gives 0. The NPC therefore stays on its own side of the target.
    const float fTheta = -QUARTER_PI + 2.0f * QUARTER_PI * u2;
    const Orvan_Vector_3 p = Turned(Unit(xOwn - xTarget), fTheta);
    return CreateMovementBehaviour(TYPE_GET_TO_POSITION, xTarget + p * r, 999, -1.0f);
}

bool Rulk_Project_Behaviour_Strafe::StrafeStartMoveRanged(int iAttackType, const Orvan_Vector_3& xOwn,
                                                          const Orvan_Vector_3& xTarget, float fShortest,
                                                          float fLongest)
{
    float fMin = 0.0f;
    float fMax = 0.0f;
    WorkingBand(iAttackType, fMin, fMax);
    const float D = (xTarget - xOwn).Length();
    const float s = fShortest + (fLongest - fShortest) * Unit01();
    // The new distance may differ from the present one by up to the stride s, within the band.
    // With D = 10, s = 4 and a band of 4 to 10, the limits are 6 and 10.
    const float fNear = Orvan_Maths::ClampToRange(D - s, fMin, fMax);
    const float fFar = Orvan_Maths::ClampToRange(D + s, fMin, fMax);
    // The angle whose sideways offset at distance D is s: a stride of 4 at distance 10 turns about
    // 22 degrees, and the same stride turns further when closer in.
    float fTheta = std::atan2(s, D);
    const float r = fNear + (fFar - fNear) * Unit01();
    // An even chance of going round to either side.
    if (Orvan_Random::s_xSharedGenerator.GetRandom31() & 1u)
        fTheta = -fTheta;
    const Orvan_Vector_3 p = Turned(Unit(xOwn - xTarget), fTheta);
    return CreateMovementBehaviour(TYPE_GET_TO_POSITION, xTarget + p * r, 999, -1.0f);
}

bool Rulk_Project_Behaviour_Strafe::DestroyChildBehaviours(bool bDeactivateFirst)
{
    return DestroyChildren(*this, *m_pxBrain, bDeactivateFirst);
}

bool Rulk_Project_Behaviour_Strafe::StrafeAbort()
{
    if (!DestroyChildBehaviours(true))
        return false;
    // Reached only when the children were destroyed; otherwise the timer keeps its count.
    m_fStrafeTimer = 0.0f;
    return true;
}

bool Rulk_Project_Behaviour_Strafe::CreateMovementBehaviour(u32 uType, const Orvan_Vector_3& xPosition,
                                                            u32 uTargetGUID, float fReachRange)
{
    if (!m_pxBrain->GetActor())
        return false;
    // Needs both the brain's leave to move and its ability to strafe; failing either, the request
    // is sent without the STRAFE flag and existing children are not destroyed first.
    const bool bStrafe = (m_pxBrain->GetModeFlags() & Rulk_Project_Brain::MODE_MAY_MOVE) && m_pxBrain->CanStrafe();
    if (bStrafe && DestroyChildBehaviours(true))
        m_fStrafeTimer = 0.0f;
    Rulk_GetToRequest xRequest;
    xRequest.xPosition = xPosition;
    // A negative range asks for the tactical system's default, which is what both strafe starts
    // pass.
    xRequest.fReachRange = fReachRange < 0.0f ? Rulk_Project_Tactical_System::s_fDefaultReachedTargetRange : fReachRange;
    xRequest.uGUID = uTargetGUID;
    xRequest.uFlags = bStrafe ? Rulk_GetToRequest::STRAFE : 0;
    Orvan_Message* pxMessage = xRequest.Make();
    Rulk_Behaviour* pxChild = m_pxBrain->CreateBehaviour(uType, pxMessage);
    // The message belongs to this method and is destroyed once the child is made, so the child
    // must not hold on to it.
    if (pxMessage)
        Orvan_Network::DestroyMessage(pxMessage);
    // True also comes back when no child was made, so callers cannot take it as proof that a move
    // is under way.
    return !pxChild || ActivateAndLinkChild(pxChild);
}
