/*
 * Decides what an NPC notices by ear and keeps it as records for the knowledge system that owns
 * the sense. A sound must pass the project's own tests in ShouldCullSound and then the library's.
 * Messages skip those tests and reach AddKnowledge through a callback handed to the owner.
 * GetClosestThreatKnowledge then picks one record from the list the sense holds.
 */
#include "ai/core/Rulk_Project_Sense_Hearing.h"

#include "ai/core/Rulk_Project_Actor.h"
#include "ai/core/Rulk_Project_Brain.h"
#include "ai/core/Rulk_Project_Knowledge_System.h"
#include "ai/core/Rulk_Project_World.h"
#include "ai/core/gamescene/Orvan_ServerNode_GuardZone.h"
#include "engine/core/Orvan_Endian.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/entity/Orvan_Blueprint_System.h"
#include "engine/entity/Orvan_Message.h"
#include "engine/files/Orvan_RecordCodec.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Rulk_Project_Sense_Hearing::Rulk_Project_Sense_Hearing(Rulk_Project_Knowledge_System* pxOwner)
    : Rulk_Sense_Hearing(pxOwner), m_pxProjectOwner(pxOwner)
{
    m_fSensitivity = 1.0f;
}

void Rulk_Project_Sense_Hearing::InitialiseFromBlueprint(const Orvan_Blueprint& rxBlueprint)
{
    Orvan_Value xValue;
    // The parameter may be held as an integer or a float, and an integer has to be converted. If
    // the blueprint lacks it, the 1.0 set by the constructor stands.
    if (rxBlueprint.GetParameterValue(HASH_SENSITIVITY, xValue))
        m_fSensitivity = xValue.m_uType == Orvan_Value::TYPE_INTEGER ? static_cast<f32>(xValue.GetInt())
                                                                      : xValue.GetFloat();
}

void Rulk_Project_Sense_Hearing::DescribeRecord(Orvan_RecordCodec& c)
{
    c.Version(0);
    DescribeLibraryRecord(c);
}

bool Rulk_Project_Sense_Hearing::ShouldCullSound(const Rulk_Sound_Registry::SoundEntry* pxEntry) const
{
    const Rulk_Project_World& rxWorld = Rulk_Project_World::Get();
    const Rulk_Project_Brain* pxBrain = m_pxProjectOwner->GetBrain();
    const Rulk_Project_Actor* pxOwner = pxBrain->GetActor();
    // 999 means that the sound has no source actor. It becomes a null pointer here, so the test
    // below culls the sound, as it does when no actor is found for the GUID.
    const Rulk_Project_Actor* pxSource = pxEntry->uSourceGUID == 999 ? nullptr : rxWorld.FindActor(pxEntry->uSourceGUID);
    if (!pxSource || !pxOwner || pxSource->GetGUID() == pxOwner->GetGUID() || !pxSource->IsInPlay())
        return true;
    if (!pxOwner->IsHostileTowards(pxSource->GetAllegiance()))
        return true;
    // When no guard zone is found the NPC is not limited. Otherwise the place stored with the
    // sound counts, not where its source stands now.
    if (const Orvan_ServerNode_GuardZone* pxZone = Orvan_ServerNode_GuardZone::FindZone(pxBrain->GetGuardZoneGUID()))
        if (!pxZone->IsPointInsideGuardZone(pxEntry->xPosition))
            return true;
    if (pxSource->IsTooFarOutsideWaypoints() || pxSource->TooManyAttackersRejection(pxOwner))
        return true;
    // The library has the last word, but only on sounds that none of the tests above rejected.
    return Rulk_Sense_Hearing::ShouldCullSound(pxEntry);
}

void Rulk_Project_Sense_Hearing::AddKnowledge(const Rulk_Project_Actor* pxActor)
{
    if (pxActor)
        AddRecord(pxActor->GetGUID(), pxActor->GetClassification(), 0, pxActor->GetPosition());
}

bool Rulk_Project_Sense_Hearing::HandleMessage(const Orvan_Message* pxMessage)
{
    return m_pxProjectOwner->TakeSeeOrInformMessage(
        pxMessage, Rulk_Knowledge::SENSE_HEARING, [this](const Rulk_Project_Actor* pxActor) { AddKnowledge(pxActor); });
}

Rulk_Knowledge* Rulk_Project_Sense_Hearing::GetClosestThreatKnowledge(u32 uExcludeGUID) const
{
    Rulk_Project_Knowledge_System::ClosestThreat xClosest(*m_pxProjectOwner, uExcludeGUID);
    for (Orvan_List<Rulk_Knowledge>::Node* pxNode = m_xRecords.GetHead(); pxNode; pxNode = pxNode->pxNext)
        xClosest.Offer(pxNode->pxData);
    return xClosest.Get();
}
