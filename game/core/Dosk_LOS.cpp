#include "game/core/Dosk_LOS.h"

#include "engine/core/Orvan_MemoryManagement_System.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_LOS_OutputData Dosk_LOS::s_xOutputData;

Orvan_LOS_OutputData* Dosk_LOS::TestEnvironment(const Orvan_LOS_InputData* pxInput)
{
    s_xOutputData = *Orvan_LOS::TestAgainstEnvironment(pxInput);
    return &s_xOutputData;
}

Orvan_LOS_OutputData* Dosk_LOS::TestAgainstEnvironmentAndStatics(const Orvan_LOS_InputData* pxInput)
{
    return TestEnvironment(pxInput);
}

Orvan_LOS_OutputData* Dosk_LOS::TestAgainstEverythingExceptActors(const Orvan_LOS_InputData* pxInput)
{
    return TestEnvironment(pxInput);
}

Orvan_LOS_OutputData* Dosk_LOS::TestAgainstEverythingExceptActorsAndAwakeHooObjects(const Orvan_LOS_InputData* pxInput)
{
    return TestEnvironment(pxInput);
}

Orvan_LOS_OutputData* Dosk_LOS::TestAgainstPhysicsObjectsLiftsSeeSawsAndActors(const Orvan_LOS_InputData* pxInput)
{
    return TestEnvironment(pxInput);
}
