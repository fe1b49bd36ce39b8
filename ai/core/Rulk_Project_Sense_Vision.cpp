/*
 * Keeps one record for each actor the NPC has lately seen and drops it once it has gone
 * unrefreshed for s_fVisionDuration. Update ages the records first, then puts the actors through a
 * chain of tests, with the ray cast after the simpler checks, and passes those that remain to
 * Record. Messages reach the same Record through AddKnowledge, without the tests. The spoken lines
 * hang on the same pass and are held back by flags in the NPC state, so an NPC without that state
 * stays silent.
 */
#include "ai/core/Rulk_Project_Sense_Vision.h"

#include "ai/core/Rulk_Project_Actor.h"
#include "ai/core/Rulk_Project_Brain.h"
#include "ai/core/Rulk_Project_Knowledge_System.h"
#include "ai/core/Rulk_Project_World.h"
#include "ai/core/gamescene/Orvan_ServerNode_GuardZone.h"
#include "engine/core/Orvan_CommandConsole.h"
#include "engine/core/Orvan_Endian.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/entity/Orvan_Blueprint_System.h"
#include "engine/entity/Orvan_Message.h"
#include "engine/entity/Orvan_ServerEntity_PhysicalObject.h"
#include "engine/files/Orvan_RecordCodec.h"
#include "engine/physics/Orvan_Collision_Object.h"
#include "engine/physics/Orvan_LOS.h"

#include <cfloat>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

f32 Rulk_Project_Sense_Vision::s_fVisionDuration = 2.0f;
f32 Rulk_Project_Sense_Vision::s_fDialogueTauntRange = 1.0f;
f32 Rulk_Project_Sense_Vision::s_fDialogueTauntResetRange = 2.0f;

namespace
{
constexpr f32 DEFAULT_RANGE = 60.0f;
// The eye is lowered by 0.9 of the body's height, at most 2.0.
constexpr f32 EYE_HEIGHT_SHARE = 0.9f;
constexpr f32 EYE_HEIGHT_LIMIT = 2.0f;
} // namespace

Rulk_Project_Sense_Vision::Rulk_Project_Sense_Vision(Rulk_Project_Knowledge_System* pxOwner)
    : Rulk_Sense_Vision(pxOwner), m_pxProjectOwner(pxOwner)
{
    m_fRange = DEFAULT_RANGE;
}

void Rulk_Project_Sense_Vision::AddConsoleCommands()
{
    // FLT_MIN is the smallest positive normal float, not the most negative one, so the lower bound
    // given for both ranges lies just above zero.
    Orvan_CommandConsole::AddVar(u"Dialogue.TauntRange", &s_fDialogueTauntRange, FLT_MIN, FLT_MAX,
                                 Orvan_CommandConsole::REMOVE_AT_RESET, 0);
    Orvan_CommandConsole::AddVar(u"Dialogue.TauntResetRange", &s_fDialogueTauntResetRange, FLT_MIN, FLT_MAX,
                                 Orvan_CommandConsole::REMOVE_AT_RESET, 0);
}

void Rulk_Project_Sense_Vision::InitialiseFromBlueprint(const Orvan_Blueprint& rxBlueprint)
{
    Orvan_Value xValue;
    // Without the parameter the range stays at DEFAULT_RANGE from the constructor. An integer
    // value is converted, since the range is a float.
    if (rxBlueprint.GetParameterValue(HASH_RANGE, xValue))
        m_fRange = xValue.m_uType == Orvan_Value::TYPE_INTEGER ? static_cast<f32>(xValue.GetInt()) : xValue.GetFloat();
}

void Rulk_Project_Sense_Vision::DescribeRecord(Orvan_RecordCodec& c)
{
    c.Version(0);
    DescribeLibraryRecord(c);
}

// Looking the GUID up first keeps an actor to a single record. The result is null when no record
// can be had or the list refuses it. rbNew is true only when a record was really added, which is
// what the first-sight line in Update waits for.
Rulk_Knowledge* Rulk_Project_Sense_Vision::Record(const Rulk_Project_Actor* pxActor, const Orvan_Vector_3& xDirection,
                                                  float fDistance, bool& rbNew)
{
    rbNew = false;
    Rulk_Knowledge* pxRecord = m_xRecords.Find(pxActor->GetGUID());
    if (!pxRecord)
    {
        pxRecord = Rulk_Knowledge_System::NewRecord();
        if (!pxRecord)
            return nullptr;
        pxRecord->uGUID = pxActor->GetGUID();
        pxRecord->uClassification = pxActor->GetClassification();
        pxRecord->iSenseType = Rulk_Knowledge::SENSE_VISION;
        if (!m_xRecords.Insert(pxRecord))
        {
            // The list did not take the record, so nothing else holds it and it has to be given
            // back here or it would be lost.
            Rulk_Knowledge_System::ReleaseRecord(pxRecord);
            return nullptr;
        }
        rbNew = true;
    }
    pxRecord->uSubtype = 0;
    // Each sighting restarts the age, so an actor in view keeps its record and one out of view
    // loses it after s_fVisionDuration, 2.0 by default.
    pxRecord->fAge = 0.0f;
    pxRecord->xDirection = xDirection;
    pxRecord->xPosition = pxActor->GetPosition();
    pxRecord->fDistance = fDistance;
    return pxRecord;
}

void Rulk_Project_Sense_Vision::Update(float fElapsed)
{
    // Ageing comes before looking, so an actor seen in this update ends it with age zero. It also
    // comes before the owner test below, so records run out even while the brain has no actor. The
    // current record is destroyed during the walk, which Walk has to allow.
    m_xRecords.Walk([&](Rulk_Knowledge* pxRecord) {
        pxRecord->fAge += fElapsed;
        if (pxRecord->fAge >= s_fVisionDuration)
            m_xRecords.Destroy(pxRecord);
        return true;
    });

    Rulk_Project_Brain* pxBrain = m_pxProjectOwner->GetBrain();
    Rulk_Project_Actor* pxOwner = pxBrain->GetActor();
    if (!pxOwner)
        return;
    const Orvan_Vector_3 P = pxOwner->GetPosition();
    Orvan_Vector_3 E = P;
    // Without a collision object there is no height to go by, and the ray starts from the actor's
    // own position.
    if (const Orvan_Collision_Object* pxShape = pxOwner->GetBody().GetCollisionObject())
    {
        const float fHeight = pxShape->GetBoundingBox().fMaxY - pxShape->GetBoundingBox().fMinY;
        const float fLower = EYE_HEIGHT_SHARE * fHeight;
        E.y = P.y - (fLower < EYE_HEIGHT_LIMIT ? fLower : EYE_HEIGHT_LIMIT);
    }
    const Orvan_ServerNode_GuardZone* pxZone = Orvan_ServerNode_GuardZone::FindZone(pxBrain->GetGuardZoneGUID());
    Rulk_Project_World& rxWorld = Rulk_Project_World::Get();
    Rulk_Project_NPCState* pxNPC = pxOwner->GetNPCState();

    rxWorld.WalkActors([&](Rulk_Project_Actor* A) {
        if (!A || !A->IsInPlay() || A->IsOutOfAction())
            return true;
        if (A->GetGUID() == pxOwner->GetGUID() || !pxOwner->IsHostileTowards(A->GetAllegiance()))
            return true;
        const Orvan_Vector_3 D = A->GetPosition() - P;
        const float d = D.Length();
        if (ShouldCullOnRange(d, D) || ShouldCullOnFOV(d, D))
            return true;
        if (pxZone && !pxZone->IsPointInsideGuardZone(A->GetPosition()))
            return true;
        Orvan_Vector_3 U = D;
        U.Normalise();
        Orvan_LOS_InputData xRay;
        // The direction was measured from P but the ray starts at E, so it runs parallel to the
        // line between the two actors, moved by the eye offset, and is as long as their distance.
        xRay.Initialise(E, U, pxOwner->GetGUID(), d, true);
        // The result is compared with the distance d, not with 1: for an actor 10 away, a hit at 7
        // hides it and a hit at 10 or more does not.
        if (rxWorld.TestAgainstEnvironmentAndStatics(&xRay)->m_fFraction < d)
            return true;
        if (A->IsTooFarOutsideWaypoints() || A->TooManyAttackersRejection(pxOwner))
            return true;

        bool bNew = false;
        Record(A, U, d, bNew);
        const bool bOwnerCanSpeak = pxOwner->IsActive() && !pxOwner->IsOutOfAction();
        // bNew alone would let the line play again whenever a lapsed record is made anew.
        // bPlayerSighted stops that, and it is set only once the line has been played, so an NPC
        // that cannot speak now does not use it up.
        if (bNew && pxNPC && Rulk_Project_World::IsPlayerCharacter(A->GetCharacterType()) && A->IsActive() &&
            A->GetHealth() > 0.0f && !pxNPC->bPlayerSighted && bOwnerCanSpeak)
        {
            pxOwner->PlayDialogueEvent(DIALOGUE_PC_SIGHTED);
            pxNPC->bPlayerSighted = true;
        }
        const Rulk_Project_Actor* pxPlayer = rxWorld.FindPlayer(A->GetGUID());
        if (pxNPC && pxPlayer && pxPlayer->IsActive())
        {
            // The two ranges keep the taunt from repeating at the edge. With the defaults it plays
            // at 1.0 or nearer, nothing changes between 1.0 and 2.0, and only at 2.0 or beyond is
            // the NPC ready to taunt again.
            if (d <= s_fDialogueTauntRange)
            {
                if (!pxNPC->bTaunted && bOwnerCanSpeak)
                {
                    pxOwner->PlayDialogueEvent(DIALOGUE_TAUNT);
                    pxNPC->bTaunted = true;
                    rxWorld.SetTauntedPlayer(A->GetGUID());
                }
            }
            else if (d >= s_fDialogueTauntResetRange)
                pxNPC->bTaunted = false;
        }
        return true;
    });
}

void Rulk_Project_Sense_Vision::AddKnowledge(const Rulk_Project_Actor* pxActor)
{
    const Rulk_Project_Actor* pxOwner = m_pxProjectOwner->GetBrain()->GetActor();
    if (!pxActor || !pxOwner)
        return;
    // The actor is recorded wherever it is: range, view, guard zone and line of sight are not
    // asked about.
    const Orvan_Vector_3 D = pxActor->GetPosition() - pxOwner->GetPosition();
    bool bNew = false;
    Record(pxActor, D, D.Length(), bNew);
}

bool Rulk_Project_Sense_Vision::HandleMessage(const Orvan_Message* pxMessage)
{
    return m_pxProjectOwner->TakeSeeOrInformMessage(
        pxMessage, Rulk_Knowledge::SENSE_VISION, [this](const Rulk_Project_Actor* pxActor) { AddKnowledge(pxActor); });
}

Rulk_Knowledge* Rulk_Project_Sense_Vision::GetClosestThreatKnowledge(u32 uExcludeGUID) const
{
    Rulk_Project_Knowledge_System::ClosestThreat xClosest(*m_pxProjectOwner, uExcludeGUID);
    m_xRecords.Walk([&](Rulk_Knowledge* pxRecord) {
        xClosest.Offer(pxRecord);
        return true;
    });
    return xClosest.Get();
}
