/*
 * Drives a contest NPC through child behaviours: a small state machine keeps a child for the
 * current activity and watches for its end. The search child scores the food pickups, walks to one
 * and keeps its GUID; the contestant reads that GUID before it destroys the search and hands it to
 * the meal child in a message. Hunger decides whether nearby rivals are noticed, and a noticed
 * rival can turn a search into a brawl. State and child belong together, so a child that
 * disappears sends the machine back towards idle.
 */
#include "ai/game/Rulk_Project_Behaviour_Eating.h"

#include "ai/core/Rulk_Knowledge.h"
#include "ai/core/Rulk_Project_Actor.h"
#include "ai/core/Rulk_Project_Brain.h"
#include "ai/core/Rulk_Project_Knowledge_System.h"
#include "ai/core/Rulk_Project_Sense_Hearing.h"
#include "ai/core/Rulk_Project_Sense_Vision.h"
#include "ai/core/Rulk_Project_Tactical_System.h"
#include "ai/core/Rulk_Project_World.h"
#include "ai/game/Rulk_Project_Behaviour_Shared.h"
#include "ai/game/Rulk_Project_Behaviour_Shared_GetToPosition.h"
#include "engine/core/Orvan_Endian.h"
#include "engine/core/Orvan_Maths.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/core/Orvan_Random.h"
#include "engine/core/Orvan_Timers.h"
#include "engine/entity/Orvan_Network.h"

#include <cstring>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

// The delay is shared by all contestants, while the time of the last call is kept per contestant.
// It is compared with the scaled local time.
float Rulk_Project_Behaviour_EatingContestant::m_fReactToOtherContestantsDialogueRepeatDelay = 5.0f;

using namespace Rulk_Project_Shared;
using RPB = Rulk_Project_Brain;

namespace
{
Orvan_Vector_3 PositionOf(const Rulk_Project_Pickup& rxPickup)
{
    return {rxPickup.afPosition[0], rxPickup.afPosition[1], rxPickup.afPosition[2]};
}
} // namespace

// The meal.

bool Rulk_Project_Behaviour_Eat::HandleMessage(const Orvan_Message* pxMessage)
{
    if (pxMessage->uType != RPB::MSG_PUSH_BEHAVIOUR)
        return false;
    // The GUID is a big-endian u32 at byte 8, so 12 bytes are needed. A shorter message is still
    // accepted and leaves the GUID at 999.
    if (pxMessage->HasData(12))
        m_uPickupGUID = Orvan_BE_ReadU32(pxMessage->GetData() + 8);
    return true;
}

void Rulk_Project_Behaviour_Eat::Deactivate() { DestroyChildren(*this, *m_pxBrain, false); }

void Rulk_Project_Behaviour_Eat::Update(float fDt)
{
    // A finished meal does nothing more, so the flinch branch below puts the pickup back at most
    // once.
    if (IsFinished())
        return;
    m_pxBrain->StandStill();
    m_fEatTimer += fDt;
    // The timer is tested before the flinch: a hit in the very update that completes the meal no
    // longer returns the food.
    if (m_fEatTimer >= MEAL_TIME)
        SetFinished();
    else if (m_pxBrain->IsFlinching())
    {
        SetFinished();
        Rulk_Project_Pickup xPickup;
        const Rulk_Project_World& rxWorld = Rulk_Project_World::Get();
        if (rxWorld.FindPickup(m_uPickupGUID, xPickup))
            rxWorld.RespawnPickup(m_uPickupGUID);
    }
}

// The food search.

bool Rulk_Project_Behaviour_SearchFor_Food::Activate()
{
    const Rulk_Project_Actor* pxOwner = m_pxBrain->GetActor();
    if (!pxOwner)
        return false;
    // The callback receives its data through a void pointer and captures nothing, so the owner's
    // position and the best candidate so far travel in this struct.
    struct Choice
    {
        Orvan_Vector_3 P;
        float fBest = 1.0e30f;
        Rulk_Project_Pickup xBest;
    } xChoice;
    xChoice.P = pxOwner->GetPosition();
    Rulk_Project_World::Get().WalkPickups(
        [](void* pContext, const Rulk_Project_Pickup& rxPickup) {
            Choice& c = *static_cast<Choice*>(pContext);
            if (!rxPickup.bUsable || rxPickup.uType != FOOD)
                return;
            // Lower scores win. The distance part is the squared distance over 400, capped at 2,
            // and the random part shifts it by up to 0.35 either way. Food at 10 units scores 0.25
            // before the shift and food at 20 units scores 1.0, so the nearer one wins; at 15
            // units (0.5625) the order can flip.
            const float s = Orvan_Maths::ClampToRange((c.P - PositionOf(rxPickup)).LengthSquared() / 400.0f, 0.0f, 2.0f);
            const float fScore = s - 0.35f + 0.7f * Orvan_Random::s_xSeededGenerator.GetFloat01();
            if (fScore < c.fBest)
            {
                c.fBest = fScore;
                c.xBest = rxPickup;
            }
        },
        &xChoice);
    // 999 stands for no pickup: nothing passed the filter, so the activation fails and the
    // contestant can try a brawl instead.
    if (xChoice.xBest.uGUID == 999)
        return false;
    Rulk_GetToRequest xRequest;
    xRequest.xPosition = PositionOf(xChoice.xBest);
    xRequest.fReachRange = 0.5f;
    xRequest.uGUID = xChoice.xBest.uGUID;
    xRequest.uFlags = Rulk_GetToRequest::STAND_ON_ARRIVAL;
    Orvan_Message* pxMessage = xRequest.Make();
    if (!pxMessage)
        return false;
    Rulk_Behaviour* pxMade = m_pxBrain->CreateBehaviour(TYPE_GET_TO_POSITION, pxMessage);
    // The request message is released here whether or not a child was made from it.
    Orvan_Network::DestroyMessage(pxMessage);
    if (auto* pxWalk = dynamic_cast<Rulk_Project_Behaviour_Shared_GetToPosition*>(pxMade))
    {
        // The walk is not linked yet, so Deactivate would not reach it; without a route it has to
        // be destroyed by hand.
        if (!pxWalk->SetRoute())
        {
            m_pxBrain->DestroyBehaviour(pxMade);
            return false;
        }
        LinkChild(pxWalk);
    }
    // Stored last, so the failing exits above leave the GUID as it was.
    m_uFoodGUID = xChoice.xBest.uGUID;
    return true;
}

void Rulk_Project_Behaviour_SearchFor_Food::Deactivate() { DestroyChildren(*this, *m_pxBrain, false); }

void Rulk_Project_Behaviour_SearchFor_Food::Update(float)
{
    if (IsFinished())
        return;
    Rulk_Project_Pickup xFood;
    // The pickup is looked up again on each update, because it may vanish or become unusable
    // during the walk. The search then ends early.
    if (!Rulk_Project_World::Get().FindPickup(m_uFoodGUID, xFood) || !xFood.bUsable)
        return SetFinished();
    const Rulk_Behaviour* pxWalk = GetFirstChild() ? GetChildWithType(this, TYPE_GET_TO_POSITION, false) : nullptr;
    // A failed walk also ends the search as finished. The contestant therefore asks CanUsePickup
    // about the food before it starts a meal.
    if (pxWalk && pxWalk->IsFinishedOrFailed())
    {
        SetFinished();
        m_pxBrain->StandStill();
    }
}

// The contestant.

Rulk_Project_Behaviour_EatingContestant::Rulk_Project_Behaviour_EatingContestant(Rulk_Project_Brain* pxBrain)
    : Rulk_Project_Behaviour(pxBrain, TYPE), m_fHunger(HUNGRY * Unit01())
{
}

// The state goes back to idle together with the children, so the next update does not look for a
// child that is gone. Hunger is kept.
void Rulk_Project_Behaviour_EatingContestant::Deactivate()
{
    DestroyChildren(*this, *m_pxBrain, false);
    m_iState = STATE_IDLE;
}

void Rulk_Project_Behaviour_EatingContestant::Pause() { m_pxBrain->StandStill(); }

// Restarts the state clock. Every entry into brawling comes through here, because BRAWL_TIME is
// measured from this reset.
void Rulk_Project_Behaviour_EatingContestant::ToState(i32 iState)
{
    m_iState = iState;
    m_fStateTime = 0.0f;
}

void Rulk_Project_Behaviour_EatingContestant::ResetState()
{
    // Indexed by state, so the order must follow the enum: brawling 1, eating 2, searching 3. Slot
    // 0 only fills the place of idle, and the range check below keeps other values out of the
    // table.
    static const u32 s_auChild[] = {0, TYPE_MELEE, TYPE_EAT, TYPE_SEARCH_FOR_FOOD};
    if (m_iState > 0 && m_iState < 4)
        DestroyChildWithType(s_auChild[m_iState]);
    m_pxBrain->StandStill();
    ToState(STATE_IDLE);
}

void Rulk_Project_Behaviour_EatingContestant::Update(float fDt)
{
    if (IsFinished())
        return;
    Rulk_Project_Actor* pxOwner = m_pxBrain->GetActor();
    if (!pxOwner)
        return;
    const Orvan_Vector_3 xOwn = pxOwner->GetPosition();
    bool bRivalNear = false;
    // At or below 15 the rival flag stays false, so a search is not interrupted. Above it, a
    // threat within 5 units (25 squared) counts as a rival.
    if (m_fHunger > HUNGRY)
    {
        const Rulk_Project_Knowledge_System* pxKnowledge = m_pxBrain->GetKnowledgeSystem();
        const Rulk_Knowledge* pxThreat = pxKnowledge ? pxKnowledge->GetClosestThreat(false) : nullptr;
        bRivalNear = pxThreat && (pxThreat->xPosition - xOwn).LengthSquared() <= RIVAL_RANGE_SQ;
        const float fNow = Orvan_Timers::s_fLocalScaledTime;
        // The delay limits only the spoken line; the rival flag itself stays set and can start a
        // brawl without it.
        if (bRivalNear && fNow - m_fLastRivalCall >= m_fReactToOtherContestantsDialogueRepeatDelay &&
            pxOwner->IsActive() && !pxOwner->IsOutOfAction())
        {
            pxOwner->PlayDialogueEvent(LINE_RIVALS);
            m_fLastRivalCall = fNow;
        }
    }
    const u32 uTarget = m_pxBrain->GetTargetGUID();
    const Rulk_Project_Actor* pxTarget = uTarget == 999 ? nullptr : Rulk_Project_World::Get().FindActor(uTarget);
    bool bBlocking = pxOwner->IsBlocking();
    bBlocking = BlockTargetsAttack(*m_pxBrain, pxTarget, bBlocking, m_bTargetWasAttacking);
    // The clock runs before the blocking exit, so time spent blocking counts towards the brawl's
    // ten seconds. Hunger and the state steps below stand still meanwhile.
    m_fStateTime += fDt;
    if (bBlocking)
        return TurnToTarget(*m_pxBrain, pxTarget, xOwn, fDt);
    const bool bMayMove = (m_pxBrain->GetModeFlags() & RPB::MODE_MAY_MOVE) != 0;
    switch (m_iState)
    {
    case STATE_IDLE:
        m_fHunger += fDt;
        m_pxBrain->StandStill();
        if (!bMayMove)
            break;
        // Food comes first and a brawl is the fallback. If neither child can be made, the state
        // stays idle and both are tried again on the next update.
        if (CreateChildWithType(TYPE_SEARCH_FOR_FOOD, nullptr))
            ToState(STATE_SEARCHING);
        else if (CreateChildWithType(TYPE_MELEE, nullptr))
            ToState(STATE_BRAWLING);
        break;
    case STATE_BRAWLING:
    {
        if (!bMayMove)
        {
            // A brawl cut short by the missing move permission keeps its hunger, unlike one that
            // runs to its end below.
            DestroyChildWithType(TYPE_MELEE);
            m_pxBrain->StandStill();
            m_iState = STATE_IDLE;
            break;
        }
        const Rulk_Behaviour* pxMelee = GetChildWithType(this, TYPE_MELEE, false);
        if (!pxMelee)
            ToState(STATE_IDLE);
        else if (m_fStateTime > BRAWL_TIME || pxMelee->IsFinishedOrFailed())
        {
            DestroyChildWithType(TYPE_MELEE);
            m_pxBrain->StandStill();
            ToState(STATE_IDLE);
            // The one place after construction where hunger drops: it is rolled again as a share
            // of 15, so rivals are ignored until it has grown past 15 again.
            m_fHunger = HUNGRY * Unit01();
        }
        break;
    }
    case STATE_EATING:
    {
        m_fHunger += fDt;
        const Rulk_Behaviour* pxEat = GetChildWithType(this, TYPE_EAT, false);
        // A meal taken away from outside counts as eaten.
        if (!pxEat || pxEat->IsFinished())
        {
            m_iState = STATE_IDLE;
            DestroyChildWithType(TYPE_EAT);
        }
        break;
    }
    case STATE_SEARCHING:
    {
        m_fHunger += fDt;
        if (!bMayMove)
        {
            DestroyChildWithType(TYPE_SEARCH_FOR_FOOD);
            m_pxBrain->StandStill();
            m_iState = STATE_IDLE;
            break;
        }
        const auto* pxSearch =
            dynamic_cast<const Rulk_Project_Behaviour_SearchFor_Food*>(GetChildWithType(this, TYPE_SEARCH_FOR_FOOD, false));
        if (bRivalNear)
        {
            // The melee child is made before the search is destroyed, so a failure here leaves the
            // search in place. Either way the search result is not used while the rival is near.
            if (CreateChildWithType(TYPE_MELEE, nullptr))
            {
                DestroyChildWithType(TYPE_SEARCH_FOR_FOOD);
                ToState(STATE_BRAWLING);
            }
            break;
        }
        // A search taken away from outside counts as finished without food.
        if (pxSearch && !pxSearch->IsFinished())
            break;
        const u32 uFood = pxSearch ? pxSearch->GetFoodGUID() : 999;
        const Rulk_Project_World& rxWorld = Rulk_Project_World::Get();
        if (uFood != 999 && rxWorld.CanUsePickup(uFood, pxOwner))
            if (Orvan_Message* pxMessage = Orvan_Network::CreateMessage(RPB::MSG_PUSH_BEHAVIOUR, 16, 0, nullptr))
            {
                // The meal reads just bytes 8 to 11; the rest of the 16 bytes is zeroed so that no
                // uninitialised data is sent.
                std::memset(pxMessage->GetData(), 0, 16);
                Orvan_BE_WriteU32(pxMessage->GetData() + 8, uFood);
                // The pickup is used only once the meal child exists. If it cannot be made, the
                // food stays untouched and the state falls back to idle below.
                if (CreateChildWithType(TYPE_EAT, pxMessage))
                {
                    ToState(STATE_EATING);
                    pxOwner->AddActorRequest(ACTOR_USING);
                    pxOwner->SetUseTargetGUID(uFood);
                    rxWorld.UsePickup(uFood, pxOwner);
                }
                Orvan_Network::DestroyMessage(pxMessage);
            }
        if (m_iState != STATE_EATING)
            ToState(STATE_IDLE);
        // Destroyed last, after its GUID has been read, and on success and failure alike.
        DestroyChildWithType(TYPE_SEARCH_FOR_FOOD);
        break;
    }
    default:
        ToState(STATE_IDLE);
        break;
    }
}
