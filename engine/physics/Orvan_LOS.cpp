/*
 * Answers ray queries against the environment, the entities or both through one static record. A
 * query first resets that record to a miss at the ray's full length, then lets the tests write
 * nearer hits into it. A null input skips the reset, so the caller gets back whatever the last
 * query left.
 */
#include "engine/physics/Orvan_LOS.h"

#include "engine/core/Orvan_Maths.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/entity/Orvan_Entity_System.h"
#include "engine/physics/Orvan_Physics_Environment.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_LOS_OutputData Orvan_LOS::s_xData;
u32 Orvan_LOS::s_uLOSTestCount = 0;
u32 Orvan_LOS::s_uPolyFlagsToIgnore = 0;
u32 Orvan_LOS::s_uPolyFlagsToTestFor = 0xFFFFFFFFu;

void Orvan_LOS::Begin(const Orvan_LOS_InputData* pxInput)
{
    ++s_uLOSTestCount;
    // The face id stays: it is only read with the environment-hit byte set.
    s_xData.m_fFraction = pxInput->m_fMaxFraction;
    s_xData.m_uGUID = 0;
    s_xData.m_iBoneIndex = -1;
    s_xData.m_iAttachmentID = -1;
    s_xData.m_uFlags = 0;
    s_xData.m_xNormal = Orvan_Maths::ZeroVector3;
    s_xData.m_ucEnvironmentHit = 0;
    s_xData.m_ucStartInside = 0;
    s_xData.m_uMaterial = 0xFFFF;
    s_uPolyFlagsToIgnore = pxInput->m_uPolyFlagsToIgnore;
    s_uPolyFlagsToTestFor = pxInput->m_uPolyFlagsToTestFor;
}

Orvan_LOS_OutputData* Orvan_LOS::TestAgainstEnvironment(const Orvan_LOS_InputData* pxInput)
{
    if (!pxInput)
        return &s_xData;
    Begin(pxInput);
    s_xData.m_ucEnvironmentHit = Orvan_Physics_Environment::FindPolyInLOS(pxInput, &s_xData) ? 1 : 0;
    return &s_xData;
}

Orvan_LOS_OutputData* Orvan_LOS::TestAgainstEntities(const Orvan_LOS_InputData* pxInput)
{
    if (!pxInput)
        return &s_xData;
    Begin(pxInput);
    Orvan_Entity_System::FindEntityInLOS(pxInput, &s_xData);
    return &s_xData;
}

Orvan_LOS_OutputData* Orvan_LOS::TestAgainstEverything(const Orvan_LOS_InputData* pxInput)
{
    if (!pxInput)
        return &s_xData;
    Begin(pxInput);
    s_xData.m_ucEnvironmentHit = Orvan_Physics_Environment::FindPolyInLOS(pxInput, &s_xData) ? 1 : 0;
    // Must follow the environment: the face's fraction is already in the record, so only an entity
    // nearer than that face gets in.
    Orvan_Entity_System::FindEntityInLOS(pxInput, &s_xData);
    // Begin zeroed the GUID, so one set here belongs to an entity that beat the face.
    if (s_xData.m_uGUID != 0)
        s_xData.m_ucEnvironmentHit = 0;
    return &s_xData;
}
